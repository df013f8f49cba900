// sim/nc_files.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/export.h"

// The NC's file system: "M01:\PRG\USER\<number>", "M01:\PRG\MDI\MDI.PRG",
// "M01:\LOG\...". Names are matched without regard to letter case, as the NC
// does; listings come in the NC's order (numbers ascending, then other names).
// The user program area holds a limited number of programs and bytes.
namespace sim {

class NCSIM_API NcFileSystem {
public:
    NcFileSystem();

    void set_program_area(std::size_t max_programs, std::size_t max_bytes);
    // While set, every create in the program folders fails with kNoProgramArea.
    void set_program_area_full(bool full) { m_bAreaFull = full; }

    // Whole-file access, used by the NC itself and by tests.
    std::optional<std::string> read(const std::string& path) const;
    std::int32_t write(const std::string& path, const std::string& bytes);
    std::int32_t remove(const std::string& path);
    bool exists(const std::string& path) const;
    // Names in a folder ("M01:\PRG\USER\"), in listing order.
    std::int32_t list(const std::string& folder, std::vector<std::string>& names) const;
    std::map<std::string, std::string> files() const;
    // Bytes the user program area can still take (0 while it is held full).
    std::size_t program_area_free() const;

    // Handle-based access, as the communication library offers it.
    std::int32_t open_directory(const std::string& folder, int& handle);
    std::int32_t read_directory(int handle, std::string& name);  // empty name: end
    std::int32_t close_directory(int handle);
    std::int32_t open_file(const std::string& path, int& handle);
    std::int32_t read_file(int handle, std::size_t count, std::string& bytes);
    std::int32_t create_file(const std::string& path, int& handle);
    std::int32_t write_file(int handle, const std::string& bytes, std::size_t& written);
    std::int32_t close_file(int handle);
    // Drops a file or directory handle whose user has gone: a file being
    // written is discarded, never committed half written.
    void release(int handle);

    // The canonical form of an NC path of machine 1 (upper case, '\'), or none.
    static std::optional<std::string> canonical(const std::string& path);
    // A program named as the selection names it: a number ("123", "123.PRG")
    // or "MDI.prg"; gives the file path when it exists.
    std::optional<std::string> find_program(const std::string& name) const;

private:
    // Files are held as shared, unchanging byte strings: a handle open for
    // reading shares what the file held when it was opened instead of copying it.
    using Bytes = std::shared_ptr<const std::string>;
    struct OpenFile {
        std::string path;
        Bytes source;        // reading
        std::string data;    // writing: what the file will hold when it is closed
        std::size_t offset = 0;
        bool writing = false;
    };
    struct OpenDir {
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    bool in_program_area(const std::string& path) const;
    std::int32_t check_room(const std::string& path, std::size_t bytes) const;

    std::map<std::string, Bytes> m_files;  // canonical path -> bytes
    std::vector<std::string> m_folders;          // canonical, ending in '\'
    std::map<int, OpenFile> m_openFiles;
    std::map<int, OpenDir> m_openDirs;
    int m_nextHandle = 1;
    std::size_t m_nMaxPrograms = 200;
    std::size_t m_nMaxBytes = 4u << 20;
    bool m_bAreaFull = false;
};

}  // namespace sim
