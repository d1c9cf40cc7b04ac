// Workspaces for the benchmarks and the start-up measurement, made up the same way on every run
// (the random generator is seeded by the caller).
#pragma once

#include "engine/model/Workspace.h"

#include <random>
#include <string>

namespace kavelo::bench {

// An address the benchmark knows to be valid (aborts otherwise).
Url url(const std::string& text);

// A workspace as a capture makes it: two displays, four desktops, eight applications with 30
// windows between them, documents, browser tabs and file-manager folders.
Workspace capturedWorkspace(int number, std::mt19937& random);

// A lighter workspace as the library window shows it: one display, four to eight of eight
// applications (a different set for neighbouring numbers) with one to four windows each, named
// "Project N", every third one restored before.
Workspace libraryWorkspace(int number);

} // namespace kavelo::bench
