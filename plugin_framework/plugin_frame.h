// plugin_framework/plugin_frame.h
#pragma once
#include <memory>

#include "graph/draw_graph.h"
#include "platform/types.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/string_ids.h"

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

constexpr UINT IDB_WIZARD_HEADER = 140;

// How a plug-in starts: with the NC link opened for its body (every tuning
// and measurement) or with the library only loaded (the plug-in that sets
// the connection opens the link itself once the settings are written).
enum class NcLinkAtStart { Open, LoadOnly };
// The plug-in's body: the wizard sheet it makes, or a dialog of its own.
enum class PluginBody { Wizard, Dialog };

// The plug-in frame: owns the plug-in's one graph container, which the
// tunings draw into and the host reads through the entry points, and runs
// the plug-in's start. Each plug-in derives its frame from this one and hands
// it over through CreatePluginFrame; a wizard plug-in implements CreateSheet,
// a dialog plug-in RunDialog.
class CPluginFrame {
public:
    CPluginFrame(int pluginTypeCode, PluginBody body, NcLinkAtStart link = NcLinkAtStart::Open);
    CPluginFrame(const CPluginFrame&) = delete;
    CPluginFrame& operator=(const CPluginFrame&) = delete;
    virtual ~CPluginFrame();

    // Loads the NC interface library, opens the link unless the plug-in
    // starts without it, runs the body, and unloads the library with the
    // plug-in's type code; returns what the unload returns.
    int Start();
    // The header image, the plug-in's sheet, its RunModal; returns when the
    // wizard has closed.
    void RunWizard();

    CDrawGraph& GetDrawGraph() { return m_DrawGraph; }
    int GetPluginTypeCode() const { return m_nPluginTypeCode; }

protected:
    // The wizard plug-in's sheet, made with the arguments the frame passes.
    virtual std::unique_ptr<CWizardBaseSheet> CreateSheet(UINT nIDCaption, CDialogLogic* pParentWnd,
                                                          UINT iSelectPage, CBitmap* hbmWatermark,
                                                          void* hpalWatermark, CBitmap* hbmHeader);
    // The dialog plug-in's body: shows its dialog modally.
    virtual void RunDialog();
    // Draws the wizard's header image into the blank header-sized bitmap;
    // false leaves the wizard without one. The default draws the system's
    // own picture (DrawWizardHeader).
    virtual bool MakeHeaderBitmap(CBitmap& header);

private:
    CDrawGraph m_DrawGraph;
    int m_nPluginTypeCode;
    PluginBody m_Body;
    NcLinkAtStart m_LinkAtStart;
};

// The frame of a plug-in whose body is the wizard Sheet (a CWizardBaseSheet
// made with the arguments the frame passes), on the NC link.
template <typename Sheet>
class CWizardPluginFrame : public CPluginFrame {
public:
    explicit CWizardPluginFrame(int pluginTypeCode) : CPluginFrame(pluginTypeCode, PluginBody::Wizard) {}

protected:
    std::unique_ptr<CWizardBaseSheet> CreateSheet(UINT nIDCaption, CDialogLogic* pParentWnd, UINT iSelectPage,
                                                  CBitmap* hbmWatermark, void* hpalWatermark,
                                                  CBitmap* hbmHeader) override {
        return std::make_unique<Sheet>(nIDCaption, pParentWnd, iSelectPage, hbmWatermark, hpalWatermark, hbmHeader);
    }
};

// What each plug-in supplies: its frame, made while the module loads (the
// constructor runs during the module's static initialisation: it stores its
// settings and touches nothing else).
std::unique_ptr<CPluginFrame> CreatePluginFrame();

// The module's frame, made when the module is loaded.
CPluginFrame& PluginFrame();

// After the parameters were put back the results the frame's text shows are
// marked, in a first line, as not what the NC holds, or, when some could not
// be put back, as not sure to be (once; nothing without results shown);
// after values were written again the mark goes.
void MarkShownResults(ShownResults state);

}  // namespace framework
