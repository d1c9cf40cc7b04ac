/*
 * Holds the settings screen's rules as functions over std types, with Qt used for key names,
 * Unicode composition and URL parsing. recorderStep turns a Qt key press into a key-down event
 * through ShortcutRecording. It then decides in a fixed order: modifier alone, Escape, Delete,
 * unmappable or reserved combinations, then a collision with the other action's shortcut. The text
 * and order functions return new values and share no state.
 */
#include "ui/settings/logic/SettingsRules.h"

#include "platform/system/HotKeyService.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <Qt>

#include <algorithm>
#include <array>
#include <utility>

namespace kavelo::ui::SettingsRules {

namespace {

using namespace platform::HotKeyModifier;

constexpr std::uint32_t deleteKey = 51; // Backspace on a PC keyboard
constexpr std::uint32_t forwardDeleteKey = 117;
constexpr std::uint32_t escapeKey = 53;
constexpr std::uint32_t tabKey = 48;
constexpr std::uint32_t spaceKey = 49;
constexpr std::uint32_t f4Key = 118;
// Checked only with ⌘⌥ held; Alt+F4 is tested separately through f4Key.
constexpr std::array<std::uint32_t, 12> functionKeys { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111 };
// C, V, X, Z, A, Q, W, Tab, Space.
constexpr std::array<std::uint32_t, 9> commandKeys { 8, 9, 7, 6, 0, 12, 13, tabKey, spaceKey };

// A linear search, which is enough for arrays of 9 and 12 keys.
template <std::size_t N> bool contains(const std::array<std::uint32_t, N>& keys, std::uint32_t key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// Canonical composition makes a decomposed "e" plus combining accent compare as the single
// precomposed "é".
std::string composed(const std::string& text)
{
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

} // namespace

bool isReserved(const app::Shortcut& shortcut)
{
    // Shift is masked out, and the rest must match exactly: ⇧⌘C is reserved, but ⌃⌘C is not.
    const std::uint32_t held = shortcut.modifiers & (cmdKey | optionKey | controlKey);
    const std::uint32_t key = shortcut.keyCode;
    if (held == cmdKey)
        return contains(commandKeys, key);
    if (held == optionKey)
        return key == tabKey || key == f4Key;
    if (held == (cmdKey | optionKey))
        return contains(functionKeys, key) || key == deleteKey || key == forwardDeleteKey;
    return false;
}

bool sameKeys(const app::Shortcut& a, const app::Shortcut& b)
{
    return app::ShortcutRecording::sameKeys(a, b);
}

RecorderStep recorderStep(int qtKey, std::uint32_t qtModifiers, const app::Shortcut& defaultShortcut,
    app::HotKeyAction other, const app::Shortcut& otherAction)
{
    // Tested before conversion, so a modifier pressed alone waits rather than being refused.
    if (isModifierKey(qtKey))
        return { RecorderOutcome::wait, std::nullopt };
    // Escape is tested as a Qt key and again as the converted key code, so either form cancels
    // whatever modifiers are held.
    if (qtKey == Qt::Key_Escape)
        return { RecorderOutcome::cancel, std::nullopt };
    const auto event = app::ShortcutRecording::keyDownFromQt(qtKey, qtModifiers);
    // A key keyDownFromQt cannot map is refused with no reason: the beep alone.
    if (!event)
        return { RecorderOutcome::refuse, std::nullopt };
    if (event->keyCode == escapeKey)
        return { RecorderOutcome::cancel, std::nullopt };
    // Shift is outside the mask, so ⇧Delete also restores the default, which is still checked
    // against the other action's shortcut.
    if (event->keyCode == deleteKey && (event->modifiers & (cmdKey | optionKey | controlKey)) == 0) {
        if (auto reason = app::ShortcutRecording::collision(defaultShortcut, other, otherAction))
            return { RecorderOutcome::refuse, std::nullopt, std::move(*reason) };
        return { RecorderOutcome::useDefault, defaultShortcut };
    }
    auto shortcut = app::ShortcutRecording::fromKeyDown(*event);
    // Reserved combinations get no reason text, only the beep.
    if (!shortcut || isReserved(*shortcut))
        return { RecorderOutcome::refuse, std::nullopt };
    if (auto reason = app::ShortcutRecording::collision(*shortcut, other, otherAction))
        return { RecorderOutcome::refuse, std::nullopt, std::move(*reason) };
    return { RecorderOutcome::accept, std::move(shortcut) };
}

std::optional<std::string> normalizedDomain(std::string_view text)
{
    QString entry = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().trimmed();
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    entry.remove(scheme);
    const QStringList pieces = entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString piece = pieces.isEmpty() ? QString() : pieces.first();
    // StrictMode makes a malformed authority fail isValid, which gives no host.
    const QUrl url(QStringLiteral("https://") + piece, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // The encoded host is the ASCII (punycode) form of an internationalised name.
    QString host = url.host(QUrl::FullyEncoded).toLower();
    // Only one dot is chopped: "example.com." becomes "example.com".
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // An empty entry, or one whose piece has no host, ends here with none.
    if (host.isEmpty())
        return std::nullopt;
    return host.toStdString();
}

std::string loginSubtitle(LoginStatus status, std::string_view errorMessage)
{
    // A non-empty error message replaces the text for every status.
    if (!errorMessage.empty())
        return std::string(errorMessage);
    if (status == LoginStatus::RequiresApproval)
        return "Allow Kavelo in System Settings to finish enabling this.";
    return "Keep Kavelo handy in the tray after you log in.";
}

bool loginSwitchOn(LoginStatus status)
{
    // A login waiting for approval already shows the switch on.
    return status == LoginStatus::Enabled || status == LoginStatus::RequiresApproval;
}

bool loginNeedsApproval(LoginStatus status)
{
    return status == LoginStatus::RequiresApproval;
}

UpdateRow updateRow(std::optional<std::string_view> readyVersion, std::optional<std::string_view> availableVersion,
    bool canRelaunchForUpdate, bool canCheckForUpdates, bool hasFeed)
{
    // A ready version wins over an available one, which wins over the no-feed and plain forms;
    // only the ready form relaunches.
    if (readyVersion) {
        return { "Version " + std::string(*readyVersion) + " is ready",
            canRelaunchForUpdate ? "Relaunch now, or keep working and quit later."
                                 : "Finish your capture or restore before relaunching.",
            "Relaunch to Update", canRelaunchForUpdate, true, {} };
    }
    if (availableVersion)
        return { "Version " + std::string(*availableVersion) + " is available", {}, "View Update…", canCheckForUpdates,
            false, {} };
    // Without a feed the button is always disabled, whatever canCheckForUpdates says.
    if (!hasFeed) {
        return { "Software update", "This build has no update feed, so it cannot check.", "Check for Updates…", false,
            false, "This build has no update feed" };
    }
    return { "Software update", {}, "Check for Updates…", canCheckForUpdates, false, {} };
}

UpdatesGroup updatesGroup(bool hasFeed)
{
    // The tray sentence ends both footers.
    constexpr std::string_view tray = "Closing a window keeps Kavelo running in the tray.";
    if (!hasFeed) {
        return { "Off: this build has no update feed.", false,
            "This build cannot tell you when a newer version is out; install new versions with your system's "
            "package manager. "
                + std::string(tray) };
    }
    return { "Check hourly for a newer version of Kavelo.", true,
        "Kavelo tells you when a newer version is out; download and install it with your system's package manager. "
            + std::string(tray) };
}

std::vector<std::string> ascending(std::vector<std::string> texts)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    // Each pair keeps the composed text as its sort key and the original text for the output, so
    // the output text is left uncomposed.
    for (auto& text : texts)
        keyed.emplace_back(composed(text), std::move(text));
    // std::string compares by code unit, so uppercase comes before lowercase ("B" before "a"); the
    // stable sort keeps texts with equal keys in input order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, text] : keyed)
        out.push_back(std::move(text));
    return out;
}

std::vector<RunningApp> menuOrder(std::vector<RunningApp> applications)
{
    std::stable_sort(applications.begin(), applications.end(), [](const RunningApp& a, const RunningApp& b) {
        // Composition is redone on each comparison; a missing name counts as "", so unnamed
        // applications come first in their input order.
        return composed(a.localizedName.value_or("")) < composed(b.localizedName.value_or(""));
    });
    return applications;
}

std::string_view paneTitle(Pane pane)
{
    switch (pane) {
    case Pane::general:
        return "General";
    case Pane::integrations:
        return "Integrations";
    case Pane::privacy:
        return "Privacy";
    case Pane::about:
        return "About";
    }
    // Reached only for a value outside the four enumerators.
    return "General";
}

std::optional<Pane> paneFromTitle(std::string_view title)
{
    for (const auto pane : allPanes) {
        // An exact comparison, so "general" matches no pane.
        if (paneTitle(pane) == title)
            return pane;
    }
    return std::nullopt;
}

} // namespace kavelo::ui::SettingsRules
