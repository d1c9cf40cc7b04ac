#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace kavelo::platform {

enum class LogLevel { Debug, Info, Default, Error, Fault };

std::string_view name(LogLevel level);

// One line of the log as it leaves the process: private values are already redacted.
struct LogRecord {
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::Default;
    std::string message;

    // The compact form written to the standard error stream:
    // "<subsystem>:<category> <level>: <message>".
    std::string line() const;
    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

// Where log records go: the installed platform's log (see Platform::log()).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

// A sink that writes each record's line to the standard error stream.
class StandardErrorLogSink final : public LogSink {
public:
    void write(const LogRecord& record) override;
};

// One piece of a log message. Literal text and numbers are public; a value made with
// Logger::privateValue() appears as "<private>"; Logger::publicValue() marks text as public.
struct LogPiece {
    std::string text;
    bool isPrivate = false;

    LogPiece(std::string_view literal)
        : text(literal)
    {
    }
    LogPiece(const char* literal)
        : text(literal)
    {
    }
    template <class T>
    requires std::is_arithmetic_v<T> LogPiece(T number)
        : text(format(number))
    {
    }
    LogPiece(std::string value, bool isPrivate)
        : text(std::move(value))
        , isPrivate(isPrivate)
    {
    }

private:
    template <class T> static std::string format(T number)
    {
        if constexpr (std::is_same_v<T, bool>)
            return number ? "true" : "false";
        else if constexpr (std::is_floating_point_v<T>)
            return formatDouble(double(number));
        else
            return std::to_string(number);
    }
    static std::string formatDouble(double number);
};

// A logger of the unified system log for one subsystem and category.
//     Logger log("com.kavelo.Kavelo", "restore");
//     log.info({ "Placed ", Logger::publicValue(name), " window ", Logger::privateValue(title) });
class Logger {
public:
    Logger(std::string subsystem, std::string category);

    static LogPiece publicValue(std::string value) { return LogPiece(std::move(value), false); }
    static LogPiece privateValue(std::string value) { return LogPiece(std::move(value), true); }

    void log(LogLevel level, std::initializer_list<LogPiece> pieces) const;
    void debug(std::initializer_list<LogPiece> pieces) const { log(LogLevel::Debug, pieces); }
    void info(std::initializer_list<LogPiece> pieces) const { log(LogLevel::Info, pieces); }
    void notice(std::initializer_list<LogPiece> pieces) const { log(LogLevel::Default, pieces); }
    void error(std::initializer_list<LogPiece> pieces) const { log(LogLevel::Error, pieces); }
    void fault(std::initializer_list<LogPiece> pieces) const { log(LogLevel::Fault, pieces); }

    const std::string& subsystem() const { return m_subsystem; }
    const std::string& category() const { return m_category; }

private:
    std::string m_subsystem;
    std::string m_category;
};

} // namespace kavelo::platform
