// plugin_libs/freq_response/tandem.h
#pragma once

namespace freqrsps {

// The axis driven in tandem with a serial axis (the NC's TANDEM_AXISNUM):
// its 1-based serial number, or 0 when there is none or it cannot be read;
// with a partner, its part system and axis index.
int FindTandemPartner(int serialAxis, int* partnerSystem, int* partnerAxis);
// The same look-up for a caller that must tell "no partner" from a read that
// failed: 0 with *partnerSerial the partner's 1-based serial number (0 for
// none) and, with a partner, its part system and axis index; else the failing
// read's result, *partnerSerial 0.
int LookUpTandemPartner(int serialAxis, int* partnerSerial, int* partnerSystem, int* partnerAxis);

// Whether the NC's drives can excite a tandem pair: 1 yes, 0 when the NC's
// TYPE names a model whose drives need version F6 or later and carries an
// older one (or none), -2 when TYPE cannot be read.
int CheckDriveTypeForTandem();

}  // namespace freqrsps
