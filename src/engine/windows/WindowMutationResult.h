#pragma once

namespace kavelo {

// The outcome of placing one window: what was set, or (after waiting) what was observed.
struct WindowMutationResult {
    bool positionSet = false; // the origin was set, or seen at the requested origin
    bool sizeSet = false; // the size was set, or seen at the requested size
    bool minimizedSet = false; // the minimized state was set, or seen, as requested

    // The size does not count.
    bool succeeded() const { return positionSet && minimizedSet; }
    bool exact() const { return positionSet && sizeSet && minimizedSet; }

    friend bool operator==(const WindowMutationResult&, const WindowMutationResult&) = default;
};

} // namespace kavelo
