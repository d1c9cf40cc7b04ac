#pragma once

#include "app/AppSettings.h"
#include "app/OnceCompletion.h"
#include "async/JoinHandle.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kavelo {
class SessionHistory;
}

namespace kavelo::async {
class Executor;
}

namespace kavelo::app {

// The automatic session snapshots: a timer that takes one snapshot of the desktop every interval
// into the session history, one snapshot on request (a sleep or shut-down notice), and the error
// of the last one. A change of interval starts the count over and drops a snapshot under way; a
// snapshot whose settings changed while it was taken, or taken while trust went, is not kept.
// Main thread only; its tasks end when it goes.
class AutoSnapshots {
public:
    // What it asks of the model, and what it tells it.
    struct Hooks {
        // Whether a snapshot may start now (the model's activity rules).
        std::function<bool()> mayStart;
        // The settings as they stand now: a snapshot is taken with them, and kept only while they
        // stay the same.
        std::function<AppSettings()> settings;
        // A snapshot was added to the history.
        std::function<void()> kept;
        // running() or error() changed.
        std::function<void()> runningChanged;
        std::function<void()> errorChanged;
    };

    AutoSnapshots(async::Executor& executor, SessionHistory& history, Hooks hooks);
    ~AutoSnapshots();
    AutoSnapshots(const AutoSnapshots&) = delete;
    AutoSnapshots& operator=(const AutoSnapshots&) = delete;

    // One snapshot every `minutes` (0 or less: none). A new interval cancels the timer and drops a
    // snapshot under way; switching on from off (AutoSnapshotPolicy) takes one at once.
    void schedule(std::int64_t minutes);
    // Starts one snapshot now unless one runs or the hooks refuse; `done` is called once it has
    // ended. Whether it started (if not, `done` is left to the caller).
    bool start(OnceCompletion done);
    // Deletes the whole history; a snapshot under way is not kept. False (and the error set, and
    // `failure` given the reason alone) when the history could not be deleted.
    bool deleteHistory(std::string* failure = nullptr);

    bool running() const;
    // Empty when the last snapshot or deletion succeeded.
    const QString& error() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kavelo::app
