// The plain file element, the text file element, the folder element, the
// map document element and the projection file element as platform
// classes: values on the GPValue base whose text is their catalog path. The
// projection file element also holds the spatial reference read from its
// file (kept in memory and copied with the element, not stored).
//
// Their type texts are "DEFile", "DETextFile", "DEFolder", "DEMapDocument"
// and "DEPrjFile". Stream form: the base's part, then the catalog path
// (String form). XML form: the type text as the type, the base's
// "IsEmpty", then the text "CatalogPath". The name given, the children, the
// retrieval marks, the metadata and the full name live only in memory, and
// reading a stored form drops them.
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
#include "oxbase/CloneHelpers.h"
#include "oxbase/IName.h"
#include "oxbase/String.h"

#include <string_view>

namespace {

// Gives five catalog element classes one shared body: a constant table row for each class feeds
// the FileElement template, which takes its class ids, type text and extra interface from that
// row. The catalog path is the one value of its own that an element stores, so Save, Load,
// Serialize, Deserialize and IsEqual all work on path_ alongside the GPValue part. Everything else
// is held in memory, and ForgetMemoryState drops it whenever Load, Deserialize or Assign takes
// over another state. The registration at the end ties each class id to its creator and its XML
// type text.
struct FileKind {
    const CLSID* clsid;
    const wchar_t* xmlType;
    // Element classes may share a type class: the map document and projection file rows name
    // CLSID_DEFileType, as the plain file does.
    const CLSID* typeClass;
    // The three flags choose the extra interface that FaceByState hands out. No row sets more than
    // one, and the plain and text files set none.
    bool mapDocument;
    bool folder;
    bool prjFile;
};
constexpr FileKind kPlainFile{&CLSID_DEFile, L"DEFile", &CLSID_DEFileType, false, false, false};
constexpr FileKind kTextFile{&CLSID_DETextFile, L"DETextFile", &CLSID_DETextFileType, false, false, false};
constexpr FileKind kFolder{&CLSID_DEFolder, L"DEFolder", &CLSID_DEFolderType, false, true, false};
constexpr FileKind kMapDocument{&CLSID_DEMapDocument, L"DEMapDocument", &CLSID_DEFileType, true, false, false};
constexpr FileKind kPrjFile{&CLSID_DEPrjFile, L"DEPrjFile", &CLSID_DEFileType, false, false, true};
constexpr wchar_t kPathElement[] = L"CatalogPath";

// Returns S_FALSE and leaves text untouched when the element isn't found, also when the search
// itself fails. S_FALSE is a success code, so a caller using RETURN_IF_FAILED carries on with the
// text it had; only a failing ReadText stops it.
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

// K is a reference to a table row, so each row makes a separate class and the K tests are constant
// within it. Every instantiation inherits the map document, folder and projection file interfaces,
// but they are left out of the Answers list because FaceByState decides on them per class.
template <const FileKind& K>
class FileElement final
    : public platform::ElementBase<kFileNames, GPValue,
                                   platform::Answers<IGPValue, IGPDescribe, IClone, IPersistStream,
                                                     platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                                     IDataElement, IDataElementImpl, IDEFile, IMetadata>,
                                   IDataElementImpl, IDEFile, IDEMapDocument, IDEFolder, IDEPrjFile,
                                   platform::MetadataPart> {
public:
    FileElement() noexcept : ElementBase(*K.clsid, *K.typeClass) {}

    // IDataElement
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(K.xmlType, type); }
    HRESULT get_Children(IArray** children) override { return children_.copy_to(children); }
    HRESULT putref_Children(IArray* children) override
    {
        // Keeps the caller's array itself, not a copy, so later changes to that array show here
        // too. Children are in neither stored form, and SetModified isn't called.
        children_ = ComPtr<IArray>(children);
        return S_OK;
    }
    HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) override { return Mark(childrenExpanded_, expanded); }
    HRESULT put_ChildrenExpanded(VARIANT_BOOL expanded) override { return SetMark(childrenExpanded_, expanded); }
    // metadata_ is only the retrieval mark. The property set itself is reached through Metadata(),
    // and setting one doesn't touch the other here.
    HRESULT get_MetadataRetrieved(VARIANT_BOOL* retrieved) override { return Mark(metadata_, retrieved); }
    HRESULT put_MetadataRetrieved(VARIANT_BOOL retrieved) override { return SetMark(metadata_, retrieved); }
    HRESULT get_FullPropsRetrieved(VARIANT_BOOL* retrieved) override { return Mark(fullProps_, retrieved); }
    HRESULT put_FullPropsRetrieved(VARIANT_BOOL retrieved) override { return SetMark(fullProps_, retrieved); }

    // IDataElementImpl
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        // Having no full name is not an error: the caller gets S_FALSE and a cleared pointer, so a
        // success code alone doesn't promise a name.
        if (!fullName_)
            return S_FALSE;
        return fullName_.copy_to(name);
    }
    HRESULT putref_FullName(IName* name) override
    {
        fullName_ = ComPtr<IName>(name);
        return S_OK;
    }
    // The catalog path set without touching a name given before.
    HRESULT SetCatalogPath(BSTR path) override
    {
        // Copying the string can throw, so it runs inside the boundary, as in the other methods
        // that build strings. Unlike the marks and the children, the path is stored, hence
        // SetModified.
        return kavo::Boundary([&] {
            path_ = std::wstring(BstrView(path));
            SetModified();
            return S_OK;
        });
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
        // The path is read into a local first, so a failed read returns with path_ and the memory
        // state as they were. The order, base part and then path, must match Save.
        RETURN_IF_FAILED(platform::ReadElementText(stream, path));
        ForgetMemoryState();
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
            // Uses the same K.xmlType text that is registered for the class at the end, so the two
            // can't drift apart.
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
            // A missing CatalogPath passes as S_FALSE with path still empty, so the element loads
            // with an empty path instead of failing.
            RETURN_IF_FAILED(ReadXmlText(data, kPathElement, path));
            ForgetMemoryState();
            path_ = std::move(path.str());
            return S_OK;
        });
    }

    // IClone: the catalog path, the name given, the retrieval marks, a copy
    // of the metadata, a projection file's spatial reference and the base's
    // part; the children and the full name are not copied.
    HRESULT Assign(IClone* source) override
    {
        // All that is needed from the source is read into locals before this element changes. A
        // failed read therefore leaves it untouched, and assigning an element to itself doesn't
        // lose the path before it is read.
        auto element = QueryAs<IDataElement>(source);
        RETURN_HR_IF_NULL(source ? E_INVALIDARG : E_POINTER, element);
        BString path, name;
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        RETURN_IF_FAILED(element->get_Name(name.put()));
        ComPtr<IPropertySet> heldMetadata, metadataCopy;
        if (auto described = QueryAs<IMetadata>(source))
            RETURN_IF_FAILED(described->get_Metadata(heldMetadata.put()));
        RETURN_IF_FAILED(CopyOf(heldMetadata.get(), metadataCopy, CopyPolicy::Share));
        VARIANT_BOOL expanded = VARIANT_FALSE, metadata = VARIANT_FALSE, fullProps = VARIANT_FALSE;
        // A mark that can't be read counts as not set, whereas a failure to read the path, the
        // name or the metadata ends the whole assignment.
        if (FAILED(element->get_ChildrenExpanded(&expanded)))
            expanded = VARIANT_FALSE;
        if (FAILED(element->get_MetadataRetrieved(&metadata)))
            metadata = VARIANT_FALSE;
        if (FAILED(element->get_FullPropsRetrieved(&fullProps)))
            fullProps = VARIANT_FALSE;
        // Stays null unless both sides are projection files, so a plain file assigned from a
        // projection file takes no spatial reference.
        ComPtr<ISpatialReference> spatialReference;
        if (auto prj = QueryAs<IDEPrjFile>(source); prj && K.prjFile)
            RETURN_IF_FAILED(prj->get_SpatialReference(spatialReference.put()));
        RETURN_IF_FAILED(GPValue::Assign(source));
        return kavo::Boundary([&] {
            ForgetMemoryState();
            // Must be set before the name test below, which compares against the new path_. With
            // path C:\data\a.prj, the name "a.prj" leaves name_ empty, so the name goes on
            // following the path; the name "Survey" is kept as one given.
            path_ = path.view();
            // A name that is the path's last name was none given.
            if (name.view() != platform::LastNameOfPath(path_))
                name_ = name.view();
            Metadata() = std::move(metadataCopy);
            childrenExpanded_ = expanded != VARIANT_FALSE;
            metadata_ = metadata != VARIANT_FALSE;
            fullProps_ = fullProps != VARIANT_FALSE;
            spatialReference_ = std::move(spatialReference);
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        // The base decides first, and its "not equal" is final. After that only the path counts,
        // compared exactly: "C:\Data" and "c:\data" differ, while a different name, metadata or
        // spatial reference doesn't matter.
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
    // Private, so an element can't be a local variable or be deleted through this type; it ends
    // through the base's virtual destructor.
    ~FileElement() override = default;

    // The map document face, the folder marker and the projection file
    // face, each for its class only.
    IUnknown* FaceByState(REFIID riid) noexcept override
    {
        // The casts are needed because each interface is a separate base with its own address
        // within the object. A plain file asked for IDEFolder gets nullptr here, although the C++
        // class derives from it.
        if (K.mapDocument && riid == IDEMapDocument::iid)
            return static_cast<IDEMapDocument*>(this);
        if (K.folder && riid == IDEFolder::iid)
            return static_cast<IDEFolder*>(this);
        if (K.prjFile && riid == IDEPrjFile::iid)
            return static_cast<IDEPrjFile*>(this);
        return nullptr;
    }
    // What lives only in memory, dropped before another state is taken.
    void ForgetMemoryState() noexcept
    {
        // Leaves path_ alone; each caller sets it right afterwards. A new member that isn't stored
        // must be cleared here too, or it would outlive a Load.
        name_.clear();
        children_.reset();
        fullName_.reset();
        spatialReference_.reset();
        Metadata().reset();
        childrenExpanded_ = metadata_ = fullProps_ = false;
    }
    static HRESULT Mark(bool mark, VARIANT_BOOL* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = mark ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    static HRESULT SetMark(bool& mark, VARIANT_BOOL value)
    {
        // Any nonzero value sets the mark, so both 1 and VARIANT_TRUE (-1) count, and Mark always
        // hands back exactly VARIANT_TRUE or VARIANT_FALSE.
        mark = value != VARIANT_FALSE;
        return S_OK;
    }
    // These four overrides are how the base reaches the name and the path kept here. The setters
    // only store the text: setting the path doesn't clear a name given before.
    const std::wstring& ElementName() const noexcept override { return name_; }
    const std::wstring& ElementPath() const noexcept override { return path_; }
    void SetElementName(std::wstring_view name) override { name_.assign(name); }
    void SetElementPath(std::wstring_view path) override { path_.assign(path); }

    std::wstring path_;
    // Empty means no name was given.
    std::wstring name_;
    ComPtr<IArray> children_;
    ComPtr<IName> fullName_;
    ComPtr<ISpatialReference> spatialReference_;
    bool childrenExpanded_ = false;
    bool metadata_ = false;
    bool fullProps_ = false;
};

using DEFile = FileElement<kPlainFile>;
using DETextFile = FileElement<kTextFile>;
using DEFolder = FileElement<kFolder>;
using DEMapDocument = FileElement<kMapDocument>;
using DEPrjFile = FileElement<kPrjFile>;

// Runs during static initialization. The && chain stops at the first failure, so if registering
// DEFolder's class failed, its XML type and both classes after it would stay unregistered too.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFile, &platform::CreatePlatformObject<DEFile>)) &&
    SUCCEEDED(RegisterXmlType(kPlainFile.xmlType, CLSID_DEFile)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DETextFile, &platform::CreatePlatformObject<DETextFile>)) &&
    SUCCEEDED(RegisterXmlType(kTextFile.xmlType, CLSID_DETextFile)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEFolder, &platform::CreatePlatformObject<DEFolder>)) &&
    SUCCEEDED(RegisterXmlType(kFolder.xmlType, CLSID_DEFolder)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEMapDocument, &platform::CreatePlatformObject<DEMapDocument>)) &&
    SUCCEEDED(RegisterXmlType(kMapDocument.xmlType, CLSID_DEMapDocument)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_DEPrjFile, &platform::CreatePlatformObject<DEPrjFile>)) &&
    SUCCEEDED(RegisterXmlType(kPrjFile.xmlType, CLSID_DEPrjFile));

} // namespace
