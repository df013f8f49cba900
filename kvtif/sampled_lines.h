// kvtif/sampled_lines.h
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

// The line form of the NC's sampled-result file, apart from the NC and the
// library's state: reading one line of signed decimal values, the unpacking
// rules of the drive kinds into the 64-byte set form, and the plan that
// reads the sets of an unpacked line item by item. The file is outside
// input: every read stays inside the line and the 64-byte buffer.
namespace kvtif::sampled {

constexpr int kValues = 8;             // values a line holds at most
constexpr int kBytes = 64;             // its unpacked form, 8 bytes a value
constexpr int kMaxValueChars = 249;    // characters of one value, sign included
constexpr int kMaxItems = 32;
constexpr int kMaxChannels = 32;
constexpr int kSampleLanes = 4;        // 16-bit items of an M-sequence set

// Where the characters of the file come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int get() = 0;             // the next byte 0-255, or EOF
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : m_file(file) {}
    int get() override { return std::getc(m_file); }

private:
    std::FILE* m_file;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    int get() override {
        return m_pos < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_pos++]) : EOF;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

constexpr int kLineRead = 1;
constexpr int kEndOfData = 0;
constexpr int kMalformed = -1;

// Reads one line of exactly `count` (1 to kValues) comma-separated values
// ending in a line feed (a carriage return before it is accepted). kLineRead;
// kEndOfData when the file ends (or holds the byte 0xFF) where a value ends,
// the partly read line then being dropped; kMalformed for anything else.
// Values beyond the 64-bit range saturate.
int read_line(ByteSource& source, int count, std::int64_t* values);

// Unpacking: `count` values (at most kValues are read) into a zeroed
// kBytes buffer.
// Kind 0 drives: bytes 0-3 of each value's 8 take bits 24-31, 0-7, 8-15 and
// 16-23 of the value.
void unpack_kind0(int count, const std::int64_t* values, unsigned char* out);
// Kind 2 drives, ordinary sampling: each value transformed by the sampling
// pattern (1 to 7, else -1) and the target code of its position, stored
// little-endian. Positions beyond `target_count` have no target.
int unpack_kind2_ordinary(int pattern, const int* targets, int target_count, int count,
                          const std::int64_t* values, unsigned char* out);
// Kind 2 drives, M-sequence sampling: the values stored little-endian, then
// regrouped in 2-byte samples so that 8-byte group k holds sample k of each
// of the four items (values 2i and 2i+1 carry samples 0-3 and 4-7 of item i).
void unpack_kind2_samples(int count, const std::int64_t* values, unsigned char* out);

// A measurement line: one 8-byte value per position 0 to positions - 1.
struct MeasurementLine {
    int positions = 0;                 // configured positions plus the shared ones
    const int* target = nullptr;       // per position (kValues entries)
    const int* shared = nullptr;       // per position: -1 or the value index it shares
    const int* system_kind = nullptr;  // per position: the kind of its part system
    const int* signal = nullptr;       // per position: NC signal of the selected item, 0 past the list
};
// Drive slot 16 of kind 2 drives.
void unpack_measurement(const MeasurementLine& line, int count, const std::int64_t* values, unsigned char* out);
// Operation 2 of the measurement sampling units.
void unpack_unit(const MeasurementLine& line, int count, const std::int64_t* values, unsigned char* out);

// How the sets of an unpacked line are read.
struct PlanItem {
    int group = 0;
    int conversion = 0;
    int offset = 0;                    // within the set
    int bytes = 0;                     // 0, 1, 2, 4 or 8
    double scale = 1.0;                // M-sequence channel scaling
};
struct Channel {
    int combination = 0;               // 0 A, 1 A + B, 2 A - B
    int a = 0;
    int b = 0;
};
struct SetPlan {
    int item_count = 0;
    PlanItem items[kMaxItems];
    int channel_count = 0;
    Channel channels[kMaxChannels];
    int stride = 0;                    // bytes from one set to the next
    int def_size = 0;                  // the set size the set count is computed from
};

// Bytes a width code reads: 2 one, 4 two, 8 four, 16 eight, others none.
int width_bytes(int width);
// Wide layout: one 8-byte value per item, read by its width code; a set is
// 8 bytes per item. Returns false when an item or channel is out of the lists.
bool add_wide_item(SetPlan& plan, int group, int width, int conversion);
// Sample layout: item i is the 16-bit sample in lane i of an 8-byte group;
// false beyond kSampleLanes items.
bool add_sample_item(SetPlan& plan, int group, int conversion, int scale_a, int scale_d, int scale_b);
bool add_channel(SetPlan& plan, int combination, int a, int b);
// The number of sets of a line that lie wholly inside the buffer.
int sets_that_fit(const SetPlan& plan);

using Converter = double (*)(int group, int code, double raw, void* context);
// Decodes set `set` (< sets_that_fit) of an unpacked line into one value per channel.
void decode_set(const SetPlan& plan, const unsigned char* line, int set, Converter convert, void* context,
                double* channels);

}  // namespace kvtif::sampled
