// host/model/document/doc_strings.h
#pragma once
#include "platform/string.h"
#include "platform/types.h"

namespace document {

// Texts of the document and its file formats, by string id, in CP932.
// Empty for an id the document does not own.
CString doc_string(UINT id);

// Shows string id with an OK button (and the given icon).
void show_doc_message(UINT id, UINT icon = 0);

constexpr UINT kIdsReadGraphInfoError = 61473;
constexpr UINT kIdsReadAxisInfoError = 61474;
constexpr UINT kIdsReadCircleMemError = 61477;
constexpr UINT kIdsReadGraphDataError = 61478;
constexpr UINT kIdsGraphTypeComment = 61480;
constexpr UINT kIdsFftCycleName = 61484;
constexpr UINT kIdsCircleAngleName = 61485;

}  // namespace document
