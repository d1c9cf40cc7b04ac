// The automatic session snapshots as the model offers them, and the live preview.

#include "app/AppModelImpl.h"
#include "app/ScopeExit.h"
#include "engine/capture/Capture.h"

#include <algorithm>
#include <chrono>

namespace kavelo::app {

namespace {

// Whether two captures show the same desktop: everything but the moment each was taken (every
// field the views draw or count from, and the rest too).
bool showsTheSame(const WorkspaceSnapshot& a, const WorkspaceSnapshot& b)
{
    return a.displays == b.displays && a.desktops == b.desktops && a.notes == b.notes
        && std::equal(a.applications.begin(), a.applications.end(), b.applications.begin(), b.applications.end(),
            [](const ApplicationSnapshot& x, const ApplicationSnapshot& y) {
                return x.bundleIdentifier == y.bundleIdentifier && x.name == y.name
                    && x.applicationURL == y.applicationURL && x.windows == y.windows && x.context == y.context;
            });
}

} // namespace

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
    // A desktop that shows what it showed keeps its preview: every view of it (the strip's picture,
    // counts and icons, the menu bar's card) would otherwise be drawn again, every 4 s, the same.
    if (self->now.valid() && showsTheSame(self->now.get(), snapshot))
        co_return;
    self->now = SnapshotRef::of(std::move(snapshot));
    emit self->q.nowChanged();
}

} // namespace kavelo::app
