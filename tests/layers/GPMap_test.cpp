// The map and layout values over a project file the test writes, opened as
// the host's project and read through the utilities object: values from
// names, the types' values from names and project file paths, the file
// tests, description, XML and stream forms, copies and comparison.
#include "layers/GPMap.h"

#include "com/utf8.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "support/ProjectFiles.h"
#include "support/SchemaData.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "tables/GPReport.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The array has static storage, so it outlives each fixture that hands it to its class list. A
// test that creates a further class of this library by its class id needs that class listed here.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false), Listed<GPMap>(),    Listed<GPMapType>(false), Listed<GPLayout>(),
    Listed<GPLayoutType>(false), Listed<GPReport>(),
};

// Members are built in the order written and destroyed in reverse, and the later ones use the
// earlier: city_ needs folder_, and project_ needs city_. Moving a declaration would make an
// initializer read a member that is not built yet. The reverse order also lets go of the host
// project before the folder that holds its file.
class MapValues : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
    ScopedProjectFolder folder_;
    // Only this file is opened as the host's project. Tests that call WriteCity again with a name
    // of their own get a further file that the project lookups by plain name do not see.
    std::wstring city_ = folder_.WriteCity();
    ScopedHostProject project_{city_};
};

// The map type and viewing mode are held as LONG, not as their enums, so they compare directly
// with plain numbers such as 0 or 2.
struct MapFields {
    std::wstring name;
    std::wstring path;
    LONG thread;
    LONG code;
    LONG type;
    LONG mode;
};

// Takes any interface of the value and queries for the map itself, so clones, values read from XML
// and values made by name can all be passed. The getters are checked with EXPECT because ASSERT
// macros need a function that returns void. A value that is no map adds a failure and gives back
// zeros and empty strings, and the caller runs on.
MapFields FieldsOf(IUnknown* value)
{
    auto map = QueryAs<IGPMap>(value);
    MapFields fields{};
    if (!map) {
        ADD_FAILURE() << "no map";
        return fields;
    }
    BString name, path;
    kavoCIMMapType type{};
    kavoCIMMapViewingMode mode{};
    EXPECT_EQ(S_OK, map->get_NameString(name.put()));
    EXPECT_EQ(S_OK, map->get_Path(path.put()));
    EXPECT_EQ(S_OK, map->get_CIMThreadID(&fields.thread));
    EXPECT_EQ(S_OK, map->get_DefinitionCode(&fields.code));
    EXPECT_EQ(S_OK, map->get_MapType(&type));
    EXPECT_EQ(S_OK, map->get_ViewingMode(&mode));
    fields.name = name.str();
    fields.path = path.str();
    fields.type = type;
    fields.mode = mode;
    return fields;
}

// Sets the text on a new map and returns it even when the result code is not the expected one. A
// name the project does not know needs S_FALSE as the second argument. In both cases no message
// may be made: an unknown name is reported by the result code alone.
ComPtr<IGPValue> MapOf(const wchar_t* text, HRESULT expected = S_OK)
{
    auto map = Made<IGPValue>(CLSID_GPMap);
    ComPtr<IGPMessage> message;
    EXPECT_EQ(expected, map->SetAsText(BString(text).get(), message.put())) << Utf8FromWide(text);
    EXPECT_FALSE(message);
    return map;
}

// The verdict lies in the message, not in the result of the validating call. A missing message or
// a failing IsError counts as not valid, and error starts as true so that a call which writes
// nothing cannot pass for a yes.
bool SaysValid(IGPMessage* message)
{
    VARIANT_BOOL error = VARIANT_TRUE;
    return message && SUCCEEDED(message->IsError(&error)) && !error;
}

// An answer that is not a string becomes "?", which no test expects, so a wrong variant type shows
// up as a failed comparison instead of a read of the wrong union member.
std::wstring Described(IUnknown* value, const wchar_t* name)
{
    Variant described;
    EXPECT_EQ(S_OK, QueryAs<IGPDescribe>(value)->Describe(BString(name).get(), described.put()));
    return described.get().vt == VT_BSTR ? std::wstring(BstrView(described.get().bstrVal)) : L"?";
}

// Every map of the project, named in another letter case, takes all the
// item's fields; an unknown name is kept, empty, with no thread and type 0.
TEST_F(MapValues, ANameTakesTheProjectMapsFieldsAndAnUnknownOneIsKept)
{
    for (const ProjectMapRow& row : kCityMaps) {
        std::wstring lower(row.name);
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(towlower(c));
        // The map is set from the lower-case name but compared with the row's own spelling, so the
        // stored name must come from the project item and not from the text passed in.
        auto map = MapOf(lower.c_str());
        const MapFields fields = FieldsOf(map.get());
        EXPECT_EQ(row.name, fields.name);
        EXPECT_EQ(row.path, fields.path);
        EXPECT_EQ(kMainCIMThreadID, fields.thread);
        EXPECT_EQ(row.code, fields.code) << Utf8FromWide(row.name);
        EXPECT_EQ(row.type, fields.type) << Utf8FromWide(row.name);
        EXPECT_EQ(row.mode, fields.mode) << Utf8FromWide(row.name);
        EXPECT_FALSE(IsEmptyValue(map.get()));
    }
    // A used map that is set to an unknown name keeps nothing of before,
    // but its viewing mode, which lives in memory only.
    auto map = MapOf(L"Globe");
    ComPtr<IGPMessage> message;
    // S_FALSE is a success code, so a SUCCEEDED check would not tell this case from a found map.
    // The exact code has to be compared.
    ASSERT_EQ(S_FALSE, map->SetAsText(BString(L"Harbour").get(), message.put()));
    const MapFields kept = FieldsOf(map.get());
    EXPECT_EQ(L"Harbour", kept.name);
    EXPECT_EQ(L"", kept.path);
    // Minus one stands for no thread. Zero would not do, since a map found in the project carries
    // thread 0, as the stream test's bytes for Scene2 show.
    EXPECT_EQ(-1, kept.thread);
    EXPECT_EQ(0, kept.code);
    EXPECT_EQ(0, kept.type);
    EXPECT_EQ(2, kept.mode);
    // The value counts as empty although it has a text: emptiness here means that no project item
    // stands behind the name. The type test below relies on this to tell kept names from items.
    EXPECT_TRUE(IsEmptyValue(map.get()));
    EXPECT_EQ(L"Harbour", TextOf(map.get()));
    // City is a known name, so the refusal can only come from the missing message pointer.
    EXPECT_EQ(E_POINTER, map->SetAsText(BString(L"City").get(), nullptr));

    // The layout and the report of the project the same way; a map's name
    // names no layout.
    auto layout = Made<IGPValue>(CLSID_GPLayout);
    ASSERT_EQ(S_OK, layout->SetAsText(BString(L"POSTER").get(), message.put()));
    EXPECT_EQ(kCityLayout, TextOf(layout.get()));
    EXPECT_EQ(kCityLayoutPath, Described(layout.get(), L"Path"));
    // The layout found before does not help: the lookup runs anew among the layouts, and City is
    // only a map.
    EXPECT_EQ(S_FALSE, layout->SetAsText(BString(L"City").get(), message.put()));
    auto report = Made<IGPValue>(CLSID_GPReport);
    ASSERT_EQ(S_OK, report->SetAsText(BString(kCityReport).get(), message.put()));
    EXPECT_EQ(kCityReportPath, Described(report.get(), L"path"));
}

TEST_F(MapValues, TheUtilitiesObjectAnswersNoneForAnEmptyOrUnknownNameOrNoProject)
{
    auto utilities = Made<IGPUtilitiesImpl>(CLSID_GPUtilities);
    ComPtr<IGPMap> map;
    // An empty name and a null name are both answered like an unknown one, with S_FALSE and no
    // map, and not as an argument error. Only a missing out pointer gives E_POINTER.
    EXPECT_EQ(S_FALSE, utilities->GetMapCIMDefByName(BString(L"").get(), nullptr, map.put()));
    EXPECT_FALSE(map);
    EXPECT_EQ(S_FALSE, utilities->GetMapCIMDefByName(nullptr, nullptr, map.put()));
    // Poster is in the project, but as a layout, so the map lookup does not find it.
    EXPECT_EQ(S_FALSE, utilities->GetMapCIMDefByName(BString(L"Poster").get(), nullptr, map.put()));
    EXPECT_FALSE(map);
    ComPtr<IGPLayout> layout;
    EXPECT_EQ(S_FALSE, utilities->GetLayoutCIMDef(BString(L"City").get(), nullptr, layout.put()));
    EXPECT_EQ(E_POINTER, utilities->GetLayoutCIMDef(BString(L"Poster").get(), nullptr, nullptr));
    ASSERT_EQ(S_OK, utilities->GetLayoutCIMDef(BString(L"Poster").get(), nullptr, layout.put()));
    // Starts at a value that differs from the expected one, so the check passes only if the getter
    // writes.
    LONG thread = -1;
    EXPECT_EQ(S_OK, layout->get_CIMThreadID(&thread));
    EXPECT_EQ(kMainCIMThreadID, thread);

    // The forms with a first out leave it null whatever they find, and want
    // both outs.
    ComPtr<IUnknown> object;
    // The number and the file path passed here do not keep City from being found in the open
    // project, even though the path is not that of the project file.
    ASSERT_EQ(S_OK, utilities->GetMapCIMDefEx(BString(L"city").get(), 3, BString(L"/x.vmnd").get(), object.put(),
                                              map.put()));
    EXPECT_FALSE(object);
    EXPECT_EQ(L"City", FieldsOf(map.get()).name);
    ASSERT_EQ(S_OK, utilities->GetMapCIMDef(BString(L"City").get(), object.put(), map.put()));
    EXPECT_FALSE(object);
    // The pointer held City from the call before, so this also shows that a miss leaves no earlier
    // map in the out.
    EXPECT_EQ(S_FALSE, utilities->GetMapCIMDef(BString(L"Poster").get(), object.put(), map.put()));
    EXPECT_FALSE(map);
    EXPECT_EQ(E_POINTER, utilities->GetMapCIMDef(BString(L"City").get(), nullptr, map.put()));
    EXPECT_EQ(E_POINTER, utilities->GetMapCIMDefEx(BString(L"City").get(), -1, nullptr, object.put(), nullptr));
    ASSERT_EQ(S_OK, utilities->GetLayoutCIMDefEx(BString(L"poster").get(), object.put(), layout.put()));
    EXPECT_FALSE(object);
    EXPECT_EQ(E_POINTER, utilities->GetLayoutCIMDefEx(BString(L"Poster").get(), nullptr, layout.put()));

    // Closes the fixture's project early, so this has to stay the last step: every lookup above
    // needs it open. City, found a moment ago, now gives S_FALSE like an unknown name.
    docmodel::CloseHostProject();
    EXPECT_EQ(S_FALSE, utilities->GetMapCIMDefByName(BString(L"City").get(), nullptr, map.put()));
    EXPECT_FALSE(map);
}

// The type makes the project's map by name, else a map document element of
// an item of a project file (letter case aside), else a map that keeps the
// text; the layout type the same over layouts.
TEST_F(MapValues, TheTypesMakeProjectItemsElementsOfProjectFilesOrKeptNames)
{
    auto mapType = Made<IGPDataType>(CLSID_GPMapType);
    auto layoutType = Made<IGPDataType>(CLSID_GPLayoutType);
    // The same writer makes both files and neither is opened as the host's project. They differ in
    // extension, and that decides whether an item path into them gives an element.
    const std::wstring otherFile = folder_.WriteCity(L"other.vmnd");
    const std::wstring notAProject = folder_.WriteCity(L"other.json");
    // The type pointers are borrowed from the two smart pointers above, which outlive the table.
    // The text is an owned string because most rows are joined from a file path and an item name
    // at run time.
    struct Case {
        IGPDataType* type;
        std::wstring text;
        const char* made; // "item", "element" or "kept"
    };
    // A row's outcome depends on the type as well as the path. With the map type, the other file's
    // Scene2 gives an element but its Poster, a layout, is kept as text; with the layout type it
    // is the other way round. Both slashes work as the separator before the item.
    const Case cases[] = {
        {mapType.get(), L"Scene2", "item"},
        {mapType.get(), otherFile + L"\\scene2", "element"},
        {mapType.get(), otherFile + L"/Topo", "element"},
        {mapType.get(), otherFile + L"\\Poster", "kept"},
        {mapType.get(), notAProject + L"\\Scene2", "kept"},
        {mapType.get(), L"https://example.invalid/a.vmnd\\Scene2", "kept"},
        {mapType.get(), L"Harbour", "kept"},
        {layoutType.get(), L"Poster", "item"},
        {layoutType.get(), otherFile + L"\\poster", "element"},
        {layoutType.get(), otherFile + L"\\Scene2", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.text));
        ComPtr<IGPValue> value;
        ASSERT_EQ(S_OK, c.type->CreateValue(BString(c.text).get(), value.put()));
        // The order of the tests matters: the element is recognised first by its interface, and
        // only then does emptiness part a kept name from a project item. For Harbour there is no
        // element interface and the value is empty, so the result is "kept".
        const std::string made = QueryAs<IDEMapDocument>(value.get()) ? "element"
                                 : IsEmptyValue(value.get())          ? "kept"
                                                                      : "item";
        EXPECT_EQ(c.made, made);
        if (made == "element") {
            auto element = QueryAs<IDataElement>(value.get());
            BString path, name;
            EXPECT_EQ(S_OK, element->get_CatalogPath(path.put()));
            EXPECT_EQ(S_OK, element->get_Name(name.put()));
            // The element keeps the path as it was typed and does not take the item's spelling
            // from the file. For a path ending in scene2 the name is scene2 too, although the item
            // is called Scene2.
            EXPECT_EQ(c.text, path.str());
            EXPECT_EQ(GPCatalogPath(c.text).GetFile(), name.str());
        }
        if (made == "kept") {
            EXPECT_EQ(c.text, TextOf(value.get()));
        }
        ComPtr<IGPMessage> message;
        // Kept texts pass as well, so a valid verdict does not mean that the map or layout exists.
        EXPECT_EQ(S_OK, c.type->ValidateValue(value.get(), nullptr, message.put()));
        EXPECT_TRUE(SaysValid(message.get()));
    }
    EXPECT_EQ(E_POINTER, mapType->CreateValue(BString(L"City").get(), nullptr));
}

// A file counts by its extension, and a project file also as the folder of
// an item; a folder that merely holds such a text does not.
TEST_F(MapValues, FilesAreJudgedByTheirExtension)
{
    auto mapType = Made<IGPDataType>(CLSID_GPMapType);
    auto layoutType = Made<IGPDataType>(CLSID_GPLayoutType);
    struct Case {
        const wchar_t* path;
        bool map;
        bool layout;
    };
    // Only the last extension counts, so x.zozu.bak is refused, and zozu without a dot is no
    // extension at all. P.vmnd with any item behind it passes for both types, since the path does
    // not say whether the item is a map or a layout. The same form behind sheet.pagx fails,
    // because that file is no folder of items.
    const Case cases[] = {
        {L"/data/A.ZOZU", true, false},
        {L"/data/old.msd", true, false},
        {L"/data/P.vmnd", true, true},
        {L"/data/P.vmnd\\Map1", true, true},
        {L"/data/P.VMND/Layout1", true, true},
        {L"/data/x.zozu.bak", false, false},
        {L"/data/maps.msd\\a.txt", false, false},
        {L"/data/maps.msd/", false, false},
        {L"/data/sheet.pagx", false, true},
        {L"/data/sheet.pagx\\Map1", false, false},
        {L"/data/zozu", false, false},
    };
    for (const Case& c : cases) {
        // The element gets nothing but a path, and the test writes no file there, so the verdict
        // rests on the text of the path.
        auto file = Made<IDataElement>(CLSID_DEFile);
        ASSERT_EQ(S_OK, file->put_CatalogPath(BString(c.path).get()));
        auto value = QueryAs<IGPValue>(file.get());
        for (auto [type, expected] : {std::pair{mapType.get(), c.map}, std::pair{layoutType.get(), c.layout}}) {
            ComPtr<IGPMessage> message;
            // A refusal is still S_OK. The call only fails for bad arguments, such as the null
            // value at the end of this test.
            EXPECT_EQ(S_OK, type->ValidateValue(value.get(), nullptr, message.put()));
            EXPECT_EQ(expected, SaysValid(message.get())) << Utf8FromWide(c.path);
        }
    }
    // The values themselves: a map for the map type only, a layout for the
    // layout type only; a string for neither.
    auto map = MapOf(L"City");
    // This layout is never given a name, yet the layout type accepts it below: the kind of value
    // is judged, not its content.
    auto layout = Made<IGPValue>(CLSID_GPLayout);
    auto text = Made<IGPValue>(CLSID_GPString);
    // All tuples must have exactly the same type, or the loop's braced list cannot be deduced.
    // That is why raw pointers are passed; the smart pointers above keep the objects alive.
    for (auto [type, value, expected] :
         {std::tuple{mapType.get(), map.get(), true}, std::tuple{mapType.get(), layout.get(), false},
          std::tuple{layoutType.get(), layout.get(), true}, std::tuple{layoutType.get(), map.get(), false},
          std::tuple{mapType.get(), text.get(), false}}) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, type->ValidateValue(value, nullptr, message.put()));
        EXPECT_EQ(expected, SaysValid(message.get()));
    }
    // Types: its own and a file type; not the other's nor a string's.
    auto fileType = Made<IGPDataType>(CLSID_DEFileType);
    auto stringType = Made<IGPDataType>(CLSID_GPStringType);
    for (auto [type, other, expected] :
         {std::tuple{mapType.get(), mapType.get(), true}, std::tuple{mapType.get(), fileType.get(), true},
          std::tuple{mapType.get(), layoutType.get(), false}, std::tuple{layoutType.get(), fileType.get(), true},
          std::tuple{layoutType.get(), stringType.get(), false}}) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, type->ValidateDataType(other, message.put()));
        EXPECT_EQ(expected, SaysValid(message.get()));
    }
    ComPtr<IGPMessage> message;
    EXPECT_EQ(E_POINTER, mapType->ValidateDataType(nullptr, message.put()));
    EXPECT_EQ(E_POINTER, mapType->ValidateValue(nullptr, nullptr, message.put()));
}

TEST_F(MapValues, DescribeAnswersTypeNameStringAndPathInAnyCase)
{
    auto topo = MapOf(L"Topo");
    auto scene = MapOf(L"Scene2");
    EXPECT_EQ(L"Basemap", Described(topo.get(), L"tYPE"));
    // The word is coarser than the stored map type. Scene2 has type 1, as its stream bytes show,
    // and a plain map has 0, yet the answer is Map. Code that needs the exact type has to use
    // get_MapType.
    EXPECT_EQ(L"Map", Described(scene.get(), L"Type"));
    EXPECT_EQ(L"Scene2", Described(scene.get(), L"namestring"));
    EXPECT_EQ(L"CIMPATH=map/scene2.json", Described(scene.get(), L"PATH"));
    EXPECT_EQ(L"Scene2", Described(scene.get(), L"Text"));
    EXPECT_EQ(L"GPMap", Described(scene.get(), L"DataType"));
}

// Each map type reads back as itself through XML, with its path, into a new
// value and into a used one; the thread id and code are not written, so the
// used one drops them. An emptied map writes the base's part alone.
TEST_F(MapValues, XmlKeepsPathAndTypeAndReadsIntoUsedValues)
{
    for (const ProjectMapRow& row : kCityMaps) {
        SCOPED_TRACE(Utf8FromWide(row.name));
        auto map = MapOf(row.name);
        const std::wstring xml = XmlOf(map.get(), L"Map");
        // The search starts at the bracket that closes the opening tag, so attributes on that tag
        // do not matter, while the word must fill the whole element.
        EXPECT_NE(std::wstring::npos, xml.find(std::wstring(L">") + std::wstring(docmodel::MapTypeWord(row.type)) +
                                                L"</MapType>"))
            << Utf8FromWide(xml);
        ComPtr<IUnknown> read;
        ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"GPMap", IUnknown::iid, read.put_void()));
        // Wiring brings a thread and a code of its own, so the checks below fail if reading only
        // overwrites the members that the XML holds.
        auto used = MapOf(L"Wiring");
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
        for (IUnknown* back : {read.get(), static_cast<IUnknown*>(used.get())}) {
            const MapFields fields = FieldsOf(back);
            EXPECT_EQ(row.name, fields.name);
            EXPECT_EQ(row.path, fields.path);
            EXPECT_EQ(row.type, fields.type);
            // These are the values an unknown name has as well. The original still carries its
            // thread and code, so the two equalities below also show that neither takes part in
            // the comparison.
            EXPECT_EQ(-1, fields.thread);
            EXPECT_EQ(0, fields.code);
            EXPECT_TRUE(Equal(back, map.get()));
            EXPECT_TRUE(Equal(map.get(), back));
        }
    }
    // An unknown or missing word is a Map; an empty form empties a used map.
    auto map = MapOf(L"Topo");
    std::wstring xml = XmlOf(map.get(), L"Map");
    // Nine is the length of the searched text, brackets included. If the word were not there, find
    // would give npos and replace would throw, so the test cannot go on with unchanged XML by
    // accident.
    xml.replace(xml.find(L">Basemap<"), 9, L">Atlas<");
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), map.get()));
    EXPECT_EQ(0, FieldsOf(map.get()).type);
    auto emptied = Made<IGPValue>(CLSID_GPMap);
    ASSERT_EQ(S_OK, emptied->Empty());
    const std::wstring emptyXml = XmlOf(emptied.get(), L"Map");
    // The name is left out altogether, not written as an empty element. Reading this form into the
    // Topo map must therefore clear members that the XML does not mention.
    EXPECT_EQ(std::wstring::npos, emptyXml.find(L"Namestring")) << Utf8FromWide(emptyXml);
    ASSERT_EQ(S_OK, XmlDeserializeInto(emptyXml.c_str(), map.get()));
    EXPECT_EQ(L"", FieldsOf(map.get()).name);
    EXPECT_TRUE(IsEmptyValue(map.get()));
    // A name the project does not know stays in the form of a copy too,
    // which takes the empty state with it.
    auto kept = MapOf(L"Harbour", S_FALSE);
    ComPtr<IClone> keptCopy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(kept.get())->Clone(keptCopy.put()));
    const std::wstring keptXml = XmlOf(keptCopy.get(), L"Map");
    auto keptRead = Made<IGPValue>(CLSID_GPMap);
    ASSERT_EQ(S_OK, XmlDeserializeInto(keptXml.c_str(), keptRead.get()));
    EXPECT_EQ(L"Harbour", TextOf(keptRead.get())) << Utf8FromWide(keptXml);
    EXPECT_TRUE(Equal(keptRead.get(), kept.get()));
    // The layout keeps its path the same way.
    auto layout = Made<IGPValue>(CLSID_GPLayout);
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, layout->SetAsText(BString(kCityLayout).get(), message.put()));
    const std::wstring layoutXml = XmlOf(layout.get(), L"Layout");
    auto readLayout = Made<IGPValue>(CLSID_GPLayout);
    ASSERT_EQ(S_OK, XmlDeserializeInto(layoutXml.c_str(), readLayout.get()));
    EXPECT_EQ(kCityLayoutPath, Described(readLayout.get(), L"Path"));
    EXPECT_TRUE(Equal(readLayout.get(), layout.get()));
}

// Equality: name string and path without regard to case, and the map type;
// not the thread, code or viewing mode. A new value equals its clone.
TEST_F(MapValues, CopiesCompareNamePathAndTypeBothWays)
{
    auto fresh = Made<IClone>(CLSID_GPMap);
    ComPtr<IClone> clone;
    ASSERT_EQ(S_OK, fresh->Clone(clone.put()));
    EXPECT_TRUE(Equal(fresh.get(), clone.get()));
    EXPECT_TRUE(Equal(clone.get(), fresh.get()));

    auto scene = MapOf(L"Scene2");
    ASSERT_EQ(S_OK, QueryAs<IClone>(scene.get())->Clone(clone.put()));
    const MapFields copied = FieldsOf(clone.get());
    // Scene2's definition code in the project, the same 7 that the stream test expects in its
    // bytes.
    EXPECT_EQ(7, copied.code);
    EXPECT_EQ(kMainCIMThreadID, copied.thread);
    EXPECT_EQ(0, copied.mode); // the viewing mode is not copied
    auto copy = QueryAs<IGPMap>(clone.get());
    // Each row changes one member and says whether the map still equals Scene2. The lambdas
    // capture nothing, which is what lets them be stored as plain function pointers.
    struct Change {
        const char* what;
        void (*apply)(IGPMap*);
        bool equal;
    };
    const Change changes[] = {
        {"thread", [](IGPMap* m) { m->put_CIMThreadID(9); }, true},
        {"code", [](IGPMap* m) { m->put_DefinitionCode(99); }, true},
        {"mode", [](IGPMap* m) { m->put_ViewingMode(kavoCIMMapViewingModeSceneGlobal); }, true},
        {"name case", [](IGPMap* m) { m->put_NameString(BString(L"SCENE2").get()); }, true},
        {"path case", [](IGPMap* m) { m->put_Path(BString(L"cimpath=MAP/scene2.json").get()); }, true},
        {"type", [](IGPMap* m) { m->put_MapType(kavoCIMMapTypeBasemap); }, false},
        {"name", [](IGPMap* m) { m->put_NameString(BString(L"Scene3").get()); }, false},
        {"path", [](IGPMap* m) { m->put_Path(BString(L"").get()); }, false},
    };
    for (const Change& change : changes) {
        // A new map for each row keeps the changes from adding up. With one shared map, the rows
        // after the first unequal one would prove nothing.
        auto changed = MapOf(L"Scene2");
        change.apply(QueryAs<IGPMap>(changed.get()).get());
        EXPECT_EQ(change.equal, Equal(changed.get(), scene.get())) << change.what;
        EXPECT_EQ(change.equal, Equal(scene.get(), changed.get())) << change.what;
    }
    auto layout = Made<IClone>(CLSID_GPLayout);
    // Comparing with another class is answered with false, in either direction, while assigning
    // from one is an error. Null is an error for both.
    EXPECT_FALSE(Equal(layout.get(), fresh.get()));
    EXPECT_FALSE(Equal(fresh.get(), layout.get()));
    EXPECT_EQ(E_INVALIDARG, fresh->Assign(layout.get()));
    EXPECT_EQ(E_POINTER, fresh->Assign(nullptr));
    VARIANT_BOOL equal = VARIANT_TRUE;
    EXPECT_EQ(E_POINTER, fresh->IsEqual(nullptr, &equal));
}

// Stream bytes: nothing for the older line; for the newer line version 1,
// the base's part, name, path, thread, then the map's code and type (the
// layout stops after the thread). Version 2 fails; version 0 reads.
TEST_F(MapValues, StreamBytesByDocumentVersionForBothValues)
{
    auto scene = MapOf(L"Scene2");
    auto layout = Made<IGPValue>(CLSID_GPLayout);
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, layout->SetAsText(BString(kCityLayout).get(), message.put()));
    teststreams::Bytes bytes;
    for (IUnknown* value : {static_cast<IUnknown*>(scene.get()), static_cast<IUnknown*>(layout.get())}) {
        // Saving for these versions succeeds and writes no bytes, so the caller gets no failure as
        // a sign that the value was left out.
        for (kavoTerrixVersion older : {0, 5, 20}) {
            ASSERT_EQ(S_OK, SaveFor(older, value, bytes));
            EXPECT_TRUE(bytes.empty()) << older;
        }
    }
    // Builds the stream form of a string: a count of characters in four bytes, low byte first,
    // then two bytes for each character and no terminator. "Scene2" gives 6, 0, 0, 0 and twelve
    // more bytes, 16 in all. Only the lowest count byte is filled, so the text must stay below 256
    // characters.
    auto utf16 = [](std::wstring_view text) {
        teststreams::Bytes out{static_cast<unsigned char>(text.size()), 0, 0, 0};
        for (wchar_t c : text)
            out.insert(out.end(), {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)});
        return out;
    };
    // The version comes first, and the base's part ends with the sixth byte. With 16 bytes for the
    // name, 50 for the path of 23 characters and 12 for the three numbers, the whole stream is 84
    // bytes long.
    teststreams::Bytes expected{1, 0, 1, 0, 0, 0};
    const teststreams::Bytes name = utf16(L"Scene2");
    const teststreams::Bytes path = utf16(L"CIMPATH=map/scene2.json");
    expected.insert(expected.end(), name.begin(), name.end());
    expected.insert(expected.end(), path.begin(), path.end());
    // Three numbers of four bytes, low byte first: thread 0, code 7 and map type 1.
    expected.insert(expected.end(), {0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0});
    for (kavoTerrixVersion newer : {100, 101, 370}) {
        ASSERT_EQ(S_OK, SaveFor(newer, scene.get(), bytes));
        EXPECT_EQ(expected, bytes) << newer;
    }
    // Read into a used map, with version 0 too; version 2 fails.
    auto used = MapOf(L"Topo");
    ASSERT_EQ(S_OK, LoadFrom(used.get(), expected));
    EXPECT_TRUE(Equal(used.get(), scene.get()));
    EXPECT_EQ(7, FieldsOf(used.get()).code);
    // S_FALSE from IsDirty means unchanged: loading replaces the members but does not mark the map
    // as needing a save.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(used.get())->IsDirty());
    teststreams::Bytes zero = expected;
    // The first byte is the low byte of the version, so patching it alone turns the same stream
    // into version 0 and then version 2.
    zero[0] = 0;
    EXPECT_EQ(S_OK, LoadFrom(Made<IGPValue>(CLSID_GPMap).get(), zero));
    zero[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(Made<IGPValue>(CLSID_GPMap).get(), zero));
    // Cut short, the load fails and keeps the used map's members.
    auto topo = MapOf(L"Topo");
    // Dropping two bytes cuts the map type, the last number, in half. Everything before it can
    // still be read, so the load has to gather all members first and set them only when the last
    // one is in. Setting them on the way would leave Topo with Scene2's name and code 7.
    teststreams::Bytes cut(expected.begin(), expected.end() - 2);
    EXPECT_TRUE(FAILED(LoadFrom(topo.get(), cut)));
    EXPECT_EQ(L"Topo", FieldsOf(topo.get()).name);
    EXPECT_EQ(4, FieldsOf(topo.get()).code);

    ASSERT_EQ(S_OK, SaveFor(370, layout.get(), bytes));
    const teststreams::Bytes layoutPath = utf16(kCityLayoutPath);
    // Guards the iterator arithmetic below, which would step before the start of a shorter buffer.
    ASSERT_GE(bytes.size(), layoutPath.size() + 4);
    // Measured from the end: the path must stand directly before the last four bytes. Those are
    // then the thread, and nothing like the map's code and type can follow it.
    EXPECT_EQ(layoutPath, teststreams::Bytes(bytes.end() - 4 - static_cast<long>(layoutPath.size()), bytes.end() - 4));
    EXPECT_EQ((teststreams::Bytes{0, 0, 0, 0}), teststreams::Bytes(bytes.end() - 4, bytes.end()));
}

TEST_F(MapValues, OlderDocumentsGetAnEmptyString)
{
    for (REFCLSID clsid : {CLSID_GPMap, CLSID_GPLayout}) {
        auto support = Made<IDocumentVersionSupport>(clsid);
        VARIANT_BOOL supported = VARIANT_TRUE;
        // Support as a whole value starts at 101, although the stream test saves a map for version
        // 100 without failure. The two limits are separate, so changing one does not move the
        // other.
        EXPECT_EQ(S_OK, support->IsSupportedAtVersion(100, &supported));
        EXPECT_FALSE(supported);
        EXPECT_EQ(S_OK, support->IsSupportedAtVersion(101, &supported));
        EXPECT_TRUE(supported);
        ComPtr<IUnknown> replacement;
        EXPECT_EQ(S_OK, support->ConvertToSupportedObject(100, replacement.put()));
        ASSERT_TRUE(QueryAs<IGPString>(replacement.get()));
        EXPECT_EQ(L"", TextOf(replacement.get()));
    }
}

TEST_F(MapValues, TheTypesOfferTheCompositeMapsFilterAndTheirRecords)
{
    for (REFCLSID clsid : {CLSID_GPMapType, CLSID_GPLayoutType}) {
        auto info = Made<IGxFilterInfo>(clsid);
        // Both getters have the same signature, so one loop over member pointers checks the
        // filters for opening and for saving. Each must hold exactly one entry.
        for (auto get : {&IGxFilterInfo::get_OpenGxObjectFilters, &IGxFilterInfo::get_SaveGxObjectFilters}) {
            ComPtr<IArray> filters;
            ASSERT_EQ(S_OK, (info.get()->*get)(filters.put()));
            LONG count = 0;
            ASSERT_EQ(S_OK, filters->get_Count(&count));
            ASSERT_EQ(1, count);
            ComPtr<IUnknown> filter;
            ASSERT_EQ(S_OK, filters->get_Element(0, filter.put()));
            EXPECT_EQ(L"kavo_browseDialogFilters_composite_maps_import", TextOf(filter.get()));
        }
    }
    // One text is taken from each type's record: the name for the map type, the display name for
    // the layout type. The second argument picks the getter that TextOf calls.
    EXPECT_EQ(L"GPMap", TextOf(Made<IGPDataType>(CLSID_GPMapType).get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Layout", TextOf(Made<IGPDataType>(CLSID_GPLayoutType).get(), &IGPDataType::get_DisplayName));
}

} // namespace
