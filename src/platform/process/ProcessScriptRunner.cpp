#include "platform/process/ProcessScriptRunner.h"

#include "async/Cancellation.h"
#include "async/CancelledError.h"
#include "async/Current.h"
#include "async/Executor.h"
#include "async/ExternalCompletion.h"
#include "async/ExternalWork.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kavelo::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often the watcher looks at the child when the system cannot tell it when the child ends.
constexpr std::chrono::milliseconds fallbackTick { 10 };

void closeDescriptor(int& fd) noexcept
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::system_error systemError(int code, const std::string& what)
{
    return std::system_error(code, std::generic_category(), what);
}

// The part of one run that the caller, its cancellation handler and the watcher thread share.
// The outcome lives in `completion`, which keeps the first of: the caller's cancellation, the
// time-out, a failure to start, the child's end.
struct RunState {
    explicit RunState(int wake)
        : wakeFd(wake)
    {
    }
    ~RunState() { closeDescriptor(wakeFd); }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The caller's cancellation handler (any thread; must not block).
    void cancel() noexcept
    {
        completion.fail(std::make_exception_ptr(async::CancelledError()));
        std::lock_guard lock(mutex);
        cancelled = true;
        if (wakeFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
        }
    }
    bool isCancelled()
    {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    std::mutex mutex;
    bool cancelled = false; // guarded by `mutex`
    int wakeFd = -1; // an event descriptor that wakes the watcher; -1 once it has finished; guarded
    async::ExternalCompletion<script::Reply> completion; // thread-safe on its own
};

// The most one drain reads before the watcher looks at the clock and the child again, so a child
// that writes without pause cannot keep it from its time-out and cancellation checks.
constexpr std::size_t drainRound = std::size_t { 1024 } * 1024;

// Reads what `fd` holds now, up to one round, into `buffer`; what would take both buffers past
// `limit` bytes together is read and dropped, and `overflowed` set. False at the end of the stream
// (or on an error).
bool drain(int fd, std::string& buffer, std::size_t& total, std::size_t limit, bool& overflowed)
{
    char chunk[64 * 1024];
    for (std::size_t read = 0; read < drainRound;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count > 0) {
            const auto size = static_cast<std::size_t>(count);
            read += size;
            const std::size_t room = limit - std::min(total, limit);
            if (size > room)
                overflowed = true;
            const std::size_t kept = std::min(size, room);
            buffer.append(chunk, kept);
            total += kept;
            continue;
        }
        if (count == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

int exitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

// A descriptor that becomes readable once the child has ended; -1 where the system has none.
int openProcessDescriptor(pid_t pid) noexcept
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void signalGroup(pid_t pid, int signal) noexcept
{
    // The child leads its own group (see the spawn attributes); its descendants get the signal too.
    if (::kill(-pid, signal) != 0)
        ::kill(pid, signal);
}

// Starts the child with its output and error output connected to `outWrite` and `errWrite`.
// Returns 0 or the error number of posix_spawn.
int spawnChild(pid_t& pid, const ProcessScriptRunner::Configuration& configuration, const std::string& script,
    int outWrite, int errWrite)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(configuration.executable.c_str()));
    for (const std::string& argument : configuration.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(const_cast<char*>(script.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int error = posix_spawn_file_actions_init(&actions))
        return error;
    if (int error = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    int error = posix_spawn_file_actions_adddup2(&actions, outWrite, STDOUT_FILENO);
    if (!error)
        error = posix_spawn_file_actions_adddup2(&actions, errWrite, STDERR_FILENO);

    // Its own process group, so that termination reaches whatever it starts; default handling of
    // the signals the runner may send or that a host expects, and none blocked.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE })
        sigaddset(&defaults, signal);
    if (!error)
        error = posix_spawnattr_setpgroup(&attributes, 0);
    if (!error)
        error = posix_spawnattr_setsigmask(&attributes, &noSignals);
    if (!error)
        error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (!error)
        error = posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!error)
        error = posix_spawn(&pid, configuration.executable.c_str(), &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The watcher thread of one run: starts the child (unless the caller was cancelled first), drains
// both pipes until the child has ended, ends the child on time-out or cancellation, waits for it,
// closes every descriptor, and only then lets the caller's executor go (`holding`). One loop over
// the child's life, so that every path out of it reaches the same clean-up in the same order.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void watch(std::shared_ptr<RunState> state, ProcessScriptRunner::Configuration configuration, std::string script,
    SteadyClock::duration timeout, async::ExternalWork holding)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + timeout;
    auto finishWatching = [&] {
        std::lock_guard lock(state->mutex);
        closeDescriptor(state->wakeFd);
    };

    int outPipe[2] = { -1, -1 };
    int errPipe[2] = { -1, -1 };
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        closeDescriptor(outPipe[0]);
        closeDescriptor(outPipe[1]);
        closeDescriptor(errPipe[0]);
        closeDescriptor(errPipe[1]);
        state->completion.fail(std::make_exception_ptr(systemError(error, "Could not create a pipe")));
        finishWatching();
        return;
    }

    pid_t pid = -1;
    int spawnError = 0;
    {
        // Under the lock: a cancellation either comes first, and no child is started, or it
        // comes after the child exists and ends it.
        std::lock_guard lock(state->mutex);
        if (state->cancelled)
            spawnError = -1;
        else
            spawnError = spawnChild(pid, configuration, script, outPipe[1], errPipe[1]);
    }
    closeDescriptor(outPipe[1]);
    closeDescriptor(errPipe[1]);
    if (spawnError != 0) {
        closeDescriptor(outPipe[0]);
        closeDescriptor(errPipe[0]);
        if (spawnError > 0)
            state->completion.fail(
                std::make_exception_ptr(systemError(spawnError, "Could not start " + configuration.executable)));
        finishWatching();
        return;
    }
    int outFd = outPipe[0];
    int errFd = errPipe[0];
    ::fcntl(outFd, F_SETFL, ::fcntl(outFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(errFd, F_SETFL, ::fcntl(errFd, F_GETFL) | O_NONBLOCK);
    int pidFd = openProcessDescriptor(pid);

    std::string output;
    std::string errorOutput;
    std::size_t outputSize = 0; // of both
    bool overflowed = false;
    int status = -1;
    bool stopping = false;
    bool killed = false;
    SteadyClock::time_point killAt {};
    const int wakeFd = [&] {
        std::lock_guard lock(state->mutex);
        return state->wakeFd; // only finishWatching() closes it
    }();
    while (true) {
        pollfd fds[4];
        nfds_t count = 0;
        for (const int fd : { outFd, errFd, pidFd, wakeFd }) {
            if (fd >= 0)
                fds[count++] = pollfd { fd, POLLIN, 0 };
        }
        const SteadyClock::time_point now = SteadyClock::now();
        SteadyClock::duration wait = fallbackTick;
        if (!stopping)
            wait = deadline - now;
        else if (!killed)
            wait = killAt - now;
        if (pidFd < 0)
            wait = std::min<SteadyClock::duration>(wait, fallbackTick);
        wait = std::clamp<SteadyClock::duration>(wait, SteadyClock::duration::zero(), std::chrono::hours(1));
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        const int ready = ::poll(fds, count, static_cast<int>(waitMs));
        if (ready < 0 && errno != EINTR)
            std::this_thread::sleep_for(fallbackTick); // not expected; keeps the loop from spinning

        if (outFd >= 0 && !drain(outFd, output, outputSize, configuration.maximumOutput, overflowed))
            closeDescriptor(outFd);
        if (errFd >= 0 && !drain(errFd, errorOutput, outputSize, configuration.maximumOutput, overflowed))
            closeDescriptor(errFd);
        if (wakeFd >= 0) {
            std::uint64_t value;
            [[maybe_unused]] const auto read = ::read(wakeFd, &value, sizeof value);
        }

        int waitStatus = 0;
        const pid_t waited = ::waitpid(pid, &waitStatus, WNOHANG);
        if (waited == pid) {
            status = exitStatus(waitStatus);
            break;
        }
        if (waited < 0 && errno == ECHILD) // reaped by someone else: the status is lost
            break;

        const SteadyClock::time_point after = SteadyClock::now();
        const bool timedOut = after >= deadline;
        if (!stopping && (timedOut || overflowed || state->isCancelled())) {
            if (timedOut)
                state->completion.fail(
                    std::make_exception_ptr(script::Failure(std::string(script::timedOutDescription))));
            else if (overflowed)
                state->completion.fail(std::make_exception_ptr(
                    script::Failure(std::string(ProcessScriptRunner::outputTooLargeDescription))));
            stopping = true;
            killAt = after + configuration.terminationGrace;
            signalGroup(pid, SIGTERM);
        } else if (stopping && !killed && after >= killAt) {
            killed = true;
            signalGroup(pid, SIGKILL);
        }
    }

    // Whatever the child wrote before it ended is in the pipes now; descendants that still hold
    // them open are not waited for (one round each at most).
    if (outFd >= 0)
        drain(outFd, output, outputSize, configuration.maximumOutput, overflowed);
    if (errFd >= 0)
        drain(errFd, errorOutput, outputSize, configuration.maximumOutput, overflowed);
    closeDescriptor(outFd);
    closeDescriptor(errFd);
    closeDescriptor(pidFd);

    try {
        if (overflowed) // also when the child ended before the watcher saw that it wrote too much
            throw script::Failure(std::string(ProcessScriptRunner::outputTooLargeDescription));
        state->completion.complete(script::interpret(status, output, errorOutput));
    } catch (...) {
        state->completion.fail(std::current_exception());
    }
    finishWatching();
    holding.finish();
}

SteadyClock::duration steadyTimeout(script::Seconds timeout)
{
    constexpr std::chrono::hours longest(24 * 365 * 100);
    if (!(timeout.count() > 0)) // also a NaN
        return SteadyClock::duration::zero();
    if (!(timeout < longest))
        return std::chrono::duration_cast<SteadyClock::duration>(longest);
    return std::chrono::ceil<SteadyClock::duration>(timeout);
}

} // namespace

ProcessScriptRunner::ProcessScriptRunner()
    : ProcessScriptRunner(Configuration {})
{
}

ProcessScriptRunner::ProcessScriptRunner(Configuration configuration)
    : m_configuration(std::move(configuration))
{
}

async::Task<script::Reply> ProcessScriptRunner::run(std::string script, script::Seconds timeout)
{
    async::checkCancellation();
    if (script.find('\0') != std::string::npos)
        throw std::invalid_argument("An automation script cannot hold a NUL character.");

    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        throw systemError(errno, "Could not create an event descriptor");
    auto state = std::make_shared<RunState>(wakeFd);
    async::ExternalWork holding = async::currentExecutor().beginExternalWork();
    auto onCancelled = [state] { state->cancel(); };
    const async::CancelRegistration registration = async::onCancel(onCancelled);
    async::checkCancellation(); // cancelled meanwhile: the handler has run and no child starts

    std::thread(watch, state, m_configuration, std::move(script), steadyTimeout(timeout), std::move(holding)).detach();
    co_return co_await state->completion;
}

std::shared_ptr<ProcessScriptRunner> processScriptRunner()
{
    static const std::shared_ptr<ProcessScriptRunner> runner = std::make_shared<ProcessScriptRunner>();
    return runner;
}

} // namespace kavelo::platform
