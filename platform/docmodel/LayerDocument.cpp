// Layer documents and older layer files read from the platform's JSON form
// (docmodel/LayerDocument.h): the document with its definitions and binary
// references, the older object model's members, the reader of older layer
// files and the converter of their members into definitions.
#include "docmodel/LayerDocument.h"
#include "JsonTree.h"
#include "MemberParts.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/StringArrayObject.h"

#include <new>

#include <string>
#include <vector>

namespace docmodel {

namespace {

// Reads layer documents and older layer files from JSON text into COM objects, and converts older
// members into definitions. A text first becomes a JsonNode tree; a layer document is read
// straight from that tree, while an older member goes through a MemberSpec tree, from which
// LegacyMapMember objects or live members are built. LayerConverter walks such a member through
// its interface, children before parents, and numbers the definitions it makes. The children's
// definitions are kept only in the converter's context, so a caller who wants them must call
// GetContext before ConvertToDefinition.
struct KindWord {
    std::wstring_view word;
    CIMMemberKind kind;
};
// ReadKind compares these words exactly, case included: "group" is known, "Group" gives E_FAIL.
constexpr KindWord kKindWords[] = {
    {L"layer", CIMMemberKind::Layer},
    {L"group", CIMMemberKind::Group},
    {L"table", CIMMemberKind::Table},
};

// A local path: no URL, no GDAL virtual path, no NUL.
bool IsLocalDataPath(std::wstring_view path) noexcept
{
    // The one prefix test covers the whole family of GDAL virtual paths, such as /vsizip/ and
    // /vsicurl/. A drive path like C:\data\a.gdb passes, since its colon is not followed by two
    // slashes.
    return !path.empty() && path.find(L"://") == std::wstring_view::npos && !kavo::StartsWithNoCase(path, L"/vsi") &&
           path.find(L'\0') == std::wstring_view::npos;
}

// An absent list and an empty one both give S_OK with no texts, so a caller who must tell them
// apart has to look at the node itself. One item that is empty, no string or holds a NUL fails the
// whole list; texts then still holds the items before it.
HRESULT ReadTextList(const JsonNode* node, std::vector<std::wstring>& texts)
{
    texts.clear();
    if (!node)
        return S_OK;
    RETURN_HR_IF(E_FAIL, node->kind != JsonNode::Kind::Array);
    for (const JsonNode& item : node->items) {
        RETURN_HR_IF(E_FAIL, item.kind != JsonNode::Kind::String || item.text.empty() ||
                                 item.text.find(L'\0') != std::wstring::npos);
        texts.push_back(item.text);
    }
    return S_OK;
}

// The array goes to the caller only after the last Add succeeded; on an earlier failure made
// releases the partly filled one.
HRESULT NewStringArray(const std::vector<std::wstring>& texts, IStringArray** array)
{
    CLEAR_OUT_OR_RETURN(array);
    ComPtr<IStringArray> made;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                      made.put_void()));
    for (const std::wstring& text : texts) {
        BString copy(text);
        RETURN_IF_FAILED(made->Add(copy.get()));
    }
    *array = made.detach();
    return S_OK;
}

HRESULT NewArray(ComPtr<IArray>& array)
{
    return CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, array.put_void());
}

// Immutable once made: the text is set in the constructor and only read afterwards.
class CIMBinaryData final : public platform::PlatformObject<ICIMBinaryData> {
public:
    explicit CIMBinaryData(std::wstring text) : text_(std::move(text)) {}
    HRESULT get_Text(BSTR* text) override { return CopyToBstr(text_, text); }
    HRESULT get_Size(LONG* size) override
    {
        // The size counts wchar_t units, not bytes, and no terminator: the text "abcd" gives 4.
        RETURN_IF_NULL_OUT(size);
        *size = static_cast<LONG>(text_.size());
        return S_OK;
    }

private:
    ~CIMBinaryData() override = default;
    std::wstring text_;
};

// The data is kept as text and wrapped in a new CIMBinaryData at each get_Data, so two calls give
// two separate objects.
class CIMBinaryReference final : public platform::PlatformObject<ICIMBinaryReference> {
public:
    CIMBinaryReference(std::wstring uri, std::wstring data) : uri_(std::move(uri)), data_(std::move(data)) {}
    HRESULT get_URI(BSTR* name) override { return CopyToBstr(uri_, name); }
    HRESULT get_Data(IUnknown** data) override
    {
        CLEAR_OUT_OR_RETURN(data);
        // A reference written without "data" and one with an empty "data" look the same here: null
        // and S_FALSE.
        if (data_.empty())
            return S_FALSE;
        // A new object starts with one reference, as the attach calls elsewhere in these sources
        // rely on; here that reference goes straight to the caller.
        return kavo::Boundary([&] {
            *data = static_cast<ICIMBinaryData*>(new CIMBinaryData(data_));
            return S_OK;
        });
    }

private:
    ~CIMBinaryReference() override = default;
    std::wstring uri_;
    std::wstring data_;
};

// Filled by one call of Read before anyone else sees it; the getters then only read. A list the
// document does not have answers S_FALSE with null, while one written as [] answers S_OK with an
// empty array.
class CIMLayerDocument final : public platform::PlatformObject<ICIMLayerDocument> {
public:
    HRESULT get_Layers(IStringArray** paths) override { return Hand(hasLayers_, layers_, paths); }
    HRESULT get_Tables(IStringArray** paths) override { return Hand(hasTables_, tables_, paths); }
    HRESULT get_LayerDefinitions(IArray** definitions) override { return HandArray(layerDefinitions_, definitions); }
    HRESULT get_TableDefinitions(IArray** definitions) override { return HandArray(tableDefinitions_, definitions); }
    HRESULT get_BinaryReferences(IArray** references) override { return HandArray(binaryReferences_, references); }

    // Stores into the fields as it goes, so a failure leaves the object partly filled.
    // ReadLayerDocumentText then drops it and never hands it out.
    HRESULT Read(const JsonNode& root)
    {
        RETURN_HR_IF(E_FAIL, root.kind != JsonNode::Kind::Object);
        const JsonNode* layers = root.Find(L"layers");
        const JsonNode* tables = root.Find(L"tables");
        // Noted apart from the texts, because ReadTextList leaves layers_ equally empty for a
        // missing list and for [].
        hasLayers_ = layers != nullptr;
        hasTables_ = tables != nullptr;
        RETURN_IF_FAILED(ReadTextList(layers, layers_));
        RETURN_IF_FAILED(ReadTextList(tables, tables_));
        RETURN_IF_FAILED(ReadDefinitions(root.Find(L"layerDefinitions"), false, layerDefinitions_));
        RETURN_IF_FAILED(ReadDefinitions(root.Find(L"tableDefinitions"), true, tableDefinitions_));
        const JsonNode* references = root.Find(L"binaryReferences");
        // Without the member binaryReferences_ stays null, which HandArray answers with S_FALSE.
        if (references) {
            RETURN_HR_IF(E_FAIL, references->kind != JsonNode::Kind::Array);
            RETURN_IF_FAILED(NewArray(binaryReferences_));
            for (const JsonNode& item : references->items) {
                RETURN_HR_IF(E_FAIL, item.kind != JsonNode::Kind::Object);
                std::wstring uri, data;
                // TextMember gives S_FALSE for an absent member, so comparing with S_OK makes the
                // uri required.
                RETURN_HR_IF(E_FAIL, TextMember(item, L"uri", uri) != S_OK || uri.empty());
                // Here S_FALSE passes, because it is no failure code: "data" may be missing, but a
                // value that is no string still fails the document.
                RETURN_IF_FAILED(TextMember(item, L"data", data));
                auto reference = ComPtr<ICIMBinaryReference>::attach(new CIMBinaryReference(uri, data));
                RETURN_IF_FAILED(binaryReferences_->Add(reference.get()));
            }
        }
        return S_OK;
    }

private:
    ~CIMLayerDocument() override = default;

    // Builds a fresh string array at each call, so a caller who changes it does not change the
    // document.
    static HRESULT Hand(bool has, const std::vector<std::wstring>& texts, IStringArray** paths)
    {
        CLEAR_OUT_OR_RETURN(paths);
        return has ? NewStringArray(texts, paths) : S_FALSE;
    }
    // Hands out the document's own array, not a copy: what one caller adds to it, the next caller
    // sees.
    static HRESULT HandArray(const ComPtr<IArray>& array, IArray** out)
    {
        CLEAR_OUT_OR_RETURN(out);
        return array ? array.copy_to(out) : S_FALSE;
    }
    // Reads one definition list, tables telling which of the two. A missing list leaves
    // definitions null; one bad item fails the whole document.
    static HRESULT ReadDefinitions(const JsonNode* node, bool tables, ComPtr<IArray>& definitions)
    {
        if (!node)
            return S_OK;
        RETURN_HR_IF(E_FAIL, node->kind != JsonNode::Kind::Array);
        RETURN_IF_FAILED(NewArray(definitions));
        for (const JsonNode& item : node->items) {
            RETURN_HR_IF(E_FAIL, item.kind != JsonNode::Kind::Object);
            // Preset from the list, because ReadKind leaves kind alone when the item names none:
            // an item of "tableDefinitions" without "kind" is a table.
            CIMMemberKind kind = tables ? CIMMemberKind::Table : CIMMemberKind::Layer;
            RETURN_IF_FAILED(ReadKind(item, kind));
            // The kind must fit the list. A "layer" among the table definitions gives true !=
            // false and fails; a "group" among the layer definitions gives false != false and
            // passes.
            RETURN_HR_IF(E_FAIL, tables != (kind == CIMMemberKind::Table));
            std::wstring uri, name, binaryReference;
            RETURN_HR_IF(E_FAIL, TextMember(item, L"uri", uri) != S_OK || uri.empty());
            RETURN_HR_IF(E_FAIL, TextMember(item, L"name", name) != S_OK || name.empty());
            // Optional, unlike uri and name above: an absent reference passes as S_FALSE.
            RETURN_IF_FAILED(TextMember(item, L"binaryReference", binaryReference));
            ComPtr<ICIMDataConnection> connection;
            RETURN_IF_FAILED(ReadConnection(item, connection));
            std::vector<std::wstring> layers, subtables;
            RETURN_IF_FAILED(ReadTextList(item.Find(L"layers"), layers));
            RETURN_IF_FAILED(ReadTextList(item.Find(L"tables"), subtables));
            // Naming sublayers is for groups alone. An empty "layers" list passes for any kind,
            // and "tables" is not tied to a kind by this test.
            RETURN_HR_IF(E_FAIL, !layers.empty() && kind != CIMMemberKind::Group);
            ComPtr<IUnknown> definition;
            // The definition is created, completed with its parts and only then added, so the
            // array never holds one that lacks them.
            RETURN_IF_FAILED(NewMemberDefinition(kind, name, uri, connection.get(), definition.put()));
            RETURN_IF_FAILED(SetMemberDefinitionParts(definition.get(), layers, subtables, binaryReference, L""));
            RETURN_IF_FAILED(definitions->Add(definition.get()));
        }
        return S_OK;
    }

    // These two flags tell a missing list from an empty one; layers_ and tables_ alone cannot.
    bool hasLayers_ = false;
    bool hasTables_ = false;
    std::vector<std::wstring> layers_;
    std::vector<std::wstring> tables_;
    // Null in this and the next two arrays means that the document had no such member.
    ComPtr<IArray> layerDefinitions_;
    ComPtr<IArray> tableDefinitions_;
    ComPtr<IArray> binaryReferences_;
};

// A member of the older object model: a layer (or group) or a standalone
// table, with its children. Made from an older layer file, or made empty by
// the stored layer and table classes and loaded from a stream: one text in
// the stream text form holding the member's nested form.
class LegacyMapMember final
    : public platform::PersistentObject<
          platform::PlatformObject<ILegacyMapMember, ILegacyLayer, ILegacyStandaloneTable, IPersistStream,
                                   IStoredGroupLayer, IStoredGroupChildren, ILegacyMemberConnection>,
          platform::LeafClass, platform::DirtyAnswer::Never, platform::SizeAnswer::Measured> {
public:
    explicit LegacyMapMember(const MemberSpec& spec) { Take(spec); }
    // Makes an empty member for the stream. The kind is set already here because Load decides by
    // it which kinds it accepts.
    explicit LegacyMapMember(bool storedTable) : kind_(storedTable ? CIMMemberKind::Table : CIMMemberKind::Layer) {}

    // One C++ class carries the interfaces of all three kinds, and kind_ decides which of them it
    // answers. A stored layer starts as Layer and may become Group in Load, so a group's
    // interfaces can be had only after loading.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        const bool table = kind_ == CIMMemberKind::Table;
        // A table thus refuses ILegacyLayer, a layer or group refuses ILegacyStandaloneTable, and
        // only a group answers the two group interfaces. A null ppv skips this test and is left to
        // the base class.
        if (ppv && ((riid == ILegacyLayer::iid && table) || (riid == ILegacyStandaloneTable::iid && !table) ||
                    ((riid == IStoredGroupLayer::iid || riid == IStoredGroupChildren::iid) &&
                     kind_ != CIMMemberKind::Group))) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_Kind(LONG* kind) override
    {
        RETURN_IF_NULL_OUT(kind);
        *kind = static_cast<LONG>(kind_);
        return S_OK;
    }
    HRESULT get_Connection(ICIMDataConnection** connection) override
    {
        // A member without a connection gives null and S_FALSE, which is no failure:
        // LayerConverter goes on with a null connection.
        CLEAR_OUT_OR_RETURN(connection);
        return connection_ ? connection_.copy_to(connection) : S_FALSE;
    }
    HRESULT putref_Connection(ICIMDataConnection* connection) override
    {
        // This constructor takes a reference of its own, unlike attach; null removes the
        // connection. The change does not reach text_, which is what Save writes.
        connection_ = ComPtr<ICIMDataConnection>(connection);
        return S_OK;
    }
    HRESULT get_ChildCount(LONG* count) override
    {
        // Counts layers and tables together, while get_Count counts layers only. A group of two
        // layers and one table gives 3 here and 2 there; its table is child 2.
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(children_.size());
        return S_OK;
    }
    HRESULT get_Child(LONG index, ILegacyMapMember** child) override
    {
        CLEAR_OUT_OR_RETURN(child);
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= children_.size());
        return children_[static_cast<std::size_t>(index)].copy_to(child);
    }

    // IStoredGroupChildren: a stored group holds layers only.
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(layerCount_);
        return S_OK;
    }
    HRESULT get_Layer(LONG index, IUnknown** layer) override
    {
        CLEAR_OUT_OR_RETURN(layer);
        // Bounded by layerCount_ and not by the number of children, so an index that would reach a
        // table gives E_INVALIDARG.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= layerCount_);
        // Constructing child takes a further reference, which detach passes to the caller while
        // children_ keeps its own.
        ComPtr<IUnknown> child(children_[static_cast<std::size_t>(index)].get());
        *layer = child.detach();
        return S_OK;
    }

    // IPersistStream
    HRESULT GetClassID(CLSID* clsid) override
    {
        // A group answers with the layer class, for that class's Load accepts layers and groups
        // alike.
        RETURN_IF_NULL_OUT(clsid);
        *clsid = kind_ == CIMMemberKind::Table ? CLSID_StoredTable : CLSID_StoredLayer;
        return S_OK;
    }
    // Loads once, into an empty member of the class's kind: a layer class
    // takes a layer or group, the table class a table.
    HRESULT Load(IStream* stream) override
    {
        RETURN_IF_NULL_OUT(stream);
        // The name is tested as well as the text: a member built from a layer file has a name but
        // no stream text, and must not be loaded over either.
        RETURN_HR_IF(E_UNEXPECTED, !text_.empty() || !name_.empty());
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring text;
            RETURN_IF_FAILED(OxStreamReadText(stream, text));
            JsonNode root;
            RETURN_IF_FAILED(ReadJsonTree(text, root));
            const bool table = kind_ == CIMMemberKind::Table;
            MemberSpec spec;
            RETURN_IF_FAILED(ReadMemberSpec(root, table, spec));
            RETURN_HR_IF(E_FAIL, (spec.kind == CIMMemberKind::Table) != table);
            // Nothing is stored before this point, so a text that cannot be read or is of the
            // wrong kind leaves the member empty, and Load may be called again.
            Take(spec);
            text_ = std::move(text);
            return S_OK;
        });
    }
    // Writes back the text it was loaded from; a member of a layer file
    // has none (E_FAIL).
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_IF_NULL_OUT(stream);
        RETURN_HR_IF(E_FAIL, text_.empty());
        return OxStreamWriteText(stream, text_);
    }

private:
    ~LegacyMapMember() override = default;

    // Copies a spec into this object and builds the whole subtree, since each child's constructor
    // calls Take in turn. Children are appended, so the object must have none yet; the constructor
    // and the test at the start of Load see to that.
    void Take(const MemberSpec& spec)
    {
        kind_ = spec.kind;
        name_ = spec.name;
        connection_ = spec.connection;
        for (const MemberSpec& child : spec.layers)
            children_.push_back(ComPtr<ILegacyMapMember>::attach(new LegacyMapMember(child)));
        // Taken between the two loops, so that the children below layerCount_ are the layers and
        // those from there on the tables. Swapping the loops or moving this line would make
        // get_Layer hand out tables.
        layerCount_ = children_.size();
        for (const MemberSpec& child : spec.tables)
            children_.push_back(ComPtr<ILegacyMapMember>::attach(new LegacyMapMember(child)));
    }

    CIMMemberKind kind_ = CIMMemberKind::Layer;
    std::wstring name_;
    ComPtr<ICIMDataConnection> connection_;
    // Layers first, then tables, both in the order of the file.
    std::vector<ComPtr<ILegacyMapMember>> children_;
    // How many children at the front of children_ are layers.
    std::size_t layerCount_ = 0;
    // The text as loaded from a stream, kept for Save; empty in a member that was not loaded from
    // one.
    std::wstring text_;
};

// The new object's first reference belongs to made and is released on return, so the object lives
// on only through the one QueryInterface gives. Asking for an interface the empty layer refuses,
// such as ILegacyStandaloneTable, returns E_NOINTERFACE and destroys it.
HRESULT CreateStoredLayer(IUnknown* outer, REFIID riid, void** object)
{
    CLEAR_OUT_OR_RETURN(object);
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    // The nothrow form gives null when memory runs out, which the next line turns into
    // E_OUTOFMEMORY; no exception leaves through this plain function.
    ComPtr<ILegacyMapMember> made = ComPtr<ILegacyMapMember>::attach(new (std::nothrow) LegacyMapMember(false));
    RETURN_HR_IF(E_OUTOFMEMORY, !made);
    return made->QueryInterface(riid, object);
}

// Works as CreateStoredLayer does, but the member starts as a table, so its Load accepts nothing
// else.
HRESULT CreateStoredTable(IUnknown* outer, REFIID riid, void** object)
{
    CLEAR_OUT_OR_RETURN(object);
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    ComPtr<ILegacyMapMember> made = ComPtr<ILegacyMapMember>::attach(new (std::nothrow) LegacyMapMember(true));
    RETURN_HR_IF(E_OUTOFMEMORY, !made);
    return made->QueryInterface(riid, object);
}

// The file of a path into an older layer file: what stands before the
// separator after its first ".lyr"; the whole path when there is none. The
// file holds one member, so what follows names nothing further.
std::wstring_view FilePart(std::wstring_view path)
{
    // The bound leaves room for the four characters of the extension and the separator after it.
    // In "a.lyr\b" the match is at i = 1 and gives "a.lyr"; a plain "a.lyr" has no room for a
    // separator and comes back whole, as does a path with ".lyrx\". The result points into the
    // caller's text and must not outlive it.
    for (std::size_t i = 0; i + 5 <= path.size(); ++i)
        if (kavo::EqualsNoCase(path.substr(i, 4), kOlderLayerFileExtension) && (path[i + 4] == L'\\' || path[i + 4] == L'/'))
            return path.substr(0, i + 4);
    return path;
}

// Open reads the file and keeps its one member; get_Layer then hands out that same object at each
// call, and gives E_FAIL while no Open has succeeded.
class LayerFileReader final : public platform::PlatformObject<ILayerFileReader> {
public:
    HRESULT Open(BSTR path) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring text;
            // SysStringLen gives 0 for a null BSTR, so a null path is treated as an empty one.
            RETURN_IF_FAILED(ReadDocumentFile(FilePart(std::wstring_view(path ? path : L"", SysStringLen(path))),
                                              kMaxLayerDocumentBytes, text));
            ComPtr<IUnknown> layer;
            RETURN_IF_FAILED(ReadOlderLayerText(text, layer.put()));
            // Replaced only after the new file was read in full, so a failed Open keeps the layer
            // of an earlier one.
            layer_ = std::move(layer);
            return S_OK;
        });
    }
    HRESULT get_Layer(IUnknown** layer) override
    {
        CLEAR_OUT_OR_RETURN(layer);
        RETURN_HR_IF(E_FAIL, !layer_);
        return layer_.copy_to(layer);
    }

private:
    ~LayerFileReader() override = default;
    ComPtr<IUnknown> layer_;
};

// Shared by a converter and its caller: the converter fills the list, the caller reads it after
// the conversion.
class LayerConversionContext final : public platform::PlatformObject<ILayerConversionContext> {
public:
    HRESULT put_Option(VARIANT_BOOL option) override
    {
        option_ = option;
        return S_OK;
    }
    HRESULT get_AdditionalDefinitions(IArray** definitions) override
    {
        CLEAR_OUT_OR_RETURN(definitions);
        // A member without children adds nothing, so its conversion answers S_FALSE here, just as
        // when none has been started.
        LONG count = 0;
        if (!additional_ || FAILED(additional_->get_Count(&count)) || count == 0)
            return S_FALSE;
        return additional_.copy_to(definitions);
    }

    // Starts the list of a new conversion.
    HRESULT Begin()
    {
        // A new array instead of an emptied one: a caller still holding the list of the previous
        // conversion keeps its contents.
        additional_ = nullptr;
        return NewArray(additional_);
    }
    // Borrowed pointer, no reference added; null until Begin has succeeded.
    IArray* additional() const noexcept { return additional_.get(); }

private:
    ~LayerConversionContext() override = default;
    VARIANT_BOOL option_ = VARIANT_TRUE;
    ComPtr<IArray> additional_;
};

class LayerConverter final : public platform::PlatformObject<ILayerConverter> {
public:
    HRESULT GetContext(LONG, IUnknown** context) override
    {
        CLEAR_OUT_OR_RETURN(context);
        return kavo::Boundary([&] {
            // Made at the first request and kept, so later calls return the same context and
            // ConvertToDefinition knows that someone wants the children's definitions.
            if (!context_)
                context_ = ComPtr<LayerConversionContext>::attach(new LayerConversionContext());
            return QueryTo<IUnknown>(context_, context);
        });
    }
    HRESULT ConvertToDefinition(IUnknown* member, ICIMRepository*, BSTR, LONG, IUnknown** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        ComPtr<ILegacyMapMember> legacy;
        RETURN_HR_IF(E_INVALIDARG,
                     !member || FAILED(member->QueryInterface(ILegacyMapMember::iid, legacy.put_void())));
        return kavo::Boundary([&]() -> HRESULT {
            // Done once per conversion and not in Convert, which calls itself for each child and
            // would otherwise throw away what the children before it added.
            if (context_)
                RETURN_IF_FAILED(context_->Begin());
            return Convert(legacy.get(), definition);
        });
    }

private:
    ~LayerConverter() override = default;

    // The member's definition under a path of this converter's; each child
    // becomes a further definition of the context (when there is one)
    // before its parent names it.
    HRESULT Convert(ILegacyMapMember* member, IUnknown** definition)
    {
        BString name;
        LONG kindCode = 0;
        ComPtr<ICIMDataConnection> connection;
        RETURN_IF_FAILED(member->get_Name(name.put()));
        RETURN_IF_FAILED(member->get_Kind(&kindCode));
        // S_FALSE passes here and leaves connection null.
        RETURN_IF_FAILED(member->get_Connection(connection.put()));
        const auto kind = static_cast<CIMMemberKind>(kindCode);
        std::vector<std::wstring> layers, tables;
        LONG count = 0;
        RETURN_IF_FAILED(member->get_ChildCount(&count));
        // Children come first because the parent's definition needs their paths.
        for (LONG i = 0; i < count; ++i) {
            ComPtr<ILegacyMapMember> child;
            RETURN_IF_FAILED(member->get_Child(i, child.put()));
            ComPtr<IUnknown> converted;
            RETURN_IF_FAILED(Convert(child.get(), converted.put()));
            // The kind only sorts the path into one of two lists: a table into tables, a layer or
            // a group into layers.
            LONG childKind = 0;
            (void)child->get_Kind(&childKind);
            ComPtr<ICIMDefinition> named = QueryAs<ICIMDefinition>(converted.get());
            BString path;
            if (named)
                RETURN_IF_FAILED(named->get_URI(path.put()));
            (static_cast<CIMMemberKind>(childKind) == CIMMemberKind::Table ? tables : layers).emplace_back(path.view());
            // The root is not added here; it is returned to the caller instead. Without a context
            // the child's definition is released at the end of this turn and only its path
            // remains, in the parent.
            if (context_ && context_->additional())
                RETURN_IF_FAILED(context_->additional()->Add(converted.get()));
        }
        // Numbered after the children: for a group of two layers a new converter gives the layers
        // 1 and 2 and the group 3.
        const std::wstring path = L"CIMPATH=converted/definition" + std::to_wstring(++made_) + L".json";
        ComPtr<IUnknown> made;
        RETURN_IF_FAILED(NewMemberDefinition(kind, name.view(), path, connection.get(), made.put()));
        RETURN_IF_FAILED(SetMemberDefinitionParts(made.get(), layers, tables, L"", L""));
        *definition = made.detach();
        return S_OK;
    }

    // Null until GetContext is first called.
    ComPtr<LayerConversionContext> context_;
    // Not reset between conversions, so one converter does not reuse its paths: after a conversion
    // that made three, the next starts at 4. A second converter counts from 1 again.
    unsigned long made_ = 0;
};

// Runs while the program's static objects are initialised. The stored classes need functions of
// their own, since their constructor takes the kind as an argument.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LayerFileReader, &platform::CreatePlatformObject<LayerFileReader>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_LayerConverter, &platform::CreatePlatformObject<LayerConverter>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_StoredLayer, &CreateStoredLayer)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_StoredTable, &CreateStoredTable));

} // namespace

// Three results: S_OK with the kind set, S_FALSE with kind untouched when the object has no
// "kind", and E_FAIL for a word not in the table. Callers preset kind with their default for the
// second case.
HRESULT ReadKind(const JsonNode& object, CIMMemberKind& kind)
{
    std::wstring word;
    const HRESULT hr = TextMember(object, L"kind", word);
    if (hr != S_OK)
        return hr;
    for (const KindWord& known : kKindWords) {
        if (known.word == word) {
            kind = known.kind;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT ReadConnection(const JsonNode& object, ComPtr<ICIMDataConnection>& connection)
{
    // Cleared first, so that a missing "dataConnection" gives S_OK with null and not what the
    // caller passed in.
    connection = nullptr;
    const JsonNode* node = object.Find(L"dataConnection");
    if (!node)
        return S_OK;
    RETURN_HR_IF(E_FAIL, node->kind != JsonNode::Kind::Object);
    std::wstring workspace, dataset;
    // The workspace must be a local path; the dataset is a name within it and only has to be
    // non-empty.
    RETURN_HR_IF(E_FAIL, TextMember(*node, L"workspace", workspace) != S_OK || !IsLocalDataPath(workspace));
    RETURN_HR_IF(E_FAIL, TextMember(*node, L"dataset", dataset) != S_OK || dataset.empty());
    BString workspaceText(workspace);
    BString datasetText(dataset);
    RETURN_FAIL_IF_FAILED(CreateDataConnection(workspaceText.get(), datasetText.get(), connection.put()));
    return S_OK;
}

// Reads a member and, by calling itself, everything beneath it. One bad descendant fails the whole
// member, which may then be partly filled.
HRESULT ReadMemberSpec(const JsonNode& node, bool inTableList, MemberSpec& member)
{
    RETURN_HR_IF(E_FAIL, node.kind != JsonNode::Kind::Object);
    // Starts from a fresh spec, since the lists below are only appended to and absent members
    // leave their fields as they are.
    member = MemberSpec();
    member.kind = inTableList ? CIMMemberKind::Table : CIMMemberKind::Layer;
    RETURN_IF_FAILED(ReadKind(node, member.kind));
    // Refuses a table in a layer list, and a layer or group in a table list.
    RETURN_HR_IF(E_FAIL, inTableList != (member.kind == CIMMemberKind::Table));
    RETURN_HR_IF(E_FAIL, TextMember(node, L"name", member.name) != S_OK || member.name.empty());
    RETURN_IF_FAILED(TextMember(node, L"binaryReference", member.binaryReference));
    RETURN_IF_FAILED(TextMember(node, L"selectionSetURI", member.selectionSet));
    RETURN_IF_FAILED(ReadConnection(node, member.connection));
    if (const JsonNode* selection = node.Find(L"selection")) {
        RETURN_HR_IF(E_FAIL, selection->kind != JsonNode::Kind::Array);
        // Set even for an empty array, so that "selection": [] can be told from no selection at
        // all.
        member.hasSelection = true;
        for (const JsonNode& id : selection->items) {
            LONG value = 0;
            RETURN_IF_FAILED(LongOf(id, value));
            member.selection.push_back(value);
        }
    }
    // Runs the same steps for both lists; the flag goes down as inTableList and chooses the list
    // that takes the child.
    for (const auto& [list, tables] : {std::pair{L"layers", false}, std::pair{L"tables", true}}) {
        const JsonNode* children = node.Find(list);
        if (!children)
            continue;
        RETURN_HR_IF(E_FAIL, children->kind != JsonNode::Kind::Array);
        // A layer with "layers": [] passes, one with an entry there fails, and "tables" is allowed
        // for any kind.
        RETURN_HR_IF(E_FAIL, !tables && !children->items.empty() && member.kind != CIMMemberKind::Group);
        for (const JsonNode& child : children->items) {
            MemberSpec read;
            RETURN_IF_FAILED(ReadMemberSpec(child, tables, read));
            (tables ? member.tables : member.layers).push_back(std::move(read));
        }
    }
    return S_OK;
}

HRESULT ReadLayerDocumentText(std::wstring_view text, ICIMLayerDocument** document)
{
    CLEAR_OUT_OR_RETURN(document);
    return kavo::Boundary([&]() -> HRESULT {
        JsonNode root;
        RETURN_IF_FAILED(ReadJsonTree(text, root));
        // Holds the document until Read has succeeded; on failure it is released and the caller's
        // pointer stays null.
        auto made = ComPtr<CIMLayerDocument>::attach(new CIMLayerDocument());
        RETURN_IF_FAILED(made->Read(root));
        *document = made.detach();
        return S_OK;
    });
}

// The root object wraps the member under "layer" or "table", and that name decides which kinds are
// accepted.
HRESULT ReadOlderLayerText(std::wstring_view text, IUnknown** layer)
{
    CLEAR_OUT_OR_RETURN(layer);
    return kavo::Boundary([&]() -> HRESULT {
        JsonNode root;
        RETURN_IF_FAILED(ReadJsonTree(text, root));
        RETURN_HR_IF(E_FAIL, root.kind != JsonNode::Kind::Object);
        const JsonNode* asLayer = root.Find(L"layer");
        const JsonNode* asTable = root.Find(L"table");
        // Exactly one of the two must be there: both give true == true, neither gives false ==
        // false, and each fails.
        RETURN_HR_IF(E_FAIL, (asLayer != nullptr) == (asTable != nullptr));
        MemberSpec spec;
        RETURN_IF_FAILED(ReadMemberSpec(asLayer ? *asLayer : *asTable, asTable != nullptr, spec));
        *layer = static_cast<ILegacyMapMember*>(new LegacyMapMember(spec));
        return S_OK;
    });
}

namespace {

// Builds the live objects from the bottom up, because NewLiveObject takes the finished children
// together with the parent's definition.
HRESULT NewLiveMember(const MemberSpec& spec, IUnknown** member)
{
    ComPtr<IUnknown> definition;
    RETURN_IF_FAILED(NewMemberDefinition(spec.kind, spec.name, L"", spec.connection.get(), definition.put()));
    ComPtr<IArray> children;
    // A member without children passes a null array, not an empty one.
    if (!spec.layers.empty() || !spec.tables.empty()) {
        RETURN_IF_FAILED(
            CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, children.put_void()));
        // Layers before tables, the same order in which LegacyMapMember keeps its children.
        for (const auto* list : {&spec.layers, &spec.tables})
            for (const MemberSpec& child : *list) {
                ComPtr<IUnknown> made;
                RETURN_IF_FAILED(NewLiveMember(child, made.put()));
                RETURN_IF_FAILED(children->Add(made.get()));
            }
    }
    return NewLiveObject(CLSID_MapEngineMember, definition.get(), children.get(), nullptr, member);
}

} // namespace

// Here the root of the text is the member itself, without the "layer" or "table" wrapper of an
// older layer file, so the caller has to say through inTableList which kind is expected.
HRESULT NewLiveMemberFromText(std::wstring_view text, bool inTableList, IUnknown** member)
{
    CLEAR_OUT_OR_RETURN(member);
    return kavo::Boundary([&]() -> HRESULT {
        JsonNode root;
        RETURN_IF_FAILED(ReadJsonTree(text, root));
        MemberSpec spec;
        RETURN_IF_FAILED(ReadMemberSpec(root, inTableList, spec));
        RETURN_HR_IF(E_FAIL, (spec.kind == CIMMemberKind::Table) != inTableList);
        return NewLiveMember(spec, member);
    });
}

} // namespace docmodel
