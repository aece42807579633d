// The names of a catalog path on data GDAL writes: through the factories,
// the catalog path parsers, the file system and the folder fallback, with
// the name caches in front; the workspace name of a path and the name a
// data type accepts.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"
#include "support/ExpressionDoubles.h"
#include "support/GdalLayers.h"
#include "support/GeoTiff.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "com/registry.h"
#include "elemfound/IParseNameString.h"
#include "elemfound/TableElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "storefound/FileName.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// Default class for the counting factories, used where a test only cares whether factories are
// asked at all.
constexpr GUID kRecordingFactory = MakeGuid("{4E1C7B02-93D5-4A68-B1F0-2C8D6E5A7B31}");

// What the doubles were asked.
struct Calls {
    // Filled by CanParse before it decides, so refused paths are listed too; the size is the
    // number of questions put to all parser doubles together.
    std::vector<std::wstring> parsed;
    // Counts both IsWorkspace and OpenFromFile of the recording factories; the opening factories
    // do not add to it.
    int factoryQuestions = 0;
    // Written by the opening factories only, with the text exactly as it reached them.
    std::vector<std::wstring> opened;
};

// A parser that takes the paths ending in its suffix and names them with a
// file name of the path; it leaves error information behind, as probing
// parsers may.
class ParserDouble final : public platform::PlatformObject<IParseNameString> {
public:
    // With names false the parser accepts its paths but then fails in Parse, so a search has to go
    // on to the next parser.
    ParserDouble(std::wstring suffix, bool names, std::shared_ptr<Calls> calls)
        : suffix_(std::move(suffix)), names_(names), calls_(std::move(calls))
    {
    }
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override
    {
        RETURN_IF_NULL_OUT(accepted);
        calls_->parsed.emplace_back(BstrView(path));
        ComPtr<IErrorInfo> info;
        // Leaves an error object on the thread although the call succeeds, so a test can check
        // that the search clears it.
        if (SUCCEEDED(CreateErrorInfoObject(L"parser", L"probed", info.put())))
            SetErrorInfo(0, info.get());
        *accepted = EndsWithNoCase(BstrView(path), suffix_) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Parse(BSTR path, IName** name) override
    {
        // Clears the result before the possible failure, so a refused Parse leaves null and not an
        // old pointer.
        CLEAR_OUT_OR_RETURN(name);
        if (!names_)
            return E_FAIL;
        ComPtr<IFileName> file;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_FileName, file));
        // The prefix tells a parsed name from one the file system gave: both are file names, but
        // only this one reads "parsed:" before the path.
        file->put_Path(BString(L"parsed:" + std::wstring(BstrView(path))).get());
        return QueryTo<IName>(file, name);
    }

private:
    ~ParserDouble() override = default;
    std::wstring suffix_;
    bool names_;
    std::shared_ptr<Calls> calls_;
};

// A factory that counts the questions it is asked and takes nothing.
class RecordingFactory final : public platform::PlatformObject<IWorkspaceFactory> {
public:
    RecordingFactory(GUID classId, LONG type, std::shared_ptr<Calls> calls)
        : classId_(classId), type_(type), calls_(std::move(calls))
    {
    }
    HRESULT OpenFromFile(BSTR, LONG, IWorkspace**) override
    {
        // Counted even though opening fails, because the tests ask whether a factory was reached
        // and not whether it helped.
        ++calls_->factoryQuestions;
        return E_FAIL;
    }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL* is) override
    {
        // Says no by the flag and not by the status: S_OK with VARIANT_FALSE is a proper answer,
        // so a search goes on to others.
        ++calls_->factoryQuestions;
        *is = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetClassUID(IUID** clsid) override { return NewClassUID(classId_, clsid); }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        *type = type_;
        return S_OK;
    }

private:
    ~RecordingFactory() override = default;
    GUID classId_;
    LONG type_;
    std::shared_ptr<Calls> calls_;
};

// A workspace that names itself with a workspace name of its path, of a
// type code given.
class NamedWorkspace final : public platform::PlatformObject<IWorkspace, IDataset, IDatasetLookup> {
public:
    // The type given is reported by get_Type only; the name from get_FullName carries just the
    // path.
    NamedWorkspace(std::wstring path, LONG type, std::vector<std::wstring> tables)
        : path_(std::move(path)), type_(type), tables_(std::move(tables))
    {
    }
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT get_Name(BSTR* name) override { return BString(path_).copy_to(name); }
    // The path is the text the workspace was opened with, so a name in the results shows which
    // spelling of an address reached the factory.
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        ComPtr<IWorkspaceName> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_WorkspaceName, made));
        made->put_PathName(BString(path_).get());
        return QueryTo<IName>(made, name);
    }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Type(LONG* type) override
    {
        *type = type_;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    // Fails for any name, so tables of this workspace can be found through FindTableNames only.
    HRESULT FindDatasetName(BSTR, BSTR, LONG, IUnknown**) override { return E_FAIL; }
    // Tables of the names given, as file names of "table:<name>".
    HRESULT FindTableNames(BSTR, BSTR name, IEnumDatasetName** names) override;
    HRESULT OpenDatasetOfType(BSTR, BSTR, LONG, IUnknown**) override { return E_FAIL; }

private:
    ~NamedWorkspace() override = default;
    std::wstring path_;
    LONG type_;
    std::vector<std::wstring> tables_;
};

HRESULT NamedWorkspace::FindTableNames(BSTR, BSTR name, IEnumDatasetName** names)
{
    // Compares without case but returns table names in the workspace's own spelling. When nothing
    // fits the status is still S_OK, with a list made of no names, so a caller has to look into
    // the list.
    std::vector<ComPtr<IDatasetName>> found;
    for (const std::wstring& table : tables_) {
        if (!EqualsNoCase(table, BstrView(name)))
            continue;
        ComPtr<IDatasetName> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_TableName, made));
        made->put_Name(BString(table).get());
        found.push_back(made);
    }
    *names = DatasetNameList(std::move(found)).detach();
    return S_OK;
}

// A factory of a class and a type code that records the texts it opens and
// opens each as a named workspace.
class OpeningFactory final : public platform::PlatformObject<IWorkspaceFactory> {
public:
    OpeningFactory(GUID classId, LONG type, std::shared_ptr<Calls> calls)
        : classId_(classId), type_(type), calls_(std::move(calls))
    {
    }
    HRESULT OpenFromFile(BSTR path, LONG, IWorkspace** workspace) override
    {
        calls_->opened.emplace_back(BstrView(path));
        *workspace = new NamedWorkspace(std::wstring(BstrView(path)), type_ == 2 ? 2 : 0, {L"Sheet1$", L"house.rvt"});
        return S_OK;
    }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    // Declines each path, so a workspace of this factory comes about only when a search picks the
    // factory by its class and calls OpenFromFile.
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL* is) override
    {
        *is = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetClassUID(IUID** clsid) override { return NewClassUID(classId_, clsid); }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        *type = type_;
        return S_OK;
    }

private:
    ~OpeningFactory() override = default;
    GUID classId_;
    LONG type_;
    std::shared_ptr<Calls> calls_;
};

class NameSearchTest : public DEUtilitiesTest {
protected:
    // The classes come first, since the searches make their name objects through them; then the
    // two files that the path rows name are written into the test's own folder.
    NameSearchTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        WriteGeoTiff(folder_.path() / "dem.tif", GeoTiffGrid{});
        std::ofstream(folder_.path() / "t.csv") << "id,name\n1,a\n";
    }
    // The body runs before the members go: the classes are unregistered first, then registered_,
    // calls_ and folder_ end, in reverse order of declaration.
    ~NameSearchTest() override { StorefoundUnregisterClasses(); }

    // Registers a class in a category, after those registered before it.
    template <class Make>
    void Register(const CATID& category, Make make)
    {
        registered_.Register(category, std::move(make));
    }
    void RegisterParser(std::wstring suffix, bool names = true)
    {
        // The lambda keeps a copy of the shared pointer, so the record outlives neither too early
        // the registration nor the doubles made from it. Parsers made by several activations still
        // write into one record.
        Register(CATID_CatalogPathParsers, [suffix, names, calls = calls_] {
            return ComPtr<IUnknown>::attach(static_cast<IParseNameString*>(new ParserDouble(suffix, names, calls)));
        });
    }
    void RegisterRecordingFactory(GUID classId = kRecordingFactory, LONG type = 0)
    {
        Register(CATID_WorkspaceFactories, [classId, type, calls = calls_] {
            return ComPtr<IUnknown>::attach(static_cast<IWorkspaceFactory*>(new RecordingFactory(classId, type, calls)));
        });
    }

    void RegisterOpeningFactory(GUID classId, LONG type)
    {
        Register(CATID_WorkspaceFactories, [classId, type, calls = calls_] {
            return ComPtr<IUnknown>::attach(static_cast<IWorkspaceFactory*>(new OpeningFactory(classId, type, calls)));
        });
    }

    // The status of a path's names and each name's text: a dataset name's
    // name, a workspace name's path, a file name's path.
    struct Answer {
        HRESULT status;
        std::vector<std::wstring> names;
    };
    // A failed search may leave no list; the count then stays 0 and the answer has the status and
    // no names.
    static Answer NamesOf(DEUtilities* object, const std::wstring& path, IGPDataType* type = nullptr)
    {
        ComPtr<IArray> list;
        Answer answer{object->GetNamesFromPath(path, type, list.put()), {}};
        LONG count = 0;
        if (list)
            list->get_Count(&count);
        for (LONG index = 0; index < count; ++index) {
            // Declared inside the loop, so that each put() starts from an empty pointer and the
            // last element is released first.
            ComPtr<IUnknown> element;
            list->get_Element(index, element.put());
            answer.names.push_back(TextOf(element.get()));
        }
        return answer;
    }
    static std::wstring TextOf(IUnknown* name)
    {
        BString text;
        // The first word of the text tells which interface answered. The order matters for an
        // object with several of them: a dataset name is reported as such before the workspace and
        // file interfaces are tried.
        if (const auto dataset = QueryAs<IDatasetName>(name)) {
            dataset->get_Name(text.put());
            return L"dataset " + std::wstring(text.view());
        }
        if (const auto workspace = QueryAs<IWorkspaceName>(name)) {
            workspace->get_PathName(text.put());
            return L"workspace " + std::wstring(text.view());
        }
        if (const auto file = QueryAs<IFileName>(name)) {
            file->get_Path(text.put());
            return L"file " + std::wstring(text.view());
        }
        return L"other";
    }

    std::wstring In(const char* name) const { return (folder_.path() / name).wstring(); }

    ScopedFolder folder_;
    std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
    ScopedCategoryClasses registered_{MakeGuid("{00000000-7A41-4C0B-8E2D-5B9F3C6A1D27}")};
};

TEST_F(NameSearchTest, DataGdalWroteGivesTheNamesOfItsTablesAndWorkspaces)
{
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    const SampleData& data = Samples();
    struct Row {
        std::wstring path;
        std::wstring name;
    };
    // Blanks and tabs around a path do not count, and case does not either: WELLS.SHP finds
    // wells.shp, and the answer has the spelling of the data. Geodatabase tables come back with
    // their owner, so parcels and MAIN.parcels both give main.parcels. A table in a feature
    // dataset gives its own name only, pipes and not water\pipes.
    const Row rows[] = {
        {data.geoPackage + L"\\points", L"dataset points"},
        {L"  " + data.geoPackage + L"/zones \t", L"dataset zones"},
        {data.fileGdb + L"\\roads", L"dataset roads"},
        {data.shapeFolder + L"\\wells.shp", L"dataset wells.shp"},
        {data.shapeFolder + L"\\WELLS.SHP", L"dataset wells.shp"},
        {In("t.csv"), L"dataset t.csv"},
        {In("dem.tif"), L"dataset dem.tif"},
        {CityGeoPackage() + L"\\parcels", L"dataset parcels"},
        // A folder is left to the file system; a name without extension in
        // a shapefile folder falls back to the folder's shapefile workspace.
        {data.shapeFolder, L"file " + data.shapeFolder},
        // The last separator in any form, doubled or at the end, is one "/".
        {data.shapeFolder + L"/", L"file " + data.shapeFolder},
        {data.shapeFolder + L"/wells.shp", L"dataset wells.shp"},
        {data.shapeFolder + L"//wells.shp", L"dataset wells.shp"},
        {data.shapeFolder + L"\\wells", L"dataset wells.shp"},
        {FeatureDatasetGdb() + L"\\water\\pipes", L"dataset pipes"},
        {FeatureDatasetGdb() + L"/WATER/Pipes", L"dataset pipes"},
        {FeatureDatasetGdb() + L"\\valves", L"dataset valves"},
        {SampleWorkbook() + L"\\Sheet1", L"dataset Sheet1"},
        {SampleGeodatabase() + L"\\parcels", L"dataset main.parcels"},
        {SampleGeodatabase() + L"\\MAIN.parcels", L"dataset main.parcels"},
    };
    for (const Row& row : rows) {
        const Answer answer = NamesOf(object, row.path);
        EXPECT_EQ(S_OK, answer.status) << row.path;
        // Has to be ASSERT: with no names the next line would read past the end of the vector.
        ASSERT_EQ(1u, answer.names.size()) << row.path;
        EXPECT_EQ(row.name, answer.names[0]) << row.path;
    }

    // A feature dataset holds only its own tables.
    for (const wchar_t* missing : {L"\\water\\valves", L"\\sewer\\pipes"})
        EXPECT_EQ(E_FAIL, NamesOf(object, FeatureDatasetGdb() + missing).status) << missing;

    // A workspace path names the workspace.
    const Answer workspace = NamesOf(object, data.geoPackage);
    ASSERT_EQ(1u, workspace.names.size());
    // rfind with position 0 can only match at the start, so 0 means that the text begins with
    // "workspace "; the path behind it is left open.
    EXPECT_EQ(0u, workspace.names[0].rfind(L"workspace ", 0)) << workspace.names[0];
}

TEST_F(NameSearchTest, WithADataElementCacheThePathMapperIsMadeOnceAndMapsNothing)
{
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    // Setting a cache is not what makes the mapper visible here: before it there is none, and it
    // is looked at again only after a search has run.
    EXPECT_FALSE(object->pathMapperFace());
    ComPtr<IArray> cache;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, cache));
    ASSERT_EQ(S_OK, impl->putref_DataElementCache(cache.get()));
    // The answer has to be the same as without a cache, since the mapper has nothing to map for
    // this path.
    const Answer answer = NamesOf(object, Samples().geoPackage + L"\\points");
    EXPECT_EQ(S_OK, answer.status);
    ASSERT_EQ(1u, answer.names.size());
    EXPECT_EQ(L"dataset points", answer.names[0]);
    // A plain pointer without a reference of its own. It serves for the comparison below and must
    // not be used after the reset.
    IGPPathMapper* mapper = object->pathMapperFace();
    ASSERT_TRUE(mapper);
    // A second call must answer true and keep the existing object, which the equal pointer on the
    // next line proves.
    EXPECT_TRUE(object->EnsurePathMapper());
    EXPECT_EQ(mapper, object->pathMapperFace());
    // A level-0 reset lets it go; the next need makes it again.
    ASSERT_EQ(S_OK, impl->ResetCaches(0));
    EXPECT_FALSE(object->pathMapperFace());
    // A true answer alone could come from an old state, so the face is looked at again as well.
    EXPECT_TRUE(object->EnsurePathMapper());
    EXPECT_TRUE(object->pathMapperFace());
}

TEST_F(NameSearchTest, EmptyAndLoneSeparatorPathsFailWithoutASearch)
{
    // This parser would record any path that reached it, so an empty record afterwards means that
    // no search got as far as the parsers.
    RegisterParser(L"");
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    // After trimming, these paths are empty or a single separator; the blanks and tabs check that
    // trimming comes before the test for a lone separator.
    for (const wchar_t* path : {L"", L"   ", L"  /  ", L"\\", L"\t\\ "})
        EXPECT_EQ(E_FAIL, NamesOf(object, path).status) << path;
    EXPECT_TRUE(calls_->parsed.empty());
    // Such failures are not kept as paths without names.
    EXPECT_EQ(0u, object->State().pathNoNames);
    ComPtr<IArray> list;
    // A missing result pointer is reported before the path is searched, in both entry points.
    EXPECT_EQ(E_POINTER, object->GetNamesFromPath(L"x", nullptr, nullptr));
    EXPECT_EQ(E_POINTER, object->GetNamesFromPathText(L"x", nullptr));
}

TEST_F(NameSearchTest, ParserExtensionsReachTheParsersOnlyAndTheirErrorsAreCleared)
{
    // The factory is there to be left alone: a count of 0 means something only if one was
    // registered that could have been asked.
    RegisterRecordingFactory();
    // The order of registration is the order of asking: the first parser refuses, the second
    // accepts and fails in Parse, the third gives the name.
    RegisterParser(L".nothing");
    RegisterParser(L".lyrx", false); // accepts, gives no name: passed over
    RegisterParser(L".lyrx");
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    const std::wstring path = In("map.lyrx");
    const Answer answer = NamesOf(object, path);
    EXPECT_EQ(S_OK, answer.status);
    ASSERT_EQ(1u, answer.names.size());
    EXPECT_EQ(L"file parsed:" + path, answer.names[0]);
    EXPECT_EQ(0, calls_->factoryQuestions);
    // Each of the three was asked once. Fewer would mean that the search stopped at the failing
    // parser, more that a parser was asked twice.
    EXPECT_EQ(3u, calls_->parsed.size());
    ComPtr<IErrorInfo> left;
    // GetErrorInfo answers S_FALSE when the thread holds no error object. Each parser left one, so
    // the search must have cleared them.
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, left.put()));

    // The answer is cached: the parsers are not asked again.
    EXPECT_EQ(S_OK, NamesOf(object, path).status);
    // Still 3 after a second search for the same path, so the answer came from the cache.
    EXPECT_EQ(3u, calls_->parsed.size());
}

// Whether a path names data: a missing shapefile is vetoed by its extension
// before any factory or parser is asked, while a missing path of no known
// kind reaches them.
TEST_F(NameSearchTest, ExistenceVetoesAMissingShapefileWithoutAskingAnyFactory)
{
    RegisterRecordingFactory();
    RegisterParser(L".nothing");
    auto impl = Fresh();
    auto exists = [&](const std::wstring& path) {
        // 7 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0, so an answer that
        // was never written fails the comparison.
        VARIANT_BOOL answer = 7;
        EXPECT_EQ(S_OK, impl->CatalogPathExists(BString(path).get(), nullptr, &answer));
        return answer;
    };
    EXPECT_EQ(VARIANT_FALSE, exists(In("roads.shp")));
    // These two checks have to stand before the next path is asked for, because the counts add up
    // over the whole test.
    EXPECT_EQ(0, calls_->factoryQuestions);
    EXPECT_TRUE(calls_->parsed.empty());
    EXPECT_EQ(VARIANT_FALSE, exists(In("roads")));
    // The sum leaves open whether factories or parsers are reached first; it is enough that
    // someone was asked before the path was called missing.
    EXPECT_GT(calls_->factoryQuestions + static_cast<int>(calls_->parsed.size()), 0);

}

TEST_F(NameSearchTest, AKnownDataPathNoFactoryTakesFailsOnceThenFromTheNoNameCache)
{
    RegisterRecordingFactory();
    // The parser would take the missing file, so the failure below shows that it was not asked,
    // and the last part shows that it can be.
    RegisterParser(L".tif");
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ASSERT_EQ(S_OK, impl->ClearDatasetCache(100)); // no-name caching on
    ASSERT_TRUE(object->State().noNameCaching);
    const std::wstring missing = In("miss.tif");
    EXPECT_EQ(E_FAIL, NamesOf(object, missing).status);
    // Kept as a number to compare with, since one search may put several questions to a factory.
    const int asked = calls_->factoryQuestions;
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(calls_->parsed.empty()); // never offered to the parsers
    // The leading blank is trimmed before the key is made, so this is the same entry: no new
    // questions, and still one path without names.
    EXPECT_EQ(E_FAIL, NamesOf(object, L" " + missing).status);
    EXPECT_EQ(asked, calls_->factoryQuestions);
    EXPECT_EQ(1u, object->State().pathNoNames);

    // Without no-name caching the parsers are asked and nothing is kept.
    impl.reset();
    auto plain = Fresh();
    // The old pointer belonged to the object just released, so it has to be taken anew before its
    // next use.
    object = Object(plain.get());
    ASSERT_FALSE(object->State().noNameCaching);
    const Answer parsed = NamesOf(object, missing);
    EXPECT_EQ(S_OK, parsed.status);
    // The record is shared by both objects, so 1 also confirms that the first one never reached
    // the parser.
    EXPECT_EQ(1u, calls_->parsed.size());
}

TEST_F(NameSearchTest, AFileTypeRestrictionGoesToTheFileSystemAlone)
{
    RegisterRecordingFactory();
    RegisterParser(L"");
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    const ComPtr<IGPDataType> fileType = TypeNamed(L"DEFile", IGPValue::iid);
    // The file must exist: with this type only the file system answers, and it gives no name for a
    // path that is not there.
    std::ofstream(folder_.path() / "map.lyrx") << "{}";
    const std::wstring path = In("map.lyrx");
    const Answer answer = NamesOf(object, path, fileType.get());
    EXPECT_EQ(S_OK, answer.status);
    ASSERT_EQ(1u, answer.names.size());
    // There is no "parsed:" in front, although a parser for any path is registered.
    EXPECT_EQ(L"file " + path, answer.names[0]);
    // Neither a missing file nor the folder fallback is tried or recorded.
    EXPECT_EQ(E_FAIL, NamesOf(object, Samples().shapeFolder + L"\\wells", fileType.get()).status);
    // Covers both searches above, the one that found its file and the one that failed.
    EXPECT_EQ(0, calls_->factoryQuestions);
    EXPECT_TRUE(calls_->parsed.empty());
    // The counts cannot be negative, so a sum of 0 means that both caches are empty. A kept answer
    // would be wrong for a later search of the same path without the type.
    EXPECT_EQ(0u, object->State().pathNames + object->State().pathNoNames);
}

// Keys of rooted paths asked for in turn stay their own; a relative path's
// key follows the current folder.
TEST(PathNameKeys, EachPathKeepsItsOwnKeyAndARelativeOneFollowsTheCurrentFolder)
{
    // The second round asks for each key again after the others have been made, so a key
    // remembered for the wrong path would show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(L"/data/roads", PathNameKey(L"/Data/Roads"));
        EXPECT_EQ(L"/data/roads", PathNameKey(L"\\DATA\\roads"));
        // The parent step is resolved in the text: /data/x/../Rivers loses x and becomes
        // /data/rivers in lower case.
        EXPECT_EQ(L"/data/rivers", PathNameKey(L"/data/x/../Rivers"));
    }
    const std::filesystem::path before = std::filesystem::current_path();
    // The other folder has to differ from the current one, or the two keys would be equal; hence
    // the temporary folder when the run starts in "/".
    const std::filesystem::path other = before == "/" ? std::filesystem::temp_directory_path() : "/";
    const std::wstring inBefore = PathNameKey(L"relative");
    std::filesystem::current_path(other);
    const std::wstring inOther = PathNameKey(L"relative");
    // The current folder belongs to the whole process, so it is put back before the checks and
    // later tests do not start elsewhere.
    std::filesystem::current_path(before);
    EXPECT_NE(inBefore, inOther);
    EXPECT_EQ(inBefore, PathNameKey(L"relative"));
}

TEST_F(NameSearchTest, TheWorkspaceNameOfAPathIsTheFirstWorkspaceNameOfItsFolder)
{
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ComPtr<IName> name;
    // A null result gives E_INVALIDARG here, not the E_POINTER of the name searches.
    EXPECT_EQ(E_INVALIDARG, impl->GetWorkspaceName(BString(L"x").get(), nullptr));
    EXPECT_EQ(E_FAIL, impl->GetWorkspaceName(BString(L"").get(), name.put()));

    // A GeoPackage table's workspace is the GeoPackage.
    ASSERT_EQ(S_OK, impl->GetWorkspaceName(BString(Samples().geoPackage + L"\\points").get(), name.put()));
    EXPECT_TRUE(QueryAs<IWorkspaceName>(name.get()));

    // Of several names the first workspace name, wherever it stands.
    const std::wstring folder = L"\\held\\several";
    ComPtr<IArray> list;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, list));
    ComPtr<IFileName> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
    ComPtr<IWorkspaceName> workspace;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_WorkspaceName, workspace));
    workspace->put_PathName(BString(L"C:\\w.gdb").get());
    // The file name goes in first on purpose: taking simply the first element would give the wrong
    // object.
    list->Add(file.get());
    list->Add(workspace.get());
    // GetWorkspaceName is then asked for an item below this folder, drops the last part and finds
    // this list for the rest.
    object->RecordPathNames(PathNameKey(folder), list.get());
    name.reset();
    ASSERT_EQ(S_OK, impl->GetWorkspaceName(BString(folder + L"\\x").get(), name.put()));
    // Pointers to different interfaces of one object may differ, but COM promises one IUnknown for
    // each object, so identity is compared through it.
    EXPECT_EQ(QueryAs<IUnknown>(workspace.get()), QueryAs<IUnknown>(name.get()));

    // Without a workspace name among several, none.
    list->Remove(1);
    // The array is changed after it was recorded and is not recorded again, so this step relies on
    // the cache holding the array itself and not a copy. It now has two file names and no
    // workspace name.
    list->Add(file.get());
    name.reset();
    EXPECT_EQ(E_FAIL, impl->GetWorkspaceName(BString(folder + L"\\x").get(), name.put()));
}

TEST_F(NameSearchTest, WithoutATypeTheFirstNameOfThePathIsAnswered)
{
    RegisterParser(L".lyrx");
    auto impl = Fresh();
    ComPtr<IName> name;
    // The missing result is the only thing wrong here; the type may be null, as the next call
    // shows.
    EXPECT_EQ(E_POINTER, impl->GetNameFromPathForType(BString(L"x").get(), nullptr, nullptr, nullptr));
    ASSERT_EQ(S_OK, impl->GetNameFromPathForType(BString(Samples().geoPackage + L"/points").get(), nullptr, nullptr,
                                                 name.put()));
    EXPECT_EQ(L"dataset points", TextOf(name.get()));
    // A path with no name: S_OK and none.
    name.reset();
    // Here S_OK does not mean that a name was found, unlike in GetNamesFromPath, which answers
    // E_FAIL; a caller has to test the pointer.
    EXPECT_EQ(S_OK, impl->GetNameFromPathForType(BString(In("none.gpkg") + L"/t").get(), nullptr, nullptr,
                                                 name.put()));
    EXPECT_FALSE(name);
}

TEST_F(NameSearchTest, ServiceAddressesGoToTheFactoryOfTheirKind)
{
    // Both factories are of type 2 and decline in IsWorkspace, so the class picked from the
    // address is what leads to the right one.
    RegisterOpeningFactory(MakeGuid("{10BE8ACD-4B84-4958-9231-A9A8B92C2709}"), 2); // knowledge graphs
    RegisterOpeningFactory(MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}"), 2); // feature services
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    struct Row {
        const wchar_t* path;
        const wchar_t* opened;
    };
    // The second row is the first address written with backslashes. It must give the same name
    // with forward slashes, and as it shares the key of the first, three searches leave only two
    // opened texts.
    const Row rows[] = {
        {L"https://h/server/rest/services/g/KnowledgeGraphServer", L"https://h/server/rest/services/g/KnowledgeGraphServer"},
        {L"https:\\\\h\\server\\rest\\services\\g\\KnowledgeGraphServer",
         L"https://h/server/rest/services/g/KnowledgeGraphServer"},
        {L"https://h/server/rest/services/s/FeatureServer", L"https://h/server/rest/services/s/FeatureServer"},
    };
    for (const Row& row : rows) {
        const Answer answer = NamesOf(object, row.path);
        EXPECT_EQ(S_OK, answer.status) << row.path;
        ASSERT_EQ(1u, answer.names.size()) << row.path;
        // The name repeats the text the factory was given, so this also checks the slashes of the
        // address as opened.
        EXPECT_EQ(std::wstring(L"workspace ") + row.opened, answer.names[0]);
    }
    // Each kind's factory opened its address once; the second form of the
    // graph's address has the same key in the name cache.
    EXPECT_EQ((std::vector<std::wstring>{rows[0].opened, rows[2].opened}), calls_->opened);
}

TEST_F(NameSearchTest, AWorkspaceExtensionWithoutAFactoryIsHandledAndFails)
{
    RegisterParser(L"");
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ASSERT_EQ(S_OK, impl->ClearDatasetCache(100));
    // The file exists, so the failure does not come from a missing path but from the extension,
    // for which no factory is registered.
    std::ofstream(folder_.path() / "conn.zor") << "x";
    EXPECT_EQ(E_FAIL, NamesOf(object, In("conn.zor")).status);
    // The parser registered above would have recorded the path; the extension settles the search
    // before it gets there.
    EXPECT_TRUE(calls_->parsed.empty());
    // The failure is kept because no-name caching was turned on above.
    EXPECT_EQ(1u, object->State().pathNoNames);
}

TEST_F(NameSearchTest, AnOpenedSpreadsheetAnswersSFalseAndABuildingModelSOk)
{
    RegisterOpeningFactory(MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}"), 0);
    SetRunningInVyn(false);
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    ASSERT_EQ(S_OK, object->LoadFactoryCatalogue());
    ComPtr<IUnknown> element;
    // The registered opening factory is expected as the first in the catalogue.
    ASSERT_EQ(S_OK, object->factoryList()->get_Element(0, element.put()));
    const auto factory = element.query<IWorkspaceFactory>();
    ASSERT_TRUE(factory);
    // Workspaces of that factory class go through the workspace cache,
    // where the search finds them again.
    const std::wstring book = L"/d/book.xls";
    // Each file is opened once through the object, which keeps the workspace; the searches below
    // have to find these and open nothing.
    for (const wchar_t* path : {L"/d/book.xls", L"/d/house.rvt", L"/d/empty.rvt"}) {
        ComPtr<IWorkspace> opened;
        ASSERT_EQ(S_OK, object->OpenWorkspaceThroughFactory(factory.get(), path, opened.put()));
    }
    // Forgets the openings made for the setup, so the final check sees only those made by the
    // searches.
    calls_->opened.clear();

    struct Row {
        std::wstring path;
        HRESULT status;
        std::size_t names;
    };
    // For the spreadsheet the status is S_FALSE whether the sheet is found or not, so only the
    // number of names tells. For a model the table has the name of the file itself: house.rvt is
    // in the double's list and gives S_OK, empty.rvt is not and gives S_FALSE with none.
    const Row rows[] = {
        {book + L"\\Sheet1$", S_FALSE, 1},
        {book + L"\\Missing$", S_FALSE, 0},
        {L"/d/house.rvt", S_OK, 1},
        {L"/d/empty.rvt", S_FALSE, 0},
    };
    for (const Row& row : rows) {
        // Starts as true, so that the false expected below must have been written by the call.
        bool handled = true;
        ComPtr<IArray> names;
        EXPECT_EQ(row.status, object->GetNamesThroughFactories(row.path, handled, names.put())) << row.path;
        EXPECT_FALSE(handled);
        LONG count = 0;
        // No list and an empty list both count as 0 names.
        if (names)
            names->get_Count(&count);
        EXPECT_EQ(row.names, static_cast<std::size_t>(count)) << row.path;
    }
    EXPECT_TRUE(calls_->opened.empty());
}

// A file geodatabase whose folder also holds a shapefile GDAL wrote there:
// the workspace kept opened answers for its own tables and settles a table
// it lacks, as its factory does when nothing is kept, so the shapefile in
// its folder is never taken for one of its datasets.
TEST_F(NameSearchTest, AKeptGeodatabaseSettlesATableItLacksWithoutListingItsFolder)
{
    const std::string gdb = (folder_.path() / "x.gdb").string();
    // wkbNone makes a table without geometry, the only dataset the geodatabase really has.
    WriteLayers("OpenFileGDB", gdb, {{"roads", wkbNone, {{"label", OFTString}}, {}}});
    WriteLayers("ESRI Shapefile", gdb + "/ghost.shp", {{"ghost", wkbPoint, {{"label", OFTString}}, {"POINT (1 2)"}}});
    const std::wstring roads = In("x.gdb") + L"/roads";
    const std::wstring ghost = In("x.gdb") + L"/ghost";
    auto impl = Fresh();
    DEUtilities* object = Object(impl.get());
    // Runs before a workspace is kept, to fix the answer that the kept one has to match. A fresh
    // object has no-name caching off, so this failure is not remembered and the later searches for
    // ghost really run.
    EXPECT_EQ(E_FAIL, NamesOf(object, ghost).status) << "nothing kept";

    ComPtr<IWorkspace> workspace;
    BString table;
    // Splits the path into the opened workspace and the table's part; only the workspace is used
    // further on.
    ASSERT_EQ(S_OK, OpenWorkspaceOfPath(roads.c_str(), workspace.put(), table.put()));
    ASSERT_EQ(S_OK, impl->AddDatasetToCache(BString(In("x.gdb")).get(), workspace.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"dataset roads"}), NamesOf(object, roads).names);
    // Starts as false, because here true is the expected answer: it says that the matter is
    // settled and no other source should be tried.
    bool handled = false;
    ComPtr<IArray> names;
    // S_FALSE is a success code, so a caller that tests only for failure would miss that there is
    // no list.
    EXPECT_EQ(S_FALSE, object->GetNamesThroughFactories(ghost, handled, names.put()));
    EXPECT_TRUE(handled);
    EXPECT_FALSE(names);
    // The whole search turns the settled answer into the same E_FAIL as with nothing kept.
    const Answer kept = NamesOf(object, ghost);
    EXPECT_EQ(E_FAIL, kept.status);
    EXPECT_TRUE(kept.names.empty());
}

// Both faces answer the pattern test with the landed matcher's answer.
TEST_F(NameSearchTest, ThePatternTestAnswersThroughBothFaces)
{
    auto impl = Fresh();
    const auto main = impl.query<IDEUtilities>();
    const auto second = impl.query<IDEUtilitiesImpl2>();
    ASSERT_TRUE(main && second);
    struct Row {
        const wchar_t *pattern, *text;
        bool matches;
    };
    // Case does not matter in the first row. The second fails because the pattern has to cover the
    // whole text, and roads.shp ends in p, not in s. In the third ^ takes the special meaning from
    // the star, so it stands for a real * in the text.
    const Row rows[] = {{L"*.SHP", L"roads.shp", true}, {L"r*s", L"roads.shp", false}, {L"a^*b", L"A*B", true}};
    for (const Row& row : rows) {
        BString pattern(row.pattern), text(row.text);
        VARIANT_BOOL flag = VARIANT_FALSE;
        // The main face answers twice, by status and by flag, and the two must agree.
        EXPECT_EQ(row.matches ? S_OK : S_FALSE, main->MatchesWildcardPattern(pattern.get(), text.get(), &flag));
        EXPECT_EQ(row.matches ? VARIANT_TRUE : VARIANT_FALSE, flag) << row.pattern;
        // The second face is given no flag; its status alone has to carry the answer.
        EXPECT_EQ(row.matches ? S_OK : S_FALSE, second->MatchesWildcardPattern(pattern.get(), text.get(), nullptr));
    }
}

} // namespace
