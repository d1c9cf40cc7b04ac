#pragma once

#include "engine/adapters/ScriptWindow.h"
#include "engine/model/AppContext.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavelo {

// What an integration's capture read for one application, and what the capture must do with the
// application's windows. A default-made result is empty: no context, no exclusions, no
// restriction, no notes, no failure.
struct AdapterCaptureResult {
    std::optional<AppContext> context; // none when nothing was read
    std::set<std::int64_t> excludedWindowIndices; // window indices the capture leaves out
    std::optional<std::string> failure; // a sentence that says why the work could not be done
    // When present, the capture keeps only the windows whose live window has one of these window
    // server numbers; none means no restriction.
    std::optional<std::set<std::uint32_t>> includedWindowIDs;
    std::vector<std::string> notes; // added to the snapshot's notes as they are
    // Present when the context windows are numbered by the application's scripting interface
    // (`sourceWindowIndex` is a ScriptWindow::number, not a window index): every window the
    // script listed. The capture pairs them with the application's windows, gives paired context
    // windows the window's index and unpaired ones none, leaves out the windows paired with a
    // script window that may be private, and, when such a script window cannot be paired, keeps
    // only the windows paired with script windows that are not private.
    std::optional<std::vector<ScriptWindow>> scriptWindows;
    // Present when the integration could not tell which of the application's windows are private
    // (its script was refused, timed out, ...): the capture keeps every window with its frame,
    // desktop and state, but without title or document, and takes no context. The text is the
    // cause, as it ends a sentence ("automation was refused").
    std::optional<std::string> privacyUnverified;

    AdapterCaptureResult() = default;
    // Note the argument order: it differs from the field order.
    AdapterCaptureResult(std::optional<AppContext> context, std::set<std::int64_t> excludedWindowIndices,
        std::optional<std::set<std::uint32_t>> includedWindowIDs, std::vector<std::string> notes,
        std::optional<std::string> failure)
        : context(std::move(context))
        , excludedWindowIndices(std::move(excludedWindowIndices))
        , failure(std::move(failure))
        , includedWindowIDs(std::move(includedWindowIDs))
        , notes(std::move(notes))
    {
    }

    friend bool operator==(const AdapterCaptureResult&, const AdapterCaptureResult&) = default;
};

} // namespace kavelo
