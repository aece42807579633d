// Reads a project from arbitrary bytes (the project file's UTF-8 text) and
// then makes the value of every item it lists, through the utilities object
// with the project as the host's. No exception may escape; a project that
// reads lists maps of known types and modes only; each item's name gives a
// value of the first item of that name (letter case aside), which stores
// and writes itself in forms that read back as an equal value; every
// elevation source layer of a map has a named definition and, at most, a
// named container.
#include "ValueFuzzing.h"

#include "com/casefold.h"
#include "com/utf8.h"
#include "docmodel/MapTypes.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/XmlSerialize.h"
#include "storefound/ITable.h"
#include "tables/GPReport.h"
#include "viewfound/ElevationSurfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace valuefuzzing;

// One project item as its enumerator reports it, copied into plain values so that a whole list can
// be searched after the enumerator is gone.
struct Item {
    std::wstring name;
    std::wstring path;
    LONG type = 0;
    LONG mode = 0;
};

// Reads the enumerator until Next returns anything but S_OK and keeps its order, which FirstNamed
// depends on. A kind without items must still give an enumerator, and the result is then an empty
// list.
std::vector<Item> ItemsOf(IVirtualCIMRepository* project, LONG kind)
{
    ComPtr<IEnumCIMProjectItem> items;
    VALUE_FUZZ_CHECK(project->GetItems(kind, items.put()) == S_OK && items);
    std::vector<Item> read;
    ComPtr<ICIMProjectItem> item;
    while (items->Next(item.put()) == S_OK) {
        Item one;
        BString name, path;
        LONG itemKind = 0;
        VALUE_FUZZ_CHECK(item->get_Name(name.put()) == S_OK && item->get_Path(path.put()) == S_OK);
        VALUE_FUZZ_CHECK(item->get_Kind(&itemKind) == S_OK && itemKind == kind);
        VALUE_FUZZ_CHECK(item->get_MapType(&one.type) == S_OK && item->get_ViewingMode(&one.mode) == S_OK);
        // Applies to layouts and reports too, since this function reads all three kinds, and to a
        // map whose text gives neither type nor mode, such as "scene2" in the seeds.
        VALUE_FUZZ_CHECK(one.type >= 0 && one.type <= 4 && one.mode >= 0 && one.mode <= 3);
        VALUE_FUZZ_CHECK(!name.empty());
        one.name = name.str();
        one.path = path.str();
        read.push_back(std::move(one));
    }
    return read;
}

// Scans in list order, so among names that differ only by case the earliest item wins: with
// "Scene2" and then "scene2", both names give the item at map/scene2.xml. The result refers into
// the given vector, which must outlive it.
const Item& FirstNamed(const std::vector<Item>& items, const std::wstring& name)
{
    for (const Item& item : items)
        if (kavo::EqualsNoCase(item.name, name))
            return item;
    // Not reached from CheckValueOf, which passes the name of an item out of the same list.
    std::abort();
}

// Makes a value from the item's name alone and compares it with the first item of that name, then
// sends it through its stream and XML forms. The host project must already be set, because the
// value is given nothing else from which to find the path, type and mode.
void CheckValueOf(const CLSID& valueClass, const std::vector<Item>& items, const Item& item)
{
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(CoCreateInstance(valueClass, nullptr, CLSCTX_INPROC_SERVER, IGPValue::iid,
                                      value.put_void()) == S_OK);
    BString name(item.name);
    ComPtr<IGPMessage> message;
    VALUE_FUZZ_CHECK(value->SetAsText(name.get(), message.put()) == S_OK && !message);
    // The expectation is the first namesake, not the item passed in. For the seed's "scene2" the
    // text must come back as "Scene2", in exactly that case, with the first item's path.
    const Item& expected = FirstNamed(items, item.name);
    BString text;
    Variant path;
    VALUE_FUZZ_CHECK(value->GetAsText(text.put()) == S_OK && text.view() == expected.name);
    VALUE_FUZZ_CHECK(QueryAs<IGPDescribe>(value.get())->Describe(BString(L"Path").get(), path.put()) == S_OK);
    VALUE_FUZZ_CHECK(path.get().vt == VT_BSTR && BstrView(path.get().bstrVal) == expected.path);
    // Layout and report values have no map interface and skip this block; their type and mode are
    // checked only for range, in ItemsOf.
    if (auto map = QueryAs<IGPMap>(value.get())) {
        kavoCIMMapType type{};
        kavoCIMMapViewingMode mode{};
        VALUE_FUZZ_CHECK(map->get_MapType(&type) == S_OK && type == expected.type);
        VALUE_FUZZ_CHECK(map->get_ViewingMode(&mode) == S_OK && mode == expected.mode);
    }
    // The stream and XML forms read back as an equal value.
    const std::vector<BYTE> bytes = SavedBytes(value.get());
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) == S_OK);
    // The stream is loaded into a new object, so that equality can come only from the bytes and
    // not from state the first value already held.
    ComPtr<IGPValue> loaded;
    VALUE_FUZZ_CHECK(CoCreateInstance(valueClass, nullptr, CLSCTX_INPROC_SERVER, IGPValue::iid,
                                      loaded.put_void()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(loaded.get())->Load(stream.get()) == S_OK);
    // Compared in both directions, so that a comparison which overlooks something held by only one
    // side still shows the difference.
    VALUE_FUZZ_CHECK(SameValue(value.get(), loaded.get()) && SameValue(loaded.get(), value.get()));
    BString xml;
    VALUE_FUZZ_CHECK(XmlSerializeObject(value.get(), L"Item", xml.put()) == S_OK);
    ComPtr<IGPValue> read;
    VALUE_FUZZ_CHECK(CoCreateInstance(valueClass, nullptr, CLSCTX_INPROC_SERVER, IGPValue::iid, read.put_void()) ==
                     S_OK);
    VALUE_FUZZ_CHECK(XmlDeserializeInto(xml.c_str(), read.get()) == S_OK);
    VALUE_FUZZ_CHECK(SameValue(value.get(), read.get()) && SameValue(read.get(), value.get()));
}

// Goes from each map definition to its live map, then to the map's surfaces and the layers of all
// of them in one array. It works on the project directly and needs no value objects.
void CheckElevationSurfaces(IVirtualCIMRepository* project)
{
    ComPtr<IEnumCIMObject> maps;
    VALUE_FUZZ_CHECK(project->GetDefinitionsOfKind(kCIMItemKindMap, maps.put()) == S_OK && maps);
    ComPtr<IUnknown> map;
    while (maps->Next(map.put()) == S_OK) {
        ComPtr<IUnknown> live;
        VALUE_FUZZ_CHECK(project->GetMapMember(map.get(), live.put()) == S_OK);
        ComPtr<IArray> surfaces, layers;
        VALUE_FUZZ_CHECK(QueryAs<IMEMapSurfaces>(live.get())->get_ElevationSurfaces(surfaces.put()) == S_OK);
        VALUE_FUZZ_CHECK(ElevationSurfaceLayerUtil::GetAllElevationSourceLayers(surfaces.get(), layers.put()) == S_OK);
        LONG count = 0;
        VALUE_FUZZ_CHECK(layers->get_Count(&count) == S_OK);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> layer, definition;
            BString name, containerName;
            VALUE_FUZZ_CHECK(layers->get_Element(i, layer.put()) == S_OK);
            VALUE_FUZZ_CHECK(QueryAs<IMEElevationSourceLayer>(layer.get())->get_Definition(definition.put()) == S_OK);
            VALUE_FUZZ_CHECK(QueryAs<ICIMDefinition>(definition.get())->get_Name(name.put()) == S_OK && !name.empty());
            ComPtr<IDataset> container;
            const HRESULT found =
                ElevationSurfaceLayerUtil::FindElevationSourceLayerContainer(surfaces.get(), layer.get(), container.put());
            // S_FALSE is the answer for a layer without a container and must leave the pointer
            // null. The name is checked only when a container came back.
            VALUE_FUZZ_CHECK(found == S_OK || (found == S_FALSE && !container));
            if (container)
                VALUE_FUZZ_CHECK(container->get_Name(containerName.put()) == S_OK && !containerName.empty());
        }
    }
}

// Registers the report class once per process: the static's initializer runs on the first call,
// and later calls for further inputs do nothing. It has to run before CheckValueOf creates a
// report value. Release gives up the reference that came with new.
void InstallReport()
{
    static const bool installed = [] {
        IClassFactory* factory = new kavo::ClassFactory<kavo::GPReport>();
        CoRegisterPlatformClass(kavo::CLSID_GPReport, factory);
        factory->Release();
        return true;
    }();
    (void)installed;
}

} // namespace

// Project texts that the reader takes: a map of each type and viewing mode,
// a layout and a report; items that share a name but for its case; texts
// beyond ASCII; members it passes over; and a project of no items. The
// library writes no project file, so each seed is checked to read.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::vector<std::wstring> texts;
    for (std::size_t i = 0; i < docmodel::kMapTypeWords.size(); ++i) {
        const std::wstring type(docmodel::kMapTypeWords[i]);
        // The modes start over when there are fewer of them than types: with four modes, the map
        // at index 4 takes mode 0 again.
        const std::wstring mode(docmodel::kViewingModeWords[i % docmodel::kViewingModeWords.size()]);
        // For index 1 this gives the name "Map1", the path "CIMPATH=map/map1.xml" and the
        // definition code 7.
        texts.push_back(LR"({"maps": [{"name": "Map)" + std::to_wstring(i) + LR"(", "path": "CIMPATH=map/map)" +
                        std::to_wstring(i) + LR"(.xml", "type": ")" + type + LR"(", "viewingMode": ")" + mode +
                        LR"(", "definitionCode": )" + std::to_wstring(i * 7) + L"}]}");
    }
    // The second map leaves out type, viewing mode and definition code, so it also covers a map
    // that has only a name and a path.
    texts.push_back(LR"({"maps": [{"name": "Scene2", "path": "CIMPATH=map/scene2.xml", "type": "Scene",)"
                    LR"( "viewingMode": "SceneLocal", "definitionCode": 7}, {"name": "scene2", "path": "CIMPATH=map/b.xml"}],)"
                    LR"( "layouts": [{"name": "Layout1", "path": "CIMPATH=layout/layout1.xml"}],)"
                    LR"( "reports": [{"name": "Report1", "path": "CIMPATH=report/report1.xml"}]})");
    texts.push_back(LR"({"layouts": [{"name": "Pl\u00e4ne \"A\"", "path": "CIMPATH=layout/pl\u00e4ne.xml", "other": [1, {}]}],)"
                    LR"( "reports": [{"name": "\u65e5\u672c", "path": "CIMPATH=report/r.xml"}], "version": 3})");
    // Gives CheckElevationSurfaces something to walk: layers from a workspace and from an image
    // service, and a second surface that has no name.
    texts.push_back(LR"({"maps": [{"name": "Relief", "path": "CIMPATH=map/relief.xml", "elevationSurfaces": [)"
                    LR"({"name": "Ground", "layers": [{"name": "dem", "dataConnection": {"workspace": "/data/dem",)"
                    LR"( "dataset": "dem.tif"}}, {"name": "Terrain", "imageService": "https://h/T/ImageServer"}]},)"
                    LR"( {"layers": [{"name": "Sea", "imageService": "https://h/S/ImageServer"}]}]}]})");
    texts.push_back(L"{}");
    for (const std::wstring& text : texts) {
        ComPtr<IVirtualCIMRepository> project;
        VALUE_FUZZ_CHECK(docmodel::NewProjectFromText(text, project.put()) == S_OK && project);
        seeds.Add(fuzztarget::Text::Utf8, text);
    }
    seeds.Words(fuzztarget::Text::Utf8, {L"\"maps\"", L"\"layouts\"", L"\"reports\"", L"\"name\"", L"\"path\"",
                                         L"\"type\"", L"\"viewingMode\"", L"\"definitionCode\"", L"CIMPATH=",
                                         L"null", L"true", L"\\u0000", L"\"elevationSurfaces\"", L"\"layers\"",
                                         L"\"imageService\"", L"\"dataConnection\""});
    // The quotes are part of each word, so that one inserted whole stands as a complete JSON
    // string.
    for (const std::wstring_view word : docmodel::kMapTypeWords)
        seeds.Word(fuzztarget::BytesOf(fuzztarget::Text::Utf8, L'"' + std::wstring(word) + L'"'));
    for (const std::wstring_view word : docmodel::kViewingModeWords)
        seeds.Word(fuzztarget::BytesOf(fuzztarget::Text::Utf8, L'"' + std::wstring(word) + L'"'));
}

// Decodes the bytes, reads the project, makes it the host's, checks each item and the elevation
// layers, then closes it. Many inputs run in one process, so nothing of one project may stay
// behind for the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InstallClasses();
    InstallReport();
    try {
        std::wstring text;
        // Bytes that are not UTF-8 end here, before there is a project, so no host project needs
        // closing; the same holds for the return after a refused text.
        if (!WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size), text))
            return 0;
        ComPtr<IVirtualCIMRepository> project;
        const HRESULT hr = docmodel::NewProjectFromText(text, project.put());
        VALUE_FUZZ_CHECK(SUCCEEDED(hr) == static_cast<bool>(project));
        // S_OK is the only success allowed; another success code such as S_FALSE fails here even
        // if a project was made.
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
        if (!project)
            return 0;
        // Has to come before the values are made, since SetAsText receives only a name.
        docmodel::UseHostProject(project.get());
        struct ItemKind {
            LONG kind;
            const CLSID* valueClass;
        };
        const ItemKind kinds[] = {{kCIMItemKindMap, &CLSID_GPMap},
                              {kCIMItemKindLayout, &CLSID_GPLayout},
                              {kCIMItemKindReport, &kavo::CLSID_GPReport}};
        for (const ItemKind& kind : kinds) {
            // Each kind has its own list, so a layout and a map of the same name do not compete in
            // FirstNamed.
            const std::vector<Item> items = ItemsOf(project.get(), kind.kind);
            for (const Item& item : items)
                CheckValueOf(*kind.valueClass, items, item);
        }
        CheckElevationSurfaces(project.get());
        // Comes after the last check that uses the project; without it the next input would start
        // with this one still set as the host's.
        docmodel::CloseHostProject();
    } catch (...) {
        // A string literal is never null, so its negation is always false and the check fails
        // whenever this handler is reached.
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
