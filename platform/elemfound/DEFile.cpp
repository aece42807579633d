// The plain file element, the map document element and the projection
// file element as platform classes: values on the GPValue base whose text
// is their catalog path. The projection file element also holds the
// spatial reference read from its file (kept in memory and copied with the
// element, not stored).
//
// Their type texts are "DEFile", "DEMapDocument" and "DEPrjFile". Stream form: the
// base's part, then the catalog path (String form). XML form: the type
// text as the type, the base's "IsEmpty", then the text "CatalogPath".
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"

#include "com/activation.h"
#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/ElementBase.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlConstants.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/String.h"

#include <string_view>

namespace {

struct FileKind {
    const CLSID* clsid;
    const wchar_t* xmlType;
    bool mapDocument;
    bool prjFile;
};
constexpr FileKind kPlainFile{&CLSID_DEFile, L"DEFile", false, false};
constexpr FileKind kMapDocument{&CLSID_DEMapDocument, L"DEMapDocument", true, false};
constexpr FileKind kPrjFile{&CLSID_DEPrjFile, L"DEPrjFile", false, true};
constexpr wchar_t kPathElement[] = L"CatalogPath";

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

constexpr platform::ElementNameRules kFileNames{.nameFromPath = true, .nameMarksChange = false};

template <const FileKind& K>
class FileElement final
    : public platform::ElementBase<kFileNames, GPValue,
                                   platform::Answers<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                     platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                                     IDataElement, IDEFile>,
                                   IDEFile, IDEMapDocument, IDEPrjFile> {
public:
    FileElement() noexcept : ElementBase(*K.clsid, CLSID_DEFileType) {}

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(K.xmlType, type); }
    HRESULT get_Children(IArray** children) override { return children_.copy_to(children); }
    HRESULT putref_Children(IArray* children) override
    {
        children_ = ComPtr<IArray>(children);
        return S_OK;
    }

    // Whether the element was filled with the file's full properties.
    HRESULT get_FullPropsRetrieved(VARIANT_BOOL* full) override
    {
        RETURN_IF_NULL_OUT(full);
        *full = fullProperties_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_FullPropsRetrieved(VARIANT_BOOL full) override
    {
        fullProperties_ = full != VARIANT_FALSE;
        return S_OK;
    }

    // IDEPrjFile
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        return spatialReference_.copy_to(spatialReference);
    }
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override
    {
        spatialReference_ = ComPtr<ISpatialReference>(spatialReference);
        return S_OK;
    }

    // IPersistStream
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_FAILED(GPValue::Load(stream));
        std::wstring path;
        RETURN_IF_FAILED(platform::ReadElementText(stream, path));
        path_ = std::move(path);
        return LoadComplete();
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
        RETURN_FAIL_IF_FAILED(String(path_).Write(stream));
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
            return data->AddText(BString(kPathElement).get(), BString(path_).get());
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        return kavo::Boundary([&]() -> HRESULT {
            String path;
            RETURN_IF_FAILED(ReadXmlText(data, kPathElement, path));
            path_ = std::move(path.str());
            return S_OK;
        });
    }

    // IClone: the catalog path, a projection file's spatial reference and
    // the base's part; the children are not copied.
    HRESULT Assign(IClone* source) override
    {
        auto element = QueryAs<IDataElement>(source);
        RETURN_HR_IF_NULL(source ? E_INVALIDARG : E_POINTER, element);
        BString path;
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        ComPtr<ISpatialReference> spatialReference;
        if (auto prj = QueryAs<IDEPrjFile>(source); prj && K.prjFile)
            RETURN_IF_FAILED(prj->get_SpatialReference(spatialReference.put()));
        RETURN_IF_FAILED(GPValue::Assign(source));
        return kavo::Boundary([&] {
            path_ = path.view();
            spatialReference_ = std::move(spatialReference);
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

    // The map document face and the projection file face, each for its
    // class only.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        if (K.mapDocument && riid == IDEMapDocument::iid)
            return static_cast<IDEMapDocument*>(this);
        if (K.prjFile && riid == IDEPrjFile::iid)
            return static_cast<IDEPrjFile*>(this);
        return nullptr;
    }
    std::wstring& ElementName() noexcept override { return name_; }
    std::wstring& ElementPath() noexcept override { return path_; }

    std::wstring path_;
    std::wstring name_;
    ComPtr<IArray> children_;
    ComPtr<ISpatialReference> spatialReference_;
    bool fullProperties_ = false;
};

using DEFile = FileElement<kPlainFile>;
using DEMapDocument = FileElement<kMapDocument>;
using DEPrjFile = FileElement<kPrjFile>;

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFile, &platform::CreatePlatformObject<DEFile>)) &&
    SUCCEEDED(RegisterXmlType(kPlainFile.xmlType, CLSID_DEFile)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEMapDocument, &platform::CreatePlatformObject<DEMapDocument>)) &&
    SUCCEEDED(RegisterXmlType(kMapDocument.xmlType, CLSID_DEMapDocument)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEPrjFile, &platform::CreatePlatformObject<DEPrjFile>)) &&
    SUCCEEDED(RegisterXmlType(kPrjFile.xmlType, CLSID_DEPrjFile));

} // namespace
