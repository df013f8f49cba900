// platform/archive.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/export.h"
#include "platform/types.h"

class CString;

// A file error: the cause in the MFC numbering, the errno behind it and the
// file's name (CP932).
class PLATFORM_API CFileException : public CException {
public:
    enum {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG osError = -1, std::string fileName = {})
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}
    const char* what() const noexcept override { return "file exception"; }
    // The cause that stands for an errno value.
    static int OsErrorToException(LONG osError);

    int m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
};

// An archive error; endOfFile when a load needs more bytes than the file has.
class PLATFORM_API CArchiveException : public CException {
public:
    enum { none = 0, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none, std::string fileName = {})
        : m_cause(cause), m_strFileName(std::move(fileName)) {}
    const char* what() const noexcept override { return "archive exception"; }

    int m_cause;
    std::string m_strFileName;
};

// A binary file. Open reports failure through its result (and the optional
// exception object); Read, Write, Seek, Flush and Close throw CFileException.
// Share modes are accepted and not enforced: Linux has no mandatory sharing.
class PLATFORM_API CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Attaches an open descriptor; Close closes it, the destructor does not.
    explicit CFile(int fd) : m_hFile(fd) {}
    // Opens or throws CFileException.
    CFile(LPCTSTR fileName, UINT openFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // fileName is a CP932 path text ('\' or '/' separators).
    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    BOOL Open(const std::filesystem::path& path, UINT openFlags, CFileException* error = nullptr);

    // Bytes read; fewer than asked only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual std::uint64_t Seek(std::int64_t offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    virtual std::uint64_t GetLength() const;
    virtual std::uint64_t GetPosition() const;
    virtual void Flush();
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();
    std::string GetFilePath() const { return m_strFileName; }

    int m_hFile = hFileNull;

protected:
    [[noreturn]] void ThrowOsError(int osError) const;

    std::string m_strFileName;
    bool m_bCloseOnDelete = false;
};

// A text file read line by line and written string by string. In text mode
// (the default; typeBinary turns it off) WriteString ends lines with CR LF
// where the text has LF alone. ReadString accepts CR LF and LF in either mode.
class PLATFORM_API CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(LPCTSTR fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    using CFile::Open;

    // The next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& line);
    // Up to maxChars - 1 bytes of the next line, its line end given as "\n";
    // null at the end of the file.
    LPTSTR ReadString(LPTSTR buffer, UINT maxChars);
    void WriteString(LPCTSTR text);

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    std::uint64_t Seek(std::int64_t offset, UINT from) override;
    std::uint64_t GetLength() const override;
    std::uint64_t GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    FILE* m_pStream = nullptr;

private:
    BOOL AttachStream(UINT openFlags, CFileException* error);
    // The next line with its line end removed; false at the end of the file.
    bool NextLine(std::string& line, std::size_t maxBytes, bool& ended);

    bool m_bText = true;
};

// Binary serialisation over a CFile, in the byte order and count form of
// the files the system exchanges: little-endian values, raw blocks, and
// element counts as a 16-bit value below 0xFFFF, else 0xFFFF and a 32-bit
// value (and 0xFFFFFFFF and a 64-bit value beyond that).
class PLATFORM_API CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // The buffer pointer is accepted for the signature's sake; the archive
    // always keeps its own buffer of bufferSize bytes.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Writes out what a storing archive still holds; errors are dropped here,
    // so callers that care call Close.
    ~CArchive();

    BOOL IsLoading() const { return m_bLoading ? TRUE : FALSE; }
    BOOL IsStoring() const { return m_bLoading ? FALSE : TRUE; }
    CFile* GetFile() const { return m_pFile; }

    // Bytes read; fewer than asked only at the end of the file.
    UINT Read(void* buffer, UINT count);
    // All count bytes, or CArchiveException endOfFile.
    void EnsureRead(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    void Flush();
    void Close();
    void Abort();

    void WriteCount(std::size_t count);
    std::size_t ReadCount();

    // Bytes a loading archive can still read.
    std::uint64_t remaining() const;
    // A count of elements of element_size bytes each, refused with endOfFile
    // before anything is allocated when the rest of the file cannot hold them.
    std::size_t read_bounded_count(std::size_t element_size);

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(char value);   // one byte, not promoted to int
    CArchive& operator<<(WORD value);
    CArchive& operator<<(short value);  // two bytes, not promoted to int
    CArchive& operator<<(int value);  // also LONG and BOOL
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(bool value);  // one byte, 0 or 1

    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(short& value);
    CArchive& operator>>(int& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(bool& value);

private:
    void RequireStoring() const;
    void RequireLoading() const;
    template <typename T>
    void Put(T value);
    template <typename T>
    T Take();

    CFile* m_pFile;
    bool m_bLoading;
    bool m_bFlushOnDelete;
    std::vector<unsigned char> m_buffer;
    std::size_t m_nPos = 0;  // next byte to read or write
    std::size_t m_nEnd = 0;  // loading: bytes of the buffer that hold data
};
