// host/shell/dialogs/graph_setting_dlg.cpp
#include "host/shell/dialogs/graph_setting_dlg.h"

#include <QAbstractButton>
#include <algorithm>

#include "host/model/common_data.h"
#include "host/shell/dialogs/color_dialog.h"
#include "host/shell/dialogs/dialog_support.h"
#include "host/shell/dialogs/screen.h"
#include "platform/qt/color_button.h"
#include "platform/qt/uikit/control_panel.h"

using dialogs::cp932;
using platform::uikit::Kind;

namespace {

// The order is part of the data: ShowPage adds the names in this order, and the combo position is
// stored as the figure number. Moving an entry would give saved figures another name.
constexpr UINT kFigureNameIds[CGraphSettingDlg::kFigures] = {61519, 61514, 61515, 61516, 61518, 61517};
constexpr COLORREF kDefaultPlotColor = 0x000000;
constexpr int kLastPage = model::kPages - 1;


UINT row_id(UINT base, int row) { return base + static_cast<UINT>(row); }

}  // namespace

// Edits pass through two stages: m_Parts holds what the dialog shows, m_pWork is a copy of the
// common data's setting, and ApplyAll alone writes that copy back. Cancelling therefore leaves the
// common data as it was.
CGraphSettingDlg::CGraphSettingDlg(CDialogLogic* parent)
    : CDialogLogic(kTemplate, parent),
      m_pWork(std::make_unique<CQVGraphSettingInfo>(CKVTCommonData::m_lpcKvtCommData.GetGraphSetInfo())) {
    SetWindowText(CString(u8"ｸﾞﾗﾌ設定"));
    AddControls({
        {1183, Kind::Label, u8"波形色", 0, 1},
        {1184, Kind::Label, u8"ﾌﾟﾛｯﾄ図形", 0, 2},
        {1135, Kind::Label, u8"ﾌﾟﾛｯﾄ色", 0, 3},
    });
    for (int r = 0; r < kRows; ++r) {
        AddControl({row_id(kRowLabel, r), Kind::Label, "", 1 + r, 0});
        AddControl({row_id(kWaveColor, r), Kind::Button, "", 1 + r, 1});
        AddControl({row_id(kFigure, r), Kind::Combo, "", 1 + r, 2});
        AddControl({row_id(kPlotColor, r), Kind::Button, "", 1 + r, 3});
    }
    AddControls({
        {kPageBar, Kind::Spin, "", 1, 4, 1},
        {1144, Kind::Label, u8"ｸﾞﾘｯﾄﾞ", 1 + kRows, 0},
        {kGridColor, Kind::Button, "", 1 + kRows, 1},
        {kReset, Kind::Button, u8"ﾘｾｯﾄ", 1 + kRows, 3},
        {IDOK, Kind::Button, "OK", 2 + kRows, 1, 1, platform::uikit::kStyleDefault},
        {IDCANCEL, Kind::Button, u8"ｷｬﾝｾﾙ", 2 + kRows, 2},
        {kApply, Kind::Button, u8"適用", 2 + kRows, 3},
    });
    for (int r = 0; r < kRows; ++r) {
        // Each button record keeps its control id, so that ShowPage can colour the control without
        // working the id out again.
        m_WaveButton[r].m_nID = row_id(kWaveColor, r);
        m_PlotButton[r].m_nID = row_id(kPlotColor, r);
    }
}

CGraphSettingDlg::~CGraphSettingDlg() = default;

COLORREF CGraphSettingDlg::DefaultWaveColor(int slot) { return model::default_wave_color(slot); }

void CGraphSettingDlg::SetDefaultColors(CQVGraphSettingInfo& info) {
    for (int slot = 0; slot < model::kPlotSlots; ++slot) {
        // Stops at the first slot the setting refuses; the grid colour is still set afterwards.
        if (!info.SetOneData(slot, DefaultWaveColor(slot), kDefaultPlotColor, 0)) break;
    }
    info.SetGridCol(model::kDefaultGridColor);
}

void CGraphSettingDlg::DoDataExchange(CDataExchange* pDX) {
    // Only the row labels go through the data exchange. Colours and figures are written to the
    // controls directly by ShowPage.
    for (int r = 0; r < kRows; ++r) DDX_Text(pDX, row_id(kRowLabel, r), m_strRowLabel[r]);
}

INT_PTR CGraphSettingDlg::DoModal() {
    if (!dialogs::on_screen()) return CDialogLogic::DoModal();
    return dialogs::run_on_screen(*this, [](platform::qt::uikit::ControlPanel& panel) {
        // The plot-colour ids (1212 to 1219) follow the wave-colour ids (1204 to 1211) without a
        // gap, so one loop reaches all 16 buttons. The grid button lies outside this run and is
        // handled separately.
        for (UINT id = kWaveColor; id < kWaveColor + 2 * kRows; ++id) {
            platform::qt::ColorButtonPainter::install(qobject_cast<QAbstractButton*>(panel.widget(id)));
        }
        platform::qt::ColorButtonPainter::install(qobject_cast<QAbstractButton*>(panel.widget(kGridColor)));
    });
}

BOOL CGraphSettingDlg::OnInitDialog() {
    CDialogLogic::OnInitDialog();
    m_DispMap.clear();
    for (int r = 0; r < kRows; ++r) {
        // The entries point to members of this dialog, not to copies, so a label or colour set
        // through the map is the one that is later displayed.
        m_DispMap.push_back({&m_strRowLabel[r], &m_WaveButton[r], &m_PlotButton[r], row_id(kFigure, r)});
    }
    m_Parts.clear();
    for (int slot = 0; slot < model::kPlotSlots; ++slot) {
        auto part = std::make_unique<partVal>();
        // Loading ends at the first slot that cannot be read. m_Parts may then be shorter than the
        // slot count, which is why later code compares a slot with its size before using it.
        if (!m_pWork->GetOneData(slot, part->m_crWave, part->m_crPlot, part->m_iFigure)) break;
        // The figure serves as a combo position, and there are six names, so only 0 to 5 are
        // usable; a stored 9 or -1 becomes 0.
        if (part->m_iFigure < 1 || part->m_iFigure > 5) part->m_iFigure = 0;
        part->m_strLabel.Format("No.%d", slot + 1);
        for (int f = 0; f < kFigures; ++f) part->m_strFigureNames[f] = dialogs::text(kFigureNameIds[f]);
        m_Parts.push_back(std::move(part));
    }
    m_crGrid = m_pWork->GetGridCol();
    // The page number from the common data counts from 1: 3 becomes position 2, and 0 is raised to
    // the first page.
    const int page = std::clamp(CKVTCommonData::m_lpcKvtCommData.GetActiveGraphViewPages() - 1, 0, kLastPage);
    Controls().SetRange(kPageBar, 0, kLastPage);
    Controls().SetPos(kPageBar, page);
    // Must come after the row map, the parts and the grid colour have been filled, because it
    // reads all three.
    ShowPage(page);
    return TRUE;
}

void CGraphSettingDlg::ShowPage(int page) {
    m_nPage = page;
    for (int r = 0; r < kRows; ++r) {
        // Page 2, row 3 is slot 2 * 8 + 3 = 19 and is labelled "No.20".
        const int slot = page * kRows + r;
        m_strRowLabel[r].Format("No.%d", slot + 1);
        const UINT figure = m_DispMap[r].m_nFigure;
        // Emptied on each call, as the names are added again below and would otherwise pile up
        // with each page turn.
        Controls().ResetContent(figure);
        if (slot >= static_cast<int>(m_Parts.size())) continue;
        const partVal& part = *m_Parts[slot];
        m_DispMap[r].m_pWave->m_crColor = part.m_crWave;
        m_DispMap[r].m_pPlot->m_crColor = part.m_crPlot;
        for (const CString& name : part.m_strFigureNames) Controls().AddString(figure, name);
        Controls().SetCurSel(figure, part.m_iFigure);
    }
    // Sends the labels set in the loop to their controls through DoDataExchange.
    UpdateData(FALSE);
    // The buttons show their colours.
    for (int r = 0; r < kRows; ++r) {
        Controls().SetBackColour(m_WaveButton[r].m_nID, m_WaveButton[r].m_crColor);
        Controls().SetBackColour(m_PlotButton[r].m_nID, m_PlotButton[r].m_crColor);
    }
    Controls().SetBackColour(kGridColor, m_crGrid);
}

void CGraphSettingDlg::WriteSlot(int slot) {
    // A slot without a part is ignored. The write goes to the working copy only, not to the common
    // data.
    if (slot < 0 || slot >= static_cast<int>(m_Parts.size())) return;
    const partVal& part = *m_Parts[slot];
    m_pWork->SetOneData(slot, part.m_crWave, part.m_crPlot, part.m_iFigure);
}

bool CGraphSettingDlg::ChooseColor(COLORREF& color) {
    CColorDialog chooser(color, 0, this);
    // The caller's colour changes only when the chooser is closed with OK.
    if (chooser.DoModal() != IDOK) return false;
    color = chooser.GetColor();
    return true;
}

void CGraphSettingDlg::OnClicked(UINT id) {
    if (id >= kWaveColor && id < kWaveColor + 2 * kRows) {
        // Both button columns arrive in one id range and are split at kPlotColor: id 1214 is the
        // plot colour of row 2, which on page 1 belongs to slot 10.
        const bool wave = id < kPlotColor;
        const int row = static_cast<int>(id - (wave ? kWaveColor : kPlotColor));
        const int slot = m_nPage * kRows + row;
        if (slot >= static_cast<int>(m_Parts.size())) return;
        partVal& part = *m_Parts[slot];
        // The chooser works on a local value, so cancelling leaves the part as it is.
        COLORREF color = wave ? part.m_crWave : part.m_crPlot;
        if (!ChooseColor(color)) return;
        (wave ? part.m_crWave : part.m_crPlot) = color;
        ShowPage(m_nPage);
        WriteSlot(slot);
        return;
    }
    if (id == kGridColor) {
        COLORREF color = m_crGrid;
        if (!ChooseColor(color)) return;
        // The new grid colour stays in this member until ApplyAll copies it to the working copy.
        m_crGrid = color;
        Controls().SetBackColour(kGridColor, m_crGrid);
        return;
    }
    if (id == kReset) {
        // The question names the slots as the labels do, counting from 1: on page 1 they are 9 and
        // 16.
        const CString question = dialogs::format_text(61541, m_nPage * kRows + 1, m_nPage * kRows + kRows);
        if (::MessageBox(GetSafeHwnd(), question, dialogs::text(61546), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) {
            return;
        }
        // Resets the parts of the visible page only, while the grid colour below applies to the
        // whole graph. Nothing is written to the working copy here; that happens in ApplyAll.
        for (int r = 0; r < kRows; ++r) {
            const int slot = m_nPage * kRows + r;
            if (slot >= static_cast<int>(m_Parts.size())) break;
            partVal& part = *m_Parts[slot];
            part.m_crWave = DefaultWaveColor(slot);
            part.m_crPlot = kDefaultPlotColor;
            part.m_iFigure = 0;
        }
        m_crGrid = model::kDefaultGridColor;
        ShowPage(m_nPage);
        return;
    }
    if (id == kApply) ApplyAll();
}

void CGraphSettingDlg::OnSelChange(UINT id) {
    if (id < kFigure || id >= kFigure + kRows) return;
    const int slot = m_nPage * kRows + static_cast<int>(id - kFigure);
    if (slot >= static_cast<int>(m_Parts.size())) return;
    // Without a selection the combo reports a negative position, which is stored as figure 0.
    m_Parts[slot]->m_iFigure = std::max(Controls().GetCurSel(id), 0);
    WriteSlot(slot);
}

BOOL CGraphSettingDlg::OnDeltaPos(UINT id, int pos, int delta) {
    if (id != kPageBar || delta == 0) return FALSE;
    // The step becomes a thumb move to an already limited position: from 0 a step of -1 stays at
    // 0.
    OnVScroll(dialogs::kSbThumbPosition, std::clamp(pos + delta, 0, kLastPage));
    return FALSE;  // the bar has been placed already
}

void CGraphSettingDlg::OnVScroll(UINT code, int position) {
    // Codes beyond the thumb position do not move the page, so the rows are not rebuilt for them.
    if (code > dialogs::kSbThumbPosition) return;
    const int page = dialogs::scrolled_page(code, position, m_nPage, kLastPage);
    Controls().SetPos(kPageBar, page);
    // Nothing has to be saved before the page changes, because edits were put into m_Parts when
    // they were made.
    ShowPage(page);
}

void CGraphSettingDlg::ApplyAll() {
    // Writes all loaded slots, not just the visible page, because a reset changes the parts
    // without calling WriteSlot.
    for (int slot = 0; slot < static_cast<int>(m_Parts.size()); ++slot) {
        const partVal& part = *m_Parts[slot];
        if (!m_pWork->SetOneData(slot, part.m_crWave, part.m_crPlot, part.m_iFigure)) break;
    }
    m_pWork->SetGridCol(m_crGrid);
    CKVTCommonData& common = CKVTCommonData::m_lpcKvtCommData;
    // The common data must have the new setting before the text view is updated in the next step.
    common.UpdateGraphSetInfo(*m_pWork);
    common.UpdateTextView();
}

void CGraphSettingDlg::OnOK() {
    ApplyAll();
    EndDialog(IDOK);
}

// Frees the slot parts when the window goes. The working copy stays, so GetWorkingCopy can still
// be read afterwards, and OnInitDialog loads the parts anew.
void CGraphSettingDlg::OnDestroy() { m_Parts.clear(); }
