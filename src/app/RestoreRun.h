#pragma once

#include "app/RestoreItemListModel.h"
#include "app/records/WorkspaceRef.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace kavelo::app {

// One restore: the workspace as it was when the restore was asked for, the items as they arrive
// and, once the run has ended, its report. The model keeps the current (or last) run; the restore
// panel shows it.
class RestoreRun final : public QObject {
    Q_OBJECT
    Q_PROPERTY(kavelo::app::WorkspaceRef workspace READ workspace CONSTANT FINAL)
    Q_PROPERTY(kavelo::app::RestoreItemListModel* items READ items CONSTANT FINAL)
    Q_PROPERTY(bool running READ running NOTIFY finished FINAL)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY finished FINAL)
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY finished FINAL)
    Q_PROPERTY(int restoredCount READ restoredCount NOTIFY finished FINAL)
    Q_PROPERTY(int adjustedCount READ adjustedCount NOTIFY finished FINAL)
    Q_PROPERTY(int launchedCount READ launchedCount NOTIFY finished FINAL)
    Q_PROPERTY(int openedCount READ openedCount NOTIFY finished FINAL)
    Q_PROPERTY(int createdDesktopsCount READ createdDesktopsCount NOTIFY finished FINAL)
    Q_PROPERTY(int skippedCount READ skippedCount NOTIFY finished FINAL)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY finished FINAL)
    Q_PROPERTY(double duration READ duration NOTIFY finished FINAL)
public:
    explicit RestoreRun(WorkspaceRef workspace, QObject* parent = nullptr);
    ~RestoreRun() override;

    WorkspaceRef workspace() const { return m_workspace; }
    RestoreItemListModel* items() const { return m_items; }
    // Running while its report is absent.
    bool running() const { return !m_report.has_value(); }
    bool hasReport() const { return m_report.has_value(); }
    bool cancelled() const { return m_report && m_report->cancelled; }
    int restoredCount() const;
    int adjustedCount() const;
    int launchedCount() const;
    int openedCount() const;
    int createdDesktopsCount() const;
    int skippedCount() const;
    int failedCount() const;
    double duration() const { return m_report ? std::chrono::duration<double>(m_report->duration).count() : 0; }

    // The panel's Cancel: the engine ends the run with a report marked cancelled. Nothing once the
    // run has ended.
    Q_INVOKABLE void cancel();

    const std::optional<RestoreReport>& report() const { return m_report; }

    // The model's side.
    void setCanceller(std::function<void()> cancel) { m_cancel = std::move(cancel); }
    // An item the engine hands over once the report is in (work it had under way when the run
    // was cancelled) is dropped: the report is the run's last word, and the panel's rows and
    // summary stay in agreement.
    void addItem(const RestoreReport::Item& item)
    {
        if (running())
            m_items->append(item);
    }
    // Sets the report once; later calls do nothing.
    void finish(RestoreReport report);

signals:
    void finished();

private:
    WorkspaceRef m_workspace;
    RestoreItemListModel* m_items;
    std::optional<RestoreReport> m_report;
    std::function<void()> m_cancel;
};

} // namespace kavelo::app
