// The project repository as a platform class: a project file read through
// the platform's JSON reader into its items, listed by kind; and the host's
// one project.
#include "docmodel/ProjectRepository.h"
#include "JsonTree.h"
#include "MemberParts.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/ElevationSurfaceSetup.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/MapTypes.h"
#include "docmodel/ProjectItems.h"
#include "docmodel/Repository.h"
#include "docmodel/ServiceConnections.h"
#include "oxbase/BString.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/JSONReader.h"
#include "oxbase/LongArray.h"
#include "oxbase/StringArrayObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// An elevation surface of a map: its name and its source layers'
// definitions.
struct SurfaceSpec {
    std::wstring name;
    // Made by ReadSourceLayer while the text is parsed; NewSurfaces later passes them to the
    // surface object.
    std::vector<ComPtr<IUnknown>> layers;
};

// What ReadItem gathers about one item and BuildContents later works from. The map fields are
// filled for maps only; a layout, report or catalog item keeps their defaults.
struct ItemFields {
    std::wstring name;
    std::wstring path;
    // The catalog type: "Map", "Layout", "Report" or a catalog item's own.
    std::wstring type;
    LONG kind = 0;
    LONG mapType = 0;
    LONG viewingMode = 0;
    LONG definitionCode = -1;
    // A map's members.
    std::vector<docmodel::MemberSpec> layers;
    std::vector<docmodel::MemberSpec> tables;
    std::vector<SurfaceSpec> surfaces;
};

// One item of the project, offered through two interfaces over the same fields, so get_Name and
// get_ItemName return the same text. The fields are const once the item is made, which lets a
// repository, its projects and its enumerators share item lists without a lock.
class CIMProjectItem final : public platform::PlatformObject<ICIMProjectItem, ICIMCatalogItem> {
public:
    explicit CIMProjectItem(ItemFields fields) : fields_(std::move(fields)) {}

    // ICIMCatalogItem
    HRESULT get_ItemPath(BSTR* path) override { return CopyToBstr(fields_.path, path); }
    HRESULT get_ItemType(BSTR* type) override { return CopyToBstr(fields_.type, type); }
    HRESULT get_ItemName(BSTR* name) override { return CopyToBstr(fields_.name, name); }

    HRESULT get_Name(BSTR* name) override { return CopyToBstr(fields_.name, name); }
    HRESULT get_Path(BSTR* path) override { return CopyToBstr(fields_.path, path); }
    HRESULT get_Kind(LONG* kind) override { return HandOut(fields_.kind, kind); }
    HRESULT get_MapType(LONG* type) override { return HandOut(fields_.mapType, type); }
    HRESULT get_ViewingMode(LONG* mode) override { return HandOut(fields_.viewingMode, mode); }
    HRESULT get_DefinitionCode(LONG* code) override { return HandOut(fields_.definitionCode, code); }

private:
    ~CIMProjectItem() override = default;
    static HRESULT HandOut(LONG value, LONG* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }
    const ItemFields fields_;

public:
    // The reference is valid as long as the item lives. BuildContents uses it to reach the members
    // and surfaces, which the item's interfaces do not hand out.
    const ItemFields& fields() const noexcept { return fields_; }
};

using ItemList = std::vector<ComPtr<ICIMProjectItem>>;

// Walks a list that GetItems filtered for it. The list is shared and const, so opening another
// project in the repository does not disturb a walk in progress; the position is all that changes.
class CIMProjectItemEnum final : public platform::PlatformObject<IEnumCIMProjectItem> {
public:
    explicit CIMProjectItemEnum(std::shared_ptr<const ItemList> items) : items_(std::move(items)) {}

    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT Next(ICIMProjectItem** item) override
    {
        RETURN_IF_NULL_OUT(item);
        *item = nullptr;
        // At the end the item stays null and the position is left alone, so further calls answer
        // S_FALSE again until Reset.
        if (next_ >= items_->size())
            return S_FALSE;
        return (*items_)[next_++].copy_to(item);
    }

private:
    ~CIMProjectItemEnum() override = default;
    std::shared_ptr<const ItemList> items_;
    std::size_t next_ = 0;
};

// Indexed access to the whole item list of a project, across all kinds. It shares the list with
// the repository and keeps it alive after the repository has moved on to another project.
class CIMCatalogItemList final : public platform::PlatformObject<ICIMCatalogItemList> {
public:
    explicit CIMCatalogItemList(std::shared_ptr<const ItemList> items) : items_(std::move(items)) {}

    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(items_->size());
        return S_OK;
    }
    HRESULT get_Item(LONG index, ICIMCatalogItem** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        // The sign is tested before the cast, since a negative LONG would turn into a huge size.
        // With three items, 0 to 2 pass, while -1 and 3 are refused.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= items_->size());
        return QueryTo<ICIMCatalogItem>((*items_)[static_cast<std::size_t>(index)], item);
    }

private:
    ~CIMCatalogItemList() override = default;
    std::shared_ptr<const ItemList> items_;
};

// A project's own item: four texts.
class ProjectItem final : public platform::PlatformObject<IProjectItem> {
public:
    HRESULT get_Key(BSTR* key) override { return Read(key_, key); }
    HRESULT put_Key(BSTR key) override { return Write(key_, key); }
    HRESULT get_Type(BSTR* type) override { return Read(type_, type); }
    HRESULT put_Type(BSTR type) override { return Write(type_, type); }
    HRESULT get_Title(BSTR* title) override { return Read(title_, title); }
    HRESULT put_Title(BSTR title) override { return Write(title_, title); }
    HRESULT get_Path(BSTR* path) override { return Read(path_, path); }
    HRESULT put_Path(BSTR path) override { return Write(path_, path); }

private:
    ~ProjectItem() override = default;
    // One item can be held by several project objects and callers at once, so reading and writing
    // a text both go through its lock. The lock covers one text at a time; a caller reading key
    // and path in two calls may see a change between them.
    HRESULT Read(const std::wstring& text, BSTR* out)
    {
        const std::lock_guard held(lock_);
        return CopyToBstr(text, out);
    }
    HRESULT Write(std::wstring& text, BSTR value)
    {
        return kavo::Boundary([&] {
            const std::lock_guard held(lock_);
            text.assign(BstrView(value));
            return S_OK;
        });
    }
    std::mutex lock_;
    std::wstring key_;
    std::wstring type_;
    std::wstring title_;
    std::wstring path_;
};

// The own items of a project, shared by its repository and the project
// objects it hands out.
struct ProjectItemStore {
    // Guards the list only; the texts of a ProjectItem are under that item's own lock.
    std::mutex lock;
    std::vector<ComPtr<IProjectItem>> items;
};

// The project object that get_Project hands out. It takes the item list, path and workspace as
// they stand at that moment, while the store of own items is shared: an item added through one
// project object shows up in the others made from the same opened project. Opening another project
// gives the repository a new store, and this object keeps the old one.
class CIMProject final : public platform::PlatformObject<ICIMProject, ICIMProjectItemList> {
public:
    CIMProject(std::shared_ptr<const ItemList> items, std::wstring path, std::wstring workspace,
               std::shared_ptr<ProjectItemStore> store)
        : items_(std::move(items)), path_(std::move(path)), workspace_(std::move(workspace)), store_(std::move(store))
    {
    }

    // Fills a new array from the store, so an item added later does not appear in an array already
    // handed out.
    HRESULT GetProjectItems(IArray** items) override
    {
        CLEAR_OUT_OR_RETURN(items);
        ComPtr<IArray> made;
        RETURN_IF_FAILED(
            CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, made.put_void()));
        const std::lock_guard held(store_->lock);
        for (const auto& item : store_->items)
            RETURN_IF_FAILED(made->Add(item.get()));
        *items = made.detach();
        return S_OK;
    }
    HRESULT AddProjectItem(IUnknown* item) override
    {
        // An object that does not answer IProjectItem is refused before the store is touched.
        // Duplicates are not looked for, so adding an item twice lists it twice.
        auto projectItem = QueryAs<IProjectItem>(item);
        RETURN_HR_IF(E_INVALIDARG, !projectItem);
        return kavo::Boundary([&] {
            const std::lock_guard held(store_->lock);
            store_->items.push_back(std::move(projectItem));
            return S_OK;
        });
    }

    HRESULT get_Path(BSTR* path) override { return CopyToBstr(path_, path); }
    HRESULT put_Path(BSTR path) override
    {
        return kavo::Boundary([&] {
            // Changes this project object only; the repository and other project objects keep
            // their own path. Null gives an empty path.
            path_.assign(path ? path : L"", SysStringLen(path));
            return S_OK;
        });
    }
    HRESULT get_Workspace(BSTR* workspace) override { return CopyToBstr(workspace_, workspace); }

    HRESULT get_Items(ICIMCatalogItemList** items) override
    {
        CLEAR_OUT_OR_RETURN(items);
        return kavo::Boundary([&] {
            *items = new CIMCatalogItemList(items_);
            return S_OK;
        });
    }

private:
    ~CIMProject() override = default;
    std::shared_ptr<const ItemList> items_;
    std::wstring path_;
    std::wstring workspace_;
    std::shared_ptr<ProjectItemStore> store_;
};

// --- Reading the project text ---------------------------------------------------------------

struct ItemGroup {
    std::wstring_view member;
    LONG kind;
};
// The top-level names whose arrays hold catalogued items, with the kind given to those items. The
// order here is the order of the final item list, and an entry's position also picks its list in
// ReadProjectText's groups.
constexpr ItemGroup kGroups[] = {
    {L"maps", kCIMItemKindMap},
    {L"layouts", kCIMItemKindLayout},
    {L"reports", kCIMItemKindReport},
    {L"items", kCIMItemKindCatalog},
};

// The catalog type of the items of a kind that does not name its own.
const wchar_t* TypeOfKind(LONG kind)
{
    switch (kind) {
    case kCIMItemKindMap:
        return L"Map";
    case kCIMItemKindLayout:
        return L"Layout";
    case kCIMItemKindReport:
        return L"Report";
    default:
        return L"";
    }
}

// Puts one of the reader's yes/no questions to it, passed as a member function pointer. A call
// that fails counts as no, so a loop waiting for the end of an object or array goes on to its next
// read and leaves it to that read to report the failure.
bool Answer(HRESULT (IJSONReader::*ask)(VARIANT_BOOL*), IJSONReader* reader)
{
    VARIANT_BOOL answer = VARIANT_FALSE;
    return SUCCEEDED((reader->*ask)(&answer)) && answer != VARIANT_FALSE;
}

// Looks at the next value without taking it. A failed peek comes back as kJSONNoValue, which the
// callers here refuse with E_FAIL because it is not a kind they accept.
JSONValueKind NextKind(IJSONReader* reader)
{
    JSONValueKind kind = kJSONNoValue;
    return SUCCEEDED(reader->PeekValueKind(&kind)) ? kind : kJSONNoValue;
}

// Moves past the value that comes next, whatever its kind.
HRESULT SkipValue(IJSONReader* reader)
{
    switch (NextKind(reader)) {
    case kJSONObject:
        return reader->SkipObject();
    case kJSONArray:
        return reader->SkipArray();
    // Failing here keeps a loop from skipping nothing over and over on text that has ended.
    case kJSONNoValue:
        return E_FAIL;
    default:
        return reader->SkipToken();
    }
}

HRESULT ReadText(IJSONReader* reader, std::wstring& text)
{
    // The kind is checked first, so a number or a null where a text belongs refuses the file. text
    // is set after both checks and keeps its old value on failure.
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONString);
    BString read;
    RETURN_IF_FAILED(reader->ReadValueText(read.put()));
    // A name or path with a NUL in it would be cut short by the readers of
    // plain strings.
    RETURN_HR_IF(E_FAIL, read.view().find(L'\0') != std::wstring_view::npos);
    text.assign(read.view());
    return S_OK;
}

// A whole number in the 32-bit range.
HRESULT ReadLong(IJSONReader* reader, LONG& value)
{
    // A quoted number such as "12" is a string to the reader and is refused; ParseLong then
    // settles whether the digits make a valid value.
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONNumber);
    BString read;
    RETURN_IF_FAILED(reader->ReadValueText(read.put()));
    return docmodel::ParseLong(read.view(), value);
}

// A word of the table; an unknown word refuses the file rather than reading
// as another type.
template <std::size_t N>
HRESULT ReadWord(IJSONReader* reader, const std::array<std::wstring_view, N>& words, LONG& code)
{
    std::wstring word;
    RETURN_IF_FAILED(ReadText(reader, word));
    RETURN_HR_IF(E_FAIL, !docmodel::IsWordOf(words, word));
    code = docmodel::CodeOf(words, word);
    return S_OK;
}

// A map's list of members, in the nested form of docmodel/LayerDocument.h.
HRESULT ReadMembers(IJSONReader* reader, bool tables, std::vector<docmodel::MemberSpec>& members)
{
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONArray);
    // Members can hold members, so the list is lifted out of the reader as JSON text and parsed a
    // second time into a tree that ReadMemberSpec can walk.
    BString json;
    RETURN_IF_FAILED(reader->ReadValueJSON(json.put()));
    docmodel::JsonNode list;
    RETURN_IF_FAILED(docmodel::ReadJsonTree(json.view(), list));
    // Clearing first means that a map naming "layers" twice keeps the last list.
    members.clear();
    for (const docmodel::JsonNode& item : list.items) {
        docmodel::MemberSpec member;
        RETURN_IF_FAILED(docmodel::ReadMemberSpec(item, tables, member));
        members.push_back(std::move(member));
    }
    return S_OK;
}

// A source layer of an elevation surface: a layer definition of its name
// over its local data ("dataConnection") or an image service's address
// ("imageService"), which is only kept.
HRESULT ReadSourceLayer(const docmodel::JsonNode& node, ComPtr<IUnknown>& definition)
{
    RETURN_HR_IF(E_FAIL, node.kind != docmodel::JsonNode::Kind::Object);
    std::wstring name, address;
    // TextMember has to answer S_OK, so an absent name is refused here as well as an empty one;
    // ReadSurfaces checks for failure alone and lets a surface's name be absent.
    RETURN_HR_IF(E_FAIL, docmodel::TextMember(node, L"name", name) != S_OK || name.empty());
    const HRESULT service = docmodel::TextMember(node, L"imageService", address);
    RETURN_IF_FAILED(service);
    ComPtr<ICIMDataConnection> connection;
    // S_OK means the layer names an image service. It cannot name local data as well: a node with
    // both is refused instead of one being preferred.
    if (service == S_OK) {
        RETURN_HR_IF(E_FAIL, address.empty() || node.Find(L"dataConnection"));
        ComPtr<ICIMRudServiceConnection> made;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_CIMRudServiceConnection, nullptr, CLSCTX_INPROC_SERVER,
                                          ICIMRudServiceConnection::iid, made.put_void()));
        RETURN_IF_FAILED(made->put_ServiceType(BString(L"ImageServer").get()));
        RETURN_IF_FAILED(made->put_URL(BString(address).get()));
        connection = QueryAs<ICIMDataConnection>(made.get());
        RETURN_HR_IF(E_FAIL, !connection);
    } else {
        RETURN_IF_FAILED(docmodel::ReadConnection(node, connection));
    }
    ComPtr<ICIMLayerDefinition> layer;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_CIMLayerDefinition, nullptr, CLSCTX_INPROC_SERVER,
                                      ICIMLayerDefinition::iid, layer.put_void()));
    RETURN_IF_FAILED(layer->put_Name(BString(name).get()));
    // A layer with neither a service nor local data is still made, just without a connection.
    if (connection)
        RETURN_IF_FAILED(layer->putref_DataConnection(connection.get()));
    definition = QueryAs<IUnknown>(layer.get());
    return S_OK;
}

// A map's elevation surfaces: [{"name": "Ground", "layers": [layer, ...]}];
// a surface's name may be absent.
HRESULT ReadSurfaces(IJSONReader* reader, std::vector<SurfaceSpec>& surfaces)
{
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONArray);
    BString json;
    RETURN_IF_FAILED(reader->ReadValueJSON(json.put()));
    docmodel::JsonNode list;
    RETURN_IF_FAILED(docmodel::ReadJsonTree(json.view(), list));
    surfaces.clear();
    for (const docmodel::JsonNode& item : list.items) {
        RETURN_HR_IF(E_FAIL, item.kind != docmodel::JsonNode::Kind::Object);
        SurfaceSpec surface;
        RETURN_IF_FAILED(docmodel::TextMember(item, L"name", surface.name));
        // A surface without "layers" is kept with an empty list; a "layers" that is not an array
        // refuses the file.
        if (const docmodel::JsonNode* layers = item.Find(L"layers")) {
            RETURN_HR_IF(E_FAIL, layers->kind != docmodel::JsonNode::Kind::Array);
            for (const docmodel::JsonNode& layer : layers->items) {
                ComPtr<IUnknown> definition;
                RETURN_IF_FAILED(ReadSourceLayer(layer, definition));
                surface.layers.push_back(std::move(definition));
            }
        }
        surfaces.push_back(std::move(surface));
    }
    return S_OK;
}

// Reads one object of a group into an item and appends it. The members may come in any order and a
// repeated one replaces the earlier value, so flags record which required ones were there and are
// checked after the object's end. Nothing is appended when the item is refused.
HRESULT ReadItem(IJSONReader* reader, LONG kind, ItemList& items)
{
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONObject);
    // Steps over the opening of the object; the matching call after the loop steps over its end.
    RETURN_IF_FAILED(reader->SkipToken());
    ItemFields fields;
    fields.kind = kind;
    fields.type = TypeOfKind(kind);
    bool named = false;
    bool placed = false;
    // For maps, layouts and reports the kind settles the type; a catalog item has to name its own.
    bool typed = kind != kCIMItemKindCatalog;
    while (!Answer(&IJSONReader::IsObjectEnd, reader)) {
        BString member;
        RETURN_IF_FAILED(reader->ReadPropertyName(member.put()));
        const std::wstring_view name = member.view();
        if (name == L"name") {
            RETURN_IF_FAILED(ReadText(reader, fields.name));
            named = true;
        } else if (name == L"path") {
            RETURN_IF_FAILED(ReadText(reader, fields.path));
            placed = true;
        } else if (kind == kCIMItemKindCatalog && name == L"type") {
            RETURN_IF_FAILED(ReadText(reader, fields.type));
            typed = !fields.type.empty();
        } else if (kind == kCIMItemKindMap && name == L"type") {
            // This branch and the named ones below it apply to maps alone; a "layers" member in a
            // layout or report falls through and is skipped unread.
            RETURN_IF_FAILED(ReadWord(reader, docmodel::kMapTypeWords, fields.mapType));
        } else if (kind == kCIMItemKindMap && name == L"viewingMode") {
            RETURN_IF_FAILED(ReadWord(reader, docmodel::kViewingModeWords, fields.viewingMode));
        } else if (kind == kCIMItemKindMap && name == L"definitionCode") {
            RETURN_IF_FAILED(ReadLong(reader, fields.definitionCode));
        } else if (kind == kCIMItemKindMap && name == L"elevationSurfaces") {
            RETURN_IF_FAILED(ReadSurfaces(reader, fields.surfaces));
        } else if (kind == kCIMItemKindMap && (name == L"layers" || name == L"tables")) {
            RETURN_IF_FAILED(ReadMembers(reader, name == L"tables", name == L"tables" ? fields.tables : fields.layers));
        } else {
            // An unknown member does not refuse the file, but its value has to be consumed, or the
            // next ReadPropertyName would start on a value.
            RETURN_IF_FAILED(SkipValue(reader));
        }
    }
    RETURN_IF_FAILED(reader->SkipToken());
    // An item of {"name": "A", "path": "a"} passes under "maps" but is refused under "items",
    // where named and placed are set and typed is still false.
    RETURN_HR_IF(E_FAIL, !named || !placed || !typed || fields.name.empty() || fields.path.empty());
    items.push_back(ComPtr<ICIMProjectItem>::attach(new CIMProjectItem(std::move(fields))));
    return S_OK;
}

// Appends to items, so a group named twice in the file has both its arrays joined. One refused
// item refuses the whole group.
HRESULT ReadGroup(IJSONReader* reader, LONG kind, ItemList& items)
{
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONArray);
    RETURN_IF_FAILED(reader->SkipToken());
    while (!Answer(&IJSONReader::IsArrayEnd, reader))
        RETURN_IF_FAILED(ReadItem(reader, kind, items));
    return reader->SkipToken();
}

// A project's own item: its four texts, the type not empty.
HRESULT ReadProjectItem(IJSONReader* reader, std::vector<ComPtr<IProjectItem>>& items)
{
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONObject);
    RETURN_IF_FAILED(reader->SkipToken());
    // Indexed like kNames: 0 key, 1 type, 2 title, 3 path. A member the file leaves out keeps its
    // empty text.
    std::wstring texts[4];
    constexpr std::wstring_view kNames[] = {L"key", L"type", L"title", L"path"};
    while (!Answer(&IJSONReader::IsObjectEnd, reader)) {
        BString member;
        RETURN_IF_FAILED(reader->ReadPropertyName(member.put()));
        bool known = false;
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            if (member.view() == kNames[i]) {
                RETURN_IF_FAILED(ReadText(reader, texts[i]));
                known = true;
            }
        if (!known)
            RETURN_IF_FAILED(SkipValue(reader));
    }
    RETURN_IF_FAILED(reader->SkipToken());
    // The type is the one text an own item cannot do without; key, title and path may be absent.
    RETURN_HR_IF(E_FAIL, texts[1].empty());
    auto item = ComPtr<IProjectItem>::attach(new ProjectItem());
    RETURN_IF_FAILED(item->put_Key(BString(texts[0]).get()));
    RETURN_IF_FAILED(item->put_Type(BString(texts[1]).get()));
    RETURN_IF_FAILED(item->put_Title(BString(texts[2]).get()));
    RETURN_IF_FAILED(item->put_Path(BString(texts[3]).get()));
    items.push_back(std::move(item));
    return S_OK;
}

// Items are appended to the caller's list as they are read, so a failure half way leaves some in
// it. The repository reads into a local list that is dropped in that case.
HRESULT ReadProjectItems(IJSONReader* reader, std::vector<ComPtr<IProjectItem>>& items)
{
    RETURN_HR_IF(E_FAIL, NextKind(reader) != kJSONArray);
    RETURN_IF_FAILED(reader->SkipToken());
    while (!Answer(&IJSONReader::IsArrayEnd, reader))
        RETURN_IF_FAILED(ReadProjectItem(reader, items));
    return reader->SkipToken();
}

// The items of a project text, maps first, then layouts, then reports, each
// in the file's order; the project's own items; and its workspace text.
HRESULT ReadProjectText(std::wstring_view text, ItemList& items, std::vector<ComPtr<IProjectItem>>& own,
                        std::wstring& workspace)
{
    ComPtr<IJSONReader> reader;
    RETURN_HR_IF(E_FAIL, FAILED(CoCreateInstance(CLSID_JSONReaderObject, nullptr, CLSCTX_INPROC_SERVER,
                                                 IJSONReader::iid, reader.put_void())) ||
                             !reader);
    BString json(text);
    RETURN_FAIL_IF_FAILED(reader->ReadFromText(json.get()));
    RETURN_HR_IF(E_FAIL, NextKind(reader.get()) != kJSONObject);
    RETURN_IF_FAILED(reader->SkipToken());
    // One list per entry of kGroups, so the order of the groups in the file does not matter: with
    // "reports" before "maps" the maps still come first in items, and the catalog items come last.
    ItemList groups[std::size(kGroups)];
    while (!Answer(&IJSONReader::IsObjectEnd, reader.get())) {
        BString member;
        RETURN_FAIL_IF_FAILED(reader->ReadPropertyName(member.put()));
        bool known = false;
        if (member.view() == L"projectItems") {
            RETURN_FAIL_IF_FAILED(ReadProjectItems(reader.get(), own));
            known = true;
        }
        if (member.view() == L"workspace") {
            RETURN_FAIL_IF_FAILED(ReadText(reader.get(), workspace));
            known = true;
        }
        for (std::size_t i = 0; i < std::size(kGroups); ++i) {
            if (member.view() == kGroups[i].member) {
                RETURN_FAIL_IF_FAILED(ReadGroup(reader.get(), kGroups[i].kind, groups[i]));
                known = true;
            }
        }
        if (!known)
            RETURN_FAIL_IF_FAILED(SkipValue(reader.get()));
    }
    // items is touched only now, after the whole object has been read, so a refused text leaves
    // that list alone. own and workspace are filled along the way.
    items.clear();
    for (auto& group : groups)
        for (auto& item : group)
            items.push_back(std::move(item));
    return S_OK;
}

// The path rule of the platform's readers: a file of the system, not a URL
// or one of GDAL's virtual paths.
bool IsLocalPath(std::wstring_view path) noexcept
{
    return !path.empty() && path.find(L"://") == std::wstring_view::npos &&
           !kavo::StartsWithNoCase(path, L"/vsi") && path.find(L'\0') == std::wstring_view::npos;
}

HRESULT ReadProjectFile(std::wstring_view path, ItemList& items, std::vector<ComPtr<IProjectItem>>& own,
                        std::wstring& workspace)
{
    RETURN_HR_IF(E_INVALIDARG, !IsLocalPath(path));
    std::string bytes;
    RETURN_IF_FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(path), kMaxProjectFileBytes, bytes));
    std::string_view body(bytes);
    // A byte order mark is cut off so that the JSON reader meets the text itself first.
    if (body.starts_with("\xEF\xBB\xBF"))
        body.remove_prefix(3);
    std::wstring text;
    RETURN_HR_IF(E_FAIL, !WideFromUtf8(body, text));
    return ReadProjectText(text, items, own, workspace);
}

// A map or layout of the project: its name and path, and its top-level
// members (none for a layout). A map's definition is also a map definition,
// of no spatial reference and no transformations.
class ProjectMapDefinition final
    : public platform::PlatformObject<ICIMDefinition, ICIMMapContents, ICIMMemberList, ICIMMapDefinition> {
public:
    ProjectMapDefinition(std::wstring name, std::wstring path, std::vector<std::wstring> members, bool map)
        : name_(std::move(name)), path_(std::move(path)), members_(std::move(members)), map_(map)
    {
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // A layout shares this class but must not pass for a map, so it refuses ICIMMapDefinition;
        // a caller can tell the two apart by asking for that interface.
        if (ppv && riid == ICIMMapDefinition::iid && !map_) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        return S_FALSE;
    }
    HRESULT get_GeoTransformations(IGeoTransformationOperationSet** transformations) override
    {
        CLEAR_OUT_OR_RETURN(transformations);
        return S_FALSE;
    }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_URI(BSTR* path) override { return CopyToBstr(path_, path); }
    HRESULT get_MemberURIs(IStringArray** paths) override
    {
        CLEAR_OUT_OR_RETURN(paths);
        ComPtr<IStringArray> made;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                          made.put_void()));
        for (const std::wstring& member : members_) {
            BString text(member);
            RETURN_IF_FAILED(made->Add(text.get()));
        }
        *paths = made.detach();
        return S_OK;
    }

private:
    ~ProjectMapDefinition() override = default;
    std::wstring name_;
    std::wstring path_;
    // The paths of the map's direct members as BuildMember numbered them; members inside groups
    // are not in it.
    std::vector<std::wstring> members_;
    bool map_;
};

// The maps of a project with their members' definitions and live objects,
// made once when the project is read.
struct ProjectContents {
    // Ties a path to its two objects. live is null for a layout. Copies of an entry share both
    // objects.
    struct Stored {
        std::wstring path;
        ComPtr<IUnknown> definition;
        ComPtr<IUnknown> live;
    };
    std::vector<Stored> maps;
    // The members of all maps at all depths, children ahead of the member that holds them.
    std::vector<Stored> members;
    // The members directly in a map, and the layouts.
    std::vector<Stored> topMembers;
    std::vector<Stored> layouts;

    // Looks a path up without regard to case, among the members first and then the maps; layouts
    // are not searched. The pointer goes into a vector, so it is good only until that list grows.
    const Stored* Find(std::wstring_view path) const noexcept
    {
        for (const auto* list : {&members, &maps})
            for (const Stored& stored : *list)
                if (kavo::EqualsNoCase(stored.path, path))
                    return &stored;
        return nullptr;
    }
};

// The member's definition and live object under "<map path>/<n>", its
// children's first; the live object is added to parent.
HRESULT BuildMember(const docmodel::MemberSpec& spec, const std::wstring& mapPath, unsigned& counter,
                    ProjectContents& contents, IArray* parent, std::vector<std::wstring>* paths)
{
    // The number is taken before the children are visited, and they build on mapPath too, not on
    // this path, so the numbering runs flat through the map. In the map "m", a group with two
    // layers followed by a table gives m/1 for the group, m/2 and m/3 for its layers and m/4 for
    // the table.
    const std::wstring path = mapPath + L"/" + std::to_wstring(++counter);
    ComPtr<IArray> children;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid,
                                      children.put_void()));
    std::vector<std::wstring> layers, tables;
    // Children come first because the definition needs their paths and the live object needs their
    // live objects. Layers and tables share one children array but keep separate path lists.
    for (const auto& child : spec.layers)
        RETURN_IF_FAILED(BuildMember(child, mapPath, counter, contents, children.get(), &layers));
    for (const auto& child : spec.tables)
        RETURN_IF_FAILED(BuildMember(child, mapPath, counter, contents, children.get(), &tables));
    ComPtr<IUnknown> definition;
    RETURN_IF_FAILED(docmodel::NewMemberDefinition(spec.kind, spec.name, path, spec.connection.get(), definition.put()));
    // A member with a selection but no set named by the file gets one from its own path, such as
    // m/2/selection.
    std::wstring selectionSet = spec.selectionSet;
    if (selectionSet.empty() && spec.hasSelection)
        selectionSet = path + L"/selection";
    RETURN_IF_FAILED(
        docmodel::SetMemberDefinitionParts(definition.get(), layers, tables, spec.binaryReference, selectionSet));
    ComPtr<ILongArray> selection;
    // Null means the member has no selection, while a selection without ids is an empty array, so
    // Setup can tell the two apart.
    if (spec.hasSelection) {
        RETURN_IF_FAILED(CoCreateInstance(CLSID_LongArray, nullptr, CLSCTX_INPROC_SERVER, ILongArray::iid,
                                          selection.put_void()));
        for (LONG id : spec.selection)
            RETURN_IF_FAILED(selection->Add(id));
    }
    ComPtr<IUnknown> live;
    RETURN_IF_FAILED(docmodel::NewLiveObject(CLSID_MapEngineMember, definition.get(), children.get(), selection.get(),
                                             live.put()));
    RETURN_IF_FAILED(parent->Add(live.get()));
    if (paths)
        paths->push_back(path);
    // The pointers are moved only here, after their last use. The entry lands behind those of its
    // children, so a group m/1 with layers m/2 and m/3 is stored as m/2, m/3, m/1.
    contents.members.push_back({path, std::move(definition), std::move(live)});
    return S_OK;
}

// The elevation surface objects of a map's surfaces.
HRESULT NewSurfaces(const std::vector<SurfaceSpec>& specs, ComPtr<IArray>& surfaces)
{
    // The array is made even when the map has no surfaces, so the map's Setup gets an empty array
    // and not null.
    RETURN_IF_FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid,
                                      surfaces.put_void()));
    for (const SurfaceSpec& spec : specs) {
        ComPtr<IArray> layers;
        RETURN_IF_FAILED(
            CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, layers.put_void()));
        for (const ComPtr<IUnknown>& layer : spec.layers)
            RETURN_IF_FAILED(layers->Add(layer.get()));
        ComPtr<IMEElevationSurfaceSetup> surface;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_MEElevationSurface, nullptr, CLSCTX_INPROC_SERVER,
                                          IMEElevationSurfaceSetup::iid, surface.put_void()));
        RETURN_IF_FAILED(surface->Setup(BString(spec.name).get(), layers.get()));
        RETURN_IF_FAILED(surfaces->Add(surface.get()));
    }
    return S_OK;
}

// Turns the parsed items into definitions and live objects, map by map. Layouts get a definition
// only; reports and catalog items are passed over and stay reachable through the item list. On a
// failure contents is left half filled, and Keep drops it.
HRESULT BuildContents(const ItemList& items, ProjectContents& contents)
{
    for (const auto& item : items) {
        // The cast holds because the items come from ReadItem, which makes no other class.
        const ItemFields& fields = static_cast<CIMProjectItem*>(item.get())->fields();
        if (fields.kind == kCIMItemKindLayout) {
            auto layout = ComPtr<ICIMDefinition>::attach(
                new ProjectMapDefinition(fields.name, fields.path, std::vector<std::wstring>(), false));
            contents.layouts.push_back({fields.path, QueryAs<IUnknown>(layout.get()), nullptr});
            continue;
        }
        if (fields.kind != kCIMItemKindMap)
            continue;
        ComPtr<IArray> members;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid,
                                          members.put_void()));
        // Starts at 0 for each map and runs on from layers to tables: two plain layers and one
        // table get /1, /2 and /3.
        unsigned counter = 0;
        std::vector<std::wstring> top;
        for (const auto& spec : fields.layers)
            RETURN_IF_FAILED(BuildMember(spec, fields.path, counter, contents, members.get(), &top));
        for (const auto& spec : fields.tables)
            RETURN_IF_FAILED(BuildMember(spec, fields.path, counter, contents, members.get(), &top));
        // Done after the map's last BuildMember, when contents.members has stopped growing and
        // Find's pointers hold. The entries are copied, sharing their objects, so topMembers stays
        // good when the next map makes the member list grow.
        for (const std::wstring& path : top)
            if (const auto* stored = contents.Find(path))
                contents.topMembers.push_back(*stored);
        ComPtr<IArray> surfaces;
        RETURN_IF_FAILED(NewSurfaces(fields.surfaces, surfaces));
        auto definition = ComPtr<ICIMDefinition>::attach(new ProjectMapDefinition(fields.name, fields.path, top, true));
        ComPtr<IUnknown> live;
        RETURN_IF_FAILED(
            docmodel::NewLiveObject(CLSID_MapEngineMap, definition.get(), members.get(), surfaces.get(), live.put()));
        contents.maps.push_back({fields.path, QueryAs<IUnknown>(definition.get()), std::move(live)});
    }
    return S_OK;
}

// Hands out the definitions or live objects of the project's maps, of the
// members directly in them, or of its layouts.
class StoredEnumerator final : public platform::PlatformObject<IEnumCIMObject> {
public:
    // list has to be one of the lists inside contents, since the shared contents is what keeps the
    // reference valid. Holding it lets a walk go on after the repository has switched to another
    // project.
    StoredEnumerator(std::shared_ptr<const ProjectContents> contents, const std::vector<ProjectContents::Stored>& list,
                     bool live)
        : contents_(std::move(contents)), list_(list), live_(live)
    {
    }
    HRESULT Next(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        if (next_ >= list_.size())
            return S_FALSE;
        const auto& stored = list_[next_++];
        return (live_ ? stored.live : stored.definition).copy_to(object);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~StoredEnumerator() override = default;
    std::shared_ptr<const ProjectContents> contents_;
    // A list of contents_, which the enumerator keeps alive.
    const std::vector<ProjectContents::Stored>& list_;
    bool live_;
    std::size_t next_ = 0;
};

// Holds one opened project as shared, const snapshots: the item list and the contents built from
// it. Keep replaces them together, and enumerators, lists and projects handed out earlier go on
// with the snapshot they were given. Lookups by path go through ProjectContents::Find, walks by
// kind through Enumerate.
class CIMRepository final
    : public platform::PlatformObject<ICIMProjectRepository, IVirtualCIMRepository,
                                      platform::AnswerAs<IVirtualCIMRepositoryIdentity, ICIMRepository>, ICIMProjectHolder> {
public:
    HRESULT OpenProject(BSTR path, LONG) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            // Everything is read into locals and enters the object through Keep, so a file that
            // cannot be read or is refused leaves the project opened before in place. A null path
            // becomes an empty one, which ReadProjectFile refuses with E_INVALIDARG.
            ItemList read;
            std::vector<ComPtr<IProjectItem>> own;
            std::wstring workspace;
            const std::wstring_view asked(path ? path : L"", SysStringLen(path));
            RETURN_IF_FAILED(ReadProjectFile(asked, read, own, workspace));
            RETURN_IF_FAILED(Keep(std::move(read), std::move(own), std::move(workspace)));
            path_.assign(asked);
            return S_OK;
        });
    }
    HRESULT get_Path(BSTR* path) override { return CopyToBstr(path_, path); }

    HRESULT GetLayerText(LONG, BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        *text = nullptr;
        return CopyToBstr(L"", text) == S_OK ? S_FALSE : E_OUTOFMEMORY;
    }
    HRESULT GetItems(LONG kind, IEnumCIMProjectItem** items) override
    {
        RETURN_IF_NULL_OUT(items);
        *items = nullptr;
        return kavo::Boundary([&] {
            // The matching items go into a new list in their stored order. A kind without items
            // gives an enumerator that is at its end from the start, not S_FALSE.
            ItemList ofKind;
            for (const auto& item : *items_) {
                LONG itemKind = 0;
                if (SUCCEEDED(item->get_Kind(&itemKind)) && itemKind == kind)
                    ofKind.push_back(item);
            }
            *items = new CIMProjectItemEnum(std::make_shared<const ItemList>(std::move(ofKind)));
            return S_OK;
        });
    }

    // The maps (kind 26), the members directly in them (27) and the
    // layouts (31).
    HRESULT GetDefinitionsOfKind(LONG kind, IEnumCIMObject** definitions) override
    {
        return Enumerate(kind, false, definitions);
    }
    HRESULT GetObjectsOfKind(LONG kind, IEnumCIMObject** objects) override { return Enumerate(kind, true, objects); }
    // A member's live object (also its definition's name and path), a
    // map's definition.
    HRESULT GetDefinition(BSTR path, IUnknown** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        const auto* stored = contents_->Find(BstrView(path));
        RETURN_HR_IF(S_FALSE, !stored);
        // A member's definition answers ICIMSourcedDefinition and a map's does not, so the query
        // tells which of the two Find came upon.
        const bool member = QueryAs<ICIMSourcedDefinition>(stored->definition.get()) != nullptr;
        return (member ? stored->live : stored->definition).copy_to(definition);
    }
    HRESULT GetDefinitionSet(BSTR path, IUnknown** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        // Hands out the definition for members and maps alike, where GetDefinition would give a
        // member's live object.
        const auto* stored = contents_->Find(BstrView(path));
        return stored ? stored->definition.copy_to(definition) : S_FALSE;
    }
    HRESULT GetMapMember(IUnknown* definition, IUnknown** member) override
    {
        CLEAR_OUT_OR_RETURN(member);
        // The match is made by URI and not by object, so a clone of a member's definition finds
        // the same live object.
        auto named = QueryAs<ICIMDefinition>(definition);
        BString path;
        RETURN_HR_IF(S_FALSE, !named || FAILED(named->get_URI(path.put())));
        // A member's live object, or a map's.
        const auto* stored = contents_->Find(path.view());
        return stored && stored->live ? stored->live.copy_to(member) : S_FALSE;
    }

    HRESULT GetProject(IUnknown** project) override
    {
        CLEAR_OUT_OR_RETURN(project);
        ComPtr<ICIMProject> made;
        RETURN_IF_FAILED(get_Project(made.put()));
        return QueryTo<IUnknown>(made, project);
    }
    HRESULT get_Project(ICIMProject** project) override
    {
        CLEAR_OUT_OR_RETURN(project);
        return kavo::Boundary([&] {
            *project = new CIMProject(items_, path_, workspace_, store_);
            return S_OK;
        });
    }

    // For the text form the fuzz targets and tests read.
    HRESULT ReadText(std::wstring_view text)
    {
        return kavo::Boundary([&]() -> HRESULT {
            ItemList read;
            std::vector<ComPtr<IProjectItem>> own;
            std::wstring workspace;
            RETURN_IF_FAILED(ReadProjectText(text, read, own, workspace));
            return Keep(std::move(read), std::move(own), std::move(workspace));
        });
    }

private:
    ~CIMRepository() override = default;

    // Builds the new state beside the old and then puts it in place. BuildContents and the
    // allocations can fail, but they are done before the first field changes; what follows is
    // moves, so the fields do not mix two projects.
    HRESULT Keep(ItemList read, std::vector<ComPtr<IProjectItem>> own, std::wstring workspace)
    {
        auto contents = std::make_shared<ProjectContents>();
        RETURN_IF_FAILED(BuildContents(read, *contents));
        auto store = std::make_shared<ProjectItemStore>();
        store->items = std::move(own);
        items_ = std::make_shared<const ItemList>(std::move(read));
        contents_ = std::move(contents);
        store_ = std::move(store);
        workspace_ = std::move(workspace);
        return S_OK;
    }
    HRESULT Enumerate(LONG kind, bool live, IEnumCIMObject** out)
    {
        CLEAR_OUT_OR_RETURN(out);
        // Points at a list inside contents_. A kind other than map, map member or layout leaves it
        // null and is answered with S_FALSE.
        const std::vector<ProjectContents::Stored>* list = kind == kCIMItemKindMap          ? &contents_->maps
                                                           : kind == kCIMItemKindMapMember  ? &contents_->topMembers
                                                           : kind == kCIMItemKindLayout     ? &contents_->layouts
                                                                                            : nullptr;
        // Layouts have no live objects here.
        RETURN_HR_IF(S_FALSE, !list || (live && list == &contents_->layouts));
        return kavo::Boundary([&] {
            *out = new StoredEnumerator(contents_, *list, live);
            return S_OK;
        });
    }

    // This and the two holders below start out empty instead of null, so the methods work on a
    // repository that has not opened anything: Find gives null and the enumerators end at once.
    std::shared_ptr<const ItemList> items_ = std::make_shared<const ItemList>();
    std::shared_ptr<const ProjectContents> contents_ = std::make_shared<const ProjectContents>();
    std::shared_ptr<ProjectItemStore> store_ = std::make_shared<ProjectItemStore>();
    std::wstring path_;
    std::wstring workspace_;
};

std::mutex g_hostMutex;
ComPtr<IVirtualCIMRepository> g_hostProject;

// The initializer does the work: it registers both classes as the statics are set up, so that
// CoCreateInstance can make them by their identifiers, as OpenHostProject does with the
// repository. ProjectItem is tried only if CIMRepository was registered.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMRepository, &platform::CreatePlatformObject<CIMRepository>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_ProjectItem, &platform::CreatePlatformObject<ProjectItem>));

} // namespace

namespace docmodel {

// Makes a repository directly, with no file and no class lookup. Its path stays empty, as ReadText
// does not set one, and a refused text leaves project null.
HRESULT NewProjectFromText(std::wstring_view text, IVirtualCIMRepository** project)
{
    RETURN_IF_NULL_OUT(project);
    *project = nullptr;
    return kavo::Boundary([&]() -> HRESULT {
        auto made = ComPtr<CIMRepository>::attach(new CIMRepository());
        RETURN_IF_FAILED(made->ReadText(text));
        *project = static_cast<IVirtualCIMRepository*>(made.detach());
        return S_OK;
    });
}

// Opens the file in a new repository and makes it the host's only once that has worked, so a
// failed open leaves the current host project in place.
HRESULT OpenHostProject(std::wstring_view path)
{
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<ICIMProjectRepository> repository;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_INPROC_SERVER,
                                          ICIMProjectRepository::iid, repository.put_void()));
        BString text(path);
        RETURN_IF_FAILED(repository->OpenProject(text.get(), 0));
        auto project = repository.query<IVirtualCIMRepository>();
        RETURN_HR_IF(E_FAIL, !project);
        UseHostProject(project.get());
        return S_OK;
    });
}

void UseHostProject(IVirtualCIMRepository* project) noexcept
{
    // Holds the new project before the swap and the old one after it. Being declared ahead of the
    // lock, it lets go of the old project once the mutex is free; if that release ran under the
    // mutex and its teardown asked for the host project, the thread would block on itself. A null
    // project just empties the place.
    ComPtr<IVirtualCIMRepository> dropped(project);
    const std::lock_guard lock(g_hostMutex);
    std::swap(dropped, g_hostProject);
}

void CloseHostProject() noexcept { UseHostProject(nullptr); }

HRESULT GetHostProject(IVirtualCIMRepository** project)
{
    RETURN_IF_NULL_OUT(project);
    // The caller's reference is taken under the lock, so a UseHostProject on another thread cannot
    // release the project between the test and the copy.
    const std::lock_guard lock(g_hostMutex);
    *project = nullptr;
    return g_hostProject ? g_hostProject.copy_to(project) : S_FALSE;
}

} // namespace docmodel
