// Map members of a project over a GeoPackage GDAL wrote: its standalone
// table found by name and by "map\table" with its table view value, the map
// and full path of its definition, definitions registered and let go, a
// value's selection handed to the record of its member, and members by
// document-model path and inside a layer file.
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/LayerDocument.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "framework/GPDataTypeFactory.h"
#include "layers/GPFeatureLayers.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"
#include "support/ProjectFiles.h"
#include "support/ProjectUtilities.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueClasses.h"
#include "tables/GPTableView.h"
#include "toolrunner/IGPTableView.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "viewfound/LayerUtil.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The array has static storage, so it outlives the class list that each fixture builds from it.
const ListedClass kClasses[] = {Listed<GPFeatureLayer>(), Listed<GPTableView>()};

// Each test gets its own folder with a GeoPackage, a project file whose one table is stored there,
// and a layer file. The project is opened last, since it reads what was written before.
class MapMembersTest : public ::testing::Test {
protected:
    MapMembersTest()
    {
        const std::string folder = folder_.path().string();
        const std::string geoPackage = folder + "/Orte \xc3\xbc.gpkg";
        // The layer "notes" is of type wkbNone, a table without geometry, and has no rows. The
        // layer "sites" has one point and serves the layer file.
        WriteLayers("GPKG", geoPackage,
                    {{"sites", wkbPoint, {{"name", OFTString}}, {"POINT (1 0)"}},
                     {"notes", wkbNone, {{"label", OFTString}}, {}}});
        // The member is called Owners but its dataset is notes, so a test can tell whether a name
        // came from the project or from the data.
        const std::string connection = R"({"workspace": ")" + geoPackage + R"(", "dataset": "notes"})";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before the project is opened below.
        std::ofstream(folder_.path() / L"members.vmnd", std::ios::binary)
            << R"({"maps": [{"name": "Main Map", "path": "CIMPATH=map/main.json", "tables": [)"
            << R"({"name": "Owners", "dataConnection": )" << connection << "}]}]}";
        // The group Transport names its layer by path, and the second definition supplies that
        // layer as Roads. This is what makes /Transport/Roads a valid way into the file.
        std::ofstream(folder_.path() / L"roads.lyrx", std::ios::binary)
            << R"({"layers": ["CIMPATH=doc/transport.json"], "layerDefinitions": [)"
            << R"({"uri": "CIMPATH=doc/transport.json", "name": "Transport", "kind": "group", "layers": ["CIMPATH=doc/roads.json"]},)"
            << R"({"uri": "CIMPATH=doc/roads.json", "name": "Roads", "dataConnection": {"workspace": ")" << geoPackage
            << R"(", "dataset": "sites"}}]})";
        host_.emplace((folder_.path() / L"members.vmnd").wstring());
    }
    ~MapMembersTest() override
    {
        // The project is closed here by hand because members are destroyed after the destructor's
        // body, which would be too late for the release that follows. The folder goes later still,
        // once nothing has its files open through the project.
        host_.reset();
        ReleaseThreadUtilities();
    }

    static ComPtr<GPUtilities> Object() { return ProjectUtilitiesClasses::Object(); }
    // The table is asked for by name and a failure is reported here, but the pointer is returned
    // either way.
    static ComPtr<IDataset> Owners(GPUtilities* object)
    {
        ComPtr<IDataset> table;
        EXPECT_EQ(S_OK, object->AddStandaloneTable(BString(L"Owners").get(), table.put()));
        return table;
    }
    // An object that is not a dataset gives an empty name, so a wrong kind of object shows up as a
    // mismatch in the caller's comparison.
    static std::wstring NameOf(IUnknown* object)
    {
        BString name;
        if (auto dataset = QueryAs<IDataset>(object))
            dataset->get_Name(name.put());
        return name.str();
    }
    static std::set<LONG> Ids(IFIDSet* set)
    {
        std::set<LONG> ids;
        LONG id = -1;
        // The set keeps a read position, so it is rewound first; otherwise ids already read would
        // be missing. The std::set sorts the ids and drops repeats, so comparisons do not depend
        // on their order.
        set->Reset();
        while (set->Next(&id) == S_OK)
            ids.insert(id);
        return ids;
    }
    static ComPtr<IFIDSet> SetOf(std::initializer_list<LONG> ids)
    {
        ComPtr<IFIDSet> set;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, set));
        for (LONG id : ids)
            set->Add(id);
        return set;
    }
    std::wstring Folder() const { return folder_.path().wstring(); }

    // Members are destroyed in reverse order of declaration, so the folder goes before the class
    // list and the utilities.
    ProjectUtilitiesClasses utilities_;
    ScopedClassList classes_{kClasses};
    ScopedFolder folder_;
    std::optional<ScopedHostProject> host_;
};

// The table by its name or its map's path, letter case and slashes aside,
// with a table view of its table element and place; nothing for others.
TEST_F(MapMembersTest, StandaloneTablesAreFoundByNameAndMapPathWithTheirViews)
{
    auto object = Object();
    // The blanks around the second name and the slash in the fourth are deliberate: all four
    // spellings must lead to the same table and the same view.
    for (const wchar_t* path : {L"Owners", L"  owners ", L"Main Map\\Owners", L"main map/OWNERS"}) {
        ComPtr<IDataset> table;
        ComPtr<IGPTableView> view;
        ASSERT_EQ(S_OK, object->AddStandaloneTableEx(BString(path).get(), table.put(), view.put())) << path;
        ASSERT_TRUE(QueryAs<IMEStandaloneTable>(table.get())) << path;
        ASSERT_TRUE(view) << path;
        ComPtr<IDETable> element;
        ASSERT_EQ(S_OK, view->get_DETable(element.put()));
        BString catalogPath;
        ASSERT_EQ(S_OK, QueryAs<IDataElement>(element.get())->get_CatalogPath(catalogPath.put()));
        // The catalog path ends in the name of the dataset, notes, and not in the member's name.
        EXPECT_EQ(Folder() + L"/Orte \u00fc.gpkg/notes", catalogPath.str());
        BString text;
        view->get_NameString(text.put());
        // The view is named by the map and the table as the project spells them, whichever way the
        // table was asked for: "main map/OWNERS" also gives Main Map\Owners.
        EXPECT_EQ(L"Main Map\\Owners", text.str());
        view->get_MapName(text.put());
        // The map is given by its document-model path here, not by its readable name.
        EXPECT_EQ(L"CIMPATH=map/main.json", text.str());
        ComPtr<ICIMDefinition> definition;
        EXPECT_EQ(S_OK, view->get_TableDefinition(definition.put()));
        EXPECT_TRUE(definition);
    }
    ComPtr<IDataset> none;
    // An unknown name is S_OK with a null table, so callers have to test the pointer. A name of
    // nothing but blanks is S_FALSE.
    EXPECT_EQ(S_OK, object->AddStandaloneTable(BString(L"Nowhere").get(), none.put()));
    EXPECT_EQ(nullptr, none.get());
    EXPECT_EQ(S_FALSE, object->AddStandaloneTable(BString(L"  ").get(), none.put()));
    EXPECT_EQ(E_POINTER, object->AddStandaloneTable(BString(L"Owners").get(), nullptr));
}

// The map and full path of the table's definition; -1 and the name for a
// definition no map holds.
TEST_F(MapMembersTest, MapAndIdsOfADefinitionComeFromItsMapOrStayUnknown)
{
    auto object = Object();
    ComPtr<ICIMDefinition> definition;
    ASSERT_EQ(S_OK, GetMapMemberDefinition(Owners(object.get()).get(), definition.put()));
    // Both numbers start at 5, a value no check expects, so the 0 and the -1 must have been
    // written by the call.
    LONG repository = 5;
    LONG member = 5;
    BString map;
    BString full;
    EXPECT_EQ(S_OK, object->GetMapAndIDFromCIMPath(definition.get(), &repository, map.put(), &member, full.put()));
    EXPECT_EQ(0, repository);
    // The member's id is -1 even though its map was found, so -1 here is no sign of failure; the
    // map and the full path are what identify the table.
    EXPECT_EQ(-1, member);
    EXPECT_EQ(L"CIMPATH=map/main.json", map.str());
    EXPECT_EQ(L"Main Map\\Owners", full.str());

    ComPtr<ICIMDefinition> loose;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMLayerDefinition, loose));
    ASSERT_EQ(S_OK, loose->put_Name(BString(L"Loose").get()));
    // The variables still hold the results for Owners. The checks show that each is overwritten:
    // the repository goes from 0 to -1, the map becomes empty, and the full name is the bare name
    // without a map before it.
    EXPECT_EQ(S_FALSE,
              object->GetMapAndIDFromCIMPathEx(loose.get(), 2, &repository, map.put(), &member, full.put()));
    EXPECT_EQ(-1, repository);
    EXPECT_EQ(-1, member);
    EXPECT_EQ(L"", map.str());
    EXPECT_EQ(L"Loose", full.str());
    EXPECT_EQ(E_POINTER, object->GetMapAndIDFromCIMPath(definition.get(), nullptr, map.put(), &member, full.put()));
}

// A registered definition's member is found by its path until it is let
// go; a table view's selection goes to its member's record and is read
// back from it.
TEST_F(MapMembersTest, RegisteredDefinitionsHoldTheSelectionsTheirValuesGive)
{
    auto object = Object();
    auto table = Owners(object.get());
    ComPtr<ICIMDefinition> definition;
    ASSERT_EQ(S_OK, GetMapMemberDefinition(table.get(), definition.put()));
    BString path;
    ASSERT_EQ(S_OK, definition->get_URI(path.put()));

    ComPtr<IDataset> member;
    ASSERT_EQ(S_OK, object->RegisterCIMDefinition(definition.get(), SetOf({3, 5}).get(), member.put()));
    ASSERT_TRUE(member);
    // Registering the same definition again adds a second record and does not replace the first,
    // as the count of 2 shows. The selection and the out pointer may both be null.
    EXPECT_EQ(S_OK, object->RegisterCIMDefinition(definition.get(), nullptr, nullptr));
    ASSERT_EQ(2, object->Records().GetCount());
    MapMemberRecord* record = nullptr;
    ASSERT_EQ(S_OK, object->FindMapMemberRecord(path.view(), &record));

    // The newest record's selection (none) is the member's; the view's own
    // set replaces it in both records of the path.
    ComPtr<IFIDSet> ids;
    // The older record holds 3 and 5 and the newer one nothing, so a null result proves that the
    // newer one is read.
    ASSERT_EQ(S_OK, object->MakeLayerValueWithSelection(table.get(), ids.put()));
    EXPECT_EQ(nullptr, ids.get());
    ComPtr<IUnknown> view;
    ASSERT_EQ(S_OK, object->GetTableViewOfStandaloneTable(table.get(), view.put()));
    ASSERT_EQ(S_OK, QueryAs<IGPTableView>(view.get())->putref_FIDSet(SetOf({4}).get()));
    // In spite of its name, the call is used here to pass the view's selection on to the records;
    // the set is not wanted back, so the out pointer is null. The next read then gives 4 where it
    // gave nothing before.
    EXPECT_EQ(S_OK, object->GetSelectionOfLayerValue(view.get(), nullptr));
    ASSERT_EQ(S_OK, object->MakeLayerValueWithSelection(table.get(), ids.put()));
    ASSERT_TRUE(ids);
    EXPECT_EQ((std::set<LONG>{4}), Ids(ids.get()));

    // One call removes both records of the path, taking the count from 2 to 0. Registrations are
    // therefore not counted, and a second call finds nothing and returns S_FALSE.
    EXPECT_EQ(S_OK, object->UnregisterMapMember(static_cast<IUnknown*>(member.get())));
    EXPECT_EQ(0, object->Records().GetCount());
    EXPECT_EQ(S_FALSE, object->UnregisterMapMember(static_cast<IUnknown*>(member.get())));
    // The view still has its set, but with the records gone there is nowhere to put it, which is
    // S_FALSE and not an error.
    EXPECT_EQ(S_FALSE, object->GetSelectionOfLayerValue(view.get(), nullptr));
    EXPECT_EQ(E_POINTER, object->RegisterCIMDefinition(nullptr, nullptr, member.put()));
}

// A document-model path names the project's member, asked for as the
// interface; a path into a layer file names the member there.
TEST_F(MapMembersTest, MembersAreFoundByDocumentModelPathAndInLayerFiles)
{
    auto object = Object();
    ComPtr<ICIMDefinition> definition;
    ASSERT_EQ(S_OK, GetMapMemberDefinition(Owners(object.get()).get(), definition.put()));
    BString path;
    ASSERT_EQ(S_OK, definition->get_URI(path.put()));
    ComPtr<IDataset> member;
    EXPECT_EQ(S_OK, object->GetMapMemberFromPathEx(path.get(), IMEStandaloneTable::iid, member.put(), nullptr));
    EXPECT_EQ(L"Owners", NameOf(member.get()));
    // The path is right but the member is a table and not a layer. That gives S_OK with a null
    // pointer, the same answer as for the unknown path below, so the result code alone does not
    // show a find.
    EXPECT_EQ(S_OK, object->GetMapMemberFromPathEx(path.get(), IMELayer::iid, member.put(), nullptr));
    EXPECT_EQ(nullptr, member.get());
    EXPECT_EQ(S_OK, object->GetMapMemberFromPathEx(BString(L"CIMPATH=map/none.json").get(), IMELayer::iid,
                                                   member.put(), nullptr));
    EXPECT_EQ(nullptr, member.get());

    ComPtr<IGPValue> value;
    // The path runs from the file on disk straight into its layers: roads.lyrx, then the group
    // Transport, then Roads. The value is asked for together with the member.
    ASSERT_EQ(S_OK, object->GetMapMemberFromPathEx(BString(Folder() + L"/roads.lyrx/Transport/Roads").get(),
                                                   IMELayer::iid, member.put(), value.put()));
    EXPECT_EQ(L"Roads", NameOf(member.get()));
    // A missing layer file is a failure code, unlike an unknown document-model path. The pointer
    // held Roads before the call and must be null after it.
    EXPECT_TRUE(FAILED(object->GetMapMemberFromPathEx(BString(Folder() + L"/none.lyrx/Roads").get(), IMELayer::iid,
                                                      member.put(), nullptr)));
    EXPECT_EQ(nullptr, member.get());
}

} // namespace

namespace {

// Definitions by document-model path as the repositories hold them, and
// the paths of the members below a definition.
TEST_F(MapMembersTest, DefinitionsAreFoundByDocumentModelPathWithTheirMembersBelow)
{
    auto object = Object();
    ComPtr<ICIMDefinition> owners;
    ASSERT_EQ(S_OK, GetMapMemberDefinition(Owners(object.get()).get(), owners.put()));
    BString path;
    ASSERT_EQ(S_OK, owners->get_URI(path.put()));
    // This copy has each slash turned into a backslash and is otherwise the same path, so it tests
    // the separators alone.
    std::wstring backslashed = path.str();
    for (wchar_t& c : backslashed)
        if (c == L'/')
            c = L'\\';
    struct Case {
        std::wstring path;
        HRESULT expected;
    };
    // The prefix CIMPATH= is eight characters long, so substr(8) is the path without it. One case
    // puts the prefix back in another letter case and one leaves it off; both must fail, so the
    // prefix is required and its case counts. The separators do not.
    const Case cases[] = {
        {path.str(), S_OK},
        {backslashed, S_OK},
        {L"CimPath=" + path.str().substr(8), E_FAIL},
        {path.str().substr(8), E_FAIL},
        {L"CIMPATH=map/none.json", E_FAIL},
        {L"", E_FAIL},
    };
    for (const Case& c : cases) {
        ComPtr<IUnknown> found;
        // An unknown path is E_FAIL here, whereas GetMapMemberFromPathEx answers S_OK with a null
        // pointer for one.
        EXPECT_EQ(c.expected, object->GetCIMDefFromCIMPathNoUpdate(BString(c.path).get(), found.put()))
            << Utf8FromWide(c.path);
        // The pointer must be set exactly when the call succeeds, so a failed lookup may not leave
        // an object behind.
        EXPECT_EQ(c.expected == S_OK, found != nullptr) << Utf8FromWide(c.path);
        if (found) {
            EXPECT_TRUE(QueryAs<ICIMDefinition>(found.get()));
        }
    }
    EXPECT_EQ(E_POINTER, object->GetCIMDefFromCIMPathNoUpdate(path.get(), nullptr));

    // A group lists its layers; a table has none below it.
    ComPtr<ICIMGroupLayerDefinition> group;
    ASSERT_EQ(S_OK, LayerUtil::CreateGroupLayer(BString(L"Transport").get(), nullptr, 0, group.put()));
    ComPtr<IStringArray> layers;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, layers));
    // The project holds no such layer. The path is still counted below, so the members are listed
    // as the group names them, without a check that they exist.
    ASSERT_EQ(S_OK, layers->Add(BString(L"CIMPATH=map/roads.json").get()));
    ASSERT_EQ(S_OK, group->put_Layers(layers.get()));
    ComPtr<IStringArray> below;
    ASSERT_EQ(S_OK, DataSourcesMatch(nullptr, group.get(), below.put()));
    ASSERT_TRUE(below);
    LONG count = 0;
    EXPECT_EQ(S_OK, below->get_Count(&count));
    EXPECT_EQ(1, count);
    ASSERT_EQ(S_OK, LayerUtil::CreateGroupLayer(BString(L"Empty").get(), nullptr, 0, group.put()));
    // A group without layers gives a null list and not an empty one, so callers must test the
    // pointer before they count. The pointer held the list of the first group until this call.
    EXPECT_EQ(S_OK, DataSourcesMatch(nullptr, group.get(), below.put()));
    EXPECT_FALSE(below);
    // A table is treated like the empty group: S_OK and no list. Having nothing below it is not an
    // error.
    EXPECT_EQ(S_OK, DataSourcesMatch(nullptr, owners.get(), below.put()));
    EXPECT_FALSE(below);
    EXPECT_EQ(E_POINTER, DataSourcesMatch(nullptr, owners.get(), nullptr));
}

} // namespace
