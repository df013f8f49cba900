// plugins/ramptune/accele_diff_page.h
#pragma once
#include "plugin_framework/position_loop/param_diff_page.h"

namespace ramptune {

class CGAcceleSheet;

// The before/after page of the acceleration tuning: the time constants of
// every target before and after, which Apply writes as edited and Restore
// puts back to their values from before. Servo-parameter rows, shown only
// when something else changed one, are read-only: this tuning writes none.
class CAcceleDiffPage : public framework::CParamDiffPage {
public:
    explicit CAcceleDiffPage(CGAcceleSheet& sheet);

    BOOL OnSetActive() override;

protected:
    void Apply() override;
    void Restore() override;

private:
    // The grid rebuilt from the kept values, Apply disabled, nothing changed.
    void Refill();

    CGAcceleSheet& m_Sheet;
};

}  // namespace ramptune
