// Result files and geoprocessing packages opened into the project's
// history and the open map: the newer form (".rltx", or a ".gpkx" package
// holding one) through the geoprocessing core's reader, the older form
// (".rlt", a compound file, or a ".gpk" holding one) through its streams
// "LayersAndTables", "Toolbox" and "Process".
//
// The result file comes from outside: only the stored layer and table
// classes and the tool run class are loaded from its streams, and the
// toolbox it names must lie inside the result file's folder. Paths are made
// absolute against that folder; the process's current directory is never
// changed, since every thread shares it.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/safearray.h"
#include "com/storage.h"
#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "host/AppHost.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/BStringStream.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/ObjectStreamObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/Variant.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GeoProcessorResult.h"
#include "toolrunner/GeoprocessingPackage.h"
#include "toolrunner/ResultFile.h"
#include "toolrunner/Toolbox.h"
#include "utilities/core/CreateMember.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "veltraxis/IDEUtilities.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace kavo {
namespace {

namespace fs = std::filesystem;

using Objects = std::vector<ComPtr<IUnknown>>;

// The kind GetService is asked for when composites are added; the object it gives must answer as
// IGPDocumentService, or the adding stops with E_UNEXPECTED.
constexpr LONG kDocumentServiceKind = 2;
// Stored objects are at least their class identifier long.
constexpr ULONG kLeastObjectBytes = 16;
// STGM_READ is zero, so naming no access flag opens the storage for reading.
constexpr DWORD kStorageMode = STGM_TRANSACTED;
// A compound file's OpenStream accepts no sharing mode other than exclusive, so this flag is
// required even for reading.
constexpr DWORD kStreamMode = STGM_SHARE_EXCLUSIVE;

constexpr wchar_t kLayersAndTablesStream[] = L"LayersAndTables";
constexpr wchar_t kToolboxStream[] = L"Toolbox";
constexpr wchar_t kProcessStream[] = L"Process";

// The classes each stream may create.
constexpr CLSID kStoredMemberClasses[] = {CLSID_StoredLayer, CLSID_StoredTable};
// Given to the object stream for the process list, so loading accepts the tool run class and not
// the layer or table classes.
constexpr CLSID kProcessClasses[] = {CLSID_MdProcess};

struct SafeArrayFree {
    // Destroying a SAFEARRAY of BSTR frees its strings too, so nothing else has to release them.
    void operator()(SAFEARRAY* array) const noexcept { (void)SafeArrayDestroy(array); }
};
using SafeArrayPtr = std::unique_ptr<SAFEARRAY, SafeArrayFree>;

fs::path SystemPath(std::wstring_view path) { return fs::path(platform::SystemPathFromWide(path)); }
std::wstring WidePath(const fs::path& path) { return platform::WideFromSystem(path.native()); }

Objects ElementsOf(IArray* array)
{
    Objects objects;
    LONG count = 0;
    if (!array || FAILED(array->get_Count(&count)))
        return objects;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        // An element that cannot be fetched is left out, so the list can be shorter than the
        // array's count and positions need not match the array's.
        if (SUCCEEDED(array->get_Element(i, element.put())))
            objects.push_back(std::move(element));
    }
    return objects;
}

HRESULT Refill(IArray* array, const Objects& objects)
{
    // The array is emptied before it is filled again. The objects survive this because the list
    // holds its own references. If an Add fails, the array keeps just the part added so far.
    RETURN_IF_FAILED(array->RemoveAll());
    for (const ComPtr<IUnknown>& object : objects)
        RETURN_IF_FAILED(array->Add(object.get()));
    return S_OK;
}

LONG CountOf(IArray* array)
{
    LONG count = 0;
    return array && SUCCEEDED(array->get_Count(&count)) ? count : 0;
}

// The definition of a map member: a layer's or a standalone table's.
ComPtr<IUnknown> DefinitionOf(IUnknown* member)
{
    ComPtr<IUnknown> definition;
    // A layer hands out a typed definition and a standalone table an IUnknown, hence the two
    // branches. Any other member gives null, which callers pass on to DefinitionText.
    if (auto layer = QueryAs<IMELayer>(member)) {
        ComPtr<ICIMDefinition> held;
        if (SUCCEEDED(layer->get_Definition(held.put())))
            definition = QueryAs<IUnknown>(held.get());
    } else if (auto table = QueryAs<IMEStandaloneTable>(member)) {
        (void)table->get_Definition(definition.put());
    }
    return definition;
}

// A member's name: its own, else its definition's.
std::wstring NameOf(IUnknown* member)
{
    BString name;
    // The object may be a definition itself, in which case it is asked directly; otherwise its
    // definition is looked up. Without either, the name is empty.
    auto named = QueryAs<ICIMDefinition>(member);
    if (!named)
        named = QueryAs<ICIMDefinition>(DefinitionOf(member).get());
    if (named)
        (void)named->get_Name(name.put());
    return std::wstring(name.view());
}

// The text a definition is added to the map with, as the platform's
// definition text writer writes it.
HRESULT DefinitionText(IUnknown* definition, BString& text)
{
    auto serialized = QueryAs<IXMLSerialize>(definition);
    RETURN_HR_IF(E_FAIL, !serialized);
    ComPtr<IXmlTextSerializer> writer;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_XmlTextSerializer, writer)) || !writer);
    return writer->WriteToText(serialized.get(), nullptr, nullptr, text.put());
}

// The items of a composite's layer list or of its table list, in order.
template <class List>
Objects ItemsOf(IUnknown* composite, HRESULT (List::*count)(LONG*), HRESULT (List::*item)(LONG, IUnknown**))
{
    Objects items;
    auto list = QueryAs<List>(composite);
    LONG n = 0;
    // The count and item getters come in as member pointers, so layers and tables share this loop.
    // An object without the list interface gives no items, and null items are skipped, so later
    // code can rely on each entry being set.
    if (!list || FAILED((list.get()->*count)(&n)))
        return items;
    for (LONG i = 0; i < n; ++i) {
        ComPtr<IUnknown> held;
        if (SUCCEEDED((list.get()->*item)(i, held.put())) && held)
            items.push_back(std::move(held));
    }
    return items;
}

Objects SublayersOf(IUnknown* composite)
{
    return ItemsOf(composite, &IMELayerContainer::get_LayerCount, &IMELayerContainer::get_Layer);
}

Objects SubtablesOf(IUnknown* composite)
{
    return ItemsOf(composite, &IMEStandaloneTableContainer::get_StandaloneTableCount,
                   &IMEStandaloneTableContainer::get_StandaloneTable);
}

// Whether the composite's layer list finds the layer by its name.
bool HoldsLayer(IUnknown* composite, IUnknown* layer)
{
    auto list = QueryAs<IMELayerContainer>(composite);
    if (!list)
        return false;
    BString name(NameOf(layer));
    ComPtr<IUnknown> found;
    // Only S_OK together with an object counts as found; S_FALSE is also a success code and would
    // pass a SUCCEEDED test.
    return list->FindLayer(name.get(), 0, found.put()) == S_OK && found;
}

// Whether an item of the composite's table list has the table's name.
bool HoldsTable(IUnknown* composite, IUnknown* table)
{
    // The table list is walked and names are compared without regard to case, so "Roads" and
    // "ROADS" count as the same table. Tables are matched by name and not by identity.
    const std::wstring name = NameOf(table);
    const Objects items = SubtablesOf(composite);
    return std::any_of(items.begin(), items.end(),
                       [&](const ComPtr<IUnknown>& item) { return EqualsNoCase(NameOf(item.get()), name); });
}

// The members a set of composites holds are theirs: a member is left for
// adding on its own only when none of them holds it.
template <class Holds>
Objects NotHeld(const Objects& members, const Objects& composites, Holds holds)
{
    Objects kept;
    // With no composites none_of is true for each member, so the whole list is kept. Order is
    // preserved, which lets Refill put the rest back as it was.
    for (const ComPtr<IUnknown>& member : members)
        if (std::none_of(composites.begin(), composites.end(),
                         [&](const ComPtr<IUnknown>& composite) { return holds(composite.get(), member.get()); }))
            kept.push_back(member);
    return kept;
}

// The definition texts of the items, in order, into a SAFEARRAY of BSTR.
HRESULT TextsOf(const Objects& items, SafeArrayPtr& texts)
{
    // An empty list still produces an array, one with zero elements, so the service is called with
    // a real array in that case too.
    texts.reset(SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(items.size())));
    RETURN_HR_IF(E_OUTOFMEMORY, !texts);
    for (std::size_t i = 0; i < items.size(); ++i) {
        BString text;
        RETURN_IF_FAILED(DefinitionText(DefinitionOf(items[i].get()).get(), text));
        const LONG index = static_cast<LONG>(i);
        const BSTR element = text.get();
        RETURN_IF_FAILED(SafeArrayPutElement(texts.get(), &index, &element));
    }
    return S_OK;
}

// The document service's converted texts: a SAFEARRAY of BSTR holding at
// least as many texts as were sent.
HRESULT ReadConverted(SAFEARRAY* converted, std::size_t sent, std::vector<BString>& texts)
{
    // No array is acceptable only when nothing was sent; otherwise the converted texts are
    // missing.
    if (!converted)
        return sent ? E_FAIL : S_OK;
    VARTYPE type = VT_EMPTY;
    RETURN_IF_FAILED(SafeArrayGetVartype(converted, &type));
    // The element type and the single dimension are checked before any element is read, since
    // SafeArrayGetElement below writes into a BSTR and takes one index.
    RETURN_HR_IF(E_INVALIDARG, type != VT_BSTR || SafeArrayGetDim(converted) != 1);
    LONG lower = 0, upper = -1;
    RETURN_IF_FAILED(SafeArrayGetLBound(converted, 1, &lower));
    RETURN_IF_FAILED(SafeArrayGetUBound(converted, 1, &upper));
    // The size is worked out in 64 bits because upper minus lower could overflow a LONG. Bounds 0
    // and 2 give 3 texts, enough for 3 sent; bounds 0 and -1 describe an empty array. Extra texts
    // are allowed and ignored.
    RETURN_HR_IF(E_INVALIDARG, static_cast<LONGLONG>(upper) - lower + 1 < static_cast<LONGLONG>(sent));
    for (std::size_t i = 0; i < sent; ++i) {
        // The array need not start at 0: with a lower bound of 1, the first text is read from
        // index 1.
        const LONG index = lower + static_cast<LONG>(i);
        BString text;
        // SafeArrayGetElement hands out a copy of the string, which the BString then owns, so the
        // texts outlive the array.
        RETURN_IF_FAILED(SafeArrayGetElement(converted, &index, text.put()));
        texts.push_back(std::move(text));
    }
    return S_OK;
}

HRESULT StringArrayOf(const std::vector<BString>& texts, std::size_t first, std::size_t count,
                      ComPtr<IStringArray>& array)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, array));
    RETURN_HR_IF(E_FAIL, !array);
    // The range from first to first plus count must lie within the texts. Callers take it from the
    // number of items they sent, which is exactly the number ReadConverted appends.
    for (std::size_t i = first; i < first + count; ++i)
        RETURN_IF_FAILED(array->Add(texts[i].get()));
    return S_OK;
}

bool HasExtension(std::wstring_view path, std::wstring_view extension)
{
    // The path must be longer than the extension, so a bare ".rlt" does not count. The match is on
    // the end of the text: "a.rltx" does not match ".rlt", which keeps the two result forms apart.
    return path.size() > extension.size() && EndsWithNoCase(path, extension);
}

// The first regular file of the folder (by name) with the extension;
// empty when there is none. Links are passed over.
std::wstring FirstFileWithExtension(std::wstring_view folder, std::wstring_view extension)
{
    std::error_code error;
    // The folder as the directory part of a file's path inside it.
    const fs::path normalized = (SystemPath(folder) / "xyzzy").parent_path();
    std::vector<fs::path> found;
    // The error code overloads keep the iterator from throwing; a folder that cannot be read
    // simply ends the loop.
    for (fs::directory_iterator it(normalized, error), end; !error && it != end; it.increment(error)) {
        const std::wstring name = platform::WideFromSystem(it->path().filename().native());
        // symlink_status looks at the entry itself and not at its target, so a link to a regular
        // file is not taken for one.
        if (it->symlink_status(error).type() == fs::file_type::regular && HasExtension(name, extension))
            found.push_back(it->path());
    }
    if (found.empty())
        return {};
    // Directory order is unspecified, so the smallest path is chosen to give the same file on each
    // run.
    return WidePath(*std::min_element(found.begin(), found.end()));
}

// Whether the path lies inside the folder (both absolute and lexically
// normal) with no link on the way below it.
bool InsideWithoutLinks(const fs::path& folder, const fs::path& path)
{
    // For the folder "/r/data", the path "/r/data/sub/a" gives "sub/a" and goes on, while
    // "/r/other" gives "../other" and is refused. The folder itself gives ".", which the loop
    // below turns down.
    const fs::path relative = path.lexically_relative(folder);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return false;
    fs::path walked = folder;
    std::error_code error;
    for (const fs::path& part : relative) {
        if (part == ".." || part == ".")
            return false;
        walked /= part;
        // Each step from the folder down is tested, because a link at any level could lead out of
        // the folder although the text looks inside it. A part that does not exist is not a link
        // and passes, so this does not prove that the path exists.
        if (fs::is_symlink(fs::symlink_status(walked, error)))
            return false;
    }
    return true;
}

bool IsAbsoluteText(std::wstring_view text)
{
    const fs::path path = SystemPath(text);
    // The last test catches drive texts such as "C:tools", which are not absolute and which some
    // systems do not even see as having a root name.
    return path.is_absolute() || path.has_root_name() || path.has_root_directory() ||
           (text.size() >= 2 && text[1] == L':');
}

// A relative text taken against the folder; empty for a text that is
// absolute, steps up, passes a link or leaves the folder.
fs::path InsideFolder(const fs::path& folder, std::wstring_view text)
{
    // A null character inside the text is refused because functions that take null-terminated
    // paths would see a shorter path than the one checked here.
    if (text.empty() || text.find(L'\0') != std::wstring_view::npos || IsAbsoluteText(text))
        return {};
    const fs::path relative = SystemPath(text);
    // Parent steps are refused before the path is normalized, so "a/../b" is turned down even
    // though it would end up inside the folder.
    for (const fs::path& part : relative)
        if (part == "..")
            return {};
    fs::path inside = (folder / relative).lexically_normal();
    return InsideWithoutLinks(folder, inside) ? inside : fs::path();
}

// The toolbox a result file names: its text taken relative to the result
// file's folder, or the "_sd" sibling of that path when one exists. Empty
// for a text that is absolute, steps up, passes a link or leaves the folder.
std::wstring ToolboxPathOf(const fs::path& folder, std::wstring_view text)
{
    fs::path toolbox = InsideFolder(folder, text);
    if (toolbox.empty())
        return {};
    // For "Tools.tbx" the sibling is "Tools_sd.tbx" in the same folder. It is a different file
    // from the one already checked, so it goes through the link test on its own; if it fails, the
    // toolbox named in the text stays in use.
    fs::path sibling = toolbox;
    sibling.replace_filename(toolbox.stem().native() + "_sd" + toolbox.extension().native());
    std::error_code error;
    if (fs::exists(fs::symlink_status(sibling, error)) && InsideWithoutLinks(folder, sibling))
        toolbox = sibling;
    return WidePath(toolbox);
}

// The stored member's data, and its children's, anchored to the result
// file's folder: a relative workspace path is taken against that folder,
// an absolute one stays as it is. A relative path that steps up, passes a
// link or leaves the folder refuses the member (E_ACCESSDENIED).
HRESULT AnchorDataPaths(IUnknown* stored, const fs::path& folder)
{
    // An object that is no map member has no data of its own to anchor and is accepted unchanged.
    auto member = QueryAs<ILegacyMapMember>(stored);
    if (!member)
        return S_OK;
    ComPtr<ICIMDataConnection> connection;
    BString workspace;
    // Only a connection with a non-empty relative path is rebuilt; in the other cases the stored
    // connection stays and the walk goes on to the children.
    if (SUCCEEDED(member->get_Connection(connection.put())) && connection &&
        SUCCEEDED(connection->get_WorkspacePath(workspace.put())) && !workspace.view().empty() &&
        !IsAbsoluteText(workspace.view())) {
        const fs::path anchored = InsideFolder(folder, workspace.view());
        RETURN_HR_IF(E_ACCESSDENIED, anchored.empty());
        BString path(WidePath(anchored)), dataset;
        RETURN_IF_FAILED(connection->get_Dataset(dataset.put()));
        ComPtr<ICIMDataConnection> replaced;
        // The relative path is replaced by building a new connection from the anchored path and
        // the dataset name, then copying the remaining parts across. A part the old connection
        // cannot give is skipped, but one the new connection refuses fails the member.
        RETURN_IF_FAILED(CreateDataConnection(path.get(), dataset.get(), replaced.put()));
        auto from = QueryAs<ICIMDataConnectionParts>(connection.get());
        auto to = QueryAs<ICIMDataConnectionParts>(replaced.get());
        if (from && to) {
            BString type, companion, text, parent;
            LONG datasetType = -1;
            if (SUCCEEDED(from->get_WorkspaceFactoryType(type.put(), companion.put())))
                RETURN_IF_FAILED(to->put_WorkspaceFactoryType(type.get(), companion.get()));
            if (SUCCEEDED(from->get_WorkspaceConnectionString(text.put())))
                RETURN_IF_FAILED(to->put_WorkspaceConnectionString(text.get()));
            if (SUCCEEDED(from->get_ParentDatasetName(parent.put())))
                RETURN_IF_FAILED(to->put_ParentDatasetName(parent.get()));
            if (SUCCEEDED(from->get_DatasetType(&datasetType)))
                RETURN_IF_FAILED(to->put_DatasetType(datasetType));
        }
        auto settable = QueryAs<ILegacyMemberConnection>(stored);
        // A member whose connection cannot be set would keep its relative path, so it is refused
        // instead of being passed on half anchored.
        RETURN_HR_IF(E_FAIL, !settable);
        RETURN_IF_FAILED(settable->putref_Connection(replaced.get()));
    }
    LONG count = 0;
    RETURN_IF_FAILED(member->get_ChildCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<ILegacyMapMember> child;
        RETURN_IF_FAILED(member->get_Child(i, child.put()));
        // Children are anchored by the same rules at any depth. The first failure ends the walk
        // and refuses the whole member, though children before it may already have been changed.
        RETURN_IF_FAILED(AnchorDataPaths(child.get(), folder));
    }
    return S_OK;
}

// The absolute folder of the result file.
fs::path FolderOf(std::wstring_view path)
{
    std::error_code error;
    // A relative path is completed with the process's current directory: "maps/r.rlt" under
    // "/work" gives the folder "/work/maps". If that fails, the path is used as given. Normalizing
    // matters because InsideWithoutLinks compares paths by their text.
    fs::path absolute = fs::absolute(SystemPath(path), error);
    if (error)
        absolute = SystemPath(path);
    return absolute.lexically_normal().parent_path();
}

HRESULT NewObjectStream(IStream* stream, std::span<const CLSID> accepted, ComPtr<IObjectStream>& objects)
{
    // The accepted classes are registered before the object stream is handed out, so they are in
    // place when the first LoadObject runs. The object stream reads from the same stream the
    // callers take their counts from.
    objects = CreateMember<IObjectStream>(CLSID_ObjectStream);
    RETURN_HR_IF(E_FAIL, !objects);
    RETURN_IF_FAILED(objects->putref_Stream(stream));
    for (const CLSID& clsid : accepted)
        RETURN_IF_FAILED(objects->AcceptClass(clsid));
    return S_OK;
}

HRESULT OpenStream(IStorage* storage, const wchar_t* name, ComPtr<IStream>& stream)
{
    return storage->OpenStream(name, nullptr, kStreamMode, 0, stream.put());
}

} // namespace

// Adds one definition text to the map under the group and drops the name AddDataToMap gives back,
// since callers here need only the result code.
HRESULT GPUtilities::AddResultMemberToMap(BSTR text, BSTR group)
{
    BString added;
    return AddDataToMap(text, group, added.put());
}

// Adds a stored layer to the map. A group layer becomes a new group, and its children are added
// inside it by calling this method again, so nesting is kept; a plain layer is converted to a map
// member and added as definition text. A child that fails stops the rest, but the group and the
// children added before it stay in the map.
HRESULT GPUtilities::AddPackageLayer(IUnknown* layer, BSTR group)
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IDEUtilitiesImpl> utilities = DataElementUtilitiesImpl();
        if (QueryAs<IStoredGroupLayer>(layer)) {
            BString name;
            if (auto member = QueryAs<ILegacyMapMember>(layer))
                (void)member->get_Name(name.put());
            BString created;
            RETURN_IF_FAILED(CreateGroupLayerDefinition(name.get(), group, VARIANT_FALSE, -1, created.put()));
            auto children = QueryAs<IStoredGroupChildren>(layer);
            LONG count = 0;
            if (children)
                RETURN_IF_FAILED(children->get_Count(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> child;
                RETURN_IF_FAILED(children->get_Layer(i, child.put()));
                // The child's parent is the name of the group just created and not the group
                // passed in; this is what rebuilds the hierarchy.
                RETURN_IF_FAILED(AddPackageLayer(child.get(), created.get()));
            }
            return S_OK;
        }
        RETURN_HR_IF(E_FAIL, !QueryAs<ILegacyLayer>(layer) || !utilities);
        ComPtr<IDataset> member;
        RETURN_IF_FAILED(utilities->ConvertLayerToMapMember(layer, member.put()));
        // A layer that converts to something other than a map layer is skipped and reported as
        // success, so its siblings are still added.
        if (!QueryAs<IMELayer>(member.get()))
            return S_OK;
        BString text;
        RETURN_IF_FAILED(DefinitionText(DefinitionOf(member.get()).get(), text));
        (void)AddResultMemberToMap(text.get(), group);
        return S_OK;
    });
}

// Adds subtype group layers and composite tables with their members, then leaves in the two arrays
// only what the caller still has to add. With no composite it answers S_FALSE and does not touch
// the arrays.
HRESULT GPUtilities::AddCompositeMembersOfResult(IArray* layers, IArray* tables, BSTR group)
{
    return Boundary([&]() -> HRESULT {
        const Objects allLayers = ElementsOf(layers);
        const Objects allTables = ElementsOf(tables);
        Objects composites, otherLayers, compositeTables, otherTables;
        for (const ComPtr<IUnknown>& layer : allLayers)
            (QueryAs<ICIMSubtypeGroupLayer>(layer.get()) ? composites : otherLayers).push_back(layer);
        for (const ComPtr<IUnknown>& table : allTables)
            (QueryAs<IMECompositeTable>(table.get()) ? compositeTables : otherTables).push_back(table);
        if (composites.empty() && compositeTables.empty())
            return S_FALSE;
        // Worked out before anything is added: members that a composite already holds would
        // otherwise be added a second time on their own.
        const Objects keptLayers = NotHeld(otherLayers, composites, HoldsLayer);
        const Objects keptTables = NotHeld(otherTables, compositeTables, HoldsTable);

        ComPtr<IUnknown> found;
        auto service = SUCCEEDED(GetService(kDocumentServiceKind, found.put())) ? QueryAs<IGPDocumentService>(found.get())
                                                                                : ComPtr<IGPDocumentService>();
        RETURN_HR_IF(E_UNEXPECTED, !service);

        for (const ComPtr<IUnknown>& layer : composites) {
            std::vector<BString> converted;
            // The service converts the sublayers' definitions first. The converted texts must be
            // put on the composite's definition before AddCompositeToMap writes that definition
            // out as text, or the text would lack them.
            RETURN_IF_FAILED(ConvertMemberTexts(service.get(), SublayersOf(layer.get()), converted));
            ComPtr<IStringArray> list;
            RETURN_IF_FAILED(StringArrayOf(converted, 0, converted.size(), list));
            if (auto definition = QueryAs<ICIMSubtypeGroupLayer>(DefinitionOf(layer.get()).get()))
                (void)definition->put_SublayerPaths(list.get());
            RETURN_IF_FAILED(AddCompositeToMap(service.get(), layer.get(), group));
        }
        for (const ComPtr<IUnknown>& table : compositeTables) {
            std::vector<BString> converted;
            RETURN_IF_FAILED(ConvertMemberTexts(service.get(), SubtablesOf(table.get()), converted));
            ComPtr<IStringArray> list;
            RETURN_IF_FAILED(StringArrayOf(converted, 0, converted.size(), list));
            if (auto definition = QueryAs<ICIMMemberList>(DefinitionOf(table.get()).get()))
                (void)definition->put_TableURIs(list.get());
            RETURN_IF_FAILED(AddCompositeToMap(service.get(), table.get(), group));
        }
        // The arrays are rewritten only once all composites were added; an earlier failure returns
        // with their contents unchanged.
        RETURN_IF_FAILED(Refill(layers, keptLayers));
        if (tables)
            RETURN_IF_FAILED(Refill(tables, keptTables));
        return S_OK;
    });
}

// Does the same for layers answering IMEUnsupportedLayer, which can hold both sublayers and
// subtables. It expects the arrays as AddCompositeMembersOfResult left them; the layer array is
// required, the table array may be null.
HRESULT GPUtilities::AddGroupMembersOfResult(IArray* layers, IArray* tables, BSTR group)
{
    RETURN_HR_IF(E_INVALIDARG, !layers);
    return Boundary([&]() -> HRESULT {
        Objects composites, otherLayers;
        for (const ComPtr<IUnknown>& layer : ElementsOf(layers))
            (QueryAs<IMEUnsupportedLayer>(layer.get()) ? composites : otherLayers).push_back(layer);
        if (composites.empty())
            return S_FALSE;
        // One set of composites is checked for both kinds, since the same layer can hold a member
        // layer and a member table.
        const Objects keptLayers = NotHeld(otherLayers, composites, HoldsLayer);
        const Objects keptTables = NotHeld(ElementsOf(tables), composites, HoldsTable);

        ComPtr<IUnknown> found;
        auto service = SUCCEEDED(GetService(kDocumentServiceKind, found.put())) ? QueryAs<IGPDocumentService>(found.get())
                                                                                : ComPtr<IGPDocumentService>();
        RETURN_HR_IF(E_UNEXPECTED, !service);

        for (const ComPtr<IUnknown>& layer : composites) {
            const Objects sublayers = SublayersOf(layer.get());
            // Layers and tables go to the service in one list, layers first, and the answer is
            // split at the same point. With 2 sublayers and 3 subtables, texts 0 and 1 become the
            // layer list and texts 2 to 4 the table list. Changing the order here would mix the
            // two.
            Objects members = sublayers;
            const Objects subtables = SubtablesOf(layer.get());
            members.insert(members.end(), subtables.begin(), subtables.end());
            std::vector<BString> converted;
            RETURN_IF_FAILED(ConvertMemberTexts(service.get(), members, converted));
            ComPtr<IStringArray> layerList, tableList;
            RETURN_IF_FAILED(StringArrayOf(converted, 0, sublayers.size(), layerList));
            RETURN_IF_FAILED(StringArrayOf(converted, sublayers.size(), subtables.size(), tableList));
            const ComPtr<IUnknown> definition = DefinitionOf(layer.get());
            if (auto groupDefinition = QueryAs<ICIMGroupLayerDefinition>(definition.get()))
                (void)groupDefinition->put_Layers(layerList.get());
            if (auto tableDefinition = QueryAs<ICIMMemberList>(definition.get()))
                (void)tableDefinition->put_TableURIs(tableList.get());
            RETURN_IF_FAILED(AddCompositeToMap(service.get(), layer.get(), group));
        }
        RETURN_IF_FAILED(Refill(layers, keptLayers));
        if (tables)
            RETURN_IF_FAILED(Refill(tables, keptTables));
        return S_OK;
    });
}

// Writes the members' definitions as texts, has the document service convert them for this
// repository and context, and appends one converted text for each member, in the same order.
HRESULT GPUtilities::ConvertMemberTexts(IGPDocumentService* service, const std::vector<ComPtr<IUnknown>>& members,
                                        std::vector<BString>& converted)
{
    SafeArrayPtr texts;
    RETURN_IF_FAILED(TextsOf(members, texts));
    BString contextPath(options_.contextPath.view());
    SAFEARRAY* answer = nullptr;
    const HRESULT hr = service->ConvertMemberTexts(state_.repositoryId, contextPath.get(), texts.get(), &answer);
    // The answer is taken over before the result code is tested, so an array returned along with a
    // failure is still freed.
    SafeArrayPtr held(answer);
    RETURN_IF_FAILED(hr);
    return ReadConverted(held.get(), members.size(), converted);
}

HRESULT GPUtilities::AddCompositeToMap(IGPDocumentService* service, IUnknown* composite, BSTR group)
{
    BString text;
    RETURN_IF_FAILED(DefinitionText(DefinitionOf(composite).get(), text));
    BString contextPath(options_.contextPath.view());
    MapInsertionRecord record;
    record.repositoryId = state_.repositoryId;
    // The record holds the bare string pointer, so the local contextPath has to live until
    // AddToMap has returned.
    record.contextPath = contextPath.get();
    record.group = group;
    record.position = -1;
    BString added;
    return service->AddToMap(&record, text.get(), added.put());
}

// Unpacks a package and replaces resultPath with the first file in it that has the extension. When
// unpacking fails or no such file is found, the answer is still S_OK and resultPath keeps the
// package's own path; the caller then deals with that path.
HRESULT GPUtilities::OpenPackageResult(const wchar_t* path, std::wstring_view extension, std::wstring& resultPath)
{
    auto package = CreateMember<IGeoprocessingPackage>(CLSID_GeoprocessingPackage);
    RETURN_HR_IF(E_FAIL, !package);
    BString packagePath(path);
    Variant info;
    (void)package->GetInfo(packagePath.get(), kPackageInfoKind, info.put());
    // GetInfo's result code is ignored; what decides is whether it delivered a string. Anything
    // else is treated as not being a usable package.
    RETURN_HR_IF(E_FAIL, info.get().vt != VT_BSTR);
    LONG mode = kPackageUnpackAll;
    BString folder, second;
    if (SUCCEEDED(package->Unpack(packagePath.get(), 0, 0, &mode, folder.put(), second.put()))) {
        // The unpacked folder stays while the object keeps the package.
        openedPackage_ = QueryAs<IUnknown>(package.get());
        std::wstring found = FirstFileWithExtension(folder.view(), extension);
        if (!found.empty())
            resultPath = std::move(found);
    }
    return S_OK;
}

// Turns one tool run into a new result object and adds it to the history. What PopulateGPResult
// answers is ignored, so the result is added even when it could not be filled completely.
HRESULT GPUtilities::AddResultOfProcess(IUnknown* process)
{
    auto result = CreateMember<IGeoProcessorResult>(CLSID_GeoProcessorResult);
    RETURN_HR_IF(E_FAIL, !result);
    (void)GeoprocessingUtil::PopulateGPResult(static_cast<IGPUtilities4*>(this), result.get(),
                                              QueryAs<IMdProcess>(process).get(), S_OK);
    return AddResultToGPHistory(result.get(), nullptr);
}

// Opens the newer form in a fixed order: unpack if needed, add the runs to the history, create a
// group, add the composites, then add the members left over. Failures while adding single runs or
// members are ignored; only a failure to unpack or read ends the call with an error.
HRESULT GPUtilities::OpenResultPackageEx(const wchar_t* path, LONG* resultCount, LONG* layerCount, LONG* tableCount)
{
    for (LONG* count : {resultCount, layerCount, tableCount})
        if (count)
            *count = 0;
    RETURN_HR_IF(E_INVALIDARG, !path || !*path);
    return Boundary([&]() -> HRESULT {
        std::wstring resultPath(path);
        // Only ".gpkx" is unpacked here. Any other path goes to the reader as it is, without a
        // test of its extension.
        if (HasExtension(resultPath, L".gpkx"))
            RETURN_IF_FAILED(OpenPackageResult(path, L".rltx", resultPath));

        ComPtr<IArray> runs, layers, tables;
        const HRESULT hr =
            GeoprocessingUtil::UnpackGeoprocessingResult(resultPath.c_str(), runs.put(), layers.put(), tables.put());
        RETURN_IF_FAILED(hr);

        // The result count is taken from this list, so it also includes entries that are no tool
        // run and were not added.
        const Objects processes = ElementsOf(runs.get());
        for (const ComPtr<IUnknown>& run : processes)
            if (QueryAs<IMdProcess>(run.get()))
                (void)AddResultOfProcess(run.get());

        BString group(L"");
        // A group is created only if there is something to put in it, and it is named after the
        // file: "Buffer.rltx" gives "Buffer". If that fails, the members are added with the empty
        // group text.
        if (CountOf(layers.get()) + CountOf(tables.get()) > 0) {
            BString name(WidePath(SystemPath(resultPath).stem()));
            BString created;
            if (SUCCEEDED(CreateGroupLayer(name.get(), created.put())) && created.get())
                group = std::move(created);
        }
        (void)AddCompositeMembersOfResult(layers.get(), tables.get(), group.get());
        (void)AddGroupMembersOfResult(layers.get(), tables.get(), group.get());

        // Read only now, because the two calls above take composites and the members they hold out
        // of the arrays.
        const Objects leftLayers = ElementsOf(layers.get());
        const Objects leftTables = ElementsOf(tables.get());
        for (const Objects* members : {&leftLayers, &leftTables})
            for (const ComPtr<IUnknown>& member : *members) {
                // Each list accepts its own kind: a table among the layers, or a layer among the
                // tables, is passed over.
                const bool fits = members == &leftLayers ? static_cast<bool>(QueryAs<IMELayer>(member.get()))
                                                         : static_cast<bool>(QueryAs<IMEStandaloneTable>(member.get()));
                BString text;
                if (fits && SUCCEEDED(DefinitionText(DefinitionOf(member.get()).get(), text)))
                    (void)AddResultMemberToMap(text.get(), group.get());
            }

        if (resultCount)
            *resultCount = static_cast<LONG>(processes.size());
        // Counts the layers left after the composites were taken out, whether or not adding them
        // worked. Of 5 layers with 1 composite holding 2 others, 2 are reported.
        if (layerCount)
            *layerCount = static_cast<LONG>(leftLayers.size());
        if (tableCount)
            *tableCount = static_cast<LONG>(leftTables.size());
        // The reader's own success code is passed on, so the caller can still see one other than
        // S_OK.
        return hr;
    });
}

// Opens the older form. After any unpacking the path must end in ".rlt"; this also catches a
// package that could not be unpacked or held no such file, since its path still ends in ".gpk".
HRESULT GPUtilities::OpenResultPackage(const wchar_t* path)
{
    RETURN_HR_IF(E_INVALIDARG, !path || !*path);
    return Boundary([&]() -> HRESULT {
        (void)DataElementUtilities();
        std::wstring resultPath(path);
        if (HasExtension(resultPath, L".gpk"))
            RETURN_IF_FAILED(OpenPackageResult(path, L".rlt", resultPath));
        RETURN_HR_IF(E_FAIL, !HasExtension(resultPath, L".rlt"));

        ComPtr<IStorage> storage;
        RETURN_IF_FAILED(StgOpenStorage(resultPath.c_str(), nullptr, kStorageMode, nullptr, 0, storage.put()));
        // The folder is taken from the result file actually opened, which for a package lies in
        // the unpacked folder; relative data and toolbox paths are resolved against it.
        const std::wstring folder = WidePath(FolderOf(resultPath));
        // The runs are added only if the layers and tables could be read. The caller gets S_OK
        // either way once the storage is open.
        if (AddStoredLayersAndTables(storage.get(), folder))
            AddStoredProcesses(storage.get(), folder);
        return S_OK;
    });
}

// Reads a count and that many layers, then a count and that many tables. A missing stream is no
// error and gives true, so the runs are still added; an unreadable one gives false and stops them.
bool GPUtilities::AddStoredLayersAndTables(IStorage* storage, const std::wstring& folder)
{
    const fs::path anchor = SystemPath(folder);
    ComPtr<IStream> stream;
    if (FAILED(OpenStream(storage, kLayersAndTablesStream, stream)))
        return true;
    ComPtr<IObjectStream> objects;
    if (FAILED(NewObjectStream(stream.get(), kStoredMemberClasses, objects)))
        return false;
    LONG count = 0;
    if (FAILED(OxStreamReadCount(stream.get(), count, kLeastObjectBytes)))
        return false;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> layer;
        // The order matters: the paths are anchored after loading and before AddPackageLayer
        // converts the layer, so the conversion already sees paths inside the result's folder. The
        // first failing layer ends the reading.
        if (FAILED(objects->LoadObject(ILegacyLayer::iid, nullptr, layer.put())) ||
            FAILED(AnchorDataPaths(layer.get(), anchor)) || FAILED(AddPackageLayer(layer.get(), nullptr)))
            return false;
    }
    // The table count follows the last layer directly in the stream, so it can be read only after
    // all the layers have been loaded.
    if (FAILED(OxStreamReadCount(stream.get(), count, kLeastObjectBytes)))
        return false;
    ComPtr<IDEUtilitiesImpl> utilities = DataElementUtilitiesImpl();
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> table;
        if (FAILED(objects->LoadObject(ILegacyStandaloneTable::iid, nullptr, table.put())) || !table)
            return false;
        ComPtr<IDataset> member;
        // A table that cannot be anchored or converted ends the table list but still leads to
        // true, unlike one that cannot be loaded. The tables added before it stay, and the stored
        // runs follow.
        if (!utilities || FAILED(AnchorDataPaths(table.get(), anchor)) ||
            FAILED(utilities->ConvertLayerToMapMember(table.get(), member.put())))
            break;
        BString text;
        if (QueryAs<IMEStandaloneTable>(member.get()) && SUCCEEDED(DefinitionText(DefinitionOf(member.get()).get(), text)))
            (void)AddResultMemberToMap(text.get(), nullptr);
    }
    return true;
}

// Adds the stored runs to the history from one of two sources: the tools of the toolbox named in
// the toolbox stream or, when that stream is missing, the run objects in the process stream. Any
// failure ends the work silently and leaves the results already added.
void GPUtilities::AddStoredProcesses(IStorage* storage, const std::wstring& folder)
{
    ComPtr<IStream> stream;
    if (FAILED(OpenStream(storage, kToolboxStream, stream))) {
        // Without a toolbox the runs themselves are stored.
        if (FAILED(OpenStream(storage, kProcessStream, stream)))
            return;
        ComPtr<IObjectStream> objects;
        LONG count = 0;
        if (FAILED(NewObjectStream(stream.get(), kProcessClasses, objects)) ||
            FAILED(OxStreamReadCount(stream.get(), count, kLeastObjectBytes)))
            return;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> process;
            // Loading depends on the position the previous object left in the stream, so the first
            // run that cannot be read ends the list.
            if (FAILED(objects->LoadObject(IMdProcess::iid, nullptr, process.put())) || !process)
                return;
            (void)AddResultOfProcess(process.get());
        }
        return;
    }

    BString text;
    if (FAILED(ReadString(stream.get(), text)))
        return;
    const std::wstring toolboxPath = ToolboxPathOf(SystemPath(folder), text.view());
    // An empty path means ToolboxPathOf refused the text, so no workspace is opened for it.
    if (toolboxPath.empty())
        return;
    ComPtr<IDataset> dataset;
    BString asked(toolboxPath);
    (void)static_cast<IGPUtilities4*>(this)->GetWorkspaceFromPath(asked.get(), dataset.put());
    auto toolbox = QueryAs<IGPToolbox>(dataset.get());
    // Where the workspaces of paths do not reach toolbox files, the toolbox
    // factory opens the file itself.
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> opened;
    // The factory is created only when the first way gave no toolbox, and it opens the same
    // checked path.
    if (!toolbox && SUCCEEDED(OxCreateInstance(CLSID_ToolboxWorkspaceFactory, factory)) && factory &&
        SUCCEEDED(factory->OpenFromFile(asked.get(), 0, opened.put())))
        toolbox = QueryAs<IGPToolbox>(opened.get());
    ComPtr<IEnumGPTool> tools;
    if (!toolbox || FAILED(toolbox->get_Tools(tools.put())) || !tools)
        return;
    (void)tools->Reset();
    ComPtr<IGPTool> tool;
    // The loop ends at the first answer other than S_OK, which includes S_FALSE at the end of the
    // list, or when no tool is handed out.
    while (tools->Next(tool.put()) == S_OK && tool) {
        // Each tool gets a run object of its own, so the values set for one tool do not carry over
        // into the next result.
        auto process = CreateMember<IMdProcess>(CLSID_MdProcess);
        if (!process)
            return;
        (void)process->putref_Tool(tool.get());
        // A tool that refers to a target passes that target on as the run's values. This must
        // happen before AddResultOfProcess, which fills the result from the run.
        if (auto reference = QueryAs<IGPToolReference>(tool.get())) {
            ComPtr<IUnknown> values;
            if (SUCCEEDED(reference->get_Target(values.put())))
                (void)process->putref_ValueObject(values.get());
        }
        (void)AddResultOfProcess(process.get());
        if (auto described = QueryAs<IMdProcessText>(process.get()))
            (void)described->put_Text(BString(L"").get());
    }
}

} // namespace kavo
