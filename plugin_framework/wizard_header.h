// plugin_framework/wizard_header.h
#pragma once

class CBitmap;

namespace framework {

// The side of the wizards' header image, in pixels.
constexpr int kWizardHeaderSide = 49;

// Draws the wizards' header image into header, a bitmap already made (laid
// out for kWizardHeaderSide pixels): a servo axis's step response settling
// on its target, the picture of what the tunings are about. False when the
// bitmap holds no pixels.
bool DrawWizardHeader(CBitmap& header);

}  // namespace framework
