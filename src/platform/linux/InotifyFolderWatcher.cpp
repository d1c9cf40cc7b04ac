#include "platform/linux/InotifyFolderWatcher.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace kavelo::platform::linuxos {

namespace {

constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

InotifyFolderWatcher::InotifyFolderWatcher(QObject* parent)
    : QObject(parent)
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

InotifyFolderWatcher::~InotifyFolderWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void InotifyFolderWatcher::setHandler(std::function<void(const std::filesystem::path&)> handler)
{
    m_handler = std::move(handler);
}

bool InotifyFolderWatcher::watch(std::vector<std::filesystem::path> folders)
{
    if (m_fd < 0) {
        // No descriptor: only a list of folders none of which exists is watched as asked.
        return std::none_of(folders.begin(), folders.end(), [](const std::filesystem::path& folder) {
            std::error_code error;
            return std::filesystem::is_directory(folder, error);
        });
    }
    // Adding a folder watched already gives its descriptor again; a folder made again since gives
    // a new one, and the old one ends with the old folder.
    std::map<int, std::filesystem::path> watches;
    bool watchedAll = true;
    for (auto& folder : folders) {
        const int wd = ::inotify_add_watch(m_fd, folder.c_str(), watchedEvents);
        if (wd >= 0)
            watches[wd] = std::move(folder);
        else if (errno != ENOENT && errno != ENOTDIR)
            watchedAll = false; // ENOSPC (watches used up), ENOMEM, EACCES
    }
    for (const auto& [wd, folder] : m_watches) {
        if (!watches.contains(wd))
            ::inotify_rm_watch(m_fd, wd);
    }
    m_watches = std::move(watches);
    return watchedAll;
}

void InotifyFolderWatcher::readEvents()
{
    std::set<std::filesystem::path> changed;
    alignas(inotify_event) std::array<char, 16384> buffer;
    while (true) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                for (const auto& [wd, folder] : m_watches)
                    changed.insert(folder);
                continue;
            }
            const auto found = m_watches.find(event.wd);
            if (found == m_watches.end())
                continue;
            changed.insert(found->second);
            // The folder is gone (or was renamed away): its watch ended.
            if (event.mask & IN_IGNORED)
                m_watches.erase(found);
            else if (event.mask & IN_MOVE_SELF) {
                ::inotify_rm_watch(m_fd, event.wd);
                m_watches.erase(found);
            }
        }
    }
    if (!m_handler)
        return;
    auto handler = m_handler; // the handler may replace itself
    for (const auto& folder : changed)
        handler(folder);
}

} // namespace kavelo::platform::linuxos
