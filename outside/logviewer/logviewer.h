// outside/logviewer/logviewer.h
#pragma once
#include <string>
#include <string_view>

// The channel to the outside log viewer: a local datagram socket named after
// the viewer's window title, in the user's runtime folder. A record is
// {int32 data kind 5; int32 tag; int32 level; text bytes}. Nothing is sent
// when no viewer listened at the time of find(), and a record the viewer does
// not take is dropped.
namespace logviewer {

// The socket a viewer of this title listens on.
std::string socket_path(std::string_view title);

class Sender {
public:
    Sender() = default;
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Looks the viewer up once; true when one listens now.
    bool find(std::string_view title);
    bool found() const { return m_fd >= 0; }
    // Sends one record; trailing bytes of 0x20 and below are cut.
    void send(int tag, int level, std::string_view text);

private:
    int m_fd = -1;
};

}  // namespace logviewer
