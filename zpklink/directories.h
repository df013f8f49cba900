// zpklink/directories.h
#pragma once

// Folder listings are fetched whole into a private temporary file, then read
// line by line. One listing per machine at a time, kept apart for calls with
// and without a caller's channel.
namespace zpklink::directories {

// Closes and deletes every listing of the calls without a channel (the last
// socket stop, which closes the machines' connections as well).
void CloseAll();

}  // namespace zpklink::directories
