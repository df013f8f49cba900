// kvtif/sampled_data.cpp
// The fetch of the NC's sampled-result file: copied to a private local
// file, read line by line, unpacked by the drive of the first selected item,
// decoded set by set into the caller's channel arrays.
#include "kvtif/sampled_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kvtif/axis_numbering.h"
#include "kvtif/drive_operations.h"
#include "kvtif/kvtif.h"
#include "kvtif/messages.h"
#include "kvtif/msequence.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/nc_programs.h"
#include "kvtif/sampled_lines.h"
#include "kvtif/sampling_conversions.h"
#include "kvtif/sampling_items.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/named_objects.h"
#include "platform/paths.h"

namespace kvtif {

namespace {

// Both fetches and the line unpackers compare state().sampling_kind with this; it changes the
// bytes counted per line and the period delivered.
constexpr int kMsequenceSampling = 2;
// Takes the place of the looked-up minor class when model codes 0 and 1 read their capacity item.
constexpr int kCapacityMinorOfOldModels = 31161;
constexpr char kNcFile[] = "M01:\\LOG\\NCSAMP.CSV";
constexpr char kLocalName[] = "kvtif_smp_tmp.tmp";
constexpr std::size_t kMaxTempFolder = 200;

// Hands the code back so that a caller can report a failure and return it in one statement.
int failed(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

bool small_model() { return state().model_code == 11 || state().model_code == 14; }

// Keeps the low 32 bits only, enough for a trace line; the result must not be turned back into a
// pointer.
unsigned pointer_text(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// Fits the converter signature that decode_set calls; the conversion needs no context, so
// read_samples passes nullptr.
double convert(int group, int code, double raw, void*) { return ConvertSampledValue(group, code, raw); }

// The measurement line of the current position tables.
struct MeasurementLineData {
    // Storage that line.signal refers to, so this struct must outlive the unpacking, and a copy of
    // it would still refer to the first one's array.
    int signal[sampled::kValues] = {};
    sampled::MeasurementLine line;
};

// Gathers the tables in force for one line. Positions past the selected items get signal 0, and
// target, shared and system kind are taken from the position tables.
void measurement_line(int count, MeasurementLineData& data) {
    const MeasurementPositionTable& positions = measurement_positions();
    const SamplingItemTable& items = sampling_items();
    for (int j = 0; j < sampled::kValues; ++j)
        data.signal[j] = j < items.selected_count() ? items.selected(j).signal : 0;
    // Positions that share another's value add to the count: 3 values in the line and 1 extra
    // position give 4 positions to fill.
    data.line.positions = count + positions.extra_count;
    data.line.target = positions.target;
    data.line.shared = positions.shared;
    data.line.system_kind = positions.system_kind;
    data.line.signal = data.signal;
}

// The drive whose operations unpack the lines: that of the first selected item's group.
struct UnpackingAxis {
    int system = 0;
    int axis = 0;
};

// Reads the first selected item, so both fetches refuse an empty selection before they call this.
UnpackingAxis unpacking_axis() {
    UnpackingAxis a;
    GetSystemAxisOfPlainSerial(sampling_items().selected(0).group, &a.system, &a.axis);
    return a;
}

// An M-sequence run on a register drive delivers 16-bit samples, four items
// to an 8-byte group; every other run one 8-byte value per item.
bool sample_layout(const UnpackingAxis& a) {
    // The drive kind is told by which operations table its entry points to; without an entry the
    // wide layout is used.
    const DriveOperationsEntry* entry = drive_operations(a.system, a.axis);
    return state().sampling_kind == kMsequenceSampling && entry && entry->table == &kDriveKind2Table;
}

// Rebuilds the plan from nothing, in the order of the selection, since an item's place in the plan
// sets its offset in the line. False means that an item or channel does not fit the plan.
bool build_plan(bool samples, sampled::SetPlan& plan) {
    const SamplingItemTable& items = sampling_items();
    plan = sampled::SetPlan{};
    for (int i = 0; i < items.selected_count(); ++i) {
        const SamplingItem& item = items.selected(i);
        if (samples) {
            // The divisor d goes between the two shifts here, in the parameter order of
            // add_sample_item.
            const ScalingTriple& t = sampling_items().scaling(i);
            if (!sampled::add_sample_item(plan, item.group, item.conversion, t.a, t.d, t.b)) return false;
        } else if (!sampled::add_wide_item(plan, item.group, item.width, item.conversion)) {
            return false;
        }
    }
    // Channels name their items by index, and add_channel refuses an index that is not yet in the
    // plan, so all items have to be added first.
    for (int c = 0; c < items.channel_count(); ++c) {
        const SamplingChannel& ch = items.channel(c);
        if (!sampled::add_channel(plan, ch.combination, ch.a, ch.b)) return false;
    }
    return true;
}

// The values held by the NC, at most what the NC model holds.
int limit_held(int held) { return std::clamp(held, 0, small_model() ? 0xA0000 : 0x140000); }

// The sampled samples the caller can take: bounded by the bytes a fetch
// may decode and by the lines the NC holds.
void limit_samples(int def_size, int set_count, int& lines, int& samples) {
    // 5,242,880 or 10,485,760 bytes, eight times the number of values that limit_held allows for
    // the same model.
    const long long bytes = small_model() ? 0x500000 : 0xA00000;
    // The product is taken in 64 bits because a caller's large sample count could overflow an int.
    // With def_size 16 on a small model at most 327,680 samples remain.
    if (static_cast<long long>(def_size) * samples > bytes) samples = static_cast<int>(bytes / def_size);
    samples = static_cast<int>(std::min<long long>(samples, static_cast<long long>(lines) * set_count));
    // Keeps read_samples inside the caller's arrays, as it writes set_count samples for each line.
    // Only whole lines are taken: room for 10 samples at 4 sets a line gives 2 lines, so 8
    // samples. A count of 0 or less leaves no line to read. The set count must be positive, which
    // both callers check first.
    lines = std::min(lines, samples / set_count);
}

// A private folder in the temporary folder holding the local copy; removed
// with the copy when the fetch ends.
class LocalCopy {
public:
    // The file is closed before its folder goes. The error_code form is used so that a failed
    // removal does not throw out of a destructor. An empty m_folder means that no folder was made.
    ~LocalCopy() {
        if (m_file) std::fclose(m_file);
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    // -1 after an error line when there is no temporary folder, the copy
    // fails or cannot be opened; a full disk is kept as the thread's last error.
    int fetch() {
        const std::filesystem::path temp = platform::fs::temp_dir();
        if (temp.empty() || temp.native().size() > kMaxTempFolder) return failed(kFailed);
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and it holds the folder's real name afterwards.
        std::string pattern = (temp / "kvtif_smp_XXXXXX").native();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // errno has to be read before any other call can change it.
            KeepFullDiskError(errno);
            return failed(kFailed);
        }
        // Stored before the copy starts, so the destructor also removes the folder when the copy
        // or the opening fails.
        m_folder = pattern;
        const std::string local = platform::fs::to_system_path(m_folder / kLocalName);
        if (const int r = CopyNcFileToPc(kNcFile, local.c_str()); r != 0) {
            WriteTraceLine("The sampled-result file could not be copied: %d\n", r);
            return failed(kFailed);
        }
        m_file = std::fopen((m_folder / kLocalName).c_str(), "rb");
        if (!m_file) return failed(kFailed);
        return kOk;
    }
    // Null until fetch has succeeded. The object keeps ownership, so callers must not close the
    // file.
    std::FILE* file() const { return m_file; }

private:
    std::filesystem::path m_folder;
    std::FILE* m_file = nullptr;
};

// What a fetch settles before it reads the file. lines x set_count must stay within the samples
// the caller has room for, and first_channel + targets within the plan's channels.
struct Fetch {
    int lines = 0;            // lSmpNumNC
    int values = 0;           // lSmpPoint
    int padded = 0;           // values handed to the unpacker
    int set_count = 0;        // lSetNum
    int targets = 0;          // channels delivered
    int first_channel = 0;    // 2 takes the slave axis's channels
    sampled::SetPlan plan;
};

using Unpacker = int (*)(int count, const std::int64_t* values, unsigned char* out, void* context);

// Reads the lines into the caller's arrays; the samples delivered, or -1
// after an error line for a line that is not well formed.
int read_samples(std::FILE* file, const Fetch& f, Unpacker unpack, void* context, double** buffers) {
    // j runs on across the lines, so with 4 sets a line the third line fills samples 8 to 11 of
    // each array.
    sampled::FileSource source(file);
    int j = 0;
    for (int line = 0; line < f.lines; ++line) {
        // Zeroed for each line: when padded is one more than values, the unpacker finds 0 in the
        // added place and not a value of the line before.
        std::int64_t values[sampled::kValues] = {};
        const int r = sampled::read_line(source, f.values, values);
        // A file that ends before the counted lines is no failure; the samples of the whole lines
        // read so far are delivered.
        if (r == sampled::kEndOfData) break;
        if (r != sampled::kLineRead) return failed(kFailed);
        // The unpackers may leave bytes unwritten and count on a zeroed buffer, so it is cleared
        // for each line.
        unsigned char bytes[sampled::kBytes] = {};
        if (const int u = unpack(f.padded, values, bytes, context); u != 0) return failed(kFailed);
        for (int s = 0; s < f.set_count; ++s, ++j) {
            double channels[sampled::kMaxChannels] = {};
            sampled::decode_set(f.plan, bytes, s, convert, nullptr, channels);
            // With first_channel 2, the caller's array 0 receives channel 2 of the plan and array
            // 1 channel 3.
            for (int c = 0; c < f.targets; ++c) buffers[c][j] = channels[c + f.first_channel];
        }
    }
    return j;
}

// The context must be the UnpackingAxis the caller chose; nothing checks its type, so unpacker and
// context have to be passed as a matching pair.
int unpack_by_drive(int count, const std::int64_t* values, unsigned char* out, void* context) {
    const auto* a = static_cast<const UnpackingAxis*>(context);
    return DriveUnpackSampledLine(a->system, a->axis, count, values, out);
}

int unpack_measurement_by_drive(int count, const std::int64_t* values, unsigned char* out, void* context) {
    const auto* a = static_cast<const UnpackingAxis*>(context);
    return DriveUnpackMeasurementLine(a->system, a->axis, count, values, out);
}

// Here the context is the int unit number, not an UnpackingAxis.
int unpack_by_unit(int count, const std::int64_t* values, unsigned char* out, void* context) {
    return UnitUnpackMeasurementLine(*static_cast<const int*>(context), count, values, out);
}

// An M-sequence run keeps one sample in 2^exponent base periods, so an exponent of 3 makes the
// delivered period 8 times the configured one. The mask holds the shift within 0 to 31.
double delivered_period(const UnpackingAxis& a) {
    const double period = sampling_configuration().period;
    if (state().sampling_kind != kMsequenceSampling) return period;
    const int e = msig_settings(a.system, a.axis).smp_exponent;
    return static_cast<double>(std::uint64_t{1} << (static_cast<unsigned>(e) & 31u)) * period;
}

// Values per line: what item 14 says, refused when the line form cannot
// hold it.
int read_values_per_line(int extra, int& values) {
    if (const int r = read_int(nc_item::kValuesPerLine, 0, 0, values); r != 0) return failed(r);
    // The callers divide the values held by this number, so zero has to be refused here.
    if (values == 0) return failed(kFailed);
    // The extra position needs a place in the line form too: 7 values and 1 extra fill the eight
    // places, 8 and 1 are refused.
    if (values < 0 || values + extra > sampled::kValues) {
        WriteTraceLine("Sampled lines of %d values do not fit the line form\n", values);
        return failed(kFailed);
    }
    return kOk;
}

// Reads one counter by its item number. A minor_override of 0 keeps the minor class from the
// lookup, and value is left alone on failure.
int read_count(int item, int minor_override, int& value) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) return failed(r);
    if (minor_override != 0) minor = minor_override;
    std::int32_t raw = 0;
    if (const int r = NcReadItem(1, 0, 0, major, minor, &raw, type); r != 0) return failed(r);
    value = raw;
    return kOk;
}

// The values held for a measurement run, by the NC's sampling counters.
int measurement_values_held(int& held) {
    // Without function bit 0 a single item gives the count, chosen by model code. With it, the
    // wrap counter is read first.
    int supported = 0;
    function_support_bit(0, supported);
    if (supported == 0) {
        if (state().model_code == 0 || state().model_code == 1)
            return read_count(nc_item::kCapacityValues, kCapacityMinorOfOldModels, held);
        return read_count(nc_item::kElapsedValues, 0, held);
    }
    // Once the wrap counter is not zero the capacity is taken as the number held; until then the
    // elapsed count is.
    int wraps = 0;
    if (const int r = read_count(nc_item::kWraps, 0, wraps); r != 0) return r;
    return read_count(wraps != 0 ? nc_item::kCapacityValues : nc_item::kElapsedValues, 0, held);
}

// Waits until the plug-in reports that it draws sampled data; -1 on cancel.
int wait_for_drawing() {
    // Polls every 500 ms with no time limit. A cancel is looked at only while drawing has not
    // begun, and it is cleared when taken so that it does not end the next wait.
    while (state().draw_smp_data == 0) {
        if (state().mes_canceled != 0) {
            state().mes_canceled = 0;
            return kFailed;
        }
        Sleep(500);
    }
    return kOk;
}

// Stops the timer however the fetch is left, but only if this fetch armed it; with a nonzero mode
// armed stays false.
struct DrawTimerStop {
    bool armed = false;
    ~DrawTimerStop() {
        if (armed) kill_timer(state().draw_timer);
    }
};

}  // namespace

// System and axis are there to fit the operation table's signature; this layout is the same for
// each axis.
int unpack_sampled_line_kind0(int, int, int count, const std::int64_t* values, unsigned char* out) {
    sampled::unpack_kind0(count, values, out);
    return kOk;
}

int unpack_sampled_line_kind2(int, int, int count, const std::int64_t* values, unsigned char* out) {
    if (state().sampling_kind == kMsequenceSampling) {
        sampled::unpack_kind2_samples(count, values, out);
        return kOk;
    }
    const SamplingConfiguration& c = sampling_configuration();
    // The target count is capped so that no target past the position table is read. The -1 for an
    // unknown pattern goes back to read_samples, which gives up the fetch.
    return sampled::unpack_kind2_ordinary(c.pattern, c.targets, std::min(c.target_count, kMeasurementPositions),
                                          count, values, out);
}

int unpack_measurement_line_kind2(int, int, int count, const std::int64_t* values, unsigned char* out) {
    if (state().sampling_kind == kMsequenceSampling) return kOk;
    // Built anew for each line from the selection and the position tables, so these must not
    // change while a fetch runs.
    MeasurementLineData data;
    measurement_line(count, data);
    sampled::unpack_measurement(data.line, count, values, out);
    return kOk;
}

// The unit number is not needed, since the position tables already describe the line.
int unpack_unit_line(int, int count, const std::int64_t* values, unsigned char* out) {
    if (state().sampling_kind == kMsequenceSampling) return kOk;
    MeasurementLineData data;
    measurement_line(count, data);
    sampled::unpack_unit(data.line, count, values, out);
    return kOk;
}

}  // namespace kvtif

using namespace kvtif;

extern "C" {

// signalCount and sampleCount bring in the room the caller has and take back what was delivered.
// They and the period are written only on success, though after a failure in the middle of the
// file the arrays may hold the earlier samples.
int SamplingGetSampledData(double** buffers, int* signalCount, int* sampleCount, double* period, int* slaveFlag) {
    // Only this fetch's own full disk is told after it fails.
    SetLastError(ERROR_SUCCESS);
    WriteTraceLine("SamplingGetSampledData(0x%X, %d, %d, 0x%X)\n", pointer_text(buffers),
                   signalCount ? *signalCount : 0, sampleCount ? *sampleCount : 0, pointer_text(period));
    if (!buffers || !signalCount || !sampleCount || !period || !slaveFlag) return failed(kFailed);
    const SamplingItemTable& items = sampling_items();
    int wanted = *signalCount;
    int samples = *sampleCount;
    const int channels = items.channel_count();
    WriteTraceLine("(lTargetNum:%d, lSmpNumKVT:%d, lModNum:%d)\n", wanted, samples, channels);

    int held = 0;
    if (const int r = read_int(nc_item::kValuesHeld, 0, 0, held); r != 0) return failed(r);
    held = limit_held(held);
    // Outside M-sequence runs, a completed pair adds one position to the line that the NC does not
    // send.
    const bool pair_done = state().sampling_kind != kMsequenceSampling && sampling_configuration().pair_done != 0;
    Fetch f;
    if (const int r = read_values_per_line(pair_done ? 1 : 0, f.values); r != 0) return r;
    if (items.selected_count() == 0) return failed(kFailed);
    UnpackingAxis axis = unpacking_axis();

    const bool samples_layout = sample_layout(axis);
    if (!build_plan(samples_layout, f.plan)) return failed(kFailed);
    const int def_size = f.plan.def_size;
    if (def_size == 0) return failed(kFailed);
    // Half of def_size is what one set takes of these bytes. Two wide items give def_size 16, so 6
    // values without the extra one make 24 / 8 = 3 sets. Four sample items also give 16, and 8
    // values then make 64 / 8 = 8 sets.
    const int line_bytes = samples_layout ? f.values * 8 : f.values * 4 + (pair_done ? 4 : 0);
    f.set_count = std::min(line_bytes / (def_size / 2), sampled::sets_that_fit(f.plan));
    if (f.set_count <= 0) return failed(kFailed);

    f.lines = held / f.values;
    limit_samples(def_size, f.set_count, f.lines, samples);
    f.first_channel = *slaveFlag == 1 ? 2 : 0;
    // With 4 channels and the slave flag at 1, at most 2 can be delivered; with 2 or fewer
    // channels nothing is left and the call fails.
    wanted = std::min(wanted, channels - f.first_channel);
    if (wanted < 1) return failed(kFailed);
    f.targets = wanted;
    f.padded = f.values + (pair_done ? 1 : 0);
    WriteTraceLine("(lSmpDataNum:%d, lSmpPoint:%d, lDefSize:%d, lSetNum:%d, lSmpNumKVT:%d, lSmpNumNC:%d, lTargetNum:%d)\n",
                   held, f.values, def_size, f.set_count, samples, f.lines, f.targets);

    // Lives until the function returns, so the file is open during the reading and the private
    // folder goes on each way out.
    LocalCopy copy;
    if (const int r = copy.fetch(); r != 0) return r;
    const int delivered = read_samples(copy.file(), f, unpack_by_drive, &axis, buffers);
    if (delivered < 0) return kFailed;

    post_message(kMsgAnalysis, 0, 0);
    *sampleCount = delivered;
    *signalCount = f.targets;
    *period = delivered_period(axis);
    WriteTraceLine("(numberOfSampling:%d, numberOfData:%d, sampling_rate_disp:%f, rate:%f)\n", delivered, f.targets,
                   sampling_configuration().period, *period);
    return kOk;
}

// Mode 0 first waits for the drawing and takes the count from the sampling counters; other modes
// read the held count at once. There is no slave choice, so delivery starts at channel 0.
int SamplingGetSampledDataForMes(double** buffers, int* signalCount, int* sampleCount, double* period, int mode) {
    // Only this fetch's own full disk is told after it fails.
    SetLastError(ERROR_SUCCESS);
    WriteTraceLine("SamplingGetSampledDataForMes(0x%X, %d, %d, 0x%X)\n", pointer_text(buffers),
                   signalCount ? *signalCount : 0, sampleCount ? *sampleCount : 0, pointer_text(period));
    if (!buffers || !signalCount || !sampleCount || !period) return failed(kFailed);
    const SamplingItemTable& items = sampling_items();
    int wanted = *signalCount;
    int samples = *sampleCount;
    const int channels = items.channel_count();
    if (items.selected_count() == 0) return failed(kFailed);
    wanted = std::min(wanted, channels);
    if (wanted < 1) return failed(kFailed);

    // Declared at function level so that the timer armed below keeps running through the copy and
    // the reading.
    DrawTimerStop timer;
    int held = 0;
    if (mode != 0) {
        if (const int r = read_int(nc_item::kValuesHeld, 0, 0, held); r != 0) return failed(r);
    } else {
        if (wait_for_drawing() != 0) return kFailed;
        arm_poster(state().draw_timer, 1000, kMsgSampDrawStatus);
        timer.armed = true;
        if (const int r = measurement_values_held(held); r != 0) return r;
        // A series whose trigger never came holds nothing, and the NC keeps
        // no file of it: no samples, which is no failure of the link. The
        // channels and the period are the series' all the same.
        if (held == 0) {
            *sampleCount = 0;
            *signalCount = wanted;
            *period = delivered_period(unpacking_axis());
            return kOk;
        }
    }
    held = limit_held(held);
    const int extra = state().sampling_kind == kMsequenceSampling ? 0 : measurement_positions().extra_count;
    Fetch f;
    if (const int r = read_values_per_line(extra, f.values); r != 0) return r;
    const SamplingItem& first = items.selected(0);
    UnpackingAxis axis = unpacking_axis();
    // Has a meaning only when by_unit is true; otherwise it is computed but not passed on.
    int unit = first.group - kFirstUnitGroup;
    const bool by_unit = first.signal == 15 || first.signal == 16;

    if (!build_plan(false, f.plan)) return failed(kFailed);
    const int def_size = f.plan.def_size;
    if (def_size == 0) return failed(kFailed);
    // 3 values and 1 shared position count as 16 bytes, which for two wide items (def_size 16) is
    // 16 / 8 = 2 sets.
    const int line_bytes = state().sampling_kind == kMsequenceSampling ? f.values * 8 : (extra + f.values) * 4;
    f.set_count = std::min(line_bytes / (def_size / 2), sampled::sets_that_fit(f.plan));
    if (f.set_count <= 0) return failed(kFailed);

    f.lines = held / f.values;
    limit_samples(def_size, f.set_count, f.lines, samples);
    f.targets = wanted;
    // No padding here, unlike the other fetch: measurement_line adds the extra positions itself,
    // and padding as well would count them twice.
    f.padded = f.values;

    LocalCopy copy;
    if (const int r = copy.fetch(); r != 0) return r;
    const int delivered = by_unit ? read_samples(copy.file(), f, unpack_by_unit, &unit, buffers)
                                  : read_samples(copy.file(), f, unpack_measurement_by_drive, &axis, buffers);
    if (delivered < 0) return kFailed;

    post_message(kMsgAnalysis, 0, 0);
    *sampleCount = delivered;
    *signalCount = f.targets;
    *period = delivered_period(axis);
    return kOk;
}

}  // extern "C"
