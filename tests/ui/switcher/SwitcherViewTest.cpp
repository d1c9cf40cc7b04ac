// The switcher panel as a person uses it: the real QML with the real model on the simulated
// desktop, offscreen, driven by keys and clicks.
#include "platform/sim/SimLaunchServices.h"
#include "support/StoreSamples.h"
#include "support/WorkspaceFileShapes.h"
#include "ui/components/AppIconStripModel.h"
#include "ui/support/ShellSceneTest.h"
#include "ui/switcher/SwitcherState.h"

#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

using SwitcherViewTest = ShellSceneTest;

// MARK: Switcher

TEST_F(SwitcherViewTest, SwitcherFiltersRestoresTheChosenWorkspaceAndCloses)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
    saveCurrent("Morning");
    const auto terminal = runningApplication("com.example.Terminal", "Terminal");
    saveCurrent("Deep work");
    ASSERT_EQ(model->workspaces()->count(), 2);

    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    QSignalSpy closed(view, SIGNAL(closeRequested()));
    auto* state = view->findChild<ui::SwitcherState*>("switcherState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->count(), 2);

    // Typing filters by an application's name; ↓ then typing returns to the first row.
    views->key(Qt::Key_Down);
    EXPECT_EQ(state->index(), 1);
    type("term");
    EXPECT_EQ(state->query(), "term");
    EXPECT_EQ(state->count(), 1);
    EXPECT_EQ(state->index(), 0);
    EXPECT_EQ(state->at(0).name(), "Deep work");
    screenshot(*views->window(), "switcher");

    // A plain "s" is typed; nothing matches: the no-match line and the save row, selected.
    type("s");
    EXPECT_EQ(state->count(), 0);
    EXPECT_TRUE(find("switcherNoMatch")->isVisible());
    EXPECT_EQ(find("switcherList")->height(), 96);
    views->key(Qt::Key_Backspace);

    desk.launchServices().hide(terminal); // changed since the save
    views->key(Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->workspace().name(), "Deep work");
    runUntilReported(*run);
    EXPECT_GT(run->property("restoredCount").toInt() + run->property("adjustedCount").toInt(), 0);
}

TEST_F(SwitcherViewTest, SwitcherEscapeClosesAndCtrlSCaptures)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
    saveCurrent("Morning");
    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    QSignalSpy closed(view, SIGNAL(closeRequested()));
    views->key(Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(model->capturing());
    EXPECT_EQ(model->restoreRun(), nullptr);

    views->key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(closed.count(), 2);
    EXPECT_TRUE(model->capturing());
}

// The footer's key hints end at its trailing margin, as far in as its name starts from the leading
// edge; the row's spacing after the filler pushed them 6 points past it, "esc" against the edge.
TEST_F(SwitcherViewTest, TheFootersHintsKeepItsMargin)
{
    onboard();
    startModel();
    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    QQuickItem* footer = find("switcherFooter");
    QQuickItem* hints = find("switcherHints");
    ASSERT_NE(footer, nullptr);
    ASSERT_NE(hints, nullptr);
    const QRectF row = footer->mapRectToItem(view, QRectF(0, 0, footer->width(), footer->height()));
    const QRectF keys = hints->mapRectToItem(view, QRectF(0, 0, hints->width(), hints->height()));
    EXPECT_GT(row.left(), 0);
    EXPECT_DOUBLE_EQ(keys.right(), row.right());
    EXPECT_DOUBLE_EQ(view->width() - keys.right(), row.left());
}

// A row's summary shows as many of its counts as fit whole beside the icons, never the last one cut
// short ("6 tabs · 3 fold…"); a short one shows whole.
TEST_F(SwitcherViewTest, ARowsCountsAreReadWhole)
{
    onboard();
    // The rich snapshot's applications three times over, as three sets of the same programs.
    WorkspaceSnapshot everything = kavelo::testing::richSnapshot();
    const auto applications = everything.applications;
    for (const char* copy : { ".two", ".three" }) {
        for (auto application : applications) {
            application.bundleIdentifier += copy;
            everything.applications.push_back(application);
        }
    }
    saveWorkspace("Everything", everything);
    saveWorkspace("Small", kavelo::testing::snapshot());
    startModel();
    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    views->wait(50);
    const struct {
        const char* name;
        const char* whole;
        bool all;
    } cases[] = {
        { "Everything", "9 apps · 18 windows · 2 desktops · 15 tabs · 3 folders", false },
        { "Small", "2 apps · 3 windows · 1 desktop · 2 tabs", true },
    };
    const auto summaries = test::QmlHarness::findAllIn(views->window()->contentItem(), "switcherRowSummary");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* summary = nullptr;
        for (QQuickItem* candidate : summaries) {
            auto* row = candidate->parentItem();
            while (row && !row->property("workspace").isValid())
                row = row->parentItem();
            if (candidate->isVisible() && row
                && row->property("workspace").value<app::WorkspaceRef>().name().toStdString() == c.name)
                summary = candidate;
        }
        ASSERT_NE(summary, nullptr);
        const QString whole = QString::fromUtf8(c.whole);
        const QString shown = summary->property("text").toString();
        EXPECT_TRUE(whole.startsWith(shown) && (shown == whole || whole.mid(shown.size(), 3) == " · "))
            << shown.toStdString();
        EXPECT_EQ(shown == whole, c.all) << shown.toStdString();
        EXPECT_FALSE(summary->property("truncated").toBool()) << shown.toStdString();
    }
}

// The rows of the switcher's list made as delegates: those in view and a few beyond its edges
// (shown), and those kept aside for reuse (hidden).
struct MadeRows {
    int shown = 0;
    int all = 0;
};
MadeRows madeRows(QQuickItem& list)
{
    auto* content = list.property("contentItem").value<QQuickItem*>();
    MadeRows made;
    for (QQuickItem* child : content ? content->childItems() : QList<QQuickItem*>()) {
        if (child->objectName().startsWith("switcherRow")) {
            ++made.all;
            made.shown += child->isVisible() ? 1 : 0;
        }
    }
    return made;
}

// With a thousand workspaces the list makes only the rows it shows, reusing them as the selection
// moves down, and keeps the selected row in view; Return and a click act on the rows the person
// sees.
TEST_F(SwitcherViewTest, SwitcherMakesOnlyTheRowsItShows)
{
    onboard();
    for (int i = 0; i < 1000; ++i)
        saveWorkspace("Workspace " + std::to_string(i));
    startModel();
    ASSERT_EQ(model->workspaces()->count(), 1000);

    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 500));
    ASSERT_NE(view, nullptr);
    auto* state = view->findChild<ui::SwitcherState*>("switcherState");
    QQuickItem* list = find("switcherList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(state->count(), 1000);
    test::QmlHarness::wait(20);
    // The 48-point rows that touch its 336 points and the band made beyond each edge (about a
    // dozen); as many again at most kept aside for reuse.
    const double band = list->height() + 2 * list->property("cacheBuffer").toDouble();
    const int bound = int(band / 48) + 2;
    const auto bounded = [&] {
        const MadeRows made = madeRows(*list);
        EXPECT_GT(made.shown, 0);
        EXPECT_LE(made.shown, bound);
        EXPECT_LE(made.all, 2 * bound);
    };
    bounded();

    const auto inView = [&](int row) {
        QQuickItem* item = find("switcherRow" + QString::number(row));
        if (!item || !item->isVisible())
            return false;
        const QRectF shown = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= 0 && shown.bottom() <= list->height();
    };
    EXPECT_TRUE(inView(0));
    for (int i = 0; i < 40; ++i)
        views->key(Qt::Key_Down);
    test::QmlHarness::wait(20);
    EXPECT_EQ(state->index(), 40);
    EXPECT_TRUE(inView(40));
    EXPECT_FALSE(inView(0));
    bounded();
    screenshot(*views->window(), "switcher-scrolled");

    // A query narrows the list and the rows are made again for it; back to the first row.
    type("Workspace 99");
    EXPECT_EQ(state->count(), 11);
    EXPECT_EQ(state->index(), 0);
    test::QmlHarness::wait(20);
    EXPECT_TRUE(inView(0));
    bounded();
    views->key(Qt::Key_Down);
    views->key(Qt::Key_Down);
    const app::WorkspaceRef chosen = state->at(2);
    QSignalSpy closed(view, SIGNAL(closeRequested()));
    views->key(Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
    ASSERT_NE(model->restoreRun(), nullptr);
    EXPECT_EQ(model->restoreRun()->workspace().id(), chosen.id());
    runUntilReported(*model->restoreRun());

    // The restore's time saved moves the restored row among the equally old ones: it stays chosen
    // and in view. A click on a row in view restores that one.
    test::QmlHarness::wait(20);
    EXPECT_EQ(state->at(state->index()).id(), chosen.id());
    EXPECT_TRUE(inView(state->index()));
    const int other = state->index() > 0 ? state->index() - 1 : 1;
    ASSERT_TRUE(inView(other));
    const app::WorkspaceRef clicked = state->at(other);
    views->click(find("switcherRow" + QString::number(other)));
    EXPECT_EQ(closed.count(), 2);
    ASSERT_NE(model->restoreRun(), nullptr);
    EXPECT_EQ(model->restoreRun()->workspace().id(), clicked.id());
}

// Another program saves, changes or removes workspace files while the switcher is open: the row
// the person chose stays chosen wherever the list puts it, so Return acts on what is highlighted
// (the selection was a row number, and a workspace added above moved it onto another).
TEST_F(SwitcherViewTest, TheChosenRowStaysChosenWhileFilesChangeBehindIt)
{
    struct Case {
        const char* change;
        int downs; // Down presses from the first row: 1 chooses "Evening", 3 the save row
        std::function<void(SwitcherViewTest&)> act;
        const char* picked; // the workspace restored by Return; empty: a capture starts
    };
    const auto saved = [](SwitcherViewTest& t, const std::string& name, std::int64_t at) {
        Workspace workspace(Uuid::random(), name, "square.stack.3d.up", "teal", {});
        workspace.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + at);
        t.store().save(workspace);
        return workspace;
    };
    const std::vector<Case> cases {
        { "a workspace added above", 1, [saved](SwitcherViewTest& t) { saved(t, "Dawn", 10); }, "Evening" },
        { "the one above removed", 1,
            [](SwitcherViewTest& t) {
                const auto night = t.listed("Night").get().id();
                std::filesystem::remove(t.store().url(night));
                std::filesystem::remove(t.store().backupURL(night));
            },
            "Evening" },
        { "the chosen one changed and moved to the top", 1,
            [](SwitcherViewTest& t) {
                Workspace evening = t.store().load(t.listed("Evening").get().id());
                evening.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + 10);
                t.store().save(evening);
            },
            "Evening" },
        { "the save row chosen, a workspace added", 3, [saved](SwitcherViewTest& t) { saved(t, "Dawn", 10); }, "" },
    };
    onboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        std::filesystem::remove_all(data / "workspaces");
        saved(*this, "Morning", 1);
        saved(*this, "Evening", 2);
        saved(*this, "Night", 3);
        startModel();
        QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
        ASSERT_NE(view, nullptr);
        auto* state = view->findChild<ui::SwitcherState*>("switcherState");
        ASSERT_NE(state, nullptr);
        for (int i = 0; i < c.downs; ++i)
            views->key(Qt::Key_Down);
        const std::string chosen = state->at(state->index()).valid() ? state->at(state->index()).get().name : "";
        EXPECT_EQ(chosen, c.picked);

        c.act(*this);
        ASSERT_TRUE(system.folders.change(model->workspaceFolder()));
        runFor(1s);
        const auto highlighted = find("switcherRow" + QString::number(state->index()));
        if (*c.picked) {
            EXPECT_TRUE(highlighted && highlighted->property("selected").toBool());
        }

        views->key(Qt::Key_Return);
        if (*c.picked) {
            ASSERT_NE(model->restoreRun(), nullptr);
            EXPECT_EQ(model->restoreRun()->workspace().name().toStdString(), c.picked);
            runUntilReported(*model->restoreRun());
        } else {
            EXPECT_EQ(model->restoreRun(), nullptr);
            EXPECT_TRUE(model->capturing());
            runFor(1s);
        }
        views.reset();
        views = std::make_unique<test::QmlHarness>(&desk.launching());
        model.reset();
    }
}

// A search typed in the switcher while another program renames workspaces in their files: the
// rows are what the files hold now (a name that stops matching leaves, one that starts matching
// comes), each row shows its file's name, and Return restores the row highlighted.
TEST_F(SwitcherViewTest, ASearchFollowsTheNamesTheFilesHold)
{
    onboard();
    const auto saved = [this](const std::string& name, std::int64_t at) {
        Workspace workspace(Uuid::random(), name, "square.stack.3d.up", "teal", {});
        workspace.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + at);
        store().save(workspace);
        return workspace;
    };
    Workspace morning = saved("Morning", 1);
    Workspace evening = saved("Evening", 2);
    saved("Night", 3);
    startModel();
    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    auto* state = view->findChild<ui::SwitcherState*>("switcherState");
    ASSERT_NE(state, nullptr);
    type("ev");
    ASSERT_EQ(state->count(), 1);
    ASSERT_EQ(state->at(0).name(), "Evening");

    evening.name = "Dusk";
    store().save(evening);
    morning.name = "Eventide";
    store().save(morning);
    ASSERT_TRUE(system.folders.change(model->workspaceFolder()));
    runFor(1s);
    ASSERT_EQ(state->count(), 1);
    EXPECT_EQ(state->at(0).name(), "Eventide");
    QQuickItem* row = find("switcherRow0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("text").toString(), "Eventide");
    EXPECT_TRUE(row->property("selected").toBool());

    views->key(Qt::Key_Return);
    ASSERT_NE(model->restoreRun(), nullptr);
    EXPECT_EQ(model->restoreRun()->workspace().name(), "Eventide");
    runUntilReported(*model->restoreRun());
}

// The selection follows its workspace and is clamped whenever the results change, so Return never acts on a row that is
// gone, and the action is decided before the panel closes: a view destroyed by its close still
// sees its action carried out.
TEST_F(SwitcherViewTest, SwitcherSelectionFollowsTheListAndActsAfterItsViewIsGone)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
    saveCurrent("Morning");
    const auto evening = saveCurrent("Evening");
    saveCurrent("Night");

    auto* state = new ui::SwitcherState;
    state->setModel(model.get());
    state->setIndex(2);
    EXPECT_EQ(state->index(), 2);
    model->deleteWorkspace(listed("Night"));
    finishWrites();
    EXPECT_EQ(state->index(), 1); // still on Morning, moved up
    model->deleteWorkspace(listed("Morning"));
    finishWrites();
    EXPECT_EQ(state->count(), 1);
    EXPECT_EQ(state->index(), 1); // the save row, not past it
    state->setIndex(0);

    bool closedFirst = false;
    QObject::connect(state, &ui::SwitcherState::closeRequested, [&] {
        closedFirst = model->restoreRun() == nullptr;
        delete state; // the panel goes with its view
    });
    state->pick();
    EXPECT_TRUE(closedFirst);
    ASSERT_NE(model->restoreRun(), nullptr);
    EXPECT_EQ(model->restoreRun()->workspace().id(), evening.id());
}

// The switcher's and the menu-bar window's rows show what each workspace's file holds, as its card
// does: the name as written, the counts, the first applications' icons in the file's order and
// how many others there are.
TEST_F(SwitcherViewTest, EachRowOfTheSwitcherAndTheMenuBarShowsWhatItsFileHolds)
{
    const auto sound = shapes::sound();
    const auto folder = data.path() / "workspaces";
    std::filesystem::create_directories(folder);
    for (const auto& shape : sound)
        std::ofstream(folder / (QString::fromStdString(shape.id).toLower().toStdString() + ".json"), std::ios::binary)
            << shape.bytes;
    onboard();
    startModel();
    pump();
    ASSERT_EQ(model->workspaces()->count(), static_cast<int>(sound.size()));
    const auto shapeOf = [&sound](const std::string& name) {
        const auto found = std::find_if(sound.begin(), sound.end(), [&](const auto& s) { return s.name == name; });
        return found == sound.end() ? nullptr : &*found;
    };
    // One row: its name, its counts whole as far as they go, its icons and the count of the others.
    const auto expectShows = [&](QQuickItem* row, const char* summaryName, int most) {
        ASSERT_NE(row, nullptr);
        const auto* shape = shapeOf(row->property("workspace").value<app::WorkspaceRef>().name().toStdString());
        ASSERT_NE(shape, nullptr);
        SCOPED_TRACE(shape->name);
        const std::string summary
            = test::QmlHarness::findIn(row, summaryName)->property("text").toString().toStdString();
        EXPECT_TRUE(shape->summary.starts_with(summary)
            && (summary == shape->summary || shape->summary.substr(summary.size(), 4) == " · "))
            << summary;
        EXPECT_FALSE(summary.empty());
        auto* strip = row->findChild<ui::AppIconStripModel*>();
        ASSERT_NE(strip, nullptr);
        const int shown = strip->rowCount();
        ASSERT_EQ(shown, std::min(most, static_cast<int>(shape->applications.size())));
        for (int i = 0; i < shown; ++i)
            EXPECT_EQ(
                strip->data(strip->index(i), ui::AppIconStripModel::BundleIdentifierRole).toString().toStdString(),
                shape->applications[std::size_t(i)]);
        const auto others = static_cast<int>(shape->applications.size()) - shown;
        QQuickItem* count = test::QmlHarness::findIn(row, "overflowCount");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->isVisible(), others > 0);
        if (others > 0) {
            EXPECT_EQ(count->property("text").toString(), "+" + QString::number(others));
        }
    };

    // The switcher, walked down with the arrow key: each row as it comes into sight.
    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    auto* state = view->findChild<ui::SwitcherState*>("switcherState");
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->count(), static_cast<int>(sound.size()));
    std::set<std::string> seen;
    for (int i = 0; i < state->count(); ++i) {
        // A row the list gives another workspace shows its icons once the frame is laid out.
        if (i > 0) {
            views->key(Qt::Key_Down);
            test::QmlHarness::wait(20);
        }
        QQuickItem* row = find(QString("switcherRow%1").arg(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->property("workspace").value<app::WorkspaceRef>().name(), state->at(i).name());
        expectShows(row, "switcherRowSummary", 4);
        seen.insert(state->at(i).name().toStdString());
    }
    EXPECT_EQ(seen.size(), sound.size());
    views->unload();

    // The menu-bar window's shelf, scrolled row by row.
    view = loadView("Kavelo.MenuBar", "MenuBarView", QSize(330, 600));
    ASSERT_NE(view, nullptr);
    pump();
    QQuickItem* shelf = find("menuBarShelf");
    ASSERT_NE(shelf, nullptr);
    for (int i = 0; i < static_cast<int>(sound.size()); ++i) {
        QMetaObject::invokeMethod(shelf, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0));
        test::QmlHarness::wait(20);
        expectShows(find(QString("shelfRow%1").arg(i)), "shelfRowSummary", 3);
    }
    EXPECT_TRUE(views->messages().isEmpty()) << views->messages().join("\n").toStdString();
}

} // namespace
} // namespace kavelo::testing
