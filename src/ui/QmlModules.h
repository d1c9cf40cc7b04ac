#pragma once

class QQmlEngine;

namespace kavelo::platform {
class Launching;
}

namespace kavelo::ui {

// Makes the static QML modules Kavelo.Theme and Kavelo.Components importable (call once, before
// the first engine loads QML).
void registerQmlModules();

// Prepares `engine` for the interface: the modules' import path and the image providers
// ("symbol", "appicon", "brand"); `launching` (may be null) answers the icon lookups.
void prepareEngine(QQmlEngine& engine, platform::Launching* launching);

} // namespace kavelo::ui
