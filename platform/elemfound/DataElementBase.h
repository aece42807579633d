// Inside the data element stand-in: what every element class shares. An
// element is a value on the GPValue base whose text is its catalog path; it
// keeps its reference count, catalog path and children, and writes the path
// after the value base's part in its stream and XML forms. A class adds its
// type text, its interfaces (QueryInterface through Lookup) and its own
// members after the base's.
#pragma once

#include "com/PlatformObject.h"
#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/String.h"

namespace platform::elemfound {

class DataElementBase : public GPValue, public IDataElement {
public:
    ULONG AddRef() override;
    ULONG Release() override;

    // IGPValue: the text is the catalog path.
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IDataElement
    HRESULT get_Type(BSTR* type) override;
    HRESULT get_CatalogPath(BSTR* path) override;
    HRESULT put_CatalogPath(BSTR path) override;
    HRESULT get_Children(IArray** children) override;
    HRESULT putref_Children(IArray* children) override;
    HRESULT GetExtension(BSTR* extension) override;

    // Stream: the value base's part, then the catalog path (String form).
    // XML: the type, the base's "IsEmpty", then the text "CatalogPath".
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: the catalog path and the base's part; the children are not
    // copied. Another element kind gives E_INVALIDARG.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

protected:
    // The element's class, its data type's class and its type text (also
    // its XML type).
    DataElementBase(REFCLSID elementClass, REFCLSID dataTypeClass, const wchar_t* typeText) noexcept;
    ~DataElementBase() override;

    // The query of a class that answers Entries..., IUnknown as IGPValue.
    template <class... Entries, class Self>
    static HRESULT Lookup(Self* self, REFIID riid, void** ppv)
    {
        if (!ppv)
            return E_POINTER;
        IUnknown* found = riid == IUnknown::iid ? static_cast<IGPValue*>(self)
                                                : ::platform::FindInterfaceEntry<Entries...>(self, riid);
        *ppv = found;
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }

    // Whether the other object is an element of the same class.
    bool SameClass(IUnknown* other) const;

private:
    volatile LONG refs_ = 1;
    const wchar_t* typeText_;
    String path_;
    ComPtr<IArray> children_;
};

} // namespace platform::elemfound
