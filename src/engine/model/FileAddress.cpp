/*
 * Gives file paths one lexical form by splitting at "/" and rebuilding from the kept steps.
 */
#include "engine/model/FileAddress.h"

#include <algorithm>
#include <vector>

namespace kavelo::FileAddress {

std::string normalizePath(std::string_view path)
{
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    // Using "<=" visits the piece after the last "/", even an empty one; min turns npos into the
    // end.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view step = path.substr(start, end - start);
        // Example: "/a//b/./c/../" keeps a, b, c, then ".." drops c, giving "/a/b".
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    if (steps.empty())
        return "/";
    std::string normal;
    for (const std::string_view step : steps) {
        normal += '/';
        normal += step;
    }
    return normal;
}

std::optional<std::string> normalizedPath(const Url& location)
{
    if (!location.isFileUrl())
        return std::nullopt;
    const std::string path = location.path();
    // An empty or relative path gives none.
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return normalizePath(path);
}

} // namespace kavelo::FileAddress
