// The object array's XML item type: the type name and namespace under which
// its items are written when the array is written as XML.
#pragma once

#include "com/unknown.h"

struct IXMLArrayItemType : IUnknown {
    static constexpr IID iid = MakeGuid("{E262A50C-4526-4589-BF4A-4F8D35F91E8F}");
    virtual HRESULT get_ItemTypeName(BSTR* typeName) = 0;
    virtual HRESULT get_ItemTypeNamespace(BSTR* typeNamespace) = 0;
    virtual HRESULT put_ItemTypeName(BSTR typeName) = 0;
    virtual HRESULT put_ItemTypeNamespace(BSTR typeNamespace) = 0;

protected:
    ~IXMLArrayItemType() = default;
};
