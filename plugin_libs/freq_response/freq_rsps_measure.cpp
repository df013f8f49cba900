// plugin_libs/freq_response/freq_rsps_measure.cpp
// The engine on the NC: the timing read from the axis, the drive's limits,
// the two measurements with the servo parameters they change, the
// excitation of one band on the axis and its tandem partner, the polling
// with cancel, and the intake of the sampled records.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "matwrap/mat_wrap.h"
#include "platform/clock.h"
#include "plugin_framework/kvtif.h"
#include "plugin_libs/freq_response/engine_log.h"
#include "plugin_libs/freq_response/freq_rsps.h"
#include "plugin_libs/freq_response/tandem.h"

namespace freqrsps {
namespace {

using framework::Kvtif;

// Pause between writing the register number to the generator and writing its initial state in
// ProgramGenerator.
constexpr auto kRegisterSettle = std::chrono::milliseconds(500);
// PollSampling waits this long before each query, the first included, so even a very short run
// takes at least half a second to be reported.
constexpr auto kPollInterval = std::chrono::milliseconds(500);
constexpr int kDoubleType = 5;
constexpr int kIntType = 2;
constexpr int kItemRoom = 32;
// A record has one row per signal. TakeRecord subtracts row 1 from row 0 for the loop
// measurements, so a run that delivers fewer signals cannot be analysed.
constexpr int kSignalCount = 2;
constexpr int kStateBusy = 1;
constexpr int kStateDone = 0;
constexpr int kStatusNcBusy = -4;
constexpr int kCancelRequested = 1;
// The library gives up on a sampling run that has not ended 10 s after it began.
constexpr double kLibrarySamplingLimit = 10.0;
// The machine response holds the position loop at these values.
constexpr int kMachinePgn1 = 15;
constexpr int kMachinePgn2 = 40;
constexpr int kMachineVqjc = 90;
// Per channel: current and torque conversions apply to addresses 0 and 1,
// the pitch conversion to 16 and 17.
constexpr int kCurrentAddresses[] = {0, 1};
constexpr int kSpeedAddresses[] = {16, 17};
constexpr double kRpmToRadPerSecond = 0.10471975511965977;

// Requires a single row with data behind it, so that IsValidSetting may read element [0][0] right
// after this test.
bool has_coefficients(const CMatrix& m) { return m.Row() == 1 && m.Col() >= 1 && m.ValPtr(0) != nullptr; }

template <std::size_t N>
bool one_of(int value, const int (&set)[N]) {
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// Sleeps through the platform's current clock instead of the thread's own sleep, so both pauses in
// this file follow whichever clock is installed.
void wait(std::chrono::milliseconds d) { platform::clock::current().sleep_for(d); }

// The record's first columns: what the library really delivered.
CMatrix first_columns(const CMatrix& record, int columns) {
    if (columns >= record.Col()) return record;
    // The column bounds are inclusive: 800 delivered samples in a record of 1000 give columns 0 to
    // 799. The count must be at least 1, which Calculate ensures before it calls.
    return record(0, record.Row() - 1, 0, columns - 1);
}

}  // namespace

// Returns 1 on success and 0 on failure, the reverse of the measuring methods, where 0 means
// success. A negative system or axis leaves the previous target as it was.
int CFreqRsps::SetTarget(int system, int axis, int layout) {
    if (system < 0 || axis < 0) return 0;
    m_nSystem = system;
    m_nAxis = axis;
    m_nLayout = layout;
    return InitTiming();
}

int CFreqRsps::InitTiming() {
    double base = 0.0;
    // Room for either form of the answer: the periods are read, not used.
    double smp = 0.0, cmd = 0.0;
    if (Kvtif().GetInformation(m_nSystem, m_nAxis, "BASE_FREQ", &base, kDoubleType) != 0) return 0;
    if (Kvtif().GetInformation(m_nSystem, m_nAxis, "VLOOP_SMP_T", &smp, kIntType) != 0) return 0;
    if (Kvtif().GetInformation(m_nSystem, m_nAxis, "VLOOP_CMD_T", &cmd, kIntType) != 0) return 0;
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values; the Nyquist limit below is derived from this number.
    if (!(base > 0.0)) return 0;
    SetTiming(base);
    // Nothing above the Nyquist frequency of the fastest sampling can be measured.
    if (m_dMaxFreq > base / 2) {
        LogResult(kLogWarning, Utf8(u8"解析する上限周波数(=%5.2f)をナイキスト周波数(=%5.2f)に制限します."), m_dMaxFreq,
                  base / 2);
        // With a base of 8000 and an upper limit of 5000, the limit becomes 4000. If this brings
        // it down to the lower limit or below, IsValidSetting refuses the setting later.
        m_dMaxFreq = base / 2;
    }
    return 1;
}

// Returns 1 when the band can be run and 0 otherwise. It asks the library for parameter limits of
// the current axis, so the target must be set first and the answer may differ from one axis to
// another.
int CFreqRsps::CheckBandSetting(int band) {
    const BandSetting& b = m_aBand[band];
    if (!(b.dMinAmplitude >= 0.0) || b.nMsigGain <= 0 || b.nSamplingNumber <= 0 || b.nInitialRegState <= 0) {
        return 0;
    }
    // The run must end within the library's time-out, or it would be reported as failed.
    if (!(b.nSamplingNumber * b.dSamplingPeriod < kLibrarySamplingLimit)) return 0;
    const struct {
        const char* name;
        int value;
    } limits[] = {{"REG_NUM", b.nRegNum},
                  {"GEN_TIME_EXPONENT", b.nGenTimeExponent},
                  {"SMP_TIME_EXPONENT", b.nSmpTimeExponent}};
    for (const auto& limit : limits) {
        int lower = 0, upper = 0;
        // Both bounds are inclusive, and a failed query counts as an invalid setting because the
        // value could not be checked.
        if (Kvtif().MsigGetParameterLimit(m_nSystem, m_nAxis, limit.name, &lower, &upper) != 0) return 0;
        if (limit.value < lower || limit.value > upper) return 0;
    }
    // The second band may not use smaller time exponents than the first; equal ones are accepted.
    if (band == 1 && (b.nGenTimeExponent < m_aBand[0].nGenTimeExponent ||
                      b.nSmpTimeExponent < m_aBand[0].nSmpTimeExponent)) {
        return 0;
    }
    return 1;
}

// Returns 1 or 0. Both measurements call it before they touch a servo parameter, so a refused
// setting leaves the drive unchanged.
int CFreqRsps::IsValidSetting() {
    if (m_nBandNum != 1 && m_nBandNum != 2) return 0;
    if (m_nSystem < 0 || m_nAxis < 0) return 0;
    if (!(0.0 < m_dMinFreq && m_dMinFreq < m_dMaxFreq)) return 0;
    if (!(m_dVelocityConst > 0.0)) return 0;
    for (int b = 0; b < m_nBandNum; ++b) {
        if (!CheckBandSetting(b)) return 0;
        const CFreqBandData& data = m_aBandData[b];
        if (data.nStageNum < 1 || data.nStageNum > kMaxStages) return 0;
        for (int k = 0; k < data.nStageNum; ++k) {
            if (data.anArxOrder[k] <= 0 || data.anDecimation[k] <= 0) return 0;
            // Decimation must grow strictly from stage to stage: 1, 4, 16 passes and 1, 4, 4 does
            // not. MergeStages relies on this order, as it starts from the last usable stage,
            // which covers the lowest frequencies, and joins the faster ones on above it.
            if (k > 0 && data.anDecimation[k] <= data.anDecimation[k - 1]) return 0;
            // Coefficients are demanded for each stage, even one with decimation 1, which
            // CalcBandResponse analyses without filtering.
            if (!has_coefficients(data.amNumerator[k]) || !has_coefficients(data.amDenominator[k])) return 0;
            // The filter routine normalises its coefficients, which a leading denominator
            // coefficient of zero would make impossible.
            if (data.amDenominator[k][0][0] == 0.0) return 0;
        }
        // Record k joins stage k to the merged stages above it, so n stages need n - 1 valid
        // records and the last stage has none to check.
        for (int k = 0; k + 1 < data.nStageNum; ++k) {
            if (!data.aMerge[k].IsValid()) return 0;
        }
    }
    for (int b = 0; b + 1 < m_nBandNum; ++b) {
        if (!m_aBandJoin[b].IsValid()) return 0;
    }
    return 1;
}

// Reads the parameter into saved and then writes value, which need not be zero. If the read fails
// nothing is written, so a parameter is not changed unless its old value is known.
int CFreqRsps::SaveAndZero(int axis, const char* name, int* saved, int value) {
    const int status = Kvtif().ServoGetParameter(m_nSystem, axis, name, saved);
    if (status != 0) return status;
    return Kvtif().ServoSetParameter(m_nSystem, axis, name, value);
}

// Measures the open loop with FFC at zero on the axis and on its tandem partner, if there is one.
// Only the open loop is identified from the samples; MergeResponses derives the closed loop from
// it.
int CFreqRsps::MeasureLoopResponse(CMatrix* open, CMatrix* closed) {
    if (!IsValidSetting()) return kInvalidSetting;
    int ffc = 0, partnerFfc = 0;
    int status = SaveAndZero(m_nAxis, "FFC", &ffc, 0);
    if (status != 0) return status;
    int serial = 0, partnerSystem = 0, partnerAxis = -1, partnerSerial = 0;
    // Partner serial 0 stands for no tandem. It also stays 0 if the conversion fails here, but
    // ExciteAndSample repeats the conversion and reports that failure.
    if (Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial) == 0) {
        partnerSerial = FindTandemPartner(serial, &partnerSystem, &partnerAxis);
    }
    if (partnerSerial != 0) {
        status = SaveAndZero(partnerAxis, "FFC", &partnerFfc, 0);
        if (status != 0) return status;
    }
    m_nMode = kModeOpenLoop;
    status = Calculate();
    if (status != 0) return status;
    *open = m_mOpen;
    *closed = m_mClosed;
    // The outputs are already filled at this point, so a non-zero status from here on concerns the
    // writing back of FFC and not the measurement.
    status = Kvtif().ServoSetParameter(m_nSystem, m_nAxis, "FFC", ffc);
    if (status == 0 && partnerSerial != 0) status = Kvtif().ServoSetParameter(m_nSystem, partnerAxis, "FFC", partnerFfc);
    return status;
}

// Measures with the position loop parameters held at fixed values. In this mode TakeRecord keeps
// the record as sampled, without subtracting the feedback, and MergeResponses puts the same
// response into both the open and closed members.
int CFreqRsps::MeasureMachineResponse(CMatrix* response) {
    if (!IsValidSetting()) return kInvalidSetting;
    struct Held {
        const char* name;
        int value;
        // Slot 0 keeps the target axis's old value and slot 1 the tandem partner's, since the two
        // axes may be set differently.
        int saved[2];
    } held[] = {{"FFC", 0, {}}, {"PGN1", kMachinePgn1, {}}, {"PGN2", kMachinePgn2, {}}, {"VQJC", kMachineVqjc, {}}};
    int serial = 0, partnerSystem = 0, partnerAxis = -1, partnerSerial = 0;
    const auto hold = [&](int axis, int slot) {
        int status = SaveAndZero(axis, held[0].name, &held[0].saved[slot], held[0].value);
        if (status != 0) return status;
        // All three remaining parameters are read before the first of them is written, so each
        // saved value dates from before these changes.
        for (int i = 1; i < 4; ++i) {
            status = Kvtif().ServoGetParameter(m_nSystem, axis, held[i].name, &held[i].saved[slot]);
            if (status != 0) return status;
        }
        for (int i = 1; i < 4; ++i) {
            status = Kvtif().ServoSetParameter(m_nSystem, axis, held[i].name, held[i].value);
            if (status != 0) return status;
        }
        return 0;
    };
    int status = hold(m_nAxis, 0);
    if (status != 0) return status;
    if (Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial) == 0) {
        partnerSerial = FindTandemPartner(serial, &partnerSystem, &partnerAxis);
    }
    if (partnerSerial != 0) {
        status = hold(partnerAxis, 1);
        if (status != 0) return status;
    }
    m_nMode = kModeMachine;
    status = Calculate();
    if (status != 0) return status;
    *response = m_mOpen;
    const int axes[2] = {m_nAxis, partnerAxis};
    // Slots match those used by hold: the partner's slot is visited only when a partner was found,
    // as its saved values are otherwise just the initial zeros.
    for (int slot = 0; slot < (partnerSerial != 0 ? 2 : 1); ++slot) {
        for (const Held& h : held) {
            status = Kvtif().ServoSetParameter(m_nSystem, axes[slot], h.name, h.saved[slot]);
            if (status != 0) return status;
        }
    }
    return 0;
}

// Runs one band's excitation without fetching or analysing the samples. That is why it checks only
// the target, the band count and this band's generator settings, and not the stages or joins.
int CFreqRsps::ExciteBand(int band) {
    if (m_nSystem < 0 || m_nAxis < 0 || (m_nBandNum != 1 && m_nBandNum != 2)) return kInvalidSetting;
    if (band < 0 || band >= m_nBandNum || !CheckBandSetting(band)) return kInvalidSetting;
    return ExciteAndSample(m_aBand[band]);
}

int CFreqRsps::ProgramGenerator(const BandSetting& band, int partnerAxis, int partnerSerial) {
    const bool tandem = partnerSerial != 0;
    // Each setting goes to the target and then to its partner.
    const auto both = [&](auto&& set) {
        const int status = set(m_nAxis);
        if (status != 0 || !tandem) return status;
        return set(partnerAxis);
    };
    int status = both([&](int axis) { return Kvtif().MsigSetRegNum(m_nSystem, axis, band.nRegNum); });
    if (status != 0) return status;
    wait(kRegisterSettle);
    status = both([&](int axis) { return Kvtif().MsigSetInitialRegState(m_nSystem, axis, band.nInitialRegState); });
    if (status != 0) return status;
    status = both([&](int axis) { return Kvtif().MsigSetGenTimeExponent(m_nSystem, axis, band.nGenTimeExponent); });
    if (status != 0) return status;
    status = both([&](int axis) { return Kvtif().MsigSetSamplingTimeExponent(m_nSystem, axis, band.nSmpTimeExponent); });
    if (status != 0) return status;
    status = both([&](int axis) { return Kvtif().MsigSetNumberOfData(m_nSystem, axis, band.nSamplingNumber); });
    if (status != 0) return status;
    status = Kvtif().MsigSetGain(m_nSystem, m_nAxis, band.nMsigGain);
    if (status != 0) return status;
    if (tandem) {
        int system = m_nSystem, axis = m_nAxis, other = partnerAxis, equal = 1;
        // The gain's sign follows whether the two axes count as turning the same way: a slave gain
        // of 30 is written as 30 when they do and as -30 when they do not.
        status = Kvtif().IsEqualCCW(&system, &axis, &other, &equal);
        if (status != 0) return status;
        const int gain = equal != 0 ? band.nSlaveMsigGain : -band.nSlaveMsigGain;
        status = Kvtif().MsigSetGain(m_nSystem, partnerAxis, gain);
        if (status != 0) return status;
    }
    status = both([&](int axis) { return Kvtif().MsigSetAddingPosition(m_nSystem, axis, band.nAddingPosition); });
    if (status != 0) return status;
    // The last argument is 0 for the target and the partner's serial number for the partner, so
    // this step cannot go through the shared helper.
    status = Kvtif().MsigSetSamplingAddress(m_nSystem, m_nAxis, m_anSamplingAddress, kSignalCount, 0);
    if (status != 0 || !tandem) return status;
    return Kvtif().MsigSetSamplingAddress(m_nSystem, partnerAxis, m_anSamplingAddress, kSignalCount, partnerSerial);
}

// The order matters: the generator is programmed on both axes, sampling is made ready, and only
// then is the noise started, so that sampling is prepared when the excitation begins. The call
// blocks until PollSampling returns.
int CFreqRsps::ExciteAndSample(const BandSetting& band) {
    if (!Kvtif().IsLoaded()) return kNotLoaded;
    int serial = 0, partnerSystem = 0, partnerAxis = -1, partnerSerial = 0;
    int status = Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial);
    if (status != 0) return status;
    partnerSerial = FindTandemPartner(serial, &partnerSystem, &partnerAxis);
    status = ProgramGenerator(band, partnerAxis, partnerSerial);
    if (status != 0) return status;
    DebugBox("Add random noise\nAmplitude %d", band.nMsigGain);
    status = Kvtif().SamplingReadyToStart(0.0);
    if (status != 0) return status;
    status = Kvtif().MsigAddStart(m_nSystem, m_nAxis, partnerSerial);
    if (status != 0) return status;
    return PollSampling();
}

int CFreqRsps::PollSampling() {
    int state = kStateBusy;
    while (state == kStateBusy) {
        wait(kPollInterval);
        const int status = Kvtif().SamplingGetStatus(&state);
        // This one library status gets its own result code, so a caller can tell a busy NC from
        // other failures.
        if (status == kStatusNcBusy) return kNcBusy;
        if (status != 0) return status;
        // The callback is asked after each successful query, even one that reports the end of
        // sampling, so a cancel request arriving then still discards the run. Any other non-zero
        // answer only stops the polling, and the last state read decides the result.
        if (m_pfnCancel != nullptr) {
            const int answer = m_pfnCancel();
            if (answer == kCancelRequested) return kCancelled;
            if (answer != 0) break;
        }
    }
    if (state != kStateDone) return kSamplingFailed;
    DebugBox("Measurement is done.");
    return 0;
}

// Scales the record in place; row i belongs to sampling address i. Calculate calls it before
// TakeRecord, so the difference of the rows and the amplitude check both work on converted values.
int CFreqRsps::ConvertChannelUnits(CMatrix& record) {
    for (int i = 0; i < kSignalCount && i < record.Row(); ++i) {
        const int address = m_anSamplingAddress[i], unit = m_anChannelUnit[i];
        double factor = 1.0;
        if (one_of(address, kCurrentAddresses) && (unit == kUnitCurrent || unit == kUnitTorque)) {
            double rated = 0.0;
            int status = Kvtif().GetInformation(m_nSystem, m_nAxis, "RATED_CURRENT", &rated, kDoubleType);
            if (status != 0) return status;
            // The raw values are taken as percent of the rated current: with a rated current of 8,
            // a sample of 50 becomes 4. With a torque constant of 0.5 it becomes 2 as torque.
            factor = rated / 100.0;
            if (unit == kUnitTorque) {
                double kt = 0.0;
                status = Kvtif().GetInformation(m_nSystem, m_nAxis, "TORQUE_CONST", &kt, kDoubleType);
                if (status != 0) return status;
                factor *= kt;
            }
        } else if (one_of(address, kSpeedAddresses) && unit == kUnitPitch) {
            int pitch = 0;
            const int status = Kvtif().ServoGetParameter(m_nSystem, m_nAxis, "PIT", &pitch);
            if (status != 0) return status;
            // Refused because the next line divides by the pitch.
            if (pitch == 0) return kInvalidSetting;
            // The constant times 60 is 2 pi, so the numerator is about 6283.19 and a pitch of 10
            // gives a factor of about 628.3.
            factor = kRpmToRadPerSecond * 60.0 * 1000.0 / pitch;
        } else {
            // A channel whose address and unit form none of these pairs keeps its values as
            // sampled.
            continue;
        }
        for (int j = 0; j < record.Col(); ++j) record[i][j] *= factor;
    }
    return 0;
}

// The amplitude is peak to peak, highest minus lowest value of the row. It must exceed the
// minimum, so a flat signal fails even with a minimum of 0.
int CFreqRsps::CheckAmplitude(const CMatrix& record, const double& minimum, int row) {
    const double amplitude = record.GetMax(row) - record.GetMin(row);
    if (amplitude > minimum) {
        LogResult(kLogInfo, Utf8(u8"振動データ(加振出力)の振幅(%f)が最小振幅(%f)よりも大きいです"), amplitude, minimum);
        return 0;
    }
    LogResult(kLogError, Utf8(u8"振動データ(加振出力)の振幅(%f)が最小振幅(%f)よりも小さいです"), amplitude, minimum);
    return kAmplitudeTooSmall;
}

// Runs the bands one after another, each from excitation to its own responses, and joins them only
// when all have succeeded. A failure in any band returns at once, before the merged responses are
// rewritten.
int CFreqRsps::Calculate() {
    const CMatWrap wrap;
    for (int b = 0; b < m_nBandNum; ++b) {
        int status = ExciteAndSample(m_aBand[b]);
        if (status != 0) return status;
        const int points = m_aBand[b].nSamplingNumber;
        CMatrix record(kSignalCount, points);
        // These go in as what is asked for and are read afterwards as what was delivered, so the
        // checks below use them and not the requested counts.
        int signals = kSignalCount, samples = points, layout = m_nLayout;
        double period = 0.0;
        if (Kvtif().SamplingGetSampledData(record.ValPtr(), &signals, &samples, &period, &layout) != 0) {
            return kFetchFailed;
        }
        DebugBox("Got data\nsamplingNo = %d\nnumOfData = %d", samples, signals);
        // Only what the library delivered is analysed: never a padded tail or a missing signal.
        if (samples <= 0 || signals < kSignalCount) return kNoSampledData;
        // The smaller count keeps the cut within the allocated columns if more samples are
        // reported than were asked for.
        record = first_columns(record, std::min(samples, points));
        status = ConvertChannelUnits(record);
        if (status != 0) return status;
        TakeRecord(b, record, period);
        status = CheckAmplitude(m_amDifferenceRecord[b], m_aBand[b].dMinAmplitude, 1);
        if (status != 0) return status;
        status = CalcBandResponses(wrap, b);
        if (status != 0) return status;
    }
    return MergeResponses(wrap);
}

}  // namespace freqrsps
