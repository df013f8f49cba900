// platform/string_table.h
#pragma once
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/export.h"
#include "platform/types.h"

// String tables: each module (library, plug-in, program) writes its texts in
// UTF-8 beside its code, keyed by the system's string ids, and declares them
// once with AXIOTUNE_STRING_TABLE:
//
//     namespace {
//     constexpr platform::strings::Entry kStrings[] = {
//         {1, u8"位置ﾙｰﾌﾟｹﾞｲﾝ調整"},
//         {3118, u8"VGN1が上限値に達しました。"},
//     };
//     }  // namespace
//     AXIOTUNE_STRING_TABLE("PlaceGain", kStrings)
//
// Several arrays may be given (for example the plug-in's own texts and the
// framework's shared ones); the first array holding an id wins. A text is
// converted to CP932 the first time it is asked for: the host loads every
// plug-in at start-up only to read its name, and converting a whole table
// there would cost more than the load itself. The table keeps the arrays it
// was given, so they must outlive it (the macro's arrays live in the module).
//
// How a module finds its own table: the macro defines this_module() inside the
// module with hidden visibility, so each shared object (and each program) has
// its own; CString::LoadString(id) calls it from an inline function that is
// compiled into the calling module. A module that calls LoadString without
// declaring a table does not link.
//
// The table also registers under its module name for load_string(module, id),
// and removes itself when the module is unloaded (its static object is
// destroyed by dlclose), so the registry never points into an unloaded module.
namespace platform::strings {

struct Entry {
    UINT id;
    const char8_t* text;
};

// True when no id stands twice in entries: a second entry of an id is never
// found, so a text added under an id already taken would silently show the
// first one. Meant for a static_assert beside a table.
constexpr bool ids_are_unique(std::span<const Entry> entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (entries[i].id == entries[j].id) return false;
        }
    }
    return true;
}

class PLATFORM_API Table {
public:
    Table(std::string_view module, std::initializer_list<std::span<const Entry>> parts);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& module() const { return module_; }
    // The CP932 text of id, or null when the table has none.
    const std::string* find(UINT id) const;

private:
    std::string module_;
    std::vector<std::span<const Entry>> parts_;
    // The texts converted so far; a node map, so a text found stays where it is.
    mutable std::mutex mutex_;
    mutable std::unordered_map<UINT, std::string> texts_;
};

// The table of the module this call is compiled into (see above).
__attribute__((visibility("hidden"))) const Table& this_module();

// The CP932 text of id in the table registered under module (the most recently
// loaded one when two share a name); false when there is none.
PLATFORM_API bool load_string(std::string_view module, UINT id, std::string& cp932);

}  // namespace platform::strings

#define AXIOTUNE_STRING_TABLE(module_name, ...)                                            \
    const ::platform::strings::Table& ::platform::strings::this_module() {                 \
        static const ::platform::strings::Table table(module_name, {__VA_ARGS__});         \
        return table;                                                                      \
    }                                                                                      \
    namespace {                                                                            \
    /* Registers the table when the module is loaded, not at its first use. */             \
    [[maybe_unused]] const ::platform::strings::Table& axiotune_string_table_registered_ = \
        ::platform::strings::this_module();                                                \
    }
