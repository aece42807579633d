// The name object of a value table data type, column by column, and the
// record of one column that its XML list carries. The data type base makes
// one for its full name; the name object opens into the data type.
#pragma once

#include "com/unknown.h"

struct IGPDataTypeName;
struct IUID;

inline constexpr CLSID CLSID_GPValueTableTypeName = MakeGuid("{65521A5F-7DA6-4893-AE58-F70FD3CD1DEE}");
inline constexpr CLSID CLSID_GPValueTableTypeNameProperty = MakeGuid("{BCBAB8F3-85D8-4E59-B582-0B9D583A7106}");

// Columns count from 0.
struct IGPValueTableTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{7E158672-F277-489E-937B-4A9CC851BDC3}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_DataTypeName(LONG index, IGPDataTypeName** name) = 0;
    virtual HRESULT put_ReadOnly(LONG index, VARIANT_BOOL readOnly) = 0;
    virtual HRESULT get_ReadOnly(LONG index, VARIANT_BOOL* readOnly) = 0;
    virtual HRESULT get_Width(LONG index, LONG* width) = 0;
    virtual HRESULT get_DisplayName(LONG index, BSTR* name) = 0;
    // Appends a column; a width of 0 is stored as 20.
    virtual HRESULT AddDataType(IGPDataTypeName* name, BSTR displayName, LONG width, IUID* control) = 0;
    virtual HRESULT RemoveDataType(LONG index) = 0;
    virtual HRESULT get_ControlCLSID(LONG index, IUID** control) = 0;

protected:
    ~IGPValueTableTypeName() = default;
};

struct IGPValueTableTypeNameProperty : IUnknown {
    static constexpr IID iid = MakeGuid("{6EA000D1-B649-420E-B698-D72B0A9C7F79}");
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT put_Width(LONG width) = 0;
    virtual HRESULT put_ReadOnly(VARIANT_BOOL readOnly) = 0;
    virtual HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) = 0;
    virtual HRESULT get_DataTypeName(IGPDataTypeName** name) = 0;
    virtual HRESULT putref_DataTypeName(IGPDataTypeName* name) = 0;
    virtual HRESULT put_DisplayName(BSTR name) = 0;
    virtual HRESULT get_DisplayName(BSTR* name) = 0;
    virtual HRESULT putref_ControlCLSID(IUID* control) = 0;
    virtual HRESULT get_ControlCLSID(IUID** control) = 0;

protected:
    ~IGPValueTableTypeNameProperty() = default;
};
