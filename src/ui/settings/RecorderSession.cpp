#include "ui/settings/RecorderSession.h"

#include "app/AppModel.h"
#include "app/SettingsModel.h"
#include "platform/system/WindowSystem.h"
#include "ui/settings/logic/SettingsRules.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kavelo::ui {

namespace {

RecorderSession* g_active = nullptr;

std::optional<app::HotKeyAction> actionOf(int raw)
{
    for (const auto action : app::allHotKeyActions) {
        if (static_cast<int>(action) == raw)
            return action;
    }
    return std::nullopt;
}

} // namespace

RecorderSession::RecorderSession(QObject* parent)
    : QObject(parent)
{
}

RecorderSession::~RecorderSession()
{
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
    stop();
    m_model = model;
    emit modelChanged();
}

void RecorderSession::setAction(int action)
{
    if (m_action == action)
        return;
    stop();
    m_action = action;
    emit actionChanged();
}

void RecorderSession::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        stop();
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
    if (m_recording || !m_enabled || !m_model || !actionOf(m_action))
        return;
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
    if (g_active == this)
        g_active = nullptr;
    if (auto* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    if (m_model)
        m_model->setShortcutsSuspended(false);
    emit recordingChanged();
}

bool RecorderSession::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recording)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken here, so no window shortcut fires; the key press then comes as such.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        handleKey(key->key(), static_cast<int>(key->modifiers().toInt()));
        return true;
    }
    case QEvent::KeyRelease:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void RecorderSession::handleKey(int key, int modifiers)
{
    const auto action = actionOf(m_action);
    if (!m_model || !action)
        return;
    const auto other = *action == app::HotKeyAction::save ? app::HotKeyAction::switcher : app::HotKeyAction::save;
    const auto step = SettingsRules::recorderStep(key, static_cast<std::uint32_t>(modifiers),
        app::Shortcut::defaultFor(*action), m_model->settingsRecord().shortcut(other));
    switch (step.outcome) {
    case SettingsRules::RecorderOutcome::wait:
        return;
    case SettingsRules::RecorderOutcome::cancel:
        stop();
        return;
    case SettingsRules::RecorderOutcome::refuse:
        ++m_refusedCount;
        m_model->windowSystem().beep();
        emit refused();
        return;
    case SettingsRules::RecorderOutcome::useDefault:
    case SettingsRules::RecorderOutcome::accept: {
        // Stopped first, so the hot keys come back before the new registration replaces them.
        stop();
        const auto& shortcut = *step.shortcut;
        m_model->settings()->setShortcut(m_action, static_cast<int>(shortcut.keyCode),
            static_cast<int>(shortcut.modifiers), QString::fromStdString(shortcut.key));
        return;
    }
    }
}

} // namespace kavelo::ui
