// plugins/pathwriter/program_walk.cpp
#include "plugins/pathwriter/program_walk.h"

#include <algorithm>

#include "plugin_libs/test_program_model/program_catalogue.h"

namespace pathwriter {

namespace {

// Array order is page order: the constructor reads this array front to back for an axis.
constexpr int kAxisPairKinds[] = {kKindPositionRapid, kKindTimeConstantRapid, kKindPositionCutting,
                                  kKindTimeConstantCutting};
constexpr int kPlaneKinds[] = {kKindLostMotion3First, kKindLostMotion3Second};

}  // namespace

CProgramWalk::CProgramWalk(int axisCount, int planeCount) {
    // The axis loop is the outer one, so an axis gets all four of its pages before the next axis
    // starts.
    for (int a = 0; a < axisCount; ++a)
        for (const int kind : kAxisPairKinds) m_steps.push_back({kind, a});
    for (int a = 0; a < axisCount; ++a) m_steps.push_back({kKindLostMotion, a});
    for (int p = 0; p < planeCount; ++p)
        for (const int kind : kPlaneKinds) m_steps.push_back({kind, p});
}

int CProgramWalk::Find(const ProgramStep& step) const {
    const auto it = std::find(m_steps.begin(), m_steps.end(), step);
    return it == m_steps.end() ? -1 : static_cast<int>(it - m_steps.begin());
}

int CProgramWalk::Forward(int from, const Selected& selected) const {
    // Starting at from + 1 leaves out the current step, and the clamp to 0 keeps a from below -1
    // out of negative indices.
    for (int i = std::max(from + 1, 0); i < GetCount(); ++i)
        if (selected(m_steps[static_cast<std::size_t>(i)])) return i;
    return -1;
}

int CProgramWalk::Backward(int from, const Selected& selected) const {
    // The clamp makes a from beyond the end start at the last step; 0 or -1 starts below zero and
    // gives -1.
    for (int i = std::min(from, GetCount()) - 1; i >= 0; --i)
        if (selected(m_steps[static_cast<std::size_t>(i)])) return i;
    return -1;
}

}  // namespace pathwriter
