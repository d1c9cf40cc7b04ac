#pragma once

#include "engine/store/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavelo::testing {

// Thrown by every call once the fake has "crashed": the program stops there, nothing is cleaned
// up, and whatever was written stays. Not an Error, so no code under test catches it.
struct SimulatedCrash { };

// A file system in memory, for the store's tests. Paths are compared as given (use absolute,
// normal paths). Besides the interface it lets a test:
// - make an operation fail with an errno value, chosen by operation and path;
// - stop the program after a given number of changing operations, as a crash would;
// - read, plant and inspect files directly, and see the log of changing operations.
class FakeFileSystem final : public FileSystem {
public:
    enum class Op {
        list,
        exists,
        createDirectories,
        readAll,
        writeAtomically,
        copy,
        link,
        move,
        replace,
        remove,
        removeRecursively,
        removeDirectory
    };

    // FileSystem
    std::vector<std::string> list(const Path& directory) const override;
    bool exists(const Path& path) const override;
    bool isDirectory(const Path& path) const override;
    void createDirectories(const Path& directory) override;
    std::string readAll(const Path& file) const override;
    void writeAtomically(const Path& file, std::string_view bytes) override;
    void copy(const Path& from, const Path& to) override;
    // Nothing here writes a file in place, so a second name is a copy of the bytes that keeps the
    // file's inode, modification time and age; like a real link, it gives the file (under both
    // names) a new change time.
    void link(const Path& from, const Path& to) override;
    void move(const Path& from, const Path& to) override;
    void replace(const Path& target, const Path& replacement) override;
    void remove(const Path& path) override;
    void removeRecursively(const Path& path) override;
    void removeDirectory(const Path& directory) override;
    std::optional<std::chrono::seconds> age(const Path& path) const override;
    // Each file made (written, put, copied) gets an inode of its own and a modification and change
    // time one tick after the last one; a move or replacement keeps the moved file's. Never recent;
    // settled once its age (setAge) is FileIdentity::settleTime or more, so a file just made is not.
    std::optional<FileIdentity> identify(const Path& path) const override;

    // Makes `op` fail with `errnoValue` when the path it acts on (the file written, copied to,
    // moved to, replaced, removed, read or listed) has a file name matching `match`; `times`
    // limits how often (-1: always).
    void failWhen(Op op, std::function<bool(const std::string& fileName)> match, int errnoValue = EIO, int times = -1);
    // The same for file names ending in `suffix`.
    void failWhenNameEndsWith(Op op, std::string suffix, int errnoValue = EIO, int times = -1);
    void clearFailures();

    // Calls `then` once, right after the next read of a file named `fileName` took its bytes and
    // before the reader sees them: what `then` does lands between a reader's read and what it
    // does next.
    void afterNextRead(std::string fileName, std::function<void()> then);
    // Calls `then` once, at the start of the next `op` whose path (as for failWhen) is named
    // `fileName`, before it acts: what `then` does lands just before that step.
    void beforeNext(Op op, std::string fileName, std::function<void()> then);

    // Reads refuse files larger than `bytes` (as the real one refuses above maxFileSize), and
    // largestFile() says so.
    void setLargestFile(std::uint64_t bytes) { m_largestFile = bytes; }
    std::uint64_t largestFile() const override { return m_largestFile; }

    // After `count` more changing operations succeed, the next call of any kind crashes.
    void crashAfter(int count);
    bool hasCrashed() const { return m_crashed; }
    // Starts the program again: calls work, the disk is as the crash left it.
    void restart();

    // Makes the file at `file` look last changed `age` ago; a file written since counts as new
    // (age 0), and a moved file keeps its age.
    void setAge(const Path& file, std::chrono::seconds age) { m_ages[file.string()] = age; }

    // Gives the file at `file` this inode and modification time (its size stays its own), as a
    // file replaced by a tool that keeps the time would have; its change time is new.
    void setIdentity(const Path& file, std::uint64_t inode, std::int64_t modifiedNs);
    // How often readAll read the file at `file` (failed reads included).
    int reads(const Path& file) const;
    int totalReads() const;

    // Direct access, never failing and not logged.
    void put(const Path& file, std::string bytes); // creates the parent folders
    std::optional<std::string> contents(const Path& file) const;
    // The names of the files (not folders) directly in `directory`, sorted.
    std::vector<std::string> fileNames(const Path& directory) const;
    bool hasDirectory(const Path& directory) const { return m_directories.contains(directory.string()); }

    // The changing operations that succeeded, in order ("write a.json", "copy a.json -> b", ...),
    // with file names only.
    const std::vector<std::string>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

private:
    struct Rule {
        Op op;
        std::function<bool(const std::string&)> match;
        int errnoValue;
        int times;
    };

    using Files = std::map<std::string, std::string>;

    std::uint64_t m_largestFile = maxFileSize;

    void check(Op op, const Path& path) const; // crash state and failure rules
    void changed(std::string entry); // counts towards a crash
    bool parentExists(const Path& path) const;
    // The file a copy or move takes: it exists, and `to` does not while its folder does.
    Files::iterator sourceOfTransfer(const Path& from, const Path& to);
    // Puts the file's bytes at `to` (replacing what is there) and removes it from its place.
    void relocate(Files::iterator file, const Path& to);

    // A new inode and time for a file just made.
    void made(const Path& file);

    struct Identity {
        std::uint64_t inode;
        std::int64_t modifiedNs;
        std::int64_t changedNs;
    };

    Files m_files;
    std::map<std::string, Identity> m_identities;
    std::uint64_t m_lastInode = 0;
    std::int64_t m_tick = 0;
    mutable std::map<std::string, int> m_reads;
    std::map<std::string, std::chrono::seconds> m_ages; // files without an entry are new
    std::set<std::string> m_directories;
    mutable std::vector<Rule> m_rules;
    std::vector<std::string> m_log;
    std::optional<int> m_changesBeforeCrash;
    mutable std::map<std::string, std::function<void()>> m_afterRead; // by file name
    mutable std::map<std::pair<Op, std::string>, std::function<void()>> m_before; // by step and file name
    bool m_crashed = false;
};

} // namespace kavelo::testing
