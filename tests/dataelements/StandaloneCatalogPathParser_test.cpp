// The standalone file parser over files GDAL writes and files the test
// writes: which paths it takes, the file names it makes, and the elements
// of projection files, map documents and layer files.
#include "dataelements/parsers/StandaloneCatalogPathParser.h"

#include "dataelements/DEUtilitiesFixture.h"
#include "library/LibraryClasses.h"
#include "support/DataFixtures.h"
#include "support/LayerDocuments.h"
#include "support/ProjectFiles.h"
#include "support/ScopedClass.h"
#include "support/ValueProbes.h"

#include "com/activation.h"
#include "com/categories.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FileName.h"
#include "toolrunner/IGPTableView.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPUtilities.h"
#include "com/PlatformObject.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "oxbase/ArrayObject.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceKinds.h"
#include "viewfound/LayerKindFaces.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/MapEngine.h"
#include "veltraxis/IGPLayerSupport.h"
#include "layers/LayerKinds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace kavo::testing {
namespace {

namespace fs = std::filesystem;

// The constructor creates the parser, registers the library's classes and joins the data type
// factories to their category; the destructor takes the factories out of the category and releases
// the two singletons. The tests go through Accepts for CanParse and ElementOf for GetDataElements,
// so the status checks sit in the helpers.
class StandaloneCatalogPathParserTest : public DEUtilitiesTest {
protected:
    StandaloneCatalogPathParserTest()
    {
        // One parser object is used through two interfaces: parser_ for the path questions and
        // elements_ for the data elements. Both pointers refer to the same instance.
        parser_ = New<StandaloneCatalogPathParser, IParseNameString>();
        elements_ = parser_.query<IWorkspaceDataElements>();
        // The library's classes the layer file road creates (values, field
        // info, the data type factories of their category), beside the
        // utilities objects this fixture installs its own way.
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_StdComponentCategoriesMgr, categories_));
        for (const CoclassDescription& row : LibraryClassDescriptions()) {
            // A second registration of these ids would compete with the fixture's own:
            // repositoryClass_ and utilitiesClass_ below already stand for two of them, and the
            // tests need the utilities as one shared instance.
            if (*row.clsid == CLSID_DEUtilities || *row.clsid == CLSID_GPUtilities ||
                *row.clsid == CLSID_GPCIMRepository)
                continue;
            // The registrations are kept in classes_ because they have to last as long as the
            // fixture, not just for this loop turn.
            classes_.push_back(std::make_unique<ScopedClass>(*row.clsid, row.makeFactory()));
            for (const CATID* category : row.categories) {
                // Of a row's categories just this one is joined, since the layer file tests look
                // for their factories there; the rest are passed over. The null check comes first
                // because the pointer is read right after it.
                if (category && *category == CATID_GPDataTypeFactories) {
                    // The register call takes a non-const array of category ids, so the constant
                    // is copied into a local and passed as an array of one.
                    CATID joined = *category;
                    EXPECT_EQ(S_OK, categories_->RegisterClassImplCategories(*row.clsid, 1, &joined));
                    // What was joined is remembered here, so the destructor takes out of the
                    // category exactly the classes this constructor put in.
                    factories_.push_back(row.clsid);
                }
            }
        }
    }
    // The body runs before the members are destroyed, so categories_ still works and the utilities
    // class is still registered when its class object is asked for below. Moving these steps into
    // a member's own cleanup would lose that order.
    ~StandaloneCatalogPathParserTest() override
    {
        CATID category = CATID_GPDataTypeFactories;
        // Results are ignored here: a destructor has no caller to tell, and the remaining cleanup
        // has to run whatever one factory answers.
        for (const CLSID* factory : factories_)
            (void)categories_->UnRegisterClassImplCategories(*factory, 1, &category);
        // factory_ is inherited from the base fixture.
        factory_->ReleaseInstance();
        ComPtr<ISingleton> singleton;
        // The class object registered by utilitiesClass_ holds the shared utilities instance. It
        // is released so that an option flag set on it in one test does not stay behind for the
        // next.
        if (SUCCEEDED(CoGetClassObject(CLSID_GPUtilities, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                       singleton.put_void())))
            singleton->ReleaseInstance();
    }

    std::wstring Write(const wchar_t* name, std::string_view text = "x") const { return folder_.Write(name, text); }
    std::wstring PathOf(const wchar_t* name) const { return (folder_.Folder() / name).wstring(); }

    // The flag starts as true, so a CanParse that returned S_OK without writing its answer would
    // fail the rows that expect a refusal. A refused path is still S_OK; only the flag says no.
    bool Accepts(const std::wstring& path)
    {
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(S_OK, parser_->CanParse(BString(path).get(), &accepted));
        return accepted == VARIANT_TRUE;
    }

    // Sets the path without looking at the disk, so tests can also name files that do not exist.
    // The result is handed back as IUnknown because that is how the element call is given its name
    // object.
    static ComPtr<IUnknown> FileNameOf(const std::wstring& path)
    {
        ComPtr<IFileName> name;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FileName, nullptr, CLSCTX_INPROC_SERVER, IFileName::iid,
                                         name.put_void()));
        EXPECT_EQ(S_OK, name->put_Path(BString(path).get()));
        return name.query<IUnknown>();
    }

    // The flag chooses between a light element (path and name) and one with its full properties
    // read.
    static ComPtr<IDEBrowseOptions> Options(VARIANT_BOOL full)
    {
        ComPtr<IDEBrowseOptions> options;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DERetrievalOptions, nullptr, CLSCTX_INPROC_SERVER,
                                         IDEBrowseOptions::iid, options.put_void()));
        EXPECT_EQ(S_OK, options->put_RetrieveFullProperties(full));
        return options;
    }

    // Tests of refusals pass the status they expect; the others rely on S_OK. The path is added to
    // the failure message through fs::path because a wide string cannot be written to the narrow
    // message stream.
    ComPtr<IDataElement> ElementOf(const std::wstring& path, VARIANT_BOOL full, HRESULT expected = S_OK)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(expected, elements_->GetDataElements(FileNameOf(path).get(), Options(full).get(), element.put()))
            << fs::path(path).string();
        return element;
    }

    // An object that does not answer IPersist gives the zeroed id, so the comparison in the test
    // fails with a message instead of the helper crashing on a null pointer.
    static CLSID ClassOf(IUnknown* object)
    {
        CLSID clsid{};
        if (auto persist = QueryAs<IPersist>(object)) {
            EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
        }
        return clsid;
    }

    // Takes the getter as a member pointer, so the same helper reads the catalog path and the
    // name. The call through the pointer is still virtual and reaches the element's own override.
    static std::wstring Text(HRESULT (IDataElement::*get)(BSTR*), IDataElement* element)
    {
        BString text;
        EXPECT_EQ(S_OK, (element->*get)(text.put()));
        return text.str();
    }

    static bool FullProperties(IDataElement* element)
    {
        VARIANT_BOOL full = VARIANT_FALSE;
        EXPECT_EQ(S_OK, element->get_FullPropsRetrieved(&full));
        return full != VARIANT_FALSE;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // parser pointers go before the class registrations they may depend on, and the folder with
    // the test's files goes last.
    ScopedProjectFolder folder_;
    ScopedClass repositoryClass_{CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>()};
    // A singleton factory, unlike the plain one above: each creation of this class gives the same
    // object. SetLight depends on it, as it sets a flag on an instance it creates itself and
    // expects the parser to see it.
    ScopedClass utilitiesClass_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    ComPtr<IParseNameString> parser_;
    ComPtr<IWorkspaceDataElements> elements_;
    ComPtr<ICatRegister> categories_;
    std::vector<std::unique_ptr<ScopedClass>> classes_;
    // These point at ids owned by the library's class descriptions, not at copies, so they are
    // good just as long as those ids stay in place.
    std::vector<const CLSID*> factories_;
};

// A projection file beside a shapefile of its name and a map document with
// an "i" twin (its path's third character from the end made an "i") are
// refused; a layer file needs no file at all.
TEST_F(StandaloneCatalogPathParserTest, TakesTheFileKindsByExtensionAndTheirTests)
{
    const std::wstring shapes = Samples().shapeFolder;
    const std::wstring lonePrj = Write(L"Lone Zone.prj");
    // The third character from the end of "twinned.mxd" is the "m", so its twin is "twinned.ixd".
    // For "twinned.zozu" it is the "o", which gives "twinned.zizu". Both twins are written, so
    // both documents are refused.
    Write(L"twinned.mxd");
    Write(L"twinned.ixd");
    Write(L"twinned.zozu");
    Write(L"twinned.zizu");
    // The twin of "held.zozu" would be "held.zizu". The file written beside it is "held.zixu",
    // which differs in a later letter, so it does not count and "held.zozu" is accepted.
    Write(L"held.zozu");
    Write(L"held.zixu");
    // Several accepted rows name files that were not written, such as "missing.PRJ" and
    // "plain.mxd": CanParse does not ask for the file itself. Upper-case extensions count as well,
    // and ".prj" in a folder part does not, since the path then ends in "folder".
    const struct {
        std::wstring path;
        bool accepted;
    } cases[] = {
        {shapes + L"/wells.prj", false},
        {lonePrj, true},
        {PathOf(L"missing.PRJ"), true},
        {PathOf(L"plain.mxd"), true},
        {PathOf(L"twinned.mxd"), false},
        {PathOf(L"twinned.zozu"), false},
        {PathOf(L"held.zozu"), true},
        {PathOf(L"a.MXT"), true},
        {PathOf(L"a.pmf"), true},
        {L"nowhere\\Roads.LYRX", true},
        {L"x.lyr", true},
        {PathOf(L"notes.txt"), false},
        {PathOf(L"no extension"), false},
        {L".prj\\folder", false},
        {L"", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(row.accepted, Accepts(row.path)) << fs::path(row.path).string();
    // A missing out pointer is an error of the call, not a refusal, even for a path that would be
    // accepted.
    EXPECT_EQ(E_POINTER, parser_->CanParse(BString(lonePrj).get(), nullptr));
}

// Parse is stricter than CanParse: it also wants the file to be there, and it separates "nothing
// to name" (S_FALSE) from "not a path for this parser" (E_FAIL).
TEST_F(StandaloneCatalogPathParserTest, ParsesExistingAcceptedFilesIntoFileNames)
{
    const std::wstring prj = Write(L"Lone Zone.prj");
    Write(L"twinned.mxd");
    Write(L"twinned.ixd");
    const std::wstring text = Write(L"notes.txt");

    ComPtr<IName> name;
    ASSERT_EQ(S_OK, parser_->Parse(BString(prj).get(), name.put()));
    BString path;
    // The name that comes back answers IFileName too and carries the path unchanged.
    ASSERT_EQ(S_OK, QueryAs<IFileName>(name.get())->get_Path(path.put()));
    EXPECT_EQ(prj, path.str());

    // The first row passes CanParse and the empty path does not, yet both give S_FALSE. The last
    // two rows are existing files: one is turned down for its twin, the other for its extension.
    const struct {
        std::wstring path;
        HRESULT status;
    } refused[] = {
        // Accepted by its kind, but no file stands there: nothing to name.
        {PathOf(L"missing.lyrx"), S_FALSE},
        {L"", S_FALSE},
        {PathOf(L"twinned.mxd"), E_FAIL},
        {text, E_FAIL},
    };
    for (const auto& row : refused) {
        // The pointer starts at a made-up non-null address to prove that Parse clears it on
        // refusal. It has to be a raw pointer: a ComPtr would call Release on that address if
        // Parse left it alone.
        IName* none = reinterpret_cast<IName*>(1);
        EXPECT_EQ(row.status, parser_->Parse(BString(row.path).get(), &none)) << fs::path(row.path).string();
        EXPECT_EQ(nullptr, none);
    }
    EXPECT_EQ(E_POINTER, parser_->Parse(BString(prj).get(), nullptr));
}

// The shapefile's ".prj" GDAL wrote gives its element although parsing
// refuses it; with full properties it carries the file's spatial reference,
// also as a lone copy; map documents get their element and nothing more.
TEST_F(StandaloneCatalogPathParserTest, GivesTheElementsOfProjectionFilesAndMapDocuments)
{
    // Two places for the same content: beside its shapefile, where CanParse refuses it, and alone
    // in the test folder. The loop expects the same element from both.
    const std::wstring beside = Samples().shapeFolder + L"/wells.prj";
    const std::wstring lone = PathOf(L"Zone 4326.prj");
    fs::copy_file(fs::path(beside), fs::path(lone));

    for (const std::wstring& path : {beside, lone}) {
        SCOPED_TRACE(fs::path(path).string());
        auto light = ElementOf(path, VARIANT_FALSE);
        ASSERT_TRUE(light);
        EXPECT_EQ(CLSID_DEPrjFile, ClassOf(light.get()));
        EXPECT_EQ(path, Text(&IDataElement::get_CatalogPath, light.get()));
        EXPECT_FALSE(FullProperties(light.get()));
        ComPtr<ISpatialReference> none;
        // Without full properties the getter still succeeds and gives a null reference, so callers
        // have to test the pointer and not just the status.
        EXPECT_EQ(S_OK, QueryAs<IDEPrjFile>(light.get())->get_SpatialReference(none.put()));
        EXPECT_FALSE(none);

        auto full = ElementOf(path, VARIANT_TRUE);
        ASSERT_TRUE(full);
        EXPECT_TRUE(FullProperties(full.get()));
        ComPtr<ISpatialReference> spatialReference;
        EXPECT_EQ(S_OK, QueryAs<IDEPrjFile>(full.get())->get_SpatialReference(spatialReference.put()));
        ASSERT_TRUE(spatialReference);
        BString srName;
        EXPECT_EQ(S_OK, spatialReference->get_Name(srName.put()));
        // Looks for a part of the name, so the test does not depend on how the rest of the name is
        // spelled.
        EXPECT_NE(std::wstring::npos, srName.str().find(L"WGS")) << fs::path(srName.str()).string();
    }
    auto lonePrjName = ElementOf(lone, VARIANT_FALSE);
    // The element's name is the file name without its extension: "Zone 4326.prj" gives "Zone
    // 4326".
    EXPECT_EQ(L"Zone 4326", Text(&IDataElement::get_Name, lonePrjName.get()));

    // A projection file that holds no spatial reference still succeeds.
    auto broken = ElementOf(Write(L"broken.prj", "not a spatial reference"), VARIANT_TRUE);
    ASSERT_TRUE(broken);
    // The flag says that full retrieval was carried out, not that it found something: it is set
    // here although the text gives no spatial reference.
    EXPECT_TRUE(FullProperties(broken.get()));

    // With this twin in place CanParse refuses "twinned.mxd", yet the loop below still gets an
    // element for it: the twin test belongs to parsing, not to retrieval. The second name adds a
    // letter outside ASCII.
    Write(L"twinned.mxd");
    Write(L"twinned.ixd");
    for (const wchar_t* file : {L"twinned.mxd", L"Città.zozu"}) {
        auto element = ElementOf(Write(file), VARIANT_TRUE);
        ASSERT_TRUE(element);
        EXPECT_EQ(CLSID_DEMapDocument, ClassOf(element.get()));
        EXPECT_TRUE(FullProperties(element.get()));
    }
}

TEST_F(StandaloneCatalogPathParserTest, RefusesNamesOfNoFileOrKind)
{
    // A projection path without a file is refused here although CanParse accepts one, as
    // "missing.PRJ" shows in the first test.
    ElementOf(PathOf(L"missing.prj"), VARIANT_FALSE, E_FAIL);
    ElementOf(Write(L"notes.txt"), VARIANT_FALSE, E_FAIL);
    ComPtr<IDataElement> element;
    // A null name and, on the next line, an object that is not a file name both give E_FAIL, while
    // a null out pointer gives E_POINTER.
    EXPECT_EQ(E_FAIL, elements_->GetDataElements(nullptr, nullptr, element.put()));
    EXPECT_EQ(E_FAIL, elements_->GetDataElements(Options(VARIANT_FALSE).get(), nullptr, element.put()));
    // This line also writes "a.lyr", which the next call reads through PathOf; taking it out would
    // change what that call finds on disk.
    EXPECT_EQ(E_POINTER, elements_->GetDataElements(FileNameOf(Write(L"a.lyr")).get(), nullptr, nullptr));
    // No options: the element carries path and name only.
    ASSERT_EQ(S_OK, elements_->GetDataElements(FileNameOf(PathOf(L"a.lyr")).get(), nullptr, element.put()));
    EXPECT_EQ(CLSID_DELayer, ClassOf(element.get()));
    EXPECT_EQ(L"a", Text(&IDataElement::get_Name, element.get()));
    EXPECT_FALSE(FullProperties(element.get()));
}

// A data type factory whose layer support makes a feature layer value of
// any dataset, and counts the datasets it was given.
constexpr CLSID kLayerFactory = MakeGuid("{6A1B9E4C-58D2-4C1F-9E3A-1D2C3B4A5F60}");
// A global, because the double is created through its class registration and the test never holds
// the object. The test sets it to zero before the call it measures.
int g_layersMade = 0;

// The test needs CreateLayerValue alone, so the data type methods answer E_NOTIMPL. The destructor
// is private: the object ends through Release, not through delete.
class LayerFactoryDouble final : public Unknown, public IGPDataTypeFactory, public IGPLayerSupport {
    KAVO_INTERFACES(LayerFactoryDouble, IGPDataTypeFactory, IGPLayerSupport)
    KAVO_IDENTITY(&kLayerFactory, L"LayerFactoryDouble")
public:
    explicit LayerFactoryDouble(IUnknown* outer) : Unknown(outer) {}
    HRESULT get_CLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT GetDataType(BSTR, IGPDataType**) override { return E_NOTIMPL; }
    HRESULT GetDataTypeName(BSTR, IGPName**) override { return E_NOTIMPL; }
    HRESULT GetDataTypeNames(IEnumGPName**) override { return E_NOTIMPL; }
    // The out pointer is cleared before the checks, so a failure never leaves an old value in it.
    // A null dataset fails before the counter moves, so g_layersMade counts real datasets.
    HRESULT CreateLayerValue(IDataset* layer, IGPLayer** value) override
    {
        *value = nullptr;
        if (!layer)
            return E_FAIL;
        ++g_layersMade;
        // The new value is returned as created, with no data element set on it. That leaves it to
        // the parser to supply the one the test looks for afterwards.
        return OxCreateInstance(CLSID_GPFeatureLayer, nullptr, CLSCTX_INPROC_SERVER, IGPLayer::iid,
                                reinterpret_cast<void**>(value));
    }
    HRESULT ReservedLayerCall() override { return E_FAIL; }

private:
    ~LayerFactoryDouble() override = default;
};

// A layer file gives the layer value of the first factory of the category
// that makes one of its dataset (the library's own makes none of a layer
// file's member yet, and is passed over), with an element of the layer
// file when the value holds none; without a value, or with light options,
// the element keeps path, name and flag.
TEST_F(StandaloneCatalogPathParserTest, FillsLayerFilesWithALayerValueOfTheFirstFactoryThatMakesOne)
{
    const std::wstring layers = Write(L"Straßen & Wege.lyrx", TransportDocumentText(CityGeoPackage()));
    // This call has to come before the double joins the category: it shows the result when no
    // factory makes a value, which is a full element whose layer is null.
    auto unfilled = ElementOf(layers, VARIANT_TRUE);
    ASSERT_TRUE(unfilled);
    EXPECT_EQ(CLSID_DELayer, ClassOf(unfilled.get()));
    EXPECT_EQ(L"Straßen & Wege", Text(&IDataElement::get_Name, unfilled.get()));
    EXPECT_TRUE(FullProperties(unfilled.get()));
    ComPtr<IGPLayer> none;
    EXPECT_EQ(S_OK, QueryAs<IDELayer>(unfilled.get())->get_Layer(none.put()));
    EXPECT_FALSE(none);

    // The class is registered first and joined to the category second, so the category does not
    // name a class that cannot be created yet.
    ScopedClass factory(kLayerFactory, ScopedClass::Plain<LayerFactoryDouble>());
    CATID category = CATID_GPDataTypeFactories;
    ASSERT_EQ(S_OK, categories_->RegisterClassImplCategories(kLayerFactory, 1, &category));
    g_layersMade = 0;
    auto element = ElementOf(layers, VARIANT_TRUE);
    // The double leaves the category before the first ASSERT that follows, because a failing
    // ASSERT returns at once and would leave the category pointing at a class whose registration
    // ends with this scope.
    EXPECT_EQ(S_OK, categories_->UnRegisterClassImplCategories(kLayerFactory, 1, &category));
    ASSERT_TRUE(element);
    // Exactly one: the file's dataset reached the double, and was offered to it once.
    EXPECT_EQ(1, g_layersMade);
    ComPtr<IGPLayer> layer;
    EXPECT_EQ(S_OK, QueryAs<IDELayer>(element.get())->get_Layer(layer.put()));
    ASSERT_TRUE(layer);
    ComPtr<IDataElement> held;
    // The double set no element on its value, so what is found here was put there by the parser,
    // and its path is that of the layer file.
    EXPECT_EQ(S_OK, layer->get_DataElement(held.put()));
    ASSERT_TRUE(held);
    EXPECT_EQ(CLSID_DELayer, ClassOf(held.get()));
    EXPECT_EQ(layers, Text(&IDataElement::get_CatalogPath, held.get()));

    // A layer file whose text opens nothing, and light options, open nothing.
    auto empty = ElementOf(Write(L"empty.lyrx", "{}"), VARIANT_TRUE);
    ASSERT_TRUE(empty);
    EXPECT_EQ(S_OK, QueryAs<IDELayer>(empty.get())->get_Layer(none.put()));
    EXPECT_FALSE(none);
    EXPECT_TRUE(FullProperties(empty.get()));
    auto light = ElementOf(layers, VARIANT_FALSE);
    ASSERT_TRUE(light);
    EXPECT_EQ(S_OK, QueryAs<IDELayer>(light.get())->get_Layer(none.put()));
    EXPECT_FALSE(none);
}

// An older layer file of a standalone table gives its table view, with a
// table element when the view's own has none.
TEST_F(StandaloneCatalogPathParserTest, FillsTableLayerFilesWithTheirTableView)
{
    const std::wstring owners = Write(L"owners.lyr", OlderLayerFileText(CityGeoPackage(), true));
    auto element = ElementOf(owners, VARIANT_TRUE);
    ASSERT_TRUE(element);
    ComPtr<IGPTableView> view;
    EXPECT_EQ(S_OK, QueryAs<IDELayer>(element.get())->get_TableView(view.put()));
    ASSERT_TRUE(view);
    BString name;
    EXPECT_EQ(S_OK, view->get_NameString(name.put()));
    EXPECT_EQ(L"Old Owners", name.str());
    ComPtr<IDETable> table;
    EXPECT_EQ(S_OK, view->get_DETable(table.put()));
    EXPECT_TRUE(QueryAs<IDataElement>(table.get()));
    ComPtr<IGPLayer> layer;
    // The element holds a table view in place of a layer, so the layer getter succeeds with null.
    EXPECT_EQ(S_OK, QueryAs<IDELayer>(element.get())->get_Layer(layer.put()));
    EXPECT_FALSE(layer);
}

// A map's standalone table: its definition names a table of a workspace
// and shows its fields by descriptions.
class TableDefinitionDouble final : public platform::PlatformObject<ICIMLayerDefinition, ICIMDisplayTableDefinition> {
public:
    // Both fields are filled by Member before the definition is used. A null descriptions pointer
    // stands for a table without a description list, which differs from a list with no entries.
    ComPtr<ICIMDataConnection> connection;
    ComPtr<IArray> descriptions;
    HRESULT get_Name(BSTR* name) override { return BString(L"Owners").copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_DataConnection(ICIMDataConnection** out) override { return connection.copy_to(out); }
    HRESULT putref_DataConnection(ICIMDataConnection*) override { return E_NOTIMPL; }
    HRESULT get_FieldDescriptions(IArray** out) override { return descriptions.copy_to(out); }
    HRESULT putref_FieldDescriptions(IArray*) override { return E_NOTIMPL; }

private:
    ~TableDefinitionDouble() override = default;
};

// Its fixed answers come back in the view: the id 7 as the layer id, the name as the name string
// and the browse name as the display name. The dataset calls not needed for that answer E_NOTIMPL.
class TableMemberDouble final : public platform::PlatformObject<IMEStandaloneTable, IDataset> {
public:
    ComPtr<IUnknown> definition;
    // Left empty unless a test sets it; the view then shows the name "Owners" instead.
    std::wstring browseName;
    HRESULT get_Definition(IUnknown** out) override { return definition.copy_to(out); }
    HRESULT get_MemberID(LONG* id) override
    {
        *id = 7;
        return S_OK;
    }
    HRESULT get_URI(BSTR* path) override { return BString(L"CIMPATH=map/owners.json").copy_to(path); }
    HRESULT get_Name(BSTR* name) override { return BString(L"Owners").copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return BString(browseName).copy_to(name); }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ~TableMemberDouble() override = default;
};

// These tests skip the layer files and hand BuildStandaloneTableView a table member made of
// doubles, so the connection, the descriptions and the names can be chosen one by one. The base
// fixture still supplies the registered classes.
class StandaloneTableViewTest : public StandaloneCatalogPathParserTest {
protected:
    struct Shown {
        const wchar_t* field;
        const wchar_t* alias;
        bool visible;
    };

    // A member whose table is the dataset of the workspace, shown by the
    // descriptions given (none: no description list).
    static ComPtr<TableMemberDouble> Member(const std::wstring& workspace, const wchar_t* dataset,
                                            std::initializer_list<Shown> shown, bool withList = true)
    {
        // attach takes over the reference a new object starts with. An ordinary ComPtr from the
        // raw pointer would add a second one and the object would never be freed.
        auto definition = ComPtr<TableDefinitionDouble>::attach(new TableDefinitionDouble);
        EXPECT_EQ(S_OK, CreateDataConnection(BString(workspace).get(), BString(dataset).get(),
                                                       definition->connection.put()));
        if (withList) {
            EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, definition->descriptions));
            // Descriptions are added in the order given, and the view's entries are compared in
            // that same order.
            for (const Shown& row : shown) {
                ComPtr<ICIMFieldDescription> description;
                EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMFieldDescription, description));
                description->put_FieldName(BString(row.field).get());
                description->put_Alias(BString(row.alias).get());
                description->put_Visible(row.visible ? VARIANT_TRUE : VARIANT_FALSE);
                definition->descriptions->Add(description.get());
            }
        }
        auto member = ComPtr<TableMemberDouble>::attach(new TableMemberDouble);
        // The double has several interface bases, each with its own IUnknown, so a direct
        // conversion would be ambiguous; the cast picks one. This ComPtr adds its own reference,
        // which keeps the definition alive after the local pointer goes.
        member->definition = ComPtr<IUnknown>(static_cast<ICIMLayerDefinition*>(definition.get()));
        return member;
    }

    static ComPtr<IGPTableView> ViewOf(TableMemberDouble* member, HRESULT expected = S_OK)
    {
        ComPtr<IGPTableView> view;
        // Goes through IMEStandaloneTable for the same reason: the double also derives from
        // IDataset, and the builder is given the table member.
        EXPECT_EQ(expected, StandaloneCatalogPathParser::BuildStandaloneTableView(
                                static_cast<IMEStandaloneTable*>(member), view.put()));
        return view;
    }

    // Each entry of the view's field info: its name, new name, alias and
    // visible flag.
    static std::vector<std::wstring> Entries(IGPTableView* view)
    {
        // Each entry becomes one string, such as "fid|Number|Number|shown", so a whole view
        // compares with a plain list. A view without field info gives an empty list, not a
        // failure.
        std::vector<std::wstring> entries;
        ComPtr<IGPFieldInfo> info;
        if (FAILED(view->get_FieldInfo(info.put())) || !info)
            return entries;
        // The alias is read through a later version of the field info interface; the other three
        // values come from the first one.
        auto aliases = info.query<IGPFieldInfo3>();
        LONG count = 0;
        info->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            BString name, newName, alias;
            VARIANT_BOOL visible = VARIANT_FALSE;
            info->get_FieldName(i, name.put());
            info->get_NewFieldName(i, newName.put());
            aliases->get_FieldAlias(i, alias.put());
            info->get_Visible(i, &visible);
            entries.push_back(name.str() + L"|" + newName.str() + L"|" + alias.str() + (visible ? L"|shown" : L"|hidden"));
        }
        return entries;
    }

    // Creating the utilities gives the shared instance, so the flag set here is the one in force
    // when the view is built. It therefore has to be called before ViewOf.
    static void SetLight(bool light)
    {
        ComPtr<IGPUtilitiesImpl> utilities;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
        ASSERT_EQ(S_OK, utilities->put_OptionFlag4(light ? VARIANT_TRUE : VARIANT_FALSE));
    }
};

// In a GeoPackage the object-id field is required: a description that
// hides it is shown anyway, while a hidden plain field stays hidden.
TEST_F(StandaloneTableViewTest, ShowsTheFieldsByTheirDescriptionsAndRequiredFieldsAnyway)
{
    // "fid" and "name" are both described as hidden, and the result differs just for "fid", the
    // object-id field. The description's alias is used twice, as new field name and as alias:
    // "Owner" gives "name|Owner|Owner|hidden".
    auto member = Member(CityGeoPackage(), L"owners",
                         {{L"fid", L"Number", false}, {L"name", L"Owner", false}, {L"missing", L"Gone", true}});
    member->browseName = L"Shown Owners";
    auto view = ViewOf(member.get());
    ASSERT_TRUE(view);
    EXPECT_EQ((std::vector<std::wstring>{L"fid|Number|Number|shown", L"name|Owner|Owner|hidden",
                                         L"missing|Gone|Gone|shown"}),
              Entries(view.get()));
    BString text;
    EXPECT_EQ(S_OK, view->get_NameString(text.put()));
    EXPECT_EQ(L"Owners", text.str());
    EXPECT_EQ(S_OK, view->get_DisplayName(text.put()));
    EXPECT_EQ(L"Shown Owners", text.str());
    LONG id = 0;
    EXPECT_EQ(S_OK, view->get_LayerID(&id));
    EXPECT_EQ(7, id);
    ComPtr<IUnknown> connection;
    EXPECT_EQ(S_OK, view->get_TableDataConnection(connection.put()));
    EXPECT_TRUE(connection);

    ComPtr<IDETable> table;
    ASSERT_EQ(S_OK, view->get_DETable(table.put()));
    auto element = QueryAs<IDataElement>(table.get());
    ASSERT_TRUE(element);
    EXPECT_EQ(CLSID_DETable, ClassOf(element.get()));
    EXPECT_TRUE(FullProperties(element.get()));
    // Checks just for the table's name in the path, leaving open how the workspace and the table
    // are joined.
    EXPECT_NE(std::wstring::npos, Text(&IDataElement::get_CatalogPath, element.get()).find(L"owners"));
    ComPtr<IFields> fields;
    EXPECT_EQ(S_OK, table->get_Fields(fields.put()));
    EXPECT_TRUE(fields) << "filled from the table";
}

TEST_F(StandaloneTableViewTest, WithoutDescriptionsShowsEveryFieldOfTheTable)
{
    // The member is a temporary that lives to the end of this statement, long enough for the view
    // to be built. What follows uses the view after the test's own reference to the member is
    // gone.
    auto view = ViewOf(Member(CityGeoPackage(), L"owners", {}, false).get());
    ASSERT_TRUE(view);
    const auto entries = Entries(view.get());
    // Without this check an empty list would pass, since the loop below would have nothing to
    // test.
    ASSERT_FALSE(entries.empty());
    for (const std::wstring& entry : entries)
        EXPECT_TRUE(entry.ends_with(L"|shown")) << std::string(entry.begin(), entry.end());
    BString text;
    EXPECT_EQ(S_OK, view->get_DisplayName(text.put()));
    EXPECT_EQ(L"Owners", text.str()) << "the name stands in for an empty browse name";
}

// Option flag 4 asks for a light view: no field info; the table element
// still comes from the table.
TEST_F(StandaloneTableViewTest, OptionFlagFourLeavesTheFieldInfoOut)
{
    // The flag is tried both ways in one test, so the missing field info is shown to follow from
    // the flag and not from the table or its description.
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light);
        SetLight(light);
        auto view = ViewOf(Member(CityGeoPackage(), L"owners", {{L"name", L"Owner", true}}).get());
        ASSERT_TRUE(view);
        ComPtr<IGPFieldInfo> info;
        (void)view->get_FieldInfo(info.put());
        // The status of the getter is ignored above because a light view may answer either way;
        // what counts is whether an object came back.
        EXPECT_EQ(!light, static_cast<bool>(info));
        ComPtr<IDETable> table;
        ASSERT_EQ(S_OK, view->get_DETable(table.put()));
        EXPECT_TRUE(table);
    }
    // The loop already ends with the flag off; this line keeps that true if the order of the cases
    // changes, since the flag lives on the shared instance.
    SetLight(false);
}

// A dBASE table gets the dBASE element; a connection that gives no table
// still gives a view with a table element without catalog path.
TEST_F(StandaloneTableViewTest, ChoosesTheElementClassByTheTablesPath)
{
    // The ".dbf" is copied into a folder of its own, so it stands there as a plain table without
    // the other files of its shapefile.
    const fs::path folder = folder_.Folder() / "dbf";
    fs::create_directories(folder);
    fs::copy_file(fs::path(Samples().shapeFolder) / "wells.dbf", folder / "wells.dbf");
    auto dbase = ViewOf(Member(folder.wstring(), L"wells.dbf", {}).get());
    ASSERT_TRUE(dbase);
    ComPtr<IDETable> table;
    ASSERT_EQ(S_OK, dbase->get_DETable(table.put()));
    EXPECT_EQ(CLSID_DEDbaseTable, ClassOf(table.get()));

    // This GeoPackage does not exist, so no table opens. The view still takes its name from the
    // member and gets a table element of the general class with an empty path.
    auto nowhere = ViewOf(Member(PathOf(L"nowhere.gpkg"), L"t", {}).get());
    ASSERT_TRUE(nowhere);
    ASSERT_EQ(S_OK, nowhere->get_DETable(table.put()));
    auto element = QueryAs<IDataElement>(table.get());
    ASSERT_TRUE(element);
    EXPECT_EQ(CLSID_DETable, ClassOf(element.get()));
    EXPECT_EQ(L"", Text(&IDataElement::get_CatalogPath, element.get()));
    BString text;
    EXPECT_EQ(S_OK, nowhere->get_NameString(text.put()));
    EXPECT_EQ(L"Owners", text.str());
    ComPtr<IGPFieldInfo> info;
    EXPECT_EQ(S_OK, nowhere->get_FieldInfo(info.put()));
    ASSERT_TRUE(info);
    // Starts at -1 so that the zero below must have been written by the call. The field info
    // object exists even with no table and no descriptions; it is just empty.
    LONG count = -1;
    EXPECT_EQ(S_OK, info->get_Count(&count));
    EXPECT_EQ(0, count);

    ComPtr<IGPTableView> none;
    EXPECT_EQ(E_FAIL, StandaloneCatalogPathParser::BuildStandaloneTableView(nullptr, none.put()));
    // With both arguments null the answer is E_POINTER, so the out pointer is checked before the
    // table.
    EXPECT_EQ(E_POINTER, StandaloneCatalogPathParser::BuildStandaloneTableView(nullptr, nullptr));
}

// A folder of tables reached through a workspace factory double: a table
// whose name starts with "escaped" answers the path escape marker.
constexpr wchar_t kEscapeFolder[] = L"/veltraxis-escape-test/tables";

// The extra interfaces given as Markers are all that sets two tables apart: with the escape marker
// the object answers a query for it, without one it does not. A marker may not bring methods of
// its own, as this class would not implement them.
template <class... Markers>
class NamedTableDouble final : public platform::PlatformObject<ITable, IDataset, Markers...> {
public:
    NamedTableDouble(std::wstring name, ComPtr<IWorkspace> workspace)
        : name_(std::move(name)), workspace_(std::move(workspace))
    {
    }
    // IDataset
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    // The folder path in the expected catalog paths belongs to this workspace, so a table has to
    // be able to name it.
    HRESULT get_Workspace(IWorkspace** workspace) override { return workspace_.copy_to(workspace); }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    // ITable: nothing to read.
    HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT RowCount(IQueryFilter*, LONG*) override { return E_NOTIMPL; }
    HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
    HRESULT GetRow(LONG, IRow**) override { return E_NOTIMPL; }
    HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT FindField(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }

private:
    std::wstring name_;
    // The table keeps its workspace alive. The workspace keeps no list of its tables, so the two
    // do not hold each other for ever.
    ComPtr<IWorkspace> workspace_;
};

class TableFolderDouble final : public platform::PlatformObject<IWorkspace, IFeatureWorkspace> {
public:
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(kEscapeFolder).copy_to(path); }
    // Opens a table for whatever name is asked, so a case needs nothing but its name. The prefix
    // decides on the marker, and the new object's first reference passes to the caller.
    HRESULT OpenTable(BSTR name, ITable** table) override
    {
        const std::wstring text(BstrView(name));
        // Adds a reference to this workspace for the table to keep; attach would be wrong here, as
        // it would take over a reference that belongs to someone else.
        ComPtr<IWorkspace> self(static_cast<IWorkspace*>(this));
        if (text.starts_with(L"escaped"))
            *table = new NamedTableDouble<IFeatureClassPathEscape>(text, self);
        else
            *table = new NamedTableDouble<>(text, self);
        return S_OK;
    }
    HRESULT CreateQueryDef(IUnknown**) override { return E_NOTIMPL; }
    HRESULT CreateTable(BSTR, IFields*, ITable**) override { return E_NOTIMPL; }
    HRESULT OpenFeatureClass(BSTR, IFeatureClass**) override { return E_NOTIMPL; }
    HRESULT CreateFeatureClass(BSTR, IFields*, IFeatureClass**) override { return E_NOTIMPL; }
};

class TableFolderFactory final : public platform::PlatformObject<IWorkspaceFactory> {
public:
    // Does not look at the path, since IsWorkspace below is where the one known folder is told
    // from others.
    HRESULT OpenFromFile(BSTR, LONG, IWorkspace** workspace) override
    {
        *workspace = new TableFolderDouble;
        return S_OK;
    }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR path, IUnknown*, VARIANT_BOOL* is) override
    {
        *is = BstrView(path) == kEscapeFolder ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT GetClassUID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceType(LONG*) override { return E_NOTIMPL; }
};

// A table that answers the escape marker loses the first "%" that follows
// a point in its catalog path, and its element class follows the repaired
// extension; without the marker, or with no "%" right after a point, the
// path stays as it is.
TEST_F(StandaloneTableViewTest, ATableAnsweringTheEscapeMarkerLosesThePercentAfterItsPoint)
{
    // The double takes the class id of the first workspace kind's factory for the length of this
    // test, so the folder, which is not on disk, opens through it.
    ScopedClass factory(*storefound::kKinds[0].factory, ScopedClass::Making([] {
        return ComPtr<IWorkspaceFactory>::attach(new TableFolderFactory);
    }));
    const std::wstring folder = kEscapeFolder;
    // Traced by row: "escaped.%dbf" loses its "%" and ends in ".dbf", so it is a dBASE table;
    // "plain.%dbf" has no marker and keeps the extension ".%dbf"; in "escaped%x.dbf" no "%"
    // follows a point; "escaped.%a.%dbf" loses just the first one and still ends in ".%dbf", so it
    // stays a general table.
    const struct {
        const wchar_t* dataset;
        const wchar_t* path;
        const CLSID* elementClass;
    } cases[] = {
        {L"escaped.%dbf", L"/escaped.dbf", &CLSID_DEDbaseTable},
        {L"plain.%dbf", L"/plain.%dbf", &CLSID_DETable},
        {L"escaped%x.dbf", L"/escaped%x.dbf", &CLSID_DEDbaseTable},
        {L"escaped.%a.%dbf", L"/escaped.a.%dbf", &CLSID_DETable},
    };
    for (const auto& row : cases) {
        // The trace gives the length of the name, as the wide text cannot go to the narrow stream.
        // The lengths 12, 10, 13 and 15 differ, so each still tells which row failed.
        SCOPED_TRACE(::testing::Message() << std::wstring(row.dataset).size());
        auto view = ViewOf(Member(folder, row.dataset, {}).get());
        ASSERT_TRUE(view);
        ComPtr<IDETable> table;
        ASSERT_EQ(S_OK, view->get_DETable(table.put()));
        auto element = QueryAs<IDataElement>(table.get());
        ASSERT_TRUE(element);
        // The folder path holds no point, so the first point the repair can meet is in the
        // dataset's name.
        EXPECT_EQ(folder + row.path, Text(&IDataElement::get_CatalogPath, element.get()));
        EXPECT_EQ(*row.elementClass, ClassOf(element.get()));
    }
}

} // namespace
} // namespace kavo::testing
