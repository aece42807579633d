// The travel-mode domain and choice list: the unit types a travel mode
// parameter accepts, and the travel modes of a network dataset as choices.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_GPNetworkTravelModeDomain = MakeGuid("{0A738C61-B00B-4E48-8CAF-632BEEA46BB8}");
inline constexpr CLSID CLSID_GPNetworkTravelModeChoiceList = MakeGuid("{0017683F-7560-462A-B726-55B5D8DB0C03}");

struct IGPNetworkTravelModeDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{6A9CEF67-5CB9-4891-BE1C-0C064E699CB6}");
    virtual HRESULT get_UnitTypeCount(LONG* count) = 0;           // 3
    virtual HRESULT get_UnitType(LONG index, LONG* unitType) = 0; // 4
    virtual HRESULT AddUnitType(LONG unitType) = 0;               // 5
    virtual HRESULT RemoveUnitType(LONG unitType) = 0;            // 6

protected:
    ~IGPNetworkTravelModeDomain() = default;
};
