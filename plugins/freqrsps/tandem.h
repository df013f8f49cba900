// plugins/freqrsps/tandem.h
#pragma once

namespace freqrsps {

// The axis driven in tandem with a serial axis (the NC's TANDEM_AXISNUM):
// its 1-based serial number, or 0 when there is none or it cannot be read;
// with a partner, its part system and axis index.
int FindTandemPartner(int serialAxis, int* partnerSystem, int* partnerAxis);

}  // namespace freqrsps
