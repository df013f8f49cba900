// zpklink/file_copy.h
#pragma once
#include "zpklink/zpklink.h"

// Copies between the PC and an NC, between two NC paths (through a private
// temporary file) and between two local paths. NC files travel in blocks of
// command 262.
namespace zpklink {

// The road of a copy: the caller's channel, a connection of TcpOpen, or
// (both null) the machines' own connections from the machine table, in which
// case every NC path's machine must be configured.
struct CopyRoad {
    ZpkChannel* channel = nullptr;
    ZpkConnection* connection = nullptr;
};

int CopyFile(const CopyRoad& road, const char* source, const char* destination, int option);

}  // namespace zpklink
