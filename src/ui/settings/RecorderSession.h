#pragma once

#include "app/AppModel.h"
#include "app/SettingsModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The working part of one shortcut recorder: while it records, every key press of the program
// comes here first and reaches no window (an event filter on the application), and the global
// hot keys are suspended so the person can press the combination they hold. Only one recorder
// records at a time: starting one stops any other. A disabled recorder starts no recording, but
// one it holds goes on: Escape, Delete, an accepted combination or the chip's leaving the screen
// still end it (a click does not: a disabled chip takes none).
//
// A key press is decided by SettingsRules::recorderStep: Delete stores the action's default,
// Escape leaves the shortcut as it is, a combination the action may take is stored through the
// model's settings, and anything else is refused with the system beep while recording goes on.
class RecorderSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(kavelo::app::SettingsModel::Action action READ action WRITE setAction NOTIFY actionChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The label of the action's shortcut in force; follows every change of it.
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // How many key presses were refused (each with the beep).
    Q_PROPERTY(int refusedCount READ refusedCount NOTIFY refused)
    // Why the last refused combination cannot be taken ("Already used for Open switcher"), while
    // the recording it was pressed in lasts; empty otherwise.
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)

public:
    explicit RecorderSession(QObject* parent = nullptr);
    ~RecorderSession() override;

    app::AppModel* model() const { return m_model; }
    void setModel(app::AppModel* model);
    app::SettingsModel::Action action() const { return m_action; }
    void setAction(app::SettingsModel::Action action);
    QString label() const;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool recording() const { return m_recording; }
    int refusedCount() const { return m_refusedCount; }
    QString refusal() const { return m_refusal; }

    // A click: starts when at rest and enabled, stops when recording.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    // The recorder that records now, if any.
    static RecorderSession* active();

signals:
    void modelChanged();
    void actionChanged();
    void labelChanged();
    void enabledChanged();
    void recordingChanged();
    void refused();
    void refusalChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleKey(int key, int modifiers);
    void followLabel();
    void setRefusal(const QString& refusal);

    QPointer<app::AppModel> m_model;
    QMetaObject::Connection m_labelConnection;
    app::SettingsModel::Action m_action = app::SettingsModel::Action::Save;
    bool m_enabled = true;
    bool m_recording = false;
    int m_refusedCount = 0;
    QString m_refusal;
};

} // namespace kavelo::ui
