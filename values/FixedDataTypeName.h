// IGPName of a name object that describes a kind of data type of its own
// (composite, multivalue, ...): a fixed name, the display name, description
// and category from the library's string table, and the calling thread's
// data type factory. The setters change nothing and answer S_FALSE.
#pragma once

#include "com/errors.h"
#include "elemfound/GPName.h"
#include "oxbase/BString.h"

namespace kavo {

struct DataTypeNameTexts {
    const wchar_t* name;
    UINT displayNameId;
    UINT descriptionId;
    UINT categoryId;
};

// A text of the string table as a new BSTR; E_POINTER for a null out.
HRESULT CopyResourceText(UINT id, BSTR* text) noexcept;
// The calling thread's data type factory as IUnknown, or null; S_OK either
// way (E_POINTER for a null out).
HRESULT ThreadDataTypeFactory(IUnknown** factory) noexcept;

template <const DataTypeNameTexts& Texts>
class FixedDataTypeName : public IGPName {
public:
    HRESULT get_Name(BSTR* name) override
    {
        RETURN_IF_NULL_OUT(name);
        return CopyToBstr(Texts.name, name);
    }
    HRESULT put_Name(BSTR) override { return S_FALSE; }
    HRESULT get_DisplayName(BSTR* name) override { return CopyResourceText(Texts.displayNameId, name); }
    HRESULT put_DisplayName(BSTR) override { return S_FALSE; }
    HRESULT get_Description(BSTR* description) override { return CopyResourceText(Texts.descriptionId, description); }
    HRESULT put_Description(BSTR) override { return S_FALSE; }
    HRESULT get_Category(BSTR* category) override { return CopyResourceText(Texts.categoryId, category); }
    HRESULT put_Category(BSTR) override { return S_FALSE; }
    HRESULT get_Factory(IUnknown** factory) override { return ThreadDataTypeFactory(factory); }
    HRESULT putref_Factory(IUnknown*) override { return S_FALSE; }

protected:
    ~FixedDataTypeName() = default;
};

} // namespace kavo
