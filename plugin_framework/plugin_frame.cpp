// plugin_framework/plugin_frame.cpp
#include "plugin_framework/plugin_frame.h"

#include "platform/gdi.h"
#include "platform/window.h"
#include "plugin_framework/kvtif.h"
#include "plugin_framework/log_viewer_link.h"
#include "plugin_framework/messages.h"
#include "plugin_framework/parameter_restore.h"
#include "plugin_framework/strings.h"
#include "plugin_framework/wizard_base_sheet.h"
#include "plugin_framework/wizard_header.h"

namespace framework {

namespace {

// The module's objects, made while the module is loaded in the order the
// plug-in relies on: the wrapper is static data, then the messages, the
// viewer's window and the frame.
struct ModuleObjects {
    ModuleObjects() {
        Messages();
        LogViewer().Find();
        frame = CreatePluginFrame();
        SetShownResultsMarker(MarkShownResults);
    }
    std::unique_ptr<CPluginFrame> frame;
};

ModuleObjects g_Module;

}  // namespace

CPluginFrame& PluginFrame() { return *g_Module.frame; }

void MarkShownResults(ShownResults state) {
    if (g_Module.frame == nullptr) return;
    CDrawGraph& graph = g_Module.frame->GetDrawGraph();
    CTextInfo text;
    graph.GetTextInfo(&text);
    if (text.GetSize() == 0) return;
    const CString restored = LoadText(IDS_RESULTS_NOT_APPLIED);
    const CString partly = LoadText(IDS_RESULTS_PARTLY_RESTORED);
    const CString wanted = state == ShownResults::Restored         ? restored
                           : state == ShownResults::PartlyRestored ? partly
                                                                   : CString();
    const CString first = text[0].GetText();
    const bool marked = first == restored || first == partly;
    if (marked ? first == wanted : wanted.IsEmpty()) return;
    if (!marked) {
        // The mark takes the font and colour of the line it stands above.
        CLabel line = text[0];
        line.SetText(wanted);
        text.InsertAt(0, line);
    } else if (wanted.IsEmpty()) {
        text.RemoveAt(0);
    } else {
        text[0].SetText(wanted);
    }
    // A text left without lines would not replace the shown one.
    graph.DeleteTextDataOfTextInfo();
    graph.SetTextInfo(text);
}

CPluginFrame::CPluginFrame(int pluginTypeCode, PluginBody body, NcLinkAtStart link)
    : m_nPluginTypeCode(pluginTypeCode), m_Body(body), m_LinkAtStart(link) {}

CPluginFrame::~CPluginFrame() = default;

std::unique_ptr<CWizardBaseSheet> CPluginFrame::CreateSheet(UINT, CDialogLogic*, UINT, CBitmap*, void*, CBitmap*) {
    return nullptr;
}

void CPluginFrame::RunDialog() {}

bool CPluginFrame::MakeHeaderBitmap(CBitmap& header) { return DrawWizardHeader(header); }

void CPluginFrame::RunWizard() {
    CBitmap header;
    header.CreateCompatibleBitmap(nullptr, kWizardHeaderSide, kWizardHeaderSide);
    CBitmap* headerImage = MakeHeaderBitmap(header) ? &header : nullptr;
    std::unique_ptr<CWizardBaseSheet> sheet = CreateSheet(IDS_PLUGIN_NAME, nullptr, 0, nullptr, nullptr, headerImage);
    if (sheet != nullptr) sheet->RunModal();
    sheet.reset();  // the sheet goes before its header image
}

int CPluginFrame::Start() {
    CKVTIF& kvtif = Kvtif();
    kvtif.Load();
    if (m_LinkAtStart == NcLinkAtStart::Open && kvtif.IsLoaded() && kvtif.GetNotInitialized() != 0) {
        kvtif.SetNotInitialized(kvtif.KvtNcIfInit());
    }
    if (m_Body == PluginBody::Dialog) {
        RunDialog();
    } else {
        RunWizard();
    }
    return kvtif.Unload(m_nPluginTypeCode);
}

}  // namespace framework
