// Workspace names, table names and feature class names.
#include "Persist.h"
#include "StorefoundObjects.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PropertySet.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "storefound/StorefoundTypes.h"

#include <string>
#include <type_traits>

namespace storefound {
namespace {

// Implements the storable names that stand for a workspace and for a table, feature class, raster
// or raster band in one, and opens the real objects from them. A workspace name finds its factory
// by ProgID and lets it open the path. A dataset name opens its workspace name first and then
// looks up its own name in the result. Both can be cloned, compared, streamed and written as XML,
// and loading fills locals before it changes members. MakeWorkspaceName and MakeDatasetName build
// names directly, while the registered classes serve creation by CLSID.
constexpr SHORT kVersion = 1;

// The length comes from the BSTR itself, so null characters inside the text are kept. A null BSTR
// gives an empty view. The view only borrows the text and must not outlive it.
std::wstring_view View(BSTR text) { return {text ? text : L"", text ? SysStringLen(text) : 0}; }

// Serves the text setters: the text is copied into the member, so the caller keeps its BSTR, and a
// null one stores an empty text.
HRESULT Store(std::wstring& member, BSTR text)
{
    return kavo::Boundary([&] {
        member = View(text);
        return S_OK;
    });
}

// Needs an Object with a default constructor, an IClone base and a CopyFrom method. The copy is
// handed out only after CopyFrom succeeds; otherwise the smart pointer releases the half-filled
// object.
template <class Object>
HRESULT CloneOf(const Object& source, IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<Object> made = ComPtr<Object>::attach(new Object);
        RETURN_IF_FAILED(made->CopyFrom(source));
        *copy = static_cast<IClone*>(made.detach());
        return S_OK;
    });
}

// Compares object identity, not contents, so a name and its fresh clone are not identical even
// though they are equal.
HRESULT Identical(IClone* self, IClone* other, VARIANT_BOOL* identical)
{
    RETURN_IF_NULL_OUT(identical);
    *identical = IsSameObject(self, other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The workspace name: the path (an in-memory workspace's name), the
// factory's registered name and the kind text.
class WorkspaceName final
    : public platform::PersistentObject<
          platform::PlatformObject<IWorkspaceName, IName, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_WorkspaceName>, platform::DirtyAnswer::Always, platform::SizeAnswer::None> {
public:
    // IWorkspaceName
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT put_PathName(BSTR path) override { return Store(path_, path); }
    HRESULT put_WorkspaceFactoryProgID(BSTR progId) override { return Store(progId_, progId); }
    HRESULT get_Category(BSTR* category) override { return BString(category_).copy_to(category); }
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override
    {
        CLEAR_OUT_OR_RETURN(factory);
        CLSID clsid{};
        // A ProgID that FindKindByProgId knows gives its class id directly. Only another one goes
        // through CLSIDFromProgID, whose failure is returned to the caller.
        if (const KindInfo* kind = FindKindByProgId(progId_))
            clsid = *kind->factory;
        else
            RETURN_IF_FAILED(CLSIDFromProgID(progId_.c_str(), &clsid));
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                reinterpret_cast<void**>(factory));
    }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        // The type is not stored: a factory is created for each call and asked. The call therefore
        // fails when the ProgID leads to no factory.
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(get_WorkspaceFactory(factory.put()));
        return factory->get_WorkspaceType(type);
    }
    // Builds a new property set on each call, so a caller's changes to it do not reach the name.
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IPropertySet> made;
            RETURN_IF_FAILED(CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                                              made.put_void()));
            // A name without a path gives a set without the DATABASE property, and still S_OK.
            if (!path_.empty())
                RETURN_IF_FAILED(made->SetProperty(BString(L"DATABASE").get(), Variant::FromString(path_).get()));
            *properties = made.detach();
            return S_OK;
        });
    }
    HRESULT get_WorkspaceFactoryProgID(BSTR* progId) override { return BString(progId_).copy_to(progId); }
    HRESULT put_Category(BSTR category) override { return Store(category_, category); }

    // IName: the name string is the path.
    HRESULT put_NameString(BSTR text) override { return Store(path_, text); }
    HRESULT get_NameString(BSTR* text) override { return BString(path_).copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(get_WorkspaceFactory(factory.put()));
        ComPtr<IWorkspace> workspace;
        // Only the path goes to the factory; the category plays no part in opening.
        RETURN_IF_FAILED(factory->OpenFromFile(BString(path_).get(), 0, workspace.put()));
        return QueryTo<IUnknown>(workspace, object);
    }

    // IPersistStream: version, path, registered name, kind text.
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_NULL_OUT(stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            // The version is read first because Save writes it first; the three texts follow in
            // Save's order.
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kVersion));
            std::wstring path, progId, category;
            // Reading stops at the first text that fails, and each such failure is reported as
            // E_FAIL whatever its own code was.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, path)) || FAILED(OxStreamReadText(stream, progId)) ||
                                     FAILED(OxStreamReadText(stream, category)));
            // The members change only after the last read, so a stream that ends early leaves the
            // name as it was.
            path_ = std::move(path);
            progId_ = std::move(progId);
            category_ = std::move(category);
            return S_OK;
        });
    }
    // The flag for clearing the dirty state is ignored: the class is declared with
    // DirtyAnswer::Always and has no dirty member to reset.
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_IF_NULL_OUT(stream);
        // Load depends on this order, so a field added or moved here needs the same change there.
        RETURN_IF_FAILED(OxStreamWrite(stream, kVersion));
        RETURN_IF_FAILED(OxStreamWriteText(stream, path_));
        RETURN_IF_FAILED(OxStreamWriteText(stream, progId_));
        return OxStreamWriteText(stream, category_);
    }

    // IXMLSerialize: type "WorkspaceName".
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        RETURN_IF_FAILED(XmlSetType(data, L"WorkspaceName"));
        // These element names have to match the ones Deserialize looks for.
        RETURN_IF_FAILED(XmlAddText(data, L"PathName", path_));
        RETURN_IF_FAILED(XmlAddText(data, L"WorkspaceFactoryProgID", progId_));
        return XmlAddText(data, L"Category", category_);
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            // The locals start empty and replace all three members at the end, so a text that is
            // not filled from the data ends up empty instead of keeping its old value.
            std::wstring path, progId, category;
            RETURN_IF_FAILED(XmlReadTextIf(data, L"PathName", path));
            RETURN_IF_FAILED(XmlReadTextIf(data, L"WorkspaceFactoryProgID", progId));
            RETURN_IF_FAILED(XmlReadTextIf(data, L"Category", category));
            path_ = std::move(path);
            progId_ = std::move(progId);
            category_ = std::move(category);
            return S_OK;
        });
    }

    // IClone
    HRESULT Clone(IClone** copy) override { return CloneOf(*this, copy); }
    HRESULT Assign(IClone* source) override
    {
        RETURN_IF_NULL_OUT(source);
        // Any implementation of IWorkspaceName can be the source, as it is read through that
        // interface alone. The members are set only after all three getters succeed.
        ComPtr<IWorkspaceName> other = QueryAs<IWorkspaceName>(source);
        RETURN_HR_IF(E_INVALIDARG, !other);
        BString path, progId, category;
        RETURN_IF_FAILED(other->get_PathName(path.put()));
        RETURN_IF_FAILED(other->get_WorkspaceFactoryProgID(progId.put()));
        RETURN_IF_FAILED(other->get_Category(category.put()));
        return kavo::Boundary([&] {
            path_ = path.view();
            progId_ = progId.view();
            category_ = category.view();
            return S_OK;
        });
    }
    // The same registered name (without regard to case) and path.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_IF_NULL_OUT(other);
        ComPtr<IWorkspaceName> name = QueryAs<IWorkspaceName>(other);
        // An object that is no workspace name is simply different: the answer is VARIANT_FALSE
        // with S_OK. A null one is an error instead.
        if (!name)
            return S_OK;
        // Only the ProgID is compared without regard to case. The path must match exactly, so
        // "C:\Data" and "c:\data" make two names unequal. The category is not compared.
        BString path, progId;
        RETURN_IF_FAILED(name->get_PathName(path.put()));
        RETURN_IF_FAILED(name->get_WorkspaceFactoryProgID(progId.put()));
        *equal = path.view() == path_ && kavo::EqualsNoCase(progId.view(), progId_) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        return Identical(static_cast<IClone*>(this), other, identical);
    }

    // The copying step of CloneOf, which calls it on a newly made object.
    HRESULT CopyFrom(const WorkspaceName& other)
    {
        path_ = other.path_;
        progId_ = other.progId_;
        category_ = other.category_;
        return S_OK;
    }

private:
    ~WorkspaceName() override = default;

    std::wstring path_;
    std::wstring progId_;
    std::wstring category_;
};

// A table name or a feature class name: the dataset's name within its
// workspace name's workspace.
constexpr const CLSID& ClassOfDatasetName(LONG type)
{
    // Evaluated at compile time, as its result is a template argument of DatasetName's base. A
    // type that is not listed falls to the table name's class, in step with MakeDatasetName.
    return type == kavoDTFeatureClass ? CLSID_FeatureClassName
           : type == kavoDTRasterDataset ? CLSID_RasterDatasetName
           : type == kavoDTRasterBand    ? CLSID_RasterBandName
                                         : CLSID_TableName;
}

// A feature class name's own face: it keeps no feature dataset, so the
// name of one is none.
struct FeatureClassNameFace : IFeatureClassName {
    HRESULT get_FeatureDatasetName(IDatasetName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return S_OK;
    }

protected:
    // Protected, so an object cannot be deleted through this face.
    ~FeatureClassNameFace() = default;
};

// A table's, a feature class's or a raster's name in its workspace; only a
// feature class's answers IFeatureClassName.
template <LONG Type>
class DatasetName final
    : public platform::PersistentObject<
          platform::PlatformObject<IDatasetName, IName, IClone, IPersistStream,
                                   platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize,
                                   std::conditional_t<Type == kavoDTFeatureClass, FeatureClassNameFace,
                                                      platform::AnswerAs<IName, IName>>>,
          platform::FixedClass<ClassOfDatasetName(Type)>, platform::DirtyAnswer::Always,
          platform::SizeAnswer::None> {
public:
    static constexpr bool FeatureClass = Type == kavoDTFeatureClass;
    static constexpr const wchar_t* kXmlType = FeatureClass                   ? L"FeatureClassName"
                                               : Type == kavoDTRasterDataset ? L"RasterDatasetName"
                                               : Type == kavoDTRasterBand    ? L"RasterBandName"
                                                                              : L"TableName";

    // IDatasetName
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT put_Name(BSTR name) override { return Store(name_, name); }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = Type;
        return S_OK;
    }
    HRESULT put_Category(BSTR category) override { return Store(category_, category); }
    HRESULT get_WorkspaceName(IWorkspaceName** workspaceName) override { return workspace_.copy_to(workspaceName); }
    HRESULT putref_WorkspaceName(IWorkspaceName* workspaceName) override
    {
        // The workspace name is shared with the caller, not copied, so later changes to it show
        // here. Clone and Assign make a copy instead.
        workspace_ = ComPtr<IWorkspaceName>(workspaceName);
        return S_OK;
    }
    HRESULT get_SubsetNames(IEnumDatasetName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        // A workspace without datasets of any type lists nothing.
        ComPtr<IWorkspace> none;
        RETURN_IF_FAILED(MakeWorkspace(WorkspaceKind::InMemory, std::wstring(), nullptr, none.put()));
        // The caller gets an enumerator to walk instead of a null pointer.
        return none->get_DatasetNames(kavoDTTable, names);
    }
    HRESULT get_Category(BSTR* category) override { return BString(category_).copy_to(category); }

    // IName: the name string is kept as given; Open opens the workspace and
    // the dataset in it.
    HRESULT put_NameString(BSTR text) override { return Store(nameString_, text); }
    HRESULT get_NameString(BSTR* text) override { return BString(nameString_).copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        // The workspace is opened through its name's IName face; without that face there is
        // nothing to open from, hence E_UNEXPECTED.
        ComPtr<IName> workspaceName = workspace_.query<IName>();
        RETURN_HR_IF(E_UNEXPECTED, !workspaceName);
        ComPtr<IUnknown> opened;
        // Decided at compile time for each dataset type. Both raster types return inside this
        // block, so the table path below serves tables and feature classes.
        if constexpr (Type == kavoDTRasterDataset || Type == kavoDTRasterBand) {
            // A memory workspace opens its own rasters; any other raster
            // opens through the raster core, not here.
            RETURN_IF_FAILED(workspaceName->Open(opened.put()));
            ComPtr<IRasterWorkspace> rasters = opened.query<IRasterWorkspace>();
            // The workspace itself did open here; it just has no rasters of its own to offer,
            // which is told apart from a failed opening by E_NOTIMPL.
            RETURN_HR_IF(E_NOTIMPL, !rasters);
            // The whole name is passed on, since OpenRasterBand parts the raster from the band
            // number itself.
            if constexpr (Type == kavoDTRasterBand)
                return kavo::Boundary([&] { return OpenRasterBand(rasters.get(), name_, object); });
            return rasters->OpenRasterDataset(BString(name_).get(), object);
        }
        RETURN_IF_FAILED(workspaceName->Open(opened.put()));
        ComPtr<IFeatureWorkspace> workspace = opened.query<IFeatureWorkspace>();
        RETURN_HR_IF(E_NOINTERFACE, !workspace);
        ComPtr<ITable> table;
        // Feature classes are opened by the same call as tables; the type only decides which face
        // is asked for afterwards.
        RETURN_IF_FAILED(workspace->OpenTable(BString(name_).get(), table.put()));
        // Asking for IFeatureClass makes the opening fail when the name leads to a table without
        // that interface. The pointer handed back through object is that interface.
        if (FeatureClass)
            return table->QueryInterface(IFeatureClass::iid, reinterpret_cast<void**>(object));
        return QueryTo<IUnknown>(table, object);
    }

    // IPersistStream: version, name, category, name string, workspace name
    // (a persisted workspace name object).
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_NULL_OUT(stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kVersion));
            std::wstring name, category, nameString;
            // The texts are read in the order Save writes them, and the tests stop at the first
            // failure.
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, name)) || FAILED(OxStreamReadText(stream, category)) ||
                                     FAILED(OxStreamReadText(stream, nameString)));
            ComPtr<IWorkspaceName> workspace;
            // The workspace name is a stored object of its own, with CLSID_WorkspaceName as the
            // one class listed for this place. It comes last in the stream.
            RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_WorkspaceName}, workspace));
            // Nothing above touches a member, so a failed load, even one that fails in the nested
            // workspace name, leaves this name unchanged.
            name_ = std::move(name);
            category_ = std::move(category);
            nameString_ = std::move(nameString);
            workspace_ = std::move(workspace);
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_NULL_OUT(stream);
        RETURN_IF_FAILED(OxStreamWrite(stream, kVersion));
        RETURN_IF_FAILED(OxStreamWriteText(stream, name_));
        RETURN_IF_FAILED(OxStreamWriteText(stream, category_));
        RETURN_IF_FAILED(OxStreamWriteText(stream, nameString_));
        // The flag is passed on to the workspace name; this object keeps no dirty state itself.
        return SaveObject(stream, workspace_.get(), clearDirty);
    }

    // IXMLSerialize: type "TableName" or "FeatureClassName".
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        RETURN_IF_FAILED(XmlSetType(data, kXmlType));
        RETURN_IF_FAILED(XmlAddText(data, L"Name", name_));
        RETURN_IF_FAILED(XmlAddText(data, L"Category", category_));
        RETURN_IF_FAILED(XmlAddText(data, L"NameString", nameString_));
        // Without a workspace name the element is left out, which Deserialize reads back as no
        // workspace name.
        return workspace_ ? data->AddObject(Lit(L"WorkspaceName"), workspace_.get()) : S_OK;
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring name, category, nameString;
            RETURN_IF_FAILED(XmlReadTextIf(data, L"Name", name));
            RETURN_IF_FAILED(XmlReadTextIf(data, L"Category", category));
            RETURN_IF_FAILED(XmlReadTextIf(data, L"NameString", nameString));
            ComPtr<IWorkspaceName> workspace;
            LONG index = -1;
            // Only S_OK counts as found. Any other answer, another success code included, leaves
            // the workspace name null, and it then replaces the one held before.
            if (data->FindElement(Lit(L"WorkspaceName"), &index) == S_OK) {
                BString typeNamespace;
                RETURN_IF_FAILED(data->GetTypeNamespace(typeNamespace.put()));
                ComPtr<IUnknown> object;
                RETURN_IF_FAILED(data->ReadObject(index, typeNamespace.get(), Lit(L"WorkspaceName"), object.put()));
                workspace = QueryAs<IWorkspaceName>(object.get());
                // An object of another kind fails the whole read, while a null object is taken as
                // no workspace name.
                RETURN_HR_IF(E_FAIL, object && !workspace);
            }
            // Members change only from here on, after each step that can return a failure.
            name_ = std::move(name);
            category_ = std::move(category);
            nameString_ = std::move(nameString);
            workspace_ = std::move(workspace);
            return S_OK;
        });
    }

    // IClone: the copy has its own copy of the workspace name.
    HRESULT Clone(IClone** copy) override { return CloneOf(*this, copy); }
    HRESULT Assign(IClone* source) override
    {
        RETURN_IF_NULL_OUT(source);
        ComPtr<IDatasetName> other = QueryAs<IDatasetName>(source);
        RETURN_HR_IF(E_INVALIDARG, !other);
        BString name, category, nameString;
        RETURN_IF_FAILED(other->get_Name(name.put()));
        RETURN_IF_FAILED(other->get_Category(category.put()));
        // The name string belongs to IName, not to IDatasetName, so a source without IName is
        // still accepted and gives an empty name string.
        if (ComPtr<IName> otherName = QueryAs<IName>(source))
            RETURN_IF_FAILED(otherName->get_NameString(nameString.put()));
        ComPtr<IWorkspaceName> workspace;
        RETURN_IF_FAILED(other->get_WorkspaceName(workspace.put()));
        ComPtr<IWorkspaceName> copied;
        // Copied so that later edits to the source's workspace name do not reach this one, and
        // copied before any member changes, so a failure here leaves the name as it was.
        RETURN_IF_FAILED(CopyOf(workspace.get(), copied, CopyPolicy::Refuse));
        return kavo::Boundary([&] {
            name_ = name.view();
            category_ = category.view();
            nameString_ = nameString.view();
            workspace_ = std::move(copied);
            return S_OK;
        });
    }
    // The same type, name (without regard to case) and equal workspace
    // names.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_IF_NULL_OUT(other);
        ComPtr<IDatasetName> name = QueryAs<IDatasetName>(other);
        if (!name)
            return S_OK;
        BString otherName;
        LONG type = 0;
        RETURN_IF_FAILED(name->get_Name(otherName.put()));
        RETURN_IF_FAILED(name->get_Type(&type));
        ComPtr<IWorkspaceName> workspace;
        RETURN_IF_FAILED(name->get_WorkspaceName(workspace.put()));
        // Type and name settle most differences without comparing the workspace names. Category
        // and name string are not compared at all.
        if (type != Type || !kavo::EqualsNoCase(otherName.view(), name_))
            return S_OK;
        // Two names without a workspace name are equal at this point; one with and one without are
        // not.
        if (!workspace_ || !workspace) {
            *equal = !workspace_ && !workspace ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        ComPtr<IClone> mine = workspace_.query<IClone>();
        ComPtr<IClone> theirs = workspace.query<IClone>();
        RETURN_HR_IF(E_UNEXPECTED, !mine || !theirs);
        // The workspace names decide for themselves. For WorkspaceName that means the exact path
        // and the ProgID without regard to case.
        return mine->IsEqual(theirs.get(), equal);
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        return Identical(static_cast<IClone*>(this), other, identical);
    }

    HRESULT CopyFrom(const DatasetName& other)
    {
        // Unlike the workspace name's CopyFrom, this one can fail, as the nested workspace name is
        // copied too; CloneOf then discards the new object.
        name_ = other.name_;
        category_ = other.category_;
        nameString_ = other.nameString_;
        return CopyOf(other.workspace_.get(), workspace_, CopyPolicy::Refuse);
    }

private:
    ~DatasetName() override = default;

    std::wstring name_;
    std::wstring category_;
    std::wstring nameString_;
    ComPtr<IWorkspaceName> workspace_;
};

// Runs once during static initialisation. In the lines that follow, each call stands before "&&
// all", so one failed registration does not keep the later ones from being tried.
const bool g_registered = [] {
    bool all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_WorkspaceName, &platform::CreatePlatformObject<WorkspaceName>));
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_TableName,
                                               &platform::CreatePlatformObject<DatasetName<kavoDTTable>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_FeatureClassName,
                                               &platform::CreatePlatformObject<DatasetName<kavoDTFeatureClass>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterDatasetName,
                                               &platform::CreatePlatformObject<DatasetName<kavoDTRasterDataset>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterBandName,
                                               &platform::CreatePlatformObject<DatasetName<kavoDTRasterBand>>)) &&
          all;
    // The names registered here and below are the type names that Serialize sets, so an element
    // can be matched to its class when it is read back.
    all = SUCCEEDED(RegisterXmlType(L"RasterDatasetName", CLSID_RasterDatasetName)) && all;
    all = SUCCEEDED(RegisterXmlType(L"RasterBandName", CLSID_RasterBandName)) && all;
    all = SUCCEEDED(RegisterXmlType(L"WorkspaceName", CLSID_WorkspaceName)) && all;
    all = SUCCEEDED(RegisterXmlType(L"TableName", CLSID_TableName)) && all;
    return SUCCEEDED(RegisterXmlType(L"FeatureClassName", CLSID_FeatureClassName)) && all;
}();

} // namespace

// Builds the name without going through its registered class. The result is handed out only after
// all three texts are set.
HRESULT MakeWorkspaceName(WorkspaceKind kind, std::wstring_view path, IWorkspaceName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<WorkspaceName> made = ComPtr<WorkspaceName>::attach(new WorkspaceName);
        const KindInfo& info = Info(kind);
        RETURN_IF_FAILED(made->put_PathName(BString(path).get()));
        RETURN_IF_FAILED(made->put_WorkspaceFactoryProgID(BString(info.progId).get()));
        std::wstring category = info.category;
        // For a memory workspace the path is its name, and it is added straight after the kind's
        // text with no separator put in here.
        if (IsMemoryKind(kind))
            category += path;
        RETURN_IF_FAILED(made->put_Category(BString(category).get()));
        *name = static_cast<IWorkspaceName*>(made.detach());
        return S_OK;
    });
}

// The name shares the given workspace name instead of copying it.
HRESULT MakeDatasetName(LONG type, std::wstring_view name, IWorkspaceName* workspaceName, IDatasetName** datasetName)
{
    CLEAR_OUT_OR_RETURN(datasetName);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IDatasetName> made;
        // The type is a template argument of DatasetName, so the run-time value has to be mapped
        // to one of four classes. A type that is not listed becomes a table name, and its get_Type
        // then answers kavoDTTable, not the value passed in.
        if (type == kavoDTFeatureClass)
            made = ComPtr<IDatasetName>::attach(new DatasetName<kavoDTFeatureClass>);
        else if (type == kavoDTRasterDataset)
            made = ComPtr<IDatasetName>::attach(new DatasetName<kavoDTRasterDataset>);
        else if (type == kavoDTRasterBand)
            made = ComPtr<IDatasetName>::attach(new DatasetName<kavoDTRasterBand>);
        else
            made = ComPtr<IDatasetName>::attach(new DatasetName<kavoDTTable>);
        RETURN_IF_FAILED(made->put_Name(BString(name).get()));
        RETURN_IF_FAILED(made->putref_WorkspaceName(workspaceName));
        *datasetName = made.detach();
        return S_OK;
    });
}

} // namespace storefound
