#pragma once

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace kavelo::sim {
class SimDesktop;
}

namespace kavelo::simview {

// Opens the simulated desktop's own window (module Kavelo.SimView) on `engine`: every display side
// by side with the windows of the desktop it shows, tabs for its desktops, the running
// applications, and the Scramble button. It follows the desktop live. The window owns its model;
// the desktop must outlive it. Nothing (and the engine's warnings) when the window cannot be made.
std::unique_ptr<QQuickWindow> showDesktopWindow(QQmlEngine& engine, sim::SimDesktop& desktop);

} // namespace kavelo::simview
