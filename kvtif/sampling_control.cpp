// kvtif/sampling_control.cpp
// The NC's sampling commands (item 12) and the release of the sampling
// transfer of every axis.
#include "kvtif/kvtif.h"
#include "kvtif/nc_items.h"
#include "kvtif/nc_layout.h"
#include "kvtif/state.h"
#include "kvtif/trace_log.h"

namespace {

using namespace kvtif;

constexpr int kCommandIdle = 0;
constexpr int kCommandStart = 1;
constexpr int kCommandStop = 9;

int sampling_command(int value) {
    set_current_system_kind(kSystemKindNc);
    const int r = write_int(12, 0, 0, value);
    if (r != 0) KVTIF_ERROR_CHECK(r);
    return r;
}

}  // namespace

extern "C" {

int SamplingStop(void) {
    WriteTraceLine("SamplingStop()\n");
    SetReleaseTranFlg(1);
    if (!state().time_series_running) {
        if (const int r = sampling_command(kCommandStop); r != 0) return r;
    }
    if (state().sampling_kind != 1) return kOk;
    const NcSystemLayout& l = layout();
    for (int i = 0; i < l.system_count; ++i) {
        for (int j = 0; j < l.axis_count[i]; ++j) {
            if (!axis_in_use(i, j)) continue;
            select_system_kind(i);
            const int r = write_int(80, system_field(i), j + 1, 0);
            set_current_system_kind(kSystemKindNc);
            if (r != 0) {
                SetReleaseTranFlg(0);
                KVTIF_ERROR_CHECK(r);
                return r;
            }
        }
    }
    return kOk;
}

int SamplingManualStart(void) {
    WriteTraceLine("SamplingManualStart()\n");
    const int r = sampling_command(kCommandStart);
    if (r == 0) state().manual_start = 1;
    return r;
}

int SamplingManualEnd(void) {
    WriteTraceLine("SamplingManualEnd()\n");
    const int r = sampling_command(kCommandStop);
    if (r == 0) state().manual_start = 0;
    return r;
}

int SetSmpManualStartFlg(const int* value) {
    state().manual_start = *value;
    return kOk;
}

int InitSamplingTrigger(void) {
    WriteTraceLine("InitSamplingTrigger()\n");
    return sampling_command(kCommandIdle);
}

}  // extern "C"
