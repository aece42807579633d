// Catalog paths and names become data elements on data GDAL writes: folder
// expansion with its side-file rules, plain file elements, relative paths
// against the fallback workspaces, the element parser list, the elements of
// each kind of data, and the flags restored on every way out.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/parsers/GpVirtualPathParser.h"
#include "dataelements/types/DataElementTypes.h"
#include "support/DataFixtures.h"
#include "support/GeoTiff.h"
#include "server/ClassFactory.h"
#include "support/ScopedClass.h"
#include "support/ValueProbes.h"
#include "utilities/core/GPUtilities.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/registry.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/IDEWorkspace.h"
#include "elemfound/IParseNameString.h"
#include "elemfound/IWorkspaceDataElements.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "storefound/FileName.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/INames.h"
#include "veltraxis/IGPUtilities.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The element is called without a check, so callers must make sure that it is not null.
std::wstring TypeOf(IDataElement* element)
{
    BString text;
    element->get_Type(text.put());
    return text.str();
}
std::wstring NameOf(IDataElement* element)
{
    BString text;
    element->get_Name(text.put());
    return text.str();
}
// Gives the path with the separators it was set with. Some tests expect a slash and others a
// backslash, so the text is not normalised here.
std::wstring PathOf(IDataElement* element)
{
    BString text;
    element->get_CatalogPath(text.put());
    return text.str();
}

// A failing call, a missing array and an empty array all give an empty list. Expanded tells an
// element whose children were never read from one that has none.
std::vector<ComPtr<IDataElement>> ChildrenOf(IDataElement* element)
{
    std::vector<ComPtr<IDataElement>> found;
    ComPtr<IArray> children;
    if (FAILED(element->get_Children(children.put())) || !children)
        return found;
    LONG count = 0;
    children->get_Count(&count);
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IUnknown> item;
        children->get_Element(index, item.put());
        // An item that is not a data element goes in as a null pointer, so the number of entries
        // still matches the array and a test can notice it.
        found.push_back(item.query<IDataElement>());
    }
    return found;
}

// A failing getter counts as not expanded, the same as a flag that is off.
bool Expanded(IDataElement* element)
{
    VARIANT_BOOL expanded = VARIANT_FALSE;
    return SUCCEEDED(element->get_ChildrenExpanded(&expanded)) && expanded != VARIANT_FALSE;
}

// Level 0 reads no children, level 1 reads the children, and level 2 also expands those children
// once. Full properties are switched on in each case, so tests differ in the level alone.
ComPtr<IDEBrowseOptions> Options(LONG level)
{
    ComPtr<IDEBrowseOptions> options;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
    options->put_ExpandLevel(level);
    options->put_RetrieveFullProperties(VARIANT_TRUE);
    return options;
}

// A parser that takes paths ending in its suffix and, when told to, makes
// a text file element named after its mark.
class ElementParser final : public platform::PlatformObject<IParseNameString, IWorkspaceDataElements> {
public:
    // An empty mark makes a parser that accepts its paths but fails to build an element, which
    // lets a test see whether the next parser gets its turn.
    ElementParser(std::wstring suffix, std::wstring mark) : suffix_(std::move(suffix)), mark_(std::move(mark)) {}
    // Accepts by the end of the path, without regard to case and without looking at the disk. The
    // suffix can therefore be an extension or the last letters of a folder name.
    HRESULT CanParse(BSTR path, VARIANT_BOOL* accepted) override
    {
        *accepted = EndsWithNoCase(BstrView(path), suffix_) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Parse(BSTR, IName**) override { return E_NOTIMPL; }
    HRESULT GetWorkspaceElement(IDEBrowseOptions*, IDataElement**) override { return E_NOTIMPL; }
    // Clears the result before anything can fail, so each early return leaves it null. The element
    // gets a name but no catalog path. The test still expects the path of the name it passed in,
    // which the builder must add.
    HRESULT GetDataElements(IUnknown*, IDEBrowseOptions*, IDataElement** element) override
    {
        *element = nullptr;
        if (mark_.empty())
            return E_FAIL;
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DETextFile, made));
        made->put_Name(BString(mark_).get());
        *element = made.detach();
        return S_OK;
    }

private:
    // Private because the object is reference counted: it ends through Release and cannot be put
    // on the stack or deleted directly.
    ~ElementParser() override = default;
    std::wstring suffix_;
    std::wstring mark_;
};

// A parser that only names paths: never in the element parser list.
class NamingParser final : public platform::PlatformObject<IParseNameString> {
public:
    // Accepts each path it is asked about. It does not implement IWorkspaceDataElements, and that
    // alone must keep it out of the element parser list.
    HRESULT CanParse(BSTR, VARIANT_BOOL* accepted) override
    {
        *accepted = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT Parse(BSTR, IName**) override { return E_NOTIMPL; }

private:
    ~NamingParser() override = default;
};

// A workspace name of a path and a kind text that opens the workspace its
// maker gives.
class OpeningWorkspaceName final : public platform::PlatformObject<IWorkspaceName, IName> {
public:
    // The callable runs at each Open and not here, so a workspace is made when one is asked for.
    // The kind text is handed out as the category.
    OpeningWorkspaceName(std::wstring path, std::wstring kind, LONG type, std::function<IWorkspace*()> open)
        : path_(std::move(path)), kind_(std::move(kind)), type_(type), open_(std::move(open))
    {
    }
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT put_PathName(BSTR) override { return E_NOTIMPL; }
    HRESULT put_WorkspaceFactoryProgID(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR* kind) override { return BString(kind_).copy_to(kind); }
    // Refuses to give a factory, as if its class were not registered. A caller can then reach the
    // workspace only by opening the name.
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override
    {
        *factory = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        *properties = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_Type(LONG* type) override
    {
        *type = type_;
        return S_OK;
    }
    HRESULT get_WorkspaceFactoryProgID(BSTR* progId) override { return BString(L"").copy_to(progId); }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(L"").copy_to(text); }
    // The callable returns a new object that already holds one reference, and that reference
    // passes to the caller without a further AddRef.
    HRESULT Open(IUnknown** object) override
    {
        *object = open_();
        return S_OK;
    }

private:
    ~OpeningWorkspaceName() override = default;
    std::wstring path_;
    std::wstring kind_;
    LONG type_;
    std::function<IWorkspace*()> open_;
};

// A coverage folder's workspace as the coverage factory opens it: its
// coverages are dataset names of type 10 whose workspace name opens a
// workspace that gives each its element.
constexpr CLSID kCoverageFactory = MakeGuid("{1D887452-D9F2-11D1-AA81-00C04FA33A15}");

class CoverageWorkspace final : public platform::PlatformObject<IWorkspace, IWorkspaceDataElements> {
public:
    explicit CoverageWorkspace(std::wstring path) : path_(std::move(path)) {}
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    // Defined below the class. It gives names whose workspace name opens another CoverageWorkspace
    // for the same path, which leads a caller from a listed name back to GetDataElements.
    HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) override;
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT get_Type(LONG* type) override
    {
        *type = 0;
        return S_OK;
    }
    HRESULT GetWorkspaceElement(IDEBrowseOptions*, IDataElement**) override { return E_NOTIMPL; }
    // The second half of the path from listing to element: the source is one of the names from
    // get_DatasetNames, and its name goes onto a file element. A source that is not a dataset name
    // is refused with a null result.
    HRESULT GetDataElements(IUnknown* source, IDEBrowseOptions*, IDataElement** element) override
    {
        *element = nullptr;
        BString name;
        const auto dataset = QueryAs<IDatasetName>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, dataset);
        dataset->get_Name(name.put());
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DEFile, made));
        made->put_Name(name.get());
        *element = made.detach();
        return S_OK;
    }

private:
    ~CoverageWorkspace() override = default;
    std::wstring path_;
};

// Two names are made, but they are put in the list only when type 10 is asked for. Other types
// give an empty list with S_OK, so a caller that goes through several types meets each coverage
// once.
HRESULT CoverageWorkspace::get_DatasetNames(LONG type, IEnumDatasetName** names)
{
    std::vector<ComPtr<IDatasetName>> found;
    const std::wstring path = path_;
    // The path is copied into the callable because the name can outlive the workspace that made
    // it. Both dataset names share this one workspace name.
    const auto workspaceName = ComPtr<IWorkspaceName>::attach(
        new OpeningWorkspaceName(path, L"Coverages", 0, [path] { return new CoverageWorkspace(path); }));
    // The order is not alphabetical, so the folder test can tell a sorted listing from one that
    // keeps the order given here.
    for (const wchar_t* name : {L"Streams", L"area"}) {
        ComPtr<IDatasetName> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_TableName, made));
        made->put_Name(BString(name).get());
        made->putref_WorkspaceName(workspaceName.get());
        if (type == 10)
            found.push_back(made);
    }
    *names = DatasetNameList(std::move(found)).detach();
    return S_OK;
}

class ElementBuilderTest : public DEUtilitiesTest {
protected:
    ElementBuilderTest()
    {
        // Comes first because the helpers below and the tests create objects of these classes. The
        // macro records a failure but cannot stop a constructor.
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        impl_ = Fresh();
        // A shapefile with every side file, a lone dBASE table, a text file
        // and a folder below, all beside each other.
        const fs::path shapes(Samples().shapeFolder);
        const fs::path data = folder_.path() / "data";
        fs::create_directories(data / "sub" / "deeper");
        // The sample layer is copied under a new name, so its files and the side files written
        // below share the base name a and belong to one shapefile.
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
            fs::copy_file(shapes / (std::string("wells") + extension), data / (std::string("a") + extension));
        // There is no b.shp beside it, so this table stands for itself, whereas a.dbf belongs to
        // the shapefile.
        fs::copy_file(shapes / "wells.dbf", data / "b.dbf");
        // The temporary stream creates an empty file. Its presence is all the folder listing
        // needs.
        std::ofstream(data / "a.sbn");
        std::ofstream(data / "a.shp.xml") << "<metadata/>";
        std::ofstream(data / "n.txt") << "id,name\n1,a\n";
        std::ofstream(data / "sub" / "inner.txt") << "x,y\n1,2\n";
        // Gives sub a folder of its own besides inner.txt, so a test can see at which depth the
        // expansion stops.
        std::ofstream(data / "sub" / "deeper" / "bottom.txt") << "y\n";
        // The raster and t.csv lie beside the data folder and not in it, so they do not turn up
        // among its children.
        WriteGeoTiff(folder_.path() / "dem.tif", GeoTiffGrid{});
        std::ofstream(folder_.path() / "t.csv") << "id,name\n1,a\n";
    }
    ~ElementBuilderTest() override { StorefoundUnregisterClasses(); }

    template <class Make>
    void RegisterParser(Make make)
    {
        // Registers the callable under the category from which the catalog path parsers are read.
        // The order of the calls matters: the parser test expects parsers to be asked in the order
        // they were registered.
        registered_.Register(CATID_CatalogPathParsers, std::move(make));
    }
    void RegisterElementParser(std::wstring suffix, std::wstring mark)
    {
        // Suffix and mark are captured by value because the callable can run after this function
        // has returned and its arguments are gone.
        RegisterParser([suffix, mark] {
            // The class has two interface bases, each with its own IUnknown, so the cast picks one
            // of them to make the conversion unambiguous.
            return ComPtr<IUnknown>::attach(static_cast<IParseNameString*>(new ElementParser(suffix, mark)));
        });
    }

    std::wstring In(const char* name) const { return (folder_.path() / name).wstring(); }

    // Compares the status with the expected one and returns the element in either case. A test of
    // a failure passes the status in and can then check that nothing came back.
    ComPtr<IDataElement> Make(const std::wstring& path, IDEBrowseOptions* options = nullptr,
                              IGPDataType* type = nullptr, HRESULT expected = S_OK)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(expected, Object(impl_.get())->MakeDataElement(BString(path).get(), options, type, element.put()))
            << std::string(path.begin(), path.end());
        return element;
    }

    ScopedFolder folder_;
    ComPtr<IDEUtilitiesImpl> impl_;
    // Declared last, so it is the first member to be destroyed. The parsers a test registers
    // belong to that test's fixture.
    ScopedCategoryClasses registered_{MakeGuid("{00000000-51E2-4B7A-9C3D-8F1A6B2E4D05}")};
};

// The data folder holds nine entries: six files of the shapefile a, the table b.dbf, the text
// n.txt and the folder sub. Only four children may remain, since the other five files of the
// shapefile are represented by a.shp.
TEST_F(ElementBuilderTest, AFolderListsItsDataButNotTheSideFilesOfItsShapefile)
{
    const auto folder = Make(In("data"), Options(1).get());
    ASSERT_TRUE(folder);
    EXPECT_EQ(L"DEFolder", TypeOf(folder.get()));
    EXPECT_TRUE(Answers(folder.get(), IDEFolder::iid));
    EXPECT_TRUE(Expanded(folder.get()));
    std::vector<std::wstring> names;
    for (const auto& child : ChildrenOf(folder.get())) {
        ASSERT_TRUE(child);
        names.push_back(NameOf(child.get()));
        // Children are built without expansion.
        EXPECT_FALSE(Expanded(child.get())) << names.back();
        // Each child's catalog path lies below the folder's.
        EXPECT_TRUE(StartsWithNoCase(PathOf(child.get()), PathOf(folder.get()))) << PathOf(child.get());
    }
    // Sorted first because this test claims which children there are and not their order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"n", L"sub"}), names);
    // Each child keeps the file its path names.
    std::vector<std::wstring> files;
    for (const auto& child : ChildrenOf(folder.get()))
        files.push_back(fs::path(PathOf(child.get())).filename().wstring());
    std::sort(files.begin(), files.end());
    // The element names drop the extension while the paths keep it, so a path still leads to the
    // file behind the element.
    EXPECT_EQ((std::vector<std::wstring>{L"a.shp", L"b.dbf", L"n.txt", L"sub"}), files);
}

// Level 2 on the data folder expands sub as well, but not the folder deeper inside it, so
// bottom.txt is not reached.
TEST_F(ElementBuilderTest, AllDescendantsExpandTheChildrenOneLevelMoreOnly)
{
    const auto folder = Make(In("data"), Options(2).get());
    ASSERT_TRUE(folder);
    ComPtr<IDataElement> sub;
    for (const auto& child : ChildrenOf(folder.get()))
        if (NameOf(child.get()) == L"sub")
            sub = child;
    // The variable stays null when no child is called sub, and the test must stop before using it.
    ASSERT_TRUE(sub);
    EXPECT_TRUE(Expanded(sub.get()));
    const auto below = ChildrenOf(sub.get());
    // The two are inner.txt and the folder deeper.
    ASSERT_EQ(2u, below.size());
    for (const auto& child : below)
        EXPECT_FALSE(Expanded(child.get())) << NameOf(child.get());
    // No expansion asked: no children read.
    const auto plain = Make(In("data"), Options(0).get());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(Expanded(plain.get()));
    EXPECT_TRUE(ChildrenOf(plain.get()).empty());
}

TEST_F(ElementBuilderTest, ACoverageFolderListsItsCoveragesByNameAndNotItsInfoFolder)
{
    const fs::path folder = folder_.path() / "cover";
    // The info folder with its arc.dir goes with the coverages. The listing must not show it as a
    // child of its own.
    fs::create_directories(folder / "info");
    std::ofstream(folder / "info" / "arc.dir") << "dir";
    // An ordinary file beside the coverages shows that they are added to the folder's other
    // children and do not replace them.
    std::ofstream(folder / "b.txt") << "id,name\n1,a\n";
    const auto make = [] {
        // The factory opens the test's own workspace for whatever path it is given, so the two
        // coverages in the listing come from get_DatasetNames and not from files on disk.
        return ComPtr<IUnknown>::attach(static_cast<IWorkspaceFactory*>(new FactoryOfClass(
            kCoverageFactory, 0, [](const std::wstring& path) { return new CoverageWorkspace(path); })));
    };
    auto* factory = new MakingClass<decltype(make)>(make);
    ASSERT_EQ(S_OK, CoRegisterPlatformClass(kCoverageFactory, factory));
    // Gives up the reference from creation. The registration made just before keeps the factory
    // alive until it is revoked.
    factory->Release();
    const auto element = Make(folder.wstring(), Options(1).get());
    ASSERT_TRUE(element);
    std::vector<std::wstring> names;
    for (const auto& child : ChildrenOf(element.get()))
        names.push_back(NameOf(child.get()));
    // Compared without sorting, because the order is part of the claim: coverages and files are
    // merged by name without regard to case. A comparison by character code would put Streams
    // first, as capitals come before small letters.
    EXPECT_EQ((std::vector<std::wstring>{L"area", L"b", L"Streams"}), names);
    // Takes back the registration, so that later tests with folders do not meet this factory.
    CoRevokePlatformClass(kCoverageFactory);
}

TEST_F(ElementBuilderTest, PlainFileElementsRefuseDataOfTheFactories)
{
    // Neither file holds real data, so the refusals expected below must go by the extension. The
    // capital letters in y.SHP check that its case does not matter.
    std::ofstream(folder_.path() / "x.gpkg") << "not really";
    std::ofstream(folder_.path() / "y.SHP") << "not really";
    DEUtilities* object = Object(impl_.get());
    struct Row {
        std::wstring path;
        HRESULT status;
    };
    // An empty path gives S_FALSE and not an error. A folder and a missing file are both failures,
    // and the .csv is accepted as a plain file here although the general way makes a table of it.
    const Row rows[] = {
        {In("x.gpkg"), E_FAIL}, {In("y.SHP"), E_FAIL},   {L"", S_FALSE},
        {In("data"), E_FAIL},   {In("none.txt"), E_FAIL}, {In("t.csv"), S_OK},
    };
    for (const Row& row : rows) {
        ComPtr<IDataElement> element;
        EXPECT_EQ(row.status, object->MakeFileDataElement(row.path, element.put()))
            << std::string(row.path.begin(), row.path.end());
        // Compared with S_OK and not by success in general, because S_FALSE also counts as success
        // and comes without an element.
        EXPECT_EQ(row.status == S_OK, static_cast<bool>(element));
        // The remembered path must be the one given after a success and empty after each other
        // outcome.
        EXPECT_EQ(row.status == S_OK ? row.path : L"", object->lastNamePath());
        if (element) {
            EXPECT_TRUE(Answers(element.get(), IDEFile::iid));
        }
    }
}

TEST_F(ElementBuilderTest, DataElementTypesFindPlainFilesInTheFallbackWorkspaces)
{
    ScopedClass deType(CLSID_DEType, ScopedClass::Plain<DEType>());
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEType, type));
    // The first fallback names a folder that does not exist and the second holds the file, so the
    // search has to go on past the first.
    impl_->put_FallbackWorkspaceA(BString(In("nowhere")).get());
    impl_->put_FallbackWorkspaceB(BString(In("data")).get());
    const auto element = Make(L"n.txt", nullptr, type.get());
    ASSERT_TRUE(element);
    // With this type the text file becomes a plain file element. Without a type, the other tests
    // expect a table for delimited text such as t.csv.
    EXPECT_EQ(L"DEFile", TypeOf(element.get()));
    // The fallback folder and the relative path are joined with a backslash, and the test compares
    // that exact text.
    EXPECT_EQ(In("data") + L"\\n.txt", PathOf(element.get()));

    // A layer file takes the general way, where nothing names it.
    std::ofstream(folder_.path() / "data" / "m.lyrx") << "{}";
    // Now the first fallback is the one that holds the file.
    impl_->put_FallbackWorkspaceA(BString(In("data")).get());
    const auto layer = Make(L"m.lyrx", nullptr, type.get());
    ASSERT_TRUE(layer);
    ComPtr<IName> full;
    // The layer file's element must still carry a name object, although no dataset stands behind
    // it.
    EXPECT_EQ(S_OK, layer.query<IDataElementImpl>()->get_FullName(full.put()));
    VARIANT_BOOL option = VARIANT_FALSE;
    impl_->get_OptionE(&option);
    // This flag must read as true after both builds, whichever way they took to get out.
    EXPECT_EQ(VARIANT_TRUE, option);
}

// Names differ by kind: a shapefile and a delimited text lose their extension, while a raster
// keeps it, as in dem.tif. The workspace row gives no name, and so its name is not compared.
TEST_F(ElementBuilderTest, EachKindOfDataGivesItsElement)
{
    struct Row {
        std::wstring path;
        const wchar_t* type;
        const wchar_t* name;
    };
    const Row rows[] = {
        {Samples().geoPackage + L"/points", L"DEFeatureClass", L"points"},
        {Samples().geoPackage + L"/notes", L"DETable", L"notes"},
        {Samples().fileGdb + L"/roads", L"DEFeatureClass", L"roads"},
        {Samples().shapeFolder + L"/wells.shp", L"DEFeatureClass", L"wells"},
        {In("t.csv"), L"DETable", L"t"},
        {In("dem.tif"), L"DERasterDataset", L"dem.tif"},
        {Samples().geoPackage, L"DEWorkspace", nullptr},
    };
    for (const Row& row : rows) {
        const auto element = Make(row.path);
        ASSERT_TRUE(element) << std::string(row.path.begin(), row.path.end());
        EXPECT_EQ(row.type, TypeOf(element.get())) << std::string(row.path.begin(), row.path.end());
        if (row.name) {
            EXPECT_EQ(row.name, NameOf(element.get()));
        }
        ComPtr<IName> full;
        // The name object is asked for only where the element offers this interface. Elements
        // without it pass with the checks on type and name.
        if (const auto impl = element.query<IDataElementImpl>()) {
            EXPECT_EQ(S_OK, impl->get_FullName(full.put())) << std::string(row.path.begin(), row.path.end());
        }
    }
    // A path that names nothing and that no parser takes.
    EXPECT_FALSE(Make(In("missing.thing"), nullptr, nullptr, E_FAIL));
}

// Four parsers are registered and three must be listed. For the .virt path, the first of the three
// accepts it but fails to build, so the element has to come from a later one.
TEST_F(ElementBuilderTest, ParsersGiveElementsInTheirOrderAndOnlyThoseThatMakeElements)
{
    RegisterParser([] { return ComPtr<IUnknown>::attach(static_cast<IParseNameString*>(new NamingParser)); });
    RegisterElementParser(L".virt", L"");
    RegisterElementParser(L".virt", L"second");
    RegisterElementParser(L".virt", L"third");
    DEUtilities* object = Object(impl_.get());
    IArray* parsers = object->ElementParsers();
    ASSERT_TRUE(parsers);
    LONG count = 0;
    parsers->get_Count(&count);
    EXPECT_EQ(3, count);

    // No thing.virt is written to disk, so nothing but a parser can give it an element.
    ComPtr<IFileName> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
    file->put_Path(BString(In("thing.virt")).get());
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, object->BuildDataElementFromName(file.query<IName>().get(), Options(0).get(), element.put()));
    ASSERT_TRUE(element);
    EXPECT_EQ(L"DETextFile", TypeOf(element.get()));
    // The parser leaves the path unset, so this text must come from the file name object.
    EXPECT_EQ(In("thing.virt"), PathOf(element.get()));

    // An existing folder never reaches the parsers unless revert parsing is
    // set.
    RegisterElementParser(L"data", L"folder parser");
    // The list has been read once already. Without the reset, the parser registered just above
    // could be missing from it, and the check below would prove nothing.
    impl_->ResetCaches(0);
    file->put_Path(BString(In("data")).get());
    element.reset();
    ASSERT_EQ(S_OK, object->BuildDataElementFromName(file.query<IName>().get(), Options(0).get(), element.put()));
    // The new parser would accept this path, since it ends in data, and would make a text file
    // element. The folder type shows that it was not used.
    EXPECT_EQ(L"DEFolder", TypeOf(element.get()));
}

// The result is untyped because it can be one of two things: a dataset name when the path leads to
// a dataset, or else the data element itself.
TEST_F(ElementBuilderTest, ParsingAFeatureClassGivesItsDatasetName)
{
    ComPtr<IUnknown> result;
    ASSERT_EQ(S_OK, impl_->ParseCatalogPath(BString(Samples().geoPackage + L"/points").get(), nullptr, nullptr,
                                            result.put()));
    const auto name = result.query<IDatasetName>();
    ASSERT_TRUE(name);
    BString text;
    name->get_Name(text.put());
    EXPECT_EQ(L"points", text.view());

    // A folder is no dataset: its element comes back.
    result.reset();
    ASSERT_EQ(S_OK, impl_->ParseCatalogPath(BString(In("data")).get(), nullptr, nullptr, result.put()));
    EXPECT_TRUE(result.query<IDataElement>());
    // A missing path is a bad argument, while a missing place for the result is a bad pointer.
    // Callers can tell the two apart by the status.
    EXPECT_EQ(E_INVALIDARG, impl_->ParseCatalogPath(nullptr, nullptr, nullptr, result.put()));
    EXPECT_EQ(E_POINTER, impl_->ParseCatalogPath(BString(In("data")).get(), nullptr, nullptr, nullptr));
}

TEST_F(ElementBuilderTest, ElementsOfAPathAndOfANameCarryTheirName)
{
    DEUtilities* object = Object(impl_.get());
    ComPtr<IArray> elements;
    ASSERT_EQ(S_OK, object->GetDataElementFromPathEx(BString(Samples().geoPackage + L"/zones").get(), nullptr,
                                                     elements.put()));
    ASSERT_TRUE(elements);
    LONG count = 0;
    elements->get_Count(&count);
    // A single path gives an array with one element, so callers read the first item.
    ASSERT_EQ(1, count);
    ComPtr<IUnknown> item;
    elements->get_Element(0, item.put());
    EXPECT_EQ(L"zones", NameOf(item.query<IDataElement>().get()));
    ComPtr<IName> full;
    ASSERT_EQ(S_OK, object->GetNameFromPath(BString(Samples().geoPackage + L"/zones").get(), nullptr, full.put()));

    // The same name built again from the name alone.
    ComPtr<IDataElement> again;
    // The name must hold all that is needed to build the element, as no path is passed along.
    ASSERT_EQ(S_OK, object->GetDataElementFromName(full.get(), again.put()));
    EXPECT_EQ(L"zones", NameOf(again.get()));
    // The nesting flag must be off again after these calls, or the next call on the same object
    // would start as if it were inside another one.
    EXPECT_EQ(VARIANT_FALSE, object->State().nestingOpen ? VARIANT_TRUE : VARIANT_FALSE);

    EXPECT_EQ(E_INVALIDARG, object->GetDataElementFromPathEx(nullptr, nullptr, elements.put()));
    // The array from the first call was still held here. A refused call must leave the pointer
    // empty and not keep the old array.
    EXPECT_FALSE(elements);
}

TEST_F(ElementBuilderTest, CatalogPathsGoDownTheChildrenAndKeepNamesOfParquetAndServices)
{
    DEUtilities* object = Object(impl_.get());
    struct Row {
        const wchar_t* path;
        const wchar_t* name;
    };
    // A parquet file and the two kinds of service address keep the name given, and the scheme is
    // matched without regard to case. The last row ends like a service but is a file path, so it
    // takes its last part as name.
    const Row rows[] = {
        {L"C:\\d\\rows.parquet", L"given"},
        {L"https://h/arcgis/rest/services/s/FeatureServer", L"given"},
        {L"HTTPS://h/rest/services/g/KnowledgeGraphServer", L"given"},
        {L"C:\\d\\plain.txt", L"plain.txt"},
        {L"C:\\d\\s\\FeatureServer", L"FeatureServer"},
    };
    for (const Row& row : rows) {
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DETextFile, element));
        element->put_Name(BString(L"given").get());
        // Sets the path while the element already has a name, which must not disturb the path in
        // any of the rows.
        object->SetCatalogPathRecursive(row.path, element.get());
        EXPECT_EQ(row.path, PathOf(element.get()));
        // The text file element keeps a name given; one reset takes the
        // path's last name.
        if (std::wstring_view(row.name) != L"given") {
            element->put_Name(BString(L"").get());
            object->SetCatalogPathRecursive(row.path, element.get());
        }
        EXPECT_EQ(row.name, NameOf(element.get())) << row.path;
    }

    ComPtr<IDataElement> parent, child;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFolder, parent));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFile, child));
    child->put_Name(BString(L"c.txt").get());
    ComPtr<IArray> children;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, children));
    // The child has a name but no path. Its path has to be worked out from the parent's path and
    // that name.
    children->Add(child.get());
    parent->putref_Children(children.get());
    EXPECT_EQ(S_OK, object->SetCatalogPathRecursive(L"D:\\top", parent.get()));
    // Parent path and child name are joined with a forward slash, even though the parent's own
    // path is written with a backslash.
    EXPECT_EQ(L"D:\\top/c.txt", PathOf(child.get()));
    // A null element counts as nothing to do and not as an error, so callers need not test for it.
    EXPECT_EQ(S_OK, object->SetCatalogPathRecursive(L"D:\\top", nullptr));
}

TEST_F(ElementBuilderTest, TheTypeTestReadsTheElementOfTheName)
{
    DEUtilities* object = Object(impl_.get());
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, object->GetNameFromPath(BString(In("t.csv")).get(), nullptr, name.put()));
    ASSERT_TRUE(name);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    // Without a type to compare with, the name is accepted because a data element can be made for
    // it.
    EXPECT_EQ(S_OK, object->DataTypeAcceptsName(name.get(), nullptr, &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    EXPECT_EQ(E_POINTER, object->DataTypeAcceptsName(name.get(), nullptr, nullptr));

    ComPtr<IGPDataType> folderType, fileType;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFolderType, folderType));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFileType, fileType));
    ComPtr<IFileName> text;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, text));
    text->put_Path(BString(In("data\\n.txt")).get());
    const auto textName = text.query<IName>();
    EXPECT_EQ(S_OK, object->DataTypeAcceptsName(textName.get(), fileType.get(), &accepted));
    EXPECT_EQ(VARIANT_TRUE, accepted);
    EXPECT_EQ(S_OK, object->DataTypeAcceptsName(textName.get(), folderType.get(), &accepted));
    // A type that does not fit is an answer and not an error: the status is S_OK and the flag is
    // cleared. The flag was true from the check before, so this also shows that it is written.
    EXPECT_EQ(VARIANT_FALSE, accepted);
}

// A dataset gets level 1 and the folder level 0, so by default the content of a folder is not read
// just because its name was passed.
TEST_F(ElementBuilderTest, DefaultBrowseOptionsExpandDatasetNamesOnly)
{
    DEUtilities* object = Object(impl_.get());
    ComPtr<IName> dataset, file;
    ASSERT_EQ(S_OK, object->GetNameFromPath(BString(Samples().geoPackage + L"/points").get(), nullptr, dataset.put()));
    ASSERT_EQ(S_OK, object->GetNameFromPath(BString(In("data")).get(), nullptr, file.put()));
    for (const auto& [name, level] : {std::pair{dataset, 1L}, std::pair{file, 0L}}) {
        ComPtr<IDEBrowseOptions> options;
        ASSERT_EQ(S_OK, object->MakeDefaultBrowseOptions(name.get(), options.put()));
        // Each variable starts with a value other than the one expected, so a getter that writes
        // nothing makes the test fail.
        LONG read = -1;
        VARIANT_BOOL full = VARIANT_FALSE, metadata = VARIANT_TRUE;
        options->get_ExpandLevel(&read);
        options->get_RetrieveFullProperties(&full);
        options->get_RetrieveMetadata(&metadata);
        EXPECT_EQ(level, read);
        EXPECT_EQ(VARIANT_TRUE, full);
        EXPECT_EQ(VARIANT_FALSE, metadata);
    }
    ComPtr<IDEBrowseOptions> options;
    EXPECT_EQ(E_POINTER, object->MakeDefaultBrowseOptions(nullptr, options.put()));
}

TEST_F(ElementBuilderTest, TheToolUtilitiesPassElementRequestsOnWithTheTypeAndOptionsSwapped)
{
    // The tool utilities are not part of the fixture, so their class is registered for this test
    // alone.
    ScopedClass utilitiesClass(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
    ComPtr<IGPUtilities> utilities;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    ComPtr<IGPDataType> folderType;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFolderType, folderType));
    ComPtr<IDataElement> element;
    // Here the type comes before the options, whereas MakeDataElement takes the options first. The
    // two must be swapped on the way through.
    ASSERT_EQ(S_OK, utilities->MakeDataElementEx(BString(In("data")).get(), folderType.get(), Options(1).get(),
                                                 VARIANT_TRUE, element.put()));
    EXPECT_EQ(L"DEFolder", TypeOf(element.get()));
    // The expansion shows that the options arrived and were not lost in the swap.
    EXPECT_TRUE(Expanded(element.get()));

    ComPtr<IArray> elements;
    ASSERT_EQ(S_OK, utilities->GetDataElementFromPathEx(BString(In("t.csv")).get(), nullptr, elements.put()));
    ASSERT_TRUE(elements);
    ComPtr<IUnknown> first;
    elements->get_Element(0, first.put());
    EXPECT_EQ(L"DETable", TypeOf(first.query<IDataElement>().get()));

    // The connection behind a table element is its own name.
    ComPtr<IName> name;
    // A table in a folder has no server behind it, so the call gives the table's dataset name in
    // place of a connection.
    EXPECT_EQ(S_OK, utilities->GetServerConnectionName(first.get(), name.put()));
    EXPECT_TRUE(Answers(name.get(), IDatasetName::iid));
}

// The tool utilities hand a feature class's name to the data element
// utilities: an in-memory feature class gets its feature class element, its
// path in the in-memory form, and that path names the class again.
TEST_F(ElementBuilderTest, TheToolUtilitiesGiveAnInMemoryFeatureClassItsElement)
{
    ScopedClass utilitiesClass(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
    ComPtr<IGPUtilities4> utilities;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, utilities->GetInMemoryWorkspace(workspace.put()));
    // The class is put together from the inside out: the geometry definition goes into the shape
    // field, the field into the field set, and the field set into the new class.
    ComPtr<IGeometryDefEdit> geometry;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeometryDef, geometry));
    ASSERT_EQ(S_OK, geometry->put_GeometryType(kavoGeometryPolygon));
    // Polygon and Z are set so that the element's shape properties can be checked against known
    // values below.
    ASSERT_EQ(S_OK, geometry->put_HasZ(VARIANT_TRUE));
    ComPtr<IFieldEdit> shape;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Field, shape));
    ASSERT_EQ(S_OK, shape->put_Name(BString(L"Shape").get()));
    ASSERT_EQ(S_OK, shape->put_Type(kavoFieldTypeGeometry));
    // The editing and the reading interface belong to the same object, and the field takes the
    // reading one.
    ASSERT_EQ(S_OK, shape->putref_GeometryDef(QueryAs<IGeometryDef>(geometry.get()).get()));
    ComPtr<IFieldsEdit> fields;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
    ASSERT_EQ(S_OK, fields->AddField(QueryAs<IField>(shape.get()).get()));
    ComPtr<IFeatureClass> zones;
    ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->CreateFeatureClass(
                        BString(L"zones").get(), fields.query<IFields>().get(), zones.put()));
    ComPtr<IName> name;
    // From here on the test works with the name alone, as a tool would that was handed the class
    // by name.
    ASSERT_EQ(S_OK, zones.query<IDataset>()->get_FullName(name.put()));

    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, utilities->GetDataElementFromName(name.get(), element.put()));
    ASSERT_TRUE(element);
    EXPECT_EQ(L"DEFeatureClass", TypeOf(element.get()));
    BString path;
    ASSERT_EQ(S_OK, element->get_CatalogPath(path.put()));
    // An in-memory class has no file path. It gets the fixed workspace word, a backslash and the
    // class name.
    EXPECT_EQ(L"in_memory\\zones", path.view());
    auto features = element.query<IDEFeatureClass>();
    ASSERT_TRUE(features);
    LONG shapeType = 0;
    // Starts as false, so the check below passes only if the element really reports Z values.
    VARIANT_BOOL hasZ = VARIANT_FALSE;
    EXPECT_EQ(S_OK, features->get_ShapeType(&shapeType));
    EXPECT_EQ(S_OK, features->get_HasZ(&hasZ));
    EXPECT_EQ(kavoGeometryPolygon, shapeType);
    EXPECT_EQ(VARIANT_TRUE, hasZ);

    // Closes the circle: the parser turns the element's path into a name again, and opening that
    // name must lead to a class called zones.
    const auto parser = New<GpVirtualPathParser, IParseNameString>();
    ComPtr<IName> again;
    ASSERT_EQ(S_OK, parser->Parse(path.get(), again.put()));
    ComPtr<IUnknown> opened;
    ASSERT_EQ(S_OK, again->Open(opened.put()));
    BString openedName;
    ASSERT_EQ(S_OK, opened.query<IDataset>()->get_Name(openedName.put()));
    EXPECT_EQ(L"zones", openedName.view());
}

} // namespace

namespace {

// A workbook's workspace as its factory opens it: its own element is a
// workspace element carrying the workbook's path, children and metadata.
class WorkbookWorkspace final : public platform::PlatformObject<IWorkspace, IWorkspaceDataElements> {
public:
    // The flag decides only what the workspace element says about its metadata. The metadata
    // itself is put on the element in both cases.
    WorkbookWorkspace(std::wstring path, bool metadataRetrieved)
        : path_(std::move(path)), metadataRetrieved_(metadataRetrieved)
    {
    }
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    // Not available, so the children of the workbook's element have to come from
    // GetWorkspaceElement.
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT get_Type(LONG* type) override
    {
        *type = 1;
        return S_OK;
    }
    // Builds a complete workspace element with path, flags, one sheet and metadata. The test then
    // checks which of these are carried over to the file element made from it.
    HRESULT GetWorkspaceElement(IDEBrowseOptions*, IDataElement** element) override
    {
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DEWorkspace, made));
        // Deliberately not the workbook's path. The file element must take its path from the name,
        // and this value would show up if it were copied instead.
        made->put_CatalogPath(BString(L"elsewhere").get());
        made->put_FullPropsRetrieved(VARIANT_TRUE);
        made->put_ChildrenExpanded(VARIANT_TRUE);
        ComPtr<IArray> children;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, children));
        ComPtr<IDataElement> sheet;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DETable, sheet));
        sheet->put_Name(BString(L"Sheet1$").get());
        children->Add(sheet.get());
        made->putref_Children(children.get());
        // With the flag off, the element holds metadata but does not count it as retrieved, and
        // the file element must then come without it.
        made->put_MetadataRetrieved(metadataRetrieved_ ? VARIANT_TRUE : VARIANT_FALSE);
        ComPtr<IPropertySet> metadata;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_PropertySet, metadata));
        metadata->SetProperty(BString(L"title").get(), Variant::FromString(L"Owners").get());
        made.query<IMetadata>()->put_Metadata(metadata.get());
        *element = made.detach();
        return S_OK;
    }
    HRESULT GetDataElements(IUnknown*, IDEBrowseOptions*, IDataElement**) override { return E_NOTIMPL; }

private:
    ~WorkbookWorkspace() override = default;
    std::wstring path_;
    bool metadataRetrieved_;
};

// Tells three outcomes apart: "(none)" when there is no metadata or the getter answers anything
// but S_OK, an empty text when the title is not a string, and otherwise the title.
std::wstring MetadataTitle(IDataElement* element)
{
    const auto metadata = QueryAs<IMetadata>(element);
    ComPtr<IPropertySet> properties;
    if (!metadata || metadata->get_Metadata(properties.put()) != S_OK)
        return L"(none)";
    Variant title;
    properties->GetProperty(BString(L"title").get(), title.put());
    // The kind is checked first because the string pointer has a meaning only when the variant
    // holds a string.
    return title.vt() == VT_BSTR ? std::wstring(BstrView(title.get().bstrVal)) : L"";
}

TEST_F(ElementBuilderTest, WorkbooksBecomeFileElementsWithTheirChildrenAndRetrievedMetadata)
{
    for (const bool retrieved : {true, false}) {
        SCOPED_TRACE(retrieved);
        // A path of its own each time: an opened workspace is kept by path.
        const std::wstring path = In(retrieved ? "Book.XLSX" : "other.xls");
        // The cast picks one of the two interface bases. The callable holds copies of the path and
        // the flag, so it does not depend on the loop's variables when it runs.
        const auto name = ComPtr<IName>::attach(static_cast<IName*>(new OpeningWorkspaceName(
            path, L"Excel", 1, [path, retrieved] { return new WorkbookWorkspace(path, retrieved); })));
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, Object(impl_.get())->GetDataElementFromName(name.get(), element.put()));
        ASSERT_TRUE(element);
        // The workspace offers a workspace element, yet the result must be a file element and must
        // not answer the workspace interface.
        EXPECT_TRUE(QueryAs<IDEFile>(element.get()));
        EXPECT_FALSE(QueryAs<IDEWorkspace>(element.get()));
        EXPECT_EQ(path, PathOf(element.get()));
        EXPECT_TRUE(Expanded(element.get()));
        const auto children = ChildrenOf(element.get());
        ASSERT_EQ(1u, children.size());
        // The sheet comes from the workspace's own element, so its array of children has been
        // passed on to the file element.
        EXPECT_EQ(L"Sheet1$", NameOf(children[0].get()));
        VARIANT_BOOL flag = VARIANT_FALSE;
        element->get_FullPropsRetrieved(&flag);
        EXPECT_EQ(VARIANT_TRUE, flag);
        element->get_MetadataRetrieved(&flag);
        EXPECT_EQ(retrieved ? VARIANT_TRUE : VARIANT_FALSE, flag);
        // The title arrives only together with the retrieved flag. With the flag off, the metadata
        // set by the workspace must not show.
        EXPECT_EQ(retrieved ? L"Owners" : L"(none)", MetadataTitle(element.get()));
    }
}

} // namespace
