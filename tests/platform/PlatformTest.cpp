/*
 * Checks the process-wide platform switch and what is built on it: installing a platform for a
 * scope, the neutral answers of the absent platform, typed symbol lookup and the logger's
 * redaction and output.
 */
#include "platform/Platform.h"
#include "platform/Logger.h"
#include "platform/PrivateFunctions.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::platform;

TEST(Platform, ScopedInstallationChangesTheGenerationBothWays)
{
    sim::SimDesktop desk;
    const auto before = generation();
    // With nothing installed, current() is the absent platform; both installing and removing a
    // ScopedPlatform change generation().
    EXPECT_EQ(&current(), &absent());
    {
        ScopedPlatform installed(desk);
        EXPECT_EQ(&current(), &desk);
        EXPECT_NE(generation(), before);
    }
    EXPECT_EQ(&current(), &absent());
    EXPECT_NE(generation(), before);
}

TEST(Platform, AbsentPlatformAnswersNeutrally)
{
    auto& p = absent();
    EXPECT_FALSE(p.accessibility().isProcessTrusted());
    // Attribute reads on the absent platform fail with APIDisabled.
    EXPECT_EQ(p.accessibility().copyAttributeValue(AXUIElement(1), "AXTitle").error, AXError::APIDisabled);
    EXPECT_FALSE(p.loader().dlopen("/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight", 1));
    EXPECT_FALSE(p.coreGraphics().CGWindowListCopyWindowInfo(0, 0));
    EXPECT_TRUE(p.screens().screens().empty());
    EXPECT_TRUE(p.applications().runningApplications().empty());
    EXPECT_FALSE(p.objectRuntime().objc_lookUpClass("NSObject"));
}

TEST(Platform, TypedLookupChecksTheSignature)
{
    sim::SimDesktop desk;
    auto& loader = desk.loader();
    const auto skyLight = loader.dlopen(sim::skyLightPath, DynamicLoader::RTLD_LAZY);
    ASSERT_TRUE(skyLight);
    EXPECT_TRUE(dlsym<fn::SLSMainConnectionID>(loader, *skyLight));
    // Looked up by exact name, in the framework that holds it.
    EXPECT_FALSE(dlsym<fn::AXUIElementGetWindow>(loader, *skyLight));

    desk.registerSymbol(sim::skyLightPath, "SLSMainConnectionID", std::function<std::int64_t()>([] { return 1; }));
    // The symbol is now registered as std::function<std::int64_t()>, which does not match
    // fn::SLSMainConnectionID, so the typed lookup refuses it.
    EXPECT_FALSE(dlsym<fn::SLSMainConnectionID>(loader, *skyLight));

    desk.removeSymbol("SLSMainConnectionID");
    EXPECT_FALSE(dlsym<fn::SLSMainConnectionID>(loader, *skyLight));
    desk.setFrameworkAvailable(sim::skyLightPath, false);
    // With the framework marked unavailable, dlopen itself fails.
    EXPECT_FALSE(loader.dlopen(sim::skyLightPath, DynamicLoader::RTLD_LAZY));
}

TEST(Logger, RedactsPrivateValuesAndGoesToTheInstalledLog)
{
    sim::SimDesktop desk;
    ScopedPlatform installed(desk);
    const Logger log("com.kavelo.Kavelo", "restore");
    log.info({ "Placed ", Logger::publicValue("Notes"), " window ", Logger::privateValue("Secret plan"), " in ", 0.25,
        " s, ", 3, " tries" });
    log.error({ "Failed" });
    ASSERT_EQ(desk.logRecords().size(), 2u);
    // The line is subsystem:category level: message; the private value prints as <private>, public
    // values and numbers as given.
    EXPECT_EQ(desk.logRecords()[0].line(),
        "com.kavelo.Kavelo:restore info: Placed Notes window <private> in 0.25 s, 3 tries");
    EXPECT_EQ(desk.logRecords()[1].level, LogLevel::Error);
}
