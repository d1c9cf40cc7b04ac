#pragma once

class QQmlEngine;

namespace kavelo::platform {
class Launching;
}

namespace kavelo::ui {

// Makes the static QML modules Kavelo.Theme, Kavelo.Model and Kavelo.Components importable (call
// once, before the first engine loads QML).
void registerQmlModules();

// Keeps a QML module's type registration (`qml_register_types_<uri>`, made with the module's
// library) linked into the program: the module registers itself with it, and its types are
// registered when it is first imported. The modules have no plugins: Qt parses the metadata of
// every static plugin of a program for each lookup of each of its plugin loaders (the
// accessibility of Qt Quick looks one up for each new type of item), and a module's types need none.
void keepQmlModule(void (*registration)());

// Prepares `engine` for the interface: the modules' import path and the image providers
// ("symbol", "appicon", "brand"); `launching` (may be null) answers the icon lookups.
void prepareEngine(QQmlEngine& engine, platform::Launching* launching);

} // namespace kavelo::ui
