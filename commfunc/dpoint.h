// commfunc/dpoint.h
#pragma once

// Points and lines in data coordinates. Plain structures whose layouts cross
// library boundaries by value (a 2-D point is the 16-byte record of the
// serialised point arrays), so this header needs no library to link against.

struct tagDPOINT {
    double x;
    double y;
};
static_assert(sizeof(tagDPOINT) == 16);

struct tagDPOINT3 {
    double x;
    double y;
    double z;
};
static_assert(sizeof(tagDPOINT3) == 24);

// A line from (x1, y1) to (x2, y2).
struct tagLINEDT {
    double x1;
    double y1;
    double x2;
    double y2;
};

struct tagLINEDT3 {
    tagDPOINT3 start;
    tagDPOINT3 end;
};
