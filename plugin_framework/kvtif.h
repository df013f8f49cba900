// plugin_framework/kvtif.h
#pragma once
#include <atomic>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "platform/containers.h"
#include "platform/dynamic_library.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/window.h"

namespace framework {

// What a wrapper member answers when it cannot call its export.
constexpr int kKvtifNotUsable = -1;
// What the NC answers to a write it cannot keep (its storage full): it
// refuses the value and keeps the one it had.
constexpr int kNcCouldNotSave = static_cast<int>(0x82010006u);

// What a member needs to call its export: the library loaded, or also the
// link open.
enum class KvtifNeed { Loaded, Ready };

// One logged call: the call line ("CKVTIF::" + the member's name + its
// arguments) when it starts; the result line (the call line with
// " was succeeded." or " was not succeeded(%d).") and the end-of-call marker
// when it finishes. Both go to the log viewer.
class CKvtifCall {
public:
    CKvtifCall(const char* member, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A call that writes no call line: only its result line and the
    // end-of-call marker, both named as the call line would be.
    static CKvtifCall ResultOnly(const char* member, const char* arguments);
    int Finish(int result) const;
    // Finish with the member's own text after the call line on success.
    int FinishWith(int result, const char* format, ...) const __attribute__((format(printf, 3, 4)));

private:
    CKvtifCall() = default;
    void Failed(int result) const;

    CString m_text;
};

// The plug-in's road to the NC interface library. No plug-in links against
// the library: the wrapper loads libKVTIF.so from the program folder while the
// plug-in runs, refuses it unless it exports every function any plug-in may
// call, looks each export up again by name at every call, and logs a call line
// and a result line around it. While the library is not loaded, or (for most
// members) the link is not open, a member answers -1 and calls nothing.
class CKVTIF {
public:
    virtual ~CKVTIF();

    // Loads the library and checks its exports; a library that lacks one is
    // freed again.
    void Load();
    // Closes an open link (the library is told the plug-in's type code, quits
    // and frees its data) and frees the library: 0, or -1 when no library
    // was loaded.
    int Unload(int pluginType);

    // "Loaded": the library is there. "Ready": loaded and the link is open.
    bool IsLoaded() const { return m_hKvtif != nullptr; }
    bool IsReady() const { return m_hKvtif != nullptr && m_nNotInitialized == 0; }
    int GetNotInitialized() const { return m_nNotInitialized; }
    void SetNotInitialized(int value) { m_nNotInitialized = value; }
    // Sets the link up again (KvtNcIfReset, KvtNcIfInit) after the NC was
    // lost: 0, or the library's result; until it succeeds, the next call
    // that needs the link tries again, so that a dialog left open across an
    // NC restart works on its next call.
    // now: at once; else not within kReopenPause of the last attempt.
    // A serial axis converted before that names another axis on the NC set
    // up again is refused from then on (see ConvertSerialAxisToSystemAxis).
    int Reopen(bool now = false);

    // The logged members; results are the library's, unchanged.
    int KvtNcIfInit();  // needs only a loaded library
    // Asks the library to set the link up again at the next KvtNcIfInit
    // (needs only a loaded library).
    int KvtNcIfReset();
    int KvtIfFreeData();
    int KvtNcIfQuit();
    int KvtNcIfCallPinType(int pluginType);
    int GetInformation(int system, int axis, const char* name, void* out, int type);
    int NcGetInformation(const char* name, char* out, int serialAxis);
    int CheckTuningExecReady(int system, int axis, int* state);
    int NonSamplingSetTarget(int* system, int* axis);
    int NcLoadProgram(const char* programFile, int option);
    int RepCanceled();
    int KvtStartAdjustment();
    int SamplingGetSampledData(double** buffers, int* signalCount, int* sampleCount, double* period, int* slaveFlag);
    int SamplingReadyToStart(const double& seconds);
    int SamplingGetStatus(int* state);
    int ServoGetParameter(int system, int axis, const char* name, int* value);
    int ServoSetParameter(int system, int axis, const char* name, int value);
    int NcGetParameter(int system, int axis, const char* name, void* value, int type);
    int NcSetParameter(int system, int axis, const char* name, const void* value, int type);
    int NcGetAccelerationParameter(int stage, int system, int axis, int feedKind, const char* name, int* value);
    int NcSetAccelerationParameter(int stage, int system, int axis, int feedKind, const char* name, int value);
    int CommGetParameter(const char* key, char* value);  // needs only a loaded library
    int NcGetAccelerationTargetName(int stage, int feedKind, const char* name, char* ncName);
    int NcGetLimit(const char* name, int* lower, int* upper, int* attribute);
    int ServoGetNumber(int system, int axis, int* count);
    int ParameterNumToName(int system, int axis, int servoType, int number, char* name);
    int ParameterNameToNum(int system, int axis, int servoType, const char* name, int* number);
    int ServoGetLimit(int system, int axis, const char* name, int* lower, int* upper, int* attribute);
    int SamplingSetSamplingConfiguration(int* systems, int* axes, const int* targets, const int* flags, int count,
                                         const double* seconds, int option);
    int CheckNcStatusForKVTFunction(int bit, int* supported);
    int SetKVTRequestToCNCFunction(const int* value);

    int ServoGetInformation(const char* name, char* out, int serialIndex);
    int CommSetParameter(const char* key, const char* value);  // needs only a loaded library
    int ParameterReadList();
    int NcSetMachineCompensationStatus(int restore);
    // Needs only a loaded library: it tells what the library keeps, not the NC.
    int NcGetMachineCompensationApart(int index, char* name, int* serialAxis, int* saved, int* unconfirmed);
    int SetReleaseTranFlg(int value);
    int ReleaseTran();
    int IsNoServo(int system, int axis);
    int IsEqualCCW(int* system, int* axis1, int* axis2, int* equal);
    int GetSystemAxisNumber(int system, int* count);
    // The M-sequence excitation.
    int MsigSetAddingPosition(int system, int axis, int position);
    int MsigSetGain(int system, int axis, int gain);
    int MsigSetRegNum(int system, int axis, int stages);
    int MsigSetInitialRegState(int system, int axis, int state);
    int MsigSetGenTimeExponent(int system, int axis, int exponent);
    int MsigSetSamplingTimeExponent(int system, int axis, int exponent);
    int MsigSetNumberOfData(int system, int axis, int points);
    int MsigSetSamplingAddress(int system, int axis, const int* addresses, int count, int keep);
    // The first output receives the lower limit, the second the upper one.
    int MsigGetParameterLimit(int system, int axis, const char* name, int* lower, int* upper);
    int MsigAddStart(int system, int axis, int tandemSerialAxis);

    // The time-series and measurement exports: program, sampling set-up and
    // data, triggers, timers and the run's flags.
    int NcLoadProgramForTimeSeries(const char* programFile, int send, int startKind, int endKind, int commonVariable,
                                   const char* plcDevice);
    int DeleteProcessingProgramFile();
    int SamplingSetSamplingConfigurationForMes(int* systems, int* axes, const int* dataCodes, const int* flags,
                                               int count, int spare, const double* cycleMs, int samplingTimeIndex,
                                               int processing, int movedSerialAxis, int mode);
    int SamplingGetSampledDataForMes(double** buffers, int* channelCount, int* sampleCount, double* period, int mode);
    // Whether the last sampled-data fetch (either member) failed because the
    // host's disk is full: the library could not write its copy of the NC's
    // file and says so in the thread's last error. Taken: true once for such
    // a failure, which the next fetch forgets too.
    bool TakeFetchFoundDiskFull();
    int InitSamplingTrigger();
    int CheckInputCommonNo(int number, int* ok);
    int CheckInputPlcDevice(const char* device, int* ok);
    int ResetSmpCounter();
    int SamplingManualStart();
    int SamplingManualEnd();
    int SetSmpManualStartFlg(const int* value);
    int RepDrawSmpData(int value);
    int GetSmplingTimer(int* elapsed, int* remaining);
    int KillTimerSmpDrawStatus();
    int SendMsgNCConnectError();
    int SetMesCanceledFlg(int* value);
    int SetRemeasurementFlg(int* value);
    int GetMesCanceledFlg(int* value);
    int GetRemeasurementFlg(int* value);
    int GetReleaseTranFlg(int* value);
    int GetSupportFunctionFlg(int* value);
    int IsNCSupportPLC(int* value);
    int IsNCSupportSP(int* value);
    int GetTimeOutFlg();
    int PreparedDispData();
    int IsNCSupportKVTFunction(int bit, int* supported);
    int IsLinearMotor(int system, int axis, int* linear);
    int IsCounterClockwise(int* system, int* axis, int* ccw);
    int SetTimeOutFlg(const int* value);
    int GetNcOPMode(int system, CString* text);
    int GetNcOPCondition(int system, CString* text);
    // How the run of a program on a part system stands (kProgramRun...), with
    // the NC's alarm text when an alarm stopped it. Looked up when called: a
    // library without it leaves a test run unfollowed.
    int GetNcProgramRunState(int system, int* run, char* alarmText, int textSize);

    // Built on the members above.
    int GetPlcAxisCount();
    int GetSpindleCount();
    // "$<system>-<first letter of the axis name>" of a serial axis; the text
    // is written whatever the read gives.
    int GetAxisDisplayName(int serialAxis, CString& text);
    // The velocity conversion constant of an axis, from its servo parameters
    // PC1, PC2, PIT and its drive's V_F_B_GAIN, V_D_M_RES, DRV_TV and BASE_T:
    // 1 and the constant; 0 when a read fails or a divisor is 0 (k untouched).
    int GetVelocityConversionConst(int system, int axis, double* k);
    // The servo parameter names of the first axis, without gaps.
    int GetParamNames(CStringArray& names);

    // Called by name without a log line: the axis conversion only when ready,
    // the window hand-over of the worker whenever the library is loaded.
    int ConvertSerialAxisToSystemAxis(int serialAxis, int* system, int* axis) const;
    int ConvertSystemAxisToSerialAxis(int system, int axis, int* serialAxis) const;
    int WinHandleSet(HWND window) const;

    // The call pattern of every logged member: looks the export up by name,
    // logs the call line (the arguments shown by format, which takes them in
    // the export's order), calls the export, logs the result and returns it;
    // -1 when the library or the link is not there. A member, also one a
    // plug-in adds, is then one line:
    //   return Call<decltype(&::MsigSetGain)>(KvtifNeed::Ready, "MsigSetGain", "( %d, %d, %d )", s, a, g);
    template <typename Fn, typename... Args>
    int Call(KvtifNeed need, const char* name, const char* format, Args... args) const {
        Fn fn = Usable<Fn>(need, name);
        if (fn == nullptr) return kKvtifNotUsable;
        if constexpr (sizeof...(Args) == 0) {
            const CKvtifCall call(name, "%s", format);
            return call.Finish(fn());
        } else {
            const CKvtifCall call(name, format, args...);
            return call.Finish(fn(args...));
        }
    }

    // The same where the call line shows the arguments otherwise than they
    // are passed (texts, addresses, values behind pointers):
    //   return CallShowing<decltype(&::X)>(KvtifNeed::Ready, "X", Shown("( %s )", name), name, out);
    template <typename Fn, typename... Args>
    int CallShowing(KvtifNeed need, const char* name, const CString& shown, Args... args) const {
        Fn fn = Usable<Fn>(need, name);
        if (fn == nullptr) return kKvtifNotUsable;
        const CKvtifCall call(name, "%s", shown.GetString());
        return call.Finish(fn(args...));
    }
    static CString Shown(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The export, when the library (and the link, as asked) is there; a
    // missing export is logged.
    template <typename Fn>
    Fn Usable(KvtifNeed need, const char* name) const {
        if (need == KvtifNeed::Ready && !IsReady() && m_bReopenPending) const_cast<CKVTIF*>(this)->Reopen(false);
        if (need == KvtifNeed::Ready ? !IsReady() : !IsLoaded()) return nullptr;
        Fn fn = Export<Fn>(name);
        if (fn == nullptr) LogMissingExport(name);
        return fn;
    }

private:
    template <typename Fn>
    Fn Export(const char* name) const {
        return reinterpret_cast<Fn>(GetProcAddress(m_hKvtif, name));
    }
    static void LogMissingExport(const char* name);
    // After the link was set up again: marks each known serial axis the
    // library now converts otherwise (or not at all) as moved.
    void CheckKnownAxes();

    // Keeps from a failed fetch whether the library told of a full disk.
    int KeepFetchCause(int result);

    HMODULE m_hKvtif = nullptr;
    // Set on the run's worker, taken by the page that shows the run's error.
    std::atomic<bool> m_bFetchFoundDiskFull{false};
    int m_nNotInitialized = 1;
    bool m_bReopenPending = false;
    bool m_bReopening = false;
    std::optional<std::chrono::steady_clock::time_point> m_tLastReopen;
    static constexpr std::chrono::seconds kReopenPause{5};
    // (system, axis) of each serial axis the library converted; -1 unknown.
    static constexpr int kMaxKnownAxes = 64;
    mutable std::vector<std::pair<int, int>> m_KnownAxes;
    // Serial axes whose (system, axis) changed under the plug-in: the NC's
    // axis layout changed while it ran, and its columns name the old axes.
    std::vector<bool> m_MovedAxes;
};

// The plug-in's one wrapper.
CKVTIF& Kvtif();

// The exports a library must have to be taken, in the order they are checked.
extern const char* const kRequiredKvtifExports[89];

}  // namespace framework
