// Automatic session snapshots and the live preview.

#include "app/AppModelImpl.h"
#include "app/ScopeExit.h"
#include "engine/capture/AutoSnapshotPolicy.h"
#include "engine/capture/Capture.h"
#include "engine/windows/Accessibility.h"

#include <chrono>

namespace kavelo::app {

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

// MARK: Schedule

void AppModel::Impl::configureAutoSnapshot()
{
    const auto minutes = settings.autoSnapshotMinutes;
    if (scheduledMinutes == minutes)
        return;
    const bool immediate = AutoSnapshotPolicy::captureImmediately(scheduledMinutes, minutes);
    scheduledMinutes = minutes;
    autoSnapshotGeneration = Uuid::random();
    if (autoSnapshotTimer)
        autoSnapshotTimer->cancel();
    autoSnapshotTimer.reset();
    // The handle stays until that snapshot has ended, so none starts before.
    if (autoSnapshotTask)
        autoSnapshotTask->cancel();
    if (minutes <= 0)
        return;
    autoSnapshotTimer = start(autoSnapshotTimerLoop(weak_from_this(), minutes, immediate));
}

async::Task<void> AppModel::Impl::autoSnapshotTimerLoop(std::weak_ptr<Impl> weak, std::int64_t minutes, bool immediate)
{
    if (immediate) {
        if (auto self = weak.lock())
            self->captureSession({});
    }
    const auto interval = std::chrono::minutes(minutes);
    while (!async::isCancelled()) {
        try {
            co_await async::sleep(interval);
        } catch (const async::CancelledError&) {
            co_return;
        }
        auto self = weak.lock();
        if (!self)
            co_return;
        self->captureSession({});
    }
}

// MARK: One snapshot

bool AppModel::captureSession()
{
    return d->captureSession({});
}

bool AppModel::Impl::captureSession(OnceCompletion done)
{
    auto state = activityState();
    state.trustedNow = Accessibility::isTrusted();
    if (mayStart(Activity::autoSnapshot, state) != Verdict::start)
        return false;
    // The handle is set before the task's first step runs (spawn only posts it).
    autoSnapshotTask = start(autoSnapshot(weak_from_this(), autoSnapshotGeneration, settings, std::move(done)));
    derivedStateChanged();
    return true;
}

async::Task<void> AppModel::Impl::autoSnapshot(
    std::weak_ptr<Impl> weak, Uuid generation, AppSettings settings, OnceCompletion done)
{
    // However the task ends, the model is no longer busy and the notice that asked is answered.
    ScopeExit finished([weak, done] {
        if (auto self = weak.lock()) {
            self->autoSnapshotTask.reset();
            self->derivedStateChanged();
        }
        done.call();
    });
    if (weak.expired())
        co_return;

    auto snapshot = co_await Capture::snapshot(captureOptions(settings));

    auto self = weak.lock();
    if (!self || async::isCancelled() || self->autoSnapshotGeneration != generation || self->settings != settings
        || !Accessibility::isTrusted())
        co_return;
    try {
        self->history.save(snapshot);
        self->reloadSessions();
        self->setAutoSnapshotError({});
    } catch (const std::exception& error) {
        self->setAutoSnapshotError(
            QStringLiteral("Couldn't save the last session: ") + QString::fromUtf8(error.what()));
    }
}

// MARK: History

void AppModel::deleteSessionHistory()
{
    d->autoSnapshotGeneration = Uuid::random();
    if (d->autoSnapshotTask)
        d->autoSnapshotTask->cancel();
    try {
        d->history.deleteAll();
        d->sessions->reset({});
        d->setAutoSnapshotError({});
    } catch (const std::exception& error) {
        d->setAutoSnapshotError(QStringLiteral("Couldn't delete session history: ") + QString::fromUtf8(error.what()));
    }
}

// MARK: Live preview

void AppModel::refreshNow()
{
    if (d->verdict(Activity::liveRefresh) != Verdict::start)
        return;
    d->nowRefreshing = true;
    d->derivedStateChanged();
    d->start(Impl::liveRefresh(d, d->settings));
}

async::Task<void> AppModel::Impl::liveRefresh(std::weak_ptr<Impl> weak, AppSettings settings)
{
    ScopeExit finished([weak] {
        if (auto self = weak.lock()) {
            self->nowRefreshing = false;
            self->derivedStateChanged();
        }
    });
    Capture::Options options;
    options.excludedBundleIdentifiers = settings.excludedBundleIdentifiers;
    options.excludedBundleIdentifiers.insert(std::string(Capture::programBundleIdentifier));
    options.excludedDomains = settings.excludedDomains;
    options.recoverHidden = false;
    auto snapshot = co_await Capture::snapshot(std::move(options));
    auto self = weak.lock();
    if (!self)
        co_return;
    self->now = SnapshotRef::of(std::move(snapshot));
    emit self->q.nowChanged();
}

} // namespace kavelo::app
