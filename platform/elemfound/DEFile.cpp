// The plain file element as a platform class: a value on the GPValue base
// whose text is its catalog path.
//
// Stream form: the base's part, then the catalog path, the name and the type
// name (String form). XML form: type "DEFile", the base's "IsEmpty", then the
// texts "CatalogPath", "Name" and "Type".
#include "elemfound/DataElement.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"

#include <string_view>

namespace {

// The data element type (DEType), the file element's data type.
constexpr CLSID kDataElementType = MakeGuid("{7949875A-9A3F-4FB5-B4F3-388739153422}");
constexpr wchar_t kXmlType[] = L"DEFile";
constexpr wchar_t kPathElement[] = L"CatalogPath";
constexpr wchar_t kNameElement[] = L"Name";
constexpr wchar_t kTypeElement[] = L"Type";

// The last name of a catalog path, after its last "\" or "/".
std::wstring_view LastName(std::wstring_view path) noexcept
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

HRESULT ReadXmlText(IXMLSerializeData* data, const wchar_t* name, String& text)
{
    LONG index = -1;
    BString element(name);
    if (data->FindElement(element.get(), &index) != S_OK)
        return S_FALSE;
    BString read;
    RETURN_IF_FAILED(data->ReadText(index, read.put()));
    text = read.view();
    return S_OK;
}

class DEFile final : public GPValue, public IDataElement, public IDEFile {
public:
    DEFile() noexcept : GPValue(CLSID_DEFile, kDataElementType) {}

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        IUnknown* found = riid == IUnknown::iid
                              ? static_cast<IGPValue*>(this)
                              : platform::FindInterfaceEntry<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                             platform::AnswerAs<IPersist, IPersistStream>,
                                                             IXMLSerialize, IDataElement, IDEFile>(this, riid);
        *ppv = found;
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG Release() override
    {
        const LONG count = InterlockedDecrement(&refs_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    // IGPValue: the text is the catalog path.
    HRESULT GetAsText(BSTR* text) override { return path_.CopyTo(text); }
    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        if (message)
            *message = nullptr;
        return put_CatalogPath(text);
    }

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return type_.CopyTo(type); }
    HRESULT put_Type(BSTR type) override { return Store(type_, type); }
    HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
    HRESULT put_Name(BSTR name) override { return Store(name_, name); }
    HRESULT get_CatalogPath(BSTR* path) override { return path_.CopyTo(path); }
    HRESULT put_CatalogPath(BSTR path) override
    {
        RETURN_IF_FAILED(Store(path_, path));
        SetModified();
        return S_OK;
    }
    HRESULT get_Children(IArray** children) override { return children_.copy_to(children); }
    HRESULT putref_Children(IArray* children) override
    {
        children_ = ComPtr<IArray>(children);
        return S_OK;
    }
    HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) override { return Flag(expandedChildren_, expanded); }
    HRESULT put_ChildrenExpanded(VARIANT_BOOL expanded) override { return SetFlag(expandedChildren_, expanded); }
    HRESULT get_MetadataRetrieved(VARIANT_BOOL* retrieved) override { return Flag(metadata_, retrieved); }
    HRESULT put_MetadataRetrieved(VARIANT_BOOL retrieved) override { return SetFlag(metadata_, retrieved); }
    HRESULT get_FullPropsRetrieved(VARIANT_BOOL* retrieved) override { return Flag(fullProps_, retrieved); }
    HRESULT put_FullPropsRetrieved(VARIANT_BOOL retrieved) override { return SetFlag(fullProps_, retrieved); }
    HRESULT GetPath(BSTR* path) override
    {
        const std::wstring_view all = path_.view();
        return CopyToBstr(all.substr(0, all.size() - std::min(all.size(), LastName(all).size() + 1)), path);
    }
    HRESULT GetFile(BSTR* file) override { return CopyToBstr(LastName(path_.view()), file); }
    HRESULT GetBaseName(BSTR* baseName) override
    {
        const std::wstring_view file = LastName(path_.view());
        return CopyToBstr(file.substr(0, file.find_last_of(L'.')), baseName);
    }
    HRESULT GetExtension(BSTR* extension) override
    {
        const std::wstring_view file = LastName(path_.view());
        const std::size_t point = file.find_last_of(L'.');
        return CopyToBstr(point == std::wstring_view::npos ? std::wstring_view() : file.substr(point + 1), extension);
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_FAILED(GPValue::Load(stream));
        String path;
        String name;
        String type;
        RETURN_HR_IF(E_FAIL, FAILED(path.Read(stream)) || FAILED(name.Read(stream)) || FAILED(type.Read(stream)));
        path_ = std::move(path);
        name_ = std::move(name);
        type_ = std::move(type);
        return LoadComplete();
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
        RETURN_HR_IF(E_FAIL, FAILED(path_.Write(stream)) || FAILED(name_.Write(stream)) || FAILED(type_.Write(stream)));
        return SaveComplete(clearDirty);
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(kXmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            RETURN_IF_FAILED(data->AddText(BString(kPathElement).get(), BString(path_.view()).get()));
            RETURN_IF_FAILED(data->AddText(BString(kNameElement).get(), BString(name_.view()).get()));
            return data->AddText(BString(kTypeElement).get(), BString(type_.view()).get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        return kavo::Boundary([&]() -> HRESULT {
            String path;
            String name;
            String type;
            RETURN_IF_FAILED(ReadXmlText(data, kPathElement, path));
            RETURN_IF_FAILED(ReadXmlText(data, kNameElement, name));
            RETURN_IF_FAILED(ReadXmlText(data, kTypeElement, type));
            path_ = std::move(path);
            name_ = std::move(name);
            type_ = std::move(type);
            return S_OK;
        });
    }

    // IClone: the texts and the base's part; the children are not copied.
    HRESULT Assign(IClone* source) override
    {
        auto element = QueryAs<IDataElement>(source);
        RETURN_HR_IF_NULL(source ? E_INVALIDARG : E_POINTER, element);
        BString path;
        BString name;
        BString type;
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        RETURN_IF_FAILED(element->get_Name(name.put()));
        RETURN_IF_FAILED(element->get_Type(type.put()));
        RETURN_IF_FAILED(GPValue::Assign(source));
        return kavo::Boundary([&] {
            path_ = path.view();
            name_ = name.view();
            type_ = type.view();
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_FAILED(GPValue::IsEqual(other, equal));
        if (!*equal)
            return S_OK;
        *equal = VARIANT_FALSE;
        auto element = QueryAs<IDataElement>(other);
        BString path;
        if (element && SUCCEEDED(element->get_CatalogPath(path.put())) && path_ == path.view())
            *equal = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = IsSameObject(other, static_cast<IGPValue*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~DEFile() override = default;

    static HRESULT Store(String& member, BSTR text)
    {
        return kavo::Boundary([&] {
            member = String::FromBSTR(text);
            return S_OK;
        });
    }
    static HRESULT Flag(VARIANT_BOOL member, VARIANT_BOOL* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = member;
        return S_OK;
    }
    static HRESULT SetFlag(VARIANT_BOOL& member, VARIANT_BOOL value)
    {
        member = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    volatile LONG refs_ = 1;
    String path_;
    String name_;
    String type_;
    ComPtr<IArray> children_;
    VARIANT_BOOL expandedChildren_ = VARIANT_FALSE;
    VARIANT_BOOL metadata_ = VARIANT_FALSE;
    VARIANT_BOOL fullProps_ = VARIANT_FALSE;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFile, &platform::CreatePlatformObject<DEFile>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_DEFile));

} // namespace
