// host/shell/dialogs/color_dialog.h
#pragma once
#include "host/model/export.h"
#include "platform/types.h"
#include "platform/uikit/dialog_logic.h"

// The colour chooser the dialogs open for a colour button. On screen it is
// the system's colour dialog; without a screen (tests) it is this logic: the
// colour as its red, green and blue parts (0 to 255 each) with a swatch of
// the result.
class AXIOTUNE_API CColorDialog : public CDialogLogic {
public:
    static constexpr UINT kTemplate = 10;
    static constexpr UINT kRed = 706;
    static constexpr UINT kGreen = 707;
    static constexpr UINT kBlue = 708;
    static constexpr UINT kSwatch = 709;

    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CDialogLogic* parent = nullptr);
    COLORREF GetColor() const { return m_crColor; }

    INT_PTR DoModal() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnKillFocus(UINT id) override;

private:
    // The colour of the three edits; false when one holds no part.
    bool ReadColor(COLORREF& color) const;
    void ShowSwatch(COLORREF color);

    COLORREF m_crColor;
};
