#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"
#include "base/JsonReader.h"
#include "engine/model/WorkspaceSnapshot.h"
#include "platform/Launching.h"
#include "platform/sim/Scene.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScriptHost.h"
#include "support/StoreSamples.h"
#include "ui/components/AppIconStripModel.h"
#include "ui/components/TextHelpers.h"
#include "ui/images/AppIconProvider.h"
#include "ui/images/SymbolImageProvider.h"
#include "ui/support/Eventually.h"
#include "ui/support/QmlHarness.h"
#include "ui/theme/Motion.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QMetaProperty>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace kavelo;
using kavelo::app::SnapshotRef;
using kavelo::test::QmlHarness;

namespace {

// A known workspace: one display of 100 × 100 points, one window in its top-right quarter.
SnapshotRef quarterWindow(const std::string& bundleIdentifier = "com.example.editor")
{
    WorkspaceSnapshot s;
    s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 100), {}, 1, true) };
    WindowSnapshot w;
    w.frame = Rect(50, 0, 50, 50);
    w.displayID = "A";
    s.applications = { ApplicationSnapshot(bundleIdentifier, "Editor", std::nullopt, { w }, std::nullopt) };
    return SnapshotRef::of(std::move(s));
}

SnapshotRef threeDesktops(const std::string& bundleIdentifier = "com.example.a")
{
    WorkspaceSnapshot s;
    s.displays = { DisplaySnapshot("A", Rect(0, 0, 160, 100), {}, 1, true) };
    s.desktops = std::vector<DesktopSnapshot> { { "A", 0, {} }, { "A", 1, {} }, { "A", 2, {} } };
    WindowSnapshot w;
    w.frame = Rect(10, 10, 80, 50);
    w.displayID = "A";
    w.desktop = DesktopSnapshot("A", 1, {});
    WindowSnapshot loose = w;
    loose.desktop.reset();
    s.applications = { ApplicationSnapshot(bundleIdentifier, "A", std::nullopt, { w, loose }, std::nullopt) };
    return SnapshotRef::of(std::move(s));
}

// The icon items a strip shows now, in order, with the application each is for.
// A strip's icons and count as its window's next frame shows them: a change of its snapshot or room
// reaches its icons once the frame's layout has run.
void laidOut(QQuickItem* strip)
{
    strip->window()->grabWindow();
}

std::vector<std::pair<QQuickItem*, std::string>> stripIcons(QQuickItem* strip)
{
    laidOut(strip);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the icons dropped
    std::vector<std::pair<QQuickItem*, std::string>> out;
    for (QQuickItem* child : strip->childItems()) {
        if (child->property("bundleIdentifier").isValid())
            out.emplace_back(child, child->property("bundleIdentifier").toString().toStdString());
    }
    return out;
}

class FakeLaunching final : public platform::Launching {
public:
    std::map<std::string, Url> installed;
    std::map<std::string, std::string> icons; // location text → icon file
    std::optional<Url> urlForApplication(std::string_view bundleIdentifier) override
    {
        const auto it = installed.find(std::string(bundleIdentifier));
        return it == installed.end() ? std::nullopt : std::optional<Url>(it->second);
    }
    std::optional<std::string> bundleIdentifierOfApplication(const Url&) override { return std::nullopt; }
    std::optional<std::string> iconFileOfApplication(const Url& location) override
    {
        const auto it = icons.find(location.text());
        return it == icons.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void openApplication(const Url&, const platform::OpenConfiguration&, platform::OpenCompletionHandler) override { }
    void openURLs(const std::vector<Url>&, const Url&, const platform::OpenConfiguration&,
        platform::OpenCompletionHandler) override
    {
    }
};

} // namespace

TEST(Components, EachLoadsWithoutWarningsAtItsSizeAndDrawsSomething)
{
    struct Case {
        const char* type;
        QVariantMap properties;
        QSize size;
        bool keepSize;
    };
    const QVariant snapshot = QVariant::fromValue(quarterWindow());
    const Case cases[] = {
        { "PrimaryButton", { { "tint", QColor(0x5864F4) }, { "text", "Save" } }, { 120, 40 }, false },
        { "SecondaryButton", { { "text", "Cancel" } }, { 120, 40 }, false },
        { "TintedButton", { { "tint", QColor(0x5864F4) }, { "text", "Restore" }, { "symbol", "play.fill" } },
            { 120, 40 }, false },
        { "Keycap", { { "text", "⌘F" } }, { 60, 30 }, false },
        { "CardSurface", { { "hovered", true }, { "selected", true } }, { 120, 80 }, false },
        { "IconTile", { { "icon", "briefcase" }, { "tileColor", QColor(255, 107, 87) }, { "size", 40 } }, { 40, 40 },
            true },
        { "AppIconView", { { "bundleIdentifier", "com.example.none" }, { "size", 32 } }, { 32, 32 }, true },
        { "AppIconStrip", { { "snapshot", QVariant::fromValue(threeDesktops()) }, { "max", 4 } }, { 100, 30 }, false },
        { "LayoutThumbnail", { { "snapshot", snapshot } }, { 160, 100 }, false },
        { "LayoutThumbnail", { { "snapshot", QVariant::fromValue(threeDesktops()) } }, { 240, 160 }, false },
        { "SnapshotTreeList", { { "snapshot", snapshot } }, { 300, 120 }, false },
        { "NowCard", { { "now", snapshot }, { "capturing", false } }, { 300, 56 }, false },
        { "NowCard", { { "now", QVariant::fromValue(SnapshotRef()) }, { "capturing", true } }, { 300, 56 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QmlHarness harness;
        QQuickItem* item = harness.load("Kavelo.Components", c.type, c.properties, c.size, c.keepSize);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->size(), QSizeF(c.size));
        EXPECT_FALSE(QmlHarness::isBlank(harness.grab()));
        EXPECT_TRUE(harness.messages().isEmpty());
    }
}

// A thumbnail shows the picture it keeps in the cache as it is: given another snapshot, another
// backdrop or another size, it shows what a thumbnail made for them shows, never the picture
// before.
TEST(SnapshotPictures, AThumbnailGivenAnotherSnapshotLookOrSizeShowsItsNewPicture)
{
    const QVariantMap first { { "snapshot", QVariant::fromValue(quarterWindow()) } };
    QmlHarness changing;
    QQuickItem* item = changing.load("Kavelo.Components", "LayoutThumbnail", first, { 240, 160 });
    ASSERT_NE(item, nullptr);
    const QImage before = changing.grab();

    QVariantMap framed { { "backdropColor", QColor(0xE0E4F0) }, { "backdropRadius", 12 },
        { "baselineColor", QColor(0x8090A0) }, { "horizontalInset", 16 }, { "verticalInset", 14 } };
    QVariantMap steps[] = { { { "snapshot", QVariant::fromValue(threeDesktops()) } }, framed, framed };
    steps[1]["snapshot"] = QVariant::fromValue(threeDesktops());
    steps[2]["snapshot"] = QVariant::fromValue(quarterWindow());
    for (const auto& properties : steps) {
        for (auto property = properties.begin(); property != properties.end(); ++property)
            item->setProperty(property.key().toUtf8().constData(), property.value());
        QmlHarness fresh;
        ASSERT_NE(fresh.load("Kavelo.Components", "LayoutThumbnail", properties, { 240, 160 }), nullptr);
        const QImage shown = changing.grab();
        EXPECT_EQ(shown, fresh.grab());
        EXPECT_NE(shown, before);
    }
    // Another size: the picture is drawn for it, not the last one stretched.
    changing.window()->resize(200, 120);
    item->setSize(QSizeF(200, 120));
    QmlHarness fresh;
    ASSERT_NE(fresh.load("Kavelo.Components", "LayoutThumbnail", steps[2], { 200, 120 }), nullptr);
    EXPECT_EQ(changing.grab(), fresh.grab());
    EXPECT_TRUE(changing.messages().isEmpty());
}

// The snapshot pictures are painted on the render thread under the threaded render loop (this
// program runs these tests under both loops, see tests/ui/CMakeLists.txt), where the platform is
// never asked for an icon: each picture still shows the application's own icon, not the generic
// one, from its first frame on.
TEST(SnapshotPictures, ShowTheApplicationsOwnIconUnderEitherRenderLoop)
{
    QTemporaryDir folder;
    const QString iconPath = folder.filePath("editor.png");
    QImage magenta(64, 64, QImage::Format_ARGB32);
    magenta.fill(QColor(255, 0, 255));
    ASSERT_TRUE(magenta.save(iconPath));
    FakeLaunching launching;
    launching.installed.emplace("com.example.editor", *Url::parse("file:///Applications/Editor.app/"));
    launching.icons["file:///Applications/Editor.app/"] = iconPath.toStdString();

    const auto magentaPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += int(c.red() > 230 && c.green() < 30 && c.blue() > 230);
            }
        return count;
    };
    struct Case {
        const char* type;
        SnapshotRef (*snapshot)(const std::string&);
    };
    const Case cases[] = { { "LayoutThumbnail", &quarterWindow }, { "LayoutThumbnail", &threeDesktops },
        { "DisplayMiniature", &quarterWindow }, { "DesktopContactSheet", &threeDesktops } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A harness of its own: its engine's icon provider has found no icon yet.
        QmlHarness harness(&launching);
        const QVariantMap properties { { "snapshot", QVariant::fromValue(c.snapshot("com.example.editor")) },
            { "iconSize", 24 }, { "tint", QColor(255, 160, 0) }, { "surfaceColor", QColor(Qt::white) },
            { "canvasColor", QColor(0, 160, 0) } };
        ASSERT_NE(harness.load("Kavelo.Components", c.type, properties, QSize(480, 320)), nullptr);
        // The icon's side is at least 7 points in every cell of these pictures: 49 pixels or more.
        EXPECT_GE(magentaPixels(harness.grab()), 49)
            << "render loop: " << qEnvironmentVariable("QSG_RENDER_LOOP", "basic").toStdString();
        EXPECT_TRUE(harness.messages().isEmpty());
    }
}

TEST(SnapshotPictures, MiniaturePutsAWindowWhereItsFrameSays)
{
    QmlHarness harness;
    const QColor tint(255, 0, 0);
    ASSERT_NE(harness.load("Kavelo.Components", "DisplayMiniature",
                  { { "snapshot", QVariant::fromValue(quarterWindow()) }, { "tint", tint },
                      { "surfaceColor", QColor(0, 0, 255) }, { "canvasColor", QColor(0, 255, 0) } },
                  QSize(100, 100)),
        nullptr);
    const QImage image = harness.grab();
    EXPECT_EQ(QColor(image.pixel(75, 30)), QColor(0, 0, 255)); // the card's body
    EXPECT_GT(QColor(image.pixel(75, 3)).red(), 200); // its tinted strip
    EXPECT_EQ(QColor(image.pixel(25, 75)), QColor(0, 255, 0)); // bare display
    EXPECT_EQ(QColor(image.pixel(25, 25)), QColor(0, 255, 0));
}

TEST(Components, NowCardAsksForRefreshesWhileShownAndForSaves)
{
    QmlHarness harness;
    QQuickItem* card = harness.load("Kavelo.Components", "NowCard",
        { { "now", QVariant::fromValue(quarterWindow()) }, { "capturing", false } }, QSize(300, 56));
    ASSERT_NE(card, nullptr);
    QSignalSpy saves(card, SIGNAL(saveRequested()));
    card->setVisible(false);
    QSignalSpy refreshes(card, SIGNAL(refreshRequested()));
    QmlHarness::wait(20);
    EXPECT_EQ(refreshes.count(), 0); // none while hidden
    card->setVisible(true);
    // Once its window has drawn (a frame that comes from the render thread under the threaded
    // render loop, later on a busy machine).
    KAVELO_ASSERT_EVENTUALLY(refreshes.count() > 0, 2000);
    QmlHarness::wait(20);
    EXPECT_EQ(refreshes.count(), 1); // one when shown
    // Each count kept on one line (a non-breaking space in it).
    EXPECT_EQ(harness.find("nowSummary")->property("text").toString(), QString::fromUtf8("1\u00a0app · 1\u00a0window"));

    harness.click(harness.find("nowSave"));
    EXPECT_EQ(saves.count(), 1);
    harness.click(card, QPointF(100, 28)); // elsewhere on the card
    EXPECT_EQ(saves.count(), 2);

    card->setProperty("capturing", true);
    EXPECT_FALSE(harness.find("nowSave")->isEnabled());
    harness.click(harness.find("nowSave"));
    EXPECT_EQ(saves.count(), 2);

    const int before = refreshes.count();
    card->setVisible(false);
    QmlHarness::wait(50);
    card->setVisible(true);
    KAVELO_ASSERT_EVENTUALLY(refreshes.count() > before, 2000);
    QmlHarness::wait(20);
    EXPECT_EQ(refreshes.count(), before + 1); // shown again: one more
}

TEST(ImageProviders, SymbolsAreTintedAndUnknownNamesDrawAPlaceholder)
{
    ui::SymbolImageProvider symbols;
    QSize size;
    const QImage known = symbols.requestImage("ff0000/folder", &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    bool red = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            red = red
                || (qAlpha(known.pixel(x, y)) == 255 && qRed(known.pixel(x, y)) == 255
                    && qGreen(known.pixel(x, y)) == 0);
    EXPECT_TRUE(red);
    EXPECT_TRUE(ui::SymbolImageProvider::exists("square.stack.3d.up"));
    const QImage unknown = symbols.requestImage("000000/no.such.symbol", &size, QSize(24, 24));
    EXPECT_FALSE(QmlHarness::isBlank(unknown));
}

TEST(ImageProviders, ApplicationIconsComeFromTheBundleAndTheFirstAnswerStays)
{
    QTemporaryDir folder;
    const QString iconPath = folder.filePath("icon.png");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(iconPath));

    FakeLaunching launching;
    ui::AppIconProvider provider(&launching);
    const QImage generic = ui::AppIconProvider::genericIcon();
    ASSERT_FALSE(generic.isNull());

    // Not installed, no location: the generic icon, kept even after it is installed.
    EXPECT_EQ(provider.icon("com.example.late", std::nullopt), generic);
    launching.installed.emplace("com.example.late", *Url::parse("file:///Applications/Late.app/"));
    launching.icons["file:///Applications/Late.app/"] = iconPath.toStdString();
    EXPECT_EQ(provider.icon("com.example.late", std::nullopt), generic);

    // Installed with an icon file: that icon; a later request with another location gets the same.
    launching.installed.emplace("com.example.app", *Url::parse("file:///Applications/App.app/"));
    launching.icons["file:///Applications/App.app/"] = iconPath.toStdString();
    EXPECT_EQ(provider.icon("com.example.app", std::nullopt).pixel(8, 8), QColor(Qt::red).rgb());
    EXPECT_EQ(provider.icon("com.example.app", Url::parse("file:///Elsewhere/Other.app/")).pixel(8, 8),
        QColor(Qt::red).rgb());

    // A given location is used before the installed one.
    EXPECT_EQ(provider.icon("com.example.moved", Url::parse("file:///Applications/App.app/")).pixel(8, 8),
        QColor(Qt::red).rgb());
    QSize size;
    EXPECT_EQ(provider.requestImage("com.example.app", &size, QSize(8, 8)).size(), QSize(8, 8));

    // "?desaturated": the same icon in greys, for the same application, its own icon kept.
    const QImage grey = provider.requestImage("com.example.app?desaturated", &size, QSize(8, 8));
    ASSERT_EQ(grey.size(), QSize(8, 8));
    const QRgb pixel = grey.pixel(4, 4);
    EXPECT_EQ(qRed(pixel), qGray(QColor(Qt::red).rgb()));
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));
    EXPECT_EQ(qAlpha(pixel), 255);
    EXPECT_EQ(provider.icon("com.example.app", std::nullopt).pixel(8, 8), QColor(Qt::red).rgb());
}

// A drawing (SVG) is drawn at the size it is asked for, its aspect kept, once for each size; asked
// without a size (or with one side only) it comes at its own size. A left half in red shows where
// the drawing went.
TEST(ImageProviders, ADrawnIconIsDrawnAtTheSizeAskedFor)
{
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const QByteArray& svg) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(svg);
        return folder.filePath(name).toStdString();
    };
    FakeLaunching launching;
    const auto install = [&](const std::string& bundleIdentifier, const std::string& iconFile) {
        const std::string location = "file:///Applications/" + bundleIdentifier + ".app/";
        launching.installed.emplace(bundleIdentifier, *Url::parse(location));
        launching.icons[location] = iconFile;
    };
    install("com.example.square",
        write("square.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
            R"(<rect width="5" height="10" fill="#ff0000"/></svg>)"));
    install("com.example.wide",
        write("wide.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">)"
            R"(<rect width="10" height="10" fill="#ff0000"/></svg>)"));
    install("com.example.broken", write("broken.svg", "<svg this is not"));
    ui::AppIconProvider provider(&launching);

    struct Case {
        const char* id;
        QSize asked;
        QSize drawn;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "com.example.square", { 18, 18 }, { 18, 18 } },
             { "com.example.square", { 64, 64 }, { 64, 64 } },
             { "com.example.square?desaturated", { 18, 18 }, { 18, 18 } },
             { "com.example.wide", { 36, 36 }, { 36, 18 } },
             { "com.example.square", { 0, 0 }, { 256, 256 } },
             { "com.example.square", { 24, 0 }, { 256, 256 } },
         }) {
        SCOPED_TRACE(
            std::string(c.id) + " at " + std::to_string(c.asked.width()) + "x" + std::to_string(c.asked.height()));
        QSize size;
        const QImage image = provider.requestImage(c.id, &size, c.asked);
        ASSERT_EQ(image.size(), c.drawn);
        EXPECT_EQ(size, c.drawn);
        const int y = image.height() / 2;
        EXPECT_EQ(qAlpha(image.pixel(1, y)), 255);
        const QRgb left = image.pixel(1, y);
        if (QByteArray(c.id).contains("desaturated"))
            EXPECT_EQ(qRed(left), qBlue(left));
        else
            EXPECT_GT(qRed(left), qBlue(left) + 100);
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 2, y)), 0) << "the right half stays empty";
    }
    // The same size again is the same image, drawn once.
    EXPECT_EQ(provider.icon("com.example.square", std::nullopt, QSize(18, 18)).cacheKey(),
        provider.icon("com.example.square", std::nullopt, QSize(18, 18)).cacheKey());
    // A drawing that cannot be read is the generic icon, at the size asked for.
    QSize size;
    const QImage broken = provider.requestImage("com.example.broken", &size, QSize(18, 18));
    EXPECT_EQ(broken.size(), QSize(18, 18));
    EXPECT_EQ(broken, provider.requestImage("com.example.not.installed", &size, QSize(18, 18)));
    EXPECT_EQ(provider.icon("com.example.broken", std::nullopt), ui::AppIconProvider::genericIcon());
}

// An icon's address as the views ask for it: the location percent-encoded whole, as a script's
// encodeURIComponent did (its slashes, colons and spaces; not "!*'()~"), and what the provider
// reads back out of it.
TEST(ImageProviders, AnIconsAddressCarriesItsLocationWhole)
{
    struct Case {
        const char* bundleIdentifier;
        const char* location;
        bool desaturated;
        const char* address;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "com.example.a", "", false, "image://appicon/com.example.a" },
             { "com.example.a", "", true, "image://appicon/com.example.a?desaturated" },
             { "com.example.a", "file:///Applications/Text Edit.app/", false,
                 "image://appicon/com.example.a/file%3A%2F%2F%2FApplications%2FText%20Edit.app%2F" },
             { "com.example.a", "file:///A (x)!*'~?#&.app/", true,
                 "image://appicon/com.example.a/file%3A%2F%2F%2FA%20(x)!*'~%3F%23%26.app%2F?desaturated" },
         }) {
        SCOPED_TRACE(c.location);
        const QUrl address = ui::AppIconProvider::address(c.bundleIdentifier, c.location, c.desaturated);
        EXPECT_EQ(address, QUrl(QString::fromUtf8(c.address)));
        EXPECT_EQ(address.toString(QUrl::FullyEncoded), QString::fromUtf8(c.address));
    }
}

// Every application of the demo desktop shows the icon its scene names, read as the views read
// it: an icon view's "image://appicon/<bundle identifier>" through the program's image providers.
TEST(ImageProviders, EveryApplicationOfTheDemoDesktopShowsItsOwnIcon)
{
    const std::string scene = std::string(KAVELO_SCENES_DIR) + "/demo.json";
    sim::SimDesktop desk;
    sim::SimScriptHost host(desk);
    sim::Scene::loadFile(host, scene);
    std::ifstream file(scene);
    std::stringstream text;
    text << file.rdbuf();
    const auto parsed = JsonReader::parse(text.str());
    ASSERT_TRUE(parsed.value);

    QmlHarness harness(&desk.launching());
    const auto drawn = [&](const QString& bundleIdentifier) {
        const QVariantMap properties { { "bundleIdentifier", bundleIdentifier }, { "size", 48 } };
        EXPECT_NE(harness.load("Kavelo.Components", "AppIconView", properties, QSize(48, 48)), nullptr);
        return harness.grab();
    };
    const QImage generic = drawn("com.example.not.installed");
    std::set<QRgb> tileColours;
    int applications = 0;
    for (const auto& application : *parsed.value->find("applications")->asArray()) {
        const QString bundleIdentifier = QString::fromStdString(*application.find("bundleIdentifier")->asString());
        SCOPED_TRACE(bundleIdentifier.toStdString());
        ++applications;
        ASSERT_TRUE(application.find("icon")) << "the demo names an icon for each application";
        const QImage icon = drawn(bundleIdentifier);
        EXPECT_FALSE(QmlHarness::isBlank(icon));
        EXPECT_NE(icon, generic);
        tileColours.insert(icon.pixel(24, 5)); // the tile's own colour
    }
    EXPECT_EQ(int(tileColours.size()), applications) << "each application's icon is its own";
}

TEST(SnapshotPictures, ContactSheetDrawsEachDesktopsWindowsInItsOwnCell)
{
    QmlHarness harness;
    // 3 desktops in 208 × 108: two columns of 100, two rows of 50; the window lies on desktop 2.
    ASSERT_NE(harness.load("Kavelo.Components", "DesktopContactSheet",
                  { { "snapshot", QVariant::fromValue(threeDesktops()) }, { "surfaceColor", QColor(0, 0, 255) },
                      { "canvasColor", QColor(0, 255, 0) } },
                  QSize(208, 108)),
        nullptr);
    const QImage image = harness.grab();
    // Each cell fits the 160 × 100 display as 80 × 50 centred; the window's card covers its middle.
    EXPECT_EQ(QColor(image.pixel(108 + 10 + 25, 25)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(10 + 25, 25)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(image.pixel(10 + 25, 58 + 25)), QColor(0, 255, 0));
}

// A list row holds its workspace's list form (no titles, addresses or tabs): its summary and its
// drawings are the whole record's, pixel for pixel.
TEST(SnapshotPictures, AListRowReadsAndDrawsAsItsWholeRecord)
{
    const Workspace whole(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot());
    const auto row = app::WorkspaceRef::listForm(whole);
    ASSERT_TRUE(row.isListForm());
    EXPECT_EQ(row.get().snapshot.tabCount(), 0u);
    const ui::TextHelpers texts;
    EXPECT_EQ(texts.summary(row).toStdString(), "3 apps · 6 windows · 2 desktops · 5 tabs · 1 folder");
    EXPECT_EQ(texts.summary(row), texts.summary(app::WorkspaceRef::of(whole)));

    const auto picture = [](const char* type, const SnapshotRef& snapshot, QVariantMap more) {
        QmlHarness harness;
        more["snapshot"] = QVariant::fromValue(snapshot);
        more["tint"] = QColor(255, 0, 0);
        more["surfaceColor"] = QColor(0, 0, 255);
        more["canvasColor"] = QColor(0, 255, 0);
        EXPECT_NE(harness.load("Kavelo.Components", type, more, QSize(240, 150)), nullptr);
        return harness.grab();
    };
    const auto wholeSnapshot = SnapshotRef::of(whole.snapshot);
    for (const char* type : { "DisplayMiniature", "DesktopContactSheet" }) {
        const QImage drawn = picture(type, row.snapshot(), {});
        EXPECT_EQ(drawn, picture(type, wholeSnapshot, {})) << type;
        EXPECT_FALSE(drawn.isNull()) << type;
    }
    for (int desktop : { 0, 1 })
        EXPECT_EQ(picture("DisplayMiniature", row.snapshot(), { { "desktopIndex", desktop } }),
            picture("DisplayMiniature", wholeSnapshot, { { "desktopIndex", desktop } }))
            << desktop;
}

TEST(Components, StripTreeAndRowBehaviour)
{
    WorkspaceSnapshot six;
    for (int i = 0; i < 6; ++i)
        six.applications.push_back(
            ApplicationSnapshot("com.example." + std::to_string(i), "App", std::nullopt, {}, std::nullopt));
    {
        QmlHarness harness;
        QQuickItem* strip = harness.load("Kavelo.Components", "AppIconStrip",
            { { "snapshot", QVariant::fromValue(SnapshotRef::of(std::move(six))) }, { "max", 4 }, { "size", 18 } },
            QSize(200, 18), true);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(harness.find("overflowCount")->property("text").toString(), "+2");
        EXPECT_DOUBLE_EQ(strip->property("spacing").toDouble(), 4);
        // Each icon names its application in a tooltip when the pointer rests on it (the tooltip
        // is made then: none before).
        QQuickItem* icon = strip->childItems().value(1);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->findChild<QObject*>("appIconTip"), nullptr);
        harness.moveMouse(icon->mapToScene(QPointF(9, 9)));
        QObject* tip = nullptr;
        KAVELO_ASSERT_EVENTUALLY((tip = icon->findChild<QObject*>("appIconTip")) != nullptr, 3000);
        EXPECT_EQ(tip->property("text").toString(), "App");
        EXPECT_EQ(tip->property("delay").toInt(), 500);
        EXPECT_FALSE(tip->property("opened").toBool()); // not before its delay
        KAVELO_ASSERT_EVENTUALLY(tip->property("opened").toBool(), 3000);
        // The count keeps its width as it changes ("+1" to "+5", the digits of different
        // advances), and its box holds its text.
        {
            auto* count = qobject_cast<QQuickItem*>(harness.find("overflowCount"));
            ASSERT_NE(count, nullptr);
            const QFontMetricsF metrics(count->property("font").value<QFont>());
            const qreal width = count->width();
            for (int max = 5; max >= 1; --max) {
                strip->setProperty("max", max);
                laidOut(strip);
                const QString text = count->property("text").toString();
                EXPECT_EQ(text, QStringLiteral("+%1").arg(6 - max));
                EXPECT_DOUBLE_EQ(count->width(), width) << text.toStdString();
                EXPECT_GE(count->width() + 0.01, metrics.horizontalAdvance(text)) << text.toStdString();
            }
        }
    }
    {
        // A strip given another snapshot (as a card the grid gives another workspace) shows the new
        // applications in the icons it has, adding or dropping only the difference.
        const auto apps = [](std::initializer_list<const char*> names) {
            WorkspaceSnapshot snapshot;
            for (const char* name : names)
                snapshot.applications.push_back(
                    ApplicationSnapshot(std::string("com.example.") + name, name, std::nullopt, {}, std::nullopt));
            return SnapshotRef::of(std::move(snapshot));
        };
        QmlHarness harness;
        QQuickItem* strip = harness.load("Kavelo.Components", "AppIconStrip",
            { { "snapshot", QVariant::fromValue(apps({ "Mail", "Notes", "Maps" })) }, { "max", 4 }, { "size", 18 } },
            QSize(200, 18), true);
        ASSERT_NE(strip, nullptr);
        const auto icons = [&] { return stripIcons(strip); };
        const auto before = icons();
        ASSERT_EQ(before.size(), 3u);
        strip->setProperty("snapshot", QVariant::fromValue(apps({ "Music", "Photos", "Books" })));
        auto after = icons();
        ASSERT_EQ(after.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(after[i].first, before[i].first) << i; // the same icon items
        EXPECT_EQ(after[0].second, "com.example.Music");
        EXPECT_EQ(after[2].second, "com.example.Books");
        strip->setProperty("snapshot", QVariant::fromValue(apps({ "Mail", "Notes", "Maps", "News", "Clock" })));
        after = icons();
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after[0].first, before[0].first);
        EXPECT_EQ(after[3].second, "com.example.News");
        EXPECT_EQ(harness.find("overflowCount")->property("text").toString(), "+1");
        strip->setProperty("snapshot", QVariant::fromValue(apps({ "Maps" })));
        after = icons();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].first, before[0].first);
        EXPECT_EQ(after[0].second, "com.example.Maps");
        EXPECT_FALSE(harness.find("overflowCount")->isVisible());
        EXPECT_TRUE(harness.messages().isEmpty()) << harness.messages().join("\n").toStdString();
    }
    {
        // A strip given another room (as a card learns its footer's width once laid out) keeps the
        // icons it still shows, adding or dropping only the difference.
        WorkspaceSnapshot five;
        for (const char* name : { "Mail", "Notes", "Maps", "News", "Clock" })
            five.applications.push_back(
                ApplicationSnapshot(std::string("com.example.") + name, name, std::nullopt, {}, std::nullopt));
        QmlHarness harness;
        QQuickItem* strip = harness.load("Kavelo.Components", "AppIconStrip",
            { { "snapshot", QVariant::fromValue(SnapshotRef::of(std::move(five))) }, { "max", 2 }, { "size", 18 } },
            QSize(200, 18), true);
        ASSERT_NE(strip, nullptr);
        const auto icons = [&] { return stripIcons(strip); };
        const auto before = icons();
        ASSERT_EQ(before.size(), 2u);
        const QPointer<QQuickItem> first = before[0].first;
        const QPointer<QQuickItem> second = before[1].first;
        const auto overflow = [&] {
            laidOut(strip);
            return harness.find("overflowCount")->property("text").toString();
        };
        EXPECT_EQ(overflow(), "+3");
        strip->setProperty("max", 4);
        auto after = icons();
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after[0].first, first.data());
        EXPECT_EQ(after[1].first, second.data());
        EXPECT_EQ(after[2].second, "com.example.Maps");
        EXPECT_EQ(after[3].second, "com.example.News");
        EXPECT_EQ(overflow(), "+1");
        strip->setProperty("max", 1);
        after = icons();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].first, first.data());
        EXPECT_EQ(after[0].second, "com.example.Mail");
        EXPECT_EQ(overflow(), "+4");
        strip->setProperty("max", 9); // more room than applications: all five, no count
        after = icons();
        ASSERT_EQ(after.size(), 5u);
        EXPECT_EQ(after[0].first, first.data());
        EXPECT_EQ(after[4].second, "com.example.Clock");
        EXPECT_FALSE(harness.find("overflowCount")->isVisible());
        strip->setProperty("max", 0);
        EXPECT_TRUE(icons().empty());
        EXPECT_EQ(overflow(), "+5");
        EXPECT_TRUE(harness.messages().isEmpty()) << harness.messages().join("\n").toStdString();
    }
    {
        QmlHarness harness;
        QQuickItem* tree = harness.load("Kavelo.Components", "SnapshotTreeList",
            { { "snapshot", QVariant::fromValue(SnapshotRef::of(WorkspaceSnapshot())) } }, QSize(200, 100));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->property("count").toInt(), 0);
        EXPECT_EQ(tree->property("rowsHeight").toReal(), 0);
    }
    {
        QmlHarness harness;
        QQuickItem* row = harness.load("Kavelo.Components", "HoverRow", { { "text", "Open Kavelo" } }, QSize(300, 30));
        ASSERT_NE(row, nullptr);
        QSignalSpy clicks(row, SIGNAL(clicked()));
        harness.click(row, QPointF(290, 15)); // the empty right end of the row
        EXPECT_EQ(clicks.count(), 1);
    }
}

// The strip's model tells of each property's change alone, and only when its value changed: a card
// the grid gives another workspace with as many applications left out does not lay its count
// ("+N") out again. A table of changes, each with the properties told of it.
TEST(Components, StripModelTellsOnlyThePropertiesThatChanged)
{
    const auto apps = [](int count, const char* prefix) {
        WorkspaceSnapshot snapshot;
        for (int i = 0; i < count; ++i)
            snapshot.applications.push_back(ApplicationSnapshot(
                std::string("com.example.") + prefix + std::to_string(i), "App", std::nullopt, {}, std::nullopt));
        return SnapshotRef::of(std::move(snapshot));
    };
    ui::AppIconStripModel model;
    model.setMax(3);
    model.setSnapshot(apps(5, "a"));
    ASSERT_EQ(model.overflow(), 2);
    // The notify signal of each property, as QML binds to it.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    for (const char* name : { "snapshot", "max", "overflow" }) {
        const QMetaProperty property = model.metaObject()->property(model.metaObject()->indexOfProperty(name));
        spies[name] = std::make_unique<QSignalSpy>(&model, property.notifySignal());
    }
    struct Step {
        const char* what;
        std::function<void()> change;
        std::set<std::string> told;
        int overflow;
    };
    const SnapshotRef same = apps(4, "c");
    const std::vector<Step> steps = {
        { "another snapshot, as many left out", [&] { model.setSnapshot(apps(5, "b")); }, { "snapshot" }, 2 },
        { "another snapshot, one fewer left out", [&] { model.setSnapshot(same); }, { "snapshot", "overflow" }, 1 },
        { "the same snapshot again", [&] { model.setSnapshot(same); }, {}, 1 },
        { "the same room again", [&] { model.setMax(3); }, {}, 1 },
        { "more room", [&] { model.setMax(4); }, { "max", "overflow" }, 0 },
        { "more room than applications", [&] { model.setMax(6); }, { "max" }, 0 },
        { "no snapshot", [&] { model.setSnapshot({}); }, { "snapshot" }, 0 },
        { "a snapshot with more than the room", [&] { model.setSnapshot(apps(8, "d")); }, { "snapshot", "overflow" },
            2 },
    };
    for (const auto& step : steps) {
        for (auto& [name, spy] : spies)
            spy->clear();
        step.change();
        for (auto& [name, spy] : spies)
            EXPECT_EQ(spy->count(), step.told.count(name) ? 1 : 0) << step.what << ": " << name;
        EXPECT_EQ(model.overflow(), step.overflow) << step.what;
    }
}

// A tree handed one snapshot after another (the detail sheet reused for another workspace) shows
// exactly the new snapshot's rows, and keeps the row items it had for the rows both have. It makes
// only the rows in sight, knows the height of all of them, and scrolling brings the others.
TEST(Components, SnapshotTreeShowsEachNewSnapshotInTheRowsItHas)
{
    const auto snapshotOf = [](std::vector<std::pair<std::string, int>> applications) {
        WorkspaceSnapshot s;
        s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 100), {}, 1, true) };
        for (const auto& [name, windows] : applications) {
            std::vector<WindowSnapshot> made;
            for (int i = 0; i < windows; ++i) {
                WindowSnapshot w;
                w.frame = Rect(0, 0, 50, 50);
                w.displayID = "A";
                w.title = name + " window " + std::to_string(i);
                made.push_back(w);
            }
            s.applications.emplace_back("com.example." + name, name, std::nullopt, made, std::nullopt);
        }
        return SnapshotRef::of(std::move(s));
    };
    QmlHarness harness;
    QQuickItem* tree = harness.load("Kavelo.Components", "SnapshotTreeList",
        { { "snapshot", QVariant::fromValue(snapshotOf({ { "Editor", 2 }, { "Mail", 1 } })) } }, QSize(300, 400));
    ASSERT_NE(tree, nullptr);
    auto* content = tree->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    // The rows made, top-down, once the list has laid out what it shows.
    const auto rows = [&] {
        harness.window()->grabWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<QQuickItem*> items;
        for (QQuickItem* child : content->childItems()) {
            if (child->property("kind").isValid() && child->isVisible())
                items.push_back(child);
        }
        std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return items;
    };
    const auto texts = [&] {
        QStringList out;
        for (QQuickItem* row : rows())
            out << row->property("kind").toString() + ":" + row->property("text").toString();
        return out;
    };
    EXPECT_EQ(texts(),
        QStringList({ "application:Editor", "window:Editor window 0", "window:Editor window 1", "application:Mail",
            "window:Mail window 0" }));
    EXPECT_EQ(tree->property("rowsHeight").toReal(), 2 * 32 + 3 * 22);
    const auto before = rows();

    // More rows: the five kept and given the new texts, two added.
    tree->setProperty("snapshot", QVariant::fromValue(snapshotOf({ { "Notes", 1 }, { "Terminal", 4 } })));
    EXPECT_EQ(texts(),
        QStringList({ "application:Notes", "window:Notes window 0", "application:Terminal", "window:Terminal window 0",
            "window:Terminal window 1", "window:Terminal window 2", "window:Terminal window 3" }));
    const auto grown = rows();
    ASSERT_EQ(grown.size(), 7U);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), grown.begin()));

    // Fewer rows, then none.
    tree->setProperty("snapshot", QVariant::fromValue(snapshotOf({ { "Mail", 1 } })));
    EXPECT_EQ(texts(), QStringList({ "application:Mail", "window:Mail window 0" }));
    EXPECT_EQ(rows().front(), before.front());
    tree->setProperty("snapshot", QVariant::fromValue(SnapshotRef::of(WorkspaceSnapshot())));
    EXPECT_TRUE(texts().isEmpty());

    // Many rows in a short list: those in sight are made, all are counted, the end scrolls in.
    tree->setHeight(100);
    tree->setProperty("snapshot", QVariant::fromValue(snapshotOf({ { "A", 10 }, { "B", 10 }, { "C", 10 } })));
    EXPECT_LE(rows().size(), 6U);
    EXPECT_EQ(tree->property("rowsHeight").toReal(), 3 * 32 + 30 * 22);
    ASSERT_TRUE(QMetaObject::invokeMethod(tree, "scrollToEnd"));
    EXPECT_EQ(texts().constLast(), "window:C window 9");
    EXPECT_LE(rows().size(), 7U);
    EXPECT_TRUE(harness.messages().isEmpty()) << harness.messages().join("\n").toStdString();
}

TEST(Theme, AppearanceSwitchesThePalette)
{
    QmlHarness harness;
    ASSERT_NE(harness.load("Kavelo.Components", "Keycap", { { "text", "⌘F" } }, QSize(60, 30)), nullptr);
    ui::Theme* theme = ui::Theme::of(harness.engine());
    ASSERT_NE(theme, nullptr);
    theme->setSystemDark(false);
    EXPECT_EQ(theme->canvas(), QColor(0xFDFDFD));
    theme->setAppearance("dark");
    EXPECT_EQ(theme->canvas(), QColor(0x1A1A1E));
    EXPECT_EQ(harness.root()->property("color").value<QColor>(), QColor(0x1F1E24)); // the keycap follows
    theme->setAppearance("Light"); // not a choice: ignored
    EXPECT_EQ(theme->appearance(), "dark");
    theme->setAppearance("system");
    EXPECT_EQ(theme->accentSolid(), QColor(0x5864F4));
    theme->setSystemDark(true);
    EXPECT_EQ(theme->accentSolid(), QColor(0x5865F2));
    EXPECT_EQ(theme->color("Coral"), theme->color("slate"));
}

TEST(Components, PressedButtonsShrinkUnlessMotionIsReduced)
{
    QmlHarness harness;
    QQuickItem* button = harness.load(
        "Kavelo.Components", "PrimaryButton", { { "tint", QColor(0x5864F4) }, { "text", "Save" } }, QSize(120, 40));
    ASSERT_NE(button, nullptr);
    const QPoint centre(60, 20);
    QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
    KAVELO_ASSERT_EVENTUALLY(qFuzzyCompare(button->scale(), 0.98), 2000);
    QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
    KAVELO_ASSERT_EVENTUALLY(qFuzzyCompare(button->scale(), 1.0), 2000);

    auto* motion = harness.engine().singletonInstance<ui::Motion*>(qmlTypeId("Kavelo.Theme", 1, 0, "Motion"));
    ASSERT_NE(motion, nullptr);
    motion->setReduceMotion(true);
    QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
    QmlHarness::wait(200);
    EXPECT_EQ(button->scale(), 1.0);
    QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
}

// A view lives as long as the test needs it: loading another one destroys it with its window, and
// so does the harness when the test ends.
TEST(QmlHarness, LoadedViewsGoWithTheNextLoadAndWithTheHarness)
{
    QPointer<QQuickItem> first;
    QPointer<QQuickWindow> firstWindow;
    QPointer<QQuickItem> second;
    {
        QmlHarness harness;
        first = harness.load("Kavelo.Components", "Keycap", { { "text", "A" } });
        firstWindow = harness.window();
        ASSERT_FALSE(first.isNull());
        second = harness.load("Kavelo.Components", "Keycap", { { "text", "B" } });
        ASSERT_FALSE(second.isNull());
        EXPECT_TRUE(first.isNull());
        // Under the threaded render loop the window is hidden and kept (Qt 6.4 can hang
        // destroying it), its view gone all the same.
        if (QmlHarness::threadedRenderLoop())
            EXPECT_FALSE(!firstWindow.isNull() && firstWindow->isVisible());
        else
            EXPECT_TRUE(firstWindow.isNull());
    }
    EXPECT_TRUE(second.isNull());
}

// The card, the row, the tiles and the icons in both appearances, large and on a margin of canvas
// so that their edges can be looked at: saved into KAVELO_SCREENSHOT_DIR when it names a folder. The card
// and the hovered row are drawn in the palette's colours, so the dark picture differs from the
// light one; a placeholder icon draws something in both.
TEST(Components, PicturesInBothAppearances)
{
    struct Case {
        const char* type;
        QVariantMap properties;
        QSize size;
        bool followsAppearance;
    };
    WorkspaceSnapshot six;
    for (int i = 0; i < 6; ++i)
        six.applications.push_back(
            ApplicationSnapshot("com.example." + std::to_string(i), "App", std::nullopt, {}, std::nullopt));
    const Case cases[] = {
        { "CardSurface", { { "hovered", true } }, { 240, 160 }, true },
        { "HoverRow", { { "text", "Open Kavelo" }, { "selected", true } }, { 300, 32 }, true },
        { "IconTile", { { "icon", "briefcase" }, { "tileColor", QColor(255, 107, 87) }, { "size", 80 } }, { 80, 80 },
            false },
        { "AppIconView", { { "bundleIdentifier", "com.example.none" }, { "size", 64 } }, { 64, 64 }, false },
        { "AppIconStrip",
            { { "snapshot", QVariant::fromValue(SnapshotRef::of(std::move(six))) }, { "max", 4 }, { "size", 36 } },
            { 240, 36 }, true },
    };
    const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QImage pictures[2];
        for (const bool dark : { false, true }) {
            QmlHarness harness;
            // A margin of canvas around the item, so that its edges and corners show.
            QQuickItem* item = harness.load("Kavelo.Components", c.type, c.properties, c.size + QSize(32, 32), true);
            ASSERT_NE(item, nullptr);
            item->setPosition(QPointF(16, 16));
            item->setSize(c.size);
            ui::Theme* theme = ui::Theme::of(harness.engine());
            ASSERT_NE(theme, nullptr);
            theme->setAppearance(dark ? "dark" : "light");
            harness.window()->setColor(theme->canvas());
            QImage picture = harness.grab();
            EXPECT_FALSE(QmlHarness::isBlank(picture));
            EXPECT_TRUE(harness.messages().isEmpty());
            if (!folder.isEmpty())
                picture.save(QStringLiteral("%1/component-%2-%3.png").arg(folder, c.type, dark ? "dark" : "light"));
            pictures[dark ? 1 : 0] = std::move(picture);
        }
        if (c.followsAppearance) {
            EXPECT_NE(pictures[0], pictures[1]);
        }
    }
}

// A count's box is remembered by font and text: the same text in fonts of other sizes and weights,
// measured in turn, each gets its own font's width (a card's "+3" in its strip and a sheet's).
TEST(Theme, ACountsBoxIsItsOwnFontsWidth)
{
    const QFont fonts[] = { ui::Theme::systemFont(8, QFont::Normal), ui::Theme::systemFont(20, QFont::Bold),
        ui::Theme::systemFont(11.5, QFont::DemiBold), ui::Theme::systemFont(20, QFont::Normal) };
    const auto measured = [](const QFont& font, const QString& text) {
        const QFontMetricsF metrics(font);
        qreal digit = 0;
        for (const char c : { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' })
            digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
        QString others;
        for (const QChar c : text) {
            if (!c.isDigit())
                others.append(c);
        }
        return metrics.horizontalAdvance(others) + digit * qreal(text.size() - others.size());
    };
    for (int round = 0; round < 2; ++round) {
        for (const char* text : { "+3", "12", "+12 more", "" }) {
            for (const QFont& font : fonts) {
                EXPECT_DOUBLE_EQ(
                    ui::Theme::countBoxWidth(font, QString::fromUtf8(text)), measured(font, QString::fromUtf8(text)))
                    << text << " in " << font.key().toStdString() << ", round " << round;
            }
        }
    }
    EXPECT_GT(ui::Theme::countBoxWidth(fonts[1], QStringLiteral("+3")),
        ui::Theme::countBoxWidth(fonts[0], QStringLiteral("+3")));
}

// A count's box (Theme.countWidth) is as wide whatever its digits, in the interface's fonts whose
// digits have different advances, and holds the count's text; a rolling count keeps its width.
TEST(Theme, CountsKeepTheirWidth)
{
    QmlHarness harness;
    ASSERT_NE(harness.load("Kavelo.Components", "Keycap", { { "text", "1" } }, QSize(60, 30)), nullptr);
    const ui::Theme* theme = ui::Theme::of(harness.engine());
    for (const QFont& font : { theme->meta(), theme->font(9.9, QFont::DemiBold), theme->font(12, QFont::Normal) }) {
        const QFontMetricsF metrics(font);
        for (const char* shape : { "+%1", "%1 saved", "1%1", "%1 apps · 12 windows" }) {
            const qreal width = theme->countWidth(font, QString::fromUtf8(shape).arg(0));
            for (int digit = 0; digit <= 9; ++digit) {
                const QString text = QString::fromUtf8(shape).arg(digit);
                EXPECT_DOUBLE_EQ(theme->countWidth(font, text), width) << text.toStdString();
                EXPECT_GE(width + 0.01, metrics.horizontalAdvance(text)) << text.toStdString();
            }
        }
    }
    QQuickItem* rolling = harness.load("Kavelo.Components", "RollingText",
        { { "text", "10 windows" }, { "font", QVariant::fromValue(theme->meta()) } }, QSize(300, 20), true);
    ASSERT_NE(rolling, nullptr);
    const qreal width = rolling->implicitWidth();
    for (const char* text : { "11 windows", "17 windows", "14 windows", "19 windows" }) {
        rolling->setProperty("text", QString::fromUtf8(text));
        // Once the row has laid out the new digits (a few frames) and they have rolled in.
        for (int waited = 0; waited < 2000 && rolling->property("rolling").toBool(); waited += 5)
            QmlHarness::wait(5);
        QmlHarness::wait(50);
        EXPECT_EQ(rolling->property("shownText").toString(), QString::fromUtf8(text));
        EXPECT_DOUBLE_EQ(rolling->implicitWidth(), width) << text;
    }
    // The box keeps its width; the digits inside it keep their own ("11" is drawn without a gap).
    const QFontMetricsF metaMetrics(theme->meta());
    int ones = 0;
    std::vector<QQuickItem*> pending { rolling };
    while (!pending.empty()) {
        QQuickItem* piece = pending.back();
        pending.pop_back();
        if (piece->objectName() == "rollingGlyph" && piece->property("glyph").toString() == "1") {
            ++ones;
            EXPECT_NEAR(piece->width(), metaMetrics.horizontalAdvance(QLatin1Char('1')), 0.5);
        }
        for (QQuickItem* child : piece->childItems())
            pending.push_back(child);
    }
    EXPECT_EQ(ones, 1); // "19 windows"
}

// A narrow row's counts: as many whole ones as fit, never the last one cut short.
TEST(Components, ANarrowRowShowsItsFirstCountsWhole)
{
    QmlHarness harness;
    ASSERT_NE(harness.load("Kavelo.Components", "Keycap", { { "text", "1" } }, QSize(60, 30)), nullptr);
    const QFont font = ui::Theme::of(harness.engine())->meta();
    const QFontMetricsF metrics(font);
    const auto widthOf = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
    const char* whole = "3 apps · 8 windows · 5 desktops · 6 tabs";
    const struct {
        const char* text;
        double width;
        const char* shown;
    } cases[] = {
        { whole, widthOf(whole) + 2, whole },
        { whole, 1000, whole },
        { whole, widthOf(whole) - 2, "3 apps · 8 windows · 5 desktops" },
        { whole, widthOf("3 apps · 8 windows · 5 desktops") + 2, "3 apps · 8 windows · 5 desktops" },
        { whole, widthOf("3 apps · 8 windows · 5 desk"), "3 apps · 8 windows" },
        { whole, widthOf("3 apps") + 2, "3 apps" },
        // Not even the first count fits: the text as it is, for the view to elide.
        { whole, widthOf("3 ap"), whole },
        { "12 apps", widthOf("12 a"), "12 apps" },
        { "", 10, "" },
    };
    const ui::TextHelpers helpers;
    for (const auto& c : cases) {
        const QString shown = helpers.wholeParts(QString::fromUtf8(c.text), font, c.width);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.text << " in " << c.width;
        if (shown != QString::fromUtf8(c.text)) {
            EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        }
    }
    // The widths measured are remembered for their font only: in a font twice the size, the text
    // that fitted just now is cut to the counts that fit in that size.
    QFont larger = font;
    if (font.pixelSize() > 0)
        larger.setPixelSize(font.pixelSize() * 2);
    else
        larger.setPointSizeF(font.pointSizeF() * 2);
    const QString inLarger = helpers.wholeParts(QString::fromUtf8(whole), larger, widthOf(whole) + 2);
    EXPECT_NE(inLarger, QString::fromUtf8(whole));
    EXPECT_LE(QFontMetricsF(larger).horizontalAdvance(inLarger), widthOf(whole) + 2);
    // A row not laid out yet has no width: its text as it is.
    EXPECT_EQ(helpers.wholeParts(QString::fromUtf8(whole), font, 0), QString::fromUtf8(whole));
}

// A rolling text always ends on the new text; only the digits that changed within runs that
// kept their place roll, and nothing rolls when the text changed its shape or motion is reduced.
TEST(Components, RollingTextRollsTheDigitsThatChanged)
{
    struct Case {
        const char* from;
        const char* to;
        const char* rolling; // the digits that roll, in order
    };
    const Case cases[] = {
        { "3 apps · 5 windows", "3 apps · 6 windows", "6" },
        { "9 windows", "10 windows", "0" }, // the new leading digit appears, the units roll
        { "10 windows", "9 windows", "9" },
        { "1 app · 2 windows", "2 apps · 2 windows", "2" }, // "app" becomes "apps" at once
        { "128", "129", "9" },
        { "Opening 2 apps…", "Done", "" },
        { "Looking…", "3 of 5 apps", "" },
        { "2 of 5", "2 of 5", "" },
        { "", "7 windows", "" },
    };
    for (const bool reduced : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.from) + " → " + c.to + (reduced ? " (reduced motion)" : ""));
            QmlHarness harness;
            QQuickItem* text = harness.load(
                "Kavelo.Components", "RollingText", { { "text", QString::fromUtf8(c.from) } }, QSize(300, 20), true);
            ASSERT_NE(text, nullptr);
            auto* motion = harness.engine().singletonInstance<ui::Motion*>(qmlTypeId("Kavelo.Theme", 1, 0, "Motion"));
            ASSERT_NE(motion, nullptr);
            motion->setReduceMotion(reduced);
            text->setProperty("text", QString::fromUtf8(c.to));
            // The pieces left to right spell the new text once the row has laid them out (on a
            // busy machine that can take a few frames); the rolling ones are the changed digits.
            QString shown;
            QString rolling;
            const auto read = [&] {
                std::vector<QQuickItem*> pieces;
                std::vector<QQuickItem*> pending { text };
                while (!pending.empty()) {
                    QQuickItem* item = pending.back();
                    pending.pop_back();
                    if (item->objectName() == "rollingGlyph")
                        pieces.push_back(item);
                    for (QQuickItem* child : item->childItems())
                        pending.push_back(child);
                }
                std::sort(pieces.begin(), pieces.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
                shown.clear();
                rolling.clear();
                for (auto* piece : pieces) {
                    shown += piece->property("glyph").toString();
                    if (piece->property("rolling").toBool())
                        rolling += piece->property("glyph").toString();
                }
            };
            for (int waited = 0; waited < 2000; waited += 5) {
                QmlHarness::wait(5);
                read();
                if (shown == QString::fromUtf8(c.to))
                    break;
            }
            EXPECT_EQ(shown, QString::fromUtf8(c.to));
            EXPECT_EQ(rolling, reduced ? QString() : QString::fromUtf8(c.rolling));
            EXPECT_EQ(text->property("rolling").toBool(), !reduced && *c.rolling != '\0');
            KAVELO_ASSERT_EVENTUALLY(!text->property("rolling").toBool(), 2000);
        }
    }
}

// A control focused by the keyboard shows the accent ring; focused by a click it does not. (Some
// make their ring the first time they show it.)
TEST(Components, FocusRingShowsForKeyboardFocusOnly)
{
    const std::pair<const char*, QVariantMap> cases[] = {
        { "PrimaryButton", { { "tint", QColor(0x5864F4) }, { "text", "Save" } } },
        { "TintedButton", { { "tint", QColor(0x5864F4) }, { "text", "Save" } } },
        { "SecondaryButton", { { "text", "Cancel" } } },
        { "RowButton", { { "text", "Open" } } },
        { "PressButton", { { "pressScale", 0.98 }, { "text", "Chip" } } },
    };
    for (const auto& [type, properties] : cases) {
        SCOPED_TRACE(type);
        QmlHarness harness;
        QQuickItem* button = harness.load("Kavelo.Components", type, properties, QSize(120, 40), true);
        ASSERT_NE(button, nullptr);
        const auto ring = [button] { return button->findChild<QQuickItem*>("focusRing"); };
        const auto shown = [&ring] { return ring() != nullptr && ring()->isVisible(); };
        button->forceActiveFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(shown());
        button->setFocus(false);
        EXPECT_FALSE(shown());
        button->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(shown());
        EXPECT_EQ(ring()->property("border").value<QObject*>()->property("color").value<QColor>(),
            ui::Theme::of(harness.engine())->accent());
        button->setFocus(false);
        EXPECT_FALSE(shown());
        button->forceActiveFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(shown());
        button->setFocus(false);
        button->forceActiveFocus(Qt::TabFocusReason);
        EXPECT_TRUE(shown());
    }
}
