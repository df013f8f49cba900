// platform/uikit/image_list.h
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/uikit/export.h"

// A list of equally sized small images, cut from bitmaps, that a tree control
// draws beside its items. Pixels of the mask colour are transparent: they are
// stored with alpha 0, so a view draws the image over its own background.
class UIKIT_API CImageList {
public:
    // An empty list of cx x cy images; FALSE for a size below one pixel.
    BOOL Create(int cx, int cy, COLORREF maskColour);
    // Adds the images a bitmap holds, left to right (a bitmap cx wide holds
    // one). The index of the first added image, or -1 when the list is not
    // created or the bitmap is empty or not cx x cy times a whole number.
    int Add(const CBitmap* bitmap);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    CSize GetImageSize() const { return CSize(m_cx, m_cy); }
    COLORREF GetMaskColour() const { return m_mask; }
    // The pixels of image i, nullptr for an index outside the list.
    const platform::gdi::Pixels* Image(int i) const;

private:
    int m_cx = 0;
    int m_cy = 0;
    COLORREF m_mask = RGB(255, 255, 255);
    std::vector<platform::gdi::Pixels> m_images;
};
