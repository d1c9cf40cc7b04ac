// libFuzzer target for the workspace decoder: Store::decode on arbitrary bytes. Any bytes either
// fail with an Error or give a workspace; a workspace read once must write and read back to the
// same bytes (the reading normalisation is settled after one pass). Anything else (a crash, an
// exception of another kind, a sanitizer report, a differing round trip) is a finding. So is
// a text that the JSON reader's fast path (simdjson) and its own parser read differently: one
// accepts what the other refuses, or they give values that read differently; and a file that the
// store's quick path (WorkspaceFastDecoder) reads otherwise than its exact path.

#include "base/Error.h"
#include "base/JsonReader.h"
#include "engine/model/Workspace.h"
#include "engine/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kavelo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const JsonParseResult read = JsonReader::parse(bytes);
    const JsonParseResult exact = JsonReader::parseExactly(bytes);
    if (read.value.has_value() != exact.value.has_value() || (read.value && !read.value->readsTheSameAs(*exact.value))
        || read.error.offset != exact.error.offset || read.error.message != exact.error.message) {
        std::fprintf(stderr, "the JSON reader's two paths differ (%s / %s)\n", read.value ? "read" : "refused",
            exact.value ? "read" : "refused");
        std::abort();
    }
    // The store's quick path must give what the exact one gives: the same workspace, or an
    // error with the same description.
    std::optional<std::string> exactWritten;
    std::string exactError;
    try {
        exactWritten = Store::encode(Store::decodeExactly(bytes));
    } catch (const Error& error) {
        exactError = error.description();
    }
    std::optional<Workspace> workspace;
    try {
        workspace = Store::decode(bytes);
    } catch (const Error& error) {
        if (exactWritten || error.description() != exactError) {
            std::fprintf(stderr, "the store's quick path refuses what the exact path reads, or differently\n");
            std::abort();
        }
        return 0;
    }
    const std::string written = Store::encode(*workspace);
    if (!exactWritten || *exactWritten != written) {
        std::fprintf(stderr, "the store's quick path reads a workspace the exact path does not\n");
        std::abort();
    }
    const std::string again = Store::encode(Store::decode(written));
    if (again != written) {
        std::fprintf(stderr, "round trip differs:\n--- first\n%s\n--- second\n%s\n", written.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
