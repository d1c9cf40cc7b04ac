#pragma once

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScriptHost.h"

#include <string>
#include <string_view>

// Scenes of the simulated desktop written as JSON, for the application to start on and for tests.
//
// A scene is one object; every key is optional unless marked. Durations are seconds.
//
//   {
//     "trusted": true,                      // accessibility trust
//     "trustPromptGrantsAfter": 2,          // untrusted: the trust prompt grants trust this much later
//     "primaryDisplayName": "Main",         // or "uuid": how the window server names the primary
//     "osVersion": [15, 0, 0],
//     "dock": true,                         // the system's Dock runs (Mission Control adds desktops)
//     "files": ["/Users/me/Documents/Plan.txt"],   // simulated files; the folders above them exist
//     "folders": ["/Users/me/Projects"],    // simulated folders
//     "displays": [                          // the first is the primary, with its frame at (0, 0)
//       {
//         "frame": [[0, 0], [1440, 900]],    // required; global points, origin top left
//         "visibleFrame": [[0, 25], [1440, 805]],  // default: 25 pt menu bar, 70 pt Dock on the primary
//         "scale": 2,
//         "number": 1,                       // display number; default 1, 2, ...
//         "uuid": "37D8832A-2D66-02CA-B9F7-8F30A301B230",  // null: the display has no UUID
//         "desktops": 2,                     // a count, or a list of {"uuid": text}
//         "shownDesktop": 0                  // index of the user desktop shown
//       }
//     ],
//     "applications": [
//       {
//         "pid": 501,                        // default 501, 502, ...
//         "bundleIdentifier": "com.example.Notes",
//         "name": "Notes",
//         "bundleURL": "file:///Applications/Notes.app/",  // default: the installed location
//         "activationPolicy": "regular",     // "accessory", "prohibited"
//         "launchDate": "2026-12-01T09:00:00Z",   // default: the clock's time at loading
//         "responsive": true,
//         "icon": "icons/notes.svg",         // the installed bundle's icon file, relative to the
//                                            // scene file; must exist; needs "installed"
//         "running": true,                   // false: installed only (no pid, date or windows)
//         "installed": {                     // or true for the defaults; default: not installed
//           "launchTime": 0.5, "launchWindows": [ window... + "after", "closeAfter" ],
//           "reopen": "newWindow",           // "nothing", "newInstance"
//           "reopenTime": 0.1, "reopenWindow": { window... + "after" },
//           "documentTime": 0.4,             // the file manager's document windows show folders
//           "quit": "quits",                 // "refuses", "staysWithUnsavedChanges"
//           "quitTime": 0.2, "refusesHide": false
//         },
//         "windows": [
//           {
//             "frame": [[100, 120], [800, 600]],   // required; global points
//             "title": "Todo",
//             "subrole": "AXStandardWindow",  // null: the window has none
//             "document": "file:///Users/me/todo.txt",
//             "minimized": false,
//             "fullscreen": false,           // true: on a new full-screen space of its display
//             "display": 0,                  // index; with "desktop", which desktop holds it
//             "desktop": 1,                  // index among the display's user desktops
//             "layer": 0,
//             "tags": 1, "attributes": 2,    // the window server's masks
//             "number": 100, "elementID": 1,
//             // At most one of these, each needing the script host:
//             "folder": "/Users/me/Projects",             // a file-manager window showing it
//             "browser": {"tabs": ["https://a.test/"], "activeTab": 0, "mode": "normal"},
//                                                         // Chromium family; "incognito", "unreadable"
//             "safari": {"tabs": ["https://a.test/"], "currentTab": 0, "kind": "normal"}
//                                                         // "private", "locked", "hiddenToolbar",
//                                                         // "otherLanguage", "loading"
//           }
//         ]
//       }
//     ]
//   }
//
// Without "display" and "desktop" a window goes to the shown desktop of the display holding its
// frame's centre; launch and reopen windows take no "display", "desktop", "minimized" or
// "fullscreen" (they appear where their frame is). Anything malformed throws kavelo::Error (domain
// Decoding) naming the place. The script host (and the desktop) must outlive what the scene
// installs: launch windows of browsers and the file manager are made through it.
namespace kavelo::sim::Scene {

// A scene without file-manager, browser or Safari windows.
void load(SimDesktop& desktop, std::string_view json, const std::string& baseDirectory = ".");
void loadFile(SimDesktop& desktop, const std::string& path);
// Any scene; the windows are made through the host (on its desktop).
void load(SimScriptHost& host, std::string_view json, const std::string& baseDirectory = ".");
void loadFile(SimScriptHost& host, const std::string& path);

} // namespace kavelo::sim::Scene
