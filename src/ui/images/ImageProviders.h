#pragma once

class QQmlEngine;

namespace kavelo::platform {
class Launching;
}

namespace kavelo::ui {

class AppIconProvider;

// Adds the interface's image providers to `engine` (which owns them): "symbol", "appicon" and
// "brand". `launching` (may be null) answers where applications are and which icon they carry.
void installImageProviders(QQmlEngine& engine, platform::Launching* launching);

// The engine's application-icon provider (for painted items that draw icons themselves), or null.
AppIconProvider* appIconProvider(QQmlEngine* engine);

} // namespace kavelo::ui
