// The definitions of layers, groups and standalone tables that layer
// documents and project maps hold, with their data sources, and the making
// of the map engine's live objects over them.
#include "docmodel/LayerDocument.h"
#include "MemberParts.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IXMLSerialize.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/StringArrayObject.h"

#include <string>
#include <vector>

namespace {

using PathList = std::vector<std::wstring>;

// The XML type of a member definition's text, by its kind.
constexpr const wchar_t* kMemberXmlTypes[] = {L"CIMFeatureLayer", L"CIMGroupLayer", L"CIMStandaloneTable"};

// Serves the put_ methods. The length comes from SysStringLen, so a NUL inside the text does not
// end it early; a null text has length 0 and leaves the member empty.
HRESULT StoreText(std::wstring& member, BSTR text)
{
    return kavo::Boundary([&] {
        member.assign(text ? text : L"", SysStringLen(text));
        return S_OK;
    });
}

// Builds a new array object, so a caller that changes what it gets leaves the member's own list
// alone. The array is handed over after the last Add has succeeded; on an earlier failure made
// releases it.
HRESULT ListToArray(const PathList& paths, IStringArray** array)
{
    CLEAR_OUT_OR_RETURN(array);
    ComPtr<IStringArray> made;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                      made.put_void()));
    for (const std::wstring& path : paths) {
        BString text(path);
        RETURN_IF_FAILED(made->Add(text.get()));
    }
    *array = made.detach();
    return S_OK;
}

// Replaces paths with the array's elements. The texts gather in a local list that is moved over at
// the end, so a failed element read leaves the earlier list as it was. A null array counts as zero
// elements and empties the list.
HRESULT ArrayToList(IStringArray* array, PathList& paths)
{
    return kavo::Boundary([&]() -> HRESULT {
        PathList read;
        LONG count = 0;
        if (array)
            RETURN_IF_FAILED(array->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            BString text;
            RETURN_IF_FAILED(array->get_Element(i, text.put()));
            read.emplace_back(text.view());
        }
        paths = std::move(read);
        return S_OK;
    });
}

// The data source of a layer or table: a connection fixed at construction, which may be null, and
// a binary reference name that can be changed later. CopyFrom gives the copy of a definition a
// source object of its own, so changing the name in one does not reach the other.
class CIMDataSource final : public platform::PlatformObject<ICIMDataSource> {
public:
    CIMDataSource(ComPtr<ICIMDataConnection> connection, std::wstring binaryReference)
        : connection_(std::move(connection)), binaryReference_(std::move(binaryReference))
    {
    }

    HRESULT get_DataConnection(ICIMDataConnection** connection) override
    {
        CLEAR_OUT_OR_RETURN(connection);
        // S_FALSE is a success code, so a caller has to compare with S_OK or look at the pointer
        // before using the connection.
        return connection_ ? connection_.copy_to(connection) : S_FALSE;
    }
    HRESULT get_BinaryReferenceName(BSTR* name) override { return CopyToBstr(binaryReference_, name); }
    HRESULT put_BinaryReferenceName(BSTR name) override { return StoreText(binaryReference_, name); }

    const ComPtr<ICIMDataConnection>& connection() const noexcept { return connection_; }
    const std::wstring& binaryReference() const noexcept { return binaryReference_; }

private:
    ~CIMDataSource() override = default;
    ComPtr<ICIMDataConnection> connection_;
    std::wstring binaryReference_;
};

// The layer face and the group face are answered only by the kinds that
// have them.
class CIMMemberDefinition final
    : public platform::PlatformObject<ICIMDefinition, ICIMSourcedDefinition, ICIMObject, ICIMGroupLayerDefinition,
                                      ICIMStandaloneTableDefinition, ICIMStandaloneTableContainer,
                                      ICIMDisplayTableDefinition, ICIMMemberList, IClone, IXMLSerialize> {
public:
    CIMMemberDefinition(CIMMemberKind kind, std::wstring name, std::wstring path, ComPtr<CIMDataSource> source)
        : kind_(kind), name_(std::move(name)), path_(std::move(path)), source_(std::move(source))
    {
    }

    // Narrows by kind what the class could answer. A table refuses ICIMObject, anything but a
    // group refuses ICIMGroupLayerDefinition, and anything but a table refuses
    // ICIMStandaloneTableDefinition. A group asked for ICIMStandaloneTableDefinition thus gets
    // E_NOINTERFACE and a null pointer although the class implements it. Requests for other
    // interfaces go to the base whatever the kind.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && ((riid == ICIMObject::iid && kind_ == CIMMemberKind::Table) ||
                    (riid == ICIMGroupLayerDefinition::iid && kind_ != CIMMemberKind::Group) ||
                    (riid == ICIMStandaloneTableDefinition::iid && kind_ != CIMMemberKind::Table))) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT put_Name(BSTR name) override { return StoreText(name_, name); }
    HRESULT get_URI(BSTR* path) override { return CopyToBstr(path_, path); }
    HRESULT put_URI(BSTR path) override { return StoreText(path_, path); }

    HRESULT get_DataSource(ICIMDataSource** source) override
    {
        CLEAR_OUT_OR_RETURN(source);
        // A group has no source and answers S_FALSE; SetMemberDefinitionParts relies on that code
        // to pass over it.
        return source_ ? QueryTo<ICIMDataSource>(source_, source) : S_FALSE;
    }
    HRESULT get_Kind(LONG* kind) override
    {
        RETURN_IF_NULL_OUT(kind);
        *kind = static_cast<LONG>(kind_);
        return S_OK;
    }

    HRESULT get_Layers(IStringArray** paths) override { return ListToArray(layers_, paths); }
    HRESULT put_Layers(IStringArray* paths) override { return ArrayToList(paths, layers_); }
    HRESULT get_StandaloneTables(IStringArray** paths) override { return ListToArray(tables_, paths); }
    HRESULT get_MemberURIs(IStringArray** paths) override
    {
        return kavo::Boundary([&] {
            // Layers come first and tables after them: layers m/2 and m/3 with table m/5 give m/2,
            // m/3, m/5.
            PathList held = layers_;
            held.insert(held.end(), tables_.begin(), tables_.end());
            return ListToArray(held, paths);
        });
    }
    HRESULT put_StandaloneTables(IStringArray* paths) override { return ArrayToList(paths, tables_); }
    // Writes the same list as put_StandaloneTables, so the later of the two calls wins.
    HRESULT put_TableURIs(IStringArray* paths) override { return ArrayToList(paths, tables_); }

    HRESULT get_FieldDescriptions(IArray** descriptions) override { return descriptions_.copy_to(descriptions); }
    HRESULT putref_FieldDescriptions(IArray* descriptions) override
    {
        descriptions_ = ComPtr<IArray>(descriptions);
        return S_OK;
    }
    HRESULT get_SelectionSetURI(BSTR* uri) override { return CopyToBstr(selectionSet_, uri); }

    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            // The copy starts as a bare object of the same kind and is filled by CopyFrom. made
            // holds it meanwhile, so an exception during copying releases it.
            auto made = ComPtr<CIMMemberDefinition>::attach(new CIMMemberDefinition(kind_, L"", L"", nullptr));
            made->CopyFrom(*this);
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        auto* other = Of(source);
        RETURN_HR_IF(E_INVALIDARG, !other);
        return kavo::Boundary([&] {
            // The kind is taken over with the rest, so from here on QueryInterface answers by the
            // source's kind.
            CopyFrom(*other);
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        // Of yields null for a null object or one without the expected interface, which then
        // compares as unequal and not as an error. Texts are compared with case and lists in
        // order, so the same layers in another order make two definitions unequal.
        const auto* that = Of(other);
        *equal = that && that->kind_ == kind_ && that->name_ == name_ && that->path_ == path_ &&
                         that->layers_ == layers_ && that->tables_ == tables_ &&
                         that->selectionSet_ == selectionSet_ && SameSource(*that)
                     ? VARIANT_TRUE
                     : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = Of(other) == this ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IXMLSerialize: the member's kind, name, path and connection, as the
    // map functions take a definition's text.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            // kind_ is used as an index, so the values of CIMMemberKind have to keep the order of
            // kMemberXmlTypes; a kind of value 1 is written as CIMGroupLayer.
            RETURN_IF_FAILED(data->SetTypeName(BString(kMemberXmlTypes[static_cast<std::size_t>(kind_)]).get()));
            RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
            RETURN_IF_FAILED(data->AddText(BString(L"Name").get(), BString(name_).get()));
            RETURN_IF_FAILED(data->AddText(BString(L"URI").get(), BString(path_).get()));
            // A group, or a layer or table without a connection, is complete with its name and
            // URI.
            if (!source_ || !source_->connection())
                return S_OK;
            return data->AddObject(BString(L"DataConnection").get(), source_->connection().get());
        });
    }
    // The text form is written for the map; it is not read back.
    HRESULT Deserialize(IXMLSerializeData*) override { return E_NOTIMPL; }

    void SetChildren(PathList layers, PathList tables)
    {
        layers_ = std::move(layers);
        tables_ = std::move(tables);
    }
    void SetSelectionSet(std::wstring uri) { selectionSet_ = std::move(uri); }

private:
    ~CIMMemberDefinition() override = default;

    // The object behind a clone face, when it is of this class.
    static CIMMemberDefinition* Of(IClone* clone)
    {
        // The query for ICIMSourcedDefinition serves as the type test, and the cast depends on no
        // other class answering that interface. sourced gives its reference back on return, so the
        // result is good only while the caller holds clone.
        ComPtr<ICIMSourcedDefinition> sourced;
        if (!clone || FAILED(clone->QueryInterface(ICIMSourcedDefinition::iid, sourced.put_void())))
            return nullptr;
        return static_cast<CIMMemberDefinition*>(sourced.get());
    }
    // Compares what the sources point at, not the objects: first the binary reference name, then
    // the workspace path and dataset text of the connections. Two missing sources, or two missing
    // connections, match; a missing one does not match a present one.
    bool SameSource(const CIMMemberDefinition& other) const
    {
        if (!source_ || !other.source_)
            return !source_ && !other.source_;
        if (source_->binaryReference() != other.source_->binaryReference())
            return false;
        BString a, b, c, d;
        const auto& mine = source_->connection();
        const auto& theirs = other.source_->connection();
        if (!mine || !theirs)
            return !mine && !theirs;
        // A getter that fails makes the sources differ, since there is no text to compare.
        return SUCCEEDED(mine->get_WorkspacePath(a.put())) && SUCCEEDED(theirs->get_WorkspacePath(b.put())) &&
               SUCCEEDED(mine->get_Dataset(c.put())) && SUCCEEDED(theirs->get_Dataset(d.put())) &&
               a.view() == b.view() && c.view() == d.view();
    }
    void CopyFrom(const CIMMemberDefinition& other)
    {
        kind_ = other.kind_;
        name_ = other.name_;
        path_ = other.path_;
        layers_ = other.layers_;
        tables_ = other.tables_;
        selectionSet_ = other.selectionSet_;
        // The connection is a value the copies share; the binary reference
        // name is each copy's own.
        source_ = other.source_ ? ComPtr<CIMDataSource>::attach(new CIMDataSource(other.source_->connection(),
                                                                                  other.source_->binaryReference()))
                                : nullptr;
    }

    // Picks the interfaces QueryInterface answers and the XML type; after construction only
    // CopyFrom changes it.
    CIMMemberKind kind_;
    std::wstring name_;
    std::wstring path_;
    // Null for a group; a layer or table made by NewMemberDefinition has a source even when it has
    // no connection.
    ComPtr<CIMDataSource> source_;
    PathList layers_;
    PathList tables_;
    std::wstring selectionSet_;
    ComPtr<IArray> descriptions_;
};

} // namespace

namespace docmodel {

HRESULT NewMemberDefinition(CIMMemberKind kind, std::wstring_view name, std::wstring_view path,
                            ICIMDataConnection* connection, IUnknown** definition)
{
    CLEAR_OUT_OR_RETURN(definition);
    return kavo::Boundary([&] {
        ComPtr<CIMDataSource> source;
        // A connection passed for a group is dropped. A layer or table gets a source object even
        // for a null connection, so get_DataSource answers S_OK and the missing connection shows
        // one step later, as S_FALSE from get_DataConnection.
        if (kind != CIMMemberKind::Group)
            source = ComPtr<CIMDataSource>::attach(new CIMDataSource(ComPtr<ICIMDataConnection>(connection), L""));
        *definition = static_cast<ICIMDefinition*>(
            new CIMMemberDefinition(kind, std::wstring(name), std::wstring(path), std::move(source)));
        return S_OK;
    });
}

// The parts of a member definition a document reader fills after making it.
HRESULT SetMemberDefinitionParts(IUnknown* definition, const std::vector<std::wstring>& layers,
                                 const std::vector<std::wstring>& tables, std::wstring_view binaryReference,
                                 std::wstring_view selectionSet)
{
    ComPtr<ICIMSourcedDefinition> sourced;
    RETURN_HR_IF(E_INVALIDARG, !definition ||
                                   FAILED(definition->QueryInterface(ICIMSourcedDefinition::iid, sourced.put_void())));
    return kavo::Boundary([&]() -> HRESULT {
        auto* member = static_cast<CIMMemberDefinition*>(sourced.get());
        member->SetChildren(layers, tables);
        member->SetSelectionSet(std::wstring(selectionSet));
        ComPtr<ICIMDataSource> source;
        // An empty reference leaves the source's name unchanged, and a group, which answers
        // S_FALSE here, takes none.
        if (!binaryReference.empty() && sourced->get_DataSource(source.put()) == S_OK && source) {
            BString text(binaryReference);
            RETURN_IF_FAILED(source->put_BinaryReferenceName(text.get()));
        }
        return S_OK;
    });
}

// Creates a map engine object of the given class and sets it up over its definition and children.
// What goes in as selection depends on the class: BuildMember passes the selected ids of a member,
// BuildContents the elevation surfaces of a map. If Setup fails, made drops the object and the
// caller gets none.
HRESULT NewLiveObject(REFCLSID clsid, IUnknown* definition, IArray* children, IUnknown* selection,
                      IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    ComPtr<IMapEngineObjectSetup> made;
    RETURN_IF_FAILED(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IMapEngineObjectSetup::iid, made.put_void()));
    RETURN_IF_FAILED(made->Setup(definition, children, selection));
    return QueryTo<IUnknown>(made, object);
}

HRESULT ReadDocumentFile(std::wstring_view path, std::size_t limit, std::wstring& text)
{
    return kavo::Boundary([&]() -> HRESULT {
        // A file of the system only: no URL, no GDAL virtual path.
        RETURN_HR_IF(E_INVALIDARG, path.empty() || path.find(L"://") != std::wstring_view::npos ||
                                       path.find(L'\0') != std::wstring_view::npos ||
                                       kavo::StartsWithNoCase(path, L"/vsi"));
        std::string bytes;
        RETURN_IF_FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(path), limit, bytes));
        std::string_view body(bytes);
        // Drops a UTF-8 byte order mark, which would otherwise arrive as a character ahead of the
        // text; a file of 10 bytes with the mark has a body of 7.
        if (body.starts_with("\xEF\xBB\xBF"))
            body.remove_prefix(3);
        RETURN_HR_IF(E_FAIL, !WideFromUtf8(body, text));
        return S_OK;
    });
}

} // namespace docmodel
