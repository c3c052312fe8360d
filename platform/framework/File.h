// Files. CFile is a real file; CMemFile holds its bytes in memory (for the
// clipboard's private form, for tests and for fuzzing).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/desktop/ReplacementFile.h"
#include "platform/framework/Exceptions.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,  // nobody else may open the file meanwhile
        shareDenyWrite = 0x0020,  // others may read, not write
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,      // create, or empty an existing file
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();  // closes without reporting errors

    // Opens the file; on failure answers FALSE and fills *error (when given)
    // with the cause and the path. Sharing uses advisory locks (flock). Only
    // regular files open: a FIFO, device, socket or folder is refused at once
    // (access denied), without waiting for anything at its other end.
    virtual BOOL Open(const CString& path, UINT flags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);          // fewer at the end; throws CFileException
    // Read at a position, leaving the file's own position alone; safe from
    // several threads at once while nothing writes or seeks.
    virtual UINT ReadAt(ULONGLONG position, void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);   // all or throws CFileException
    virtual ULONGLONG Seek(LONG offset, UINT from);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void Flush();  // to the disk (fsync)
    virtual void Close();  // throws on a failed close
    virtual void Abort();  // closes, ignoring errors
    const CString& GetFilePath() const { return m_strFileName; }
    bool IsOpen() const { return m_fd >= 0; }
    // Takes over an open descriptor; errors then name the file as path.
    void Attach(int fd, const CString& path);
    int GetDescriptor() const { return m_fd; }

protected:
    int m_fd = -1;
    CString m_strFileName;
};

// A CFile on the new contents of a file that take its place only once they
// are complete (see ReplacementFile); its errors are file exceptions naming
// the file.
class CReplacementFile : public CFile {
public:
    CReplacementFile() = default;
    ~CReplacementFile() override;  // discards what was not committed

    // Opens the new file in target's folder; errors name the file as path.
    BOOL Create(const CString& target, const CString& path, CFileException* error = nullptr);
    // Flushes the contents to the disk, gives them mode (and owner, where
    // allowed) and puts them in place of the target; raises CFileException.
    void Commit(mode_t mode, uid_t owner = uid_t(-1), gid_t group = gid_t(-1));
    // Drops the new contents; the target stays as it was.
    void Discard();
    // Whether the new file was made without a name (for tests).
    bool IsUnnamed() const { return m_file.IsUnnamed(); }

    static constexpr const char* kTempPrefix = ReplacementFile::kTempPrefix;
    static constexpr const char* kNamedOnlyVariable = ReplacementFile::kNamedOnlyVariable;

private:
    ReplacementFile m_file;  // owns the descriptor that CFile writes through
};

// Creates or replaces path with bytes through a CReplacementFile: a new file
// gets the usual mode, an existing one keeps its mode. Refuses a target that
// is not a regular file. Raises the file error on failure.
void ReplaceFileContents(const CString& path, const void* bytes, std::size_t count);

// One file for another program: its name (no folder) and contents.
struct NamedFile {
    CString name;
    std::vector<std::uint8_t> bytes;
};

// Writes each file into folder under its name, creating or truncating it, in
// order; answers their paths. Raises the file error of the first that fails.
std::vector<CString> WriteNamedFiles(const std::filesystem::path& folder, const std::vector<NamedFile>& files);

class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<BYTE> bytes) : m_data(std::move(bytes)) {}
    BOOL Open(const CString&, UINT, CFileException* = nullptr) override { return TRUE; }
    UINT Read(void* buffer, UINT count) override;
    UINT ReadAt(ULONGLONG position, void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_pos; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    const std::vector<BYTE>& Data() const { return m_data; }

private:
    std::vector<BYTE> m_data;
    std::size_t m_pos = 0;
};
