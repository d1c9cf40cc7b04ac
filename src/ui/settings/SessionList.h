#pragma once

#include "app/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The session history as the General pane shows it: the records' capture times, newest first,
// following every change of the model's list, and restoring one of them.
class SessionList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QStringList times READ times NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    using QObject::QObject;

    app::AppModel* model() const { return m_model; }
    void setModel(app::AppModel* model);
    QStringList times() const;
    int count() const;

    // Restores the record at `index` and leaves the other applications as they are.
    Q_INVOKABLE void restore(int index);

signals:
    void modelChanged();
    void changed();

private:
    QPointer<app::AppModel> m_model;
};

} // namespace kavelo::ui
