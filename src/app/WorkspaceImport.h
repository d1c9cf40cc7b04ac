#pragma once

#include "base/Url.h"
#include "engine/model/Workspace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

// Reading a workspace file that came from another computer or another person, and making it safe
// for this one.
namespace kavelo::app::WorkspaceImport {

// Files larger than this are refused before anything is read.
inline constexpr std::uintmax_t maximumFileSize = std::uintmax_t { 20 } * 1024 * 1024;

// The workspace in the file at `path`, decoded and migrated. Fails (Error) with a description for
// the person: a missing file, something that is not a regular file, a file over 20 MB, a read
// error, or the decoder's error.
Workspace read(const std::filesystem::path& path);

// The application location by bundle identifier on this computer (none when not installed).
using ApplicationLookup = std::function<std::optional<Url>(std::string_view bundleIdentifier)>;

// The record to store for an imported `workspace` named `name`: a new identifier, created and
// updated now, never restored, no clean-slate choice, then made safe (below).
Workspace importedCopy(const Workspace& workspace, std::string name, const ApplicationLookup& lookup);

// Rewrites a workspace for this computer, in place: every application's location is looked up
// again (none when not found); window and tab documents keep only file addresses; the file
// manager's context keeps only file addresses, the browsers' ("chromium", "safari") only http and
// https addresses, any other integration's context goes; context windows left without addresses go,
// and a context left without windows becomes none. Everything else stays as it was.
void sanitize(Workspace& workspace, const ApplicationLookup& lookup);

} // namespace kavelo::app::WorkspaceImport
