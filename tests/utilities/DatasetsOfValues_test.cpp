// The datasets behind paths and values: over data GDAL writes through the
// real data element utilities, and through a data element utilities double
// that misses a geodatabase's member or opens nothing, so that the later
// routes are seen to run.
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/DataElement.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/OpenByName.h"
#include "storefound/WorkspaceVersioning.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/DEUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

std::wstring Wide(const fs::path& path) { return platform::WideFromSystem(path.native()); }

struct Opened {
    HRESULT status = E_FAIL;
    std::wstring name;
    LONG type = -1;
};

Opened Describe(HRESULT status, IDataset* dataset)
{
    Opened opened{status, {}, -1};
    if (dataset) {
        BString name;
        EXPECT_EQ(S_OK, dataset->get_Name(name.put()));
        opened.name = name.str();
        EXPECT_EQ(S_OK, dataset->get_Type(&opened.type));
    }
    return opened;
}

ComPtr<IGPUtilities4> Utilities()
{
    ComPtr<IGPUtilities4> utilities;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    return utilities;
}

class DatasetsOfPathsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(S_OK, StorefoundRegisterClasses());
        fs::create_directories(Folder());
        std::FILE* file = std::fopen((Folder() / "städte liste.csv").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("name,count\nA,1\nB,2\n", file);
        std::fclose(file);
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(Folder());
        StorefoundUnregisterClasses();
    }
    void TearDown() override { ReleaseThreadUtilities(); }

    static fs::path Folder() { return fs::temp_directory_path() / "datasets of paths"; }

    Opened Open(const std::wstring& path)
    {
        ComPtr<IDataset> dataset;
        const HRESULT status = Utilities()->GetWorkspaceFromPath(BString(path).get(), dataset.put());
        return Describe(status, dataset.get());
    }

    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

TEST_F(DatasetsOfPathsTest, EachKindOfDataOpensAsItsDataset)
{
    const SampleData& samples = Samples();
    const std::wstring pipes = FeatureDatasetGdb();
    struct Case {
        std::wstring path;
        std::wstring name;
        LONG type;
    };
    const Case cases[] = {
        {samples.geoPackage + L"/points", L"points", kavoDTFeatureClass},
        {samples.geoPackage + L"/notes", L"notes", kavoDTTable},
        {samples.fileGdb + L"/roads", L"roads", kavoDTFeatureClass},
        {pipes + L"/water/pipes", L"pipes", kavoDTFeatureClass},
        {pipes + L"/valves", L"valves", kavoDTFeatureClass},
        {samples.shapeFolder + L"/wells.shp", L"wells", kavoDTFeatureClass},
        {Wide(Folder() / "städte liste.csv"), L"städte liste", kavoDTTable},
        {samples.geoPackage, L"data.gpkg", kavoDTWorkspace},
    };
    for (const Case& c : cases) {
        const Opened opened = Open(c.path);
        EXPECT_EQ(S_OK, opened.status) << Utf8FromWide(c.path);
        EXPECT_EQ(c.name, opened.name) << Utf8FromWide(c.path);
        EXPECT_EQ(c.type, opened.type) << Utf8FromWide(c.path);
    }
}

TEST_F(DatasetsOfPathsTest, AnEmptyPathOrAMissingOutAnswersAtOnce)
{
    auto utilities = Utilities();
    ComPtr<IDataset> dataset;
    EXPECT_EQ(S_FALSE, utilities->GetWorkspaceFromPath(BString(L"").get(), dataset.put()));
    EXPECT_FALSE(dataset);
    EXPECT_EQ(S_FALSE, utilities->GetWorkspaceFromPath(nullptr, dataset.put()));
    EXPECT_EQ(E_POINTER, utilities->GetWorkspaceFromPath(BString(Samples().geoPackage).get(), nullptr));
}

TEST_F(DatasetsOfPathsTest, NothingThereFailsWithNoDataset)
{
    const Opened missing = Open(Samples().fileGdb + L"/no_such_class");
    EXPECT_TRUE(FAILED(missing.status) || missing.status == S_FALSE);
    EXPECT_TRUE(missing.name.empty());
}

TEST_F(DatasetsOfPathsTest, AServiceDataPathOpensTheElementsDataOrNoneForNoPath)
{
    auto utilities = Utilities();
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, element));
    ComPtr<IDataset> dataset;
    EXPECT_EQ(S_OK, utilities->GetServiceDataPath(element.get(), dataset.put()));
    EXPECT_FALSE(dataset);

    const auto zones = ElementOfPath(Samples().geoPackage + L"/zones");
    ASSERT_TRUE(zones);
    const HRESULT status = utilities->GetServiceDataPath(zones.get(), dataset.put());
    EXPECT_EQ(L"zones", Describe(status, dataset.get()).name);
    EXPECT_EQ(S_OK, status);

    EXPECT_EQ(E_POINTER, utilities->GetServiceDataPath(nullptr, dataset.put()));
    EXPECT_EQ(E_POINTER, utilities->GetServiceDataPath(element.get(), nullptr));
}

// The extension cache of a workspace is refreshed only while nobody edits
// it; a path that does not parse gives the parser's answer.
TEST_F(DatasetsOfPathsTest, AnExtensionCacheIsNotRefreshedWhileItsWorkspaceIsEdited)
{
    const std::wstring gdb = FeatureDatasetGdb();
    auto utilities = Utilities();
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities.get());
    ComPtr<IDataset> opened;
    ASSERT_EQ(S_OK, utilities->GetWorkspaceFromPath(BString(gdb).get(), opened.put()));
    auto edit = QueryAs<IWorkspaceEditState>(opened.get());
    ASSERT_TRUE(edit);
    const BString valves(gdb + L"/valves");
    EXPECT_EQ(S_OK, impl->RefreshWorkspaceExtensionCache(valves.get()));
    ASSERT_EQ(S_OK, edit->StartEditing(VARIANT_FALSE));
    EXPECT_EQ(S_FALSE, impl->RefreshWorkspaceExtensionCache(valves.get()));
    ASSERT_EQ(S_OK, edit->StopEditing(VARIANT_FALSE));
    EXPECT_EQ(S_OK, impl->RefreshWorkspaceExtensionCache(valves.get()));
    EXPECT_EQ(1, impl->RefreshWorkspaceExtensionCache(BString(L"").get()));
}

// Opens tables of a real workspace by name through one of the three
// open-by-name faces, recording each name and option it is given.
struct ByNameCalls {
    std::vector<std::wstring> names;
    std::vector<LONG> options;
};

class ByNameContainer final
    : public platform::PlatformObject<IDataset, IDatasetOpenByNameWithOption, IDatasetOpenByName, ITableOpenByName> {
public:
    ByNameContainer(ComPtr<IFeatureWorkspace> workspace, ByNameCalls& calls)
        : workspace_(std::move(workspace)), calls_(calls)
    {
    }

    HRESULT OpenByName(BSTR name, LONG option, IUnknown** dataset) override
    {
        calls_.options.push_back(option);
        return OpenByName(name, dataset);
    }
    HRESULT OpenByName(BSTR name, IUnknown** dataset) override
    {
        calls_.names.emplace_back(BstrView(name));
        ComPtr<ITable> table;
        RETURN_IF_FAILED(workspace_->OpenTable(name, table.put()));
        *dataset = table.query<IUnknown>().detach();
        return S_OK;
    }

    HRESULT get_Name(BSTR* name) override { return BString(L"container").copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override { return *type = kavoDTWorkspace, S_OK; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    ComPtr<IFeatureWorkspace> workspace_;
    ByNameCalls& calls_;
};

ByNameCalls& Calls()
{
    static ByNameCalls calls;
    return calls;
}

// Opens nothing but the sample geodatabase itself, as the container above.
class MissingMembers final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(MissingMembers, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit MissingMembers(IUnknown* outer) : Unknown(outer) {}

    HRESULT OpenDatasetFromPathCached(BSTR path, IGPDataType*, IDataset** dataset) override
    {
        *dataset = nullptr;
        if (BstrView(path) != Samples().fileGdb)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_FileGDBWorkspaceFactory, factory));
        ComPtr<IWorkspace> workspace;
        RETURN_IF_FAILED(factory->OpenFromFile(path, 0, workspace.put()));
        auto container = ComPtr<ByNameContainer>::attach(
            new ByNameContainer(QueryAs<IFeatureWorkspace>(workspace.get()), Calls()));
        *dataset = container.query<IDataset>().detach();
        return S_OK;
    }

private:
    ~MissingMembers() override = default;
};

class DatasetsOfMissedPathsTest : public ::testing::Test {
protected:
    void SetUp() override { Calls() = {}; }
    void TearDown() override { ReleaseThreadUtilities(); }

    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<MissingMembers>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

TEST_F(DatasetsOfMissedPathsTest, AGeodatabaseMemberTheElementsMissOpensByName)
{
    ComPtr<IDataset> dataset;
    const HRESULT status =
        Utilities()->GetWorkspaceFromPath(BString(Samples().fileGdb + L"\\roads").get(), dataset.put());
    const Opened opened = Describe(status, dataset.get());
    EXPECT_EQ(S_OK, opened.status);
    EXPECT_EQ(L"roads", opened.name);
    // The face with the option comes first, asked for the stored form.
    EXPECT_EQ(std::vector<std::wstring>{L"roads"}, Calls().names);
    EXPECT_EQ(std::vector<LONG>{0}, Calls().options);
}

TEST_F(DatasetsOfMissedPathsTest, AMissingMemberFailsWithTheOpeningsStatus)
{
    ComPtr<IDataset> dataset;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              Utilities()->GetWorkspaceFromPath(BString(Samples().fileGdb + L"/nothing").get(), dataset.put()));
    EXPECT_FALSE(dataset);
    // A parent that is no geodatabase is not searched by name.
    Calls() = {};
    (void)Utilities()->GetWorkspaceFromPath(BString(L"/nowhere/folder/roads").get(), dataset.put());
    EXPECT_FALSE(dataset);
    EXPECT_TRUE(Calls().names.empty());
}

TEST_F(DatasetsOfMissedPathsTest, InputsAreCheckedForEditingOnlyWhenAsked)
{
    auto impl = QueryAs<IGPUtilitiesImpl>(Utilities().get());
    ComPtr<IArray> parameters;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, parameters));
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, element));
    ASSERT_EQ(S_OK, element->put_CatalogPath(BString(Samples().fileGdb + L"/roads").get()));
    ASSERT_EQ(S_OK, parameters->Add(element.get()));

    // A context whose settings do not ask: the flag is left alone.
    ComPtr<IArray> context;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, context));
    VARIANT_BOOL flag = 7;
    EXPECT_EQ(S_OK, impl->IsInputWorkspaceBeingEdited(context.get(), parameters.get(), &flag));
    EXPECT_EQ(7, flag);
    // No context and no input being edited: the caller's value stays.
    EXPECT_EQ(S_OK, impl->IsInputWorkspaceBeingEdited(nullptr, parameters.get(), &flag));
    EXPECT_EQ(7, flag);
    EXPECT_EQ(E_POINTER, impl->IsInputWorkspaceBeingEdited(nullptr, nullptr, &flag));
    EXPECT_EQ(E_POINTER, impl->IsInputWorkspaceBeingEdited(nullptr, parameters.get(), nullptr));
}

} // namespace
