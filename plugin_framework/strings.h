// plugin_framework/strings.h
#pragma once
#include <span>

#include "platform/string.h"
#include "platform/string_table.h"
#include "platform/types.h"
#include "plugin_framework/string_ids.h"

namespace framework {

// The framework's own texts; every plug-in lists them in its string table
// after its own (AXIOTUNE_STRING_TABLE("Name", kStrings, framework::Strings())).
std::span<const platform::strings::Entry> Strings();

// A text of the plug-in's string table (empty for id 0 or an unknown id).
CString LoadText(UINT id);

// Where the NC link is looked for, as the NC interface reads its settings:
// "\n経路: TCP1 192.168.1.2 (R47)", or empty when the library is not loaded.
// E001 ends with it; so does every box that says the NC stopped answering.
CString NcRouteText();

// The line that names an NC result the user can act on, for a box that
// shows the result's code ("\n" and the text): the NC could not keep a value,
// or the sampled data could not be fetched for the host's full disk (told by
// the last fetch, once); empty for any other result.
CString NcResultText(int result);

// The text of the box that refuses a value typed into a table's cell: E005,
// then the cell by its axis and column with the text typed, and the values
// it takes, so that the user sees which cell and what to type.
CString RefusedCellText(const char* axis, const char* column, const char* typed, const char* lowest,
                        const char* highest);

// A message box with a text of the string table, as it stands or with its
// one "%d" or "%s" filled in; returns the box's answer.
int TextBox(UINT id, UINT style);
int TextBox(UINT id, UINT style, int number);
int TextBox(UINT id, UINT style, const char* text);

}  // namespace framework
