#pragma once

#include "base/Error.h"
#include "engine/store/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kavelo::testing {

// The computer's own file system, steered by a test of the store on real files: it tells the
// identities and ages of files as they will be `later` from now (so that a test needs no wait for
// a file to settle), makes reads and removals of chosen files fail with an errno value (what a
// file that the user may not read or a failing disk gives, which root, running the tests, never
// sees), and calls a test's function once just before the next replace of a file, or right after
// each replace (afterReplace), so that another program's change lands at that moment, and can
// refuse second names for files as a file system without hard links does. It also calls a test's
// function right after chosen reads of a file took its bytes (afterReads), so that another
// program's write lands between a reader's read and what it does next. It can make every
// whole-file write fail with an errno value (a full disk, a disk that can only be read).
// Everything else is the real file system's.
class SteeredFileSystem final : public FileSystem {
public:
    std::chrono::seconds later { 0 };
    std::map<std::string, int> readErrors; // by file name
    int linkError = 0; // what every link fails with (EPERM: a file system without hard links); 0: none
    std::map<std::string, int> removeErrors; // by name: removing it fails (what root never sees)
    std::function<void(const Path& target)> beforeNextReplace;
    std::function<void(const Path& target)> afterReplace; // on the replacing thread
    bool concurrent = false; // whether a scan may read through it on several threads
    mutable std::atomic<int> listingsThrowing { 0 }; // this many listings throw std::logic_error
    std::atomic<int> listError { 0 }; // every listing fails with this errno value (0: none)
    std::atomic<int> writeError { 0 }; // every whole-file write fails with this errno value (0: none)
    mutable std::atomic<int> reads { 0 }; // the files read whole

    bool readsConcurrently() const override { return concurrent; }

    // Calls `then` right after each of the next `times` reads (-1: every read) of a file named
    // `fileName` took its bytes, before the reader sees them, on the reader's thread.
    void afterReads(std::string fileName, int times, std::function<void()> then)
    {
        const std::lock_guard lock(m_afterReadsMutex);
        m_afterReadsName = std::move(fileName);
        m_afterReadsLeft = times;
        m_afterReads = std::move(then);
    }

    std::vector<std::string> list(const Path& directory) const override
    {
        int left = listingsThrowing.load();
        while (left > 0 && !listingsThrowing.compare_exchange_weak(left, left - 1)) { }
        if (left > 0)
            throw std::logic_error("a listing went wrong");
        if (const int error = listError.load(); error != 0)
            throw Error::fileSystem(
                error, "Could not list the folder \u201C" + directory.filename().string() + "\u201D");
        return real().list(directory);
    }
    bool exists(const Path& path) const override { return real().exists(path); }
    bool isDirectory(const Path& path) const override { return real().isDirectory(path); }
    void createDirectories(const Path& directory) override { real().createDirectories(directory); }
    std::string readAll(const Path& file) const override
    {
        failIfAsked(file);
        ++reads;
        std::string bytes = real().readAll(file);
        afterRead(file);
        return bytes;
    }
    std::string_view readInto(const Path& file, ReadBuffer& buffer) const override
    {
        failIfAsked(file);
        ++reads;
        const std::string_view bytes = real().readInto(file, buffer);
        afterRead(file);
        return bytes;
    }
    void writeAtomically(const Path& file, std::string_view bytes) override
    {
        if (const int error = writeError.load(); error != 0)
            throw Error::fileSystem(error, "Could not write \u201C" + file.filename().string() + "\u201D");
        real().writeAtomically(file, bytes);
    }
    void copy(const Path& from, const Path& to) override { real().copy(from, to); }
    void link(const Path& from, const Path& to) override
    {
        if (linkError != 0)
            throw Error::fileSystem(linkError, "Could not link \u201C" + from.filename().string() + "\u201D");
        real().link(from, to);
    }
    void move(const Path& from, const Path& to) override { real().move(from, to); }
    void replace(const Path& target, const Path& replacement) override
    {
        if (auto then = std::exchange(beforeNextReplace, nullptr))
            then(target);
        real().replace(target, replacement);
        if (afterReplace)
            afterReplace(target);
    }
    void remove(const Path& path) override
    {
        failRemovalIfAsked(path);
        real().remove(path);
    }
    void removeUnflushed(const Path& path) override
    {
        failRemovalIfAsked(path);
        real().removeUnflushed(path);
    }
    void syncFolderOf(const Path& file) override { real().syncFolderOf(file); }
    void removeRecursively(const Path& path) override
    {
        failRemovalIfAsked(path);
        real().removeRecursively(path);
    }
    void removeDirectory(const Path& directory) override
    {
        failRemovalIfAsked(directory);
        real().removeDirectory(directory);
    }
    std::optional<FileIdentity> identify(const Path& path) const override
    {
        std::optional<FileIdentity> identity = real().identify(path);
        if (!identity)
            return identity;
        using std::chrono::nanoseconds;
        const std::int64_t nowNs
            = std::chrono::duration_cast<nanoseconds>(std::chrono::system_clock::now().time_since_epoch() + later)
                  .count();
        identity->judgeAt(nowNs);
        return identity;
    }
    std::optional<std::chrono::seconds> age(const Path& path) const override
    {
        const auto age = real().age(path);
        return age ? std::optional(*age + later) : std::nullopt;
    }

private:
    void failRemovalIfAsked(const Path& path) const
    {
        if (const auto found = removeErrors.find(path.filename().string()); found != removeErrors.end())
            throw Error::fileSystem(found->second, "Could not remove \u201C" + path.filename().string() + "\u201D");
    }
    void afterRead(const Path& file) const
    {
        std::function<void()> then;
        {
            const std::lock_guard lock(m_afterReadsMutex);
            if (!m_afterReads || m_afterReadsLeft == 0 || file.filename().string() != m_afterReadsName)
                return;
            if (m_afterReadsLeft > 0)
                --m_afterReadsLeft;
            then = m_afterReads;
        }
        then();
    }
    void failIfAsked(const Path& file) const
    {
        if (const auto found = readErrors.find(file.filename().string()); found != readErrors.end())
            throw Error::fileSystem(found->second, "Could not read \u201C" + file.filename().string() + "\u201D");
    }

    mutable std::mutex m_afterReadsMutex;
    std::string m_afterReadsName;
    mutable int m_afterReadsLeft = 0;
    std::function<void()> m_afterReads;
};

} // namespace kavelo::testing
