// host/shell/graph_view_plugin.h
#pragma once

class CDrawGraph;

namespace shell {

// The loaded plug-in's graphs, as the mouse tools and the context menu of the
// graph view find them under a point; null without the application.
CDrawGraph* plugin_graphs();

}  // namespace shell
