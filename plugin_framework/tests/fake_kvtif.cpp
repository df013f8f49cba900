// plugin_framework/tests/fake_kvtif.cpp
// A stand-in NC interface library with every export the wrapper checks for.
// The calls the wrapper makes are recorded, in order, for the test to read
// (FakeKvtifCalls); FakeKvtifSet sets what a few of them answer. Built a
// second time without InitSamplingTrigger, the last name of the checked list.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#define FAKE extern "C" __attribute__((visibility("default")))

namespace {

std::string& calls() {
    static std::string log;
    return log;
}

// The page's thread and the run's worker both call in (a cancel while the run
// goes on): the record is written under one lock.
std::mutex& calls_lock() {
    static std::mutex lock;
    return lock;
}

void note(const std::string& entry) {
    std::lock_guard guard(calls_lock());
    calls() += entry;
}

std::map<std::string, int>& settings() {
    static std::map<std::string, int> values;
    return values;
}

int setting(const char* name, int otherwise) {
    const auto it = settings().find(name);
    return it != settings().end() ? it->second : otherwise;
}

std::map<std::string, std::string>& texts() {
    static std::map<std::string, std::string> values;
    return values;
}

std::atomic<bool> g_canceled{false};

// The text set for key, else otherwise; false for a key set to "!fail".
bool text_of(const std::string& key, const char* otherwise, char* out) {
    const auto it = texts().find(key);
    const std::string value = it != texts().end() ? it->second : otherwise;
    if (value == "!fail") return false;
    std::snprintf(out, 32, "%s", value.c_str());
    return true;
}

int record(const char* name) {
    note(std::string(name) + ';');
    return setting(name, 0);
}

}  // namespace

FAKE const char* FakeKvtifCalls() { return calls().c_str(); }
FAKE void FakeKvtifClearCalls() {
    std::lock_guard guard(calls_lock());
    calls().clear();
}
FAKE void FakeKvtifReset() {
    {
        std::lock_guard guard(calls_lock());
        calls().clear();
    }
    settings().clear();
    texts().clear();
    g_canceled = false;
}
// The text an information item ("AXISNUM", "TANDEM_AXISNUM:1"), a link
// setting ("comm:TCP") or an NC parameter ("nc:CMDTYP") reads; "!fail" fails it.
FAKE void FakeKvtifSetText(const char* key, const char* text) { texts()[key] = text; }
// Set by RepCanceled; read by procedures on the worker thread.
FAKE int FakeKvtifCanceled() { return g_canceled ? 1 : 0; }
// The result of an export, or a value it gives out ("count", "state", "value").
FAKE void FakeKvtifSet(const char* name, int value) { settings()[name] = value; }

FAKE int KvtNcIfInit() { return record("KvtNcIfInit"); }
FAKE int KvtIfFreeData() { return record("KvtIfFreeData"); }
FAKE int KvtNcIfQuit() { return record("KvtNcIfQuit"); }
FAKE int KvtNcIfCallPinType(int type) {
    note("KvtNcIfCallPinType(" + std::to_string(type) + ");");
    return 0;
}
FAKE int WinHandleSet(void*) { return record("WinHandleSet"); }
FAKE int ConvertSerialAxisToSystemAxis(int serial, int* system, int* axis) {
    *system = serial / 10;
    *axis = serial % 10;
    return 0;
}
// Axis names X, Y, Z, A, ... by axis number.
// An item set as text "info:<name>" answers its number: a double for the
// real-valued items, else an int; "!fail" fails the read. Other items answer
// the axis letter.
FAKE int GetInformation(int, int axis, const char* name, void* out, int) {
    const auto it = texts().find(std::string("info:") + name);
    if (it != texts().end()) {
        if (it->second == "!fail") {
            record("GetInformation");
            return -1;
        }
        const std::string item = name;
        if (item == "BASE_T" || item == "CURRENT_CONVERSION_CONST" || item == "VLOOP_PROP_GAIN") {
            const double value = std::strtod(it->second.c_str(), nullptr);
            std::memcpy(out, &value, sizeof value);
        } else {
            const int value = std::atoi(it->second.c_str());
            std::memcpy(out, &value, sizeof value);
        }
        return record("GetInformation");
    }
    static const char letters[] = "XYZABCUVW";
    static_cast<char*>(out)[0] = letters[axis % 9];
    static_cast<char*>(out)[1] = '\0';
    return record("GetInformation");
}
FAKE int NcGetInformation(const char* name, char* out, int axis) {
    const int result = record("NcGetInformation");
    const std::string key = std::string(name) + ":" + std::to_string(axis);
    const char* otherwise = std::strcmp(name, "PLCAXISNUM") == 0 ? "2" : "1";
    if (texts().count(key) != 0) return text_of(key, otherwise, out) ? result : -1;
    return text_of(name, otherwise, out) ? result : -1;
}
FAKE int CommGetParameter(const char* key, char* value) {
    const int result = record("CommGetParameter");
    return text_of(std::string("comm:") + key, "1", value) ? result : -1;
}
FAKE int NcGetParameter(int, int, const char* name, void* value, int) {
    const int result = record("NcGetParameter");
    return text_of(std::string("nc:") + name, "0", static_cast<char*>(value)) ? result : -1;
}
// The value set as "value", else 100 x part system + axis.
// A parameter set as "servo:<name>" answers that value, else "value".
FAKE int ServoGetParameter(int system, int axis, const char* name, int* value) {
    *value = setting((std::string("servo:") + name).c_str(), setting("value", 100 * system + axis));
    return record("ServoGetParameter");
}
FAKE int ServoGetLimit(int, int, const char*, int* lower, int* upper, int* attribute) {
    *lower = 1;
    *upper = 100;
    *attribute = 2;
    return record("ServoGetLimit");
}
FAKE int ParameterNameToNum(int, int, int, const char* name, int* number) {
    *number = static_cast<int>(std::strlen(name));
    return record("ParameterNameToNum");
}
FAKE int RepCanceled() {
    g_canceled = true;
    return record("RepCanceled");
}
FAKE int ServoSetParameter(int, int, const char*, int) { return record("ServoSetParameter"); }
FAKE int ServoGetNumber(int, int, int* count) {
    *count = setting("count", 0);
    return record("ServoGetNumber");
}
// Names "P<n>", none for the numbers that are multiples of three.
FAKE int ParameterNumToName(int, int, int, int number, char* name) {
    note("ParameterNumToName;");
    if (number % 3 == 0) return 0;
    std::snprintf(name, 32, "P%d", number);
    return 0;
}
// Busy ("busy" polls), then the state set as "state".
FAKE int SamplingGetStatus(int* state) {
    const int busy = setting("busy", 0);
    if (busy > 0) settings()["busy"] = busy - 1;
    *state = busy > 0 ? 1 : setting("state", 0);
    return record("SamplingGetStatus");
}
FAKE int NcLoadProgram(const char* file, int option) {
    note(std::string("NcLoadProgram(") + file + "," + std::to_string(option) + ");");
    return setting("NcLoadProgram", 0);
}
FAKE int NonSamplingSetTarget(int* system, int* axis) {
    note("NonSamplingSetTarget(" + std::to_string(*system) + "," + std::to_string(*axis) + ");");
    return setting("NonSamplingSetTarget", 0);
}
FAKE int SamplingSetSamplingConfiguration(int*, int*, const int* targets, const int*, int count,
                                          const double* seconds, int) {
    note("SamplingSetSamplingConfiguration(" + std::to_string(count) + "," + std::to_string(targets[0]) + "," +
         std::to_string(*seconds) + ");");
    return setting("SamplingSetSamplingConfiguration", 0);
}
FAKE int SamplingReadyToStart(double seconds) {
    note("SamplingReadyToStart(" + std::to_string(seconds) + ");");
    return setting("SamplingReadyToStart", 0);
}
// "samples" samples of value 1000 x signal + sample, every millisecond; the
// room offered is kept as "offered".
FAKE int SamplingGetSampledData(double** buffers, int* signal_count, int* sample_count, double* period, int*) {
    settings()["offered"] = *sample_count;
    const int samples = setting("samples", 4);
    for (int j = 0; j < *signal_count; ++j) {
        for (int i = 0; i < samples; ++i) buffers[j][i] = 1000.0 * j + i;
    }
    *sample_count = samples;
    *period = 0.001;
    return record("SamplingGetSampledData");
}
// The run of a program as "run_state" gives it, with the "run:alarm" text.
FAKE int GetNcProgramRunState(int system, int* run, char* alarm, int size) {
    note("GetNcProgramRunState(" + std::to_string(system) + ");");
    *run = setting("run_state", 0);
    const auto it = texts().find("run:alarm");
    std::snprintf(alarm, static_cast<std::size_t>(size), "%s", it != texts().end() ? it->second.c_str() : "");
    return setting("GetNcProgramRunState", 0);
}

FAKE int CheckTuningExecReady(int system, int axis, int* state) {
    note("CheckTuningExecReady(" + std::to_string(system) + "," + std::to_string(axis) + ");");
    *state = setting("ready_state", 259);
    return 0;
}
FAKE int NcGetAccelerationParameter(int, int, int, int, const char*, int*) {
    return record("NcGetAccelerationParameter");
}
FAKE int FakeKvtifGet(const char* name) { return setting(name, 0); }

// Present for the check only.
#define STUB(name) \
    FAKE int name() { return record(#name); }
STUB(ConvertSystemAxisToSerialAxis)
STUB(MsigSetAddingPosition)
STUB(MsigSetGain)
STUB(MsigSetRegNum)
STUB(MsigSetInitialRegState)
STUB(MsigSetGenTimeExponent)
STUB(MsigSetSamplingTimeExponent)
STUB(MsigSetNumberOfData)
STUB(MsigSetSamplingAddress)
STUB(MsigGetParameterLimit)
STUB(MsigAddStart)
STUB(KvtStartAdjustment)
STUB(NcSetParameter)
STUB(CommSetParameter)
STUB(NcSetAccelerationParameter)
STUB(NcGetAccelerationTargetName)
STUB(NcGetLimit)
STUB(SamplingSetSamplingConfigurationForMes)
STUB(SamplingGetSampledDataForMes)
STUB(ServoGetInformation)
STUB(NcSetMachineCompensationStatus)
STUB(ParameterReadList)
STUB(IsNoServo)
STUB(IsNCSupportPLC)
STUB(IsNCSupportSP)
STUB(NcLoadProgramForTimeSeries)
STUB(SamplingManualStart)
STUB(SamplingManualEnd)
STUB(SamplingGetSmpTimer)
STUB(GetSmplingTimer)
STUB(IsNCSupportKVTFunction)
STUB(GetNcOperationMode)
STUB(GetNcOperatingCondition)
STUB(RepDrawSmpData)
STUB(CheckInputCommonNo)
STUB(CheckInputPlcDevice)
STUB(CheckNcStatusForKVTFunction)
STUB(SetMesCanceledFlg)
STUB(GetMesCanceledFlg)
STUB(SetTimeOutFlg)
STUB(GetTimeOutFlg)
STUB(SetRemeasurementFlg)
STUB(GetRemeasurementFlg)
STUB(SendMsgNCConnectError)
STUB(KillTimerSmpDrawStatus)
STUB(SetSmpManualStartFlg)
STUB(SetKVTRequestToCNCFunction)
STUB(DeleteProcessingProgramFile)
STUB(GetSystemAxisNumber)
STUB(ResetSmpCounter)
STUB(SetReleaseTranFlg)
STUB(GetReleaseTranFlg)
STUB(ReleaseTran)
STUB(GetSupportFunctionFlg)
STUB(GetNcOPMode)
STUB(CreateNcOperationMode)
STUB(InitNcOperationMode)
STUB(GetNcOPCondition)
STUB(CreateNcOperationCondition)
STUB(InitNcOperationCondition)
STUB(PreparedDispData)
STUB(IsLinearMotor)
STUB(IsEqualCCW)
STUB(IsCounterClockwise)
#ifndef FAKE_LACKS_LAST
STUB(InitSamplingTrigger)
#endif
