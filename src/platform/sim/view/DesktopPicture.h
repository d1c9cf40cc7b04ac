#pragma once

#include "base/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavelo::sim {
class SimDesktop;
}

namespace kavelo::simview {

// What the simulated desktop's window shows, read from the desktop in one go: plain values, so a
// view can tell whether anything it shows changed by comparing two of them.

struct WindowPicture {
    std::uint32_t number = 0;
    std::int32_t pid = 0;
    std::string application; // the application's name
    std::string title;
    Rect frame; // global points, top left
    bool minimized = false;
    bool fullscreen = false; // on a full-screen space
    bool hidden = false; // its application is hidden: the window is not on screen

    friend bool operator==(const WindowPicture&, const WindowPicture&) = default;
};

struct SpacePicture {
    std::uint64_t id = 0;
    std::string label; // "Desktop 2", or the application a full-screen space shows
    bool fullscreen = false;
    bool shown = false;

    friend bool operator==(const SpacePicture&, const SpacePicture&) = default;
};

struct DisplayPicture {
    std::uint32_t number = 0;
    Rect frame;
    Rect visibleFrame;
    std::vector<SpacePicture> spaces; // in Mission Control order
    std::vector<WindowPicture> windows; // of the shown space, back to front

    friend bool operator==(const DisplayPicture&, const DisplayPicture&) = default;
};

struct ApplicationPicture {
    std::int32_t pid = 0;
    std::string name;
    std::string bundleIdentifier;
    int windows = 0;
    bool hidden = false;

    friend bool operator==(const ApplicationPicture&, const ApplicationPicture&) = default;
};

struct DesktopPicture {
    std::vector<DisplayPicture> displays; // in screen order, the primary first
    std::vector<ApplicationPicture> applications; // the running regular applications, in launch order
    bool trusted = false;
    bool trustSettingsShown = false; // System Settings has shown its accessibility page

    // Reads the desktop as it is (without settling it).
    static DesktopPicture read(sim::SimDesktop& desktop);

    friend bool operator==(const DesktopPicture&, const DesktopPicture&) = default;
};

} // namespace kavelo::simview
