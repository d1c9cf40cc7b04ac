// The library window as a person uses it: the real QML with the real model on the simulated
// desktop, offscreen, driven by keys and clicks. A QML warning fails the test.
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/SimLaunchServices.h"
#include "support/AppScene.h"
#include "support/StoreSamples.h"
#include "support/WorkspaceFileShapes.h"
#include "ui/QmlModules.h"
#include "ui/components/AppIconStripModel.h"
#include "ui/components/TextHelpers.h"
#include "ui/library/LibraryLogic.h"
#include "ui/library/LibraryResultsModel.h"
#include "ui/library/logic/LibraryTexts.h"
#include "ui/support/Eventually.h"
#include "ui/support/QmlHarness.h"
#include "ui/support/TypesRead.h"
#include "ui/theme/Theme.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

// Made with the modules' libraries: the modules this file imports besides the harness's, kept
// linked in (see ui::keepQmlModule).
void qml_register_types_Kavelo_Library();
void qml_register_types_Kavelo_Review();
void qml_register_types_Kavelo_Settings();

namespace {
const bool modulesKept = [] {
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Library);
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Review);
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Settings);
    return true;
}();
} // namespace

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

class LibraryViewTest : public ::testing::Test, public AppScene {
protected:
    ~LibraryViewTest() override
    {
        harness.reset();
        model.reset();
    }

    // An onboarded person with the permission; the model has read the store.
    app::AppModel& start()
    {
        app::AppSettings settings;
        settings.onboarded = true;
        storeSettings(settings);
        auto& m = startModel();
        runFor(100ms);
        return m;
    }

    QQuickItem* open(QSize size = QSize(1000, 700))
    {
        harness.reset();
        // The icons as the program finds them: through the desktop's installed applications.
        harness = std::make_unique<test::QmlHarness>(&desk.launching());
        QQuickItem* view
            = harness->load("Kavelo.Library", "LibraryView", { { "model", QVariant::fromValue(model.get()) } }, size);
        if (view) {
            harness->wait(20);
            results = view->findChild<ui::LibraryResultsModel*>();
        }
        return view;
    }

    QQuickItem* find(const QString& name) const { return harness->find(name); }

    // The clock every relative time on screen is measured from.
    ui::TextHelpers* textHelpers() const
    {
        return harness->engine().singletonInstance<ui::TextHelpers*>(
            qmlTypeId("Kavelo.Components", 1, 0, "TextHelpers"));
    }

    // The cards' dates read relative to the simulated desktop's clock, `ahead` after its time now.
    void datesAtTheDesktopsTime(std::chrono::seconds ahead = {})
    {
        ASSERT_NE(textHelpers(), nullptr);
        const auto at = clock.wallNow().unixMicroseconds() / 1000 + std::chrono::milliseconds(ahead).count();
        textHelpers()->setNow(QDateTime::fromMSecsSinceEpoch(at, Qt::UTC));
        harness->wait(10);
    }

    // Every item of the window with this objectName, through the visual tree (the grid's cards,
    // the popups in the window's overlay).
    std::vector<QQuickItem*> findAll(const QString& name) const
    {
        return test::QmlHarness::findAllIn(harness->window()->contentItem(), name);
    }
    QObject* findObject(const QString& name) const { return harness->root()->findChild<QObject*>(name); }

    // The names on the grid's cards, in order.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (int row = 0; row < results->count(); ++row)
            out.push_back(results->at(row).name().toStdString());
        return out;
    }

    // The cards the grid shows (the spare ones, kept hidden for the rows that come in, left out).
    std::vector<QQuickItem*> cards() const
    {
        auto all = findAll("workspaceCard");
        std::erase_if(all, [](const QQuickItem* card) { return !card->isVisible(); });
        return all;
    }

    // The card of the workspace named `name`, or null.
    QQuickItem* cardOf(const std::string& name) const
    {
        for (auto* card : cards()) {
            if (card->property("workspace").value<app::WorkspaceRef>().name().toStdString() == name)
                return card;
        }
        return nullptr;
    }

    // Opens a card's context menu with the mouse, as a right-click in the middle of the card does;
    // the menu, or null when none opened.
    QObject* openCardMenu(QQuickItem* card)
    {
        QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier,
            card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        harness->wait(250);
        QObject* menu = findObject("cardMenu");
        return menu && menu->property("visible").toBool() ? menu : nullptr;
    }

    // The open detail sheet, shown and exposed; null when none is open.
    QQuickWindow* detailSheet() const
    {
        auto* host = harness->root()->findChild<QObject*>("detailHost");
        auto* sheet = host ? qobject_cast<QQuickWindow*>(host->property("item").value<QObject*>()) : nullptr;
        // The next sheet is made ahead and kept hidden until it is opened.
        if (sheet && (!sheet->isVisible() || !QTest::qWaitForWindowExposed(sheet)))
            return nullptr;
        return sheet;
    }

    // The item of the sheet's window with this objectName, through its visual tree.
    static QQuickItem* inSheet(QQuickWindow* sheet, const QString& name)
    {
        return test::QmlHarness::findIn(sheet, name);
    }

    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(harness->window(), c.toLatin1());
        harness->wait(10);
    }

    // Clicks an item of a popup (menu or dialog) by its objectName.
    void clickPopupItem(const QString& name)
    {
        const auto items = findAll(name);
        ASSERT_EQ(items.size(), 1u) << name.toStdString();
        QQuickItem* item = items.front();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        harness->click(item);
        harness->wait(50);
    }

    // Saves what is open now as the workspace `name` through the model.
    void saveCurrent(const QString& name, const QString& icon, const QString& color)
    {
        model->beginCapture();
        runFor(1s);
        ASSERT_NE(model->draft(), nullptr);
        model->draft()->setName(name);
        model->draft()->setIcon(icon);
        model->draft()->setColor(color);
        model->commit(model->draft());
        runFor(100ms);
    }

    // Saves a picture of the window when KAVELO_SCREENSHOT_DIR names a folder; checks it is drawn.
    void picture(const QString& file)
    {
        harness->wait(300);
        const QImage image = harness->grab();
        EXPECT_FALSE(test::QmlHarness::isBlank(image));
        const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(image.save(folder + "/" + file)) << file.toStdString();
        }
    }

    std::unique_ptr<test::QmlHarness> harness;
    ui::LibraryResultsModel* results = nullptr;
};

TEST_F(LibraryViewTest, TypeWalkAndReturnRestoresTheWorkspaceUnderTheCursor)
{
    start();
    const auto pid = runningApplication("com.example.Editor", "Editor", Rect(100, 100, 600, 400));
    // "Editor layout": the editor's window where it is now.
    model->beginCapture();
    runFor(1s);
    ASSERT_NE(model->draft(), nullptr);
    model->draft()->setName("Editor layout");
    model->commit(model->draft());
    runFor(100ms);
    // "Editor notes" saved later, so it comes first.
    auto notes = saveWorkspace("Editor notes");
    notes.updatedAt = listed("Editor layout").get().updatedAt + 1h;
    store().save(notes);
    saveWorkspace("Music");
    model->reload();
    // The window has moved since.
    sim::SimWindow* window = nullptr;
    for (auto* w : desk.windowsInOrder()) {
        if (w->pid == pid)
            window = w;
    }
    ASSERT_NE(window, nullptr);
    window->frame = Rect(500, 300, 400, 300);

    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_FALSE(view->property("searching").toBool()); // nothing has the focus when the window opens

    harness->click(find("searchInput"));
    type("editor");
    EXPECT_TRUE(view->property("searching").toBool());
    EXPECT_EQ(shown(), (std::vector<std::string> { "Editor notes", "Editor layout" }));
    EXPECT_EQ(find("libraryTitle")->property("text").toString(), "Results for \u201Ceditor\u201D");
    EXPECT_EQ(find("libraryCount")->property("text").toString(), "2");
    EXPECT_EQ(results->cursor(), 0);

    harness->key(Qt::Key_Down);
    harness->key(Qt::Key_Down); // stays on the last result
    EXPECT_EQ(results->cursor(), 1);
    harness->key(Qt::Key_Return);
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->workspace().name(), "Editor layout");
    runUntilReported(*run);
    EXPECT_EQ(run->failedCount(), 0);
    EXPECT_EQ(window->frame, Rect(100, 100, 600, 400));

    // Escape clears the text and leaves the field.
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(view->property("searching").toBool());
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_EQ(find("libraryTitle")->property("text").toString(), "Workspaces");
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A card says "Restore" for a restore, on its button (whose accessible name names the workspace)
// and in its context menu; both restore, and the card's date then reads "restored". The button
// takes the accent fill under the pointer, and Tab reaches it (with the focus ring) and Space
// presses it.
TEST_F(LibraryViewTest, ACardRestoresByItsButtonAndItsMenuAndSaysRestore)
{
    start();
    runningApplication("com.example.Editor", "Editor", Rect(100, 100, 600, 400));
    saveCurrent("Work", "hammer", "teal");
    ASSERT_NE(open(), nullptr);
    QAccessible::setActive(true);
    QQuickItem* card = cardOf("Work");
    ASSERT_NE(card, nullptr);
    QQuickItem* button = test::QmlHarness::findIn(card, "cardRestore");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), "Restore");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "Restore Work");
    const auto date = [&] {
        QQuickItem* item = test::QmlHarness::findIn(cardOf("Work"), "cardDate");
        return item ? item->property("text").toString() : QString("<no date>");
    };
    datesAtTheDesktopsTime();
    EXPECT_EQ(date(), "saved just now");

    harness->click(button);
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->workspace().name(), "Work");
    runUntilReported(*run);
    runFor(2min);
    datesAtTheDesktopsTime();
    EXPECT_EQ(date(), "restored 2 min. ago");

    card = cardOf("Work");
    ASSERT_NE(card, nullptr);
    const QPointF at = card->mapToScene(QPointF(card->width() / 2, 40));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
    harness->wait(50);
    const auto entries = findAll("menuRestore");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front()->property("text").toString(), "Restore");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(entries.front())->text(QAccessible::Name), "Restore");
    clickPopupItem("menuRestore");
    run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    runUntilReported(*run);

    button = test::QmlHarness::findIn(cardOf("Work"), "cardRestore");
    ASSERT_NE(button, nullptr);
    ui::Theme* theme = ui::Theme::of(harness->engine());
    ASSERT_NE(theme, nullptr);
    const auto fill = [&] { return button->property("color").value<QColor>(); };
    harness->moveMouse(QPointF(4, 4));
    harness->wait(500); // the colour's animation
    EXPECT_EQ(fill(), theme->accentSoft());
    harness->moveMouse(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
    harness->wait(500);
    EXPECT_EQ(fill(), theme->accent());
    picture("library-card-hovered.png");
    harness->moveMouse(QPointF(4, 4));
    harness->wait(500);
    EXPECT_EQ(fill(), theme->accentSoft());

    QQuickItem* focused = nullptr;
    for (int i = 0; i < 30 && focused != button; ++i) {
        harness->key(Qt::Key_Tab);
        focused = harness->window()->activeFocusItem();
    }
    ASSERT_EQ(focused, button);
    QQuickItem* ring = test::QmlHarness::findIn(button, "focusRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    QSignalSpy runs(model.get(), &app::AppModel::restoreRunChanged);
    harness->key(Qt::Key_Space);
    ASSERT_GE(runs.count(), 1);
    run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->workspace().name(), "Work");
    runUntilReported(*run);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The keyboard never works out of the person's sight: every card's Restore button that Tab reaches
// is scrolled into view with its focus ring, forwards and back, and so is the card the arrows move
// the cursor to while searching. Space then restores the card in sight.
TEST_F(LibraryViewTest, TabAndTheArrowsBringTheCardTheyReachIntoSight)
{
    start();
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i)
        names.push_back("Workspace " + std::to_string(10 + i));
    for (const auto& name : names)
        saveWorkspace(name);
    model->reload();
    runFor(100ms);
    QQuickItem* view = open(QSize(820, 576));
    ASSERT_NE(view, nullptr);
    QQuickItem* grid = find("workspaceGrid");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(shown().size(), names.size());

    // The whole of an item, with the 3 its focus ring reaches beyond it, within the grid's sight.
    const auto inSight = [&](QQuickItem* item) {
        const QRectF shape = item->mapRectToItem(grid, item->boundingRect()).adjusted(-3, -3, 3, 3);
        return shape.top() >= 0 && shape.bottom() <= grid->height();
    };
    const auto cardAround = [](QQuickItem* item) {
        while (item && item->objectName() != "workspaceCard")
            item = item->parentItem();
        return item;
    };
    const auto nameOf
        = [](QQuickItem* card) { return card->property("workspace").value<app::WorkspaceRef>().name().toStdString(); };

    // Forwards through every card, then back through them.
    for (const auto key : { Qt::Key_Tab, Qt::Key_Backtab }) {
        std::vector<std::string> reached;
        for (int i = 0; i < 80 && reached.size() < names.size(); ++i) {
            harness->key(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            harness->wait(10);
            QQuickItem* focused = harness->window()->activeFocusItem();
            if (!focused || focused->objectName() != "cardRestore")
                continue;
            QQuickItem* card = cardAround(focused);
            ASSERT_NE(card, nullptr);
            const std::string name = nameOf(card);
            if (std::find(reached.begin(), reached.end(), name) != reached.end())
                continue;
            reached.push_back(name);
            EXPECT_TRUE(inSight(focused)) << name << " by " << (key == Qt::Key_Tab ? "Tab" : "Backtab");
            EXPECT_TRUE(inSight(card)) << name;
            QQuickItem* ring = test::QmlHarness::findIn(focused, "focusRing");
            ASSERT_NE(ring, nullptr);
            EXPECT_TRUE(ring->isVisible()) << name;
        }
        EXPECT_EQ(reached.size(), names.size());
    }

    // Tab to the last card; Space restores the one the person sees.
    QQuickItem* focused = nullptr;
    for (int i = 0; i < 80; ++i) {
        harness->key(Qt::Key_Tab);
        focused = harness->window()->activeFocusItem();
        if (focused && focused->objectName() == "cardRestore"
            && nameOf(cardAround(focused)) == results->at(results->count() - 1).name().toStdString())
            break;
    }
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->objectName(), "cardRestore");
    EXPECT_TRUE(inSight(focused));
    picture("library-tab-last-card.png");
    harness->key(Qt::Key_Space);
    ASSERT_NE(model->restoreRun(), nullptr);
    EXPECT_EQ(model->restoreRun()->workspace().name(), results->at(results->count() - 1).name());
    runUntilReported(*model->restoreRun());
    runFor(30s);

    // The keyboard cursor, down to the last result and back up to the first.
    harness->click(find("searchInput"));
    type("work");
    ASSERT_EQ(results->count(), static_cast<int>(names.size()));
    const auto cursorCard = [&] { return cardOf(results->at(results->cursor()).name().toStdString()); };
    for (const auto key : { Qt::Key_Down, Qt::Key_Up }) {
        for (int i = 0; i + 1 < results->count(); ++i) {
            harness->key(key);
            harness->wait(10);
            // A cell scrolled into sight takes its card in the layout of the frame after the key.
            KAVELO_ASSERT_EVENTUALLY(cursorCard() != nullptr, 2000) << "cursor " << results->cursor();
            QQuickItem* card = cursorCard();
            EXPECT_TRUE(card->property("selected").toBool());
            EXPECT_TRUE(inSight(card)) << "cursor " << results->cursor();
        }
        if (key == Qt::Key_Down)
            picture("library-cursor-last-card.png");
    }
    EXPECT_EQ(results->cursor(), 0);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Tab walks the library in reading order, once round and back: the toolbar, the banner's "Show
// Files" when a file could not be read, the current desktop's "Save", the sort button, every card in the order of the
// results, the import; Backtab the same way back. The cards lie in the grid in the order they were made, not in the
// results' order, and the grid's header is made with its first card: a workspace saved while the window is open comes
// to the top in a card made last. (Tab from the
// toolbar went to the card made first, passing the current desktop's "Save", the sort button and
// the cards before it; Backtab from "Save" went into the cards.)
TEST_F(LibraryViewTest, TabWalksTheLibraryInReadingOrder)
{
    start();
    runningApplication("com.example.Editor", "Editor", Rect(100, 100, 600, 400));
    // From an empty library, as a person starts: the grid's cards come before its header.
    ASSERT_NE(open(QSize(1000, 900)), nullptr);
    for (const char* name : { "Older", "Old", "Newest" }) {
        saveCurrent(name, "hammer", "teal");
        runFor(2s);
        harness->wait(50);
    }
    const auto listed = shown();
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_EQ(listed.front(), "Newest");

    // What holds the focus: its name, and for a card's button its workspace's.
    const auto focusedName = [&]() -> std::string {
        QQuickItem* item = harness->window()->activeFocusItem();
        if (!item)
            return "<none>";
        if (item->objectName() == "cardRestore") {
            QQuickItem* card = item;
            while (card && card->objectName() != "workspaceCard")
                card = card->parentItem();
            return "card " + card->property("workspace").value<app::WorkspaceRef>().name().toStdString();
        }
        return item->objectName().toStdString();
    };
    // Without a storage issue, then with the banner that names an unreadable file above the strip.
    for (const bool banner : { false, true }) {
        SCOPED_TRACE(banner ? "with the banner" : "without a banner");
        if (banner) {
            std::ofstream broken(data.path() / "workspaces" / "Broken.json");
            broken << "{ not json";
            broken.close();
            model->reload();
            runFor(100ms);
            harness->wait(50);
            ASSERT_NE(find("showFilesButton"), nullptr);
        }
        std::vector<std::string> order { "searchInput", "switcherButton", "settingsButton", "saveButton",
            "mainMenuButton" };
        if (banner)
            order.push_back("showFilesButton");
        order.insert(order.end(), { "stripSave", "sortButton" });
        for (const auto& name : listed)
            order.push_back("card " + name);
        order.insert(order.end(), { "importButton", "searchInput" });
        for (const bool forward : { true, false }) {
            harness->click(find("searchInput"));
            ASSERT_EQ(focusedName(), "searchInput");
            std::vector<std::string> walked { focusedName() };
            for (std::size_t i = 1; i < order.size(); ++i) {
                harness->key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                harness->wait(10);
                walked.push_back(focusedName());
            }
            auto expected = order;
            if (!forward)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(walked, expected) << (forward ? "Tab" : "Backtab");
        }
    }
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A card's context menu from the keyboard: the menu key, or Shift+F10, on the card Tab reached
// opens that card's menu by its restore button; Escape gives the focus back to the button, and the
// menu's entries are chosen with the keys: "Delete…" asks for the confirmation, whose Escape gives
// the focus back to the card. (Neither key did anything: without a mouse, a card could be restored,
// but not previewed, duplicated, exported or deleted.)
// A card deleted from the keyboard (its menu, "Delete…", the confirmation's Delete) hands the
// focus, with its ring, to the card that takes its place; it was left on the card that went,
// nowhere in sight, and Tab started again from the search field.
TEST_F(LibraryViewTest, ACardDeletedFromTheKeyboardHandsItsFocusToTheCardInItsPlace)
{
    start();
    for (const char* name : { "One", "Two", "Three" })
        saveWorkspace(name);
    model->reload();
    runFor(100ms);
    ASSERT_NE(open(QSize(1000, 900)), nullptr);
    const auto names = shown();
    ASSERT_EQ(names.size(), 3u);
    const std::string doomed = names[1];
    QQuickItem* button = test::QmlHarness::findIn(cardOf(doomed), "cardRestore");
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < 30 && harness->window()->activeFocusItem() != button; ++i)
        harness->key(Qt::Key_Tab);
    ASSERT_EQ(harness->window()->activeFocusItem(), button);
    harness->key(Qt::Key_Menu);
    harness->wait(250);
    harness->key(Qt::Key_Up);
    harness->key(Qt::Key_Return);
    harness->wait(250);
    auto* dialog = findObject("deleteConfirmation");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->property("visible").toBool());
    harness->key(Qt::Key_Tab); // Cancel
    harness->key(Qt::Key_Tab); // Delete
    harness->key(Qt::Key_Space);
    for (int i = 0; i < 50 && shown().size() == 3u; ++i)
        runFor(100ms);
    harness->wait(250);
    ASSERT_EQ(shown(), (std::vector<std::string> { names[0], names[2] }));

    QQuickItem* next = test::QmlHarness::findIn(cardOf(names[2]), "cardRestore");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(harness->window()->activeFocusItem(), next);
    QQuickItem* ring = test::QmlHarness::findIn(next, "focusRing");
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

TEST_F(LibraryViewTest, ACardsMenuOpensFromTheKeyboard)
{
    start();
    saveWorkspace("Kept");
    saveWorkspace("Doomed");
    model->reload();
    runFor(100ms);
    ASSERT_NE(open(), nullptr);
    QQuickItem* button = test::QmlHarness::findIn(cardOf("Doomed"), "cardRestore");
    ASSERT_NE(button, nullptr);
    QQuickItem* focused = nullptr;
    for (int i = 0; i < 30 && focused != button; ++i) {
        harness->key(Qt::Key_Tab);
        focused = harness->window()->activeFocusItem();
    }
    ASSERT_EQ(focused, button);

    const std::array<std::pair<int, Qt::KeyboardModifiers>, 2> keys {
        std::pair<int, Qt::KeyboardModifiers> { Qt::Key_Menu, Qt::NoModifier },
        { Qt::Key_F10, Qt::ShiftModifier },
    };
    QObject* menu = nullptr;
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key == Qt::Key_Menu ? "menu key" : "Shift+F10");
        harness->key(key, modifiers);
        harness->wait(250);
        menu = findObject("cardMenu");
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->property("visible").toBool());
        // By the button that holds the focus.
        auto* plate = qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>());
        ASSERT_NE(plate, nullptr);
        const QRectF at = plate->mapRectToScene(plate->boundingRect());
        const QRectF by = button->mapRectToScene(button->boundingRect());
        EXPECT_LT(std::abs(at.top() - by.bottom()), 40) << at.top() << " under " << by.bottom();
        harness->key(Qt::Key_Escape);
        harness->wait(250);
        EXPECT_FALSE(menu->property("visible").toBool());
        EXPECT_EQ(harness->window()->activeFocusItem(), button);
    }

    // Up chooses the last entry, "Delete…"; Return asks.
    harness->key(Qt::Key_Menu);
    harness->wait(250);
    ASSERT_TRUE(menu->property("visible").toBool());
    harness->key(Qt::Key_Up);
    harness->key(Qt::Key_Return);
    harness->wait(250);
    auto* dialog = findObject("deleteConfirmation");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), "Delete \u201CDoomed\u201D?");
    // Escape keeps the workspace, and the focus comes back to the card (not to the window, from
    // where Tab started at the toolbar again).
    harness->key(Qt::Key_Escape);
    harness->wait(250);
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_EQ(harness->window()->activeFocusItem(), button);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A long name and a long date are read whole where a person reads them: the detail sheet's name
// field shows the start of a 150-character name whenever it is not being edited, and every card
// shows its whole date at each width the grid takes, from the main window's narrowest to a wide
// screen, with five applications' icons beside it.
TEST_F(LibraryViewTest, LongNamesAndDatesAreReadWhole)
{
    start();
    for (const auto* bundle :
        { "com.example.Editor", "com.example.Mail", "com.example.Notes", "com.example.Music", "com.example.Photos" })
        runningApplication(bundle, QString(bundle).section('.', 2).toStdString(), Rect(100, 100, 600, 400));
    const QString longName = QString("Tuesday afternoon planning including budget review, ").repeated(3).left(150);
    ASSERT_EQ(longName.size(), 150);
    saveCurrent(longName, "hammer", "teal");
    saveCurrent("Music", "music.note", "pink");
    // Both restored 59 minutes before the cards' clock: the longest date a card shows within a day.
    for (const auto& name : { longName.toStdString(), std::string("Music") }) {
        auto workspace = store().load(listed(name).get().id());
        workspace.lastRestoredAt = clock.wallNow();
        store().save(workspace);
    }
    model->reload();
    runFor(100ms);
    ASSERT_NE(open(QSize(820, 576)), nullptr);
    datesAtTheDesktopsTime(59min + 30s);

    // The name field opens on the start of the name, each time the sheet opens.
    // Where the name's first character stands in the field: at its left edge when the start is
    // shown, left of it (negative) when the field shows a later part.
    const auto firstShown = [](QQuickItem* field) {
        QRectF at;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, 0));
        return at.x();
    };
    for (int opening = 0; opening < 2; ++opening) {
        QQuickItem* card = cardOf(longName.toStdString());
        ASSERT_NE(card, nullptr);
        harness->click(card->findChild<QQuickItem*>("cardPreview"));
        QQuickWindow* sheet = detailSheet();
        ASSERT_NE(sheet, nullptr);
        QQuickItem* field = inSheet(sheet, "detailName");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->property("text").toString(), longName);
        EXPECT_DOUBLE_EQ(firstShown(field), 0) << "opening " << opening;
        if (opening == 0) {
            sheet->requestActivate();
            harness->wait(20);
            const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
            if (!folder.isEmpty()) {
                EXPECT_TRUE(sheet->grabWindow().save(folder + "/detail-long-name.png"));
            }
            // Edited at its end, it shows its start again once the editing ends.
            QTest::keyClick(sheet, Qt::Key_Tab);
            for (int i = 0; i < 10 && sheet->activeFocusItem() != field; ++i)
                QTest::keyClick(sheet, Qt::Key_Tab);
            ASSERT_EQ(sheet->activeFocusItem(), field);
            QTest::keyClick(sheet, Qt::Key_End);
            EXPECT_LT(firstShown(field), -100);
            QTest::keyClick(sheet, Qt::Key_Tab);
            EXPECT_NE(sheet->activeFocusItem(), field);
            EXPECT_DOUBLE_EQ(firstShown(field), 0);
        }
        QTest::keyClick(sheet, Qt::Key_Escape);
        runFor(100ms);
        harness->wait(20);
        ASSERT_EQ(detailSheet(), nullptr);
    }
    EXPECT_EQ(store().load(listed(longName.toStdString()).get().id()).name, longName.toStdString());

    // Every card width the grid takes: the window from its narrowest to wider than the column.
    QQuickItem* view = harness->root();
    std::set<int> widths;
    for (int width = 640; width <= 1920; width += 10) {
        for (const int height : { 576, 800 }) {
            harness->window()->resize(QSize(width, height));
            view->setSize(QSizeF(width, height));
            harness->wait(5);
            for (const auto& name : { longName.toStdString(), std::string("Music") }) {
                QQuickItem* card = cardOf(name);
                ASSERT_NE(card, nullptr) << width;
                widths.insert(static_cast<int>(card->width()));
                QQuickItem* date = test::QmlHarness::findIn(card, "cardDate");
                ASSERT_NE(date, nullptr);
                EXPECT_EQ(date->property("text").toString(), "restored 59 min. ago");
                EXPECT_FALSE(date->property("truncated").toBool())
                    << "window " << width << "×" << height << ", card " << card->width();
                EXPECT_GE(date->width() + 0.5, date->property("implicitWidth").toReal()) << width;
                QQuickItem* button = test::QmlHarness::findIn(card, "cardRestore");
                const QRectF dateShape = date->mapRectToItem(card,
                    QRectF(date->width() - date->property("implicitWidth").toReal(), 0,
                        date->property("implicitWidth").toReal(), date->height()));
                EXPECT_FALSE(dateShape.intersects(button->mapRectToItem(card, button->boundingRect()))) << width;
                EXPECT_GE(dateShape.left(), 14) << width;
            }
            if (width == 1000 && height == 800)
                picture("library-dates-1000.png");
        }
    }
    EXPECT_LE(*widths.begin(), 252);
    EXPECT_GE(*widths.rbegin(), 338);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A card's summary shows as many of its counts as fit whole at every width the grid takes, and all
// of them where there is room; none is cut short ("5 desktops · 6 tabs · 3 fold…").
TEST_F(LibraryViewTest, ACardsCountsAreReadWhole)
{
    saveWorkspace("Everything", kavelo::testing::richSnapshot());
    start();
    ASSERT_NE(open(QSize(640, 576)), nullptr);
    const QString whole = "3 apps · 6 windows · 2 desktops · 5 tabs · 1 folder";
    QQuickItem* view = harness->root();
    std::set<int> partsShown;
    for (int width = 640; width <= 1920; width += 10) {
        harness->window()->resize(QSize(width, 576));
        view->setSize(QSizeF(width, 576));
        harness->wait(5);
        QQuickItem* card = cardOf("Everything");
        ASSERT_NE(card, nullptr) << width;
        QQuickItem* summary = test::QmlHarness::findIn(card, "cardSummary");
        ASSERT_NE(summary, nullptr);
        const QString shown = summary->property("text").toString();
        EXPECT_TRUE(whole.startsWith(shown) && (shown == whole || whole.mid(shown.size(), 3) == " · "))
            << shown.toStdString() << " at " << width;
        EXPECT_FALSE(summary->property("truncated").toBool()) << "window " << width << ", card " << card->width();
        partsShown.insert(static_cast<int>(shown.split(" · ").size()));
    }
    // Narrow cards show the first three counts, the widest four.
    EXPECT_EQ(partsShown, (std::set<int> { 3, 4 }));
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Typing narrows and widens the grid row by row: the cards of the workspaces that stay are the same
// items throughout (never made again), and so is every card when a rename changes one workspace.
// The cards' dates follow the clock.
TEST_F(LibraryViewTest, TypingAndARenameKeepTheCardsThatStay)
{
    start();
    for (const auto* name : { "Design review", "Design system", "Music", "Notes" })
        saveWorkspace(name);
    model->reload();
    const auto now = QDateTime::fromMSecsSinceEpoch(listed("Notes").get().updatedAt.unixMicroseconds() / 1000, Qt::UTC);
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(shown().size(), 4u);
    QSignalSpy resets(results, &QAbstractItemModel::modelReset);
    const QPointer<QQuickItem> review = cardOf("Design review");
    const QPointer<QQuickItem> system = cardOf("Design system");
    ASSERT_TRUE(review && system);

    harness->click(find("searchInput"));
    type("design");
    harness->wait(100); // the grid's next layout
    auto names = shown();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Design review", "Design system" }));
    EXPECT_EQ(cardOf("Design review"), review.data());
    EXPECT_EQ(cardOf("Design system"), system.data());
    EXPECT_EQ(cardOf("Music"), nullptr);
    for (int i = 0; i < 6; ++i)
        harness->key(Qt::Key_Backspace);
    harness->wait(100);
    EXPECT_EQ(shown().size(), 4u);
    EXPECT_EQ(cardOf("Design review"), review.data());
    EXPECT_EQ(cardOf("Design system"), system.data());

    const QPointer<QQuickItem> notes = cardOf("Notes");
    ASSERT_TRUE(notes);
    model->rename(listed("Music"), "Songs");
    finishWrites();
    harness->wait(100);
    EXPECT_NE(cardOf("Songs"), nullptr);
    EXPECT_EQ(cardOf("Design review"), review.data());
    EXPECT_EQ(cardOf("Notes"), notes.data());
    EXPECT_EQ(resets.count(), 0);

    // The date on a card moves on with the clock (it ticks once a minute).
    auto* texts = textHelpers();
    ASSERT_NE(texts, nullptr);
    const auto dateOf = [&](QQuickItem* card) {
        for (auto* date : findAll("cardDate")) {
            if (card->isAncestorOf(date))
                return date->property("text").toString().toStdString();
        }
        return std::string();
    };
    texts->setNow(now.addSecs(5));
    EXPECT_EQ(dateOf(notes), "saved just now");
    texts->setNow(now.addSecs(10 * 60 + 5));
    EXPECT_EQ(dateOf(notes), "saved 10 min. ago");
    texts->setNow({});
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Workspaces saved together read alike side by side, however far apart in time their cards (or
// the detail sheet) are made: every date on screen is measured from one clock, taken once a
// minute by a precise timer, so a card made late measures from the clock the others show. A
// workspace saved since the clock was taken reads "just now", never as saved ahead.
TEST_F(LibraryViewTest, DatesSavedTogetherReadAlikeWhereverTheirCardsAreMade)
{
    start();
    saveWorkspace("Alpha notes");
    saveWorkspace("Beta notes");
    model->reload();
    runFor(100ms);
    ASSERT_EQ(listed("Alpha notes").get().updatedAt, listed("Beta notes").get().updatedAt);
    // The library opens 50 s after the save: its clock reads "just now" for both.
    runFor(50s);
    ASSERT_NE(open(), nullptr);
    ui::TextHelpers* texts = textHelpers();
    ASSERT_NE(texts, nullptr);
    auto* minute = texts->findChild<QTimer*>();
    ASSERT_NE(minute, nullptr);
    EXPECT_TRUE(minute->isActive());
    EXPECT_EQ(minute->interval(), 60 * 1000);
    EXPECT_EQ(minute->timerType(), Qt::PreciseTimer);
    // The minute's tick as the timer gives it.
    const auto tick = [&] {
        ASSERT_TRUE(QMetaObject::invokeMethod(minute, "timeout"));
        harness->wait(10);
    };
    const auto dates = [&] {
        std::map<std::string, std::string> out;
        for (QQuickItem* card : cards()) {
            const auto workspace = card->property("workspace").value<app::WorkspaceRef>();
            out[workspace.name().toStdString()]
                = test::QmlHarness::findIn(card, "cardDate")->property("text").toString().toStdString();
        }
        return out;
    };
    using Dates = std::map<std::string, std::string>;
    EXPECT_EQ(dates(), (Dates { { "Alpha notes", "saved just now" }, { "Beta notes", "saved just now" } }));

    // Alpha alone. Past the minute since the save and before the next tick, a workspace saved
    // now takes the card Beta left, and Beta's comes back in another beside Alpha's.
    harness->click(find("searchInput"));
    type("alpha");
    harness->wait(100);
    EXPECT_EQ(dates(), (Dates { { "Alpha notes", "saved just now" } }));
    runFor(30s);
    saveWorkspace("Alpha plans");
    model->reload();
    runFor(100ms);
    harness->wait(100);
    EXPECT_EQ(dates(), (Dates { { "Alpha notes", "saved just now" }, { "Alpha plans", "saved just now" } }));
    harness->key(Qt::Key_A, Qt::ControlModifier);
    harness->key(Qt::Key_Backspace);
    harness->wait(100);
    EXPECT_EQ(dates(),
        (Dates { { "Alpha notes", "saved just now" }, { "Alpha plans", "saved just now" },
            { "Beta notes", "saved just now" } }));

    // The tick moves every date on together.
    tick();
    EXPECT_EQ(dates(),
        (Dates { { "Alpha notes", "saved 1 min. ago" }, { "Alpha plans", "saved just now" },
            { "Beta notes", "saved 1 min. ago" } }));

    // Saved 90 s after the tick, before the next: "just now", beside the others as the clock
    // reads them; the detail sheet made now measures from the same clock.
    runFor(90s);
    saveWorkspace("Gamma notes");
    model->reload();
    runFor(100ms);
    harness->wait(100);
    EXPECT_EQ(dates(),
        (Dates { { "Alpha notes", "saved 1 min. ago" }, { "Alpha plans", "saved just now" },
            { "Beta notes", "saved 1 min. ago" }, { "Gamma notes", "saved just now" } }));
    harness->click(cardOf("Beta notes")->findChild<QQuickItem*>("cardPreview"));
    QQuickWindow* sheet = detailSheet();
    ASSERT_NE(sheet, nullptr);
    harness->wait(50);
    QQuickItem* saved = test::QmlHarness::findIn(sheet->contentItem(), "detailSaved");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->property("text").toString(), "Saved 1 min. ago");
    tick();
    EXPECT_EQ(saved->property("text").toString(), "Saved 2 min. ago");
    QTest::keyClick(sheet, Qt::Key_Escape);
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(dates(),
        (Dates { { "Alpha notes", "saved 2 min. ago" }, { "Alpha plans", "saved 1 min. ago" },
            { "Beta notes", "saved 2 min. ago" }, { "Gamma notes", "saved just now" } }));
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A card whose row leaves the results shows a row that comes in later: typing that changes the
// results makes no new cards once the grid has as many as it shows. A card given another row shows
// that row's name, and the selection follows the search's cursor, not the card's last row.
TEST_F(LibraryViewTest, TypingGivesTheRowsThatComeInTheCardsOfTheRowsThatWent)
{
    start();
    for (const auto* name : { "Design", "Music", "Notes", "Photos" })
        saveWorkspace(name);
    model->reload();
    ASSERT_NE(open(), nullptr);
    const auto first = cards();
    ASSERT_EQ(first.size(), 4u);
    // (Guarded: a new card may take the address of a deleted one.)
    const std::vector<QPointer<QQuickItem>> made(first.begin(), first.end());
    // The cards in the window: each one of those made at first, showing its own row's name.
    const auto check = [&](const std::set<std::string>& names) {
        std::set<std::string> seen;
        int selected = 0;
        for (auto* card : cards()) {
            EXPECT_NE(std::find(made.begin(), made.end(), card), made.end()) << "a new card";
            const auto name = card->property("workspace").value<app::WorkspaceRef>().name().toStdString();
            EXPECT_EQ(test::QmlHarness::findIn(card, "cardName")->property("text").toString().toStdString(), name);
            seen.insert(name);
            if (card->property("selected").toBool()) {
                ++selected;
                EXPECT_EQ(name, shown().front());
            }
        }
        EXPECT_EQ(seen, names);
        return selected;
    };

    harness->click(find("searchInput"));
    type("music");
    harness->wait(100);
    EXPECT_EQ(check({ "Music" }), 1);
    harness->key(Qt::Key_A, Qt::ControlModifier);
    type("notes");
    harness->wait(100);
    EXPECT_EQ(check({ "Notes" }), 1);
    harness->key(Qt::Key_A, Qt::ControlModifier);
    type("o");
    harness->wait(100);
    EXPECT_EQ(check({ "Notes", "Photos" }), 1);
    harness->key(Qt::Key_A, Qt::ControlModifier);
    harness->key(Qt::Key_Backspace);
    harness->wait(100);
    EXPECT_EQ(check({ "Design", "Music", "Notes", "Photos" }), 1);
    picture("library-reused-cards.png");
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A workspace saved again comes to the top of a grid that shows fewer than all: every card moves
// one place on and the last is pushed out, and the new top row takes the card the grid let go. The
// cards never leave the window (taken out and put back, a card drew all of itself again for the
// same look), none is made, the first time either (when no card is spare yet, the grid makes the
// new top cell before it lets go of the last), and each lies over its own row's cell.
TEST_F(LibraryViewTest, ARowThatComesToTheTopTakesTheCardPushedOutWithoutLeavingTheWindow)
{
    start();
    for (int i = 0; i < 12; ++i)
        saveWorkspace("Workspace " + std::to_string(i));
    model->reload();
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    const std::size_t inView = cards().size();
    ASSERT_GE(inView, 2u);
    ASSERT_LT(inView, shown().size()); // the last rows are not in view
    QQuickItem* grid = find("workspaceGrid");
    ASSERT_NE(grid, nullptr);
    std::vector<QPointer<QQuickItem>> made;
    int windowChanges = 0;

    // The last row comes to the top.
    const auto bringLastToTop = [&](const std::string& name) {
        const std::string last = shown().back();
        ASSERT_EQ(cardOf(last), nullptr);
        runFor(1s); // saved later than every other
        model->rename(listed(last), QString::fromStdString(name));
        finishWrites();
        harness->wait(100);
        ASSERT_EQ(shown().front(), name);
        const auto now = cards();
        EXPECT_EQ(now.size(), inView);
        for (auto* card : now) {
            const auto workspace = card->property("workspace").value<app::WorkspaceRef>();
            QQuickItem* cell = nullptr;
            QMetaObject::invokeMethod(
                grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, results->rowOf(workspace.id())));
            ASSERT_NE(cell, nullptr) << workspace.name().toStdString();
            EXPECT_EQ(card->mapToScene({}), cell->mapToScene({})) << workspace.name().toStdString();
            EXPECT_EQ(test::QmlHarness::findIn(card, "cardName")->property("text").toString(), workspace.name());
        }
        EXPECT_NE(cardOf(name), nullptr);
    };
    for (auto* card : findAll("workspaceCard")) {
        made.emplace_back(card);
        QObject::connect(card, &QQuickItem::windowChanged, card, [&windowChanges] { ++windowChanges; });
    }
    ASSERT_EQ(made.size(), inView); // none spare yet
    for (const auto* name : { "Back on top", "Back again", "And again", "Once more" }) {
        bringLastToTop(name);
        for (auto* card : findAll("workspaceCard"))
            EXPECT_NE(std::find(made.begin(), made.end(), card), made.end()) << "a new card for " << name;
    }
    EXPECT_EQ(windowChanges, 0);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A query that changes every result shows the new ones on the cards that showed the old: the grid
// makes the new cells before it lets go of the old ones, and a card given to a new cell then was a
// spare hidden since an earlier key (or a new one), while the cards shown were hidden, each taken
// out of the scene and another put back, whole, for the same look. Each card lies over its row's
// cell and shows its name.
TEST_F(LibraryViewTest, AQueryThatChangesEveryResultShowsItOnTheCardsShownBefore)
{
    start();
    for (const char* kind : { "Alpha", "Beta", "Gamma" }) {
        for (int i = 1; i <= 4; ++i)
            saveWorkspace(std::string(kind) + " " + std::to_string(i));
    }
    model->reload();
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    QQuickItem* grid = find("workspaceGrid");
    ASSERT_NE(grid, nullptr);
    const auto sorted = [](std::vector<QQuickItem*> items) {
        std::sort(items.begin(), items.end());
        return items;
    };
    harness->click(find("searchInput"));
    type("alpha");
    harness->wait(100);
    ASSERT_EQ(shown().size(), 4u);
    const auto before = sorted(cards());
    ASSERT_EQ(before.size(), 4u);
    for (const char* query : { "beta", "gamma", "alpha", "beta" }) {
        harness->key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromUtf8(query));
        harness->wait(100);
        ASSERT_EQ(shown().size(), 4u) << query;
        EXPECT_EQ(sorted(cards()), before) << query;
        for (auto* card : cards()) {
            const auto workspace = card->property("workspace").value<app::WorkspaceRef>();
            EXPECT_TRUE(workspace.name().startsWith(QString::fromUtf8(query), Qt::CaseInsensitive)) << query;
            QQuickItem* cell = nullptr;
            QMetaObject::invokeMethod(
                grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, results->rowOf(workspace.id())));
            ASSERT_NE(cell, nullptr) << workspace.name().toStdString();
            EXPECT_EQ(card->mapToScene({}), cell->mapToScene({})) << workspace.name().toStdString();
            EXPECT_EQ(test::QmlHarness::findIn(card, "cardName")->property("text").toString(), workspace.name());
        }
    }
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A card given another workspace shows all of it: its name, counts, date and icons, the icons as
// many of the first as fit beside the date, then "+N". Its icons change once a key: a workspace of
// four applications saved just now and one of three restored an hour ago take the same card in
// turn, and the strip's snapshot and room, each changed alone, removed or inserted icons twice.
TEST_F(LibraryViewTest, ACardGivenAnotherWorkspaceShowsItsTextsAndIconsChangedOnce)
{
    start();
    const auto snapshotOf = [](int applications) {
        WorkspaceSnapshot snapshot;
        for (int i = 0; i < applications; ++i)
            snapshot.applications.emplace_back("com.example.App" + std::to_string(i), "App " + std::to_string(i),
                std::nullopt, std::vector<WindowSnapshot> {}, std::nullopt);
        return snapshot;
    };
    saveWorkspace("Alpha", snapshotOf(4));
    auto bravo = saveWorkspace("Bravo", snapshotOf(3));
    bravo.lastRestoredAt = Timestamp::fromUnixMicroseconds(bravo.updatedAt.unixMicroseconds() - 55LL * 60 * 1000000);
    store().save(bravo);
    model->reload();
    runFor(100ms);
    // Cards 285 wide: four icons fit beside "saved just now", one and "+2" beside "restored 55
    // min. ago".
    QQuickItem* view = open(QSize(626, 576));
    ASSERT_NE(view, nullptr);
    harness->window()->resize(QSize(626, 576));
    view->setSize(QSizeF(626, 576));
    datesAtTheDesktopsTime();
    auto* logic
        = harness->engine().singletonInstance<ui::LibraryLogic*>(qmlTypeId("Kavelo.Library", 1, 0, "LibraryLogic"));
    auto* texts
        = harness->engine().singletonInstance<ui::TextHelpers*>(qmlTypeId("Kavelo.Components", 1, 0, "TextHelpers"));
    ASSERT_TRUE(logic && texts);
    // The grid takes the results once the typing has been laid out: waited for, as a busy machine
    // may take longer than a frame or two.
    const auto showsOnly = [this](const char* query) {
        const auto shown = cards();
        return shown.size() == 1
            && shown.front()
                   ->property("workspace")
                   .value<app::WorkspaceRef>()
                   .name()
                   .startsWith(QString::fromUtf8(query), Qt::CaseInsensitive);
    };
    harness->click(find("searchInput"));
    type("alpha");
    KAVELO_ASSERT_EVENTUALLY(showsOnly("alpha"), 3000);
    QQuickItem* card = cards().front();
    auto* strip = card->findChild<ui::AppIconStripModel*>();
    ASSERT_NE(strip, nullptr);
    int changes = 0;
    for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        QObject::connect(strip, signal, card, [&changes] { ++changes; });
    QObject::connect(strip, &QAbstractItemModel::modelReset, card, [&changes] { ++changes; });

    std::set<int> iconsShown;
    for (const char* query : { "bravo", "alpha", "bravo", "alpha" }) {
        harness->key(Qt::Key_A, Qt::ControlModifier);
        changes = 0;
        type(QString::fromUtf8(query));
        KAVELO_ASSERT_EVENTUALLY(showsOnly(query), 3000);
        harness->wait(50);
        ASSERT_EQ(cards(), std::vector<QQuickItem*> { card }) << query;
        EXPECT_LE(changes, 1) << query;
        const auto workspace = card->property("workspace").value<app::WorkspaceRef>();
        ASSERT_TRUE(workspace.name().startsWith(QString::fromUtf8(query), Qt::CaseInsensitive)) << query;
        EXPECT_EQ(test::QmlHarness::findIn(card, "cardName")->property("text").toString(), workspace.name());
        EXPECT_EQ(
            test::QmlHarness::findIn(card, "cardSummary")->property("text").toString(), texts->summary(workspace));
        QQuickItem* date = test::QmlHarness::findIn(card, "cardDate");
        EXPECT_EQ(date->property("text").toString(), logic->cardDate(workspace, texts->clock()));
        // The icons of the first applications, in order, as many as fit beside the date.
        QQuickItem* count = test::QmlHarness::findIn(card, "overflowCount");
        QQuickItem* row = count->parentItem();
        std::vector<std::string> icons;
        for (QQuickItem* icon : row->childItems()) {
            if (icon->property("bundleIdentifier").isValid())
                icons.push_back(icon->property("bundleIdentifier").toString().toStdString());
        }
        const int applications = workspace.snapshot().applicationCount();
        const int fit = logic->footerIcons(row->parentItem()->width(), date->implicitWidth(),
            test::QmlHarness::findIn(card, "cardRestore")->width(), applications,
            row->property("countFont").value<QFont>());
        ASSERT_EQ(static_cast<int>(icons.size()), std::min(fit, applications)) << query;
        for (std::size_t i = 0; i < icons.size(); ++i)
            EXPECT_EQ(icons[i], "com.example.App" + std::to_string(i)) << query;
        EXPECT_EQ(count->isVisible(), applications > fit) << query;
        if (applications > fit) {
            EXPECT_EQ(count->property("text").toString(), QStringLiteral("+%1").arg(applications - fit)) << query;
        }
        iconsShown.insert(static_cast<int>(icons.size()));
    }
    // The two workspaces show a different number of icons, and the long-ago one leaves some out.
    EXPECT_EQ(iconsShown.size(), 2u);
    picture("library-card-given-another-workspace.png");
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The window opens at the top, the "Right now" strip in view, however its header settles; each
// reopening too. Once the person scrolls, the grid stays where they put it.
TEST_F(LibraryViewTest, TheWindowOpensAtTheTop)
{
    start();
    for (int i = 0; i < 15; ++i)
        saveWorkspace("Workspace " + std::to_string(i));
    model->reload();
    const auto offset = [this] {
        auto* grid = find("workspaceGrid");
        return grid->property("contentY").toDouble() - grid->property("originY").toDouble();
    };
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_NE(open(), nullptr);
        runFor(5s); // the strip reads the desktop
        harness->wait(50);
        EXPECT_EQ(offset(), 0) << opening;
        EXPECT_TRUE(find("currentDesktopStrip")->isVisible());
    }
    auto* grid = find("workspaceGrid");
    QMetaObject::invokeMethod(grid, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -3000));
    // The flick runs on the frames: on a busy machine it may take longer than it would here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return offset() > 100 && !grid->property("moving").toBool(); }, 5000));
    const double scrolled = offset();
    EXPECT_GT(scrolled, 100);
    runFor(5s);
    harness->wait(50);
    EXPECT_GT(offset(), scrolled - 20); // where the person left it (the strip's reading may shift it a little)
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A grid the person has not scrolled stays at its top, the "Right now" strip wholly in view, as the
// window opened at its default size (the compact layout) is maximised and restored, and as it is
// resized in small steps across the compact layout's edge: in every frame drawn, not only once
// things have settled. A grid the person scrolled keeps its place through the same.
TEST_F(LibraryViewTest, AnUnscrolledGridStaysAtItsTopThroughResizes)
{
    start();
    runningApplication("com.apple.Safari", "Safari", Rect(40, 60, 820, 640));
    for (int i = 0; i < 15; ++i)
        saveWorkspace("Workspace " + std::to_string(i));
    model->reload();
    QQuickItem* view = open(QSize(820, 576));
    ASSERT_NE(view, nullptr);
    runFor(5s); // the strip reads the desktop
    harness->wait(50);
    auto* grid = find("workspaceGrid");
    ASSERT_NE(grid, nullptr);
    const auto offset = [grid] { return grid->property("contentY").toDouble() - grid->property("originY").toDouble(); };
    // The strip's top below the grid's top (its padding above it shown too).
    const auto stripTop = [&] {
        auto* strip = find("currentDesktopStrip");
        return strip ? strip->mapToItem(grid, QPointF(0, 0)).y() : -1.0;
    };
    // The offsets of the frames drawn since the last resize, and where it ended.
    std::vector<double> drawn;
    QObject::connect(harness->window(), &QQuickWindow::frameSwapped, grid, [&] { drawn.push_back(offset()); });
    const auto resize = [&](QSize size) {
        drawn.clear();
        harness->window()->resize(size);
        view->setSize(QSizeF(size));
        harness->wait(100);
        drawn.push_back(offset());
    };
    ASSERT_TRUE(view->property("compactLayout").toBool());
    ASSERT_EQ(offset(), 0);
    const double compactTop = stripTop();
    EXPECT_GT(compactTop, 0);

    const QSize sizes[] = { { 1400, 900 }, { 820, 576 }, { 1400, 900 }, { 820, 576 }, { 820, 640 }, { 820, 600 },
        { 1000, 620 }, { 1000, 619 }, { 1000, 700 }, { 820, 576 } };
    for (const QSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        resize(size);
        EXPECT_EQ(view->property("compactLayout").toBool(), size.height() < 620);
        EXPECT_THAT(drawn, ::testing::Each(0.0)); // not one frame drawn scrolled
        EXPECT_EQ(stripTop(), view->property("compactLayout").toBool() ? compactTop : compactTop + 6);
        // The strip's application icons only where it shows them (none in the compact layout).
        const std::function<int(const QQuickItem*)> iconsUnder = [&iconsUnder](const QQuickItem* item) {
            int icons = item->property("source").toString().startsWith("image://appicon/") ? 1 : 0;
            for (const auto* child : item->childItems())
                icons += iconsUnder(child);
            return icons;
        };
        const int appIcons = iconsUnder(find("currentDesktopStrip"));
        EXPECT_EQ(appIcons, view->property("compactLayout").toBool() ? 0 : 1) << "Safari's";
        if (&size == &sizes[0])
            picture("library-maximised.png"); // the first maximise, the one that was drawn scrolled
    }

    // Scrolled by the person to the middle: the same distance from the first row through each
    // layout of three columns (which keeps the row it showed in view), and back where it was with
    // the size it had.
    QMetaObject::invokeMethod(grid, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -1200));
    KAVELO_ASSERT_EVENTUALLY(!grid->property("moving").toBool(), 5000);
    harness->wait(50);
    const double scrolled = offset();
    const double fromFirstRow = grid->property("contentY").toDouble();
    ASSERT_GT(fromFirstRow, 100);
    ASSERT_LT(offset(), grid->property("contentHeight").toDouble() - grid->height() - 100);
    for (const QSize size : { QSize(1000, 700), QSize(820, 576), QSize(1000, 900), QSize(820, 576) }) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        resize(size);
        EXPECT_EQ(grid->property("contentY").toDouble(), fromFirstRow);
    }
    EXPECT_EQ(offset(), scrolled);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

TEST_F(LibraryViewTest, DeleteThroughTheContextMenuAndItsConfirmation)
{
    start();
    const auto doomed = saveWorkspace("Doomed");
    saveWorkspace("Kept");
    model->reload();
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(shown().size(), 2u);
    const auto file = data.path() / "workspaces";
    const auto countFiles = [&] {
        return std::distance(std::filesystem::directory_iterator(file), std::filesystem::directory_iterator());
    };
    const auto before = countFiles();

    QQuickItem* card = cardOf("Doomed");
    ASSERT_NE(card, nullptr);
    const QPointF at = card->mapToScene(QPointF(card->width() / 2, 40));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
    harness->wait(50);
    clickPopupItem("menuDelete");
    // "Delete…" alone deletes nothing.
    EXPECT_EQ(shown().size(), 2u);
    auto* dialog = findObject("deleteConfirmation");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), "Delete \u201CDoomed\u201D?");
    // The message is laid out across the dialog, above its buttons.
    const auto messages = findAll("deleteConfirmationMessage");
    ASSERT_EQ(messages.size(), 1u);
    const QRectF message = messages.front()->mapRectToScene(messages.front()->boundingRect());
    const QRectF confirm = findAll("deleteConfirmationConfirm")
                               .front()
                               ->mapRectToScene(findAll("deleteConfirmationConfirm").front()->boundingRect());
    EXPECT_GT(message.width(), 150);
    EXPECT_GT(message.height(), 10);
    EXPECT_LE(message.bottom(), confirm.top());
    clickPopupItem("deleteConfirmationConfirm");
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(shown(), (std::vector<std::string> { "Kept" }));
    EXPECT_LT(countFiles(), before);
    EXPECT_THROW(store().load(doomed.id()), std::exception);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The workspaces folder edited by hand while something opened over a workspace is shown (the
// delete confirmation, the card's menu, the detail sheet): another workspace's file removed leaves
// it open; its own workspace's file removed closes it, with nothing to delete and no failure to
// tell. (Left open, the confirmation's Delete, the menu's every item and every action of the sheet
// failed on a workspace the library no longer had; the menu's Preview opened a sheet for it.)
TEST_F(LibraryViewTest, WhatIsOpenOverAWorkspaceGoesWhenItsWorkspaceLeavesTheList)
{
    struct Case {
        const char* name;
        // Opens it over the card; gives whether it is shown.
        std::function<std::function<bool()>(QQuickItem* card)> open;
    };
    const Case cases[] = {
        { "the delete confirmation",
            [&](QQuickItem* card) -> std::function<bool()> {
                const QPointF at = card->mapToScene(QPointF(card->width() / 2, 40));
                QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
                harness->wait(50);
                clickPopupItem("menuDelete");
                QPointer<QObject> dialog = findObject("deleteConfirmation");
                return [dialog] { return dialog && dialog->property("visible").toBool(); };
            } },
        { "the card's menu",
            [&](QQuickItem* card) -> std::function<bool()> {
                QPointer<QObject> menu = openCardMenu(card);
                return [menu] { return menu && menu->property("visible").toBool(); };
            } },
        { "the detail sheet",
            [&](QQuickItem* card) -> std::function<bool()> {
                harness->click(card->findChild<QQuickItem*>("cardPreview"));
                return [this] { return detailSheet() != nullptr && harness->root()->property("detailOpen").toBool(); };
            } },
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gone = saveWorkspace("Gone");
        const auto other = saveWorkspace("Other");
        const auto kept = saveWorkspace("Kept");
        model->reload();
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(shown().size(), 3u);
        QQuickItem* card = cardOf("Gone");
        ASSERT_NE(card, nullptr);
        const std::function<bool()> isOpen = c.open(card);
        ASSERT_TRUE(isOpen());

        std::filesystem::remove(store().url(other.id()));
        model->reload();
        harness->wait(20);
        EXPECT_EQ(shown().size(), 2u);
        EXPECT_TRUE(isOpen());

        std::filesystem::remove(store().url(gone.id()));
        model->reload();
        harness->wait(20);
        EXPECT_EQ(shown(), (std::vector<std::string> { "Kept" }));
        EXPECT_FALSE(isOpen());
        runFor(100ms);
        EXPECT_EQ(model->toast(), "");
        EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
        store().deleteWorkspace(kept.id());
    }
}

// Another program renames a workspace while its delete confirmation is open: the confirmation
// names it as its file does now, and deletes it.
TEST_F(LibraryViewTest, TheDeleteConfirmationNamesTheWorkspaceAsItsFileHoldsItNow)
{
    start();
    const auto work = saveWorkspace("Work");
    saveWorkspace("Other");
    model->reload();
    ASSERT_NE(open(), nullptr);
    QQuickItem* card = cardOf("Work");
    ASSERT_NE(card, nullptr);
    const QPointF at = card->mapToScene(QPointF(card->width() / 2, 40));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
    harness->wait(50);
    clickPopupItem("menuDelete");
    QPointer<QObject> dialog = findObject("deleteConfirmation");
    ASSERT_TRUE(dialog && dialog->property("visible").toBool());
    const auto title = [&] { return dialog->property("title").toString().toStdString(); };
    EXPECT_EQ(title(), "Delete \u201CWork\u201D?");

    Workspace renamed = store().load(work.id());
    renamed.name = "Renamed elsewhere";
    store().save(renamed);
    model->reload();
    harness->wait(20);
    ASSERT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(title(), "Delete \u201CRenamed elsewhere\u201D?");

    clickPopupItem("deleteConfirmationConfirm");
    finishWrites();
    harness->wait(20);
    EXPECT_EQ(shown(), std::vector<std::string> { "Other" });
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Another program changes a shown workspace's name in its file while a search is typed, keeping
// the file's size and putting its modification time back: the search finds the name the file
// holds, not the one listed before, and the card shows it; a name that no longer matches leaves
// the results.
TEST_F(LibraryViewTest, ASearchFindsTheNameAFileHoldsNowNotTheOneListedBefore)
{
    const Workspace work = saveWorkspace("Work");
    saveWorkspace("Play");
    start();
    ASSERT_NE(open(), nullptr);
    harness->click(find("searchInput"));
    type("wo");
    ASSERT_EQ(shown(), std::vector<std::string> { "Work" });

    const auto file = store().url(work.id());
    const auto renamedInPlace = [&](const std::string& from, const std::string& to) {
        const auto modified = std::filesystem::last_write_time(file);
        std::string bytes = FileSystem::real().readAll(file);
        const auto at = bytes.find("\"" + from + "\"");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at + 1, from.size(), to);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        std::filesystem::last_write_time(file, modified);
        ASSERT_TRUE(system.folders.change(store().directory()));
        runFor(1s);
        harness->wait(20);
    };
    renamedInPlace("Work", "Wolf");
    EXPECT_EQ(shown(), std::vector<std::string> { "Wolf" });
    QQuickItem* card = cardOf("Wolf");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(test::QmlHarness::findIn(card, "cardName")->property("text").toString(), "Wolf");

    renamedInPlace("Wolf", "Pond");
    EXPECT_TRUE(shown().empty());
    QTest::keyClick(harness->window(), Qt::Key_Backspace);
    QTest::keyClick(harness->window(), Qt::Key_Backspace);
    type("po");
    EXPECT_EQ(shown(), std::vector<std::string> { "Pond" });
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Another program cuts a shown workspace's file short (a write under way, or damage): while the
// file settles, the card goes on showing the workspace as it was, in its place among the others,
// and the banner says why; the library is neither emptied nor blank meanwhile.
TEST_F(LibraryViewTest, ACardKeepsShowingItsWorkspaceWhileItsDamagedFileSettles)
{
    saveWorkspace("Play");
    Workspace work = saveWorkspace("Work");
    work.name = "Work, edited";
    store().save(work); // the first version is the backup now
    start();
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> before = shown();
    ASSERT_THAT(before, ::testing::UnorderedElementsAre("Work, edited", "Play"));
    QQuickItem* card = cardOf("Work, edited");
    ASSERT_NE(card, nullptr);

    const auto file = store().url(work.id());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "{\"id\": ";
    ASSERT_TRUE(system.folders.change(store().directory()));
    runFor(1s);
    harness->wait(20);
    EXPECT_TRUE(model->librarySettling());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(cardOf("Work, edited"), card);
    EXPECT_TRUE(card->isVisible());
    const auto* name = test::QmlHarness::findIn(card, "cardName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "Work, edited");
    EXPECT_EQ(find("libraryCount")->property("text").toString(), "2");
    ASSERT_NE(find("storageBannerMessage"), nullptr);
    EXPECT_TRUE(find("storageBannerMessage")->property("text").toString().contains("Work, edited is shown as it was"))
        << find("storageBannerMessage")->property("text").toString().toStdString();
    EXPECT_EQ(find("settlingLibrary"), nullptr);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The only workspace's file damaged as it was just written: it is left out until it settles and
// is recovered from its backup. Meanwhile the library says what happened and does not invite the
// person to save a first workspace, nor does the menu-bar window say there is none; once the file
// and its backup are gone the library is empty, and says so.
TEST_F(LibraryViewTest, ADamagedFileWaitingForItsRecoveryIsNoEmptyLibrary)
{
    start();
    Workspace work = saveWorkspace("Work");
    work.name = "Work, edited";
    store().save(work); // the first version is the backup now
    const auto file = store().url(work.id());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "{\"id\": "; // damaged, just written
    model->reload();
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(model->workspaces()->count(), 0);
    EXPECT_TRUE(model->librarySettling());
    ASSERT_NE(find("storageBanner"), nullptr);
    EXPECT_TRUE(find("storageBanner")->isVisible());
    EXPECT_EQ(find("emptyLibrary"), nullptr);
    EXPECT_FALSE(find("workspaceGrid")->isVisible());
    // Not a blank library either: it says a workspace is on its way.
    ASSERT_NE(find("settlingLibrary"), nullptr);
    EXPECT_TRUE(find("settlingLibrary")->isVisible());
    EXPECT_GT(find("settlingLibrary")->height(), 100);
    EXPECT_EQ(find("settlingTitle")->property("text").toString(), "A workspace file is being changed.");

    std::filesystem::remove(file);
    std::filesystem::remove(store().backupURL(work.id()));
    model->reload();
    harness->wait(20);
    EXPECT_FALSE(model->librarySettling());
    ASSERT_NE(find("emptyLibrary"), nullptr);
    EXPECT_TRUE(find("emptyLibrary")->isVisible());
    EXPECT_EQ(find("settlingLibrary"), nullptr);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The detail sheet is made ahead, hidden, a moment after the library is in, and that one window
// serves every opening: a click shows it for its workspace, and each opening starts as a new
// sheet would (a name half typed, its undo, an open menu, the focus or a scroll left in one are
// not in the next), whether the last one went by Escape or by the window's own close.
TEST_F(LibraryViewTest, TheDetailSheetIsMadeAheadAndEachOpeningStartsAfresh)
{
    start();
    // Each with contents of its own, so that the sheet's contents list shows another workspace's.
    const auto snapshotOf = [](std::vector<std::pair<std::string, std::vector<std::string>>> applications) {
        WorkspaceSnapshot snapshot;
        snapshot.displays = { DisplaySnapshot("A", Rect(0, 0, 1440, 900), {}, 1, true) };
        for (const auto& [name, titles] : applications) {
            std::vector<WindowSnapshot> windows;
            for (const auto& title : titles) {
                WindowSnapshot window;
                window.title = title;
                window.displayID = "A";
                window.frame = Rect(100 + 200 * double(windows.size()), 100, 600, 400);
                windows.push_back(window);
            }
            snapshot.applications.emplace_back("com.example." + name, name, std::nullopt, windows, std::nullopt);
        }
        return snapshot;
    };
    saveWorkspace("Work", snapshotOf({ { "Editor", { "report.txt", "notes.txt" } }, { "Mail", { "Inbox" } } }));
    saveWorkspace("Play", snapshotOf({ { "Player", { "Playlist" } } }));
    // The texts of the sheet's contents list, top-down, scrolled to its end as a person reads it
    // (the list makes the rows in sight).
    const auto contents = [this](QQuickWindow* sheet) {
        QQuickItem* list = inSheet(sheet, "detailScroller");
        EXPECT_TRUE(QMetaObject::invokeMethod(list, "scrollToEnd"));
        sheet->grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<QQuickItem*> rows;
        for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (child->property("kind").isValid() && child->isVisible())
                rows.push_back(child);
        }
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList texts;
        for (QQuickItem* row : rows)
            texts << row->property("text").toString();
        return texts;
    };
    model->reload();
    ASSERT_NE(open(), nullptr);
    auto* host = harness->root()->findChild<QObject*>("detailHost");
    ASSERT_NE(host, nullptr);
    const auto madeAhead = [&] {
        QObject* item = nullptr;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (item = host->property("item").value<QObject*>()) != nullptr; }, 3000));
        auto* sheet = qobject_cast<QQuickWindow*>(item);
        EXPECT_TRUE(sheet && !sheet->isVisible());
        return sheet;
    };
    QQuickWindow* ahead = madeAhead();
    ASSERT_NE(ahead, nullptr);

    harness->click(cardOf("Play")->findChild<QQuickItem*>("cardPreview"));
    QQuickWindow* sheet = detailSheet();
    ASSERT_EQ(sheet, ahead);
    EXPECT_EQ(sheet->title(), "Play");
    // At its top, though it was laid out ahead for no workspace.
    const auto atTop = [this](QQuickWindow* sheet) {
        sheet->grabWindow();
        QQuickItem* list = inSheet(sheet, "detailScroller");
        return list->property("contentY").toReal() == list->property("originY").toReal();
    };
    EXPECT_TRUE(atTop(sheet));
    EXPECT_EQ(contents(sheet), QStringList({ "Player", "Playlist" }));
    EXPECT_EQ(inSheet(sheet, "detailApplications")->property("text").toString(), "1 app");
    auto* name = inSheet(sheet, "detailName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "Play");
    QTest::mouseClick(
        sheet, Qt::LeftButton, Qt::NoModifier, name->mapToScene(QPointF(10, name->height() / 2)).toPoint());
    QTest::keyClick(sheet, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(sheet, Qt::Key_Backspace);
    EXPECT_EQ(name->property("text").toString(), "");
    QTest::keyClick(sheet, Qt::Key_Escape);
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(detailSheet(), nullptr);

    ahead = madeAhead();
    ASSERT_NE(ahead, nullptr);
    harness->click(cardOf("Work")->findChild<QQuickItem*>("cardPreview"));
    sheet = detailSheet();
    ASSERT_EQ(sheet, ahead);
    EXPECT_EQ(sheet->title(), "Work");
    EXPECT_TRUE(atTop(sheet));
    EXPECT_EQ(inSheet(sheet, "detailName")->property("text").toString(), "Work");
    EXPECT_EQ(contents(sheet), QStringList({ "Editor", "report.txt", "notes.txt", "Mail", "Inbox" }));
    // Its counts too, not the last workspace's.
    EXPECT_EQ(inSheet(sheet, "detailApplications")->property("text").toString(), "2 apps");
    EXPECT_EQ(inSheet(sheet, "detailWindows")->property("text").toString(), "3 windows");
    if (const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty()) {
        harness->wait(300);
        EXPECT_TRUE(sheet->grabWindow().save(folder + "/detail-sheet-another-workspace.png"));
    }
    EXPECT_THAT(shown(), ::testing::UnorderedElementsAre("Play", "Work"));

    // This one is left renamed in the field, scrolled, with its menu open, and goes by the
    // window's own close, which stores the name.
    name = inSheet(sheet, "detailName");
    const auto clickName = [&] {
        QTest::mouseClick(
            sheet, Qt::LeftButton, Qt::NoModifier, name->mapToScene(QPointF(10, name->height() / 2)).toPoint());
    };
    clickName();
    QTest::keyClick(sheet, Qt::Key_A, Qt::ControlModifier);
    for (const char key : std::string_view("Office"))
        QTest::keyClick(sheet, key);
    EXPECT_EQ(name->property("text").toString(), "Office");
    auto* scroller = inSheet(sheet, "detailScroller");
    scroller->setProperty("contentY", scroller->property("originY").toReal() + 40);
    auto* menuButton = inSheet(sheet, "workspaceMenuButton");
    QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier,
        menuButton->mapToScene(QPointF(menuButton->width() / 2, menuButton->height() / 2)).toPoint());
    harness->wait(250);
    auto* menu = sheet->findChild<QObject*>("workspaceMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->property("visible").toBool());
    sheet->close();
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(detailSheet(), nullptr);
    EXPECT_THAT(shown(), ::testing::UnorderedElementsAre("Play", "Office"));

    harness->click(cardOf("Play")->findChild<QQuickItem*>("cardPreview"));
    sheet = detailSheet();
    ASSERT_EQ(sheet, ahead);
    EXPECT_EQ(sheet->title(), "Play");
    name = inSheet(sheet, "detailName");
    EXPECT_EQ(name->property("text").toString(), "Play");
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_EQ(inSheet(sheet, "detailScroller")->property("contentY").toReal(),
        inSheet(sheet, "detailScroller")->property("originY").toReal()); // at the top
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->activeFocusItem() == inSheet(sheet, "workspaceDetailView"); }));
    // The field has no edit of the last workspace to undo.
    clickName();
    QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->property("text").toString(), "Play");
    QTest::keyClick(sheet, Qt::Key_Escape);
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(detailSheet(), nullptr);
    EXPECT_THAT(shown(), ::testing::UnorderedElementsAre("Play", "Office"));
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A click on a card's preview opens the detail sheet of that workspace; a new name and "Done"
// rename it once on disk. The card's context menu opens the sheet too, and Escape leaves the
// workspace as it is.
TEST_F(LibraryViewTest, ACardOpensItsDetailSheetAndARenameThereIsStoredOnce)
{
    start();
    saveWorkspace("Work");
    const auto play = saveWorkspace("Play");
    model->reload();
    ASSERT_NE(open(), nullptr);
    // The names of the workspaces on disk.
    const auto onDisk = [&] {
        std::vector<std::string> out;
        for (const auto& workspace : store().scan().workspaces)
            out.push_back(workspace.name);
        std::sort(out.begin(), out.end());
        return out;
    };

    QQuickItem* card = cardOf("Play");
    ASSERT_NE(card, nullptr);
    harness->click(card->findChild<QQuickItem*>("cardPreview"));
    QQuickWindow* sheet = detailSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Play");
    EXPECT_EQ(sheet->transientParent(), harness->window());
    EXPECT_EQ(sheet->modality(), Qt::WindowModal);
    auto* name = inSheet(sheet, "detailName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "Play");

    // The person clicks into the name, selects it, types another and presses "Done".
    QTest::mouseClick(
        sheet, Qt::LeftButton, Qt::NoModifier, name->mapToScene(QPointF(10, name->height() / 2)).toPoint());
    QTest::keyClick(sheet, Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("Evening"))
        QTest::keyClick(sheet, c);
    // Return stores the name; the sheet's title follows it.
    QTest::keyClick(sheet, Qt::Key_Return);
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(store().load(play.id()).name, "Evening");
    EXPECT_EQ(sheet->title(), "Evening");
    auto* done = inSheet(sheet, "detailDone");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier,
        done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(detailSheet(), nullptr);
    EXPECT_EQ(store().load(play.id()).name, "Evening");
    EXPECT_EQ(onDisk(), (std::vector<std::string> { "Evening", "Work" }));
    EXPECT_THAT(shown(), ::testing::UnorderedElementsAre("Evening", "Work"));
    const auto renamedAt = store().load(play.id()).updatedAt;

    // "Preview" in the context menu opens the renamed workspace; Escape closes without a write.
    runFor(1min);
    card = cardOf("Evening");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(
        harness->window(), Qt::RightButton, Qt::NoModifier, card->mapToScene(QPointF(card->width() / 2, 40)).toPoint());
    harness->wait(50);
    clickPopupItem("menuPreview");
    sheet = detailSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Evening");
    QTest::keyClick(sheet, Qt::Key_Escape);
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(detailSheet(), nullptr);
    EXPECT_EQ(store().load(play.id()).updatedAt, renamedAt);
    EXPECT_EQ(onDisk(), (std::vector<std::string> { "Evening", "Work" }));
    EXPECT_THAT(shown(), ::testing::UnorderedElementsAre("Evening", "Work"));
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

TEST_F(LibraryViewTest, ImportThroughTheFooterAddsACard)
{
    start();
    saveWorkspace("Existing");
    model->reload();
    // A workspace file elsewhere, exported by another computer.
    const auto exported = saveWorkspace("Travel");
    const auto source = data.path() / "Travel.kavelo.json";
    std::filesystem::copy_file(data.path() / "workspaces" / (exported.id().toLowerString() + ".json"), source);
    store().deleteWorkspace(exported.id());
    model->reload();
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(shown(), (std::vector<std::string> { "Existing" }));

    hooks.openAnswers.push_back(source); // the person picks the file in the dialog
    harness->click(find("importButton"));
    runFor(100ms);
    harness->wait(20);
    EXPECT_EQ(hooks.openQuestions, 1);
    EXPECT_EQ(shown().size(), 2u);
    const auto names = shown();
    EXPECT_NE(std::find(names.begin(), names.end(), "Travel"), names.end());
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A card menu's "Export…" closes the menu before the save dialog comes, not behind it.
TEST_F(LibraryViewTest, CardExportClosesTheMenuBeforeTheDialog)
{
    start();
    saveWorkspace("Work");
    model->reload();
    ASSERT_NE(open(), nullptr);
    QQuickItem* card = cardOf("Work");
    ASSERT_NE(card, nullptr);
    QObject* menu = openCardMenu(card);
    ASSERT_NE(menu, nullptr);
    std::optional<bool> menuOpenDuringDialog;
    hooks.whenAskedWhereToSave = [&] { menuOpenDuringDialog = menu->property("visible").toBool(); };
    clickPopupItem("menuExport");
    runFor(100ms);
    ASSERT_TRUE(menuOpenDuringDialog.has_value());
    EXPECT_FALSE(*menuOpenDuringDialog);
    EXPECT_EQ(hooks.proposedNames, (std::vector<std::string> { "Work.kavelo.json" }));
}

// A card's menu opened with the mouse has no entry chosen: Down chooses the first entry and Up
// the last one, as in every menu of the desktop, and both move on from there.
TEST_F(LibraryViewTest, AMenuOpenedWithTheMouseIsEnteredWithUpOrDown)
{
    start();
    saveWorkspace("Work");
    model->reload();
    ASSERT_NE(open(), nullptr);
    QQuickItem* card = cardOf("Work");
    ASSERT_NE(card, nullptr);
    for (const auto key : { Qt::Key_Down, Qt::Key_Up }) {
        QObject* menu = openCardMenu(card);
        ASSERT_NE(menu, nullptr);
        const int count = menu->property("count").toInt();
        ASSERT_GT(count, 2);
        EXPECT_EQ(menu->property("currentIndex").toInt(), -1);
        // The entry each key chooses: an enabled one, at the end it comes from.
        const auto chosen = [&] {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(
                menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, menu->property("currentIndex").toInt()));
            return item;
        };
        harness->key(key);
        ASSERT_NE(chosen(), nullptr) << "no entry chosen by " << (key == Qt::Key_Down ? "Down" : "Up");
        EXPECT_TRUE(chosen()->isEnabled());
        const int first = menu->property("currentIndex").toInt();
        if (key == Qt::Key_Down)
            EXPECT_EQ(first, 0);
        else
            EXPECT_GT(first, count / 2);
        harness->key(key);
        EXPECT_NE(menu->property("currentIndex").toInt(), first);
        harness->key(Qt::Key_Escape);
        harness->wait(250);
        EXPECT_FALSE(menu->property("visible").toBool());
    }
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// A file that cannot be read, nor its backup, is named by the banner with the reason: the person
// learns what is wrong with it, not only that it is (the banner said "Could not read Broken.json
// or its backup." and no more).
TEST_F(LibraryViewTest, AnUnreadableFileIsNamedByTheBanner)
{
    saveWorkspace("Fine");
    {
        std::ofstream broken(data.path() / "workspaces" / "Broken.json");
        broken << "{ not json";
    }
    start();
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    auto* message = find("storageBannerMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    const QString said = message->property("text").toString();
    EXPECT_TRUE(said.startsWith("Could not read Broken.json")) << said.toStdString();
    EXPECT_TRUE(said.contains("it is not JSON")) << said.toStdString();
    // Whole, on the lines it has.
    EXPECT_FALSE(message->property("truncated").toBool());
    harness->click(find("showFilesButton"));
    EXPECT_EQ(system.desktop.revealed().size(), 1u);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

TEST_F(LibraryViewTest, EmptyLibraryAndSettingsInPlace)
{
    start();
    QQuickItem* view = open(QSize(820, 576));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->property("compactLayout").toBool());
    EXPECT_TRUE(find("emptyLibrary")->isVisible());
    EXPECT_FALSE(find("workspaceGrid")->isVisible());
    EXPECT_FALSE(test::QmlHarness::isBlank(harness->grab()));

    harness->click(find("settingsButton"));
    EXPECT_TRUE(model->showingSettings());
    EXPECT_NE(find("settingsView"), nullptr);
    EXPECT_FALSE(find("libraryFooter")->isVisible());
    EXPECT_TRUE(find("backButton")->isVisible());
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(model->showingSettings());
    EXPECT_TRUE(find("emptyLibrary")->isVisible());

    // ⌘F from the settings: back to the library, in the search field.
    model->setShowingSettings(true);
    harness->key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(model->showingSettings());
    EXPECT_TRUE(view->property("searching").toBool());

    harness->click(find("saveFirstWorkspace"));
    EXPECT_TRUE(model->capturing());
    harness->wait(10);
    EXPECT_FALSE(find("saveFirstWorkspace")->isEnabled());
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The settings screen is made the first time it is shown and kept, hidden, for the next time,
// which starts over on General with the focus in the screen; the pane chosen before is gone.
TEST_F(LibraryViewTest, TheSettingsScreenIsKeptAndOpensOnGeneralEachTime)
{
    start();
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    EXPECT_EQ(find("settingsView"), nullptr); // not made for the library's first frame
    harness->click(find("settingsButton"));
    harness->wait(50);
    QQuickItem* settings = find("settingsView");
    ASSERT_NE(settings, nullptr);
    harness->click(find("panePrivacy"));
    harness->wait(20);
    EXPECT_NE(find("privacySettings"), nullptr);
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(model->showingSettings());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(find("privacySettings"), nullptr);

    harness->click(find("settingsButton"));
    harness->wait(50);
    EXPECT_EQ(find("settingsView"), settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(find("panePicker")->property("selection").toString(), "General");
    EXPECT_NE(find("generalSettings"), nullptr);
    EXPECT_EQ(find("privacySettings"), nullptr);
    QQuickItem* focused = harness->window()->activeFocusItem();
    EXPECT_TRUE(focused == settings || settings->isAncestorOf(focused));

    // The General pane shown goes when the screen is hidden (a new one is made meanwhile).
    QPointer<QQuickItem> general = find("generalSettings");
    ASSERT_FALSE(general.isNull());
    harness->key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return general.isNull(); }, 2000));
    harness->click(find("settingsButton"));
    harness->wait(50);
    EXPECT_NE(find("generalSettings"), nullptr);
    EXPECT_EQ(find("panePicker")->property("selection").toString(), "General");
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Settings opened from the keyboard (Tab to the gear, Space) and left with Escape give the focus
// back to the gear, with its ring, as a sheet does to what opened it; the focus went to no control,
// and Tab started over at the search field.
TEST_F(LibraryViewTest, LeavingTheSettingsGivesTheFocusBackToTheGear)
{
    start();
    saveWorkspace("Work");
    model->reload();
    runFor(100ms);
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    QQuickItem* gear = find("settingsButton");
    ASSERT_NE(gear, nullptr);
    for (int i = 0; i < 8 && !gear->hasActiveFocus(); ++i)
        harness->key(Qt::Key_Tab);
    ASSERT_TRUE(gear->hasActiveFocus());
    for (const bool byEscape : { true, false }) {
        SCOPED_TRACE(byEscape ? "Escape" : "the gear again, by Space");
        harness->key(Qt::Key_Space);
        harness->wait(50);
        ASSERT_TRUE(model->showingSettings());
        QQuickItem* focused = harness->window()->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(find("settingsView")->isAncestorOf(focused) || focused == find("settingsView"));
        if (byEscape) {
            harness->key(Qt::Key_Escape);
        } else {
            for (int i = 0; i < 8 && !gear->hasActiveFocus(); ++i)
                harness->key(Qt::Key_Backtab);
            ASSERT_TRUE(gear->hasActiveFocus());
            harness->key(Qt::Key_Space);
        }
        harness->wait(50);
        EXPECT_FALSE(model->showingSettings());
        EXPECT_TRUE(gear->hasActiveFocus());
        EXPECT_TRUE(gear->property("visualFocus").toBool());
    }
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The keyboard focus comes back to the settings when the confirmation of "Delete…" under Privacy
// closes, whichever way (Cancel, Escape, "Delete Everything"), so Escape then goes back to the
// library and Tab goes on from the button. (The closed confirmation left the focus on the window,
// where Escape did nothing: the settings could only be left with the mouse.)
TEST_F(LibraryViewTest, EscapeLeavesTheSettingsAfterTheirConfirmationCloses)
{
    start();
    saveWorkspace("Work");
    model->reload();
    runFor(100ms);
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    for (const std::string closing : { "Cancel", "Escape", "Confirm" }) {
        SCOPED_TRACE(closing);
        harness->click(find("settingsButton"));
        harness->wait(50);
        ASSERT_TRUE(model->showingSettings());
        harness->click(find("panePrivacy"));
        harness->wait(20);
        QQuickItem* settings = find("settingsView");
        QQuickItem* button = find("deleteAllData");
        ASSERT_NE(button, nullptr);
        harness->click(button);
        harness->wait(50);
        QObject* dialog = harness->root()->findChild<QObject*>("confirmDeleteAll");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->property("visible").toBool());
        if (closing == "Escape")
            harness->key(Qt::Key_Escape);
        else
            clickPopupItem(QString::fromStdString("confirmDeleteAll" + closing));
        harness->wait(50);
        runFor(100ms);
        finishWrites();
        harness->wait(50);
        ASSERT_FALSE(dialog->property("visible").toBool());
        QQuickItem* focused = harness->window()->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(settings->isAncestorOf(focused)) << focused->objectName().toStdString();
        harness->key(Qt::Key_Escape);
        EXPECT_FALSE(model->showingSettings());
    }
    EXPECT_EQ(model->workspaces()->count(), 0);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The toolbar's help texts name the global shortcuts in force, and follow a change made in the
// settings while the library stays open, the global shortcuts switched off included.
TEST_F(LibraryViewTest, TheToolbarHelpFollowsAShortcutChangedInSettings)
{
    start();
    ASSERT_NE(open(QSize(1000, 1400)), nullptr); // the settings' shortcuts in view without scrolling
    QQuickItem* switcher = find("switcherButton");
    QObject* saveHelp = findObject("saveHelp");
    ASSERT_NE(switcher, nullptr);
    ASSERT_NE(saveHelp, nullptr);
    EXPECT_EQ(switcher->property("helpText").toString(), "Switcher · Meta+Ctrl+Alt+R from anywhere");
    EXPECT_EQ(saveHelp->property("text").toString(), "Save workspace · Ctrl+S (Meta+Ctrl+Alt+S from anywhere)");

    harness->click(find("settingsButton"));
    harness->wait(20);
    const auto recorders = findAll("recorder2");
    ASSERT_EQ(recorders.size(), 1u);
    harness->click(recorders.front());
    harness->key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    harness->key(Qt::Key_Escape);
    ASSERT_FALSE(model->showingSettings());
    EXPECT_EQ(switcher->property("helpText").toString(), "Switcher · Ctrl+Shift+K from anywhere");

    model->settings()->setShortcut(app::HotKeyAction::save, { 17, 0x0800, "T" });
    EXPECT_EQ(saveHelp->property("text").toString(), "Save workspace · Ctrl+S (Alt+T from anywhere)");

    // With the global shortcuts switched off, neither works from anywhere: the help names none
    // (it went on naming them "from anywhere").
    model->settings()->setShortcutsEnabled(false);
    EXPECT_EQ(switcher->property("helpText").toString(), "Switcher");
    EXPECT_EQ(saveHelp->property("text").toString(), "Save workspace · Ctrl+S");
    model->settings()->setShortcutsEnabled(true);
    EXPECT_EQ(switcher->property("helpText").toString(), "Switcher · Ctrl+Shift+K from anywhere");
    EXPECT_EQ(saveHelp->property("text").toString(), "Save workspace · Ctrl+S (Alt+T from anywhere)");

    // A combination another program holds does nothing from anywhere either: the help names it no
    // more, while the settings say it is taken (it went on saying "Alt+T from anywhere").
    model->settings()->setShortcutsEnabled(false);
    system.hotKeys.takeByOtherProgram(17, 0x0800);
    model->settings()->setShortcutsEnabled(true);
    ASSERT_TRUE(model->settings()->saveShortcutUnavailable());
    EXPECT_EQ(saveHelp->property("text").toString(), "Save workspace · Ctrl+S");
    EXPECT_EQ(switcher->property("helpText").toString(), "Switcher · Ctrl+Shift+K from anywhere");
    // Given up by that program and taken back: named again.
    system.hotKeys.releaseByOtherProgram(17, 0x0800);
    model->settings()->setShortcutsEnabled(false);
    model->settings()->setShortcutsEnabled(true);
    EXPECT_EQ(saveHelp->property("text").toString(), "Save workspace · Ctrl+S (Alt+T from anywhere)");
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// "Save workspace" pressed from the keyboard keeps its ring through the capture that disables it,
// its review in a window of its own and the review's end, so the person sees where the focus came back; pressed with
// the mouse it shows none. (The focus came back with no ring: Tab went on from a button that looked unfocused.)
TEST_F(LibraryViewTest, SaveKeepsItsFocusRingThroughTheCaptureItStarts)
{
    start();
    runningApplication("com.example.Editor", "Editor", Rect(100, 100, 600, 400));
    ASSERT_NE(open(QSize(1000, 900)), nullptr);
    QQuickItem* save = find("saveButton");
    ASSERT_NE(save, nullptr);
    const struct {
        const char* how;
        bool keyboard;
    } cases[] = { { "Tab and Space", true }, { "a click", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.keyboard) {
            for (int i = 0; i < 10 && harness->window()->activeFocusItem() != save; ++i)
                harness->key(Qt::Key_Tab);
            ASSERT_EQ(harness->window()->activeFocusItem(), save);
            ASSERT_TRUE(save->property("visualFocus").toBool());
            harness->key(Qt::Key_Space);
        } else {
            harness->click(save);
        }
        EXPECT_TRUE(model->capturing());
        runFor(1s);
        harness->wait(20);
        ASSERT_NE(model->draft(), nullptr);
        // Enabled again once the capture is under review, and after the review, whose sheet takes
        // the window's activation while it is open.
        QQuickWindow sheet;
        sheet.resize(200, 100);
        for (const bool reviewed : { false, true }) {
            if (reviewed) {
                sheet.show();
                sheet.requestActivate();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
                model->discardDraft();
                sheet.close();
                harness->window()->requestActivate();
                EXPECT_TRUE(QTest::qWaitForWindowActive(harness->window()));
                harness->wait(20);
            }
            EXPECT_EQ(harness->window()->activeFocusItem(), save) << reviewed;
            EXPECT_EQ(save->property("visualFocus").toBool(), c.keyboard) << reviewed;
        }
        if (c.keyboard) {
            harness->key(Qt::Key_Tab);
            EXPECT_EQ(harness->window()->activeFocusItem()->objectName(), "mainMenuButton");
        }
    }
}

// A control Tab reached keeps its focus ring when the window is activated again after another
// window had it (the switcher, a sheet, a dialog, another program). (The focus came back to it
// without the ring: the person could not see where Tab and Space would act.)
TEST_F(LibraryViewTest, TheFocusRingComesBackWithTheWindow)
{
    start();
    runningApplication("com.example.Editor", "Editor", Rect(100, 100, 600, 400));
    saveCurrent("Work", "hammer", "teal");
    ASSERT_NE(open(QSize(1000, 900)), nullptr);
    QQuickWindow other;
    other.resize(200, 100);
    // Whether the control draws its focus ring.
    const auto ringShown = [](QQuickItem* control) {
        QQuickItem* ring = test::QmlHarness::findIn(control, "focusRing");
        return ring != nullptr && ring->isVisible();
    };
    for (const char* name : { "switcherButton", "settingsButton", "cardRestore" }) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 20
             && (!harness->window()->activeFocusItem() || harness->window()->activeFocusItem()->objectName() != name);
             ++i)
            harness->key(Qt::Key_Tab);
        QQuickItem* control = harness->window()->activeFocusItem();
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(control->objectName().toStdString(), name);
        ASSERT_TRUE(ringShown(control));
        other.show();
        other.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        other.close();
        harness->window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(harness->window()));
        harness->wait(20);
        EXPECT_EQ(harness->window()->activeFocusItem(), control);
        EXPECT_TRUE(ringShown(control));
    }
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

TEST_F(LibraryViewTest, CursorBeyondAShrunkListComesBackAtOnce)
{
    start();
    for (const auto* name : { "A1", "A2", "A3", "A4" })
        saveWorkspace(name);
    model->reload();
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    harness->click(find("searchInput"));
    for (int i = 0; i < 3; ++i)
        harness->key(Qt::Key_Down);
    EXPECT_EQ(results->cursor(), 3);
    // Two workspaces go while the cursor stands on the fourth.
    for (const auto& w : model->workspaces()->items()) {
        if (w.name() == "A1" || w.name() == "A2")
            store().deleteWorkspace(w.get().id());
    }
    model->reload();
    harness->wait(10);
    EXPECT_EQ(results->count(), 2);
    EXPECT_EQ(results->cursor(), 3); // the cursor is an index: nothing moved it
    harness->key(Qt::Key_Return); // stands on no card: nothing
    EXPECT_EQ(model->restoreRun(), nullptr);
    harness->key(Qt::Key_Up);
    EXPECT_EQ(results->cursor(), 1);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// What the window does not show when it opens is made when it is first shown: the message of a
// query that matches nothing (made once, then kept), and the text of a toolbar button (none for
// the icon-only ones; the back button's once the settings open).
TEST_F(LibraryViewTest, TheNoResultsMessageAndTheBackButtonsTextAreMadeWhenShown)
{
    start();
    for (const auto* name : { "Design", "Music" })
        saveWorkspace(name);
    model->reload();
    ASSERT_NE(open(QSize(820, 576)), nullptr);
    ASSERT_EQ(cards().size(), 2u);
    EXPECT_EQ(find("noResults"), nullptr);
    // The texts laid out under `item` (hidden ones too).
    const std::function<QStringList(QQuickItem*)> textsIn = [&textsIn](QQuickItem* item) {
        QStringList out;
        for (auto* child : item->childItems()) {
            if (QByteArrayView(child->metaObject()->className()).startsWith("QQuickText"))
                out.append(child->property("text").toString());
            out.append(textsIn(child));
        }
        return out;
    };
    for (const auto* button : { "switcherButton", "settingsButton", "mainMenuButton", "backButton" })
        EXPECT_TRUE(textsIn(find(button)).isEmpty()) << button;

    harness->click(find("searchInput"));
    type("zzz");
    harness->wait(100);
    EXPECT_TRUE(cards().empty());
    QQuickItem* none = find("noResults");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisible());
    EXPECT_TRUE(textsIn(none).contains("No matching workspaces"));
    harness->click(find("clearSearchButton"));
    harness->wait(100);
    EXPECT_EQ(cards().size(), 2u);
    EXPECT_FALSE(none->isVisible());
    harness->click(find("searchInput"));
    type("zzq");
    harness->wait(100);
    EXPECT_EQ(find("noResults"), none); // kept
    EXPECT_TRUE(none->isVisible());

    harness->key(Qt::Key_Escape);
    harness->click(find("settingsButton"));
    ASSERT_TRUE(model->showingSettings());
    QQuickItem* back = find("backButton");
    ASSERT_TRUE(back->isVisible());
    EXPECT_EQ(textsIn(back), QStringList { "Workspaces" });
    EXPECT_GT(back->width(), 60);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// "Clear search" hands the keyboard focus to the search field, where the person types the next
// query: pressed from the keyboard, the button went with the message and the focus with it, out
// of sight, and the next key typed went nowhere.
TEST_F(LibraryViewTest, ClearSearchLeavesTheFocusInTheSearchField)
{
    start();
    for (const auto* name : { "Design", "Music" })
        saveWorkspace(name);
    model->reload();
    ASSERT_NE(open(QSize(820, 576)), nullptr);
    QQuickItem* input = find("searchInput");
    for (const bool keyboard : { true, false }) {
        SCOPED_TRACE(keyboard ? "by keys" : "by a click");
        harness->click(input);
        type("zzz");
        harness->wait(100);
        ASSERT_TRUE(cards().empty());
        QQuickItem* clear = find("clearSearchButton");
        ASSERT_NE(clear, nullptr);
        if (keyboard) {
            for (int i = 0; i < 12 && !clear->hasActiveFocus(); ++i)
                harness->key(Qt::Key_Tab);
            ASSERT_TRUE(clear->hasActiveFocus());
            harness->key(Qt::Key_Space);
        } else {
            harness->click(clear);
        }
        harness->wait(100);
        EXPECT_EQ(cards().size(), 2u);
        EXPECT_TRUE(input->hasActiveFocus());
        type("Mu");
        harness->wait(100);
        EXPECT_EQ(cards().size(), 1u);
        harness->key(Qt::Key_Escape);
    }
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// What the window's first frame does not show is not read for it either: the menus, the delete
// confirmation, the tooltips, the no-results message and the focus rings are named by their files,
// and their types are read the first time each is wanted (the window named them as types, and read
// them all with itself, shown or not).
TEST_F(LibraryViewTest, TheFirstFrameReadsTheTypesOfWhatItShowsOnly)
{
    start();
    for (const auto* name : { "Design", "Music" })
        saveWorkspace(name);
    model->reload();
    runFor(100ms);
    const test::TypesRead types;
    ASSERT_NE(open(QSize(820, 576)), nullptr);
    ASSERT_EQ(cards().size(), 2u);
    EXPECT_TRUE(types.read("WorkspaceCard.qml")); // (what it shows)
    const auto expectRead = [&](std::initializer_list<const char*> files, bool read) {
        for (const auto* file : files)
            EXPECT_EQ(types.read(file), read) << file;
    };
    expectRead({ "CardMenu.qml", "SortMenu.qml", "ThemedMenu.qml", "ThemedMenuItem.qml", "ThemedMenuSeparator.qml",
                   "ThemedDialog.qml", "SecondaryButton.qml", "ThemedToolTip.qml", "NoResults.qml", "FocusRing.qml",
                   "RollingText.qml" },
        false);

    // Each when first wanted, and then as before.
    harness->moveMouse(find("saveButton")->mapToScene(QPointF(10, 10)));
    KAVELO_ASSERT_EVENTUALLY(findObject("saveHelp")->property("item").value<QObject*>() != nullptr, 3000);
    EXPECT_TRUE(types.read("ThemedToolTip.qml"));
    KAVELO_ASSERT_EVENTUALLY(
        findObject("saveHelp")->property("item").value<QObject*>()->property("opened").toBool(), 3000);
    expectRead({ "ThemedMenu.qml", "ThemedDialog.qml" }, false);
    QObject* menu = openCardMenu(cardOf("Design"));
    ASSERT_NE(menu, nullptr);
    expectRead({ "CardMenu.qml", "ThemedMenu.qml", "ThemedMenuItem.qml", "ThemedMenuSeparator.qml" }, true);
    expectRead({ "ThemedDialog.qml", "SortMenu.qml" }, false);
    clickPopupItem("menuDelete");
    expectRead({ "ThemedDialog.qml", "SecondaryButton.qml" }, true);
    const auto titles = findAll("deleteConfirmationTitle");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_TRUE(titles.front()->property("text").toString().contains("Design"));
    harness->key(Qt::Key_Escape);
    harness->wait(50);
    EXPECT_EQ(cards().size(), 2u);

    harness->click(find("sortButton"));
    harness->wait(100);
    EXPECT_TRUE(types.read("SortMenu.qml"));
    ASSERT_NE(findObject("sortMenu"), nullptr);
    EXPECT_TRUE(findObject("sortMenu")->property("visible").toBool());
    harness->key(Qt::Key_Escape);

    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The "Right now" strip says it is reading in a plain line until its first reading; the line of
// counts whose digits roll comes with that reading, as high and as placed as the plain line, so the
// strip does not move as the counts come in. Its texts after that are the counts of each reading.
TEST_F(LibraryViewTest, TheStripsCountsComeWithTheFirstReadingInTheReadingLinesPlace)
{
    start();
    runningApplication("com.apple.Safari", "Safari", Rect(40, 60, 820, 640));
    saveWorkspace("Work");
    model->reload();
    runFor(100ms);
    ASSERT_NE(open(QSize(820, 576)), nullptr);
    ASSERT_FALSE(model->now().valid());
    QQuickItem* strip = find("currentDesktopStrip");
    QQuickItem* waiting = find("stripWaiting");
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->property("text").toString(), "Reading your open windows…");
    EXPECT_EQ(findObject("stripCounts"), nullptr);
    const QRectF line = waiting->parentItem()->mapRectToItem(strip, waiting->parentItem()->boundingRect());

    runFor(5s); // the strip reads the desktop
    harness->wait(50);
    ASSERT_TRUE(model->now().valid());
    QQuickItem* counts = find("stripCounts");
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->isVisible());
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_EQ(counts->property("shownText").toString(), ui::LibraryTexts::stripCounts(model->now().get()));
    EXPECT_EQ(counts->mapRectToItem(strip, counts->boundingRect()), line);

    runningApplication("com.apple.TextEdit", "TextEdit", Rect(60, 80, 600, 400));
    runFor(5s);
    harness->wait(50);
    EXPECT_EQ(find("stripCounts"), counts);
    EXPECT_EQ(counts->property("shownText").toString(), ui::LibraryTexts::stripCounts(model->now().get()));
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The grid makes the cells of a row or so below what it shows; the cards over them come right
// after the first frame that shows the grid's cards, so that frame makes the cards it shows and no
// more (the library read before the window's first frame, as at a start), and so does the scroll
// bar, which shows only while the grid moves. None is missing afterwards, whether scrolled to or
// reached by the keyboard, and the scroll bar follows the grid.
TEST_F(LibraryViewTest, TheFirstFrameWithCardsMakesTheCardsInSightOnly)
{
    start();
    for (int i = 0; i < 10; ++i)
        saveWorkspace("Workspace " + std::to_string(10 + i));
    model->reload();
    runFor(100ms);
    // The cards there are (made and shown) in the first frame of the next window that has any, and
    // how many of them lie in the grid's sight: taken as the frame takes its state from the items.
    // The items are looked at through the window that is drawn: with the threaded render loop the
    // frame is taken on the render thread while the harness may still be opening the window. Every
    // window exposed meanwhile is followed (a window of an earlier test may come and go too); the
    // one with the grid tells.
    struct FirstFrame : QObject {
        std::function<void(QQuickWindow*)> seen;
        std::set<QQuickWindow*> followed;
        std::vector<QMetaObject::Connection> connections;
        ~FirstFrame() override
        {
            for (const auto& connection : connections)
                QObject::disconnect(connection);
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<QQuickWindow*>(watched);
            if (event->type() == QEvent::Expose && window && followed.insert(window).second) {
                connections.push_back(QObject::connect(
                    window, &QQuickWindow::beforeSynchronizing, window, [this, window] { seen(window); },
                    Qt::DirectConnection));
            }
            return false;
        }
    } firstFrame;
    int made = -1;
    int inSight = -1;
    bool scrollBar = true;
    firstFrame.seen = [&](QQuickWindow* window) {
        auto now = test::QmlHarness::findAllIn(window->contentItem(), "workspaceCard");
        std::erase_if(now, [](const QQuickItem* card) { return !card->isVisible(); });
        QQuickItem* grid = test::QmlHarness::findIn(window, "workspaceGrid");
        if (made >= 0 || now.empty() || !grid)
            return;
        made = int(now.size());
        scrollBar = test::QmlHarness::findIn(window, "libraryScrollBar") != nullptr;
        inSight = int(std::count_if(now.begin(), now.end(),
            [&](QQuickItem* card) { return card->mapRectToItem(grid, card->boundingRect()).top() < grid->height(); }));
    };
    qApp->installEventFilter(&firstFrame);
    ASSERT_NE(open(QSize(820, 576)), nullptr);
    qApp->removeEventFilter(&firstFrame);
    harness->wait(100);
    ASSERT_EQ(shown().size(), 10u);
    EXPECT_EQ(inSight, 4); // two rows of two, the second cut by the window's edge
    EXPECT_EQ(made, inSight);
    EXPECT_FALSE(scrollBar);
    // The row below, and the scroll bar, right after.
    EXPECT_GT(int(cards().size()), made);
    QQuickItem* bar = find("libraryScrollBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_LT(bar->property("size").toDouble(), 1);
    EXPECT_EQ(bar->property("position").toDouble(), 0);

    // The keyboard reaches the last card, through every one.
    QQuickItem* grid = find("workspaceGrid");
    ASSERT_NE(grid, nullptr);
    grid->setProperty("contentY", grid->property("originY"));
    harness->click(find("sortButton"));
    harness->key(Qt::Key_Escape);
    for (int i = 0; i < 10; ++i)
        harness->key(Qt::Key_Tab);
    harness->wait(100);
    QQuickItem* focused = harness->window()->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), "cardRestore");
    for (auto* card : cards()) {
        const QRectF shape = card->mapRectToItem(grid, card->boundingRect());
        if (shape.bottom() > 0 && shape.top() < grid->height()) {
            EXPECT_TRUE(card->property("workspace").value<app::WorkspaceRef>().valid());
        }
    }
    EXPECT_GT(bar->property("position").toDouble(), 0);
    EXPECT_GT(bar->height(), grid->height() / 2);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The library empty, then with a few workspaces saved from the desktop (also the README's
// pictures, see scripts/screenshots).
TEST_F(LibraryViewTest, Pictures)
{
    start();
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    picture("library-empty.png");

    // The demo desktop's applications with the icons they carry.
    for (const auto& [bundle, name, icon] : std::vector<std::array<std::string, 3>> {
             { "com.apple.Safari", "Safari", "safari" }, { "com.apple.Terminal", "Terminal", "terminal" },
             { "com.apple.TextEdit", "TextEdit", "textedit" }, { "com.google.Chrome", "Google Chrome", "chrome" },
             { "com.apple.calculator", "Calculator", "calculator" } })
        desk.launchServices().install(
            { .bundleIdentifier = bundle, .name = name, .iconFile = KAVELO_SCENES_DIR "/icons/" + icon + ".svg" });
    runningApplication("com.apple.Safari", "Safari", Rect(40, 60, 820, 640));
    runningApplication("com.apple.Terminal", "Terminal", Rect(900, 80, 500, 360));
    saveCurrent("Morning research", "globe", "sky");
    runningApplication("com.apple.TextEdit", "TextEdit", Rect(300, 120, 700, 680));
    saveCurrent("Writing", "book", "amber");
    runningApplication("com.google.Chrome", "Google Chrome", Rect(1000, 480, 400, 380));
    runningApplication("com.apple.calculator", "Calculator", Rect(1200, 100, 200, 300));
    saveCurrent("Everything open", "square.stack.3d.up", "violet");
    saveCurrent("Work 2", "hammer", "teal");
    saveCurrent("Work 10", "terminal", "coral");
    runFor(5s);
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    runFor(1s); // the strip's first reading
    EXPECT_EQ(results->count(), 5);
    datesAtTheDesktopsTime(std::chrono::hours(2));
    picture("library.png");
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Every popup of the library (the sort menu, a card's menu opened near the window's corner, the
// delete confirmation, a toolbar tip) opens inside the window on an opaque themed plate; every
// tooltip waits 500 ms. With KAVELO_SCREENSHOT_DIR set, each is saved in both appearances.
TEST_F(LibraryViewTest, EveryPopupIsThemedAndInsideTheWindow)
{
    start();
    saveWorkspace("Alpha");
    saveWorkspace("Beta");
    model->reload();
    ASSERT_NE(open(QSize(760, 460)), nullptr);
    auto* theme = ui::Theme::of(harness->engine());
    const auto pictures = [&](const QString& name) {
        for (const char* look : { "light", "dark" }) {
            theme->setAppearance(look);
            picture(QStringLiteral("popup-%1-%2.png").arg(name, look));
        }
        theme->setAppearance("light");
    };

    harness->click(find("sortButton"));
    harness->wait(250);
    test::QmlHarness::expectThemedPopup(findObject("sortMenu"));
    pictures("sort");
    harness->key(Qt::Key_Escape);
    harness->wait(50);
    EXPECT_FALSE(findObject("sortMenu")->property("visible").toBool());

    // A card's menu asked for at the card's bottom-right corner stays inside the window.
    QQuickItem* card = cardOf("Beta");
    ASSERT_NE(card, nullptr);
    const QPointF corner = card->mapToScene(QPointF(card->width() - 4, card->height() - 4));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, corner.toPoint());
    harness->wait(250);
    test::QmlHarness::expectThemedPopup(findObject("cardMenu"));
    pictures("card-menu");
    clickPopupItem("menuDelete");
    harness->wait(250);
    test::QmlHarness::expectThemedPopup(findObject("deleteConfirmation"));
    pictures("delete-confirmation");
    harness->key(Qt::Key_Escape);
    harness->wait(50);
    EXPECT_FALSE(findObject("deleteConfirmation")->property("visible").toBool());
    EXPECT_EQ(shown().size(), 2u);

    QQuickItem* settingsButton = find("settingsButton");
    harness->moveMouse(settingsButton->mapToScene(QPointF(settingsButton->width() / 2, settingsButton->height() / 2)));
    QObject* tip = settingsButton->findChild<QObject*>();
    for (auto* object : settingsButton->findChildren<QObject*>()) {
        if (object->inherits("QQuickToolTip"))
            tip = object;
    }
    ASSERT_TRUE(tip && tip->inherits("QQuickToolTip"));
    KAVELO_ASSERT_EVENTUALLY(tip->property("opened").toBool(), 3000);
    test::QmlHarness::expectThemedPopup(tip);
    pictures("tooltip");
    int tips = 0;
    for (auto* object : harness->root()->findChildren<QObject*>()) {
        if (object->inherits("QQuickToolTip")) {
            ++tips;
            EXPECT_EQ(object->property("delay").toInt(), 500);
        }
    }
    // The toolbar tip made by the hover. (The cards' icons make theirs when the pointer first rests
    // on one; the components' test shows that tip and its delay.)
    EXPECT_GE(tips, 1);

    // A button pressed before its tip came (the person went straight for it) shows no tip while
    // the pointer rests on it, over what the press opened; once the pointer has left, resting on
    // the button shows it again.
    const QPointF onButton
        = settingsButton->mapToScene(QPointF(settingsButton->width() / 2, settingsButton->height() / 2));
    harness->moveMouse(QPointF(4, 300));
    KAVELO_ASSERT_EVENTUALLY(!tip->property("visible").toBool(), 1000);
    harness->moveMouse(onButton);
    harness->click(settingsButton);
    harness->wait(800);
    EXPECT_FALSE(tip->property("visible").toBool());
    harness->moveMouse(QPointF(4, 300));
    harness->wait(50);
    harness->moveMouse(onButton);
    KAVELO_ASSERT_EVENTUALLY(tip->property("opened").toBool(), 3000);
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// The keyboard in the settings: Tab walks its controls in reading order, each with the accent
// ring while it holds the focus, and Tab ×3 then Space acts on the settings, never back to the
// library.
TEST_F(LibraryViewTest, TabWalksTheSettingsInReadingOrderWithAFocusRing)
{
    start();
    ASSERT_NE(open(QSize(1000, 700)), nullptr);
    harness->click(find("settingsButton"));
    harness->wait(50);
    ASSERT_TRUE(model->showingSettings());
    for (int i = 0; i < 3; ++i)
        harness->key(Qt::Key_Tab);
    harness->key(Qt::Key_Space);
    harness->wait(50);
    EXPECT_TRUE(model->showingSettings());
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(model->showingSettings());

    harness->click(find("settingsButton"));
    harness->wait(50);
    QQuickItem* settings = find("settingsView");
    ASSERT_NE(settings, nullptr);
    // The ring drawn for an item: its own, or its holder's (a chip whose button takes the focus).
    const auto ring = [](QQuickItem* item) -> QQuickItem* {
        for (QQuickItem* holder : { item, item->parentItem() }) {
            for (QQuickItem* child : holder ? holder->childItems() : QList<QQuickItem*> {}) {
                if (child->objectName() == "focusRing")
                    return child;
            }
        }
        return nullptr;
    };
    QPointF previous(-1, -1);
    std::vector<std::string> walked;
    for (int i = 0; i < 40; ++i) {
        harness->key(Qt::Key_Tab);
        QQuickItem* focused = harness->window()->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        if (!settings->isAncestorOf(focused))
            break; // out of the settings: the walk through them is complete
        walked.push_back(focused->objectName().toStdString());
        // In the screen's column: the screen scrolls to show each control.
        const QPointF at = focused->mapToItem(find("settingsColumn"), QPointF(0, focused->height() / 2));
        SCOPED_TRACE(walked.back());
        // Reading order: further down, or on the same line further right.
        EXPECT_TRUE(at.y() > previous.y() + 2 || (std::abs(at.y() - previous.y()) <= 2 && at.x() > previous.x()))
            << at.x() << "," << at.y() << " after " << previous.x() << "," << previous.y();
        previous = at;
        if (focused->inherits("QQuickTextInput")) {
            continue; // a field draws its own accent border
        }
        QQuickItem* shownRing = ring(focused);
        ASSERT_NE(shownRing, nullptr);
        EXPECT_TRUE(shownRing->isVisible());
    }
    EXPECT_GE(walked.size(), 6u);
    EXPECT_EQ(walked.front(), "paneGeneral");
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// In the main window's own size, every setting the keyboard reaches on each pane is brought into
// sight, whichever way Tab goes; past the screen's last control the focus is on the toolbar, where
// Escape still leaves the settings, as the back button's help says. (Tab went on to the controls
// below the fold without scrolling to them, and Escape on the toolbar did nothing.)
TEST_F(LibraryViewTest, TheKeyboardReachesEverySettingInSightAndEscapeLeavesFromTheToolbar)
{
    start();
    ASSERT_NE(open(QSize(820, 576)), nullptr);
    harness->click(find("settingsButton"));
    harness->wait(50);
    ASSERT_TRUE(model->showingSettings());
    QQuickItem* settings = find("settingsView");
    QQuickItem* scroller = find("settingsScroller");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(scroller, nullptr);
    const auto inSight = [&](QQuickItem* item) {
        const QRectF shown = scroller->mapRectToScene(scroller->boundingRect());
        const QRectF at = item->mapRectToScene(item->boundingRect());
        return shown.contains(at);
    };
    bool scrolled = false;
    for (const QString pane : { "General", "Integrations", "Privacy", "About" }) {
        SCOPED_TRACE(pane.toStdString());
        harness->click(find("pane" + pane));
        harness->wait(50);
        // Down the screen from its pane picker to the toolbar after it, then back up from there
        // (through the picker's four buttons, whatever the pane holds).
        std::vector<std::string> reached;
        for (const auto key : { Qt::Key_Tab, Qt::Key_Backtab }) {
            for (int i = 0; i < 60; ++i) {
                harness->key(key);
                harness->wait(10);
                QQuickItem* focused = harness->window()->activeFocusItem();
                ASSERT_NE(focused, nullptr);
                if (!settings->isAncestorOf(focused))
                    break;
                reached.push_back(focused->objectName().toStdString());
                EXPECT_TRUE(inSight(focused)) << reached.back();
                scrolled = scrolled || scroller->property("contentY").toReal() > 0;
            }
        }
        EXPECT_GE(reached.size(), 4u);
    }
    EXPECT_TRUE(scrolled); // the window is short enough for some settings to lie below the fold

    // Tab from the screen's last control reaches the toolbar's back button.
    harness->click(find("paneAbout"));
    harness->wait(20);
    for (int i = 0; i < 20 && harness->window()->activeFocusItem() != find("backButton"); ++i)
        harness->key(Qt::Key_Tab);
    ASSERT_EQ(harness->window()->activeFocusItem(), find("backButton"));
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(model->showingSettings());
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Names, titles and addresses are shown as they stand: a workspace named like an HTML image,
// holding an application and a window named with markup, shows its name literally on its card,
// in its menu's confirmation and in its detail sheet, and nothing is fetched.
TEST_F(LibraryViewTest, MarkupInNamesShowsAsItStandsAndLoadsNothing)
{
    start();
    const std::string hostile = R"(<img src="http://127.0.0.1:9/pixel.png">)";
    WorkspaceSnapshot snapshot;
    WindowSnapshot window;
    window.title = "<i>Title</i>";
    window.frame = Rect(0, 0, 400, 300);
    snapshot.applications
        = { ApplicationSnapshot("com.example.markup", "<b>Bold</b>", std::nullopt, { window }, std::nullopt) };
    saveWorkspace(hostile, snapshot);
    model->reload();
    QQuickItem* view = open();
    ASSERT_NE(view, nullptr);
    QQuickItem* card = cardOf(hostile);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(test::QmlHarness::markupShownAsMarkup(view).isEmpty())
        << test::QmlHarness::markupShownAsMarkup(view).join("\n").toStdString();

    const QPointF at = card->mapToScene(QPointF(card->width() / 2, 40));
    QTest::mouseClick(harness->window(), Qt::RightButton, Qt::NoModifier, at.toPoint());
    harness->wait(50);
    clickPopupItem("menuDelete");
    const auto titles = findAll("deleteConfirmationTitle");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_TRUE(titles.front()->property("text").toString().contains(QString::fromStdString(hostile)));
    EXPECT_TRUE(test::QmlHarness::markupShownAsMarkup(view).isEmpty())
        << test::QmlHarness::markupShownAsMarkup(view).join("\n").toStdString();
    harness->key(Qt::Key_Escape);

    harness->click(card->findChild<QQuickItem*>("cardPreview"));
    QQuickWindow* sheet = detailSheet();
    ASSERT_NE(sheet, nullptr);
    harness->wait(100);
    EXPECT_TRUE(test::QmlHarness::markupShownAsMarkup(sheet->contentItem()).isEmpty())
        << test::QmlHarness::markupShownAsMarkup(sheet->contentItem()).join("\n").toStdString();
    EXPECT_TRUE(harness->requests().isEmpty()) << harness->requests().join("\n").toStdString();
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

// Every card and detail sheet shows what its file holds, for files of many shapes written by
// another program, an older build or a hand edit: the name as written, the counts, the
// applications' icons in the file's order with the count of the others, the date. A damaged file
// gives no card and an issue that names it; nothing the views do rewrites any file.
TEST_F(LibraryViewTest, EachCardAndDetailSheetShowsWhatItsFileHolds)
{
    const auto sound = shapes::sound();
    const auto damaged = shapes::damaged();
    const auto folder = data.path() / "workspaces";
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::filesystem::path, std::string>> written;
    for (const auto& shape : sound)
        written.emplace_back(
            folder / (QString::fromStdString(shape.id).toLower().toStdString() + ".json"), shape.bytes);
    for (const auto& file : damaged)
        written.emplace_back(folder / file.fileName, file.bytes);
    for (const auto& [path, bytes] : written)
        std::ofstream(path, std::ios::binary) << bytes;
    start();
    ASSERT_NE(open(QSize(1400, 2600)), nullptr);
    const QDateTime now = QDateTime::fromString(shapes::now, Qt::ISODate);
    auto* texts
        = harness->engine().singletonInstance<ui::TextHelpers*>(qmlTypeId("Kavelo.Components", 1, 0, "TextHelpers"));
    ASSERT_NE(texts, nullptr);
    texts->setNow(now);
    harness->wait(50);
    ASSERT_EQ(results->count(), static_cast<int>(sound.size())) << model->storageIssues().join("\n").toStdString();

    const auto textOf = [](QQuickItem* in, const char* name) {
        QQuickItem* item = test::QmlHarness::findIn(in, name);
        return item ? item->property("text").toString().toStdString() : std::string("(none)");
    };
    for (const auto& shape : sound) {
        SCOPED_TRACE(shape.name);
        QQuickItem* card = cardOf(shape.name);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(textOf(card, "cardName"), shape.name);
        // The counts as many as fit whole, all of them where the card is wide enough.
        const std::string summary = textOf(card, "cardSummary");
        EXPECT_TRUE(shape.summary.starts_with(summary)
            && (summary == shape.summary || shape.summary.substr(summary.size(), 4) == " · "))
            << summary;
        EXPECT_EQ(texts->summary(card->property("workspace").value<app::WorkspaceRef>()).toStdString(), shape.summary);
        EXPECT_EQ(textOf(card, "cardDate"), shape.cardDate);
        // The first applications' icons in the file's order, and how many others there are.
        auto* strip = card->findChild<ui::AppIconStripModel*>();
        ASSERT_NE(strip, nullptr);
        const int shown = strip->rowCount();
        ASSERT_LE(shown, std::min(4, static_cast<int>(shape.applications.size())));
        EXPECT_GE(shown, shape.applications.empty() ? 0 : 1);
        for (int i = 0; i < shown; ++i)
            EXPECT_EQ(
                strip->data(strip->index(i), ui::AppIconStripModel::BundleIdentifierRole).toString().toStdString(),
                shape.applications[std::size_t(i)]);
        const auto others = static_cast<int>(shape.applications.size()) - shown;
        QQuickItem* count = test::QmlHarness::findIn(card, "overflowCount");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->isVisible(), others > 0);
        if (others > 0) {
            EXPECT_EQ(count->property("text").toString(), "+" + QString::number(others));
        }

        harness->click(card->findChild<QQuickItem*>("cardPreview"));
        QQuickWindow* sheet = detailSheet();
        ASSERT_NE(sheet, nullptr);
        harness->wait(50);
        QQuickItem* content = sheet->contentItem();
        EXPECT_EQ(textOf(content, "detailName"), shape.name);
        EXPECT_EQ(textOf(content, "detailSaved"), shape.sheetSaved);
        const std::size_t applications = shape.applications.size();
        EXPECT_EQ(textOf(content, "detailApplications"),
            std::to_string(applications) + (applications == 1 ? " app" : " apps"));
        EXPECT_EQ(textOf(content, "detailWindows"), shape.sheetWindows);
        EXPECT_EQ(textOf(content, "detailDisplays"), shape.sheetDisplays);
        EXPECT_EQ(textOf(content, "detailDesktops"), shape.sheetDesktops);
        EXPECT_EQ(textOf(content, "detailLastRestored"), shape.sheetLastRestored);
        QTest::keyClick(sheet, Qt::Key_Escape);
        runFor(100ms);
        harness->wait(20);
        ASSERT_EQ(detailSheet(), nullptr);
    }

    // Each damaged file is named by an issue of its own, the first of them in the banner.
    const QStringList issues = model->storageIssues();
    EXPECT_EQ(issues.size(), static_cast<qsizetype>(damaged.size())) << issues.join("\n").toStdString();
    for (const auto& file : damaged) {
        const QString start
            = QString::fromStdString("Could not read " + file.fileName + " or its backup. " + file.says);
        EXPECT_TRUE(std::any_of(issues.begin(), issues.end(), [&](const QString& issue) {
            return issue.startsWith(start);
        })) << start.toStdString();
    }
    QQuickItem* banner = find("storageBannerMessage");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->property("text").toString(), issues.value(0));

    // Every file is as it was written: read, shown and opened, none was rewritten or moved.
    finishWrites();
    for (const auto& [path, bytes] : written) {
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << path.filename();
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), std::ptrdiff_t(written.size()));
    EXPECT_TRUE(harness->messages().isEmpty()) << harness->messages().join("\n").toStdString();
}

} // namespace
} // namespace kavelo::testing
