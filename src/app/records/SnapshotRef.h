#pragma once

#include <QMetaType>
#include <QObject>
#include <memory>

namespace kavelo {
struct WorkspaceSnapshot;
}

namespace kavelo::app {

// (The engine records are only declared here: the meta-object compiler reads this header.)
// A captured arrangement handed to the views by value: a shared, immutable snapshot. Copies are
// cheap; the record itself is never changed through a reference. A default reference holds no
// snapshot (the views draw their placeholder).
class SnapshotRef {
    Q_GADGET
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(int windowCount READ windowCount CONSTANT)
    Q_PROPERTY(int applicationCount READ applicationCount CONSTANT)
    Q_PROPERTY(int desktopCount READ desktopCount CONSTANT)
public:
    SnapshotRef() = default;
    explicit SnapshotRef(std::shared_ptr<const WorkspaceSnapshot> snapshot)
        : m_snapshot(std::move(snapshot))
    {
    }
    static SnapshotRef of(WorkspaceSnapshot snapshot);

    bool valid() const { return m_snapshot != nullptr; }
    // Only when valid().
    const WorkspaceSnapshot& get() const { return *m_snapshot; }
    const std::shared_ptr<const WorkspaceSnapshot>& shared() const { return m_snapshot; }

    int windowCount() const;
    int applicationCount() const;
    int desktopCount() const;

    friend bool operator==(const SnapshotRef& a, const SnapshotRef& b) { return a.m_snapshot == b.m_snapshot; }

private:
    std::shared_ptr<const WorkspaceSnapshot> m_snapshot;
};

} // namespace kavelo::app

Q_DECLARE_METATYPE(kavelo::app::SnapshotRef)
