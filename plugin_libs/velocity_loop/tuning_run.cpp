// plugin_libs/velocity_loop/tuning_run.cpp
#include "plugin_libs/velocity_loop/tuning_run.h"

#include <cstdlib>

#include "plugin_framework/kvtif.h"
#include "plugin_framework/nc_info.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_libs/freq_response/engine_log.h"

namespace speedgain {
namespace {

using framework::Kvtif;
using freqrsps::kLogError;
using freqrsps::kLogInfo;
using freqrsps::LogCall;
using freqrsps::LogEnd;
using freqrsps::LogResult;
using freqrsps::Utf8;

constexpr int kItemRoom = 32;

// The position loop is held at these while the velocity loop is measured.
struct HeldParameter {
    int number;
    const char* name;
    int value;
};
constexpr HeldParameter kHeld[] = {{15, "FFC", 0}, {3, "PGN1", 15}, {4, "PGN2", 40}, {57, "VQJC", 90}};

// One axis's side of a change: read, compare, write, keep the old value.
bool change_one(int system, int axis, int number, const char* name, int value, int* slot, const char* suffix) {
    int current = 0;
    if (Kvtif().ServoGetParameter(system, axis, name, &current) != 0) return false;
    if (current == value) {
        LogResult(kLogInfo, Utf8(u8"SV%03d(%s)は既に%dですので変更しません.%s"), number, name, value, suffix);
        return true;
    }
    LogResult(kLogInfo, Utf8(u8"SV%03d(%s)を%dから%dに変更します.%s"), number, name, current, value, suffix);
    // A write that failed may still have been taken (the line lost on its
    // way back): the old value is kept to be put back all the same.
    *slot = current;
    return Kvtif().ServoSetParameter(system, axis, name, value) == 0;
}

// One axis's side of a revert; a failed write keeps the slot for another try.
bool revert_one(int system, int axis, int number, const char* name, int* slot, const char* suffix) {
    if (*slot == kNothingSaved) {
        LogResult(kLogInfo, Utf8(u8"SV%03d(%s)は変更前と同じであったか、あるいは取得時エラーでしたので戻しません.%s"), number, name,
                  suffix);
        return true;
    }
    LogResult(kLogInfo, Utf8(u8"SV%03d(%s)を%dに戻します.%s"), number, name, *slot, suffix);
    if (Kvtif().ServoSetParameter(system, axis, name, *slot) != 0) {
        LogResult(kLogError, Utf8(u8"SV%03d(%s)を%dに戻せませんでした.%s"), number, name, *slot, suffix);
        return false;
    }
    *slot = kNothingSaved;
    return true;
}

const char* const kPartnerSuffix = Utf8(u8"(スレーブ側)");

}  // namespace

TuningRun::TuningRun() {
    for (int i = 0; i < kServoParamSlots; ++i) m_anSaved[i] = m_anSavedPartner[i] = kNothingSaved;
}

int TuningRun::PartnerOf(int* system, int* axis, int* tandem) {
    if (m_Partner.known && m_Partner.forSystem == m_nSystem && m_Partner.forAxis == m_nAxis) {
        *system = m_Partner.system;
        *axis = m_Partner.axis;
        *tandem = m_Partner.tandem;
        return 1;
    }
    *tandem = 0;
    int serial = 0;
    if (Kvtif().ConvertSystemAxisToSerialAxis(m_nSystem, m_nAxis, &serial) != 0) return 0;
    char text[kItemRoom] = {};
    const bool counted = Kvtif().NcGetInformation("AXISNUM", text, 0) == 0;
    if (framework::IsTandemAxis(counted ? std::atoi(text) : 0, serial, 1, *tandem) != 0) return 0;
    if (*tandem == 1) {
        int partner = 0;
        framework::GetTandemAxisNumber(serial, partner);
        if (Kvtif().ConvertSerialAxisToSystemAxis(partner - 1, system, axis) != 0) return 0;
    }
    // An NC that did not answer counted no axis: that "no partner" is not kept.
    if (counted) m_Partner = {true, m_nSystem, m_nAxis, *system, *axis, *tandem};
    return 1;
}

int TuningRun::ChangeParameter(int number, const char* name, int value) {
    // The axis's own read and write count: an unfixed loop would spoil every measurement.
    if (!change_one(m_nSystem, m_nAxis, number, name, value, &m_anSaved[number], "")) return 0;
    int system = 0, axis = 0, tandem = 0;
    if (!PartnerOf(&system, &axis, &tandem)) return 0;
    if (tandem != 1) return 1;
    return change_one(system, axis, number, name, value, &m_anSavedPartner[number], kPartnerSuffix) ? 1 : 0;
}

int TuningRun::RevertParameter(int number, const char* name) {
    int result = revert_one(m_nSystem, m_nAxis, number, name, &m_anSaved[number], "") ? 1 : 0;
    int system = 0, axis = 0, tandem = 0;
    if (!PartnerOf(&system, &axis, &tandem)) return 0;
    if (tandem == 1 && !revert_one(system, axis, number, name, &m_anSavedPartner[number], kPartnerSuffix)) result = 0;
    return result;
}

int TuningRun::SetFixedPositionLoop() {
    LogCall(Utf8(u8"調整/実行前のパラメータ保存"));
    // Each fixing learns the pair afresh, while the NC answers.
    m_Partner = KnownPartner{};
    int result = 1;
    for (const HeldParameter& p : kHeld) {
        result = ChangeParameter(p.number, p.name, p.value);
        if (result != 1) break;
    }
    LogEnd();
    return result;
}

int TuningRun::RestorePositionLoop() {
    LogCall(Utf8(u8"調整/実行後のパラメータ復帰"));
    // Every parameter is tried, so that one refused write leaves no other changed.
    int result = 1;
    for (const HeldParameter& p : kHeld) {
        if (RevertParameter(p.number, p.name) != 1) result = 0;
    }
    LogEnd();
    return result;
}

int TuningRun::PutBackLeftOver() {
    int result = 1;
    for (const HeldParameter& p : kHeld) {
        int& own = m_anSaved[p.number];
        if (own != kNothingSaved) {
            if (framework::CheckedWrite(framework::ServoParameter(m_nSystem, m_nAxis, p.name), own)) own = kNothingSaved;
            else result = 0;
        }
        int& partner = m_anSavedPartner[p.number];
        if (partner == kNothingSaved) continue;
        int system = 0, axis = 0, tandem = 0;
        if (!PartnerOf(&system, &axis, &tandem) || tandem != 1) {
            result = 0;
            continue;
        }
        framework::MarkAxisInReport(system, axis, CString(u8"(スレーブ側)"));
        if (framework::CheckedWrite(framework::ServoParameter(system, axis, p.name), partner))
            partner = kNothingSaved;
        else
            result = 0;
    }
    return result;
}

int TuningRun::Run() {
    int result = kPositionLoopFailed;
    if (SetFixedPositionLoop() == 1) {
        result = m_MsigTuning.Run();
        if (result == 0) {
            m_MsigTuning.SaveAmplitude();
            result = m_VelocityTuning.Run();
        }
    }
    // Whatever was fixed goes back, also after a failed fixing.
    if (RestorePositionLoop() != 1 && result == 0) result = kPositionLoopFailed;
    return result;
}

}  // namespace speedgain
