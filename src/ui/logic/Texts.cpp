/*
 * Formats the one-line English texts for counts, summaries, relative times, window and application
 * labels and addresses. Private helpers join parts with the shared separator and convert sizes to
 * signed counts. count supplies the pluralisation that most of the other texts use. The
 * three-argument relative rebases a date onto the shared clock before the two-argument one formats
 * it.
 */
#include "ui/logic/Texts.h"

#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace kavelo::ui::Texts {

namespace {

constexpr std::string_view separator = " · ";

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts) {
        // The separator goes only after text already built, so there is never a leading separator;
        // an empty first part adds nothing.
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

std::int64_t asCount(std::size_t number)
{
    return static_cast<std::int64_t>(number);
}

} // namespace

std::string count(std::int64_t number, std::string_view word)
{
    std::string text = std::to_string(number);
    text += ' ';
    text += word;
    // Zero and negative numbers also take "s": 0 gives "0 apps" and -1 gives "-1 apps".
    if (number != 1)
        text += 's';
    return text;
}

std::string summary(const WorkspaceSnapshot& snapshot)
{
    // Forwards to the numeric overload, so a snapshot and a list row's counts read identically.
    return summary(asCount(snapshot.applications.size()), asCount(snapshot.windowCount()),
        asCount(snapshot.desktopCount()), asCount(snapshot.tabCount()), asCount(snapshot.folderCount()));
}

std::string summary(
    std::int64_t applications, std::int64_t windows, std::int64_t desktops, std::int64_t tabs, std::int64_t folders)
{
    std::vector<std::string> parts { count(applications, "app"), count(windows, "window") };
    if (desktops > 0)
        parts.push_back(count(desktops, "desktop"));
    if (tabs > 0)
        parts.push_back(count(tabs, "tab"));
    if (folders > 0)
        parts.push_back(count(folders, "folder"));
    return joined(parts);
}

std::string liveSummary(const WorkspaceSnapshot& snapshot)
{
    std::vector<std::string> parts { count(asCount(snapshot.applications.size()), "app"),
        count(asCount(snapshot.windowCount()), "window") };
    // Unlike summary, tabs and folders are left out here.
    if (const auto desktops = snapshot.desktopCount(); desktops > 0)
        parts.push_back(count(asCount(desktops), "desktop"));
    return joined(parts);
}

std::string relative(Timestamp date, Timestamp now)
{
    using namespace std::chrono;
    // Positive for a date in the future, negative for one in the past.
    const auto difference = duration_cast<seconds>(date - now).count();
    const std::int64_t distance = difference < 0 ? -difference : difference;
    // Exactly 60 seconds is already "1 min.", not "just now".
    if (distance < 60)
        return "just now";

    struct Unit {
        std::int64_t seconds;
        std::string_view singular;
        std::string_view plural;
    };
    constexpr std::int64_t day = 86'400;
    constexpr Unit units[] = {
        { 365 * day, "yr.", "yr." },
        { 30 * day, "mo.", "mo." },
        { 7 * day, "wk.", "wk." },
        { day, "day", "days" },
        { 3'600, "hr.", "hr." },
        { 60, "min.", "min." },
    };
    // Units go from largest to smallest, so the first one not exceeding the distance wins. For
    // example, 90,000 seconds gives "1 day", 45 days gives "1 mo." and 400 days gives "1 yr.".
    for (const auto& unit : units) {
        if (distance < unit.seconds)
            continue;
        const std::int64_t number = distance / unit.seconds;
        std::string amount = std::to_string(number) + " " + std::string(number == 1 ? unit.singular : unit.plural);
        return difference < 0 ? amount + " ago" : "in " + amount;
    }
    return "just now"; // not reached: distance is at least a minute here
}

std::string relative(Timestamp date, Timestamp clock, Timestamp now)
{
    // With the clock at 10:00, a date at 10:00:30 and now 10:01, the date is replaced by the clock
    // and reads "just now". A date after now is measured from the clock unchanged.
    return relative(clock < date && date <= now ? clock : date, clock);
}

std::string windowLabel(const WindowSnapshot& window)
{
    std::string text;
    if (window.title)
        text = *window.title;
    else if (window.isFullscreen)
        text = "Full screen";
    else
        text = "Untitled";
    if (window.tabs) {
        text += separator;
        text += std::to_string(window.tabs->size());
        text += " tabs";
    }
    return text;
}

std::string applicationDetail(const ApplicationSnapshot& application)
{
    const auto windows = asCount(application.windows.size());
    const std::string windowPart = count(windows, "window");

    // Addresses are the context's URLs, counted only when the application has a context.
    const std::int64_t addresses = application.context ? asCount(application.context->urlCount()) : 0;
    std::int64_t tabs = 0;
    std::int64_t documents = 0;
    for (const auto& window : application.windows) {
        tabs += window.tabs ? asCount(window.tabs->size()) : 0;
        documents += window.documentURL ? 1 : 0;
    }

    std::string contentPart;
    // Context addresses take precedence over native tabs and documents; the "finder" adapter names
    // them folders, and any other adapter names them tabs.
    if (addresses > 0 && application.context->adapter == "finder")
        contentPart = count(addresses, "folder");
    else if (addresses > 0)
        contentPart = count(addresses, "tab");
    else if (tabs > 0)
        contentPart = std::to_string(tabs) + " tabs";
    else if (documents > 0)
        contentPart = count(documents, "document");
    else
        contentPart = "window only";
    return windowPart + std::string(separator) + contentPart;
}

std::string abbreviatingHome(std::string_view path, std::string_view home)
{
    // Trailing slashes are stripped from the home folder, but a lone "/" is kept so it is rejected
    // below.
    while (home.size() > 1 && home.back() == '/')
        home.remove_suffix(1);
    if (home.empty() || home == "/" || !path.starts_with(home))
        return std::string(path);
    const std::string_view rest = path.substr(home.size());
    // The home folder must end at a path boundary: a home of "/Users/a" does not match
    // "/Users/ab/x".
    if (!rest.empty() && rest.front() != '/')
        return std::string(path);
    // "/Users/a/Doc" with home "/Users/a" becomes "~/Doc", and a path equal to the home folder
    // becomes "~".
    return "~" + std::string(rest);
}

std::string addressText(const Url& url, std::string_view home)
{
    if (url.isFileUrl())
        return abbreviatingHome(url.path(), home);
    // An address without a host falls through to its whole text.
    if (const auto host = url.host(); !host.empty())
        return std::string(host);
    return url.text();
}

std::string lastPathComponent(const Url& url)
{
    const std::string decoded = url.path();
    std::string_view path = decoded;
    // Trailing slashes are trimmed so that "/a/b/" yields "b"; the root or an empty path yields an
    // empty string.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty() || path == "/")
        return {};
    const auto slash = path.rfind('/');
    // A path with no slash is returned whole.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace kavelo::ui::Texts
