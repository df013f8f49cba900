// kvtif/msequence.cpp
// M-sequence excitation: the generator settings of an axis's drive, the
// choice of the sampled signals, and the start of excitation and sampling.
#include "kvtif/msequence.h"

#include <cstdint>

#include "kvtif/axis_numbering.h"
#include "kvtif/drive_operations.h"
#include "kvtif/kvtif.h"
#include "kvtif/messages.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/sampling_items.h"
#include "kvtif/sampling_support.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"
#include "platform/clock.h"

namespace kvtif {

namespace {

// Stored in sampling_kind to tell this sampling from the measurement configuration, which stores
// 1.
constexpr int kMsequenceSampling = 2;
constexpr int kSettingsCount = kMaxSystems * kMaxAxesPerSystem;
// One record per system and axis. The setters below fill it and MsigAddStart reads it to size the
// sampling memory.
MsigAxisSettings g_settings[kSettingsCount + 1];   // the last one is the spare record

int failed(int code) {
    KVTIF_ERROR_CHECK(code);
    return code;
}

// Reports the failure itself, so callers return kFailed without going through failed() again.
bool checked(int system, int axis) {
    if (system_axis_valid(system, axis)) return true;
    KVTIF_ERROR_CHECK(kFailed);
    return false;
}

// Item writes of the start sequence, at the system's address words.
struct Words {
    // Address fields as the NC item calls take them, not the caller's indexes: MsigAddStart fills
    // them with system_field(system) and axis + 1.
    int system = 0;
    int axis = 0;
};

// Looks up the item's address and writes one 32-bit value; the offset moves the minor part, which
// reaches the further words of an item such as 24. Failures return the lookup's or the write's own
// code.
int write_at(const Words& w, int item, int offset, int value) {
    int major = 0, minor = 0, type = 0;
    if (const int r = LookupNcDataAddress(item, &major, &minor, &type); r != 0) return failed(r);
    std::int32_t v = value;
    if (const int r = NcWriteItem(1, w.system, w.axis, major, minor + offset, &v, type); r != 0) return failed(r);
    return kOk;
}

int write(const Words& w, int item, int value) { return write_at(w, item, 0, value); }

// Sampling memory blocks for the stored excitation points and exponents,
// on unsigned 32-bit values as the NC takes them.
std::uint32_t blocks_of(const MsigAxisSettings& s, bool tandem) {
    // With 4096 points, generation exponent 2 and sampling exponent 1: 16384 >> 13 is 2, shifted
    // left by 2 is 8, shifted right by 1 is 4, and the result is 3, or 4 in tandem. The right
    // shift by 13 comes first, so a remainder below 8192 is lost before scaling. The masks keep
    // the shift counts below 32, where C++ defines them.
    const std::uint32_t points = static_cast<std::uint32_t>(s.points) * 4u;
    std::uint32_t blocks = ((points >> 13) << (static_cast<std::uint32_t>(s.gen_exponent) & 31u)) >>
                           (static_cast<std::uint32_t>(s.smp_exponent) & 31u);
    blocks -= 1u;
    if (tandem) blocks += 1u;
    return blocks;
}

}  // namespace

// Returns a reference into the shared table. An index out of range gets the spare record, reset at
// each such call, so a stray write does not reach a real axis or a later caller.
MsigAxisSettings& msig_settings(int system, int axis) {
    if (system < 0 || system >= kMaxSystems || axis < 0 || axis >= kMaxAxesPerSystem) {
        g_settings[kSettingsCount] = MsigAxisSettings{};
        return g_settings[kSettingsCount];
    }
    return g_settings[system * kMaxAxesPerSystem + axis];
}

}  // namespace kvtif

using namespace kvtif;

extern "C" {

int MsigSetAddingPosition(int system, int axis, int position) {
    WriteTraceLine("MsigSetAddingPosition(系統:%d, 軸:%d, 印加位置:%d)\n", system, axis, position);
    if (!checked(system, axis)) return kFailed;
    // Three adding positions exist, 0 to 2; anything else is refused before the drive is touched.
    if (position < 0 || position > 2) return failed(kOutOfRange);
    if (const int r = DriveInjectionPoint(system, axis, position); r != 0) return failed(r);
    return kOk;
}

int MsigSetGain(int system, int axis, int gain) {
    WriteTraceLine("MsigSetGain(系統:%d, 軸:%d, GAIN:%d)\n", system, axis, gain);
    if (!checked(system, axis)) return kFailed;
    // Stored before the drive is asked, so the record holds the new gain even when the drive call
    // fails.
    msig_settings(system, axis).gain = gain;
    if (const int r = DriveExcitationGain(system, axis, gain); r != 0) return failed(r);
    // A successful call blocks the caller for half a second; a failed one returns without this
    // wait.
    Sleep(500);
    return kOk;
}

int MsigSetRegNum(int system, int axis, int stages) {
    WriteTraceLine("MsigSetRegNum(系統:%d, 軸:%d, シフトレジスタ数:%d)\n", system, axis, stages);
    if (!checked(system, axis)) return kFailed;
    if (const int r = DriveRegisterStages(system, axis, stages); r != 0) return failed(r);
    return kOk;
}

int MsigSetInitialRegState(int system, int axis, int state_word) {
    WriteTraceLine("MsigSetInitialRegState(系統:%d, 軸:%d, レジスタ初期値:%#08x)\n", system, axis,
                   static_cast<unsigned>(state_word));
    if (!checked(system, axis)) return kFailed;
    if (const int r = DriveRegisterStartState(system, axis, state_word); r != 0) return failed(r);
    return kOk;
}

int MsigSetGenTimeExponent(int system, int axis, int exponent) {
    WriteTraceLine("MsigSetGenTimeExponent(系統:%d, 軸:%d, M系列加振信号の発生周期指数:%d)\n", system, axis, exponent);
    // The wait comes before the axis check, so a refused call takes 50 ms too.
    Sleep(50);
    if (!checked(system, axis)) return kFailed;
    // Used by blocks_of, where one step up doubles the blocks before the final adjustment.
    msig_settings(system, axis).gen_exponent = exponent;
    if (const int r = DriveGenerationExponent(system, axis, exponent); r != 0) return failed(r);
    return kOk;
}

int MsigSetSamplingTimeExponent(int system, int axis, int exponent) {
    WriteTraceLine("MsigSetSamplingTimeExponent(系統:%d, 軸:%d, サンプリング周期指数:%d)\n", system, axis, exponent);
    Sleep(50);
    if (!checked(system, axis)) return kFailed;
    // Works against the generation exponent: one step up halves the blocks before the final
    // adjustment.
    msig_settings(system, axis).smp_exponent = exponent;
    if (const int r = DriveSamplingExponent(system, axis, exponent); r != 0) return failed(r);
    return kOk;
}

// Makes no drive call. The number is kept in the record and takes effect when MsigAddStart
// computes the blocks.
int MsigSetNumberOfData(int system, int axis, int points) {
    WriteTraceLine("MsigSetNumberOfData(系統:%d, 軸:%d, M系列加振信号印加点数:%d)\n", system, axis, points);
    if (!checked(system, axis)) return kFailed;
    if (points < 0) return failed(kOutOfRange);
    msig_settings(system, axis).points = points;
    return kOk;
}

// Chooses one or two signals for the sampling. With keep 0 the list of sampled items starts empty;
// otherwise the items already there stay, which lets a further axis join an earlier selection.
int MsigSetSamplingAddress(int system, int axis, const int* targets, int count, int keep) {
    WriteTraceLine("MsigSetSamplingAddress(系統:%d, 軸:%d, サンプリング対象:%#08x, 数:%d)\n", system, axis,
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(targets)), count);
    if (!checked(system, axis)) return kFailed;
    if (!targets || count < 1 || count > 2) return failed(kOutOfRange);
    int serial = 0;
    // The serial number is not used further; the call serves as a check, placed before the item
    // list is cleared so that a failure leaves the list alone.
    if (const int r = GetPlainSerialAxis(system, axis, &serial); r != 0) return failed(r);
    if (keep == 0) sampling_items().clear();
    state().sampling_kind = kMsequenceSampling;
    for (int i = 0; i < count; ++i) {
        if (const int r = DriveSelectSignal(system, axis, nc_signal_number(targets[i])); r != 0) return failed(r);
    }
    // Follows the signal selection above and receives keep as well.
    if (const int r = DriveMsequenceChannels(system, axis, keep); r != 0) return failed(r);
    return kOk;
}

int MsigGetParameterLimit(int system, int axis, const char* name, int* first, int* second) {
    WriteTraceLine("MsigGetParameterLimit(系統:%d, 軸:%d, パラメータ:[%s], MAX:%#08x, MIN:%#08x)\n", system, axis,
                   name ? name : "", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(first)),
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(second)));
    if (!checked(system, axis)) return kFailed;
    if (!name || !first || !second) return failed(kOutOfRange);
    if (const int r = DriveSettingLimits(system, axis, name, first, second); r != 0) return failed(r);
    return kOk;
}

// Writes the sampling words, starts the excitation in the drive and then starts the cycle or asks
// for it. The number of points and both exponents must have been set for this axis beforehand,
// since the block count comes from its record. Each failure returns at once and leaves the earlier
// writes in place.
int MsigAddStart(int system, int axis, int tandem) {
    WriteTraceLine("MsigAddStart(系統:%d, 軸:%d)\n", system, axis);
    if (!checked(system, axis)) return kFailed;
    const KindScope kind(system);
    // In seconds: 16/9000 is 1.778 ms, and an eighth of it is 0.222 ms.
    sampling_configuration().period = 16.0 / 9000.0 / 8.0;
    state().selected_system = system;
    const Words words{system_field(system), axis + 1};
    const bool with_slave = tandem != 0;

    if (const int r = write(words, 23, 0); r != 0) return r;
    if (const int r = write(words, 22, 0); r != 0) return r;
    int code = 0;
    if (const int r = base_period_code(&code); r != 0) return failed(r);
    if (code != 6 && code != 7) return failed(kFailed);
    // By the measurement configuration's base_period_ms, code 6 means 0.889 ms and code 7 means
    // 1.778 ms, so 2 x 0.889 and 1 x 1.778 both come to 16/9 ms. Other codes were refused above
    // because neither value would fit them.
    if (const int r = write(words, 13, code == 6 ? 2 : 1); r != 0) return r;
    if (const int r = write(words, 14, with_slave ? 8 : 4); r != 0) return r;
    // Clears as many words of item 24 as the number just written to item 14, so the two must
    // change together.
    for (int k = 0; k < (with_slave ? 8 : 4); ++k) {
        if (const int r = write_at(words, 24, k, 0); r != 0) return r;
    }
    if (const int r = write(words, 21, 0); r != 0) return r;
    if (state().controller_type == kControllerR5qt) {
        for (const int item : {15, 16, 19}) {
            if (const int r = write(words, item, 0); r != 0) return r;
        }
    }
    // Taken from the record of the axis given here, also in tandem, where one block is added.
    const std::uint32_t blocks = blocks_of(msig_settings(system, axis), with_slave);
    if (const int r = write(words, 20, static_cast<int>(blocks)); r != 0) return r;
    if (const int r = write(words, 33, 0); r != 0) return r;
    if (const int r = write(words, 12, 1); r != 0) return r;
    if (const int r = DriveStartExcitation(system, axis, tandem); r != 0) return failed(r);
    // Addressed with axis 0, unlike the other writes, which use axis + 1.
    if (const int r = write(Words{words.system, 0}, 35, 0); r != 0) return r;

    // The first start posts the wait message and returns kOk without CycleStart, so kOk here does
    // not mean that the cycle runs. The flag is then set, and later calls go on to start the cycle
    // themselves.
    if (state().cycle_prompt_done == 0) {
        state().run_started = 0;
        post_message(kMsgWaitCycle, 0, 0);
        state().cycle_prompt_done = 1;
        WriteTraceLine("Waiting for cycle started \n");
        return kOk;
    }
    Sleep(8);
    if (const int r = CycleStart(); r != 0) return failed(r);
    Sleep(8);
    return kOk;
}

// Runs a whole measurement from one number. Points, sampling exponent and signals are set before
// MsigAddStart, which depends on them. Gain, register settings, adding position and generation
// exponent are not touched, so they must be set through their own calls first.
int MsigAdd(int system, int axis, int measure, int points) {
    WriteTraceLine("MsigAdd(系統:%d, 軸:%d, 計測対象:%d, サンプリング数:%d)\n", system, axis, measure, points);
    if (!checked(system, axis)) return kFailed;
    if (measure < 0 || measure > 5) return failed(kOutOfRange);
    struct Measure {
        int targets[2];
        int count;
        int exponent;
    };
    // Indexed by measure, hence the 0 to 5 check above. Measure 2 samples targets 16 and 17 with
    // exponent 1. Measure 4 has count 1, so its second 0 is just filler, and its exponent 0 gives
    // twice the blocks before the final adjustment: 8192 points at generation exponent 0 give 4 -
    // 1 = 3 instead of 2 - 1 = 1.
    static constexpr Measure kMeasures[] = {{{16, 0}, 2, 1},  {{0, 1}, 2, 1},   {{16, 17}, 2, 1},
                                            {{32, 33}, 2, 1}, {{0, 0}, 1, 0},   {{16, 34}, 2, 1}};
    const Measure& m = kMeasures[measure];
    if (const int r = MsigSetNumberOfData(system, axis, points); r != 0) return failed(r);
    if (const int r = MsigSetSamplingTimeExponent(system, axis, m.exponent); r != 0) return failed(r);
    if (const int r = MsigSetSamplingAddress(system, axis, m.targets, m.count, 0); r != 0) return failed(r);
    if (const int r = MsigAddStart(system, axis, 0); r != 0) return failed(r);
    return kOk;
}

}  // extern "C"
