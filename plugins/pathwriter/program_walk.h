// plugins/pathwriter/program_walk.h
#pragma once
#include <functional>
#include <vector>

namespace pathwriter {

// One program page as the wizard shows it: a tuning kind and the axis index
// (kinds 0 to 6) or plane index (kinds 7 to 10) of the set it shows.
struct ProgramStep {
    int nKind = 0;
    int nIndex = 0;
    bool operator==(const ProgramStep&) const = default;
};

// The order in which the wizard walks its program pages: per axis the
// position-loop and time-constant pages, rapid traverse before cutting feed
// (kinds 0, 2, 1, 3); then the lost-motion page of every axis (kind 4); then
// per plane both circles of lost motion type 3 (kinds 9, 10). The other kinds
// are never offered.
class CProgramWalk {
public:
    using Selected = std::function<bool(const ProgramStep&)>;

    CProgramWalk(int axisCount, int planeCount);

    const std::vector<ProgramStep>& Steps() const { return m_steps; }
    int GetCount() const { return static_cast<int>(m_steps.size()); }
    // The position of a step, -1 when the walk does not hold it.
    int Find(const ProgramStep& step) const;
    // The first selected step after position from (-1: from the start), -1
    // when none is.
    int Forward(int from, const Selected& selected) const;
    // The last selected step before position from (GetCount(): from the
    // end), -1 when none is.
    int Backward(int from, const Selected& selected) const;

private:
    std::vector<ProgramStep> m_steps;
};

}  // namespace pathwriter
