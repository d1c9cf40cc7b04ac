#pragma once

#include "platform/sim/SimDesktop.h"

#include <string>
#include <string_view>

// Scenes of the simulated desktop written as JSON, for the application to start on and for tests.
//
// A scene is one object; every key is optional unless marked:
//
//   {
//     "trusted": true,                      // accessibility trust
//     "primaryDisplayName": "Main",         // or "uuid": how the window server names the primary
//     "osVersion": [15, 0, 0],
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
//         "bundleURL": "file:///Applications/Notes.app/",
//         "activationPolicy": "regular",     // "accessory", "prohibited"
//         "launchDate": "2026-12-01T09:00:00Z",   // default: the clock's time at loading
//         "responsive": true,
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
//             "number": 100, "elementID": 1
//           }
//         ]
//       }
//     ]
//   }
//
// Without "display" and "desktop" a window goes to the shown desktop of the display holding its
// frame's centre. Anything malformed throws kavelo::Error (domain Decoding) naming the place.
namespace kavelo::sim::Scene {

void load(SimDesktop& desktop, std::string_view json);
void loadFile(SimDesktop& desktop, const std::string& path);

} // namespace kavelo::sim::Scene
