// kvtif/state.cpp
#include "kvtif/state.h"

#include <dlfcn.h>
#include <filesystem>

#include "kvtif/kvtif.h"
#include "platform/paths.h"

namespace kvtif {
namespace {

// Holds the library's one State and one Paths object, works out the file locations, and gives C
// callers access to single State flags. The library's own folder is found by asking the loader
// which module contains this function, so it does not depend on the working directory.
// fill_paths() has to run before the paths are used; until then they are empty strings.
std::filesystem::path own_folder() {
    Dl_info info{};
    // With an empty folder the CSV names become relative, plain "servo.csv" and "nc.csv".
    if (::dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || !info.dli_fname) return {};
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

}  // namespace

State& state() {
    // Constructed at the first call, so code running during static initialization can already use
    // it.
    static State s;
    return s;
}

Paths& paths() {
    static Paths p;
    return p;
}

void fill_paths() {
    Paths& p = paths();
    const auto library = own_folder();
    const auto data = platform::fs::user_data_dir();
    p.servo_csv = (library / "servo.csv").string();
    p.nc_csv = (library / "nc.csv").string();
    p.kvtifcom_ini = (data / "kvtifcom.ini").string();
    p.kezcfg_ini = (data / "kezcfg.ini").string();
    p.log_folder = (data / "log").string();
    p.trace_log = (data / "log" / "KvtifLog.txt").string();
    p.kvt_ini = (data / "KVT.ini").string();
}

}  // namespace kvtif

using kvtif::state;

extern "C" {

int RepCanceled(void) {
    // Raises the same flag that SetMesCanceledFlg can set or lower.
    state().mes_canceled = 1;
    return kvtif::kOk;
}

int RepDrawSmpData(int value) {
    state().draw_smp_data = value;
    return kvtif::kOk;
}

int SetMesCanceledFlg(int* value) {
    state().mes_canceled = *value;
    return kvtif::kOk;
}

int GetMesCanceledFlg(int* value) {
    *value = state().mes_canceled;
    return kvtif::kOk;
}

void SetTimeOutFlg(const int* value) { state().time_out = *value; }

int GetTimeOutFlg(void) { return state().time_out; }

int SetRemeasurementFlg(int* value) {
    state().remeasurement = *value;
    return kvtif::kOk;
}

int GetRemeasurementFlg(int* value) {
    *value = state().remeasurement;
    return kvtif::kOk;
}

int SetReleaseTranFlg(int value) {
    state().release_tran = value;
    return kvtif::kOk;
}

int GetReleaseTranFlg(int* value) {
    *value = state().release_tran;
    return kvtif::kOk;
}

void SetSupportFunctionFlg(const int* value) { state().support_function = *value; }

int GetSupportFunctionFlg(int* value) {
    *value = state().support_function;
    return kvtif::kOk;
}

}  // extern "C"
