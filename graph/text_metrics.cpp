// graph/text_metrics.cpp
#include "graph/text_metrics.h"

#include "platform/gdi.h"

namespace graph {

namespace {

// The screen's measurement: the drawing layer's fonts once it is registered,
// else its fixed metrics (every byte half the font's height wide).
class ScreenMetrics final : public TextMetrics {
public:
    CSize GetTextExtent(const LOGFONT& font, std::string_view text) const override {
        return platform::gdi::text_extent(font, text);
    }
};

const TextMetrics* g_registered = nullptr;

}  // namespace

TextMetrics::~TextMetrics() = default;

void set_text_metrics(const TextMetrics* metrics) { g_registered = metrics; }

const TextMetrics& text_metrics() {
    static const ScreenMetrics defaults;
    return g_registered != nullptr ? *g_registered : defaults;
}

}  // namespace graph
