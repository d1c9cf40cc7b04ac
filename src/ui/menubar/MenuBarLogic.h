#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The menu-bar window's decisions: texts, the shelf's height, which entries are enabled and
// which update row shows.
class MenuBarLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "N saved", one form for every number.
    Q_INVOKABLE static QString savedCount(int workspaces);
    // The shelf: 50 points a row and 12 of insets, at most 312 (then it scrolls).
    Q_INVOKABLE static double shelfHeight(int workspaces);
    // A shelf row's click: the model's restore rule, and the permission.
    Q_INVOKABLE static bool restoreEnabled(bool canRestore, bool granted);
    // "ready" (a prepared update wins), "available" or "" (no update row).
    Q_INVOKABLE static QString updateRow(bool hasReadyVersion, bool hasAvailableVersion);
    // The global shortcut shown beside "Open Kavelo": only while it works (the global shortcuts on,
    // and the combination not taken by another program); "" otherwise.
    Q_INVOKABLE static QString globalKeycap(const QString& label, bool shortcutsEnabled, bool unavailable);
};

} // namespace kavelo::ui
