// plugins/linkconfig/strings.h
#pragma once
#include <span>

#include "platform/string_table.h"
#include "platform/types.h"

namespace linkconfig {

// Numbers the plug-in's texts and declares the accessor to the table that holds them. A new text
// needs both a constant here and an entry in kStrings, under a number that no other entry of that
// table uses.
constexpr UINT IDS_LINK_OK = 2;
constexpr UINT IDS_NC_TYPE_NOT_FOUND = 5100;
constexpr UINT IDS_ROUTE_PROMPT = 5101;
constexpr UINT IDS_ROUTE_GROUP = 5102;
constexpr UINT IDS_ETHERNET = 5103;
constexpr UINT IDS_SERIAL = 5104;
constexpr UINT IDS_CANCEL = 5105;
constexpr UINT IDS_DETAILS = 5106;
constexpr UINT IDS_TEST = 5107;
constexpr UINT IDS_VERSION = 5108;
// The numbers have gaps, at 5109 and from 5117 to 5119, so they cannot be walked as one range.
constexpr UINT IDS_ETHER_CAPTION = 5110;
constexpr UINT IDS_ETHER_PROMPT = 5111;
constexpr UINT IDS_IP_ADDRESS = 5112;
constexpr UINT IDS_SERIAL_CAPTION = 5113;
constexpr UINT IDS_SERIAL_PROMPT = 5114;
constexpr UINT IDS_PORT = 5115;
constexpr UINT IDS_BAUD_RATE = 5116;
constexpr UINT IDS_VERSION_CAPTION = 5120;
constexpr UINT IDS_NC_SYSTEM_VERSION = 5121;
constexpr UINT IDS_SERVO_UNIT = 5122;
constexpr UINT IDS_AXIS_NAME = 5123;
constexpr UINT IDS_VERSION_COLUMN = 5124;
constexpr UINT IDS_SPINDLE_UNIT = 5125;

std::span<const platform::strings::Entry> LinkConfigStrings();

}  // namespace linkconfig
