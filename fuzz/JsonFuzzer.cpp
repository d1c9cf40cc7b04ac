// libFuzzer target for the JSON reader and writer alone: JsonReader::parse on arbitrary bytes.
// Any bytes either fail to parse or give a value; a value that can be written (every number
// finite) must write text that parses again and writes the very same text, so parse, write,
// parse reaches a fixed point after one pass. Anything else (a crash, an exception, a sanitizer
// report, written text that does not parse or writes differently) is a finding.

#include "base/Error.h"
#include "base/JsonReader.h"
#include "base/JsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kavelo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const JsonParseResult parsed = JsonReader::parse(bytes);
    if (!parsed.value)
        return 0;
    std::string written;
    try {
        written = JsonWriter::write(*parsed.value);
    } catch (const Error&) {
        return 0; // a number beyond the range of a double cannot be written
    }
    const JsonParseResult reparsed = JsonReader::parse(written);
    if (!reparsed.value) {
        std::fprintf(stderr, "written text does not parse (%s at byte %zu):\n%s\n", reparsed.error.message.c_str(),
            reparsed.error.offset, written.c_str());
        std::abort();
    }
    const std::string again = JsonWriter::write(*reparsed.value);
    if (again != written) {
        std::fprintf(stderr, "writing differs:\n--- first\n%s\n--- second\n%s\n", written.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
