// plugin_libs/measurement/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace measure {

// Ids whose texts each measurement plug-in's own table holds.
constexpr UINT IDS_POSITION_COMMAND = 200;
constexpr UINT IDS_POSITION_FEEDBACK = 201;
constexpr UINT IDS_TARGET_LIST = 215;  // "%s軸" over a list of axes

// Ids of the shared texts, Strings() below.
constexpr UINT IDS_RESULT_TITLE = 133;
constexpr UINT IDS_LIBRARY_MISSING = 832;
constexpr UINT IDS_STOPPED = 841;
constexpr UINT IDS_MEASUREMENT_FAILED = 842;
// The NC stopped answering while a measurement ran: what became of it, and
// what the user does now.
constexpr UINT IDS_NC_STOPPED_ANSWERING = 940;
constexpr UINT IDS_MEASURE_AGAIN_WHEN_BACK = 941;
constexpr UINT IDS_END_MEASUREMENT = 3003;

// The texts the measurement plug-ins share; each lists them in its string
// table after its own and before the framework's.
std::span<const platform::strings::Entry> Strings();

}  // namespace measure
