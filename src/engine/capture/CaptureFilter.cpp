/*
 * Builds the string keys that name windows and context addresses in a reviewed capture, and
 * filters snapshots with them. apply copies the snapshot and passes each kept application through
 * filtered, which drops the excluded windows first and then trims the context to match.
 * removingDomains is separate: it normalises the typed domains once through comparableName, then
 * tests each address through isExcluded, which sends the host through the same decoding and
 * normalisation so both sides meet in one form. No state is kept between calls.
 */
#include "engine/capture/CaptureFilter.h"

#include "base/PercentEncoding.h"
#include "base/Utf8.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace kavelo::CaptureFilter {

namespace {

bool isAscii(const QString& text)
{
    // Compares UTF-16 code units, so any character outside ASCII, surrogate pairs included, makes
    // the text non-ASCII.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The one form in which excluded domains and hosts are compared: lower case, trimmed,
// internationalised names in their ASCII form, without one trailing dot.
std::string comparableName(std::string_view text)
{
    const QString lowered = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().trimmed();
    std::string name;
    if (isAscii(lowered)) {
        name = lowered.toStdString();
    } else {
        // When toAce gives nothing, the lowered text is kept as it is, so a name that cannot be
        // converted is still compared.
        const QByteArray ace = QUrl::toAce(lowered);
        name = ace.isEmpty() ? lowered.toStdString() : ace.toLower().toStdString();
    }
    // Only one dot goes: "example.com.." becomes "example.com." and no longer equals
    // "example.com".
    if (name.ends_with('.'))
        name.pop_back();
    return name;
}

// The host percent-decoded when that gives printable UTF-8; otherwise as written.
std::string decodedHost(std::string_view host)
{
    // For example, "ex%61mple.com" decodes to "example.com".
    std::string decoded = PercentEncoding::decode(host);
    const bool printable = std::none_of(decoded.begin(), decoded.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x21 include the space, so "a%20b.com" is kept as written.
        return byte < 0x21 || byte == 0x7F;
    });
    // Invalid UTF-8, such as a lone "%FF", also falls back to the host as written.
    if (!printable || !Utf8::isValid(decoded))
        return std::string(host);
    return decoded;
}

bool isExcluded(const Url& url, const std::vector<std::string>& domains)
{
    const std::string_view host = url.host();
    if (host.empty())
        return false;
    const std::string name = comparableName(decodedHost(host));
    // A host that normalises to nothing is kept.
    if (name.empty())
        return false;
    for (const std::string& domain : domains) {
        if (name == domain)
            return true;
        // The dot check stops partial labels from matching: with domain "example.com",
        // "mail.example.com" has '.' at position 16 - 11 - 1 = 4 and matches, while
        // "badexample.com" has 'd' there and does not.
        if (name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

} // namespace

std::string windowKey(std::string_view bundleIdentifier, std::int64_t index)
{
    // For example, "com.example.App#window#3".
    return std::string(bundleIdentifier) + "#window#" + std::to_string(index);
}

std::string contextURLKey(std::string_view bundleIdentifier, std::int64_t sourceWindowIndex, std::int64_t urlIndex)
{
    return std::string(bundleIdentifier) + "#context#" + std::to_string(sourceWindowIndex) + "#"
        + std::to_string(urlIndex);
}

std::string positionalContextURLKey(std::string_view bundleIdentifier, std::int64_t position, std::int64_t urlIndex)
{
    return std::string(bundleIdentifier) + "#context#@" + std::to_string(position) + "#" + std::to_string(urlIndex);
}

std::string contextURLKey(
    std::string_view bundleIdentifier, const ContextWindow& window, std::int64_t position, std::int64_t urlIndex)
{
    if (window.sourceWindowIndex)
        return contextURLKey(bundleIdentifier, *window.sourceWindowIndex, urlIndex);
    // Used only when the context window names no application window, for example
    // "com.example.App#context#@2#0".
    return positionalContextURLKey(bundleIdentifier, position, urlIndex);
}

namespace {

ApplicationSnapshot filtered(
    const ApplicationSnapshot& application, const KeySet& excludedWindows, const KeySet& excludedContextURLs)
{
    const std::string& bundle = application.bundleIdentifier;
    // Window keys are turned into indices first, because context windows refer to windows by
    // index.
    std::unordered_set<std::int64_t> excludedIndices;
    for (const WindowSnapshot& window : application.windows) {
        if (excludedWindows.contains(windowKey(bundle, window.index)))
            excludedIndices.insert(window.index);
    }

    ApplicationSnapshot result = application;
    std::erase_if(result.windows, [&](const WindowSnapshot& w) { return excludedIndices.contains(w.index); });
    if (!application.context)
        return result;

    const std::vector<ContextWindow>& captured = application.context->windows;
    const bool someUnnumbered
        = std::any_of(captured.begin(), captured.end(), [](const ContextWindow& w) { return !w.sourceWindowIndex; });
    // An unnumbered context window might belong to an excluded window, so the whole context goes.
    // When no window is excluded, unnumbered ones stay.
    if (!excludedIndices.empty() && someUnnumbered) {
        result.context.reset();
        return result;
    }

    std::vector<ContextWindow> kept;
    // position counts the captured list, not the kept one, so keys match those the review rows
    // built on the unfiltered context.
    for (std::size_t position = 0; position < captured.size(); ++position) {
        const ContextWindow& window = captured[position];
        if (window.sourceWindowIndex && excludedIndices.contains(*window.sourceWindowIndex))
            continue;
        ContextWindow copy = window;
        // urlIndex keeps counting the original addresses, so dropping one address never shifts the
        // keys of the later ones.
        copy.urls.clear();
        for (std::size_t urlIndex = 0; urlIndex < window.urls.size(); ++urlIndex) {
            const std::string key = contextURLKey(
                bundle, window, static_cast<std::int64_t>(position), static_cast<std::int64_t>(urlIndex));
            if (!excludedContextURLs.contains(key))
                copy.urls.push_back(window.urls[urlIndex]);
        }
        if (!copy.urls.empty())
            kept.push_back(std::move(copy));
    }
    if (kept.empty())
        result.context.reset();
    else
        result.context = AppContext(application.context->adapter, std::move(kept));
    return result;
}

} // namespace

WorkspaceSnapshot apply(const WorkspaceSnapshot& snapshot, const KeySet& excludedApplications,
    const KeySet& excludedWindows, const KeySet& excludedContextURLs)
{
    WorkspaceSnapshot result = snapshot;
    // Only the applications are rebuilt; every other field comes over through the copy, and the
    // order of the applications is kept.
    result.applications.clear();
    for (const ApplicationSnapshot& application : snapshot.applications) {
        if (excludedApplications.contains(application.bundleIdentifier))
            continue;
        result.applications.push_back(filtered(application, excludedWindows, excludedContextURLs));
    }
    return result;
}

std::optional<AppContext> removingDomains(
    const std::set<std::string, std::less<>>& domains, const std::optional<AppContext>& context)
{
    // For the "finder" context, addresses are kept whatever the domains.
    if (!context || domains.empty() || context->adapter == "finder")
        return context;

    std::vector<std::string> normalized;
    for (const std::string& domain : domains) {
        std::string name = comparableName(domain);
        // Entries that normalise to nothing are skipped, and duplicates such as "Example.com" and
        // "example.com." are kept once.
        if (!name.empty() && std::find(normalized.begin(), normalized.end(), name) == normalized.end())
            normalized.push_back(std::move(name));
    }

    std::vector<ContextWindow> kept;
    for (const ContextWindow& window : context->windows) {
        ContextWindow copy = window;
        std::erase_if(copy.urls, [&](const Url& url) { return isExcluded(url, normalized); });
        if (!copy.urls.empty())
            kept.push_back(std::move(copy));
    }
    if (kept.empty())
        return std::nullopt;
    return AppContext(context->adapter, std::move(kept));
}

} // namespace kavelo::CaptureFilter
