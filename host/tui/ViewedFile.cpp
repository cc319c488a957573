// A file read in pieces for the viewer.
#include "ViewedFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Offsets past 4 GB need the large-file interface on 32-bit Linux.
static_assert(sizeof(off_t) == 8, "the viewer is built with _FILE_OFFSET_BITS=64");

namespace {

constexpr size_t BlockSize = 64 * 1024;

} // namespace

ViewedFile::ViewedFile(uint64_t rowLimit) : m_rowLimit(rowLimit > 0 ? rowLimit : DefaultRowLimit) {}

ViewedFile::~ViewedFile()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool ViewedFile::Open(const std::string& name)
{
    const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        close(descriptor);
        errno = error;
        return false;
    }
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = descriptor;
    m_size = static_cast<uint64_t>(std::max<off_t>(0, status.st_size));
    m_block.clear();
    m_blockOffset = 0;
    return true;
}

std::string ViewedFile::Read(uint64_t offset, size_t length)
{
    std::string bytes;
    if (m_descriptor < 0 || offset >= m_size)
        return bytes;
    length = static_cast<size_t>(std::min<uint64_t>(length, m_size - offset));
    bytes.resize(length);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(m_descriptor, &bytes[done], length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

int ViewedFile::ByteAt(uint64_t offset)
{
    if (offset >= m_size)
        return -1;
    if (offset < m_blockOffset || offset >= m_blockOffset + m_block.size()) {
        m_blockOffset = offset - offset % BlockSize;
        m_block = Read(m_blockOffset, BlockSize);
        if (offset >= m_blockOffset + m_block.size())
            return -1;
    }
    return static_cast<unsigned char>(m_block[offset - m_blockOffset]);
}

bool ViewedFile::IsLimitBreak(uint64_t offset)
{
    for (uint64_t at = offset - m_rowLimit; at < offset; ++at)
        if (IsLineBreakAt(at))
            return false;
    return true;
}

// NextRowStart - a multiple of the limit that is no break has a line feed
// in the limit's bytes before it, so the scan ends within two limits.
uint64_t ViewedFile::NextRowStart(uint64_t offset)
{
    uint64_t limit = (offset / m_rowLimit + 1) * m_rowLimit;
    for (uint64_t at = offset; at < m_size; ++at) {
        if (at == limit) {
            if (IsLimitBreak(limit))
                return limit;
            limit += m_rowLimit;
        }
        const int byte = ByteAt(at);
        if (byte < 0)
            return m_size;     // the file shrank: nothing more to show
        if (byte == '\n')
            return at + 1;
    }
    return m_size;
}

uint64_t ViewedFile::PreviousRowStart(uint64_t offset)
{
    offset = std::min(offset, m_size);
    for (uint64_t start = offset; start-- > 1;) {
        if (IsLineBreakAt(start - 1))
            return start;
        if (start % m_rowLimit == 0 && IsLimitBreak(start))
            return start;
    }
    return 0;
}

std::string ViewedFile::RowText(uint64_t start)
{
    const uint64_t end = NextRowStart(start);
    // A row is never longer than two limits; the cap only guards a file
    // that changed under the viewer.
    std::string text = Read(start, static_cast<size_t>(std::min<uint64_t>(end - start, 2 * m_rowLimit + 2)));
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}
