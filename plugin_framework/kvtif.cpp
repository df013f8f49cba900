// plugin_framework/kvtif.cpp
#include "plugin_framework/kvtif.h"

#include <cstdarg>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kvtif/kvtif.h"
#include "platform/clock.h"
#include "platform/named_objects.h"
#include "platform/paths.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_framework/parameter_ledger.h"

namespace framework {

// Wraps the KVTIF library behind one shared object: Load opens it and checks its exports, the
// methods pass calls through, and Unload ends the link. A typical method asks Usable for the
// export, lets a CKvtifCall log the call, runs the export and logs the outcome; 0 means success.
// Parameter reads and writes are also noted in the parameter ledger. Load does not set up the
// link: Reopen does that, and again after a loss. Converted axis numbers are remembered, so that
// conversions can be answered while the link is lost and changed axes are refused afterwards. A
// library lacking a name in this table is not kept.
const char* const kRequiredKvtifExports[89] = {
    "KvtNcIfInit", "KvtIfFreeData", "KvtNcIfQuit", "ConvertSerialAxisToSystemAxis",
    "ConvertSystemAxisToSerialAxis", "MsigSetAddingPosition", "MsigSetGain", "RepCanceled",
    "SamplingGetSampledData", "SamplingReadyToStart", "SamplingGetStatus", "MsigSetRegNum",
    "MsigSetInitialRegState", "MsigSetGenTimeExponent", "MsigSetSamplingTimeExponent", "MsigSetNumberOfData",
    "MsigSetSamplingAddress", "MsigGetParameterLimit", "MsigAddStart", "GetInformation", "ServoGetParameter",
    "ServoSetParameter", "KvtStartAdjustment", "WinHandleSet", "NcGetParameter", "NcSetParameter",
    "NcGetInformation", "CommGetParameter", "CommSetParameter", "NcGetAccelerationParameter",
    "NcSetAccelerationParameter", "NcGetAccelerationTargetName", "NcGetLimit", "CheckTuningExecReady",
    "ServoGetNumber", "ParameterNumToName", "SamplingSetSamplingConfigurationForMes", "NonSamplingSetTarget",
    "NcLoadProgram", "SamplingGetSampledDataForMes", "SamplingSetSamplingConfiguration", "ServoGetLimit",
    "ParameterNameToNum", "ServoGetInformation", "NcSetMachineCompensationStatus", "ParameterReadList",
    "IsNoServo", "IsNCSupportPLC", "IsNCSupportSP", "NcLoadProgramForTimeSeries", "SamplingManualStart",
    "SamplingManualEnd", "SamplingGetSmpTimer", "GetSmplingTimer", "IsNCSupportKVTFunction",
    "GetNcOperationMode", "GetNcOperatingCondition", "RepDrawSmpData", "CheckInputCommonNo",
    "CheckInputPlcDevice", "CheckNcStatusForKVTFunction", "SetMesCanceledFlg", "GetMesCanceledFlg",
    "SetTimeOutFlg", "GetTimeOutFlg", "SetRemeasurementFlg", "GetRemeasurementFlg", "SendMsgNCConnectError",
    "KillTimerSmpDrawStatus", "SetSmpManualStartFlg", "SetKVTRequestToCNCFunction",
    "DeleteProcessingProgramFile", "GetSystemAxisNumber", "ResetSmpCounter", "SetReleaseTranFlg",
    "GetReleaseTranFlg", "ReleaseTran", "GetSupportFunctionFlg", "GetNcOPMode", "CreateNcOperationMode",
    "InitNcOperationMode", "GetNcOPCondition", "CreateNcOperationCondition", "InitNcOperationCondition",
    "PreparedDispData", "IsLinearMotor", "IsEqualCCW", "IsCounterClockwise", "InitSamplingTrigger",
};

namespace {

// Looked up in the program's own folder. The log lines go on calling it KVTIF.dll, so a search of
// the log must use that name.
constexpr char kLibraryFile[] = "libKVTIF.so";
// Returned in place of an export's result when the export could not be called at all. Callers that
// test only for 0 treat it like any other failure.
constexpr int kNotUsable = kKvtifNotUsable;
// The NC parameter type of a 32-bit integer: the only one a restore puts back.
constexpr int kNcInt32 = 3;

// Builds the ledger key of a servo parameter. A null name becomes an empty one, and the last two
// fields, stage and feed, stay 0 because only time constants use them. Reads and writes must build
// the key the same way, or they would note different places.
ParameterPlace ServoPlace(int system, int axis, const char* name) {
    return {ParameterPlace::Kind::Servo, system, axis, name != nullptr ? name : "", 0, 0};
}

// The ledger key of a time constant, which needs stage and feed besides the axis. The parameters
// follow the order of the NC acceleration calls, with stage first, while the key holds stage and
// feed last; keep the two orders apart when changing either.
ParameterPlace TimeConstantPlace(int stage, int system, int axis, int feed, const char* name) {
    return {ParameterPlace::Kind::TimeConstant, system, axis, name != nullptr ? name : "", stage, feed};
}

// Notes an NC parameter in the ledger, for 32-bit integers only; other types are passed over
// without a trace. A null value stands for a write that failed, which is how NcSetParameter
// reports one.
void NoteNcValue(int system, int axis, const char* name, const void* value, int type) {
    if (type != kNcInt32) return;
    if (value == nullptr) {
        NoteFailedWrite({ParameterPlace::Kind::Nc, system, axis, name != nullptr ? name : "", 0, 0});
        return;
    }
    // Copied bytewise because the caller's pointer is untyped and need not be aligned for an
    // integer.
    std::int32_t v = 0;
    std::memcpy(&v, value, sizeof v);
    NoteParameterValue({ParameterPlace::Kind::Nc, system, axis, name != nullptr ? name : "", 0, 0}, v);
}
// Asked for by exports that need the link to the NC set up.
constexpr KvtifNeed kReady = KvtifNeed::Ready;
// Enough for exports that must work before the link is set up or while it is lost: the set-up and
// reset themselves, the communication settings and NcGetMachineCompensationApart. Asking for
// kReady in Reopen's own steps would make the set-up depend on itself.
constexpr KvtifNeed kLoaded = KvtifNeed::Loaded;
// Size of the local text buffers handed to the library. The calls do not pass this size on, so a
// name or number must fit in 32 characters including its end mark. The buffers are zeroed first,
// so that one left untouched reads as empty text.
constexpr int kItemRoom = 32;
// Value type for the axis name, which GetInformation writes as text into a character buffer.
constexpr int kAxisNameType = 4;
// The value types of axis information items.
constexpr int kIntegerItem = 2;
// The output behind GetInformation must match the type passed: an int for kIntegerItem, a double
// for this one. The pointer is untyped, so the compiler cannot catch a mismatch.
constexpr int kDoubleItem = 5;

// Addresses are shown as the low 32 bits, as the log's lines always did.
unsigned addr(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// For log texts only, since a null pointer must not reach a %s. The export itself still gets the
// caller's pointer, null included.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Callers reach it through Kvtif(), so they share one library handle, one link state and one table
// of known axes.
CKVTIF g_Kvtif;

}  // namespace

CKVTIF& Kvtif() { return g_Kvtif; }

// Formats the argument part of a log line ahead of the call. It serves methods whose log text
// differs from what they pass on, such as an address shown as a number or a value read through a
// pointer. Text arguments must not be null; wrap them in text_or_empty.
CString CKVTIF::Shown(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text;
}

// Logs the call line at once, before the export runs, so that a call that hangs still shows in the
// log. The text is kept and begins the result line too: member "ServoGetNumber" with its arguments
// gives "CKVTIF::ServoGetNumber( 0, 0, 0x... )" in both. Each object must be ended with one Finish
// or FinishWith, which sends the call end.
CKvtifCall::CKvtifCall(const char* member, const char* format, ...) {
    m_text = "CKVTIF::";
    m_text += member;
    va_list args;
    va_start(args, format);
    CString arguments;
    arguments.FormatV(format, args);
    va_end(args);
    m_text += arguments;
    // Passed as an argument and not as the format, because a name or path inside the text may hold
    // a percent sign.
    LogViewer().LogCall(0, "%s", m_text.GetString());
}

// Builds the text without logging a call line, for methods that log just their outcome. The
// arguments are added as they stand and are not a format.
CKvtifCall CKvtifCall::ResultOnly(const char* member, const char* arguments) {
    CKvtifCall call;
    call.m_text = "CKVTIF::";
    call.m_text += member;
    call.m_text += arguments;
    return call;
}

// Logs the outcome, closes the call in the log viewer and hands the result back unchanged, so that
// a method can end with it in one statement. Any value but 0 counts as a failure.
int CKvtifCall::Finish(int result) const {
    if (result == 0) {
        LogViewer().LogResult(0, kLogSuccess, "%s was succeeded.", m_text.GetString());
    } else {
        Failed(result);
    }
    LogViewer().SendCallEnd();
    return result;
}

// Like Finish, but the caller words the success line. The format follows the call text directly,
// so it brings its own leading space and its own "was succeeded". The arguments are evaluated by
// the caller even when the result is a failure, which is why methods that show outputs leave
// through Finish first.
int CKvtifCall::FinishWith(int result, const char* format, ...) const {
    if (result == 0) {
        va_list args;
        va_start(args, format);
        CString success;
        success.FormatV(format, args);
        va_end(args);
        LogViewer().LogResult(0, kLogSuccess, "%s%s", m_text.GetString(), success.GetString());
    } else {
        Failed(result);
    }
    LogViewer().SendCallEnd();
    return result;
}

// Writes just the failure line; the call end is left to Finish and FinishWith, so that it is sent
// once on either path.
void CKvtifCall::Failed(int result) const {
    LogViewer().LogResult(0, kLogFailure, "%s was not succeeded(%d).", m_text.GetString(), result);
}

// Reports an export the library lacks and closes the call itself, as no CKvtifCall exists at that
// point. KvtNcIfReset, KvtNcIfCallPinType, NcGetMachineCompensationApart and GetNcProgramRunState
// are used here but not in kRequiredKvtifExports, so a library without them still loads.
void CKVTIF::LogMissingExport(const char* name) {
    // Only an export outside the checked list can be missing here.
    LogViewer().LogResult(0, kLogFailure, "\"%s\" not exist in KVTIF.dll. CKVTIF::%s() was not succeeded(%d).", name,
                          name, kKvtifNotUsable);
    LogViewer().SendCallEnd();
}


// Sends nothing to the library. The link is ended and the library freed in Unload, which the owner
// must call while the library and the log can still be used.
CKVTIF::~CKVTIF() = default;

// Opens the library and accepts it only if it has all the required exports. Failure is not
// returned: it shows as a null m_hKvtif and in the log. After success the link to the NC is still
// not set up.
void CKVTIF::Load() {
    LogViewer().LogCall(0, "CKVTIF::Load()");
    const auto path = platform::fs::program_dir() / kLibraryFile;
    m_hKvtif = static_cast<HMODULE>(platform::dl::open(path));
    if (m_hKvtif == nullptr) {
        LogViewer().LogResult(0, kLogFailure, "KVTIF.dll not exist. CKVTIF::Open() was not succeeded(%d).",
                              kNotUsable);
        LogViewer().SendCallEnd();
        return;
    }
    // Checked once here so that a library that does not fit is refused as a whole, and not halfway
    // through a measurement. The first missing name ends the search, so the log names one even if
    // several are absent.
    for (const char* name : kRequiredKvtifExports) {
        if (GetProcAddress(m_hKvtif, name) != nullptr) continue;
        LogViewer().LogResult(0, kLogFailure, "\"%s\" not exist in KVTIF.dll. CKVTIF::Load() was not succeeded(%d).",
                              name, kNotUsable);
        FreeLibrary(m_hKvtif);
        // The null handle marks the refusal for the later methods and also keeps the success line
        // below from being logged.
        m_hKvtif = nullptr;
        break;
    }
    if (m_hKvtif != nullptr) LogViewer().LogResult(0, kLogSuccess, "CKVTIF::Load() was succeeded.");
    LogViewer().SendCallEnd();
}

// Ends the link if it is up, frees the library and forgets what was learned about the axes.
// Without a loaded library it answers kNotUsable, so a second call does no harm but logs a
// failure.
int CKVTIF::Unload(int pluginType) {
    LogViewer().LogCall(0, "CKVTIF::Unload( %d )", pluginType);
    if (m_hKvtif != nullptr) {
        // With the link not set up there is nothing to quit, and the three calls below need it
        // ready.
        if (m_nNotInitialized == 0) {
            // These three must come while m_nNotInitialized is still 0 and before FreeLibrary: the
            // plug-in type first, then the quit, then the release of the library's data. Their
            // results are not looked at, since unloading goes on in any case.
            KvtNcIfCallPinType(pluginType);
            KvtNcIfQuit();
            KvtIfFreeData();
            m_nNotInitialized = 1;
        }
        FreeLibrary(m_hKvtif);
        m_hKvtif = nullptr;
        // A lost link is no longer awaited, and the axis numbers belong to the library just freed.
        // If they were kept, a conversion after the next Load could be refused or compared against
        // axes of an earlier session.
        m_bReopenPending = false;
        m_KnownAxes.clear();
        m_MovedAxes.clear();
        LogViewer().LogResult(0, kLogSuccess, "CKVTIF::Unload( %d ) was succeeded.", pluginType);
        LogViewer().SendCallEnd();
        return 0;
    }
    LogViewer().LogResult(0, kLogFailure, "CKVTIF::Unload( %d ) was not succeeded. Because KVTIF.dll wsa not loaded.",
                          pluginType);
    LogViewer().SendCallEnd();
    return kNotUsable;
}

// Sets up the link but leaves m_nNotInitialized alone; Reopen stores the result there. Use Reopen
// when the state must follow the outcome.
int CKVTIF::KvtNcIfInit() {
    auto fn = Usable<decltype(&::KvtNcIfInit)>(kLoaded, "KvtNcIfInit");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("KvtNcIfInit", "()");
    return call.Finish(fn());
}

// Resets and sets up the link again and records the outcome for the other methods. With now set,
// the attempt is made at once; otherwise it may be turned down because the last one was too
// recent. Returns 0 when the link is up, else the set-up's result or kNotUsable if nothing was
// tried.
int CKVTIF::Reopen(bool now) {
    // The flag turns away a second attempt started from within the first, which would otherwise go
    // round without end.
    if (m_bReopening || m_hKvtif == nullptr) return kNotUsable;
    // Asked by a call that needs the link, a set-up that failed is tried
    // again only after a pause: each attempt waits for the NC.
    const auto at = platform::clock::current().now();
    if (!now && m_tLastReopen && at - *m_tLastReopen < kReopenPause) return kNotUsable;
    // Taken before the attempt, so the pause counts from its start. A set-up that waits longer
    // than kReopenPause can therefore be followed by the next one straight away.
    m_tLastReopen = at;
    m_bReopening = true;
    // The reset's result is ignored: the set-up decides whether the link is usable.
    KvtNcIfReset();
    const int result = KvtNcIfInit();
    m_nNotInitialized = result;
    // Opens the fallback of the two axis conversions, which answer from m_KnownAxes only while a
    // set-up has failed. Before the first attempt this is not set, so they refuse instead.
    m_bReopenPending = result != 0;
    m_bReopening = false;
    // Must run before any caller can use the link again, as the NC may have come back with other
    // axes.
    if (result == 0) CheckKnownAxes();
    return result;
}

// Asks the library again for each serial axis converted so far and marks those that now name
// another axis or none. It calls the export directly: the method ConvertSerialAxisToSystemAxis
// would store the new pair in m_KnownAxes and so wipe out the one to compare with.
void CKVTIF::CheckKnownAxes() {
    auto fn = Export<decltype(&::ConvertSerialAxisToSystemAxis)>("ConvertSerialAxisToSystemAxis");
    if (fn == nullptr) return;
    // Growing keeps the marks already set; new places start unmarked.
    m_MovedAxes.resize(m_KnownAxes.size(), false);
    for (std::size_t s = 0; s < m_KnownAxes.size(); ++s) {
        // A negative system marks a serial axis that was never converted, so there is nothing to
        // compare. An axis once marked stays so until Unload, even if a later set-up brings its
        // old number back.
        if (m_KnownAxes[s].first < 0 || m_MovedAxes[s]) continue;
        int system = -1, axis = -1;
        // If serial axis 2 was system 0, axis 2 and now answers system 1, axis 0, the pairs differ
        // and the axis is marked. A failed conversion counts as a change too.
        const bool same = fn(static_cast<int>(s), &system, &axis) == 0 && std::pair(system, axis) == m_KnownAxes[s];
        if (!same) m_MovedAxes[s] = true;
    }
}

// Needs just the loaded library, as Reopen calls it while the link is down.
int CKVTIF::KvtNcIfReset() {
    auto fn = Usable<decltype(&::KvtNcIfReset)>(kLoaded, "KvtNcIfReset");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("KvtNcIfReset", "()");
    return call.Finish(fn());
}

// Needs the link still marked as ready, so Unload calls it before setting m_nNotInitialized to 1.
int CKVTIF::KvtIfFreeData() {
    auto fn = Usable<decltype(&::KvtIfFreeData)>(kReady, "KvtIfFreeData");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("KvtIfFreeData", "()");
    return call.Finish(fn());
}

int CKVTIF::KvtNcIfQuit() {
    auto fn = Usable<decltype(&::KvtNcIfQuit)>(kReady, "KvtNcIfQuit");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("KvtNcIfQuit", "()");
    return call.Finish(fn());
}

int CKVTIF::KvtNcIfCallPinType(int pluginType) {
    auto fn = Usable<decltype(&::KvtNcIfCallPinType)>(kReady, "KvtNcIfCallPinType");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("KvtNcIfCallPinType", "( %d )", pluginType);
    return call.Finish(fn(pluginType));
}

// The type says what out points to, such as an int, a double or a character buffer, and must agree
// with the item asked for. The log line shows neither of them.
int CKVTIF::GetInformation(int system, int axis, const char* name, void* out, int type) {
    auto fn = Usable<decltype(&::GetInformation)>(kReady, "GetInformation");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("GetInformation", "( %d, %d, \"%s\"... )", system, axis, text_or_empty(name));
    return call.Finish(fn(system, axis, name, out, type));
}

// Answers come as text even for counts, so callers convert them, as GetPlcAxisCount does. The
// buffer must be large enough for the item, since its size is not passed.
int CKVTIF::NcGetInformation(const char* name, char* out, int serialAxis) {
    auto fn = Usable<decltype(&::NcGetInformation)>(kReady, "NcGetInformation");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NcGetInformation", "( %s, 0x%08X, %d )", text_or_empty(name), addr(out), serialAxis);
    return call.Finish(fn(name, out, serialAxis));
}

int CKVTIF::CheckTuningExecReady(int system, int axis, int* state) {
    auto fn = Usable<decltype(&::CheckTuningExecReady)>(kReady, "CheckTuningExecReady");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("CheckTuningExecReady", "( %d, %d, 0x%08X )", system, axis, addr(state));
    return call.Finish(fn(system, axis, state));
}

int CKVTIF::NonSamplingSetTarget(int* system, int* axis) {
    auto fn = Usable<decltype(&::NonSamplingSetTarget)>(kReady, "NonSamplingSetTarget");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NonSamplingSetTarget", "( ... )");
    return call.Finish(fn(system, axis));
}

int CKVTIF::NcLoadProgram(const char* programFile, int option) {
    auto fn = Usable<decltype(&::NcLoadProgram)>(kReady, "NcLoadProgram");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NcLoadProgram", "( \"%s\", %d )", text_or_empty(programFile), option);
    return call.Finish(fn(programFile, option));
}

int CKVTIF::RepCanceled() {
    auto fn = Usable<decltype(&::RepCanceled)>(kReady, "RepCanceled");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("RepCanceled", "()");
    return call.Finish(fn());
}

int CKVTIF::KvtStartAdjustment() {
    auto fn = Usable<decltype(&::KvtStartAdjustment)>(kReady, "KvtStartAdjustment");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("KvtStartAdjustment", "()");
    return call.Finish(fn());
}

// Fetches the samples and logs their counts, but on success only: after a failure the outputs may
// not have been filled. Each output is checked for null before it is shown. The cause of a failure
// is kept for TakeFetchFoundDiskFull.
int CKVTIF::SamplingGetSampledData(double** buffers, int* signalCount, int* sampleCount, double* period,
                                   int* slaveFlag) {
    auto fn = Usable<decltype(&::SamplingGetSampledData)>(kReady, "SamplingGetSampledData");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("SamplingGetSampledData", "()");
    // A successful call need not clear the thread's last error, so an old "disk full" would be
    // taken for this fetch's cause.
    SetLastError(ERROR_SUCCESS);
    const int result = KeepFetchCause(fn(buffers, signalCount, sampleCount, period, slaveFlag));
    if (result != 0) return call.Finish(result);
    return call.FinishWith(result, " was succeeded. NumberOfData=%d, SamplingNo=%d, SamplingRate=%f, SlaveDataFlg=%d",
                           signalCount != nullptr ? *signalCount : 0, sampleCount != nullptr ? *sampleCount : 0,
                           period != nullptr ? *period : 0.0, slaveFlag != nullptr ? *slaveFlag : 0);
}

int CKVTIF::SamplingReadyToStart(const double& seconds) {
    auto fn = Usable<decltype(&::SamplingReadyToStart)>(kReady, "SamplingReadyToStart");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("SamplingReadyToStart", "( %f )", seconds);
    return call.Finish(fn(seconds));
}

// The state is read for the log only after success, as it may be unset otherwise.
int CKVTIF::SamplingGetStatus(int* state) {
    auto fn = Usable<decltype(&::SamplingGetStatus)>(kReady, "SamplingGetStatus");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("SamplingGetStatus", "()");
    const int result = fn(state);
    if (result != 0) return call.Finish(result);
    return call.FinishWith(result, " was succeeded. Status is %d", state != nullptr ? *state : 0);
}

// A successful read does more than fill value: it notes the value in the ledger under its servo
// place and shows it in the log viewer. A failed read leaves both as they were.
int CKVTIF::ServoGetParameter(int system, int axis, const char* name, int* value) {
    auto fn = Usable<decltype(&::ServoGetParameter)>(kReady, "ServoGetParameter");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("ServoGetParameter", "( %d, %d, \"%s\" )", system, axis, text_or_empty(name));
    const int result = fn(system, axis, name, value);
    if (result != 0) return call.Finish(result);
    const int read = value != nullptr ? *value : 0;
    NoteParameterValue(ServoPlace(system, axis, name), read);
    LogViewer().SendParameterValue(name, read);
    return call.FinishWith(result, " was succeeded. %s is %d", text_or_empty(name), read);
}

// Writes the value and notes what became of it. Success puts the written value in the ledger and
// the viewer without reading it back; failure is noted as well, unlike a failed read, because the
// write was meant to change the parameter.
int CKVTIF::ServoSetParameter(int system, int axis, const char* name, int value) {
    auto fn = Usable<decltype(&::ServoSetParameter)>(kReady, "ServoSetParameter");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("ServoSetParameter", "( %d, %d, \"%s\", %d )", system, axis, text_or_empty(name), value);
    const int result = fn(system, axis, name, value);
    if (result != 0) {
        NoteFailedWrite(ServoPlace(system, axis, name));
        return call.Finish(result);
    }
    NoteParameterValue(ServoPlace(system, axis, name), value);
    LogViewer().SendParameterValue(name, value);
    return call.FinishWith(result, " was succeeded. %s was set to %d", text_or_empty(name), value);
}

// The value is untyped, and type tells how to read it. After a successful read the ledger takes it
// up if it is a 32-bit integer; a failed read is not noted, as it changes nothing.
int CKVTIF::NcGetParameter(int system, int axis, const char* name, void* value, int type) {
    auto fn = Usable<decltype(&::NcGetParameter)>(kReady, "NcGetParameter");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NcGetParameter", "( %d, %d, %s, 0x%08X, %d )", system, axis, text_or_empty(name),
                          addr(value), type);
    const int result = fn(system, axis, name, value, type);
    if (result == 0) NoteNcValue(system, axis, name, value, type);
    return call.Finish(result);
}

int CKVTIF::NcSetParameter(int system, int axis, const char* name, const void* value, int type) {
    auto fn = Usable<decltype(&::NcSetParameter)>(kReady, "NcSetParameter");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NcSetParameter", "( %d, %d, %s, 0x%08X, %d )", system, axis, text_or_empty(name),
                          addr(value), type);
    const int result = fn(system, axis, name, value, type);
    // On failure null goes in place of the value, which NoteNcValue turns into a failed write.
    // Passing the value itself would record something the NC did not accept.
    NoteNcValue(system, axis, name, result == 0 ? value : nullptr, type);
    return call.Finish(result);
}

// Reads a time constant, which is told apart by stage and feed kind as well as axis and name. The
// ledger entry uses all of them, so two stages of one axis do not overwrite each other.
int CKVTIF::NcGetAccelerationParameter(int stage, int system, int axis, int feedKind, const char* name, int* value) {
    auto fn = Usable<decltype(&::NcGetAccelerationParameter)>(kReady, "NcGetAccelerationParameter");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NcGetAccelerationParameter", "( %d, %d, %d, %d, %s, 0x%08X )", stage, system, axis,
                          feedKind, text_or_empty(name), addr(value));
    const int result = fn(stage, system, axis, feedKind, name, value);
    if (result == 0 && value != nullptr) NoteParameterValue(TimeConstantPlace(stage, system, axis, feedKind, name), *value);
    return call.Finish(result);
}

// Both outcomes go to the ledger under the same place as the read, so that a later note replaces
// or qualifies the right entry.
int CKVTIF::NcSetAccelerationParameter(int stage, int system, int axis, int feedKind, const char* name, int value) {
    auto fn = Usable<decltype(&::NcSetAccelerationParameter)>(kReady, "NcSetAccelerationParameter");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NcSetAccelerationParameter", "( %d, %d, %d, %d, %s, %d )", stage, system, axis, feedKind,
                          text_or_empty(name), value);
    const int result = fn(stage, system, axis, feedKind, name, value);
    if (result == 0) NoteParameterValue(TimeConstantPlace(stage, system, axis, feedKind, name), value);
    else NoteFailedWrite(TimeConstantPlace(stage, system, axis, feedKind, name));
    return call.Finish(result);
}

// Works without a link, since communication settings may be needed to set one up.
int CKVTIF::CommGetParameter(const char* key, char* value) {
    auto fn = Usable<decltype(&::CommGetParameter)>(kLoaded, "CommGetParameter");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("CommGetParameter", "( %s, 0x%08X )", text_or_empty(key), addr(value));
    return call.Finish(fn(key, value));
}

int CKVTIF::NcGetAccelerationTargetName(int stage, int feedKind, const char* name, char* ncName) {
    auto fn = Usable<decltype(&::NcGetAccelerationTargetName)>(kReady, "NcGetAccelerationTargetName");
    if (fn == nullptr) return kNotUsable;
    // The fourth field has always shown the output's address as a number.
    const CKvtifCall call("NcGetAccelerationTargetName", "( %d, %d, %s, %d )", stage, feedKind, text_or_empty(name),
                          static_cast<int>(addr(ncName)));
    const int result = fn(stage, feedKind, name, ncName);
    // Ties the name used here to the NC's own name for this stage and feed kind. An empty result
    // of a failed call must not be noted, hence the check of both.
    if (result == 0 && ncName != nullptr) NoteTimeConstantName(stage, feedKind, name, ncName);
    return call.Finish(result);
}

int CKVTIF::NcGetLimit(const char* name, int* lower, int* upper, int* attribute) {
    auto fn = Usable<decltype(&::NcGetLimit)>(kReady, "NcGetLimit");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("NcGetLimit", "( %s, 0x%08X, 0x%08X, 0x%08X )", text_or_empty(name), addr(lower),
                          addr(upper), addr(attribute));
    return call.Finish(fn(name, lower, upper, attribute));
}

int CKVTIF::ServoGetNumber(int system, int axis, int* count) {
    auto fn = Usable<decltype(&::ServoGetNumber)>(kReady, "ServoGetNumber");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("ServoGetNumber", "( %d, %d, 0x%08X )", system, axis, addr(count));
    return call.Finish(fn(system, axis, count));
}

int CKVTIF::ParameterNumToName(int system, int axis, int servoType, int number, char* name) {
    auto fn = Usable<decltype(&::ParameterNumToName)>(kReady, "ParameterNumToName");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("ParameterNumToName", "( %d, %d, %d, %d, 0x%08X )", system, axis, servoType, number,
                          addr(name));
    return call.Finish(fn(system, axis, servoType, number, name));
}

int CKVTIF::ParameterNameToNum(int system, int axis, int servoType, const char* name, int* number) {
    auto fn = Usable<decltype(&::ParameterNameToNum)>(kReady, "ParameterNameToNum");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("ParameterNameToNum", "( ... )");
    return call.Finish(fn(system, axis, servoType, name, number));
}

int CKVTIF::ServoGetLimit(int system, int axis, const char* name, int* lower, int* upper, int* attribute) {
    auto fn = Usable<decltype(&::ServoGetLimit)>(kReady, "ServoGetLimit");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("ServoGetLimit", "( ... )");
    return call.Finish(fn(system, axis, name, lower, upper, attribute));
}

int CKVTIF::SamplingSetSamplingConfiguration(int* systems, int* axes, const int* targets, const int* flags,
                                             int count, const double* seconds, int option) {
    auto fn = Usable<decltype(&::SamplingSetSamplingConfiguration)>(kReady, "SamplingSetSamplingConfiguration");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("SamplingSetSamplingConfiguration", "( ... )");
    return call.Finish(fn(systems, axes, targets, flags, count, seconds, option));
}

// The log shows neither the bit nor the answer. A result of 0 is logged as success whatever the
// export puts in supported, so callers must look at both.
int CKVTIF::CheckNcStatusForKVTFunction(int bit, int* supported) {
    auto fn = Usable<decltype(&::CheckNcStatusForKVTFunction)>(kReady, "CheckNcStatusForKVTFunction");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("CheckNcStatusForKVTFunction", "()");
    return call.Finish(fn(bit, supported));
}

int CKVTIF::SetKVTRequestToCNCFunction(const int* value) {
    auto fn = Usable<decltype(&::SetKVTRequestToCNCFunction)>(kReady, "SetKVTRequestToCNCFunction");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("SetKVTRequestToCNCFunction", "( %d )", value != nullptr ? *value : 0);
    return call.Finish(fn(value));
}

// The count arrives as text and is converted; "3" gives 3. Failure also gives 0, so the caller
// cannot tell a lost link from a machine without such axes.
int CKVTIF::GetPlcAxisCount() {
    char text[kItemRoom] = {};
    if (NcGetInformation("PLCAXISNUM", text, 0) != 0) return 0;
    return std::atoi(text);
}

// Works as GetPlcAxisCount does, with the same 0 on failure.
int CKVTIF::GetSpindleCount() {
    char text[kItemRoom] = {};
    if (NcGetInformation("SPAXISNUM", text, 0) != 0) return 0;
    return std::atoi(text);
}

// Makes the name shown to the user from the system number, counted from 1, and the first letter of
// the axis name: system 0 with "X" gives "$1-X". The text is set even when the name could not be
// read, so callers must check the result; only a name that was read goes to the ledger.
int CKVTIF::GetAxisDisplayName(int serialAxis, CString& text) {
    int system = 0;
    int axis = 0;
    ConvertSerialAxisToSystemAxis(serialAxis, &system, &axis);
    char name[kItemRoom] = {};
    const int result = GetInformation(system, axis, "AXISNAME", name, kAxisNameType);
    text.Format("$%d-%c", system + 1, name[0]);
    if (result == 0) NoteAxisName(system, axis, text);
    return result;
}

// Works out the factor from three servo parameters and four items of axis information. Mind the
// result: 1 is success and 0 failure, the reverse of the other calls. On failure k is left
// unchanged and the log gets the code. The inner reads log themselves too, so their lines stand
// between this call's line and its result.
int CKVTIF::GetVelocityConversionConst(int system, int axis, double* k) {
    constexpr int kFailed = 0;
    constexpr int kDone = 1;
    constexpr double kPerMille = 1000.0;
    const CKvtifCall call("GetVelocityConversionConst", "( %d, %d )", system, axis);
    int pc1 = 0;
    int pc2 = 0;
    int pitch = 0;
    int feedbackGain = 0;
    int resolution = 0;
    int loopExponent = 0;
    double basePeriod = 0.0;
    // Each step runs only if those before it succeeded, so code holds the first failure and no
    // value is used unread.
    int code = ServoGetParameter(system, axis, "PC1", &pc1);
    if (code == 0) code = ServoGetParameter(system, axis, "PC2", &pc2);
    if (code == 0) code = ServoGetParameter(system, axis, "PIT", &pitch);
    if (code == 0) code = GetInformation(system, axis, "V_F_B_GAIN", &feedbackGain, kIntegerItem);
    if (code == 0) code = GetInformation(system, axis, "V_D_M_RES", &resolution, kIntegerItem);
    if (code == 0) code = GetInformation(system, axis, "DRV_TV", &loopExponent, kIntegerItem);
    if (code == 0) code = GetInformation(system, axis, "BASE_T", &basePeriod, kDoubleItem);
    if (code != 0) {
        call.Finish(code);
        return kFailed;
    }
    // The exponent gives a power of two and the base period is divided by 1000. With exponent 3,
    // base period 0.5, gain 5 and resolution 100 this is 8 * 0.5 / 1000 * 5 * 100 = 2. With PC1 1,
    // PC2 2 and pitch 10 the result is then 0.5 * 0.01 / 2 = 0.0025.
    const double divisor = std::ldexp(1.0, loopExponent) * basePeriod / kPerMille * feedbackGain * resolution;
    // A zero here would mean dividing by zero below, for instance when the axis reports resolution
    // 0. The reads themselves succeeded, so kNotUsable is logged as the code.
    if (pc2 == 0 || divisor == 0.0 || k == nullptr) {
        call.Finish(kNotUsable);
        return kFailed;
    }
    *k = (static_cast<double>(pc1) / pc2) * (pitch / kPerMille) / divisor;
    // The log rounds to two decimals; the caller gets the full value.
    call.FinishWith(0, " was succeeded.(%5.2f)", *k);
    return kDone;
}

// Lists the servo parameter names as system 0, axis 0 has them. If the number of parameters cannot
// be read, names keeps its former content; otherwise it is replaced.
int CKVTIF::GetParamNames(CStringArray& names) {
    LogViewer().LogCall(0, "CKVTIF::GetParamNames()");
    int count = 0;
    int result = ServoGetNumber(0, 0, &count);
    if (result == 0) {
        names.RemoveAll();
        if (count > 0) names.SetSize(count);
        // Parameter numbers start at 1 and array places at 0. A number without a name leaves its
        // place empty and does not stop the loop.
        for (int number = 1; number <= count; ++number) {
            char name[kItemRoom] = {};
            result = ParameterNumToName(0, 0, 0, number, name);
            if (result == 0) names.SetAt(number - 1, CString(name));
        }
        // Goes from the end, so that removing an entry does not shift those still to be checked.
        // With 5 numbers of which 2 and 4 have no name, places 3 and 1 go and three names remain.
        // A place in the list therefore no longer gives the parameter number; ParameterNameToNum
        // does.
        for (INT_PTR i = names.GetSize(); i-- > 0;) {
            if (names.GetAt(i).IsEmpty()) names.RemoveAt(i);
        }
    }
    LogViewer().SendCallEnd();
    return result;
}

// The log text is made beforehand by Shown because it differs from the arguments passed: an
// address as a number and an empty text for a null name.
int CKVTIF::ServoGetInformation(const char* name, char* out, int serialIndex) {
    return CallShowing<decltype(&::ServoGetInformation)>(
        kReady, "ServoGetInformation", Shown("( %s, 0x%08X, %d )", text_or_empty(name), addr(out), serialIndex), name,
        out, serialIndex);
}

// Like CommGetParameter, it needs just the loaded library, so settings can be written before the
// link is set up.
int CKVTIF::CommSetParameter(const char* key, const char* value) {
    return CallShowing<decltype(&::CommSetParameter)>(
        kLoaded, "CommSetParameter", Shown("( %s, %s )", text_or_empty(key), text_or_empty(value)), key, value);
}

int CKVTIF::ParameterReadList() { return Call<decltype(&::ParameterReadList)>(kReady, "ParameterReadList", "()"); }

int CKVTIF::NcSetMachineCompensationStatus(int restore) {
    return Call<decltype(&::NcSetMachineCompensationStatus)>(kReady, "NcSetMachineCompensationStatus", "( %d )",
                                                             restore);
}

// Asks for the loaded library only, so it can be used with the link down. The export is not in the
// required list, so callers must be ready for kNotUsable from a library that loaded well.
int CKVTIF::NcGetMachineCompensationApart(int index, char* name, int* serialAxis, int* saved, int* unconfirmed) {
    return CallShowing<decltype(&::NcGetMachineCompensationApart)>(
        kLoaded, "NcGetMachineCompensationApart",
        Shown("( %d, 0x%08X, 0x%08X, 0x%08X, 0x%08X )", index, addr(name), addr(serialAxis), addr(saved),
              addr(unconfirmed)),
        index, name, serialAxis, saved, unconfirmed);
}

int CKVTIF::SetReleaseTranFlg(int value) {
    return Call<decltype(&::SetReleaseTranFlg)>(kReady, "SetReleaseTranFlg", "( %d )", value);
}

int CKVTIF::ReleaseTran() { return Call<decltype(&::ReleaseTran)>(kReady, "ReleaseTran", "()"); }

int CKVTIF::IsNoServo(int system, int axis) {
    return Call<decltype(&::IsNoServo)>(kReady, "IsNoServo", "( %d, %d )", system, axis);
}

// As the log shows no arguments and not the answer in equal, a success line means that the
// comparison was made, not that the directions agree.
int CKVTIF::IsEqualCCW(int* system, int* axis1, int* axis2, int* equal) {
    // Only the outcome is logged; the call line would show no more than pointers.
    auto fn = Usable<decltype(&::IsEqualCCW)>(kReady, "IsEqualCCW");
    if (fn == nullptr) return kNotUsable;
    return CKvtifCall::ResultOnly("IsEqualCCW", "( ... )").Finish(fn(system, axis1, axis2, equal));
}

int CKVTIF::GetSystemAxisNumber(int system, int* count) {
    return CallShowing<decltype(&::GetSystemAxisNumber)>(
        kReady, "GetSystemAxisNumber", Shown("( %d, %d )", system, static_cast<int>(addr(count))), system, count);
}

int CKVTIF::MsigSetAddingPosition(int system, int axis, int position) {
    return Call<decltype(&::MsigSetAddingPosition)>(kReady, "MsigSetAddingPosition", "( %d, %d, %d )", system, axis,
                                                    position);
}

int CKVTIF::MsigSetGain(int system, int axis, int gain) {
    return Call<decltype(&::MsigSetGain)>(kReady, "MsigSetGain", "( %d, %d, %d )", system, axis, gain);
}

int CKVTIF::MsigSetRegNum(int system, int axis, int stages) {
    return Call<decltype(&::MsigSetRegNum)>(kReady, "MsigSetRegNum", "( %d, %d, %d )", system, axis, stages);
}

int CKVTIF::MsigSetInitialRegState(int system, int axis, int state) {
    return Call<decltype(&::MsigSetInitialRegState)>(kReady, "MsigSetInitialRegState", "( %d, %d, %d )", system,
                                                     axis, state);
}

int CKVTIF::MsigSetGenTimeExponent(int system, int axis, int exponent) {
    return Call<decltype(&::MsigSetGenTimeExponent)>(kReady, "MsigSetGenTimeExponent", "( %d, %d, %d )", system,
                                                     axis, exponent);
}

int CKVTIF::MsigSetSamplingTimeExponent(int system, int axis, int exponent) {
    return Call<decltype(&::MsigSetSamplingTimeExponent)>(kReady, "MsigSetSamplingTimeExponent", "( %d, %d, %d )",
                                                          system, axis, exponent);
}

int CKVTIF::MsigSetNumberOfData(int system, int axis, int points) {
    return Call<decltype(&::MsigSetNumberOfData)>(kReady, "MsigSetNumberOfData", "( %d, %d, %d )", system, axis,
                                                  points);
}

// The format shows system and axis; the addresses, count and keep are passed on without appearing
// in the log. The array must hold at least count entries.
int CKVTIF::MsigSetSamplingAddress(int system, int axis, const int* addresses, int count, int keep) {
    return Call<decltype(&::MsigSetSamplingAddress)>(kReady, "MsigSetSamplingAddress", "( %d, %d, ... )", system,
                                                     axis, addresses, count, keep);
}

// The log shows empty parentheses, so neither the parameter asked for nor its limits can be found
// there.
int CKVTIF::MsigGetParameterLimit(int system, int axis, const char* name, int* lower, int* upper) {
    return CallShowing<decltype(&::MsigGetParameterLimit)>(kReady, "MsigGetParameterLimit", CString("()"), system,
                                                           axis, name, lower, upper);
}

int CKVTIF::MsigAddStart(int system, int axis, int tandemSerialAxis) {
    return Call<decltype(&::MsigAddStart)>(kReady, "MsigAddStart", "( %d, %d, %d )", system, axis, tandemSerialAxis);
}

// Both texts may be null as far as the log is concerned; the export receives them as given.
int CKVTIF::NcLoadProgramForTimeSeries(const char* programFile, int send, int startKind, int endKind,
                                       int commonVariable, const char* plcDevice) {
    return CallShowing<decltype(&::NcLoadProgramForTimeSeries)>(
        kReady, "NcLoadProgramForTimeSeries",
        Shown("( %s, %d, %d, %d, %d, %s )", text_or_empty(programFile), send, startKind, endKind, commonVariable,
              text_or_empty(plcDevice)),
        programFile, send, startKind, endKind, commonVariable, plcDevice);
}

int CKVTIF::DeleteProcessingProgramFile() {
    return Call<decltype(&::DeleteProcessingProgramFile)>(kReady, "DeleteProcessingProgramFile", "()");
}

// Of all these arguments only count reaches the log. The arrays are passed as bare pointers and
// count is their only length, so it must suit every one of them.
int CKVTIF::SamplingSetSamplingConfigurationForMes(int* systems, int* axes, const int* dataCodes, const int* flags,
                                                   int count, int spare, const double* cycleMs, int samplingTimeIndex,
                                                   int processing, int movedSerialAxis, int mode) {
    return CallShowing<decltype(&::SamplingSetSamplingConfigurationForMes)>(
        kReady, "SamplingSetSamplingConfigurationForMes", Shown("( ..., %d, ... )", count), systems, axes, dataCodes,
        flags, count, spare, cycleMs, samplingTimeIndex, processing, movedSerialAxis, mode);
}

// Fetches the samples of a measurement with the same handling of the failure cause as
// SamplingGetSampledData, but without showing the counts in the log.
int CKVTIF::SamplingGetSampledDataForMes(double** buffers, int* channelCount, int* sampleCount, double* period,
                                         int mode) {
    auto fn = Usable<decltype(&::SamplingGetSampledDataForMes)>(kReady, "SamplingGetSampledDataForMes");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("SamplingGetSampledDataForMes", "%s", Shown("( ..., %d )", mode).GetString());
    // Clears an older error of this thread, so that KeepFetchCause sees only what this fetch left
    // behind.
    SetLastError(ERROR_SUCCESS);
    // KeepFetchCause runs before Finish, whose logging could itself change the last error.
    return call.Finish(KeepFetchCause(fn(buffers, channelCount, sampleCount, period, mode)));
}

// Records whether a failed fetch left "disk full" as the last error, and returns the result
// untouched so it can wrap the export call. Each fetch overwrites the mark, so a later success
// clears it.
int CKVTIF::KeepFetchCause(int result) {
    // Read before anything else the thread calls can set the last error.
    m_bFetchFoundDiskFull.store(result != 0 && GetLastError() == ERROR_DISK_FULL);
    return result;
}

// Reads and clears the mark in one step, so one full disk is reported once, even if two threads
// ask. Call it after the failed fetch and before the next one.
bool CKVTIF::TakeFetchFoundDiskFull() { return m_bFetchFoundDiskFull.exchange(false); }

int CKVTIF::InitSamplingTrigger() {
    return Call<decltype(&::InitSamplingTrigger)>(kReady, "InitSamplingTrigger", "()");
}

int CKVTIF::CheckInputCommonNo(int number, int* ok) {
    return CallShowing<decltype(&::CheckInputCommonNo)>(kReady, "CheckInputCommonNo", Shown("( %d, ... )", number),
                                                        number, ok);
}

int CKVTIF::CheckInputPlcDevice(const char* device, int* ok) {
    return CallShowing<decltype(&::CheckInputPlcDevice)>(kReady, "CheckInputPlcDevice",
                                                         Shown("( %s, ... )", text_or_empty(device)), device, ok);
}

int CKVTIF::ResetSmpCounter() { return Call<decltype(&::ResetSmpCounter)>(kReady, "ResetSmpCounter", "()"); }

int CKVTIF::SamplingManualStart() {
    return Call<decltype(&::SamplingManualStart)>(kReady, "SamplingManualStart", "()");
}

int CKVTIF::SamplingManualEnd() { return Call<decltype(&::SamplingManualEnd)>(kReady, "SamplingManualEnd", "()"); }

// The export takes a pointer, but the log shows the value behind it. A 0 in the log can thus also
// mean that null was passed.
int CKVTIF::SetSmpManualStartFlg(const int* value) {
    return CallShowing<decltype(&::SetSmpManualStartFlg)>(kReady, "SetSmpManualStartFlg",
                                                          Shown("( %d )", value != nullptr ? *value : 0), value);
}

int CKVTIF::RepDrawSmpData(int value) {
    return Call<decltype(&::RepDrawSmpData)>(kReady, "RepDrawSmpData", "( %d )", value);
}

int CKVTIF::GetSmplingTimer(int* elapsed, int* remaining) {
    return CallShowing<decltype(&::GetSmplingTimer)>(kReady, "GetSmplingTimer", CString("( ... )"), elapsed, remaining);
}

int CKVTIF::KillTimerSmpDrawStatus() {
    return Call<decltype(&::KillTimerSmpDrawStatus)>(kReady, "KillTimerSmpDrawStatus", "()");
}

int CKVTIF::SendMsgNCConnectError() {
    return Call<decltype(&::SendMsgNCConnectError)>(kReady, "SendMsgNCConnectError", "()");
}

// Logs the value as it is before the call; should the export change it, the log does not show
// that.
int CKVTIF::SetMesCanceledFlg(int* value) {
    return CallShowing<decltype(&::SetMesCanceledFlg)>(kReady, "SetMesCanceledFlg",
                                                       Shown("( %d )", value != nullptr ? *value : 0), value);
}

int CKVTIF::SetRemeasurementFlg(int* value) {
    return CallShowing<decltype(&::SetRemeasurementFlg)>(kReady, "SetRemeasurementFlg",
                                                         Shown("( %d )", value != nullptr ? *value : 0), value);
}

int CKVTIF::GetMesCanceledFlg(int* value) {
    return CallShowing<decltype(&::GetMesCanceledFlg)>(kReady, "GetMesCanceledFlg", CString("( ... )"), value);
}

int CKVTIF::GetRemeasurementFlg(int* value) {
    return CallShowing<decltype(&::GetRemeasurementFlg)>(kReady, "GetRemeasurementFlg", CString("( ... )"), value);
}

int CKVTIF::GetReleaseTranFlg(int* value) {
    return CallShowing<decltype(&::GetReleaseTranFlg)>(kReady, "GetReleaseTranFlg", CString("( ... )"), value);
}

int CKVTIF::GetSupportFunctionFlg(int* value) {
    return CallShowing<decltype(&::GetSupportFunctionFlg)>(kReady, "GetSupportFunctionFlg", CString("( ... )"), value);
}

int CKVTIF::IsNCSupportPLC(int* value) {
    return CallShowing<decltype(&::IsNCSupportPLC)>(kReady, "IsNCSupportPLC", CString("( ... )"), value);
}

int CKVTIF::IsNCSupportSP(int* value) {
    return CallShowing<decltype(&::IsNCSupportSP)>(kReady, "IsNCSupportSP", CString("( ... )"), value);
}

// There is no output pointer here, so whatever the export tells comes back as the result itself.
int CKVTIF::GetTimeOutFlg() { return Call<decltype(&::GetTimeOutFlg)>(kReady, "GetTimeOutFlg", "()"); }

int CKVTIF::PreparedDispData() { return Call<decltype(&::PreparedDispData)>(kReady, "PreparedDispData", "()"); }

int CKVTIF::IsNCSupportKVTFunction(int bit, int* supported) {
    return CallShowing<decltype(&::IsNCSupportKVTFunction)>(kReady, "IsNCSupportKVTFunction", Shown("( %d, ... )", bit),
                                                            bit, supported);
}

int CKVTIF::IsLinearMotor(int system, int axis, int* linear) {
    return CallShowing<decltype(&::IsLinearMotor)>(kReady, "IsLinearMotor", Shown("( %d, %d, ... )", system, axis),
                                                   system, axis, linear);
}

int CKVTIF::IsCounterClockwise(int* system, int* axis, int* ccw) {
    return CallShowing<decltype(&::IsCounterClockwise)>(kReady, "IsCounterClockwise", CString("( ... )"), system, axis,
                                                        ccw);
}

// Written out because the export returns nothing that could be passed to Finish. The 0 returned
// says only that the export was called, not that the flag was taken over.
int CKVTIF::SetTimeOutFlg(const int* value) {
    auto fn = Usable<decltype(&::SetTimeOutFlg)>(kReady, "SetTimeOutFlg");
    if (fn == nullptr) return kNotUsable;
    const CKvtifCall call("SetTimeOutFlg", "( %d )", value != nullptr ? *value : 0);
    fn(value);  // the export gives no result
    return call.Finish(0);
}

// The text object itself is handed to the library, which must therefore be built with the same
// CString as this program.
int CKVTIF::GetNcOPMode(int system, CString* text) {
    return CallShowing<decltype(&::GetNcOPMode)>(kReady, "GetNcOPMode", Shown("( %d, ... )", system), system, text);
}

int CKVTIF::GetNcOPCondition(int system, CString* text) {
    return CallShowing<decltype(&::GetNcOPCondition)>(kReady, "GetNcOPCondition", Shown("( %d, ... )", system), system,
                                                      text);
}

// Not a required export: with a library that lacks it the call fails while the rest goes on
// working. The size of alarmText goes along, so it must match the buffer.
int CKVTIF::GetNcProgramRunState(int system, int* run, char* alarmText, int textSize) {
    return CallShowing<decltype(&::GetNcProgramRunState)>(kReady, "GetNcProgramRunState",
                                                          Shown("( %d, ... )", system), system, run, alarmText,
                                                          textSize);
}

// With the link lost (the NC gone, its set-up failing), the conversions answer
// what the library answered before: a restore must still know where to put a
// value back. The plug-in sized its axes when it started; a serial axis that
// names another axis once the link is set up again is refused, so that
// nothing is written to the axis that took its number.
int CKVTIF::ConvertSystemAxisToSerialAxis(int system, int axis, int* serialAxis) const {
    // The fallback needs a set-up that was tried and failed. A library that is absent or was never
    // set up gives kNotUsable, as nothing reliable is known then.
    if (!IsReady()) {
        if (!m_bReopenPending || serialAxis == nullptr) return kNotUsable;
        // The table is indexed by serial axis, so the reverse question needs a search. An axis
        // that was never converted from its serial number is not in it and gives kNotUsable.
        for (std::size_t s = 0; s < m_KnownAxes.size(); ++s) {
            if (m_KnownAxes[s].first == system && m_KnownAxes[s].second == axis) {
                *serialAxis = static_cast<int>(s);
                return 0;
            }
        }
        return kNotUsable;
    }
    auto fn = Export<decltype(&::ConvertSystemAxisToSerialAxis)>("ConvertSystemAxisToSerialAxis");
    return fn != nullptr ? fn(system, axis, serialAxis) : kNotUsable;
}

// Besides converting, this fills the table that the fallback and CheckKnownAxes rely on. An axis
// is protected against a change of numbering only after it was converted here once with the link
// up.
int CKVTIF::ConvertSerialAxisToSystemAxis(int serialAxis, int* system, int* axis) const {
    // Comes before the test of the link, so a changed axis is refused whether the link is up or
    // not. The size is checked because m_MovedAxes grows only in CheckKnownAxes and may be shorter
    // than m_KnownAxes.
    if (serialAxis >= 0 && static_cast<std::size_t>(serialAxis) < m_MovedAxes.size() &&
        m_MovedAxes[static_cast<std::size_t>(serialAxis)]) {
        LogViewer().LogResult(0, kLogFailure,
                              "CKVTIF: the NC's axes changed while the plug-in ran (serial axis %d was $%d axis %d); "
                              "start the plug-in again.",
                              serialAxis, m_KnownAxes[static_cast<std::size_t>(serialAxis)].first + 1,
                              m_KnownAxes[static_cast<std::size_t>(serialAxis)].second + 1);
        LogViewer().SendCallEnd();
        return kNotUsable;
    }
    // The table may have gaps: an entry inside its size still counts as unknown while its system
    // is negative.
    const bool known = serialAxis >= 0 && static_cast<std::size_t>(serialAxis) < m_KnownAxes.size() &&
                       m_KnownAxes[static_cast<std::size_t>(serialAxis)].first >= 0;
    if (!IsReady()) {
        // Answers from the table only if the last set-up failed and this axis was converted
        // before; the outputs are left alone otherwise.
        if (!m_bReopenPending || !known || system == nullptr || axis == nullptr) return kNotUsable;
        *system = m_KnownAxes[static_cast<std::size_t>(serialAxis)].first;
        *axis = m_KnownAxes[static_cast<std::size_t>(serialAxis)].second;
        return 0;
    }
    auto fn = Export<decltype(&::ConvertSerialAxisToSystemAxis)>("ConvertSerialAxisToSystemAxis");
    const int result = fn != nullptr ? fn(serialAxis, system, axis) : kNotUsable;
    // Only a successful answer is remembered, and kMaxKnownAxes keeps an absurd serial number from
    // blowing up the table. An axis beyond it is still converted, but has no fallback.
    if (result == 0 && serialAxis >= 0 && serialAxis < kMaxKnownAxes && system != nullptr && axis != nullptr) {
        // Grows up to the axis asked for and marks the gap as unknown: with 2 entries, serial axis
        // 4 makes 5, of which places 2 and 3 hold {-1, -1}.
        if (m_KnownAxes.size() <= static_cast<std::size_t>(serialAxis))
            m_KnownAxes.resize(static_cast<std::size_t>(serialAxis) + 1, {-1, -1});
        m_KnownAxes[static_cast<std::size_t>(serialAxis)] = {*system, *axis};
    }
    return result;
}

// Asks only for the loaded library, so the window can be given before the link is set up. Unlike
// the wrappers above it writes no log lines of its own.
int CKVTIF::WinHandleSet(HWND window) const {
    if (!IsLoaded()) return kNotUsable;
    auto fn = Export<decltype(&::WinHandleSet)>("WinHandleSet");
    return fn != nullptr ? fn(window) : kNotUsable;
}

}  // namespace framework
