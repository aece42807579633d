// The oldest XML namespace whose documents can hold an object. Its
// identifier is the project's name-based one.
#pragma once

#include "com/unknown.h"

struct IXMLVersionSupport : IUnknown {
    static constexpr IID iid = MakeGuid("{5E6B54D5-535F-5BD3-AE10-EA7F0BAB2E41}");
    virtual HRESULT get_MinNamespaceSupported(BSTR* xmlNamespace) = 0;

protected:
    ~IXMLVersionSupport() = default;
};
