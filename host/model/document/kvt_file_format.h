// host/model/document/kvt_file_format.h
#pragma once

// What the writer and the reader of document files both know of the format.
namespace document::file_format {

constexpr int kTimeFileVersion = 100;
const char kTimeVersionTag[] = "[KVTFileTimeVersion]";
// The line that ends a document's plot table.
const char kPlotEndTag[] = "[PlotEnd]";

}  // namespace document::file_format
