#pragma once

#include "platform/system/FolderWatcher.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

class QSocketNotifier;

namespace kavelo::platform::linuxos {

// Folder changes through the kernel's inotify: one watch per folder for entries made, removed,
// renamed in or out, written (when the writer closes the file, or as it writes) or changed in
// their attributes, and for the folder itself removed or renamed. Events are read on the thread
// that made the watcher (the main thread) when the kernel has some; the events read together
// give one call per folder. An overflow of the kernel's queue counts as a change in every folder.
// Without inotify (no descriptor to be had) nothing is ever told, and watch() answers false for
// any folder that exists; so it does when a watch is refused (the user's watches used up).
class InotifyFolderWatcher final : public QObject, public FolderWatcher {
    Q_OBJECT
public:
    explicit InotifyFolderWatcher(QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    void setHandler(std::function<void(const std::filesystem::path&)> handler) override;
    bool watch(std::vector<std::filesystem::path> folders) override;

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, std::filesystem::path> m_watches; // by watch descriptor
    std::function<void(const std::filesystem::path&)> m_handler;
};

} // namespace kavelo::platform::linuxos
