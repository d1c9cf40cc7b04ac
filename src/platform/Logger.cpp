/*
 * Formats log records and hands each to the sink of the platform current at the call, with private
 * pieces already redacted.
 */
#include "platform/Logger.h"

#include "platform/Platform.h"

#include <charconv>
#include <cstdio>

namespace kavelo::platform {

std::string_view name(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Default:
        return "default";
    case LogLevel::Error:
        return "error";
    case LogLevel::Fault:
        return "fault";
    }
    // Reached only for a value outside the enumerators, which then reads as "default".
    return "default";
}

std::string LogRecord::line() const
{
    std::string out = subsystem;
    out += ':';
    out += category;
    out += ' ';
    out += name(level);
    out += ": ";
    // For example subsystem "app", category "restore", level Info and message "done" give
    // "app:restore info: done".
    out += message;
    return out;
}

void StandardErrorLogSink::write(const LogRecord& record)
{
    const std::string text = record.line() + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string LogPiece::formatDouble(double number)
{
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back as the same double, such as
    // "0.1"; 64 bytes hold any such text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

Logger::Logger(std::string subsystem, std::string category)
    : m_subsystem(std::move(subsystem))
    , m_category(std::move(category))
{
}

void Logger::log(LogLevel level, std::initializer_list<LogPiece> pieces) const
{
    LogRecord record { m_subsystem, m_category, level, {} };
    for (const auto& piece : pieces)
        record.message += piece.isPrivate ? std::string_view("<private>") : std::string_view(piece.text);
    current().log().write(record);
}

} // namespace kavelo::platform
