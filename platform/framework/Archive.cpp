#include "platform/framework/Archive.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kDirectRead = 16 * 1024;
constexpr std::size_t kSmallRefill = 4 * 1024;
// After a skip: most likely the next entry's header, and then a skip again.
constexpr std::size_t kRefillAfterSkip = 64;
}

CArchive::CArchive(CFile* file, UINT mode) : m_file(file), m_mode(mode) {
    WithMemoryException([&] { m_buffer.resize(kBufferSize); });
    m_refill = kBufferSize;
}

CArchive::~CArchive() {
    if (IsStoring() && !m_closed) {
        try {
            Flush();
        } catch (...) {
            // A destructor may not throw; Close reports write errors.
        }
    }
}

UINT CArchive::Read(void* buffer, UINT count) {
    if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_pos < m_fill) {
            std::size_t n = std::min<std::size_t>(count - done, m_fill - m_pos);
            std::memcpy(out + done, m_buffer.data() + m_pos, n);
            m_pos += n;
            done += UINT(n);
            continue;
        }
        UINT want = count - done;
        if (want >= kDirectRead) {  // big blocks skip the buffer
            UINT n = m_file->Read(out + done, want);
            Consumed(n);
            done += n;
            // Small reads between big blocks (headers) fill little of the
            // buffer, so that the next block comes straight from the file.
            m_refill = kSmallRefill;
            break;  // a short read means the end of the file
        }
        m_pos = 0;
        m_fill = m_file->Read(m_buffer.data(), UINT(m_refill));
        Consumed(m_fill);
        m_refill = kBufferSize;
        if (m_fill == 0) break;
    }
    return done;
}

const BYTE* CArchive::Peek(UINT count) {
    if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
    if (m_fill - m_pos >= count) return m_buffer.data() + m_pos;
    if (count > kMaxPeek) return nullptr;
    // What is left moves to the front, and the buffer is filled up behind it.
    const std::size_t kept = m_fill - m_pos;
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, kept);
    m_pos = 0;
    m_fill = kept;
    const UINT n = m_file->Read(m_buffer.data() + kept, UINT(std::max(m_refill, std::size_t(count)) - kept));
    Consumed(n);
    m_fill += n;
    m_refill = kBufferSize;
    return m_fill >= count ? m_buffer.data() : nullptr;
}

void CArchive::Write(const void* buffer, UINT count) {
    if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_file->GetFilePath());
    const auto* in = static_cast<const BYTE*>(buffer);
    if (m_pos + count <= kBufferSize) {
        std::memcpy(m_buffer.data() + m_pos, in, count);
        m_pos += count;
        return;
    }
    Flush();
    if (count >= kBufferSize) {
        m_file->Write(in, count);
        return;
    }
    std::memcpy(m_buffer.data(), in, count);
    m_pos = count;
}

char* CArchive::ReadString(char* buffer, UINT maxChars) {
    if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
    // The text and the byte after a carriage return at its end all buffered:
    // read where they are, as the byte-by-byte loop below would.
    if (maxChars > 0 && m_fill - m_pos > maxChars) {
        const BYTE* in = m_buffer.data() + m_pos;
        UINT stored = 0;
        std::size_t used = 0;
        while (stored < maxChars) {
            const BYTE c = in[used++];
            if (c == '\n') break;
            if (c == '\r') {
                ++used;
                break;
            }
            buffer[stored++] = char(c);
        }
        m_pos += used;
        buffer[stored] = '\0';
        return buffer;
    }
    UINT stored = 0;
    bool consumed = false;
    while (stored < maxChars) {
        BYTE c;
        if (Read(&c, 1) != 1) {
            if (!consumed) {
                buffer[0] = '\0';
                return nullptr;
            }
            break;
        }
        consumed = true;
        if (c == '\n') break;
        if (c == '\r') {
            BYTE next;
            Read(&next, 1);  // the byte after a carriage return goes with it
            break;
        }
        buffer[stored++] = char(c);
    }
    buffer[stored] = '\0';
    return buffer;
}

void CArchive::WriteString(const char* text) { Write(text, UINT(std::strlen(text))); }

ULONGLONG CArchive::GetRemaining() const {
    if (IsStoring()) return 0;
    if (m_fileRemaining < 0) {
        ULONGLONG length = m_file->GetLength();
        ULONGLONG position = m_file->GetPosition();
        m_fileRemaining = (long long)(length > position ? length - position : 0);
    }
    return ULONGLONG(m_fileRemaining) + (m_fill - m_pos);
}

ULONGLONG CArchive::Skip(ULONGLONG count) {
    if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
    if (m_filePosition < 0) m_filePosition = (long long)m_file->GetPosition();
    const ULONGLONG start = ULONGLONG(m_filePosition) - (m_fill - m_pos);
    const std::size_t buffered = std::size_t(std::min<ULONGLONG>(count, m_fill - m_pos));
    m_pos += buffered;
    ULONGLONG rest = std::min(count - buffered, GetRemaining());
    if (rest > 0) {
        Consumed(std::size_t(rest));
        for (constexpr ULONGLONG kStep = 1u << 30; rest > 0;) {
            const ULONGLONG step = std::min(rest, kStep);
            m_file->Seek(LONG(step), CFile::current);
            rest -= step;
        }
        m_refill = kRefillAfterSkip;
    }
    return start;
}

void CArchive::Consumed(std::size_t n) {
    // A file that grew since it was measured is not read past what was measured.
    if (m_fileRemaining >= 0) m_fileRemaining = std::max(0LL, m_fileRemaining - (long long)n);
    if (m_filePosition >= 0) m_filePosition += (long long)n;
}

void CArchive::Flush() {
    if (IsStoring() && m_pos > 0) {
        std::size_t n = m_pos;
        m_pos = 0;  // a failed write is not repeated by the destructor
        m_file->Write(m_buffer.data(), UINT(n));
    }
}

void CArchive::Close() {
    if (m_closed) return;
    m_closed = true;
    Flush();
}
