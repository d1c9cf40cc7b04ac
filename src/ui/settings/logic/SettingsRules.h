#pragma once

#include "app/controllers/LoginItemController.h"
#include "app/controllers/ShortcutRecording.h"
#include "app/records/Shortcut.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings screen's decisions as plain functions: what the shortcut recorder does with a key,
// the form an excluded website is stored in, the rows' texts and enabled states, the orders of the
// lists.
namespace kavelo::ui::SettingsRules {

// What a recording shortcut recorder does with one key press.
enum class RecorderOutcome {
    // Delete without ⌘, ⌥ or ⌃: the action's default.
    useDefault,
    // Escape: the shortcut stays as it is.
    cancel,
    // A combination the action takes.
    accept,
    // No combination, a reserved one or the other action's: the beep, and the recorder records on.
    refuse,
    // A modifier key alone: nothing yet, the recorder waits for the key it goes with.
    wait,
};

struct RecorderStep {
    RecorderOutcome outcome = RecorderOutcome::wait;
    // The shortcut to store (useDefault and accept).
    std::optional<app::Shortcut> shortcut;
    // Why a refused combination cannot be taken, when a person can be told ("Already used for
    // Open switcher"); empty for the refusals the beep alone answers.
    std::string reason = {};
};

// Combinations that would take a common command from every program: Ctrl (⌘) with C, V, X, Z,
// A, Q, W, Tab or Space; Alt with Tab or F4; Ctrl+Alt with F1-F12, Delete or Backspace. Shift
// held as well does not make them free.
bool isReserved(const app::Shortcut& shortcut);

// Whether two shortcuts are the same keys (the label does not count).
bool sameKeys(const app::Shortcut& a, const app::Shortcut& b);

// The recorder's key handling. `qtKey` and `qtModifiers` are the Qt key event's; `defaultShortcut`
// is what Delete restores; `other` is the other action and `otherAction` the shortcut it has now.
RecorderStep recorderStep(int qtKey, std::uint32_t qtModifiers, const app::Shortcut& defaultShortcut,
    app::HotKeyAction other, const app::Shortcut& otherAction);

// The host an entry of the website field stands for, in the form capture compares (lower case,
// an internationalised name in its ASCII form, one trailing dot dropped); none when it stands for
// no host. A leading http or https scheme, a path, user information and a port are dropped.
std::optional<std::string> normalizedDomain(std::string_view text);

// The login row.
using LoginStatus = app::LoginItemController::Status;
std::string loginSubtitle(LoginStatus status, std::string_view errorMessage);
bool loginSwitchOn(LoginStatus status);
bool loginNeedsApproval(LoginStatus status);

// The update row: one of the ready, available or plain forms. A build without an update feed has
// the plain form, its button disabled, and says why in the subtitle and the button's tooltip.
struct UpdateRow {
    std::string title;
    std::string subtitle; // empty: none
    std::string button;
    bool buttonEnabled = false;
    // The button installs and relaunches (else it checks for updates).
    bool relaunches = false;
    std::string help; // the button's tooltip; empty: none
};
UpdateRow updateRow(std::optional<std::string_view> readyVersion, std::optional<std::string_view> availableVersion,
    bool canRelaunchForUpdate, bool canCheckForUpdates, bool hasFeed);

// The rest of the "Updates" group, which follows whether the build has an update feed: the
// automatic-updates row's subtitle and whether its switch can be used, and the group's footer.
struct UpdatesGroup {
    std::string automaticSubtitle;
    bool automaticEnabled = false;
    std::string footer;
};
UpdatesGroup updatesGroup(bool hasFeed);

// A list shown in ascending order: by character codes after canonical composition, case-sensitive.
std::vector<std::string> ascending(std::vector<std::string> texts);

// One running application as the "Exclude a running app…" menu lists it.
struct RunningApp {
    std::int32_t processIdentifier = 0;
    std::string bundleIdentifier;
    std::optional<std::string> localizedName;

    // The item's title: the name, else the bundle identifier.
    std::string title() const { return localizedName.value_or(bundleIdentifier); }
};
// The menu's order: a stable sort by name, an application without one counting as "".
std::vector<RunningApp> menuOrder(std::vector<RunningApp> applications);

// The settings screen's panes, in the picker's order, with their titles.
enum class Pane { general, integrations, privacy, about };
inline constexpr Pane allPanes[] { Pane::general, Pane::integrations, Pane::privacy, Pane::about };
std::string_view paneTitle(Pane pane);
// Exactly one of the four titles (case matters); none for any other text.
std::optional<Pane> paneFromTitle(std::string_view title);

} // namespace kavelo::ui::SettingsRules
