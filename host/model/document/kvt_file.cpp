// host/model/document/kvt_file.cpp
// The lines and tokens of the document formats, and the stream the file
// object reads and writes; writing and reading have files of their own.
#include "host/model/document/kvt_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

#include "commfunc/file_ctrl.h"
#include "platform/codec.h"

namespace document {

KvtFileHost::~KvtFileHost() = default;

// The block the rows of a table are counted in ahead of the reading.
constexpr std::size_t kCountBlock = std::size_t{1} << 18;

// The UTF-8 form of U+FEFF that UTF-8 text may begin with.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

namespace {

// getline's buffer, kept per thread between lines.
struct LineBuffer {
    char* data = nullptr;
    std::size_t capacity = 0;
    ~LineBuffer() { std::free(data); }
};

// A line's end given back as the one line feed it stands for, in place: its
// line feed with every CR before it, the CR LF the program writes and the
// CR CR LF of a CR LF file written again in text mode, so that a CR is never
// part of a line's last tag or value. The line's new length.
std::size_t fold_line_end(char* line, std::size_t length) {
    if (length < 2 || line[length - 1] != '\n' || line[length - 2] != '\r') {
        return length;
    }
    std::size_t feed = length - 2;
    while (feed != 0 && line[feed - 1] == '\r') {
        --feed;
    }
    line[feed] = '\n';
    return feed + 1;
}

}  // namespace

bool read_text_line_view(FILE* file, std::string_view& line) {
    line = {};
    if (file == nullptr) {
        return false;
    }
    thread_local LineBuffer buffer;
    const ssize_t read = ::getline(&buffer.data, &buffer.capacity, file);
    if (read <= 0) {
        return false;
    }
    line = std::string_view(buffer.data, fold_line_end(buffer.data, static_cast<std::size_t>(read)));
    return true;
}

BlockLines::BlockLines(FILE* file)
    : m_pFile(file), m_nStart(file != nullptr ? std::ftell(file) : -1) {}

bool BlockLines::Next(std::string_view& line) {
    line = {};
    for (;;) {
        char* const begin = m_block.data() + m_nBegin;
        const std::size_t left = m_nEnd - m_nBegin;
        std::size_t length = 0;
        if (const void* feed = left != 0 ? std::memchr(begin, '\n', left) : nullptr) {
            length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1;
            m_bLastEndedByFeed = true;
        } else if (m_bEndRead) {
            if (left == 0) {
                m_bExhausted = true;
                return false;
            }
            length = left;  // the last line, without its end
            m_bLastEndedByFeed = false;
        }
        if (length != 0) {
            m_nBegin += length;
            m_nTaken += static_cast<long>(length);
            line = std::string_view(begin, fold_line_end(begin, length));
            return true;
        }
        // The start of a line is moved to the front and the block filled up
        // behind it; a line longer than the block makes the block larger.
        if (left != 0) {
            std::memmove(m_block.data(), begin, left);
        }
        m_nBegin = 0;
        m_nEnd = left;
        if (m_block.size() < kCountBlock || m_nEnd == m_block.size()) {
            m_block.resize(std::max(kCountBlock, 2 * m_block.size()));
        }
        const std::size_t wanted = m_block.size() - m_nEnd;
        const std::size_t got = std::fread(m_block.data() + m_nEnd, 1, wanted, m_pFile);
        m_nEnd += got;
        m_bEndRead = got < wanted;
    }
}

void BlockLines::Finish() {
    // Reading line by line stops right after the last line's feed without
    // having met the end; a line cut by the end, or the search for a line
    // past the last, leaves the stream at its end with the mark set, as the
    // block reading did.
    if (usable() && !m_bExhausted && m_bLastEndedByFeed) {
        std::fseek(m_pFile, m_nStart + m_nTaken, SEEK_SET);
    }
}

void skip_byte_order_mark(FILE* file) {
    if (file == nullptr || std::ftell(file) != 0) {
        return;
    }
    char start[kByteOrderMark.size()] = {};
    const std::size_t got = std::fread(start, 1, sizeof start, file);
    if (std::string_view(start, got) != kByteOrderMark) {
        std::fseek(file, 0, SEEK_SET);
    }
}

bool read_text_line(FILE* file, std::string& line) {
    std::string_view view;
    const bool read = read_text_line_view(file, view);
    line.assign(view);
    return read;
}

std::vector<std::string_view> split_tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    split_tokens(line, tokens);
    return tokens;
}

void split_tokens(std::string_view line, std::vector<std::string_view>& tokens) {
    tokens.clear();
    const char* start = line.data();
    const char* const end = start + line.size();
    // Line feeds are rare: the commas between two of them are found with memchr.
    while (start < end) {
        const void* feed = std::memchr(start, '\n', static_cast<std::size_t>(end - start));
        const char* stop = feed != nullptr ? static_cast<const char*>(feed) : end;
        while (const void* comma = std::memchr(start, ',', static_cast<std::size_t>(stop - start))) {
            const char* at = static_cast<const char*>(comma);
            tokens.emplace_back(start, static_cast<std::size_t>(at - start));
            start = at + 1;
        }
        if (feed == nullptr) {
            break;
        }
        tokens.emplace_back(start, static_cast<std::size_t>(stop - start));
        start = stop + 1;
    }
}

namespace {

// Bytes [from, to) of a file (to -1: its end), read without moving its stream.
bool read_bytes(int fd, long from, long to, std::string& bytes) {
    bytes.clear();
    std::vector<char> block(kCountBlock);
    off_t offset = from;
    while (to < 0 || offset < to) {
        const std::size_t wanted = to < 0 ? block.size() : std::min<std::size_t>(block.size(), to - offset);
        const ssize_t got = ::pread(fd, block.data(), wanted, offset);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return to < 0;
        }
        bytes.append(block.data(), static_cast<std::size_t>(got));
        offset += got;
    }
    return true;
}

bool write_bytes(FILE* file, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

FILE* cp932_copy_of_utf8_document(FILE* file, long tableBegin, long tableEnd) {
    const int fd = file != nullptr ? ::fileno(file) : -1;
    std::string head;
    std::string tail;
    if (fd < 0 || tableBegin < 0 || tableEnd < tableBegin || !read_bytes(fd, 0, tableBegin, head) ||
        !read_bytes(fd, tableEnd, -1, tail)) {
        return nullptr;
    }
    // The mark says the text is UTF-8, and the copy goes without it. Without
    // it valid CP932 stays CP932, so that no document the program wrote
    // changes its meaning, even one whose bytes also happen to be UTF-8.
    const bool marked = head.starts_with(kByteOrderMark);
    if (marked) {
        head.erase(0, kByteOrderMark.size());
    }
    std::string decoded;
    if ((!marked && platform::codec::cp932_to_utf8(head, decoded) && platform::codec::cp932_to_utf8(tail, decoded)) ||
        !platform::codec::is_utf8(head) || !platform::codec::is_utf8(tail)) {
        return nullptr;
    }
    FILE* copy = std::tmpfile();
    if (copy == nullptr) {
        return nullptr;
    }
    bool written = write_bytes(copy, platform::codec::to_cp932(head));
    std::string table;
    for (long at = tableBegin; written && at < tableEnd; at += static_cast<long>(kCountBlock)) {
        written = read_bytes(fd, at, std::min(tableEnd, at + static_cast<long>(kCountBlock)), table) &&
                  write_bytes(copy, table);
    }
    written = written && write_bytes(copy, platform::codec::to_cp932(tail)) && std::fflush(copy) == 0;
    if (!written) {
        std::fclose(copy);
        return nullptr;
    }
    std::rewind(copy);
    return copy;
}

}  // namespace document

CKVTFile::CKVTFile(CKVTDoc* doc, FILE* file, document::KvtFileHost* host)
    : m_pDoc(doc), m_pFile(file), m_pHost(host) {}

CKVTFile::~CKVTFile() = default;

bool CKVTFile::Write(const CString& line) {
    return CommFunc::CFileCtrl::ExecWriteFile(m_pFile, line) != FALSE;
}

bool CKVTFile::ReadLine(std::string& line) { return document::read_text_line(m_pFile, line); }

long CKVTFile::Remaining() {
    if (m_pFile == nullptr) {
        return 0;
    }
    const long here = std::ftell(m_pFile);
    if (here < 0 || std::fseek(m_pFile, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(m_pFile);
    std::fseek(m_pFile, here, SEEK_SET);
    return end > here ? end - here : 0;
}

bool CKVTFile::ScanAhead(long at, const std::function<bool(std::string_view)>& block) {
    const int fd = m_pFile != nullptr ? ::fileno(m_pFile) : -1;
    if (fd < 0 || at < 0) {
        return false;
    }
    std::vector<char> bytes(document::kCountBlock);
    off_t offset = at;
    for (;;) {
        const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), offset);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            return false;
        }
        offset += got;
        if (!block(std::string_view(bytes.data(), static_cast<std::size_t>(got)))) {
            return false;
        }
    }
}

long CKVTFile::LinesBefore(long at) {
    long lines = 0;
    long left = at;
    ScanAhead(0, [&](std::string_view bytes) {
        const std::string_view part = bytes.substr(0, static_cast<std::size_t>(std::max(left, 0L)));
        lines += static_cast<long>(std::count(part.begin(), part.end(), '\n'));
        left -= static_cast<long>(part.size());
        return left > 0;
    });
    return lines;
}
