// The name object of a data table's data type: the fixed texts of its
// kind, persisted by its name alone (stream: a 16-bit version (1) and the
// name; XML: the class's type with the name as "Name"), opening into a new
// data type of the kind's class. Supported from document version 4; nothing
// stands in below.
#pragma once

#include "com/errors.h"
#include "com/stream.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPName.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "server/Unknown.h"
#include "values/FixedDataTypeName.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPGraph.h"

namespace kavo {

template <class D, const DataTypeNameTexts& Texts, const CLSID& TypeClass>
class GPDataTableTypeNameBase : public Unknown,
                                public IName,
                                public FixedDataTypeName<Texts>,
                                public IGPDataTypeName,
                                public IGPDataTableTypeName,
                                public IXMLSerialize,
                                public IPersistStream,
                                public IDocumentVersionSupport {
public:
    // IName: the name string is the kind's name; setting it changes nothing.
    HRESULT put_NameString(BSTR) override { return S_OK; }
    HRESULT get_NameString(BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        return CopyToBstr(Texts.name, text);
    }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        ComPtr<IUnknown> type;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(TypeClass, type)) || !type);
        *object = type.detach();
        return S_OK;
    }

    HRESULT IsDirty() override { return S_FALSE; }
    // A stored name of another kind is refused.
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        String name;
        RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
        RETURN_HR_IF(E_FAIL, FAILED(name.Read(stream)) || !name.EqualsNoCase(Texts.name));
        return S_OK;
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
        return String(Texts.name).Write(stream);
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override
    {
        RETURN_IF_NULL_OUT(size);
        size->QuadPart = 0;
        return S_OK;
    }

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        RETURN_IF_FAILED(SetXmlType(data, D::Identity.name));
        return data->AddText(BString(kNameElement).get(), BString(Texts.name).get());
    }
    // An absent name is the kind's; another kind's name is refused.
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        LONG index = -1;
        if (data->FindElement(BString(kNameElement).get(), &index) != S_OK)
            return S_OK;
        BString name;
        RETURN_IF_FAILED(data->ReadText(index, name.put()));
        return String(name.view()).EqualsNoCase(Texts.name) ? S_OK : E_FAIL;
    }

    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override
    {
        return SupportedFromVersion(kSupportedFrom, version, supported);
    }
    HRESULT ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement) override
    {
        CLEAR_OUT_OR_RETURN(replacement);
        return S_OK;
    }

protected:
    explicit GPDataTableTypeNameBase(IUnknown* outer) : Unknown(outer) {}
    ~GPDataTableTypeNameBase() override = default;

private:
    static constexpr SHORT kStreamVersion = 1;
    static constexpr kavoTerrixVersion kSupportedFrom = 4;
    static constexpr wchar_t kNameElement[] = L"Name";
};

} // namespace kavo
