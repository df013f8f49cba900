// plugins/backlash3/circle_program.h
#pragma once
#include <vector>

#include "platform/containers.h"
#include "platform/string.h"

// The Backlash3 wizard's reading of its circle programs and of the NC's
// planes: what a circle program says of its sampling time, plane, radii and
// feeds; which basic planes the part systems offer; which torque offsets the
// chosen plane's axes ask for.
namespace backlash3 {

// One program's text: every line but "%" lines, each ended by CR LF.
class CProgramData {
public:
    // 1 when the file could be opened (what was read is kept), else 0.
    int Load(const char* path);
    const CString& GetText() const { return m_strText; }

private:
    CString m_strText;
};

// What a circle program holds for the tuning.
class CProgramInfo {
public:
    static constexpr double kDefaultSamplingTime = 5.0;
    static constexpr double kDefaultSecondValue = 0.5;

    // Fills the info from a program's text, line by line; 1.
    int Parse(const CString& text);
    void ClearCircles() {
        m_Radii.clear();
        m_Feeds.clear();
    }

    double m_dSamplingTime = kDefaultSamplingTime;
    double m_dSecondValue = kDefaultSecondValue;  // kept, never read
    int m_nPlaneAxis[2] = {0, 0};                 // positions of G17 (0, 1), G18 (0, 2), G19 (1, 2)
    std::vector<double> m_Radii;                  // mm, as the arc lines give them
    std::vector<double> m_Feeds;                  // mm/min
};

// The planes of part system `system` (0-based) from its basic axes and the
// target names ("$1-X", ...), appended to `planes` as "$%d-IJ", "$%d-JK",
// "$%d-KI": none when two basic axes are equal; a plane needs both its
// basic axes among the targets of that system.
void AppendSystemPlanes(int system, const CString base[3], const CStringArray& targetNames, CStringArray& planes);

// Every plane of the NC's part systems that are on, read through the NC
// interface; a failing count leaves the list empty, a failing "SYS_ON" read
// ends it there.
void BuildPlaneList(const CStringArray& targetNames, CStringArray& planes);

}  // namespace backlash3
