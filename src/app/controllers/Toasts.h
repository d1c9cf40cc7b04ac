#pragma once

#include "async/JoinHandle.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavelo::async {
class Executor;
} // namespace kavelo::async

namespace kavelo::app {

// The short message at the bottom of the main window. `show` puts a message up and clears it
// `duration` later on the executor's clock; a newer message replaces the one shown and gets its
// full time, and the timer of an older one clears nothing. The same text shown again counts as a
// newer message: each showing reports an action of its own (a second "Duplicated Work"), which
// would otherwise be gone as soon as it came. `changed` is called whenever the text changes. Main
// thread only.
class Toasts {
public:
    static constexpr std::chrono::milliseconds duration { 2500 };

    Toasts(async::Executor& executor, std::function<void()> changed);
    ~Toasts();
    Toasts(const Toasts&) = delete;
    Toasts& operator=(const Toasts&) = delete;

    // A text longer than `longest` characters (one that names a workspace whose damaged or hostile
    // file gave it an endless name) is cut there and ended with "…": the message is laid out on the
    // main thread.
    static constexpr qsizetype longest = 2000;
    void show(QString text);
    // Empty when no message is shown.
    const QString& text() const { return m_state->text; }

private:
    struct State {
        QString text;
        std::uint64_t showing = 0;
        std::function<void()> changed;
    };

    async::Executor& m_executor;
    std::shared_ptr<State> m_state;
    std::optional<async::JoinHandle<void>> m_timer;
};

} // namespace kavelo::app
