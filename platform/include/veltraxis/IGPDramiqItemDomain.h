// The INFO item domain (allowed item types, the index filter, redefined and
// pseudo items, the coverage feature class that supplies the table) and its
// choice list.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_GPDramiqItemDomain = MakeGuid("{01C5FF8C-E01B-4A6D-A965-E7E30249E641}");
inline constexpr CLSID CLSID_GPDramiqItemChoiceList = MakeGuid("{90024360-658F-4604-8A7C-1F98B80D94EE}");

// The getters give E_POINTER for a null out.
struct IGPDramiqItemDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{B271FF3E-9C62-42D1-B640-ACACF61D67C3}");
    // The allowed item types; none means every type. E_INVALIDARG for an
    // index outside the list.
    virtual HRESULT get_ItemTypeCount(LONG* count) = 0;
    virtual HRESULT get_ItemType(LONG index, LONG* type) = 0;
    // Appends a type not yet held; removes the first occurrence.
    virtual HRESULT AddItemType(LONG type) = 0;
    virtual HRESULT RemoveItemType(LONG type) = 0;
    // The items of an INFO table, or of the INFO table of a coverage's
    // feature class of CoverageFeatureClassType, that pass the filter; none
    // when no item does.
    virtual HRESULT GetItems(IGPValue* value, IArray** items) = 0;
    virtual HRESULT get_CoverageFeatureClassType(LONG* type) = 0;
    virtual HRESULT put_CoverageFeatureClassType(LONG type) = 0;
    // With filter true, an item's index flag must equal type.
    virtual HRESULT SetFilterIndex(VARIANT_BOOL filter, VARIANT_BOOL type) = 0;
    virtual HRESULT get_FilterIndex(VARIANT_BOOL* filter) = 0;
    virtual HRESULT get_FilterIndexType(VARIANT_BOOL* type) = 0;
    virtual HRESULT get_ShowRedefined(VARIANT_BOOL* show) = 0;
    virtual HRESULT put_ShowRedefined(VARIANT_BOOL show) = 0;
    virtual HRESULT get_ShowPseudo(VARIANT_BOOL* show) = 0;
    virtual HRESULT put_ShowPseudo(VARIANT_BOOL show) = 0;

protected:
    ~IGPDramiqItemDomain() = default;
};
