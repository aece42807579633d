// The plain file element and the map document element as platform
// classes: values on the GPValue base whose text is their catalog path.
//
// Their type texts are "DEFile" and "DEMapDocument". Stream form: the
// base's part, then the catalog path (String form). XML form: the type
// text as the type, the base's "IsEmpty", then the text "CatalogPath".
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"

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

struct FileKind {
    const CLSID* clsid;
    const wchar_t* xmlType;
    bool mapDocument;
};
constexpr FileKind kPlainFile{&CLSID_DEFile, L"DEFile", false};
constexpr FileKind kMapDocument{&CLSID_DEMapDocument, L"DEMapDocument", true};
constexpr wchar_t kPathElement[] = L"CatalogPath";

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

template <const FileKind& K>
class FileElement final : public GPValue, public IDataElement, public IDEFile, public IDEMapDocument {
public:
    FileElement() noexcept : GPValue(*K.clsid, CLSID_DEFileType) {}

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        IUnknown* found = riid == IUnknown::iid
                              ? static_cast<IGPValue*>(this)
                              : platform::FindInterfaceEntry<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                             platform::AnswerAs<IPersist, IPersistStream>,
                                                             IXMLSerialize, IDataElement, IDEFile>(this, riid);
        if (!found && K.mapDocument && riid == IDEMapDocument::iid)
            found = static_cast<IDEMapDocument*>(this);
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
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(K.xmlType, type); }
    HRESULT get_Name(BSTR* name) override
    {
        return CopyToBstr(name_.empty() ? LastName(path_.view()) : name_.view(), name);
    }
    HRESULT put_Name(BSTR name) override
    {
        return kavo::Boundary([&] {
            name_ = String::FromBSTR(name);
            return S_OK;
        });
    }
    HRESULT get_CatalogPath(BSTR* path) override { return path_.CopyTo(path); }
    HRESULT put_CatalogPath(BSTR path) override
    {
        return kavo::Boundary([&] {
            path_ = String::FromBSTR(path);
            SetModified();
            return S_OK;
        });
    }
    HRESULT get_Children(IArray** children) override { return children_.copy_to(children); }
    HRESULT putref_Children(IArray* children) override
    {
        children_ = ComPtr<IArray>(children);
        return S_OK;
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
        RETURN_FAIL_IF_FAILED(path.Read(stream));
        path_ = std::move(path);
        return LoadComplete();
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
        RETURN_FAIL_IF_FAILED(path_.Write(stream));
        return SaveComplete(clearDirty);
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(data->SetTypeName(BString(K.xmlType).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            return data->AddText(BString(kPathElement).get(), BString(path_.view()).get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        return kavo::Boundary([&]() -> HRESULT {
            String path;
            RETURN_IF_FAILED(ReadXmlText(data, kPathElement, path));
            path_ = std::move(path);
            return S_OK;
        });
    }

    // IClone: the catalog path and the base's part; the children are not
    // copied.
    HRESULT Assign(IClone* source) override
    {
        auto element = QueryAs<IDataElement>(source);
        RETURN_HR_IF_NULL(source ? E_INVALIDARG : E_POINTER, element);
        BString path;
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        RETURN_IF_FAILED(GPValue::Assign(source));
        return kavo::Boundary([&] {
            path_ = path.view();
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

private:
    ~FileElement() override = default;

    volatile LONG refs_ = 1;
    String path_;
    String name_;
    ComPtr<IArray> children_;
};

using DEFile = FileElement<kPlainFile>;
using DEMapDocument = FileElement<kMapDocument>;

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFile, &platform::CreatePlatformObject<DEFile>)) &&
    SUCCEEDED(RegisterXmlType(kPlainFile.xmlType, CLSID_DEFile)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEMapDocument, &platform::CreatePlatformObject<DEMapDocument>)) &&
    SUCCEEDED(RegisterXmlType(kMapDocument.xmlType, CLSID_DEMapDocument));

} // namespace
