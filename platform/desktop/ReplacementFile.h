// The new contents of a file, written beside it and put in its place in one
// step: whatever happens meanwhile (a kill, a full disk), the target holds its
// old or its new contents. Where the file system allows, the new file has no
// name until it is complete; elsewhere it has a short hidden name (so any
// target name fits), and files of that kind left by an interrupted run, which
// nobody holds any more, are removed by the next replacement in the folder.
// In a folder that takes no new file, an existing file that may be written
// is rewritten in place instead, and flushed; should that fail, its old
// contents are written back.
// Errors are answered as errno values; the framework's file class turns them
// into its exceptions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

class ReplacementFile {
public:
    static constexpr const char* kTempPrefix = ".zebtmp-";
    // Set in the environment, only named temporary files are made (for tests).
    static constexpr const char* kNamedOnlyVariable = "ZEB_TEST_NAMED_TEMPFILES";

    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { Discard(); }  // what was not committed goes

    // Opens the new file in target's folder for writing: 0, or the errno.
    int Create(const std::string& target);
    // The open descriptor, owned by this object until Commit or Discard.
    int Descriptor() const { return m_fd; }
    // Gives the written contents mode (and owner, where allowed) and puts them
    // in place of the target: 0, or the errno. The caller has flushed them.
    int Commit(mode_t mode, uid_t owner = uid_t(-1), gid_t group = gid_t(-1));
    // Drops the new contents; the target stays as it was.
    void Discard();
    // Whether the new file was made without a name (for tests).
    bool IsUnnamed() const { return m_unnamed; }

private:
    friend class ReplacementBatch;
    // Create and Commit without their work on the folder (the stale
    // temporaries, the folder's sync), which a batch does once.
    int Open(const std::string& target);
    int PutInPlace(mode_t mode, uid_t owner, gid_t group);
    bool OpenInPlace();

    int m_fd = -1;
    std::string m_target;
    std::string m_dir;
    std::string m_tempPath;  // the named file while there is one
    bool m_unnamed = false;
    bool m_inPlace = false;     // writing the target itself
    std::string m_oldContents;  // the target's, while writing it in place
};

// Many files of one folder replaced as one job. Each file is put in place
// complete when it is written, as by a ReplacementFile, so a kill at any
// moment leaves every name with its old or its complete new contents; but the
// folder is cleared of stale temporaries once, not once per file, and the
// files become durable together at Sync (one sync of the folder's file
// system, then the folder) instead of each with a file and a folder sync.
class ReplacementBatch {
public:
    explicit ReplacementBatch(const std::string& folder);
    // Creates or replaces target, a file in the folder, with bytes: 0, or the
    // errno. A new file gets the usual mode, an existing one keeps its mode;
    // a target that is not a regular file is refused (EACCES).
    int Replace(const std::string& target, const void* bytes, std::size_t count);
    // Makes every file replaced so far durable: 0, or the errno.
    int Sync();

private:
    std::string m_folder;
    mode_t m_umask;
};

// The process's file-creation mask, without changing it.
mode_t CurrentUmask();
