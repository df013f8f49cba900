// plugin_framework/plugin_frame.h
#pragma once
#include <memory>

#include "graph/draw_graph.h"
#include "platform/types.h"

class CBitmap;
class CDialogLogic;

namespace framework {

class CWizardBaseSheet;

// Plug-in type codes, told to the NC interface library when the link closes.
constexpr int kPinLinkConfig = 1;
constexpr int kPinPathWriter = 2;
constexpr int kPinValueBoard = 3;
constexpr int kPinFirstNotch = 4;
constexpr int kPinSpeedGain = 5;
constexpr int kPinRampTune = 6;
constexpr int kPinPlaceGain = 7;
constexpr int kPinBacklash = 8;
constexpr int kPinBacklash3 = 9;
constexpr int kPinBodeScan = 10;
constexpr int kPinFrameBode = 11;
constexpr int kPinProbeHub = 12;
constexpr int kPinAmpSample = 13;
constexpr int kPinRoundness = 14;
constexpr int kPinRigidThread = 15;
constexpr int kPinAnySample = 16;

constexpr UINT IDS_PLUGIN_NAME = 1;    // the display name and the wizard's caption
constexpr UINT IDB_WIZARD_HEADER = 140;

// What each plug-in supplies to the framework: its wizard sheet, made with
// the arguments the frame passes, and its type code.
std::unique_ptr<CWizardBaseSheet> CreatePluginSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                                    CBitmap* hbmWatermark, void* hpalWatermark,
                                                    CBitmap* hbmHeader);
int GetPluginTypeCode();

// The plug-in frame: owns the plug-in's one graph container, which the
// tunings draw into and the host reads through the entry points, and runs
// the plug-in's wizard.
class CPluginFrame {
public:
    CPluginFrame() = default;
    CPluginFrame(const CPluginFrame&) = delete;
    CPluginFrame& operator=(const CPluginFrame&) = delete;
    virtual ~CPluginFrame();

    // The header image, the plug-in's sheet, its RunModal; returns when the
    // wizard has closed.
    void RunWizard();
    // Opens the NC link, runs the wizard, closes the link again.
    void Start();

    CDrawGraph& GetDrawGraph() { return m_DrawGraph; }

private:
    CDrawGraph m_DrawGraph;
};

// The module's frame, made when the module is loaded.
CPluginFrame& PluginFrame();


}  // namespace framework
