// platform/uikit/image_list.cpp
#include "platform/uikit/image_list.h"

namespace {
// Cuts bitmaps into equally sized images and keeps a separate pixel copy of each, with the mask
// colour made transparent. Create sets the size and mask colour that Add relies on and empties the
// list.
constexpr std::uint32_t kTransparent = 0x00000000u;
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;
}  // namespace

BOOL CImageList::Create(int cx, int cy, COLORREF maskColour) {
    // Tested before anything is assigned, so a refused size leaves the existing list as it was.
    if (cx <= 0 || cy <= 0) return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_mask = maskColour;
    m_images.clear();
    return TRUE;
}

int CImageList::Add(const CBitmap* bitmap) {
    if (m_cx <= 0 || bitmap == nullptr || !bitmap->pixels()) return -1;
    const platform::gdi::Pixels& source = *bitmap->pixels();
    if (source.height != m_cy || source.width <= 0 || source.width % m_cx != 0) return -1;
    const int first = GetImageCount();
    // Alpha is left out of the comparison, so a pixel of the mask colour matches whatever its
    // alpha byte holds.
    const std::uint32_t mask = platform::gdi::to_pixel(m_mask) & kColourBits;
    // With m_cx 16, a bitmap 48 wide is cut at 0, 16 and 32 into three images.
    for (int left = 0; left < source.width; left += m_cx) {
        platform::gdi::Pixels image;
        image.width = m_cx;
        image.height = m_cy;
        image.data.resize(static_cast<std::size_t>(m_cx) * m_cy);
        for (int y = 0; y < m_cy; ++y) {
            const std::uint32_t* from = source.row(y) + left;
            std::uint32_t* to = image.row(y);
            for (int x = 0; x < m_cx; ++x) {
                to[x] = (from[x] & kColourBits) == mask ? kTransparent : from[x];
            }
        }
        m_images.push_back(std::move(image));
    }
    return first;
}

const platform::gdi::Pixels* CImageList::Image(int i) const {
    if (i < 0 || i >= GetImageCount()) return nullptr;
    // The pointer holds until the next Add or Create, which may move or drop the images.
    return &m_images[static_cast<std::size_t>(i)];
}
