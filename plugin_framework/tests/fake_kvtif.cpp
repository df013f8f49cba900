// plugin_framework/tests/fake_kvtif.cpp
// A stand-in NC interface library with every export the wrapper checks for.
// The calls the wrapper makes are recorded, in order, for the test to read
// (FakeKvtifCalls); FakeKvtifSet sets what a few of them answer. Built a
// second time without InitSamplingTrigger, the last name of the checked list.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#define FAKE extern "C" __attribute__((visibility("default")))

namespace {

std::string& calls() {
    static std::string log;
    return log;
}

std::map<std::string, int>& settings() {
    static std::map<std::string, int> values;
    return values;
}

int setting(const char* name, int otherwise) {
    const auto it = settings().find(name);
    return it != settings().end() ? it->second : otherwise;
}

int record(const char* name) {
    calls() += name;
    calls() += ';';
    return setting(name, 0);
}

}  // namespace

FAKE const char* FakeKvtifCalls() { return calls().c_str(); }
FAKE void FakeKvtifReset() {
    calls().clear();
    settings().clear();
}
// The result of an export, or a value it gives out ("count", "state", "value").
FAKE void FakeKvtifSet(const char* name, int value) { settings()[name] = value; }

FAKE int KvtNcIfInit() { return record("KvtNcIfInit"); }
FAKE int KvtIfFreeData() { return record("KvtIfFreeData"); }
FAKE int KvtNcIfQuit() { return record("KvtNcIfQuit"); }
FAKE int KvtNcIfCallPinType(int type) {
    calls() += "KvtNcIfCallPinType(" + std::to_string(type) + ");";
    return 0;
}
FAKE int WinHandleSet(void*) { return record("WinHandleSet"); }
FAKE int ConvertSerialAxisToSystemAxis(int serial, int* system, int* axis) {
    *system = serial / 10;
    *axis = serial % 10;
    return 0;
}
FAKE int GetInformation(int, int axis, const char*, void* out, int) {
    std::strcpy(static_cast<char*>(out), axis == 0 ? "X1" : "Z");
    return record("GetInformation");
}
FAKE int NcGetInformation(const char* name, char* out, int) {
    std::snprintf(out, 32, "%d", std::strcmp(name, "PLCAXISNUM") == 0 ? 2 : 1);
    return record("NcGetInformation");
}
FAKE int CommGetParameter(const char*, char* value) {
    std::strcpy(value, "1");
    return record("CommGetParameter");
}
FAKE int ServoGetParameter(int, int, const char*, int* value) {
    *value = setting("value", 0);
    return record("ServoGetParameter");
}
FAKE int ServoSetParameter(int, int, const char*, int) { return record("ServoSetParameter"); }
FAKE int ServoGetNumber(int, int, int* count) {
    *count = setting("count", 0);
    return record("ServoGetNumber");
}
// Names "P<n>", none for the numbers that are multiples of three.
FAKE int ParameterNumToName(int, int, int, int number, char* name) {
    calls() += "ParameterNumToName;";
    if (number % 3 == 0) return 0;
    std::snprintf(name, 32, "P%d", number);
    return 0;
}
FAKE int SamplingGetStatus(int* state) {
    *state = setting("state", 0);
    return record("SamplingGetStatus");
}

// Present for the check only.
#define STUB(name) \
    FAKE int name() { return record(#name); }
STUB(ConvertSystemAxisToSerialAxis)
STUB(MsigSetAddingPosition)
STUB(MsigSetGain)
STUB(RepCanceled)
STUB(SamplingGetSampledData)
STUB(SamplingReadyToStart)
STUB(MsigSetRegNum)
STUB(MsigSetInitialRegState)
STUB(MsigSetGenTimeExponent)
STUB(MsigSetSamplingTimeExponent)
STUB(MsigSetNumberOfData)
STUB(MsigSetSamplingAddress)
STUB(MsigGetParameterLimit)
STUB(MsigAddStart)
STUB(KvtStartAdjustment)
STUB(NcGetParameter)
STUB(NcSetParameter)
STUB(CommSetParameter)
STUB(NcGetAccelerationParameter)
STUB(NcSetAccelerationParameter)
STUB(NcGetAccelerationTargetName)
STUB(NcGetLimit)
STUB(CheckTuningExecReady)
STUB(SamplingSetSamplingConfigurationForMes)
STUB(NonSamplingSetTarget)
STUB(NcLoadProgram)
STUB(SamplingGetSampledDataForMes)
STUB(SamplingSetSamplingConfiguration)
STUB(ServoGetLimit)
STUB(ParameterNameToNum)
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
