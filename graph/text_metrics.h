// graph/text_metrics.h
#pragma once
#include <string_view>

#include "graph/export.h"
#include "platform/types.h"

namespace graph {

// How Graph measures text when it lays out a region without a device context
// at hand. By default it is the screen's measurement of the drawing layer
// (its fixed metrics until the UI registers real fonts); tests register
// fixed metrics of their own.
class GRAPH_API TextMetrics {
public:
    virtual ~TextMetrics();
    // Size in pixels of one line of CP932 text in the font.
    virtual CSize GetTextExtent(const LOGFONT& font, std::string_view text) const = 0;
};

// Registers the measurement (not owned); null restores the default.
GRAPH_API void set_text_metrics(const TextMetrics* metrics);
GRAPH_API const TextMetrics& text_metrics();

}  // namespace graph
