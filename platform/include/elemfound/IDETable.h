// The table data element: a data element whose dataset is a table. Only
// the operations that callers in this tree use are named; the others keep
// their places.
//
// Slots (0-2 are IUnknown's):
//
// | interface | slot | operation                             |
// |-----------|------|---------------------------------------|
// | IDETable  | 3-4  | get_HasOID, put_HasOID                |
// |           | 5-6  | get_OIDFieldName, put_OIDFieldName    |
// |           | 7-8  | reserved                              |
// |           | 9    | get_Fields (the table's field list)   |
// |           | 10   | putref_Fields                         |
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IFields;

struct IDETable : IUnknown {
    static constexpr IID iid = MakeGuid("{D7FCBB04-8E59-4FFB-9EE5-EC670AA892E0}");
    // The object-id settings; an element that does not keep an operation
    // below answers E_NOTIMPL.
    virtual HRESULT get_HasOID(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT put_HasOID(VARIANT_BOOL) { return E_NOTIMPL; }
    virtual HRESULT get_OIDFieldName(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_OIDFieldName(BSTR) { return E_NOTIMPL; }
    VELTRAXIS_RESERVED_SLOT(Table7)
    VELTRAXIS_RESERVED_SLOT(Table8)
    // The table's fields; none when the element does not know them.
    virtual HRESULT get_Fields(IFields** fields) = 0;
    virtual HRESULT putref_Fields(IFields*) { return E_NOTIMPL; }

protected:
    ~IDETable() = default;
};

// The name most of the platform gives the table element's face.
using IDEGdbTable7 = IDETable;
