// plugin_libs/bode_measurement/measurement_run.cpp
#include "plugin_libs/bode_measurement/measurement_run.h"

namespace bodescan {

// Runs a measurement or a level search with the position loop fixed and puts the loop back
// afterwards. The restore is tried even when fixing failed, and its own failure replaces only a
// result of 0, so a run that returned 259 still returns 259. Values still saved after that can be
// listed and put back later.
template <typename Procedure>
int MeasurementRun::WithFixedPositionLoop(Procedure run) {
    int result = kPositionLoopFailed;
    if (m_PositionLoop.SetFixedPositionLoop() == 1) result = run();
    if (m_PositionLoop.RestorePositionLoop() != 1 && result == 0) result = kPositionLoopFailed;
    return result;
}

int MeasurementRun::Run() {
    // The loop must be fixed on the axis being measured, so the target is copied before each run.
    m_PositionLoop.m_nSystem = m_BodeScan.m_nSystem;
    m_PositionLoop.m_nAxis = m_BodeScan.m_nAxis;
    return WithFixedPositionLoop([this] { return m_BodeScan.Run(); });
}

int MeasurementRun::RunLevelSearch() {
    speedgain::CMSigGainTuning& search = m_PositionLoop.m_MsigTuning;
    m_PositionLoop.m_nSystem = search.m_nSystem;
    m_PositionLoop.m_nAxis = search.m_nAxis;
    return WithFixedPositionLoop([&search] { return search.Run(); });
}

CString MeasurementRun::UnrestoredValues() const {
    CString lines;
    const struct {
        const int* slots;
        CString suffix;
    } sides[] = {{m_PositionLoop.m_anSaved, CString()}, {m_PositionLoop.m_anSavedPartner, CString(u8"(スレーブ側)")}};
    for (const auto& side : sides) {
        for (int number = 0; number < speedgain::kServoParamSlots; ++number) {
            // Slots marked as empty are skipped; slot 33 with value 5 gives "SV033=5" on a new
            // line.
            if (side.slots[number] == speedgain::kNothingSaved) continue;
            CString line;
            line.Format("\nSV%03d=%d%s", number, side.slots[number], side.suffix.GetString());
            lines += line;
        }
    }
    return lines;
}

CString MeasurementRun::PutBackLeftOver() {
    if (!UnrestoredValues().IsEmpty()) m_PositionLoop.PutBackLeftOver();
    // Listed afresh after the attempt: an empty text means nothing is left to restore.
    return UnrestoredValues();
}

}  // namespace bodescan
