// platform/archive.cpp
#include "platform/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/paths.h"
#include "platform/string.h"

// ---- CFileException --------------------------------------------------------

int CFileException::OsErrorToException(LONG osError) {
    // Several errno values share one cause, so the caller keeps the errno beside it for detail.
    // Values without a case, such as EINVAL, become genericException.
    switch (osError) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return accessDenied;
        case EBADF: return invalidFile;
        case ESPIPE: return badSeek;
        case EIO: return hardIO;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return diskFull;
        default: return genericException;
    }
}

// ---- CFile -------------------------------------------------------------------

CFile::CFile(LPCTSTR fileName, UINT openFlags) {
    // A constructor has no result to return, so the error object that Open fills in is thrown
    // instead.
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() {
    // Only a file that Open opened has m_bCloseOnDelete set; an attached descriptor stays open for
    // its owner. Abort is used because a destructor must not throw.
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // A null name is refused before anything else happens, so a file that is already open stays
    // open. The cause is given directly because the errno table would turn EINVAL into
    // genericException.
    if (fileName == nullptr) {
        if (error != nullptr) *error = CFileException(CFileException::badPath, EINVAL);
        return FALSE;
    }
    const BOOL ok = Open(platform::fs::from_system_path(fileName), openFlags, error);
    // The path overload has stored the name converted back from the path; the caller's own
    // spelling replaces it here and in the error object.
    m_strFileName = fileName;
    if (!ok && error != nullptr) error->m_strFileName = fileName;
    return ok;
}

BOOL CFile::Open(const std::filesystem::path& path, UINT openFlags, CFileException* error) {
    // Reopening drops the previous descriptor first, so it is not leaked; this also happens when
    // the new open then fails.
    if (m_hFile != hFileNull) Abort();
    int flags = O_CLOEXEC;
    // The low two bits select the access: 0 reads, 1 writes, and 2 or 3 does both. Share and type
    // bits have no effect here.
    switch (openFlags & 3) {
        case modeRead: flags |= O_RDONLY; break;
        case modeWrite: flags |= O_WRONLY; break;
        default: flags |= O_RDWR; break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        // Creating empties an existing file unless modeNoTruncate is given as well; without
        // modeCreate the content is kept and a missing file is an error.
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    m_strFileName = platform::fs::to_system_path(path);
    if (fd < 0) {
        if (error != nullptr) {
            *error = CFileException(CFileException::OsErrorToException(errno), errno,
                                    m_strFileName);
        }
        return FALSE;
    }
    struct stat st {};
    // Linux lets a directory be opened for reading, and only the later read would fail. Refusing
    // it here gives the same accessDenied cause that EISDIR maps to.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error != nullptr) {
            *error = CFileException(CFileException::accessDenied, EISDIR, m_strFileName);
        }
        return FALSE;
    }
    m_hFile = fd;
    m_bCloseOnDelete = true;
    return TRUE;
}

void CFile::ThrowOsError(int osError) const {
    throw CFileException(CFileException::OsErrorToException(osError), osError, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_hFile == hFileNull) ThrowOsError(EBADF);
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // read may return less than asked, for instance from a pipe, so the loop goes on until count
    // is reached or a zero result marks the end. A call interrupted by a signal is repeated.
    while (done < count) {
        const ssize_t n = ::read(m_hFile, out + done, count - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowOsError(errno);
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    if (m_hFile == hFileNull) ThrowOsError(EBADF);
    const auto* in = static_cast<const char*>(buffer);
    // write may accept only part of the block; the pointer and the count move on by what was
    // taken. When an error is thrown midway, the earlier part is already in the file.
    while (count > 0) {
        const ssize_t n = ::write(m_hFile, in, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowOsError(errno);
        }
        in += n;
        count -= static_cast<UINT>(n);
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
    if (m_hFile == hFileNull) ThrowOsError(EBADF);
    // A value other than current or end counts as begin.
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    const off_t position = ::lseek(m_hFile, offset, whence);
    if (position < 0) {
        throw CFileException(CFileException::badSeek, errno, m_strFileName);
    }
    return static_cast<std::uint64_t>(position);
}

std::uint64_t CFile::GetLength() const {
    struct stat st {};
    if (m_hFile == hFileNull || ::fstat(m_hFile, &st) != 0) ThrowOsError(m_hFile < 0 ? EBADF : errno);
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t CFile::GetPosition() const {
    // Seeking by zero from the current place reports the offset without moving it.
    const off_t position = m_hFile == hFileNull ? -1 : ::lseek(m_hFile, 0, SEEK_CUR);
    if (position < 0) ThrowOsError(m_hFile < 0 ? EBADF : errno);
    return static_cast<std::uint64_t>(position);
}

void CFile::Flush() {
    if (m_hFile == hFileNull) return;
    // fsync gives EINVAL or EROFS for descriptors that cannot be synchronised, such as pipes; that
    // is not treated as a failure.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS) ThrowOsError(errno);
}

void CFile::Close() {
    if (m_hFile == hFileNull) return;
    // The members are cleared before the close, so even when it throws the object counts as closed
    // and the destructor cannot close a number the system may have handed out again. EINTR is
    // ignored because Linux has released the descriptor by then, and a retry could hit another
    // file.
    const int fd = m_hFile;
    m_hFile = hFileNull;
    m_bCloseOnDelete = false;
    if (::close(fd) != 0 && errno != EINTR) ThrowOsError(errno);
}

void CFile::Abort() {
    if (m_hFile != hFileNull) ::close(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = false;
}

// ---- CStdioFile --------------------------------------------------------------

CStdioFile::CStdioFile(LPCTSTR fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

CStdioFile::~CStdioFile() {
    if (m_pStream != nullptr) Abort();
}

BOOL CStdioFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // The old stream has to go before the base class opens: it owns the old descriptor, and fclose
    // releases both.
    if (m_pStream != nullptr) Abort();
    if (!CFile::Open(fileName, openFlags, error)) return FALSE;
    return AttachStream(openFlags, error);
}

BOOL CStdioFile::AttachStream(UINT openFlags, CFileException* error) {
    // fdopen does not truncate, even with "wb", so modeNoTruncate still holds. The mode has to
    // agree with the access the descriptor was opened with.
    const char* mode = (openFlags & 3) == modeRead ? "rb" : (openFlags & 3) == modeWrite ? "wb" : "r+b";
    m_pStream = ::fdopen(m_hFile, mode);
    if (m_pStream == nullptr) {
        // errno is saved first because closing the descriptor may change it. The base version of
        // Abort is named because the override closes only through a stream, and there is none
        // here.
        const int os_error = errno;
        CFile::Abort();
        if (error != nullptr) {
            *error = CFileException(CFileException::OsErrorToException(os_error), os_error,
                                    m_strFileName);
        }
        return FALSE;
    }
    m_bText = (openFlags & typeBinary) == 0;
    return TRUE;
}

bool CStdioFile::NextLine(std::string& line, std::size_t maxBytes, bool& ended) {
    line.clear();
    ended = false;
    if (m_pStream == nullptr) ThrowOsError(EBADF);
    int c = 0;
    // The size test comes first, so no byte is consumed once the limit is reached; the rest of the
    // line stays for the next call.
    while (line.size() < maxBytes && (c = std::getc(m_pStream)) != EOF) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(m_pStream)) ThrowOsError(EIO);
    // A CR is dropped only directly before the LF that ended the line; a CR elsewhere is data.
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    // An empty line still counts as a line because its end was seen, and a last line without a
    // line end counts because it has bytes. Only nothing at all means the end of the file.
    return ended || !line.empty();
}

BOOL CStdioFile::ReadString(CString& line) {
    std::string text;
    bool ended = false;
    const bool got = NextLine(text, std::numeric_limits<std::size_t>::max(), ended);
    line = CString(std::move(text));
    return got ? TRUE : FALSE;
}

LPTSTR CStdioFile::ReadString(LPTSTR buffer, UINT maxChars) {
    if (buffer == nullptr || maxChars == 0) return nullptr;
    std::string text;
    bool ended = false;
    // One byte is kept for the "\n" the line end becomes, one for the zero.
    if (!NextLine(text, maxChars > 1 ? maxChars - 1 : 0, ended)) return nullptr;
    // With maxChars 8, "abc" and its line end give "abc\n". With maxChars 4 the limit of 3 bytes
    // stops before the line end, so this call gives "abc" and the next one "\n".
    if (ended && text.size() + 1 < maxChars) {
        text.push_back('\n');
    } else if (ended) {
        // The line end does not fit: leave it to the next call.
        std::ungetc('\n', m_pStream);
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

void CStdioFile::WriteString(LPCTSTR text) {
    if (text == nullptr) throw CInvalidArgException();
    std::string bytes;
    for (const char* p = text; *p != '\0'; ++p) {
        // In text mode "a\nb\r\n" becomes "a\r\nb\r\n": an LF that already follows a CR gets no
        // second one. The test for p == text keeps p[-1] inside the string.
        if (m_bText && *p == '\n' && (p == text || p[-1] != '\r')) bytes.push_back('\r');
        bytes.push_back(*p);
    }
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    if (m_pStream == nullptr) ThrowOsError(EBADF);
    const std::size_t n = std::fread(buffer, 1, count, m_pStream);
    // A short count alone is the end of the file; only the stream's error flag makes it a failure.
    if (n < count && std::ferror(m_pStream)) ThrowOsError(EIO);
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count) {
    if (m_pStream == nullptr) ThrowOsError(EBADF);
    if (std::fwrite(buffer, 1, count, m_pStream) != count) ThrowOsError(errno != 0 ? errno : EIO);
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, UINT from) {
    if (m_pStream == nullptr) ThrowOsError(EBADF);
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    // Seeking goes through the stream, not the descriptor, so that stdio writes out or discards
    // its buffer and the two positions stay in step.
    if (::fseeko(m_pStream, offset, whence) != 0) {
        throw CFileException(CFileException::badSeek, errno, m_strFileName);
    }
    return GetPosition();
}

std::uint64_t CStdioFile::GetLength() const {
    if (m_pStream == nullptr) ThrowOsError(EBADF);
    // The base class asks the system for the size, which does not include bytes still in the
    // stream buffer, so they are written out first.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

std::uint64_t CStdioFile::GetPosition() const {
    if (m_pStream == nullptr) ThrowOsError(EBADF);
    const off_t position = ::ftello(m_pStream);
    if (position < 0) ThrowOsError(errno);
    return static_cast<std::uint64_t>(position);
}

void CStdioFile::Flush() {
    // This hands the bytes to the system only; unlike the base version it does not call fsync.
    if (m_pStream != nullptr && std::fflush(m_pStream) != 0) ThrowOsError(errno);
}

void CStdioFile::Close() {
    if (m_pStream == nullptr) {
        CFile::Close();
        return;
    }
    FILE* stream = m_pStream;
    // fclose also closes the descriptor, so both members are cleared beforehand. Otherwise the
    // base destructor would close the same number again, also after a throw from here.
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = false;
    if (std::fclose(stream) != 0) ThrowOsError(errno);
}

void CStdioFile::Abort() {
    // fclose still tries to write buffered bytes, but its result is ignored, so a failure here
    // goes unnoticed.
    if (m_pStream != nullptr) std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = false;
}

// ---- CArchive ----------------------------------------------------------------

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* /*buffer*/)
    : m_pFile(file),
      m_bLoading((mode & load) != 0),
      m_bFlushOnDelete((mode & bNoFlushOnDelete) == 0),
      m_buffer(static_cast<std::size_t>(std::max(bufferSize, 16))) {
    // With null refused here, a null m_pFile later means that the archive was closed or aborted.
    if (file == nullptr) throw CInvalidArgException();
}

CArchive::~CArchive() {
    // The file is not owned, but it must outlive a storing archive that has not been closed,
    // because this flush writes to it. With bNoFlushOnDelete the held bytes are lost.
    if (m_pFile != nullptr && !m_bLoading && m_bFlushOnDelete) {
        try {
            Flush();
        } catch (const CException&) {
            // A destructor cannot report; Close does.
        }
    }
}

void CArchive::RequireStoring() const {
    // A closed archive fails this check as well and reports the same cause, with an empty file
    // name.
    if (m_pFile == nullptr || m_bLoading) {
        throw CArchiveException(CArchiveException::readOnly,
                                m_pFile != nullptr ? m_pFile->GetFilePath() : std::string());
    }
}

void CArchive::RequireLoading() const {
    if (m_pFile == nullptr || !m_bLoading) {
        throw CArchiveException(CArchiveException::writeOnly,
                                m_pFile != nullptr ? m_pFile->GetFilePath() : std::string());
    }
}

UINT CArchive::Read(void* buffer, UINT count) {
    RequireLoading();
    auto* out = static_cast<unsigned char*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_nPos == m_nEnd) {
            const UINT left = count - done;
            // The buffer is empty at this point, so bypassing it keeps the byte order. One call is
            // enough: CFile::Read returns less than asked only at the end of the file.
            if (left >= m_buffer.size()) {
                // Large blocks go straight to the caller.
                const UINT n = m_pFile->Read(out + done, left);
                done += n;
                break;
            }
            m_nPos = 0;
            // Filling the whole buffer reads ahead, so the file's own position is usually beyond
            // what the archive's caller has consumed.
            m_nEnd = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            if (m_nEnd == 0) break;
        }
        const std::size_t n = std::min<std::size_t>(count - done, m_nEnd - m_nPos);
        std::memcpy(out + done, m_buffer.data() + m_nPos, n);
        m_nPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::EnsureRead(void* buffer, UINT count) {
    // On a short read the bytes that did arrive are already in the caller's buffer and have been
    // consumed.
    if (Read(buffer, count) != count) {
        throw CArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
    }
}

void CArchive::Write(const void* buffer, UINT count) {
    RequireStoring();
    const auto* in = static_cast<const unsigned char*>(buffer);
    // A block at least as large as the buffer is written directly, but the bytes held from earlier
    // calls must go out first or the file order would change.
    if (count >= m_buffer.size()) {
        Flush();
        m_pFile->Write(in, count);
        return;
    }
    while (count > 0) {
        // With a 16-byte buffer holding 10, a write of 10 copies 6, flushes the full 16 and keeps
        // the other 4. A buffer that becomes exactly full waits for the next write or flush.
        if (m_nPos == m_buffer.size()) Flush();
        const std::size_t n = std::min<std::size_t>(count, m_buffer.size() - m_nPos);
        std::memcpy(m_buffer.data() + m_nPos, in, n);
        m_nPos += n;
        in += n;
        count -= static_cast<UINT>(n);
    }
}

void CArchive::Flush() {
    if (m_pFile == nullptr || m_bLoading || m_nPos == 0) return;
    const std::size_t n = m_nPos;
    // The position is reset before the write, so if the write throws, the destructor does not send
    // the same bytes a second time.
    m_nPos = 0;
    m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
}

void CArchive::Close() {
    if (m_pFile == nullptr) return;
    // If the flush throws, the file stays attached, but the buffer already counts as empty. The
    // CFile itself is left open for its owner.
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() {
    // Bytes not yet written are dropped, and the destructor then has nothing to flush.
    m_nPos = m_nEnd = 0;
    m_pFile = nullptr;
}

std::uint64_t CArchive::remaining() const {
    RequireLoading();
    const std::uint64_t length = m_pFile->GetLength();
    const std::uint64_t position = m_pFile->GetPosition();
    // Bytes read ahead are behind the file position but not yet consumed, so they are added. The
    // comparison avoids an unsigned wrap when the position lies past the end.
    return (m_nEnd - m_nPos) + (length > position ? length - position : 0);
}

template <typename T>
void CArchive::Put(T value) {
    unsigned char bytes[sizeof(T)];
    // Shifting gives the low byte first whatever the byte order of the machine: 0x1234 is stored
    // as 34 12.
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    Write(bytes, sizeof bytes);
}

template <typename T>
T CArchive::Take() {
    unsigned char bytes[sizeof(T)];
    EnsureRead(bytes, sizeof bytes);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The byte is widened to T before the shift; otherwise the upper bytes of a 64-bit value
        // would be shifted beyond the width of int.
        value = static_cast<T>(value | (static_cast<T>(bytes[i]) << (8 * i)));
    }
    return value;
}

void CArchive::WriteCount(std::size_t count) {
    // 0xFFFF is reserved as the mark for a longer form, so 65534 takes 2 bytes, while 65535 takes
    // 6: the mark and then the 32-bit value. From 0xFFFFFFFF on, both marks and a 64-bit value
    // make 14.
    if (count < 0xFFFF) {
        Put<std::uint16_t>(static_cast<std::uint16_t>(count));
        return;
    }
    Put<std::uint16_t>(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        Put<std::uint32_t>(static_cast<std::uint32_t>(count));
        return;
    }
    Put<std::uint32_t>(0xFFFFFFFFu);
    Put<std::uint64_t>(count);
}

std::size_t CArchive::ReadCount() {
    const std::uint16_t word = Take<std::uint16_t>();
    if (word != 0xFFFF) return word;
    const std::uint32_t dword = Take<std::uint32_t>();
    if (dword != 0xFFFFFFFFu) return dword;
    const std::uint64_t qword = Take<std::uint64_t>();
    // This can only be true where size_t is narrower than 64 bits; there the cast below would
    // silently cut the count.
    if (qword > std::numeric_limits<std::size_t>::max()) {
        throw CArchiveException(CArchiveException::badIndex, m_pFile->GetFilePath());
    }
    return static_cast<std::size_t>(qword);
}

std::size_t CArchive::read_bounded_count(std::size_t element_size) {
    const std::size_t count = ReadCount();
    // Dividing avoids the overflow that count * element_size could have. With 100 bytes left and
    // 8-byte elements, 12 pass and 13 are refused. An element size of zero skips the check.
    if (element_size != 0 && count > remaining() / element_size) {
        throw CArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath());
    }
    return count;
}

CArchive& CArchive::operator<<(BYTE value) { Put<std::uint8_t>(value); return *this; }
CArchive& CArchive::operator<<(char value) { Put<std::uint8_t>(static_cast<std::uint8_t>(value)); return *this; }
CArchive& CArchive::operator<<(WORD value) { Put<std::uint16_t>(value); return *this; }
// The cast keeps the two's complement bits, so -2 is stored as FE FF and the matching read
// restores it.
CArchive& CArchive::operator<<(short value) { Put<std::uint16_t>(static_cast<std::uint16_t>(value)); return *this; }
CArchive& CArchive::operator<<(int value) { Put<std::uint32_t>(static_cast<std::uint32_t>(value)); return *this; }
CArchive& CArchive::operator<<(DWORD value) { Put<std::uint32_t>(value); return *this; }
CArchive& CArchive::operator<<(bool value) { Put<std::uint8_t>(value ? 1 : 0); return *this; }

CArchive& CArchive::operator<<(float value) {
    std::uint32_t bits = 0;
    // The bit pattern is copied, not the value converted, so fractions, infinities and NaNs are
    // kept; memcpy does this without breaking the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    Put(bits);
    return *this;
}

CArchive& CArchive::operator<<(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Put(bits);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& value) { value = Take<std::uint8_t>(); return *this; }
CArchive& CArchive::operator>>(char& value) { value = static_cast<char>(Take<std::uint8_t>()); return *this; }
CArchive& CArchive::operator>>(WORD& value) { value = Take<std::uint16_t>(); return *this; }
CArchive& CArchive::operator>>(short& value) { value = static_cast<short>(Take<std::uint16_t>()); return *this; }
CArchive& CArchive::operator>>(int& value) { value = static_cast<int>(Take<std::uint32_t>()); return *this; }
CArchive& CArchive::operator>>(DWORD& value) { value = Take<std::uint32_t>(); return *this; }
// Any non-zero byte loads as true, although the storing side writes only 0 or 1.
CArchive& CArchive::operator>>(bool& value) { value = Take<std::uint8_t>() != 0; return *this; }

CArchive& CArchive::operator>>(float& value) {
    const std::uint32_t bits = Take<std::uint32_t>();
    std::memcpy(&value, &bits, sizeof value);
    return *this;
}

CArchive& CArchive::operator>>(double& value) {
    // Take throws on a short file before value is touched, so the caller's variable keeps its old
    // content.
    const std::uint64_t bits = Take<std::uint64_t>();
    std::memcpy(&value, &bits, sizeof value);
    return *this;
}
