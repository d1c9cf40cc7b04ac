// Restore runs.

#include "app/AppModelImpl.h"
#include "app/ScopeExit.h"
#include "engine/restore/Restore.h"

#include <chrono>

namespace kavelo::app {

using namespace std::chrono_literals;

namespace {

constexpr auto cleanRunPanelTime = 4s;
constexpr auto troubledRunPanelTime = 10s;

std::optional<CleanSlateMode> cleanSlateFromText(const QString& text)
{
    if (text == QLatin1String("keep"))
        return CleanSlateMode::keep;
    if (text == QLatin1String("hide"))
        return CleanSlateMode::hide;
    if (text == QLatin1String("quit"))
        return CleanSlateMode::quit;
    return std::nullopt;
}

} // namespace

void AppModel::restore(const WorkspaceRef& workspace, const QString& cleanSlate)
{
    if (!workspace.valid() || d->verdict(Activity::restore) != Verdict::start)
        return;
    // The list holds the workspace's list form: the restore reads the whole record, as the writes
    // asked for before leave it (its clean-slate choice, its name on the panel).
    d->library->wholeAfterWrites(workspace, QStringLiteral("restore"),
        [weak = std::weak_ptr<Impl>(d), mode = cleanSlateFromText(cleanSlate)](Workspace whole) {
            if (auto self = weak.lock())
                self->restore(std::move(whole), mode);
        });
}

void AppModel::Impl::restore(Workspace workspace, std::optional<CleanSlateMode> cleanSlate)
{
    if (verdict(Activity::restore) != Verdict::start)
        return;
    auto* run = new RestoreRun(WorkspaceRef::of(workspace), &q);
    if (restoreRun)
        restoreRun->deleteLater();
    restoreRun = run;
    QObject::connect(run, &RestoreRun::finished, &q, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->derivedStateChanged();
    });
    emit q.restoreRunChanged();
    derivedStateChanged();
    async::OneShot<void> panelShown;
    hooks.showRestorePanel(*run, [panelShown] { panelShown.set(); });
    auto task = start(restoreTask(weak_from_this(), panelShown, std::move(workspace), cleanSlate, run));
    run->setCanceller([task]() mutable { task.cancel(); });
}

async::Task<void> AppModel::Impl::restoreTask(std::weak_ptr<Impl> weak, async::OneShot<void> panelShown,
    Workspace workspace, std::optional<CleanSlateMode> cleanSlate, QPointer<RestoreRun> run)
{
    // A run whose task is torn down before the engine answered still ends, as cancelled.
    ScopeExit ended([run] {
        if (run && run->running()) {
            RestoreReport report;
            report.cancelled = true;
            run->finish(std::move(report));
        }
    });

    // The engine starts once the panel is on screen: each of its calls can block this thread for a
    // second (an application that does not answer), and the panel would show only after them. A
    // run cancelled before then ends as cancelled, having done nothing.
    bool cancelledEarly = false;
    try {
        co_await panelShown;
    } catch (const async::CancelledError&) {
        cancelledEarly = true;
    }
    RestoreReport report;
    const auto id = workspace.id();
    if (cancelledEarly) {
        report.cancelled = true;
    } else {
        Restore::Options options;
        options.cleanSlate = cleanSlate;
        if (auto self = weak.lock())
            options.enabledAdapters = self->settings.enabledAdapters;
        Restore::ItemCallback onItem = [run](const RestoreReport::Item& item) {
            if (run)
                run->addItem(item);
        };
        report = co_await Restore::run(std::move(workspace), std::move(options), std::move(onItem));
    }

    auto self = weak.lock();
    if (!self || !run)
        co_return;
    const bool cancelled = report.cancelled;
    const bool clean = !cancelled && report.failed() == 0 && report.skipped() == 0;
    run->finish(std::move(report));
    if (!cancelled) {
        // The time is written by the write queue, after the writes asked for before.
        self->library->noteRestored(id, Timestamp::now());
    }
    self->start(closeRestorePanel(weak, run, clean));
}

async::Task<void> AppModel::Impl::closeRestorePanel(std::weak_ptr<Impl> weak, QPointer<RestoreRun> run, bool clean)
{
    try {
        co_await async::sleep(clean ? cleanRunPanelTime : troubledRunPanelTime);
    } catch (const async::CancelledError&) {
    }
    auto self = weak.lock();
    // A newer run keeps its panel.
    if (!self || !run || self->restoreRun != run)
        co_return;
    self->hooks.closeRestorePanel();
}

} // namespace kavelo::app
