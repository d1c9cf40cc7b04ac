#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// The script host's reply protocol: what a script runner answers and how a finished script's
// status and output become that answer.
namespace kavelo::platform::script {

// A script that could not be carried out: it timed out, it failed (with its own error text, which
// may be empty), or its output could not be read. description() is the whole content.
class Failure : public std::exception {
public:
    explicit Failure(std::string description)
        : m_description(std::move(description))
    {
    }
    const std::string& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const Failure& a, const Failure& b) { return a.m_description == b.m_description; }

private:
    std::string m_description;
};

// One output line: its non-empty tab-separated fields, in order. May be empty.
using Row = std::vector<std::string>;
// One row per output line.
using Reply = std::vector<Row>;

using Seconds = std::chrono::duration<double>;

inline constexpr std::string_view timedOutDescription = "Automation timed out.";
inline constexpr std::string_view unreadableOutputDescription = "Automation returned output that is not valid text.";

// Splits a script's output (valid UTF-8) into its reply: the text is cut at every line feed into
// lines (empty lines kept; the empty text is one empty line), one empty last line after a final
// line feed is dropped, and each line becomes the row of its non-empty tab-separated fields.
Reply splitReply(std::string_view output);

// What a script's end means for its caller, as a runner reports it: a status other than 0 throws
// the Failure of `errorOutput` decoded as UTF-8 (empty when it is not valid UTF-8) and trimmed of
// white space and line breaks; a status of 0 gives splitReply(`output`), or throws the Failure
// "Automation returned output that is not valid text." when `output` is not valid UTF-8.
Reply interpret(int status, std::string_view output, std::string_view errorOutput);

} // namespace kavelo::platform::script
