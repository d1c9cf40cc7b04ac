#pragma once

class QQmlEngine;

namespace kavelo::platform {
class Launching;
}

namespace kavelo::ui {

// Links the type registrations of every module below into the program (see keepQmlModule; for
// engines prepared otherwise, such as a test harness's).
void registerShellModules();

// Makes every QML module of the interface importable (Kavelo.Theme, Kavelo.Components,
// Kavelo.Model, Kavelo.Shell and the views' modules) and prepares `engine` for them: the import
// path and the image providers; `launching` (may be null) answers the icon lookups.
void prepareShellEngine(QQmlEngine& engine, platform::Launching* launching);

} // namespace kavelo::ui
