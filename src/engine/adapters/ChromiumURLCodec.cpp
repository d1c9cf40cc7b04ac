#include "engine/adapters/ChromiumURLCodec.h"

namespace kavelo::ChromiumURLCodec {

bool isRestorableScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https";
}

std::vector<Url> decodeField(std::string_view text)
{
    std::vector<Url> result;
    const auto keep = [&result](std::string_view piece) {
        auto url = Url::parse(piece);
        if (url && isRestorableScheme(url->scheme()))
            result.push_back(std::move(*url));
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(newTabPage, start);
        if (found == std::string_view::npos) {
            keep(text.substr(start));
            return result;
        }
        keep(text.substr(start, found - start));
        start = found + newTabPage.size();
    }
}

std::vector<Url> decode(const std::vector<std::string>& texts)
{
    std::vector<Url> result;
    for (const auto& text : texts) {
        auto urls = decodeField(text);
        result.insert(result.end(), std::make_move_iterator(urls.begin()), std::make_move_iterator(urls.end()));
    }
    return result;
}

std::vector<Url> decode(const std::vector<Url>& urls)
{
    std::vector<Url> result;
    for (const auto& url : urls) {
        auto decoded = decodeField(url.text());
        result.insert(result.end(), std::make_move_iterator(decoded.begin()), std::make_move_iterator(decoded.end()));
    }
    return result;
}

} // namespace kavelo::ChromiumURLCodec
