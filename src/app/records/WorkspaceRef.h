#pragma once

#include "app/records/SnapshotRef.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kavelo {
class Workspace;
}

namespace kavelo::app {

// A list form's own parts beside its record (Refs.cpp).
struct ListedParts;

// One saved workspace handed to the views by value: a shared, immutable record as the model read
// it from the store. The model hands out new references when the list is reloaded; a view that
// acts on a workspace passes its reference back to the model, which works on the identifier.
//
// A reference holds either the whole record (what a restore needs) or, for the library's list,
// its list form (`listForm`), which holds only what the list's views read: every field of the
// workspace, the snapshot's time, displays and applications (bundle identifier, name, location)
// but no desktops or windows in `get()`; beside it, the desktops and each window's geometry and
// states in a compact form, and the counts of the snapshot's tabs and folders. `snapshot()`
// gives the views the snapshot they draw: the displays, desktops, applications and windows with
// their frames, displays, desktops and states (no titles, documents, tabs, context addresses,
// notes or desktop identifiers of the window server), made when first asked and shared while
// anything holds it. What needs the whole record reads it from the store by identifier
// (AppModel::wholeWorkspace).
class WorkspaceRef {
    Q_GADGET
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString color READ color CONSTANT)
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot CONSTANT)
public:
    WorkspaceRef() = default;
    explicit WorkspaceRef(std::shared_ptr<const Workspace> workspace)
        : m_workspace(std::move(workspace))
    {
    }
    static WorkspaceRef of(Workspace workspace);
    // The list form of the whole record `workspace` (see above).
    static WorkspaceRef listForm(const Workspace& workspace);
    // A list form made of its parts as they were kept (the library's index): `record` is the list
    // form's record (a snapshot without desktops or windows), `fill` sets the parts.
    static WorkspaceRef listed(Workspace record, const std::function<void(ListedParts&)>& fill);
    // A copy of this reference's record with `edit` applied, in the same form (a list form keeps
    // its counts).
    WorkspaceRef edited(const std::function<void(Workspace&)>& edit) const;

    bool valid() const { return m_workspace != nullptr; }
    // Whether this holds the list form: `get().snapshot` has no desktops or windows, `snapshot()` only
    // what the list's views read.
    bool isListForm() const { return m_listed != nullptr; }
    // The list form's own parts (ListedParts.h); nullptr for a whole record.
    const ListedParts* listedParts() const { return m_listed; }
    // Only when valid().
    const Workspace& get() const { return *m_workspace; }
    const std::shared_ptr<const Workspace>& shared() const { return m_workspace; }

    QString id() const;
    // The name as the views show it (shownName).
    QString name() const;
    QString icon() const;
    QString color() const;
    // Shares the workspace's own snapshot (no copy); in the list form, the snapshot the list's
    // views draw (see above).
    SnapshotRef snapshot() const;
    // The snapshot's windows, tabs and folders, counted in the whole record (0 when invalid).
    std::int64_t windowCount() const;
    std::int64_t tabCount() const;
    std::int64_t folderCount() const;

    // A workspace's name as the views show it: whole up to `longestShownName` characters, a
    // longer one (only a damaged or hostile file holds one) cut there and ended with "…", since
    // laying out megabytes of text would hold the main thread for seconds in every view that shows
    // the name. The record keeps the name whole.
    static constexpr qsizetype longestShownName = 1000;
    static QString shownName(const std::string& name);

    friend bool operator==(const WorkspaceRef& a, const WorkspaceRef& b) { return a.m_workspace == b.m_workspace; }

private:
    WorkspaceRef(std::shared_ptr<const Workspace> workspace, const ListedParts* listed)
        : m_workspace(std::move(workspace))
        , m_listed(listed)
    {
    }
    std::shared_ptr<const Workspace> m_workspace;
    // In the list form: its own parts, which live beside the record (m_workspace shares their
    // owner).
    const ListedParts* m_listed = nullptr;
};

} // namespace kavelo::app

Q_DECLARE_METATYPE(kavelo::app::WorkspaceRef)
