#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kavelo {

// A failure with a user-facing description: storage, import and export operations throw it, and
// callers show description() (also what()) to the user as it stands.
class Error : public std::exception {
public:
    enum class Domain {
        File, // the platform's file errors (codes below)
        Posix, // an errno value from a file-system call
        Decoding, // a workspace file that cannot be read (codes: DecodingCode)
        Encoding, // a value that cannot be written
    };

    // Codes of the File domain.
    static constexpr int fileNoSuchFileCode = 4;
    static constexpr int fileReadCorruptFileCode = 259;

    enum DecodingCode : int {
        dataCorrupted = 1, // not JSON, or a value that does not parse (date, UUID, address, range)
        keyNotFound = 2,
        valueNotFound = 3, // a required key holding null
        typeMismatch = 4,
    };

    // Codes of the Encoding domain.
    static constexpr int encodingInvalidValueCode = 1;
    static constexpr int encodingTooLargeCode = 2; // an encoding larger than a read takes

    Error(Domain domain, int code, std::string description);

    // "The file doesn’t exist." (domain File, code 4).
    static Error fileNoSuchFile();
    // Domain File, code 259, with the given description.
    static Error fileReadCorruptFile(std::string description);
    // Domain Posix, code `errnoValue`; the description is the system's text for the code,
    // preceded by `context` and ": " when a context is given.
    static Error fileSystem(int errnoValue, std::string_view context = {});

    Domain domain() const { return m_domain; }
    int code() const { return m_code; }
    const std::string& description() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

    bool is(Domain domain, int code) const { return m_domain == domain && m_code == code; }

private:
    Domain m_domain;
    int m_code;
    std::string m_description;
};

} // namespace kavelo
