#include "engine/model/ChromiumURLCodec.h"

#include <algorithm>

namespace kavelo::ChromiumURLCodec {

namespace {

// Hands `keep` each piece of one text between the new-tab pages.
template <class Keep> void forEachPiece(std::string_view text, Keep keep)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(newTabPage, start);
        if (found == std::string_view::npos) {
            keep(text.substr(start));
            return;
        }
        keep(text.substr(start, found - start));
        start = found + newTabPage.size();
    }
}

// Appends the restorable addresses of one text to `result`.
void appendField(std::vector<Url>& result, std::string_view text)
{
    forEachPiece(text, [&result](std::string_view piece) {
        auto url = Url::parse(piece);
        if (url && isRestorableScheme(url->scheme()))
            result.push_back(std::move(*url));
    });
}

} // namespace

bool isRestorableScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https";
}

std::vector<Url> decodeField(std::string_view text)
{
    std::vector<Url> result;
    appendField(result, text);
    return result;
}

std::size_t countField(std::string_view text)
{
    std::size_t count = 0;
    forEachPiece(text, [&count](std::string_view piece) {
        // A piece that parses has its scheme before its first colon.
        if (Url::isValid(piece) && isRestorableScheme(piece.substr(0, piece.find(':'))))
            ++count;
    });
    return count;
}

std::vector<Url> decode(const std::vector<std::string>& texts)
{
    std::vector<Url> result;
    for (const auto& text : texts)
        appendField(result, text);
    return result;
}

std::vector<Url> decode(const std::vector<Url>& urls)
{
    std::vector<Url> result;
    result.reserve(urls.size());
    for (const auto& url : urls) {
        // An address without the new-tab marker is one piece, parsed already: keep it as it is.
        if (url.text().find(newTabPage) == std::string::npos) {
            if (isRestorableScheme(url.scheme()))
                result.push_back(url);
        } else {
            appendField(result, url.text());
        }
    }
    return result;
}

std::vector<Url> decode(std::vector<Url>&& urls)
{
    const bool kept = std::all_of(urls.begin(), urls.end(), [](const Url& url) {
        return url.text().find(newTabPage) == std::string::npos && isRestorableScheme(url.scheme());
    });
    if (kept)
        return std::move(urls);
    return decode(static_cast<const std::vector<Url>&>(urls));
}

} // namespace kavelo::ChromiumURLCodec
