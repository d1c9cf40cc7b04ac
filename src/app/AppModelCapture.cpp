// Capture drafts and saving them.

#include "app/AppModelImpl.h"
#include "app/ScopeExit.h"
#include "app/WorkspaceNames.h"
#include "base/Error.h"
#include "engine/capture/Capture.h"

namespace kavelo::app {

void AppModel::beginCapture(const WorkspaceRef& updating, bool testRestoreAfterSave)
{
    switch (d->verdict(Activity::capture)) {
    case Verdict::start:
        break;
    case Verdict::bringWindowForward:
    case Verdict::refuse:
        // A draft under review stays: the window comes forward with its sheet.
        openMain();
        return;
    }
    d->setCapturing(true);
    d->start(Impl::capture(d, d->settings, updating, testRestoreAfterSave));
}

async::Task<void> AppModel::Impl::capture(
    std::weak_ptr<Impl> weak, AppSettings settings, WorkspaceRef updating, bool testRestoreAfterSave)
{
    ScopeExit finished([weak] {
        if (auto self = weak.lock())
            self->setCapturing(false);
    });
    Capture::Options options;
    options.excludedBundleIdentifiers = settings.excludedBundleIdentifiers;
    options.excludedDomains = settings.excludedDomains;
    options.enabledAdapters = settings.enabledAdapters;
    auto snapshot = co_await Capture::snapshot(std::move(options));

    auto self = weak.lock();
    if (!self)
        co_return;
    // The workspace as listed now: a rename asked for before the capture began has ended meanwhile.
    if (updating.valid()) {
        if (const int row = self->workspaces->rowOf(updating.get().id()); row >= 0)
            updating = self->workspaces->at(row);
    }
    auto* draft = new CaptureDraft(SnapshotRef::of(std::move(snapshot)), std::move(updating), testRestoreAfterSave,
        self->services.random, &self->q);
    self->setDraft(draft);
    self->setCapturing(false);
    self->q.openMain();
}

void AppModel::discardDraft()
{
    d->setDraft(nullptr);
}

void AppModel::commit(CaptureDraft* draft)
{
    if (!draft)
        return;
    auto state = d->activityState();
    state.requestedDraftIsOpen = draft == d->draft;
    state.requestedDraftSaved = draft->saved();
    if (mayStart(Activity::saveDraft, state) != Verdict::start)
        return;

    // An update starts from the stored record as it is now, so that a rename, a clean-slate
    // choice or a restore time saved while the draft was open is kept. When the workspace was
    // deleted meanwhile, the draft becomes a new workspace.
    // The writes asked for before end first (their rows listed): the stored record read below is
    // then the one they leave, and none of them writes over this save.
    d->writes->finish();
    std::optional<Workspace> fresh;
    if (draft->isUpdate()) {
        try {
            fresh = d->store.load(draft->updating().get().id());
        } catch (const Error& error) {
            if (!error.is(Error::Domain::File, Error::fileNoSuchFileCode)) {
                show(QStringLiteral("Couldn't save: ") + QString::fromStdString(error.description()));
                return;
            }
        } catch (const std::exception& error) {
            show(QStringLiteral("Couldn't save: ") + QString::fromUtf8(error.what()));
            return;
        }
    }

    // The name: a name left as the draft started keeps the stored one (which a rename may have
    // changed meanwhile); the stored name itself stays as it is; any other name is made unique
    // among the other workspaces.
    std::string name = WorkspaceNames::saved(draft->name().toStdString());
    if (fresh && name == draft->updating().get().name)
        name = fresh->name;
    if (!(fresh && name == fresh->name))
        name = WorkspaceNames::uniqueName(name, d->namesExcept(fresh ? std::optional(fresh->id()) : std::nullopt));

    const auto snapshot = draft->filteredSnapshot();
    const auto icon = draft->icon().toStdString();
    const auto color = draft->color().toStdString();
    Workspace record = fresh ? std::move(*fresh) : Workspace(Uuid::random(), name, icon, color, snapshot.get());
    if (fresh) {
        record.name = name;
        record.icon = icon;
        record.color = color;
        record.snapshot = snapshot.get();
        record.updatedAt = Timestamp::now();
    }

    try {
        d->store.save(record);
    } catch (const std::exception& error) {
        show(QStringLiteral("Couldn't save: ") + QString::fromUtf8(error.what()));
        return;
    }
    draft->markSaved();
    const bool testRestore = draft->testRestoreAfterSave();
    d->listed(record);
    d->setDraft(nullptr);
    show(QStringLiteral("Saved ") + QString::fromStdString(record.name));
    if (testRestore)
        d->restore(std::move(record), std::nullopt);
}

} // namespace kavelo::app
