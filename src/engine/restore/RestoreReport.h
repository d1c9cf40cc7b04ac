#pragma once

#include "base/Timestamp.h"
#include "base/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavelo {

// The outcome of one restore: every item in the order it was produced, how long the run took and
// whether it was cancelled. Only the restore run assembles one.
struct RestoreReport {
    // What became of one reported thing. Equal when the kind is equal and, for the kinds that
    // carry one, the payload is equal too.
    class Status {
    public:
        enum class Kind {
            restored, // a window was put back where it was saved
            adjusted, // a window was put back, but its frame or display had to be adapted
            launched, // the application was started, or asked for a new window, by this run
            createdDesktops, // count(): that many desktops were created
            opened, // count(): that many addresses, folders or documents were reopened
            note, // text(): neither success nor failure
            skipped, // text(): why the thing was not attempted
            failed, // text(): what went wrong, shown unchanged
        };

        static Status restored() { return Status(Kind::restored, 0, {}); }
        static Status adjusted() { return Status(Kind::adjusted, 0, {}); }
        static Status launched() { return Status(Kind::launched, 0, {}); }
        static Status createdDesktops(std::int64_t count) { return Status(Kind::createdDesktops, count, {}); }
        static Status opened(std::int64_t count) { return Status(Kind::opened, count, {}); }
        static Status note(std::string text) { return Status(Kind::note, 0, std::move(text)); }
        static Status skipped(std::string reason) { return Status(Kind::skipped, 0, std::move(reason)); }
        static Status failed(std::string message) { return Status(Kind::failed, 0, std::move(message)); }

        Kind kind() const { return m_kind; }
        // The payload of createdDesktops and opened; 0 for every other kind.
        std::int64_t count() const { return m_count; }
        // The payload of note, skipped and failed: a final, user-visible English text. Empty for
        // every other kind.
        const std::string& text() const { return m_text; }

        friend bool operator==(const Status&, const Status&) = default;

    private:
        Status(Kind kind, std::int64_t count, std::string text)
            : m_kind(kind)
            , m_count(count)
            , m_text(std::move(text))
        {
        }

        Kind m_kind;
        std::int64_t m_count;
        std::string m_text;
    };

    // One line of the report: an application, a window, a document group, the desktops or the run.
    // Identified by its id, a fresh random one given when the item is made; copies keep it.
    class Item {
    public:
        Item(std::string app, std::string bundleIdentifier, std::optional<std::string> title, Status status)
            : m_id(Uuid::random())
            , app(std::move(app))
            , bundleIdentifier(std::move(bundleIdentifier))
            , title(std::move(title))
            , status(std::move(status))
        {
        }

        const Uuid& id() const { return m_id; }

    private:
        Uuid m_id;

    public:
        std::string app; // display name of what the item is about
        std::string bundleIdentifier; // the bundle identifier that belongs to `app`
        std::optional<std::string> title; // the window title or document name, when about one
        Status status;
    };

    std::vector<Item> items;
    Timestamp::Duration duration {}; // from the start of the run until it returned
    bool cancelled = false;

    // Counters, computed from `items` on every read. A sum is kept within the 64-bit range at every
    // step (it stops at the limit instead of overflowing).
    std::int64_t restored() const; // restored or adjusted: every window that was put back
    std::int64_t adjusted() const;
    std::int64_t launched() const;
    std::int64_t createdDesktops() const; // the sum of the counts
    std::int64_t opened() const; // the sum of the counts
    std::int64_t skipped() const; // whatever the reason
    std::int64_t failed() const; // whatever the message

    // Whether the run ended, not cancelled, with failures or skips and nothing to show for them:
    // no window put back, no application launched, nothing reopened.
    bool broughtNothingBack() const;
};

} // namespace kavelo
