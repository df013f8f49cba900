// graph/text_metrics.cpp
#include "graph/text_metrics.h"

#include <cstdlib>

namespace graph {

namespace {

class HalfHeightMetrics final : public TextMetrics {
public:
    CSize GetTextExtent(const LOGFONT& font, std::string_view text) const override {
        const LONG height = std::labs(font.lfHeight);
        return {static_cast<LONG>(text.size()) * height / 2, height};
    }
};

const TextMetrics* g_registered = nullptr;

}  // namespace

TextMetrics::~TextMetrics() = default;

void set_text_metrics(const TextMetrics* metrics) { g_registered = metrics; }

const TextMetrics& text_metrics() {
    static const HalfHeightMetrics defaults;
    return g_registered != nullptr ? *g_registered : defaults;
}

}  // namespace graph
