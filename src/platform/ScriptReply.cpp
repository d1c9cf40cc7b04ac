/*
 * Turns a finished script's exit status and raw output into either a reply of rows of fields or a
 * thrown Failure. interpret() checks that the text is valid UTF-8 before it reaches splitReply()
 * or the Qt-based trimming, since both expect valid text.
 */
#include "platform/ScriptReply.h"

#include "base/Utf8.h"

#include <QString>

namespace kavelo::platform::script {

namespace {

// White space and line breaks at both ends removed, as Unicode defines them. `text` is valid UTF-8.
std::string trimmed(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

} // namespace

Reply splitReply(std::string_view output)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(output.substr(start));
            break;
        }
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    // For example, "a\n" first splits into "a" and "", and the empty last line is dropped. The
    // text "\n" splits into "" and "", so one empty row is left.
    if (output.ends_with('\n') && lines.back().empty())
        lines.pop_back();

    Reply rows;
    rows.reserve(lines.size());
    for (const std::string_view line : lines) {
        Row row;
        std::size_t fieldStart = 0;
        // The comparison uses <= so that the field after the last tab is still read. Empty fields
        // are skipped: "a\t\tb" gives "a" and "b", and an empty line gives an empty row. A
        // carriage return is not removed and stays in the last field.
        while (fieldStart <= line.size()) {
            std::size_t fieldEnd = line.find('\t', fieldStart);
            if (fieldEnd == std::string_view::npos)
                fieldEnd = line.size();
            if (fieldEnd > fieldStart)
                row.emplace_back(line.substr(fieldStart, fieldEnd - fieldStart));
            fieldStart = fieldEnd + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Reply interpret(int status, std::string_view output, std::string_view errorOutput)
{
    // The error text is trimmed only when it is valid UTF-8, because trimmed() requires valid
    // UTF-8.
    if (status != 0)
        throw Failure(Utf8::isValid(errorOutput) ? trimmed(errorOutput) : std::string());
    if (!Utf8::isValid(output))
        throw Failure(std::string(unreadableOutputDescription));
    return splitReply(output);
}

} // namespace kavelo::platform::script
