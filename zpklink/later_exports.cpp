// zpklink/later_exports.cpp
// Exports of the background reader, tool-life data and the alarm channel. They are part of the library's interface but are not
// served yet: each one fails with kNotServed (a null channel, or -1 for
// GetLang) and sends nothing.
#include "zpklink/result_codes.h"
#include "zpklink/zpklink.h"

namespace {
constexpr int kNotServed = zpklink::code::kIoctlUnknownCode;
}  // namespace

extern "C" {

// Background reader.
ZPKLINK_API int kezCommActivate(int, unsigned, int) { return kNotServed; }

// Tool-life data.
ZPKLINK_API int zpkGetTLFGroupNumList(ZpkChannel*, unsigned, int, int, int*, int*) { return kNotServed; }
ZPKLINK_API int kezCheckTLFGroup(int, unsigned, int) { return kNotServed; }
ZPKLINK_API int zpkChgTLFGroup(ZpkChannel*, unsigned, int, int) { return kNotServed; }
ZPKLINK_API int zpkDeleteTLFGroup(ZpkChannel*, unsigned, int) { return kNotServed; }
ZPKLINK_API int zpkGetTLFToolList(ZpkChannel*, unsigned, int, int, int*, int*) { return kNotServed; }
ZPKLINK_API int zpkCreateTLFTool(ZpkChannel*, unsigned, int, int) { return kNotServed; }
ZPKLINK_API int zpkChgTLFToolNo(ZpkChannel*, unsigned, int, int, int) { return kNotServed; }
ZPKLINK_API int zpkDeleteTLFTool(ZpkChannel*, unsigned, int, int) { return kNotServed; }
ZPKLINK_API int zpkGetTLFValue(ZpkChannel*, unsigned, int, int, void*) { return kNotServed; }
ZPKLINK_API int zpkSetTLFValue(ZpkChannel*, unsigned, int, int, int, const char*) { return kNotServed; }
ZPKLINK_API int zpkSetTLFValue2(ZpkChannel*, unsigned, int, int, const void*) { return kNotServed; }

// Alarm and diagnosis channel.
ZPKLINK_API void* R31AlmComOpen(const char*, int) { return nullptr; }
ZPKLINK_API void* R31AlmComOpenCfg(int) { return nullptr; }
ZPKLINK_API int R31AlmComClose(void*) { return 0; }
ZPKLINK_API int InqAlmDiagInf(void*, void*) { return kNotServed; }
ZPKLINK_API int GetAlarmWave(void*, int, void*) { return kNotServed; }
ZPKLINK_API int DiscAlmDiagInf(void*, int) { return kNotServed; }
ZPKLINK_API int GetRealtimeWave(void*, int, int, int, int, void*, short*, char*, short*, short*) {
    return kNotServed;
}
ZPKLINK_API int GetNCDate(void*, void*) { return kNotServed; }
ZPKLINK_API int GetCurrentAlarmMsg(void*, int, char*) { return kNotServed; }
ZPKLINK_API int GetAlmDiagPrgInf(void*, int, int, int, void*) { return kNotServed; }
ZPKLINK_API int GetAxisCfg(void*, void*) { return kNotServed; }
ZPKLINK_API int GetRtTrgCfg(void*, void*) { return kNotServed; }
ZPKLINK_API int SetRtTrgCfg(void*, const void*) { return kNotServed; }
ZPKLINK_API int GetOptionFlag(void*, short*) { return kNotServed; }
ZPKLINK_API int GetR136(void*, short*) { return kNotServed; }
ZPKLINK_API int GetR137(void*, short*) { return kNotServed; }
ZPKLINK_API int GetSystemNo(void*, short*) { return kNotServed; }
ZPKLINK_API int GetAlmHistVacancy(void*, short*) { return kNotServed; }
ZPKLINK_API int GetLang(void*) { return -1; }

}  // extern "C"
