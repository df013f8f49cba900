// graph/graph_info_3d.cpp
// The 3-D box of a region and the camera that looks at it.
#include <cmath>

#include "graph/calc_func.h"
#include "graph/global_info.h"
#include "graph/graph_info.h"

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

void CGraphInfo::Recalc3DAxisPos() {
    const double x0 = m_AxisX.GetMinValue(), x1 = m_AxisX.GetMaxValue();
    const double y0 = m_AxisY.GetMinValue(), y1 = m_AxisY.GetMaxValue();
    const double z0 = m_AxisZ.GetMinValue(), z1 = m_AxisZ.GetMaxValue();
    const tagLINEDT3 lines[9] = {
        {{x0, y0, z0}, {x1, y0, z0}},  // X axis
        {{x0, y0, z0}, {x0, y1, z0}},  // Y axis
        {{x0, y1, z0}, {x0, y1, z1}}, {{x1, y1, z0}, {x1, y1, z1}},
        {{x1, y0, z0}, {x1, y0, z1}}, {{x0, y1, z0}, {x1, y1, z0}},
        {{x0, y1, z1}, {x1, y1, z1}}, {{x1, y0, z0}, {x1, y1, z0}},
        {{x1, y0, z1}, {x1, y1, z1}},
    };
    for (int i = 0; i < 9; ++i) {
        m_st3DBox[i] = lines[i];
    }
    m_AxisX.SetGridArray();
    m_AxisY.SetGridArray();
    m_AxisZ.SetGridArray();
}

void CGraphInfo::Get3DAreaSize(tagDPOINT3* size, tagDPOINT3* center) const {
    const CCalcFunc& calc = graph::calc_func();
    tagDPOINT3 lo = m_st3DBox[0].start;
    tagDPOINT3 hi = lo;
    for (const tagLINEDT3& line : m_st3DBox) {
        calc.MinDPoint3(&lo, line.start);
        calc.MinDPoint3(&lo, line.end);
        calc.MaxDPoint3(&hi, line.start);
        calc.MaxDPoint3(&hi, line.end);
    }
    *size = tagDPOINT3{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    *center = tagDPOINT3{lo.x + size->x * 0.5, lo.y + size->y * 0.5, lo.z + size->z * 0.5};
}

void CGraphInfo::SetCameraPos(const tagDPOINT3& camera) {
    m_CameraPos = camera;
    tagDPOINT3 size{};
    tagDPOINT3 center{};
    Get3DAreaSize(&size, &center);
    const double dx = camera.x - center.x;
    const double dy = camera.y - center.y;
    const double dz = camera.z - center.z;
    m_dAzimuth = -(std::atan2(dy, dx) * 180.0 / kPi) - 90.0;
    m_dElevation = std::atan2(dz, std::sqrt(dx * dx + dy * dy)) * 180.0 / kPi - 90.0;
}
