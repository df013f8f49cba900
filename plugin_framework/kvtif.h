// plugin_framework/kvtif.h
#pragma once
#include "platform/containers.h"
#include "platform/dynamic_library.h"
#include "platform/string.h"
#include "platform/types.h"
#include "platform/window.h"

namespace framework {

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
    // and frees its data) and frees the library.
    void Unload(int pluginType);

    // "Loaded": the library is there. "Ready": loaded and the link is open.
    bool IsLoaded() const { return m_hKvtif != nullptr; }
    bool IsReady() const { return m_hKvtif != nullptr && m_nNotInitialized == 0; }
    int GetNotInitialized() const { return m_nNotInitialized; }
    void SetNotInitialized(int value) { m_nNotInitialized = value; }

    // The logged members; results are the library's, unchanged.
    int KvtNcIfInit();  // needs only a loaded library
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

    // Built on the members above.
    int GetPlcAxisCount();
    int GetSpindleCount();
    // "$<system>-<first letter of the axis name>" of a serial axis; the text
    // is written whatever the read gives.
    int GetAxisDisplayName(int serialAxis, CString& text);
    // The servo parameter names of the first axis, without gaps.
    int GetParamNames(CStringArray& names);

    // Called by name without a log line: the axis conversion only when ready,
    // the window hand-over of the worker whenever the library is loaded.
    int ConvertSerialAxisToSystemAxis(int serialAxis, int* system, int* axis) const;
    int WinHandleSet(HWND window) const;

private:
    template <typename Fn>
    Fn Export(const char* name) const {
        return reinterpret_cast<Fn>(GetProcAddress(m_hKvtif, name));
    }
    template <typename Fn>
    Fn Usable(bool needReady, const char* name) const;

    HMODULE m_hKvtif = nullptr;
    int m_nNotInitialized = 1;
};

// The plug-in's one wrapper.
CKVTIF& Kvtif();

// The exports a library must have to be taken, in the order they are checked.
extern const char* const kRequiredKvtifExports[89];

}  // namespace framework
