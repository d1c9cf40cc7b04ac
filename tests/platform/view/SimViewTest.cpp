#include "platform/SimFixture.h"

#include "platform/sim/Scene.h"
#include "platform/sim/SimLaunchServices.h"
#include "platform/sim/SimScriptHost.h"
#include "platform/sim/view/SimDesktopModel.h"
#include "platform/sim/view/SimDesktopWindow.h"
#include "platform/sim/view/SimDisplayView.h"

#include "support/RenderThreads.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kavelo;
using kavelo::simview::SimDesktopModel;
using kavelo::simview::SimDisplayView;

namespace {

QStringList& messages()
{
    static QStringList list;
    return list;
}

void recordMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        messages().append(message);
}

// One application for all tests, made before the first and destroyed after the last, while
// everything Qt uses still exists.
class Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[22] = "kavelo_sim_view_tests";
    char* m_argv[2] = { m_name, nullptr };
    std::unique_ptr<QGuiApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const application = ::testing::AddGlobalTestEnvironment(new Application);

// The simulated desktop's window on the demo scene, as a person sees it (offscreen).
class SimViewTest : public ::testing::Test, public kavelo::testing::SimScene {
protected:
    static void SetUpTestSuite() { qInstallMessageHandler(recordMessage); }

    void SetUp() override
    {
        messages().clear();
        sim::Scene::loadFile(host, std::string(KAVELO_SCENES_DIR) + "/demo.json");
        window = simview::showDesktopWindow(engine, desk);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        model = window->property("model").value<SimDesktopModel*>();
        ASSERT_TRUE(model);
    }

    void TearDown() override
    {
        // Under the threaded render loop, a window destroyed while its render thread is awake
        // waits for that thread forever (Qt 6.4's software loop).
        kavelo::test::quietRenderThreads();
        window.reset();
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    }

    // Searches the visual tree (the items a Repeater makes are not the QObject children of the window).
    QQuickItem* find(const QString& name, QQuickItem* under = nullptr)
    {
        if (!under)
            under = window->contentItem();
        for (auto* child : under->childItems()) {
            if (child->objectName() == name)
                return child;
            if (auto* found = find(name, child))
                return found;
        }
        return nullptr;
    }

    template <class T = QQuickItem> T* item(const QString& name)
    {
        auto* found = qobject_cast<T*>(find(name));
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // Lets the window lay out and draw what changed. The model's changes are delivered at once,
    // but the rows and lists place their items in the window's next frame, which Qt schedules on
    // a timer: a click before it lands where a button was before the change. Waits for that
    // frame, however long the machine takes to come to it.
    void settleView()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window.get(), 10000)) << "the window never laid out what changed";
    }

    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        settleView();
    }

    QPoint scenePoint(SimDisplayView* view, double x, double y)
    {
        return view->mapToScene(view->itemPoint(x, y)).toPoint();
    }

    sim::SimWindow* windowTitled(const std::string& title)
    {
        for (auto* w : desk.windowsInOrder()) {
            if (w->title == title)
                return w;
        }
        return nullptr;
    }

    QStringList tabTexts(int display)
    {
        QStringList texts;
        for (int i = 0;; ++i) {
            auto* tab = find(QStringLiteral("desktopTab_%1_%2").arg(display).arg(i));
            if (!tab)
                return texts;
            texts.append(tab->property("text").toString());
        }
    }

    sim::SimScriptHost host { desk };
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    SimDesktopModel* model = nullptr;
};

std::vector<std::string> boxTitles(SimDisplayView* view, const SimDesktopModel& model, int display)
{
    std::vector<std::string> titles;
    for (const auto& box : view->layout().windows) {
        for (const auto& w : model.picture().displays[std::size_t(display)].windows) {
            if (w.number == box.number)
                titles.push_back(w.title);
        }
    }
    return titles;
}

} // namespace

TEST_F(SimViewTest, ShowsTheDemoDesktop)
{
    EXPECT_EQ(window->objectName(), "simDesktop");
    auto* main = item<SimDisplayView>("displayView_0");
    auto* second = item<SimDisplayView>("displayView_1");
    ASSERT_TRUE(main && second);
    EXPECT_GT(main->width(), 100);
    EXPECT_GT(second->width(), 100);

    EXPECT_EQ(tabTexts(0), (QStringList { "Desktop 1", "Desktop 2", "Desktop 3", "⤢ Google Chrome" }));
    EXPECT_EQ(tabTexts(1), (QStringList { "Desktop 1", "Desktop 2", "⤢ Terminal" }));
    EXPECT_TRUE(item("desktopTab_0_0")->property("highlighted").toBool());
    EXPECT_FALSE(item("desktopTab_0_1")->property("highlighted").toBool());

    // Back to front, as the scene stacks them; the minimized window waits below its display.
    EXPECT_EQ(
        boxTitles(main, *model, 0), (std::vector<std::string> { "Projects", "https://www.apple.com/", "Plan.md" }));
    EXPECT_EQ(boxTitles(second, *model, 1),
        (std::vector<std::string> { "https://en.cppreference.com/w/cpp/language/coroutines", "zsh — Projects" }));
    ASSERT_EQ(second->layout().minimized.size(), 1u);
    EXPECT_EQ(second->layout().minimized[0].number, windowTitled("Pictures")->number);

    EXPECT_TRUE(item("quitButton_com.google.Chrome"));
    EXPECT_FALSE(find("quitButton_com.apple.calculator")); // installed, not running
    EXPECT_EQ(item("trustLabel")->property("text").toString(), "Accessibility: Kavelo is not trusted");
}

// Whatever changes the desktop, the window follows within its polling interval.
TEST_F(SimViewTest, FollowsChangesLive)
{
    auto* main = item<SimDisplayView>("displayView_0");
    desk.launching().openURL(
        *Url::parse("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return item("trustLabel")->property("text").toString()
                == "Accessibility: Kavelo is not trusted · System Settings shows Privacy & Security › Accessibility";
        },
        3000));
    desk.closeWindow(windowTitled("https://www.apple.com/")->number);
    desk.setTrusted(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->layout().windows.size() == 2; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return item("trustLabel")->property("text").toString() == "Accessibility: Kavelo is trusted"; }, 3000));
}

TEST_F(SimViewTest, ClickingADesktopTabShowsIt)
{
    click(item("desktopTab_0_1"));
    EXPECT_EQ(desk.displayAt(0)->currentSpace, desk.desktop(0, 1));
    EXPECT_TRUE(item("desktopTab_0_1")->property("highlighted").toBool());
    auto* main = item<SimDisplayView>("displayView_0");
    EXPECT_EQ(boxTitles(main, *model, 0), std::vector<std::string> { "Downloads" });
    ASSERT_EQ(main->layout().minimized.size(), 1u); // Notes.txt

    // A full-screen space shows its one window filling the display.
    click(item("desktopTab_1_2"));
    EXPECT_EQ(desk.space(desk.displayAt(1)->currentSpace)->type, 4);
    EXPECT_EQ(boxTitles(item<SimDisplayView>("displayView_1"), *model, 1), std::vector<std::string> { "htop" });
}

// Dragging a window moves its frame in the simulated desktop by the distance dragged at scale;
// dragged onto the other display it moves to the desktop shown there.
TEST_F(SimViewTest, DraggingMovesTheWindow)
{
    auto* main = item<SimDisplayView>("displayView_0");
    const double scale = main->layout().scale;
    ASSERT_GT(scale, 0);
    const auto safari = windowTitled("https://www.apple.com/")->number;
    const QPoint start = scenePoint(main, 450, 130);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window.get(), start + QPoint(60, 30));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, start + QPoint(60, 30));
    settleView();
    const Rect moved = desk.window(safari)->frame;
    EXPECT_NEAR(moved.minX(), 400 + 60 / scale, 1);
    EXPECT_NEAR(moved.minY(), 120 + 30 / scale, 1);
    EXPECT_EQ(moved.width(), 1000);

    // Onto the second display.
    const auto projects = windowTitled("Projects")->number;
    const QPoint from = scenePoint(main, 100, 90);
    const QPoint to = scenePoint(item<SimDisplayView>("displayView_1"), 1900, 300);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window.get(), to);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
    settleView();
    EXPECT_EQ(desk.window(projects)->spaces, std::vector { desk.desktop(1, 0) });
    EXPECT_EQ(boxTitles(main, *model, 0), (std::vector<std::string> { "Plan.md", "https://www.apple.com/" }));
}

TEST_F(SimViewTest, MinimizingAndBringingBack)
{
    auto* main = item<SimDisplayView>("displayView_0");
    const auto plan = windowTitled("Plan.md")->number;
    const auto boxes = main->layout().windows;
    const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.number == plan; });
    ASSERT_NE(box, boxes.end());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, main->mapToScene(box->minimizeButton.center()).toPoint());
    settleView();
    EXPECT_TRUE(desk.window(plan)->minimized);
    ASSERT_EQ(main->layout().minimized.size(), 1u);

    QTest::mouseClick(
        window.get(), Qt::LeftButton, {}, main->mapToScene(main->layout().minimized[0].rect.center()).toPoint());
    settleView();
    EXPECT_FALSE(desk.window(plan)->minimized);
    EXPECT_TRUE(main->layout().minimized.empty());
}

TEST_F(SimViewTest, QuittingAndScrambling)
{
    click(item("quitButton_com.apple.Safari"));
    EXPECT_FALSE(desk.applicationWithBundleIdentifier("com.apple.Safari"));
    EXPECT_FALSE(find("quitButton_com.apple.Safari"));

    model->setScrambleSeed(3);
    const auto applications = desk.processOrder().size();
    const auto spaces = [&](int type) {
        std::size_t count = 0;
        for (auto* display : desk.displays()) {
            for (const auto id : display->spaces)
                count += desk.space(id)->type == type;
        }
        return count;
    };
    const std::size_t desktops = spaces(0);
    const Rect frame = windowTitled("Projects")->frame;
    click(item("scrambleButton"));
    EXPECT_LT(desk.processOrder().size(), applications);
    EXPECT_EQ(spaces(0), desktops - 1);
    EXPECT_NE(windowTitled("Projects")->frame, frame);
    EXPECT_EQ(std::size_t(tabTexts(0).size() + tabTexts(1).size()), spaces(0) + spaces(4));
}

// Hiding an application (as a restore's "Hide other apps" does) takes its windows off the screen
// drawn, minimized ones too, and marks it in the list; its Show button brings them back.
TEST_F(SimViewTest, HiddenApplicationsWindowsLeaveTheScreen)
{
    auto* main = item<SimDisplayView>("displayView_0");
    auto* second = item<SimDisplayView>("displayView_1");
    const auto finder = desk.applicationWithBundleIdentifier("com.apple.finder")->pid;
    const auto safari = desk.applicationWithBundleIdentifier("com.apple.Safari")->pid;
    for (const auto pid : { finder, safari })
        ASSERT_TRUE(desk.applications().hide(pid));
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->layout().windows.size() == 1; }, 3000));
    EXPECT_EQ(boxTitles(main, *model, 0), std::vector<std::string> { "Plan.md" });
    EXPECT_TRUE(second->layout().minimized.empty()); // Finder's minimized "Pictures"
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("showButton_com.apple.Safari")->isVisible(); }, 3000));
    EXPECT_FALSE(find("showButton_com.apple.TextEdit")->isVisible());

    settleView(); // the list lays its row out again with the button shown
    click(item("showButton_com.apple.Safari"));
    EXPECT_FALSE(desk.launchServices().isHidden(safari));
    EXPECT_EQ(boxTitles(main, *model, 0), (std::vector<std::string> { "https://www.apple.com/", "Plan.md" }));
}
