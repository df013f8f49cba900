/* kvtif/kvtif.h
 * The C interface of libKVTIF.so, the NC interface library. Plug-ins load the
 * library by file name and look every export up by name; the names here are
 * the plain C names they look for. Results are the library's result codes
 * (0 success, -1 failure or cancel, 1 argument out of range, -2 emergency stop
 * before a run, -3 time-out, -4 emergency stop or reset during a run, -6 no
 * free program area, 0x1000xx the failing step of KvtNcIfInit) or the NC
 * library's own codes passed through.
 */
#ifndef KVTIF_KVTIF_H
#define KVTIF_KVTIF_H

#ifdef KVTIF_BUILD
#define KVTIF_API __attribute__((visibility("default")))
#else
#define KVTIF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque window handle of the platform layer (HWND). */
struct HWND__;

/* Life cycle and the link to the NC. */
/* KvtNcIfInit's result when the settings' NC is on this computer (a loopback
 * address) and a program of another user listens at its address: the library
 * talks to no such program. */
enum { kInitRouteHeldByOther = 0x10001e };
KVTIF_API int KvtNcIfInit(void);
KVTIF_API int KvtNcIfQuit(void);
KVTIF_API int KvtNcIfReset(void);
KVTIF_API int KvtNcIfCallPinType(int type);
KVTIF_API int WinHandleSet(struct HWND__* window);
KVTIF_API int KvtStartAdjustment(void);
KVTIF_API int KvtIfFreeData(void);

/* Library state flags. */
KVTIF_API int RepCanceled(void);
KVTIF_API int RepDrawSmpData(int value);
KVTIF_API int SetMesCanceledFlg(int* value);
KVTIF_API int GetMesCanceledFlg(int* value);
KVTIF_API void SetTimeOutFlg(const int* value);
KVTIF_API int GetTimeOutFlg(void);
KVTIF_API int SetRemeasurementFlg(int* value);
KVTIF_API int GetRemeasurementFlg(int* value);
KVTIF_API int SetReleaseTranFlg(int value);
KVTIF_API int GetReleaseTranFlg(int* value);
KVTIF_API void SetSupportFunctionFlg(const int* value);
KVTIF_API int GetSupportFunctionFlg(int* value);

/* Progress messages and timers. */
KVTIF_API int SendMsgNCConnectError(void);
KVTIF_API int KillTimerSmpDrawStatus(void);

/* Programs on the NC. */
KVTIF_API int NcLoadProgram(const char* program_file, int option);
KVTIF_API int NcLoadProgramForTimeSeries(const char* program_file, int option, int value105,
                                         int value22, int value106, const char* text107);
KVTIF_API int CycleStart(void);
KVTIF_API int ReleaseTran(void);
KVTIF_API int DeleteProcessingProgramFile(void);
KVTIF_API int PreparedDispData(void);
/* How the run of a program on part system `system` (0-based) stands, for a
 * page that follows a test program it sent: *run is one of the values below.
 * A run stopped by an NC alarm gives the alarm's text (CP932, cut between
 * characters to text_size - 1 bytes) in alarm_text; any other state gives "". */
enum {
    kProgramRunIdle = 0,    /* no program runs (none started, or an earlier run's end stands) */
    kProgramRunRunning = 1, /* a program runs, from its cycle start on */
    kProgramRunEnded = 2,   /* the program has run to its end */
    kProgramRunStopped = 3  /* an NC alarm, an emergency stop or a reset stopped it */
};
KVTIF_API int GetNcProgramRunState(int system, int* run, char* alarm_text, int text_size);

/* Communication settings. */
KVTIF_API int CommGetParameter(const char* key, char* value);
KVTIF_API int CommSetParameter(const char* key, const char* value);

/* NC state and support. */
KVTIF_API int CheckTuningExecReady(int system, int axis, int* state);
KVTIF_API int SetKVTRequestToCNCFunction(const int* value);
KVTIF_API int IsNCSupportPLC(int* supported);
KVTIF_API int IsNCSupportSP(int* supported);
KVTIF_API int IsNCSupportKVTFunction(int bit, int* supported);
KVTIF_API int CheckNcStatusForKVTFunction(int bit, int* supported);
KVTIF_API int InitNcOperationMode(void);
KVTIF_API int CreateNcOperationMode(int supported);
KVTIF_API int InitNcOperationCondition(void);
KVTIF_API int CreateNcOperationCondition(int supported);
KVTIF_API int GetNcOperationMode(int system_field, int as_text, void* out);
KVTIF_API int GetNcOperatingCondition(int system_field, int as_text, void* out);
KVTIF_API int NcSetMachineCompensationStatus(int mode);
/* The index-th word of the machine compensation that was switched off and
 * does not stand at its saved value (or may not: unconfirmed 1), from 0: its
 * name (kCompensationNameSize bytes), its serial axis (-1 for a word of the
 * whole NC) and the value it is to hold; -1 past the last. */
enum { kCompensationNameSize = 16 };
KVTIF_API int NcGetMachineCompensationApart(int index, char* name, int* serial_axis, int* saved, int* unconfirmed);
KVTIF_API int CheckInputCommonNo(int number, int* ok);
KVTIF_API int CheckInputPlcDevice(const char* device, int* ok);

/* Information queries: an axis, the NC, a servo drive, by name. */
KVTIF_API int GetInformation(int system, int axis, const char* name, void* out, int type);
KVTIF_API int NcGetInformation(const char* name, char* out, int serial_axis);
KVTIF_API int ServoGetInformation(const char* name, char* out, int serial_axis);

/* Parameters by name: servo parameters of an axis, NC parameters of a part
 * system, their numbers, names and limits from servo.csv and nc.csv. */
KVTIF_API int ServoSetParameter(int system, int axis, const char* name, int value);
KVTIF_API int ServoGetParameter(int system, int axis, const char* name, int* value);
KVTIF_API int NcGetAccelerationParameter(int stage, int system, int axis, int feed_kind, const char* name,
                                         int* value);
KVTIF_API int NcSetAccelerationParameter(int stage, int system, int axis, int feed_kind, const char* name,
                                         int value);
KVTIF_API int NcGetParameter(int system, int axis, const char* name, void* value, int type);
KVTIF_API int NcSetParameter(int system, int axis, const char* name, const void* value, int type);
KVTIF_API int ParameterNameToNum(int system, int axis, int servo_type, const char* name, int* number);
KVTIF_API int ParameterNumToName(int system, int axis, int servo_type, int number, char* name);
KVTIF_API int ServoGetNumber(int system, int axis, int* count);
KVTIF_API int ServoGetLimit(int system, int axis, const char* name, int* lower, int* upper, int* attribute);
KVTIF_API int NcGetLimit(const char* name, int* lower, int* upper, int* attribute);
KVTIF_API int NcGetAccelerationTargetName(int stage, int feed_kind, const char* name, char* nc_name);
KVTIF_API int ParameterReadList(void);

/* Axis numbering: (part system, axis) and the serial number of the
 * non-excluded axes; per-axis checks. */
KVTIF_API int ConvertSystemAxisToSerialAxis(int system, int axis, int* serial_axis);
KVTIF_API int ConvertSerialAxisToSystemAxis(int serial_axis, int* system, int* axis);
KVTIF_API int GetSystemAxisNumber(int system, int* count);
KVTIF_API int IsNoServo(int system, int axis);
KVTIF_API int IsLinearMotor(int system, int axis, int* linear);
KVTIF_API int IsCounterClockwise(int* system, int* axis, int* ccw);
KVTIF_API int IsEqualCCW(int* system, int* axis1, int* axis2, int* equal);

/* Sampling: configuration, arming, status, commands and the sampling timer. */
KVTIF_API int SamplingSetSamplingConfiguration(int* systems, int* axes, const int* targets, const int* flags,
                                               int count, const double* seconds, int option);
KVTIF_API int SamplingSetSamplingAddress(int* systems, int* axes, const int* old_codes, const int* flags, int count,
                                         double seconds);
KVTIF_API int SamplingSetSamplingConfigurationForMes(int* systems, int* axes, const int* targets, const int* flags,
                                                     int count, int spare, const double* period_ms, int blocks,
                                                     int counter_value, int serial_axis, int mode);
KVTIF_API int SamplingReadyToStart(double seconds);
KVTIF_API int SamplingGetStatus(int* state);
KVTIF_API int SamplingStop(void);
KVTIF_API int SamplingManualStart(void);
KVTIF_API int SamplingManualEnd(void);
KVTIF_API int SetSmpManualStartFlg(const int* value);
KVTIF_API int InitSamplingTrigger(void);
KVTIF_API int ResetSmpCounter(void);
KVTIF_API int SamplingGetSmpTimer(int* elapsed, int* remaining, int store);
KVTIF_API int GetSmplingTimer(int* elapsed, int* remaining);
KVTIF_API int NonSamplingSetTarget(int* system, int* axis);

/* Sampled data: the fetch and decoding of a sampling run's result. A fetch
 * that fails because the host's disk is full (its copy of the NC's file could
 * not be written in the temporary folder) answers -1 as any failure and leaves
 * the calling thread's last error (the platform layer's GetLastError) at
 * ERROR_DISK_FULL; a fetch that fails otherwise leaves it at ERROR_SUCCESS. */
KVTIF_API int SamplingGetSampledData(double** buffers, int* signal_count, int* sample_count, double* period,
                                     int* slave_flag);
KVTIF_API int SamplingGetSampledDataForMes(double** buffers, int* signal_count, int* sample_count, double* period,
                                           int mode);

/* M-sequence excitation: the generator settings of an axis's drive, the
 * sampled signals, and the start of excitation and sampling. */
KVTIF_API int MsigSetAddingPosition(int system, int axis, int position);
KVTIF_API int MsigSetGain(int system, int axis, int gain);
KVTIF_API int MsigSetRegNum(int system, int axis, int stages);
KVTIF_API int MsigSetInitialRegState(int system, int axis, int state);
KVTIF_API int MsigSetGenTimeExponent(int system, int axis, int exponent);
KVTIF_API int MsigSetSamplingTimeExponent(int system, int axis, int exponent);
KVTIF_API int MsigSetNumberOfData(int system, int axis, int points);
KVTIF_API int MsigSetSamplingAddress(int system, int axis, const int* targets, int count, int keep);
KVTIF_API int MsigGetParameterLimit(int system, int axis, const char* name, int* first, int* second);
KVTIF_API int MsigAddStart(int system, int axis, int tandem);
KVTIF_API int MsigAdd(int system, int axis, int measure, int points);

#ifdef __cplusplus
}

/* The per-system operation-mode and operating-condition texts, into the
 * caller's string (left unchanged for an index outside the table). */
class CString;
extern "C" KVTIF_API int GetNcOPMode(int index, CString* text);
extern "C" KVTIF_API int GetNcOPCondition(int index, CString* text);
#endif

#endif /* KVTIF_KVTIF_H */
