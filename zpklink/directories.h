// zpklink/directories.h
#pragma once

// Folder listings are fetched whole into a private temporary file, then read
// line by line. One listing per machine at a time, kept apart for calls with
// and without a caller's channel.
namespace zpklink::directories {

// Closes and deletes every open listing (the last socket stop).
void CloseAll();

}  // namespace zpklink::directories
