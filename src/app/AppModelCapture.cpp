// Capture drafts and saving them.

#include "app/AppModelImpl.h"
#include "app/ScopeExit.h"
#include "app/WorkspaceNames.h"
#include "base/Error.h"
#include "engine/capture/Capture.h"

namespace kavelo::app {

namespace {

// A draft's save, as the write queue (or this thread, when no write is queued) runs it.
struct DraftSave {
    WorkspaceStore store;
    std::optional<Uuid> updatingID;
    // The draft's name is the one it started with (an update's, as shown): the stored name stays.
    bool nameAsStarted = false;
    // The icon and colour the draft started with (an update's): left as they were, the stored
    // ones stay, so that a change another program made meanwhile is kept.
    std::string updatingIcon;
    std::string updatingColor;
    std::string name;
    std::vector<std::string> others; // the names of the other workspaces
    SnapshotRef snapshot;
    std::string icon;
    std::string color;

    Workspace write() const
    {
        if (updatingID) {
            // The stored record as it is, saved only over the version read: another program's
            // write since is read again and the draft applied to it.
            try {
                return store.update(*updatingID, [this](Workspace& fresh) { applyTo(fresh); });
            } catch (const Error& error) {
                if (!error.is(Error::Domain::File, Error::fileNoSuchFileCode))
                    throw;
            }
        }
        // A new workspace, or one whose workspace went: a new identifier, a name unique among the
        // other workspaces. A workspace whose file went holds no name any more, though its row may
        // still be listed until the folder is read again: its name is free.
        const std::string chosen = WorkspaceNames::uniqueName(name, others);
        Workspace record(Uuid::random(), chosen, icon, color, snapshot.get());
        store.save(record);
        return record;
    }

    // The draft made on the stored record of the workspace it updates.
    void applyTo(Workspace& fresh) const
    {
        // The name: a name left as the draft started keeps the stored one (which a rename may
        // have changed meanwhile); the stored name itself stays as it is; any other name is made
        // unique among the other workspaces.
        std::string chosen = nameAsStarted ? fresh.name : name;
        if (chosen != fresh.name)
            chosen = WorkspaceNames::uniqueName(chosen, others);
        fresh.name = chosen;
        if (icon != updatingIcon)
            fresh.icon = icon;
        if (color != updatingColor)
            fresh.color = color;
        fresh.snapshot = snapshot.get();
        fresh.updatedAt = Timestamp::now();
    }
};

} // namespace

void AppModel::beginCapture(const WorkspaceRef& updating, bool testRestoreAfterSave)
{
    switch (d->verdict(Activity::capture)) {
    case Verdict::start:
        break;
    case Verdict::bringWindowForward:
    case Verdict::refuse:
        // Without the permission, or while a capture, an automatic snapshot or a restore runs, the
        // main window comes forward and nothing more is said. A draft under review stays: the
        // window comes forward with its sheet.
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

    // Its save is queued behind the writes asked for before: asked for again meanwhile, nothing.
    if (draft == d->savingDraft)
        return;

    // An update starts from the stored record as it is now, so that a rename, a clean-slate
    // choice or a restore time saved while the draft was open is kept, and so is an icon or a
    // colour another program gave it that the draft leaves as it started. When the workspace was
    // deleted meanwhile, the draft becomes a new workspace. The save follows the writes asked
    // for before (at once when there are none): the stored record it reads is the one they
    // leave, and none of them writes over it.
    std::optional<Uuid> updatingID;
    bool nameAsStarted = false;
    std::string updatingIcon;
    std::string updatingColor;
    if (draft->isUpdate()) {
        const auto& updating = draft->updating().get();
        updatingID = updating.id();
        // Compared as the draft was given it, before any trimming: a stored name with spaces
        // around it, or one cut for showing, is still the one it started with.
        nameAsStarted = draft->name() == draft->updating().name();
        updatingIcon = updating.icon;
        updatingColor = updating.color;
    }
    auto work = [save = DraftSave { .store = d->library->store(),
                     .updatingID = updatingID,
                     .nameAsStarted = nameAsStarted,
                     .updatingIcon = updatingIcon,
                     .updatingColor = updatingColor,
                     .name = WorkspaceNames::saved(draft->name().toStdString()),
                     .others = d->library->namesExcept(updatingID),
                     .snapshot = draft->filteredSnapshot(),
                     .icon = draft->icon().toStdString(),
                     .color = draft->color().toStdString() }] {
        return WorkspaceLibrary::attempt([&](WriteOutcome& outcome) { outcome.saved = save.write(); });
    };
    d->savingDraft = draft;
    auto saved = [weak = std::weak_ptr<Impl>(d), draft = QPointer<CaptureDraft>(draft),
                     testRestore = draft->testRestoreAfterSave()](WriteOutcome outcome) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->savingDraft == draft)
            self->savingDraft = nullptr;
        if (!outcome.saved) {
            self->q.show(QStringLiteral("Couldn't save: ") + QString::fromStdString(outcome.error.value_or("")));
            return;
        }
        if (draft)
            draft->markSaved();
        self->library->listed(*outcome.saved, outcome.identity);
        if (self->draft == draft)
            self->setDraft(nullptr);
        self->q.show(QStringLiteral("Saved ") + QString::fromStdString(outcome.saved->name));
        if (testRestore)
            self->restore(std::move(*outcome.saved), std::nullopt);
    };
    d->library->afterWrites(std::move(work), std::move(saved));
}

} // namespace kavelo::app
