// View hooks that show nothing, for benchmarks of the application model without its windows.
#pragma once

#include "app/ViewHooks.h"

namespace kavelo::bench {

class NoViews final : public app::ViewHooks {
public:
    bool openMainWindow() override { return true; }
    void showRestorePanel(app::RestoreRun&, std::function<void()> shown) override { shown(); }
    void closeRestorePanel() override { }
    void toggleSwitcher() override { }
    void applyAppearance(app::Appearance) override { }
    void setActivationPolicy(app::ActivationPolicy) override { }
    std::optional<std::filesystem::path> chooseSaveLocation(const std::string&) override { return std::nullopt; }
    std::optional<std::filesystem::path> chooseOpenLocation() override { return std::nullopt; }
};

} // namespace kavelo::bench
