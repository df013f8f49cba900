// plugin_libs/freq_response/freq_rsps.h
#pragma once
#include "matwrap/matrix.h"
#include "platform/string.h"

class CMatWrap;

// The M-sequence frequency-response engine of SpeedGain, BodeScan and
// FrameBode. It excites one servo axis (and its tandem partner) with the
// drive's M-sequence generator in up to two frequency bands, samples two
// signals, and turns the records into open-loop and closed-loop responses
// (rows: frequency [Hz], gain [dB], phase [deg]).
//
// Each band is analysed in up to three decimation stages; a stage sees the
// record low-pass filtered and decimated by 1, 2 or 4. The stage responses
// are joined from the most decimated stage towards stage 0, so that each
// piece covers only the low part of its stage's flat band and the highest
// frequencies come from the least decimated data; the two bands are joined
// the same way (band 1 below, band 0 above).
namespace freqrsps {

constexpr int kMaxBands = 2;
constexpr int kMaxStages = 3;

// Result codes of a measurement.
constexpr int kInvalidSetting = 259;
constexpr int kNcBusy = 516;
constexpr int kCancelled = 999;
constexpr int kSamplingFailed = 0x10000;
constexpr int kAmplitudeTooSmall = 65538;
constexpr int kNoSampledData = 65793;
constexpr int kFetchFailed = 65794;
// The merge step, by mode.
constexpr int kClosedMergeFailed = 65795;      // mode 1
constexpr int kOpenMergeFailed = 65796;        // mode 2
constexpr int kBothOpenMergeFailed = 65797;    // mode 3, open loop
constexpr int kBothClosedMergeFailed = 65798;  // mode 3, closed loop
constexpr int kMachineMergeFailed = 65799;     // mode 0
// Features missing from an open-loop response.
constexpr int kNoPhaseMargin = 65800;
constexpr int kNoGainMargin = 65801;
constexpr int kNoCrossover = 65802;
// The NC-interface library is not loaded.
constexpr int kNotLoaded = -1;

// Which loop a measurement measures.
constexpr int kModeMachine = 0;
constexpr int kModeClosedLoop = 1;
constexpr int kModeOpenLoop = 2;
constexpr int kModeBoth = 3;

// Unit codes of a sampled channel.
constexpr int kUnitCurrent = 3;  // % of rated current to A
constexpr int kUnitTorque = 4;   // % of rated current to Nm
constexpr int kUnitPitch = 5;    // internal speed to the feed of the screw

// The join of one piece onto the response merged so far: a cross-fade from
// lower weight to upper weight around the centre (all in Hz).
struct MergeRecord {
    double dCenter = 0.0;
    double dLower = 0.0;
    double dUpper = 0.0;
    double dLowerWeight = 0.0;
    double dUpperWeight = 0.0;

    bool IsValid() const {
        return 0.0 < dLower && dLower < dCenter && dCenter < dUpper && dLowerWeight >= 0.0 && dUpperWeight >= 0.0;
    }
};

// The excitation and sampling of one band.
struct BandSetting {
    int nMsigGain = 0;
    int nSlaveMsigGain = 0;
    int nRegNum = 0;           // shift-register stages of the generator
    int nInitialRegState = 0;
    int nGenTimeExponent = 0;
    int nSmpTimeExponent = 0;
    int nSamplingNumber = 0;   // excitation and sampling points
    double dMinAmplitude = 0.0;    // peak to peak the excitation output must exceed
    double dSamplingPeriod = 0.0;  // s
    int nAddingPosition = 0;   // 0 current, 1 speed, 2 position command
};

// The analysis of one band: its decimation stages.
struct CFreqBandData {
    int nStageNum = 0;
    int anArxOrder[kMaxStages] = {};
    int anDecimation[kMaxStages] = {};
    CMatrix amNumerator[kMaxStages] = {CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0)};
    CMatrix amDenominator[kMaxStages] = {CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0)};
    // Record k joins stage k onto the stages above it (k + 1 and more decimated).
    MergeRecord aMerge[kMaxStages];
};

// A list of up to three responses, each with its valid flag.
struct ResponseList {
    CMatrix amResponse[kMaxStages] = {CMatrix(0, 0), CMatrix(0, 0), CMatrix(0, 0)};
    int anValid[kMaxStages] = {};
};

class CFreqRsps {
public:
    using CancelCallback = int (*)();

    CFreqRsps();
    virtual ~CFreqRsps();

    // Setters: 1 accepted, 0 rejected with nothing changed.
    int SetBandCount(int n);
    int SetStageCounts(const int* counts, int n);
    int SetStageCount(int n);
    int SetMergeWeight(const double& w);
    int SetSamplingNumbers(const int* points, int n);
    int SetSamplingNumber(int points);
    int SetMsigGain(int gain);
    int SetSlaveMsigGain(int gain);
    int SetArxOrders(const int* orders, int bands, int stages);
    int SetArxOrder(int order);
    int SetFrequencyBand(const double& minimum, const double& maximum);
    int SetMinAmplitude(const double& amplitude);
    int SetVelocityConversionConst(const double& k);
    void SetCancelCallback(CancelCallback callback) { m_pfnCancel = callback; }
    void SetSamplingAddresses(const int addresses[2]);
    int SetAddingPositions(const int* positions, int n);
    void SetAddingPosition(int position);
    void SetChannelUnits(const int units[2]);
    // Stores the target and the layout value, then reads the timing.
    int SetTarget(int system, int axis, int layout);
    void SetDebug(int debug) { m_nDebug = debug; }
    void SetMode(int mode) { m_nMode = mode; }

    void ClearSettings();
    int SetDefaults();
    void SetDefaultFilters();
    // Reads the axis's base frequency and sets the timing from it.
    int InitTiming();
    // The band periods, stage counts and merge records of a base frequency [Hz].
    void SetTiming(double baseFrequency);
    int IsValidSetting();
    int CheckBandSetting(int band);

    // Measurements (on the NC): 0 or a result code.
    int MeasureLoopResponse(CMatrix* open, CMatrix* closed);
    int MeasureMachineResponse(CMatrix* response);
    int ExciteBand(int band);
    int ExciteAndSample(const BandSetting& band);
    int ConvertChannelUnits(CMatrix& record);
    int CheckAmplitude(const CMatrix& record, const double& minimum, int row);
    int Calculate();

    // The computation, one band's record at a time.
    // Keeps a sampled record as the band's response and difference records.
    void TakeRecord(int band, const CMatrix& record, double period);
    // The stage responses and the band responses of one band, from both records.
    int CalcBandResponses(const CMatWrap& wrap, int band);
    // Joins the band responses, derives the other loop and normalises the phase.
    int MergeResponses(const CMatWrap& wrap);

    void FilterAndDecimate(const CMatWrap& wrap, CMatrix* out, const CMatrix& record, int factor,
                           CMatrix* numerator, CMatrix* denominator) const;
    int CalcBandResponse(const CMatWrap& wrap, CMatrix* out, const CMatrix& record, const double& period,
                         const CFreqBandData& band, int* valid, ResponseList* stages = nullptr) const;
    // Joins pieces 0 .. count - 1 (piece 0 the least decimated): from the most
    // decimated valid piece down to piece 0, with record k for piece k.
    // 0 when piece 0 is missing or invalid.
    static int MergeStages(const CMatWrap& wrap, CMatrix* out, const CMatrix* responses,
                           const MergeRecord* records, int count, const int* valid);
    // out (the merged part, below) joined with next (above).
    static void JoinResponses(const CMatWrap& wrap, CMatrix* out, const CMatrix& next, const MergeRecord& record);
    static void FindRange(const CMatrix& m, int row, const double& low, const double& high, int* start, int* count);
    static void ClosedLoopFromOpenLoop(CMatrix* out, const CMatrix& in);
    static void OpenLoopFromClosedLoop(CMatrix* out, const CMatrix& in);
    // Shifts a whole phase row by whole turns so that its first value lies in -270 .. 90.
    static void ShiftPhaseWindow(CMatrix& response);
    int GetFeatures(CMatrix* resonances, CMatrix* antiResonances, CMatrix* gainMargins, CMatrix* phaseMargins,
                    CMatrix* crossovers) const;
    // The margins of an open loop from the library's lists: gain margins at
    // every crossing of -180 + 360 k degrees, the smallest first; phase
    // margins (row 0) brought by whole turns into -90 .. 270.
    static void LoopMargins(const CMatrix& open, CMatrix* gainMargins, CMatrix* phaseMargins);

    // What the engine holds.
    const CMatrix& GetOpenLoop() const { return m_mOpen; }
    const CMatrix& GetClosedLoop() const { return m_mClosed; }
    const CMatrix& GetResponseRecord(int band) const { return m_amResponseRecord[band]; }
    const CMatrix& GetDifferenceRecord(int band) const { return m_amDifferenceRecord[band]; }
    const BandSetting& GetBandSetting(int band) const { return m_aBand[band]; }
    const CFreqBandData& GetBandData(int band) const { return m_aBandData[band]; }
    const MergeRecord& GetBandJoin(int k) const { return m_aBandJoin[k]; }
    int GetBandCount() const { return m_nBandNum; }
    int GetMode() const { return m_nMode; }
    int GetSystem() const { return m_nSystem; }
    int GetAxis() const { return m_nAxis; }
    double GetMinFrequency() const { return m_dMinFreq; }
    double GetMaxFrequency() const { return m_dMaxFreq; }
    double GetVelocityConversionConst() const { return m_dVelocityConst; }
    const CString& GetLogFile() const { return m_strLogFile; }

protected:
    CMatrix m_mClosed{0, 0};
    CMatrix m_mOpen{0, 0};

private:
    int ProgramGenerator(const BandSetting& band, int partnerAxis, int partnerSerial);
    int PollSampling();
    int SaveAndZero(int axis, const char* name, int* saved, int value);
    void DebugBox(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    double m_dVelocityConst = 0.0;
    double m_dMinFreq = 0.0;
    double m_dMaxFreq = 0.0;
    int m_nDebug = 0;
    CMatrix m_amResponseRecord[kMaxBands] = {CMatrix(0, 0), CMatrix(0, 0)};
    CMatrix m_amDifferenceRecord[kMaxBands] = {CMatrix(0, 0), CMatrix(0, 0)};
    int m_nSystem = 0;
    int m_nAxis = 0;
    int m_nBandNum = 0;
    BandSetting m_aBand[kMaxBands];
    CFreqBandData m_aBandData[kMaxBands];
    MergeRecord m_aBandJoin[kMaxBands];
    int m_anSamplingAddress[2] = {};
    int m_nMode = 0;
    int m_anChannelUnit[2] = {};
    int m_nOutputLog = 0;
    int m_nOutputLine = 0;
    int m_nLayout = 0;
    CString m_strLogFolder;
    CString m_strLogFile;
    CancelCallback m_pfnCancel = nullptr;

    // The responses of the bands measured last: [0] from the difference
    // records, [1] from the response records.
    ResponseList m_aStages[2][kMaxBands];
    ResponseList m_aBandRsps[2];
};

}  // namespace freqrsps
