/*
 * Runs one shortcut recorder for QML. start installs the session as an event filter on the
 * application object and suspends the model's hot keys, and stop undoes both; a file-level pointer
 * marks the session that records, so starting one stops another. While recording, eventFilter
 * swallows shortcut overrides and key events and passes each press to handleKey. handleKey asks
 * SettingsRules::recorderStep whether to wait, cancel, refuse with a beep and a reason, or stop
 * and store the shortcut. label reads the model's settings, and followLabel reconnects its change
 * signal whenever the model or action changes.
 */
#include "ui/settings/RecorderSession.h"

#include "app/AppModel.h"
#include "app/SettingsModel.h"
#include "platform/system/WindowSystem.h"
#include "ui/settings/logic/SettingsRules.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kavelo::ui {

namespace {

// The recording session, or null. start sets it, and a session's stop clears it only while it
// still points at that session.
RecorderSession* g_active = nullptr;

} // namespace

RecorderSession::RecorderSession(QObject* parent)
    : QObject(parent)
{
}

RecorderSession::~RecorderSession()
{
    // Ends a recording still running, so the application filter goes and the hot keys resume; stop
    // returns at once when nothing records.
    stop();
}

RecorderSession* RecorderSession::active()
{
    return g_active;
}

void RecorderSession::setModel(app::AppModel* model)
{
    if (m_model == model)
        return;
    // Runs while m_model is still the old model, so the suspension is lifted on the model that
    // imposed it.
    stop();
    m_model = model;
    followLabel();
    emit modelChanged();
    emit labelChanged();
}

void RecorderSession::setAction(app::SettingsModel::Action action)
{
    if (m_action == action)
        return;
    // A recording for the previous action ends before the action switches, so no key is stored for
    // the wrong action.
    stop();
    m_action = action;
    followLabel();
    emit actionChanged();
    emit labelChanged();
}

QString RecorderSession::label() const
{
    // hotKeyAction maps the settings enum to the HotKeyAction that shortcuts are stored under;
    // with no model the label is empty.
    return m_model ? m_model->settings()->shortcutLabel(app::SettingsModel::hotKeyAction(m_action)) : QString();
}

void RecorderSession::followLabel()
{
    // Drops the previous connection first, so a change of model or action leaves one connection,
    // not one per change.
    QObject::disconnect(m_labelConnection);
    if (!m_model)
        return;
    // Every action but Switcher follows saveShortcutChanged.
    const auto signal = m_action == app::SettingsModel::Action::Switcher ? &app::SettingsModel::switcherShortcutChanged
                                                                         : &app::SettingsModel::saveShortcutChanged;
    m_labelConnection = connect(m_model->settings(), signal, this, &RecorderSession::labelChanged);
}

void RecorderSession::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void RecorderSession::toggle()
{
    if (m_recording)
        stop();
    else
        start();
}

void RecorderSession::start()
{
    // enabled blocks only starting; stop ignores it, so a recording outlives a later disable.
    if (m_recording || !m_enabled || !m_model)
        return;
    // Stopping the other session lifts its suspension before this one suspends the hot keys again
    // below.
    if (g_active != nullptr && g_active != this)
        g_active->stop();
    g_active = this;
    m_recording = true;
    QCoreApplication::instance()->installEventFilter(this);
    m_model->setShortcutsSuspended(true);
    emit recordingChanged();
}

void RecorderSession::stop()
{
    if (!m_recording)
        return;
    m_recording = false;
    // The refusal text is cleared whenever a recording ends, so it lasts only as long as the
    // recording it came from.
    setRefusal({});
    if (g_active == this)
        g_active = nullptr;
    // instance() is null when no application object exists, for example during shutdown.
    if (auto* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    if (m_model)
        m_model->setShortcutsSuspended(false);
    emit recordingChanged();
}

void RecorderSession::setRefusal(const QString& refusal)
{
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    emit refusalChanged();
}

bool RecorderSession::eventFilter(QObject* watched, QEvent* event)
{
    // At rest, every event passes on untouched.
    if (!m_recording)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken here, so no window shortcut fires; the key press then comes as such.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifier flags are flattened to an int here and turned back into std::uint32_t in
        // handleKey.
        handleKey(key->key(), static_cast<int>(key->modifiers().toInt()));
        return true;
    }
    // Releases are swallowed too, so no window sees the release of a key whose press it never got.
    case QEvent::KeyRelease:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void RecorderSession::handleKey(int key, int modifiers)
{
    if (!m_model)
        return;
    const auto action = app::SettingsModel::hotKeyAction(m_action);
    // Save's other action is switcher, and every other action's is save; the new combination is
    // checked against that action's current shortcut.
    const auto other = action == app::HotKeyAction::save ? app::HotKeyAction::switcher : app::HotKeyAction::save;
    const auto step = SettingsRules::recorderStep(key, static_cast<std::uint32_t>(modifiers),
        app::Shortcut::defaultFor(action), other, m_model->settings()->shortcut(other));
    switch (step.outcome) {
    case SettingsRules::RecorderOutcome::wait:
        // A modifier alone: recording goes on and nothing changes.
        return;
    case SettingsRules::RecorderOutcome::cancel:
        stop();
        return;
    case SettingsRules::RecorderOutcome::refuse:
        ++m_refusedCount;
        // step.reason may be empty (a beep-only refusal), which clears any earlier text.
        setRefusal(QString::fromStdString(step.reason));
        m_model->windowSystem().beep();
        emit refused();
        return;
    case SettingsRules::RecorderOutcome::useDefault:
    case SettingsRules::RecorderOutcome::accept: {
        // Stopped first, so the hot keys come back before the new registration replaces them.
        stop();
        m_model->settings()->setShortcut(action, *step.shortcut);
        return;
    }
    }
}

} // namespace kavelo::ui
