#pragma once

// The fixture of the view tests that need the program's shell: the real QML of the shell's
// modules with the real model on the simulated desktop, offscreen, driven by clicks and keys.
#include "support/AppScene.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/support/QmlHarness.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace kavelo::testing {

class ShellSceneTest : public ::testing::Test, public AppScene {
protected:
    ShellSceneTest() { ui::registerShellModules(); }
    ~ShellSceneTest() override
    {
        views.reset();
        test::QmlHarness::quietRenderThreads();
        if (shell)
            shell->closeAll();
        model.reset();
    }

    // The item named `name` in the loaded view's window, delegates and popups included.
    QQuickItem* find(const QString& name) { return test::QmlHarness::findIn(views->window(), name); }

    void onboard(bool onboarded = true)
    {
        app::AppSettings settings;
        settings.onboarded = onboarded;
        storeSettings(settings);
    }

    // The model with the shell as its views.
    app::AppModel& startShell()
    {
        shell = std::make_unique<ui::Shell>(harness.engine(), dock);
        model = std::make_unique<app::AppModel>(executor, system.services(), data.path(), *shell);
        shell->setModel(model.get());
        return *model;
    }

    // Saves what is open now as `name` through the model.
    app::WorkspaceRef saveCurrent(const std::string& name)
    {
        model->beginCapture();
        runFor(std::chrono::seconds(1));
        EXPECT_NE(model->draft(), nullptr);
        model->draft()->setName(QString::fromStdString(name));
        model->commit(model->draft());
        return listed(name);
    }

    QQuickItem* loadView(const QString& uri, const QString& type, QSize size)
    {
        return views->load(uri, type, { { "model", QVariant::fromValue(model.get()) } }, size, true);
    }

    // With KAVELO_SCREENSHOT_DIR set (scripts/screenshots), saves the window's picture there.
    static void screenshot(QQuickWindow& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(400); // animations settle
        QDir().mkpath(folder);
        EXPECT_TRUE(window.grabWindow().save(QDir(folder).filePath(name + ".png")));
    }

    static QQuickItem* findItem(QQuickWindow& window, const QString& name)
    {
        return test::QmlHarness::findIn(&window, name);
    }

    // Types `text` into the view's window, key by key.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(views->window(), *c);
    }

    // Lets the model's time and the event loop both move on.
    void pump(std::chrono::milliseconds time = std::chrono::milliseconds(100))
    {
        runFor(time);
        test::QmlHarness::wait(20);
    }

    test::QmlHarness harness;
    // The icons as the program finds them: through the desktop's installed applications.
    std::unique_ptr<test::QmlHarness> views = std::make_unique<test::QmlHarness>(&desk.launching());
    ui::DockPresence dock;
    std::unique_ptr<ui::Shell> shell;
};

} // namespace kavelo::testing
