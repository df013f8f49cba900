// zpklink/testnc/test_nc.h
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "zpklink/frame.h"

// A loopback NC for tests: it listens on 127.0.0.1 on a free port and answers
// the data-item and control commands of the client library from an item table
// it keeps, with scripted faults. It never listens beyond loopback.
namespace zpklink::testnc {

enum class Fault {
    None,
    SlowReply,       // answers after a delay
    NoReply,         // reads the request and never answers
    ResetMidReply,   // sends half of the reply, then resets the connection
    Oversized,       // announces a reply far beyond the reply area
    Largest,         // the reply padded with zeros to the largest length a reply may carry
    OneBeyond,       // the reply padded to one byte beyond that length
    ShortReply,      // a reply shorter than the frame header
    CloseAfterReply, // answers, then closes the connection at once
};

struct Item {
    int type = 0;
    std::vector<std::uint8_t> value;   // frame form
};

struct Request {
    std::uint16_t command = 0;
    std::vector<std::uint8_t> bytes;   // the whole frame
    int connection = 0;                // which accepted connection carried it (1, 2, ...)
    bool reader = false;               // it came to the reader port
};

class TestNc {
public:
    TestNc();
    ~TestNc();
    TestNc(const TestNc&) = delete;
    TestNc& operator=(const TestNc&) = delete;

    // The port clients connect to. A machine configured with DataPort() - 2
    // reaches it; its background reader reaches DataPort() + 1.
    std::uint16_t DataPort() const { return m_port; }

    // Reader port: the result every reply carries (2 tells the reader to stop),
    // and the items registered with the NC now.
    void SetReaderResult(std::int32_t result);
    std::size_t Registered() const;

    using Key = std::tuple<int, int, int, int, int>;   // major, minor, system, axis, selector
    void SetItem(int major, int minor, int system, int axis, int type, std::vector<std::uint8_t> value,
                 int selector = 0);
    std::optional<Item> GetItem(int major, int minor, int system, int axis, int selector = 0) const;

    // The NC's files, by their whole path as requests name them ("M01:\\PRG\\A.PRG").
    void PutFile(const std::string& path, std::string bytes);
    std::optional<std::string> GetFile(const std::string& path) const;
    std::map<std::string, std::string> Files() const;
    void SetDiskFree(std::int32_t bytes);

    void SetAlarmText(std::string text, std::int32_t status = 0);
    void SetBlock(std::int32_t number, std::string text);   // no call: "no block" (status 1)
    // Every reply of this command carries the status (0 restores normal answers).
    void SetStatus(std::uint16_t command, std::int32_t status);
    // The next `count` requests of the command meet the fault.
    void Script(std::uint16_t command, Fault fault, int count = 1, int delay_ms = 0);
    // A reply of one's own for a command; it replaces the table's answer.
    using Responder = std::function<std::vector<std::uint8_t>(const frame::Frame& request)>;
    void SetResponder(std::uint16_t command, Responder responder);

    std::vector<Request> Requests() const;
    std::size_t RequestCount(std::uint16_t command) const;
    // Connections accepted on the data port.
    int Connections() const { return m_dataConnections.load(); }
    // Waits (real time, bounded) until count requests of the command arrived.
    bool WaitForRequests(std::uint16_t command, std::size_t count, int timeout_ms) const;

    // A reply frame with the command's code and status and room up to size bytes.
    static std::vector<std::uint8_t> MakeReply(std::uint16_t command, std::int32_t status, std::size_t size);

private:
    struct Client;
    struct ScriptEntry {
        Fault fault;
        int count;
        int delay_ms;
    };
    void Run();
    bool Serve(Client& client);
    std::vector<std::uint8_t> AnswerReader(Client& client, const frame::Frame& request);
    std::vector<std::uint8_t> Answer(const frame::Frame& request);
    std::vector<std::uint8_t> AnswerListing();
    std::vector<std::uint8_t> AnswerTransfer(const frame::Frame& request);
    bool Deliver(Client& client, const std::vector<std::uint8_t>& reply, const ScriptEntry& fault);

    int m_listen = -1;
    int m_listenReader = -1;
    std::int32_t m_readerResult = 0;
    std::size_t m_registered = 0;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_dataConnections{0};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::map<Key, Item> m_items;
    std::string m_alarmText;
    std::int32_t m_alarmStatus = 0;
    std::optional<std::pair<std::int32_t, std::string>> m_block;
    std::map<std::uint16_t, std::int32_t> m_status;
    std::map<std::uint16_t, ScriptEntry> m_script;
    std::map<std::uint16_t, Responder> m_responders;
    std::vector<Request> m_requests;

    // Files and the one listing and transfer under way.
    std::map<std::string, std::string> m_files;
    std::int32_t m_diskFree = 0;
    std::vector<std::string> m_listing;
    std::string m_listingFolder;
    std::string m_transferPath;
    std::string m_transferData;
    std::size_t m_transferOffset = 0;
    int m_transferMode = 0;
};

// Fields of the listing entries the test NC sends beside name and size.
inline constexpr const char* kListingDate = "2026/01/02 03:04:05";
inline constexpr const char* kListingFourth = "RW";
// Entries per listing reply, so that listings take several replies.
inline constexpr std::size_t kListingEntriesPerReply = 3;
// What the NC answers for a file or folder it does not have.
inline constexpr std::int32_t kNoFile = -3;

// Value bytes in frame form, for SetItem.
std::vector<std::uint8_t> I16Value(std::int16_t v);
std::vector<std::uint8_t> I32Value(std::int32_t v);
std::vector<std::uint8_t> DoubleValue(double v);
std::vector<std::uint8_t> TextValue(const std::string& text);   // {i32 length; characters}
std::vector<std::uint8_t> FormattedValue(short w, short d, unsigned char flags, const std::string& text);

}  // namespace zpklink::testnc
