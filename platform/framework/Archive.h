// A buffered byte stream over a file, for loading or for storing.
#pragma once

#include <vector>

#include "platform/framework/File.h"

class CArchive {
public:
    enum Mode { load = 1, store = 0 };
    // Raises CMemoryException when its buffer cannot be had.
    CArchive(CFile* file, UINT mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive();  // flushes a storing archive that was not closed, ignoring errors

    BOOL IsLoading() const { return m_mode == load; }
    BOOL IsStoring() const { return m_mode == store; }

    // Fills the buffer in order and answers the count read: fewer at the end
    // of the file, with no error and the rest of the buffer left as it was.
    UINT Read(void* buffer, UINT count);
    // The next count bytes (at most kMaxPeek) where the archive buffers
    // them, without taking them in: for readers of many small records, no
    // copy and no call per field. Null when the file ends before them (they
    // stay for Read). Valid until the next call on the archive.
    static constexpr UINT kMaxPeek = 4096;
    const BYTE* Peek(UINT count);
    // Takes in count bytes that a Peek has just answered.
    void Take(UINT count) { m_pos += count; }
    // Appends the bytes in order.
    void Write(const void* buffer, UINT count);
    // Reads until maxChars characters have been read; a line feed ends early
    // and is consumed, not stored; a carriage return ends early and is
    // consumed with the byte after it, neither stored. The text is stored
    // with a terminating zero, so buffer holds maxChars + 1 bytes. At the end
    // of the file: null if nothing was read, else buffer.
    char* ReadString(char* buffer, UINT maxChars);
    // Appends the characters without terminator and without line end.
    void WriteString(const char* text);

    // Passes over count bytes as Read would (fewer at the end of the file)
    // without taking them in, and answers the file position where they
    // start, for the file's ReadAt.
    ULONGLONG Skip(ULONGLONG count);

    // Bytes between the read position and the end of the file; lets a
    // reader check a size field against what the file can still deliver.
    ULONGLONG GetRemaining() const;

    void Flush();  // writes what is buffered
    void Close();  // flushes a storing archive; the file stays open
    CFile* GetFile() const { return m_file; }

private:
    void Consumed(std::size_t n);  // n bytes came from the file

    CFile* m_file;
    UINT m_mode;
    std::vector<BYTE> m_buffer;
    std::size_t m_pos = 0;    // next byte in m_buffer
    std::size_t m_fill = 0;   // bytes valid in m_buffer (loading)
    std::size_t m_refill = 0;  // bytes the next filling of the buffer asks for
    bool m_closed = false;
    // Loading: bytes of the file not yet taken into the buffer, asked of the
    // file once (-1 until then) and counted down as the buffer is filled.
    mutable long long m_fileRemaining = -1;
    // Loading: the file's position past the buffered bytes, asked of the file
    // at the first Skip (-1 until then) and counted on from there.
    long long m_filePosition = -1;
};
