/*
 * Runs the automatic session snapshots on the executor: a repeating timer task and at most one
 * snapshot task. Both are held by handles in a shared State that the tasks reach only through weak
 * pointers, so their later steps do nothing once the owner is gone. schedule replaces the timer
 * and changes the generation. start spawns a capture that is saved only while its generation, its
 * settings and accessibility trust are what they were. deleteHistory also changes the generation
 * before deleting, and errors are kept as one text reported through the hooks only when it
 * changes.
 */
#include "app/AutoSnapshots.h"

#include "app/ScopeExit.h"
#include "app/library/FailureReason.h"
#include "async/Async.h"
#include "base/Uuid.h"
#include "engine/capture/AutoSnapshotPolicy.h"
#include "engine/capture/Capture.h"
#include "engine/store/SessionHistory.h"
#include "engine/windows/Accessibility.h"

#include <chrono>
#include <optional>

namespace kavelo::app {

struct AutoSnapshots::State : std::enable_shared_from_this<State> {
    State(async::Executor& executor, SessionHistory& history, Hooks hooks)
        : executor(executor)
        , history(history)
        , hooks(std::move(hooks))
    {
    }

    async::Executor& executor;
    SessionHistory& history;
    Hooks hooks;

    // Empty while the interval is 0 or less.
    std::optional<async::JoinHandle<void>> timer;
    // Set from the start of a snapshot until it has ended, so none starts before.
    std::optional<async::JoinHandle<void>> task;
    // A snapshot started under another generation is not kept.
    Uuid generation = Uuid::random();
    // No interval is -1, so the first schedule call, even with 0, always goes through and hands -1
    // to the policy as the previous interval.
    std::int64_t scheduledMinutes = -1;
    QString error;

    void setError(QString text)
    {
        // The same text is not reported again, so errorChanged fires only on a real change.
        if (error == text)
            return;
        error = std::move(text);
        if (hooks.errorChanged)
            hooks.errorChanged();
    }

    bool start(OnceCompletion done);
    static async::Task<void> timerLoop(std::weak_ptr<State> self, std::int64_t minutes, bool immediate);
    static async::Task<void> snapshot(
        std::weak_ptr<State> self, Uuid generation, AppSettings settings, OnceCompletion done);
};

namespace {

Capture::Options captureOptions(const AppSettings& settings)
{
    Capture::Options options;
    options.excludedBundleIdentifiers = settings.excludedBundleIdentifiers;
    options.excludedDomains = settings.excludedDomains;
    options.enabledAdapters = settings.enabledAdapters;
    return options;
}

} // namespace

AutoSnapshots::AutoSnapshots(async::Executor& executor, SessionHistory& history, Hooks hooks)
    : m_state(std::make_shared<State>(executor, history, std::move(hooks)))
{
}

AutoSnapshots::~AutoSnapshots()
{
    // Cancels without waiting; once m_state is released, each task's weak pointer finds no State.
    if (m_state->timer)
        m_state->timer->cancel();
    if (m_state->task)
        m_state->task->cancel();
}

bool AutoSnapshots::running() const
{
    // True from start until the snapshot task's exit handler resets the handle, including after a
    // cancel.
    return m_state->task.has_value();
}

const QString& AutoSnapshots::error() const
{
    return m_state->error;
}

// MARK: Schedule

void AutoSnapshots::schedule(std::int64_t minutes)
{
    auto& s = *m_state;
    if (s.scheduledMinutes == minutes)
        return;
    // Asked with the old interval before it is overwritten.
    const bool immediate = AutoSnapshotPolicy::captureImmediately(s.scheduledMinutes, minutes);
    s.scheduledMinutes = minutes;
    // A capture already under way gets back a generation that no longer matches, so it is dropped.
    s.generation = Uuid::random();
    if (s.timer)
        s.timer->cancel();
    s.timer.reset();
    // The handle stays until that snapshot has ended, so none starts before.
    if (s.task)
        s.task->cancel();
    if (minutes <= 0)
        return;
    s.timer = async::spawn(s.executor, State::timerLoop(m_state, minutes, immediate));
}

async::Task<void> AutoSnapshots::State::timerLoop(std::weak_ptr<State> weak, std::int64_t minutes, bool immediate)
{
    if (immediate) {
        if (auto self = weak.lock())
            self->start({});
    }
    const auto interval = std::chrono::minutes(minutes);
    // When start refuses (a snapshot running, or mayStart saying no), that tick is skipped and the
    // next comes a whole interval later.
    while (!async::isCancelled()) {
        try {
            co_await async::sleep(interval);
        } catch (const async::CancelledError&) {
            co_return;
        }
        // Locked for each tick and released before the next sleep, so the loop does not keep State
        // alive.
        auto self = weak.lock();
        if (!self)
            co_return;
        self->start({});
    }
}

// MARK: One snapshot

bool AutoSnapshots::start(OnceCompletion done)
{
    return m_state->start(std::move(done));
}

bool AutoSnapshots::State::start(OnceCompletion done)
{
    // A missing mayStart hook refuses every snapshot; on refusal `done` is not called here.
    if (task || !hooks.mayStart || !hooks.mayStart())
        return false;
    // The handle is set before the task's first step runs (spawn only posts it).
    task = async::spawn(executor, snapshot(weak_from_this(), generation, hooks.settings(), std::move(done)));
    if (hooks.runningChanged)
        hooks.runningChanged();
    return true;
}

async::Task<void> AutoSnapshots::State::snapshot(
    std::weak_ptr<State> weak, Uuid generation, AppSettings settings, OnceCompletion done)
{
    // However the task ends, the model is no longer busy and the notice that asked is answered.
    ScopeExit finished([weak, done] {
        if (auto self = weak.lock()) {
            self->task.reset();
            if (self->hooks.runningChanged)
                self->hooks.runningChanged();
        }
        // Called even when State is gone, so whoever asked always gets its answer.
        done.call();
    });
    // State gone before the first step ran: nothing is captured, and the exit handler still calls
    // `done`.
    if (weak.expired())
        co_return;

    auto snapshot = co_await Capture::snapshot(captureOptions(settings));

    auto self = weak.lock();
    // Each of these drops the capture without saving or touching the error: an interval changed
    // mid-capture changes the generation, and an edited exclusion list changes the settings.
    if (!self || async::isCancelled() || self->generation != generation || self->hooks.settings() != settings
        || !Accessibility::isTrusted())
        co_return;
    try {
        // Only a failed save throws; a failed prune comes back in the result and still counts as
        // kept.
        const SessionHistory::Saved saved = self->history.save(snapshot);
        if (self->hooks.kept)
            self->hooks.kept();
        // The session is saved; an archive that should have gone is the next snapshot's to remove.
        self->setError(saved.pruneFailure ? QStringLiteral("Couldn't remove an old session archive: ")
                    + QString::fromStdString(saved.pruneFailure->description())
                                          : QString());
    } catch (const std::exception& error) {
        self->setError(QStringLiteral("Couldn't save the last session: ") + QString::fromStdString(advised(error)));
    }
}

// MARK: History

bool AutoSnapshots::deleteHistory(std::string* failure)
{
    auto& s = *m_state;
    // Changed first, so a capture that returns after the delete is not saved into the emptied
    // history.
    s.generation = Uuid::random();
    if (s.task)
        s.task->cancel();
    try {
        s.history.deleteAll();
        // A successful delete clears any earlier error.
        s.setError({});
        return true;
    } catch (const std::exception& error) {
        s.setError(QStringLiteral("Couldn't delete session history: ") + QString::fromUtf8(error.what()));
        if (failure)
            *failure = error.what();
        return false;
    }
}

} // namespace kavelo::app
