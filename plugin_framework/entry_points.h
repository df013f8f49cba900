// plugin_framework/entry_points.h
// The C entry points of a plug-in module: their signatures and the names
// they are looked up by. The host's plug-in loader and the framework both
// take them from here, so the two sides cannot drift apart. Header only: the
// host includes it without linking the framework.
#pragma once
#include "platform/export.h"

class CDrawGraph;
class CGlobalInfo;
class CGraphInfo;
class CTextInfo;

extern "C" {
// The plug-in's display name, cut to the buffer on a character boundary; the
// length copied.
AXIOTUNE_EXPORT int GetPluginNameIF(char* buffer, int size);
// The plug-in's body: returns when its wizard or dialog has closed.
AXIOTUNE_EXPORT int StartIF();
// The lowest user level whose Tools menu lists the plug-in.
AXIOTUNE_EXPORT int GetUserLevelIF();
// The graph container the plug-in draws into, read and written by the host.
AXIOTUNE_EXPORT void GetGlobalInfoIF(CGlobalInfo* info);
AXIOTUNE_EXPORT void SetGlobalInfoIF(const CGlobalInfo* info);
AXIOTUNE_EXPORT void GetGraphInfoIF(CGraphInfo* graph, int position);
AXIOTUNE_EXPORT void SetGraphInfoIF(const CGraphInfo* graph, int position);
AXIOTUNE_EXPORT void GetTextInfoIF(CTextInfo* text);
AXIOTUNE_EXPORT void SetTextInfoIF(const CTextInfo* text);
AXIOTUNE_EXPORT void RedrawGraphIF();
AXIOTUNE_EXPORT void RedrawTextIF();
AXIOTUNE_EXPORT void ClearGraphIF(int position);
AXIOTUNE_EXPORT int ClearTextDataIF();
AXIOTUNE_EXPORT void SwapGraphDataIF(int a, int b);
AXIOTUNE_EXPORT int GetGraphInfoSizeIF();
AXIOTUNE_EXPORT CDrawGraph* GetDrawGraphPtrIF();
}

namespace plugin_entry {

using GetPluginNameFn = decltype(&::GetPluginNameIF);
using StartFn = decltype(&::StartIF);
using GetUserLevelFn = decltype(&::GetUserLevelIF);
using GetGlobalInfoFn = decltype(&::GetGlobalInfoIF);
using SetGlobalInfoFn = decltype(&::SetGlobalInfoIF);
using GetGraphInfoFn = decltype(&::GetGraphInfoIF);
using SetGraphInfoFn = decltype(&::SetGraphInfoIF);
using GetTextInfoFn = decltype(&::GetTextInfoIF);
using SetTextInfoFn = decltype(&::SetTextInfoIF);
using RedrawGraphFn = decltype(&::RedrawGraphIF);
using RedrawTextFn = decltype(&::RedrawTextIF);
using ClearGraphFn = decltype(&::ClearGraphIF);
using ClearTextDataFn = decltype(&::ClearTextDataIF);
using SwapGraphDataFn = decltype(&::SwapGraphDataIF);
using GetGraphInfoSizeFn = decltype(&::GetGraphInfoSizeIF);
using GetDrawGraphPtrFn = decltype(&::GetDrawGraphPtrIF);

inline constexpr char kGetPluginName[] = "GetPluginNameIF";
inline constexpr char kStart[] = "StartIF";
inline constexpr char kGetUserLevel[] = "GetUserLevelIF";
inline constexpr char kGetGlobalInfo[] = "GetGlobalInfoIF";
inline constexpr char kSetGlobalInfo[] = "SetGlobalInfoIF";
inline constexpr char kGetGraphInfo[] = "GetGraphInfoIF";
inline constexpr char kSetGraphInfo[] = "SetGraphInfoIF";
inline constexpr char kGetTextInfo[] = "GetTextInfoIF";
inline constexpr char kSetTextInfo[] = "SetTextInfoIF";
inline constexpr char kRedrawGraph[] = "RedrawGraphIF";
inline constexpr char kRedrawText[] = "RedrawTextIF";
inline constexpr char kClearGraph[] = "ClearGraphIF";
inline constexpr char kClearTextData[] = "ClearTextDataIF";
inline constexpr char kSwapGraphData[] = "SwapGraphDataIF";
inline constexpr char kGetGraphInfoSize[] = "GetGraphInfoSizeIF";
inline constexpr char kGetDrawGraphPtr[] = "GetDrawGraphPtrIF";

// The buffer the host hands to GetPluginNameIF.
inline constexpr int kNameBufferSize = 260;

}  // namespace plugin_entry
