// The automatic session snapshots as the model offers them, and the live preview.

#include "app/AppModelImpl.h"
#include "app/ScopeExit.h"
#include "engine/capture/Capture.h"

#include <chrono>

namespace kavelo::app {

// MARK: Automatic snapshots (AutoSnapshots)

bool AppModel::captureSession()
{
    return d->captureSession({});
}

bool AppModel::Impl::captureSession(OnceCompletion done)
{
    return autoSnapshots->start(std::move(done));
}

void AppModel::deleteSessionHistory()
{
    if (d->autoSnapshots->deleteHistory())
        d->sessions->reset({});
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
