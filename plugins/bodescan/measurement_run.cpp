// plugins/bodescan/measurement_run.cpp
#include "plugins/bodescan/measurement_run.h"

namespace bodescan {

// Runs the scan between fixing and restoring the position loop; the scan's own failure code
// survives a failed restore, which replaces only result 0.
int MeasurementRun::Run() {
    m_PositionLoop.m_nSystem = m_BodeScan.m_nSystem;
    m_PositionLoop.m_nAxis = m_BodeScan.m_nAxis;
    int result = kPositionLoopFailed;
    if (m_PositionLoop.SetFixedPositionLoop() == 1) result = m_BodeScan.Run();
    if (m_PositionLoop.RestorePositionLoop() != 1 && result == 0) result = kPositionLoopFailed;
    return result;
}

}  // namespace bodescan
