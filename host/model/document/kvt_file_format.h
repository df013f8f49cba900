// host/model/document/kvt_file_format.h
#pragma once

// What the writer and the reader of document files both know of the format.
namespace document::file_format {

constexpr int kTimeFileVersion = 100;
const char kTimeVersionTag[] = "[KVTFileTimeVersion]";

}  // namespace document::file_format
