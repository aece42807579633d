// The data type name object, a platform class created by class identifier:
// the name, display name, description and category of a data type, and the
// data type factory that opens it into the data type object. It keeps
// itself by the data type's name: the stream form is a 16-bit version (1)
// and the name as a foundation string; the XML form is the type
// "GPDataTypeName" with the text child "Name". XML readers create it for
// that type.
#include "elemfound/GPDataType.h"
#include "elemfound/GPName.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "elemfound/IGPDataTypeFactory.h"

namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kXmlType[] = L"GPDataTypeName";
constexpr wchar_t kNameElement[] = L"Name";

// IUnknown is answered by the IGPName part.
class GPDataTypeName final
    : public platform::PersistentObject<
          platform::PlatformObject<IGPName, IName, IGPDataTypeName, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_GPDataTypeName>, platform::DirtyAnswer::Never, platform::SizeAnswer::Own> {
public:
    // IName: the name string is the data type's name.
    HRESULT put_NameString(BSTR text) override { return put_Name(text); }
    HRESULT get_NameString(BSTR* text) override { return name_.copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        ComPtr<IUnknown> factory;
        RETURN_IF_FAILED(get_Factory(factory.put()));
        ComPtr<IGPDataTypeFactory> types = QueryAs<IGPDataTypeFactory>(factory.get());
        RETURN_HR_IF_NULL(E_FAIL, types);
        ComPtr<IGPDataType> type;
        RETURN_IF_FAILED(types->GetDataType(name_.get(), type.put()));
        RETURN_HR_IF_NULL(E_FAIL, type);
        return QueryTo<IUnknown>(type, object);
    }

    // IGPName
    HRESULT get_Name(BSTR* name) override { return name_.copy_to(name); }
    HRESULT put_Name(BSTR name) override { return Store(name, name_); }
    HRESULT get_DisplayName(BSTR* name) override { return displayName_.copy_to(name); }
    HRESULT put_DisplayName(BSTR name) override { return Store(name, displayName_); }
    HRESULT get_Description(BSTR* description) override { return description_.copy_to(description); }
    HRESULT put_Description(BSTR description) override { return Store(description, description_); }
    HRESULT get_Category(BSTR* category) override { return category_.copy_to(category); }
    HRESULT put_Category(BSTR category) override { return Store(category, category_); }
    // The factory given, or else the calling thread's data type factory.
    HRESULT get_Factory(IUnknown** factory) override
    {
        CLEAR_OUT_OR_RETURN(factory);
        if (factory_)
            return factory_.copy_to(factory);
        return OxCreateInstance(CLSID_GPDataTypeFactory, nullptr, CLSCTX_ALL, IUnknown::iid,
                                reinterpret_cast<void**>(factory));
    }
    HRESULT putref_Factory(IUnknown* factory) override
    {
        factory_ = ComPtr<IUnknown>(factory);
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_NULL_OUT(stream);
        SHORT version = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring name;
            RETURN_FAIL_IF_FAILED(OxStreamReadText(stream, name));
            name_ = BString(name);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_IF_NULL_OUT(stream);
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
        return kavo::Boundary([&] { return OxStreamWriteText(stream, name_.view()); });
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override
    {
        RETURN_IF_NULL_OUT(size);
        size->QuadPart = sizeof(SHORT) + sizeof(LONG) + 2ull * name_.length();
        return S_OK;
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            return data->AddText(BString(kNameElement).get(), BString(name_.view()).get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            LONG index = -1;
            RETURN_HR_IF(E_FAIL, data->FindElement(BString(kNameElement).get(), &index) != S_OK);
            BString text;
            RETURN_IF_FAILED(data->ReadText(index, text.put()));
            name_ = std::move(text);
            return S_OK;
        });
    }

private:
    ~GPDataTypeName() override = default;

    static HRESULT Store(BSTR text, BString& member) noexcept
    {
        return kavo::Boundary([&] {
            member = BString(BstrView(text));
            return S_OK;
        });
    }

    BString name_;
    BString displayName_;
    BString description_;
    BString category_;
    ComPtr<IUnknown> factory_;
};

// Makes the name object a platform class when the platform is loaded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPDataTypeName, &platform::CreatePlatformObject<GPDataTypeName>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_GPDataTypeName));

} // namespace
