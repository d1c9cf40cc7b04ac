#pragma once

#include "app/AppSettings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo::app {

class RestoreRun;

// Whether the program shows in the Dock and the application switcher.
enum class ActivationPolicy { regular, accessory };

// What the model asks of the views. The program's views implement it with their windows, panels
// and file dialogs; tests answer directly. Every call comes on the main thread and returns at
// once, except the two location questions, which wait for the person's answer.
class ViewHooks {
public:
    virtual ~ViewHooks() = default;

    // Activates the program and brings the main window to the active desktop and the front;
    // opens a new main window when there is none. True when an open main window was found.
    virtual bool openMainWindow() = 0;
    // Shows the floating restore panel ("restore") over `run`, replacing one already open, and
    // calls `shown` once the panel has drawn its first frame (or a moment later at most; at once
    // where there is no panel to draw). Main thread only.
    virtual void showRestorePanel(RestoreRun& run, std::function<void()> shown) = 0;
    // Closes the floating restore panel; nothing when none is open.
    virtual void closeRestorePanel() = 0;
    // Closes the switcher panel when it is visible, otherwise shows it.
    virtual void toggleSwitcher() = 0;
    virtual void applyAppearance(Appearance appearance) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // The save panel for an export, proposing `proposedName`; none when the person cancels.
    virtual std::optional<std::filesystem::path> chooseSaveLocation(const std::string& proposedName) = 0;
    // The open panel for an import (one JSON file); none when the person cancels.
    virtual std::optional<std::filesystem::path> chooseOpenLocation() = 0;
};

} // namespace kavelo::app
