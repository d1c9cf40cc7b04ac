#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kavelo::platform {

// A handle of an opened library, as dlopen gives it.
struct DLHandle {
    std::uint64_t value = 0;
    friend constexpr bool operator==(DLHandle, DLHandle) = default;
};

// Run-time loading of libraries and lookup of their functions by name (dlopen and dlsym).
//
// A symbol is handed out as the function object registered under its name, held in a std::any
// that holds a std::function of the function's signature. Readers do not use dlsym directly but
// the typed lookup of PrivateFunctions.h, which checks the signature.
class DynamicLoader {
public:
    // The mode the engine opens private frameworks with: lazy binding.
    static constexpr int RTLD_LAZY = 1;

    virtual ~DynamicLoader() = default;

    // None when the library cannot be opened.
    virtual std::optional<DLHandle> dlopen(std::string_view path, int mode) = 0;
    // The symbol with exactly this name in the library; an empty std::any when there is none.
    virtual std::any dlsym(DLHandle handle, std::string_view name) = 0;
};

} // namespace kavelo::platform
