#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The application-icon provider's addresses for QML (`AppIcons.address(...)`), made in C++: an icon
// given another application (a strip's, as the search changes a card's workspace) makes no script
// strings for the script engine to collect.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The icon of `bundleIdentifier` at `location` (the application's bundle location, or empty),
    // in greys when `desaturated`.
    Q_INVOKABLE QUrl address(const QString& bundleIdentifier, const QString& location, bool desaturated) const;
};

} // namespace kavelo::ui
