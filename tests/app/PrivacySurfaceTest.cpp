// What the settings' privacy pane asks of the model: the running applications to exclude, their
// names, the workspace folder, and deleting everything but the person's choices.
#include "platform/sim/SimLaunchServices.h"
#include "support/AppScene.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

class PrivacySurfaceTest : public AppTest { };

// Five applications are added. Only three are listed: those with a bundle identifier and the
// regular activation policy. They keep the order they were added in (zeta before alpha), with no
// sorting.
TEST_F(PrivacySurfaceTest, RunningApplicationsAreTheRegularOnesWithABundleIdentifierInOrder)
{
    desk.addApplication({ .bundleIdentifier = "com.example.zeta", .name = "Zeta" });
    desk.addApplication({ .bundleIdentifier = "com.example.agent",
        .name = "Agent",
        .activationPolicy = platform::ActivationPolicy::Accessory });
    // Has no bundle identifier, so it is left out.
    desk.addApplication({ .name = "No Identifier" });
    // Has no name, so its entry is listed but has no localizedName key.
    desk.addApplication({ .bundleIdentifier = "com.example.nameless" });
    desk.addApplication({ .bundleIdentifier = "com.example.alpha", .name = "Alpha" });
    auto& model = startModel();

    const QVariantList listed = model.runningApplications();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0].toMap().value("bundleIdentifier"), "com.example.zeta");
    EXPECT_EQ(listed[0].toMap().value("localizedName"), "Zeta");
    EXPECT_EQ(listed[1].toMap().value("bundleIdentifier"), "com.example.nameless");
    EXPECT_FALSE(listed[1].toMap().contains("localizedName"));
    EXPECT_EQ(listed[2].toMap().value("bundleIdentifier"), "com.example.alpha");
    // Each entry also carries the simulated process identifier, which is positive.
    EXPECT_GT(listed[2].toMap().value("processIdentifier").toInt(), 0);
}

// A bundle that is installed gets its display name. An identifier with no installed bundle comes
// back unchanged as its own name.
TEST_F(PrivacySurfaceTest, AnApplicationIsNamedByItsInstalledBundleElseByItsIdentifier)
{
    desk.launchServices().install({ .bundleIdentifier = "com.example.preview", .name = "Preview" });
    auto& model = startModel();
    EXPECT_EQ(model.applicationName("com.example.preview"), "Preview");
    EXPECT_EQ(model.applicationName("com.example.gone"), "com.example.gone");
}

TEST_F(PrivacySurfaceTest, TheWorkspaceFolderIsShownInTheFileManager)
{
    auto& model = startModel();
    EXPECT_EQ(model.workspaceFolderPath().toStdString(), model.workspaceFolder().string());
    model.showWorkspaceFolder();
    // Exactly one reveal request, holding exactly one URL.
    ASSERT_EQ(system.desktop.revealed().size(), 1u);
    ASSERT_EQ(system.desktop.revealed()[0].size(), 1u);
    // Both sides are normalised, and a trailing separator is appended to the expected folder. This
    // lets a directory URL whose path ends in a separator still match.
    EXPECT_EQ(std::filesystem::path(system.desktop.revealed()[0][0].path()).lexically_normal(),
        (model.workspaceFolder() / "").lexically_normal());
}

// deleteAllData removes every workspace. The in-memory settings and the stored settings both keep
// the exclusions, enabled adapters and onboarded state.
TEST_F(PrivacySurfaceTest, DeletingAllDataKeepsTheExclusionsAndIntegrations)
{
    app::AppSettings settings;
    settings.onboarded = true;
    settings.excludedBundleIdentifiers = { "com.example.secret" };
    settings.excludedDomains = { "example.com" };
    settings.enabledAdapters = { "finder" };
    storeSettings(settings);
    saveWorkspace("Work");
    auto& model = startModel();
    ASSERT_EQ(model.workspaces()->count(), 1);

    model.deleteAllData();
    // Waits for pending writes so storedSettings reads what deleteAllData saved.
    finishWrites();
    EXPECT_EQ(model.workspaces()->count(), 0);
    for (const auto& record : { model.settingsRecord(), storedSettings() }) {
        EXPECT_EQ(record.excludedBundleIdentifiers, settings.excludedBundleIdentifiers);
        EXPECT_EQ(record.excludedDomains, settings.excludedDomains);
        EXPECT_EQ(record.enabledAdapters, settings.enabledAdapters);
        EXPECT_TRUE(record.onboarded);
    }
}

} // namespace
} // namespace kavelo::testing
