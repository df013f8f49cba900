// plugin_framework/tuning.h
#pragma once
#include "platform/containers.h"
#include "platform/types.h"
#include "platform/window.h"
#include "plugin_framework/write_tuning_log.h"

class CDrawGraph;

namespace framework {

// A tuning or measurement procedure, run on the worker thread of a run
// page (CRunPage), which owns it and deletes it when it has run. Its log lines go to the tuning log.
class CTuning : public CWriteTuningLog {
public:
    CTuning() = default;
    CTuning(const CTuning&) = delete;
    CTuning& operator=(const CTuning&) = delete;
    // The whole procedure; 0 for success, else the procedure's result code.
    virtual int Run() = 0;
    virtual ~CTuning();

    int SetShowGraph(int show) {
        m_nShowGraph = show;
        return 1;
    }
    int SetShowWarningDialog(int show) {
        m_nShowWarningDialog = show;
        return 1;
    }
    void SetDrawGraph(CDrawGraph* graphs) { m_pDrawGraph = graphs; }
    // Taken only when above 0 (result 1).
    int SetFontHeight(int height) {
        if (height <= 0) return 0;
        m_nFontHeight = height;
        return 1;
    }

protected:
    int m_nShowGraph = 0;
    int m_nShowWarningDialog = 0;
    CDrawGraph* m_pDrawGraph = nullptr;
    CStringArray m_Messages;
    int m_nFontHeight = 0;
};

}  // namespace framework
