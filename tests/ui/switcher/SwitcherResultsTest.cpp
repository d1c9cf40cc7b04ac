// The switcher's results over the library's list: without a query they are the list's rows one to
// one and its changes reach the view row by row; with a query the matching rows, found again on
// each change. Qt's model tester checks every change the view is told of against the rows.
#include "ui/switcher/SwitcherResults.h"
#include "app/WorkspaceListModel.h"
#include "engine/model/Workspace.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

app::WorkspaceRef workspace(const std::string& name, std::int64_t savedAt)
{
    Workspace w(Uuid::random(), name, "square.stack.3d.up", "teal", {});
    w.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + savedAt);
    return app::WorkspaceRef::of(std::move(w));
}

std::vector<QString> names(const ui::SwitcherResults& results)
{
    std::vector<QString> out;
    for (int row = 0; row < results.rowCount(); ++row)
        out.push_back(results.data(results.index(row), app::WorkspaceListModel::NameRole).toString());
    return out;
}

TEST(SwitcherResultsTest, FollowsTheLibrarysListWithAndWithoutAQuery)
{
    app::WorkspaceListModel list;
    list.reset({ workspace("Morning", 3), workspace("Deep work", 2), workspace("Evening", 1) });
    ui::SwitcherResults results;
    QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::Fatal);
    results.setSource(&list);
    EXPECT_EQ(names(results), (std::vector<QString> { "Morning", "Deep work", "Evening" }));

    // Without a query: a new workspace is one inserted row, a deleted one a removed row, a rename a
    // changed row; the view keeps the other rows.
    QSignalSpy resets(&results, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&results, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&results, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&results, &QAbstractItemModel::dataChanged);
    const auto night = workspace("Night", 4);
    list.put(night);
    EXPECT_EQ(names(results), (std::vector<QString> { "Night", "Morning", "Deep work", "Evening" }));
    list.put(night.edited([](Workspace& w) { w.name = "Late night"; }));
    EXPECT_EQ(results.at(0).name(), "Late night");
    list.remove(list.at(2).get().id());
    EXPECT_EQ(names(results), (std::vector<QString> { "Late night", "Morning", "Evening" }));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(changed.count(), 1);

    // With a query: the rows that match, found again when the list changes.
    results.setQuery("ning");
    EXPECT_EQ(names(results), (std::vector<QString> { "Morning", "Evening" }));
    EXPECT_EQ(results.at(1).name(), "Evening");
    EXPECT_FALSE(results.at(2).valid());
    list.put(workspace("Dawning", 5));
    EXPECT_EQ(names(results), (std::vector<QString> { "Dawning", "Morning", "Evening" }));
    list.remove(results.at(1).get().id());
    EXPECT_EQ(names(results), (std::vector<QString> { "Dawning", "Evening" }));
    list.put(list.at(0).edited([](Workspace& w) { w.name = "Dawn"; }));
    EXPECT_EQ(names(results), (std::vector<QString> { "Evening" }));
    list.reset({});
    EXPECT_EQ(results.count(), 0);

    // Back without a query, then the list goes: nothing is listed.
    results.setQuery("");
    list.reset({ workspace("Alone", 1) });
    EXPECT_EQ(names(results), (std::vector<QString> { "Alone" }));
    {
        app::WorkspaceListModel other;
        other.reset({ workspace("Elsewhere", 1) });
        results.setSource(&other);
        EXPECT_EQ(names(results), (std::vector<QString> { "Elsewhere" }));
    }
    EXPECT_EQ(results.count(), 0);
}

// A save that brings a workspace to the top of the list is one row moved there (changed first):
// without a query the view moves its row and keeps every other; with one the results are found
// again.
TEST(SwitcherResultsTest, AWorkspaceSavedToTheTopIsOneMovedRow)
{
    app::WorkspaceListModel list;
    list.reset({ workspace("Morning", 3), workspace("Deep work", 2), workspace("Evening", 1) });
    ui::SwitcherResults results;
    QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::Fatal);
    results.setSource(&list);
    QSignalSpy resets(&results, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&results, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&results, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&results, &QAbstractItemModel::rowsMoved);
    const auto savedAt = [](std::int64_t at) {
        return [at](Workspace& w) { w.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + at); };
    };
    list.put(list.at(2).edited(savedAt(9)));
    EXPECT_EQ(names(results), (std::vector<QString> { "Evening", "Morning", "Deep work" }));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);

    results.setQuery("ning");
    list.put(list.at(1).edited(savedAt(10)));
    EXPECT_EQ(names(results), (std::vector<QString> { "Morning", "Evening" }));
}

// Hidden, the switcher's list lays out no row for a workspace saved to the top or changed: the
// change or move is noted, and told as one change of every row once the switcher shows again.
// Inserted and removed rows are told as ever (the count holds).
TEST(SwitcherResultsTest, HiddenItTellsMovedAndChangedRowsOnceShown)
{
    app::WorkspaceListModel list;
    list.reset({ workspace("Morning", 3), workspace("Deep work", 2), workspace("Evening", 1) });
    ui::SwitcherResults results;
    QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::Fatal);
    results.setSource(&list);
    QSignalSpy moved(&results, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&results, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&results, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&results, &QAbstractItemModel::rowsRemoved);

    results.setShown(false);
    list.put(list.at(2).edited([](Workspace& w) { w.updatedAt = Timestamp::fromUnixSeconds(1'740'000'009); }));
    list.put(list.at(1).edited([](Workspace& w) { w.name = "Dawn"; }));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    list.put(workspace("Night", 10));
    list.remove(list.at(3).get().id());
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(names(results), (std::vector<QString> { "Night", "Evening", "Dawn" }));

    results.setShown(true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
    // Shown, each change is told row by row again.
    list.put(list.at(2).edited([](Workspace& w) { w.updatedAt = Timestamp::fromUnixSeconds(1'740'000'011); }));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(names(results), (std::vector<QString> { "Dawn", "Night", "Evening" }));
    // Hidden and shown again with nothing changed: nothing is told.
    results.setShown(false);
    results.setShown(true);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace kavelo::testing
