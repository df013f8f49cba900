// host/model/axis_unit_type.cpp
#include "host/model/axis_unit_type.h"

// Holds the fixed table of axis units and finds a unit by its id. The base class answers both
// derived-unit queries with "none", and the UnitType template overrides them with ids fixed at
// compile time, so units differ only in their four template arguments. A derived id is just a
// number: pass it back to GetAxisUnitType to reach the unit object itself. Unit texts are not kept
// in the objects but loaded from the string resources on each call.
CAxisUnitType::~CAxisUnitType() = default;

CString CAxisUnitType::GetUnitStr() const {
    CString text;
    text.LoadString(m_nNameStrID);
    return text;
}

bool CAxisUnitType::GetSpeedUnitID(LONG& unitId) const {
    unitId = 0;
    return false;
}

bool CAxisUnitType::GetAccelUnitID(LONG& unitId) const {
    unitId = 0;
    return false;
}

namespace {

// Real ids start at 1, so 0 is free to mean "none"; GetAxisUnitType(0) returns null as well.
constexpr LONG kNone = 0;

// A unit with its derived speed and acceleration units (kNone where the unit
// has none). Each class of the unit table is one instantiation.
template <LONG Id, UINT StrId, LONG SpeedId, LONG AccelId>
class UnitType final : public CAxisUnitType {
public:
    UnitType() : CAxisUnitType(Id, StrId) {}
    bool GetSpeedUnitID(LONG& unitId) const override { return derived(SpeedId, unitId); }
    bool GetAccelUnitID(LONG& unitId) const override { return derived(AccelId, unitId); }

private:
    // Writes the id even when there is none, so the caller's variable does not keep an old value.
    // Unit 5 gives speed unit 1 and true; unit 1 gives 0 and false for speed, but 11 and true for
    // acceleration.
    static bool derived(LONG id, LONG& unitId) {
        unitId = id;
        return id != kNone;
    }
};

using CAxisUnitTypeMM = UnitType<1, 61531, kNone, 11>;
using CAxisUnitTypeInch = UnitType<2, 61532, kNone, 12>;
using CAxisUnitTypeR = UnitType<3, 61534, kNone, kNone>;
using CAxisUnitTypeDeg = UnitType<4, 61547, kNone, 13>;
using CAxisUnitTypePosMM = UnitType<5, 61548, 1, 11>;
using CAxisUnitTypePosInch = UnitType<6, 61549, 2, 12>;
using CAxisUnitTypePosDeg = UnitType<7, 61550, 4, 13>;
using CAxisUnitTypePosUm = UnitType<8, 61551, kNone, kNone>;
using CAxisUnitTypePosUInch = UnitType<9, 61552, kNone, kNone>;
using CAxisUnitTypeElec = UnitType<10, 61553, kNone, kNone>;
using CAxisUnitTypeAccelMM = UnitType<11, 61576, 1, kNone>;
using CAxisUnitTypeAccelMinch = UnitType<12, 61577, 2, kNone>;
using CAxisUnitTypeAccelDeg = UnitType<13, 61578, 4, kNone>;
using CAxisUnitTypePosMDeg = UnitType<14, 61586, kNone, kNone>;

}  // namespace

const CAxisUnitType* GetAxisUnitType(LONG unitId) {
    // Built together on the first call and kept until the program ends.
    static const CAxisUnitTypeMM mm;
    static const CAxisUnitTypeInch inch;
    static const CAxisUnitTypeR r;
    static const CAxisUnitTypeDeg deg;
    static const CAxisUnitTypePosMM posMm;
    static const CAxisUnitTypePosInch posInch;
    static const CAxisUnitTypePosDeg posDeg;
    static const CAxisUnitTypePosUm posUm;
    static const CAxisUnitTypePosUInch posUInch;
    static const CAxisUnitTypeElec elec;
    static const CAxisUnitTypeAccelMM accelMm;
    static const CAxisUnitTypeAccelMinch accelInch;
    static const CAxisUnitTypeAccelDeg accelDeg;
    static const CAxisUnitTypePosMDeg posMdeg;
    // The position must equal the id minus one, so this order has to follow the Id arguments of
    // the aliases above. A new unit takes the next id and goes at the end.
    static const CAxisUnitType* const kUnits[] = {&mm,     &inch,     &r,       &deg,      &posMm,
                                                  &posInch, &posDeg,  &posUm,   &posUInch, &elec,
                                                  &accelMm, &accelInch, &accelDeg, &posMdeg};
    constexpr LONG kCount = static_cast<LONG>(sizeof(kUnits) / sizeof(kUnits[0]));
    // Id 14 reads kUnits[13]; 0, 15 and negative ids stop here before they can index outside the
    // array.
    if (unitId < 1 || unitId > kCount) {
        return nullptr;
    }
    return kUnits[unitId - 1];
}
