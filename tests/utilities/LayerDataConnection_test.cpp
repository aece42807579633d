// Whether the data behind a value carries its data source's flag: traced
// through data elements, datasets, map layers and name values over a
// GeoPackage GDAL writes, and through doubles whose data reports the flag;
// ".parquet" data and detached definitions never do, and the probes leave
// no error information behind.
#include "com/PlatformObject.h"
#include "com/errorinfo.h"
#include "dataelements/DEUtilities.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/EditProbes.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/NameValue.h"
#include "storefound/WorkspaceVersioning.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// A definition that says its data is to be left alone, or one that says
// nothing.
class DefinitionDouble final : public platform::PlatformObject<ICIMDefinition, ICIMDetachedDefinition> {
public:
    explicit DefinitionDouble(bool detached) : detached_(detached) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == ICIMDetachedDefinition::iid && !detached_) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }
    HRESULT get_Name(BSTR* name) override { return BString(L"Roads").copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_URI(BSTR* path) override { return BString(L"").copy_to(path); }
    HRESULT put_URI(BSTR) override { return E_NOTIMPL; }

private:
    ~DefinitionDouble() override = default;
    bool detached_;
};

// Data that reports the connection flag: a dataset that stands for a
// GeoPackage table, and, when given a path, a data element of that path;
// with a definition, a map layer over it.
class FlaggedData final : public platform::PlatformObject<IDataset, IDataConnectionFlag, IDataElement, IMELayer> {
public:
    struct Setup {
        ComPtr<IDataset> table;
        VARIANT_BOOL flag = VARIANT_TRUE;
        const wchar_t* path = nullptr;
        ComPtr<ICIMDefinition> definition;
    };
    static ComPtr<IUnknown> Make(Setup setup)
    {
        return ComPtr<IUnknown>::attach(static_cast<IDataset*>(new FlaggedData(std::move(setup))));
    }

    // A data element only with a path, a map layer only with a definition.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if ((riid == IDataElement::iid && !setup_.path) || (riid == IMELayer::iid && !setup_.definition)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }

    // IDataset, over the table (IDataElement's name too)
    HRESULT get_Name(BSTR* name) override { return setup_.table->get_Name(name); }
    HRESULT get_FullName(IName** name) override { return setup_.table->get_FullName(name); }
    HRESULT get_BrowseName(BSTR* name) override { return setup_.table->get_BrowseName(name); }
    HRESULT get_Type(LONG* type) override { return setup_.table->get_Type(type); }
    HRESULT get_Workspace(IWorkspace** workspace) override { return setup_.table->get_Workspace(workspace); }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    // IDataConnectionFlag
    HRESULT get_ConnectionFlag(VARIANT_BOOL* flag) override
    {
        ++flagReads;
        *flag = setup_.flag;
        return S_OK;
    }
    // IDataElement
    HRESULT get_Type(BSTR* type) override { return BString(L"DEFeatureClass").copy_to(type); }
    HRESULT get_CatalogPath(BSTR* path) override { return BString(setup_.path).copy_to(path); }
    HRESULT put_CatalogPath(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Children(IArray** children) override
    {
        *children = nullptr;
        return S_FALSE;
    }
    HRESULT putref_Children(IArray*) override { return E_NOTIMPL; }
    HRESULT GetExtension(BSTR* extension) override { return BString(L"").copy_to(extension); }
    // IMELayer
    HRESULT get_Definition(ICIMDefinition** definition) override { return setup_.definition.copy_to(definition); }
    HRESULT get_LayerPath(BSTR* path) override { return BString(L"Roads").copy_to(path); }
    HRESULT get_LayerID(LONG* id) override
    {
        *id = 1;
        return S_OK;
    }
    HRESULT get_Extent(IEnvelope** extent) override
    {
        *extent = nullptr;
        return S_FALSE;
    }

    static inline int flagReads = 0;

private:
    explicit FlaggedData(Setup setup) : setup_(std::move(setup)) {}
    ~FlaggedData() override = default;
    Setup setup_;
};

// A value that names its data: a path text, a name text, and the name that
// opens the given object.
class NameValueDouble final : public platform::PlatformObject<INameValue, IName> {
public:
    NameValueDouble(std::wstring path, std::wstring name, ComPtr<IUnknown> opens)
        : path_(std::move(path)), name_(std::move(name)), opens_(std::move(opens))
    {
    }
    HRESULT get_PathText(BSTR* path) override { return BString(path_).copy_to(path); }
    HRESULT get_NameText(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(path_).copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        *object = nullptr;
        if (!opens_) {
            ComPtr<IErrorInfo> info;
            if (SUCCEEDED(CreateErrorInfoObject(L"name", L"nothing to open", info.put())))
                (void)SetErrorInfo(0, info.get());
            return E_FAIL;
        }
        return opens_.copy_to(object);
    }

private:
    ~NameValueDouble() override = default;
    std::wstring path_;
    std::wstring name_;
    ComPtr<IUnknown> opens_;
};

ComPtr<IUnknown> NameValue(std::wstring path, std::wstring name, ComPtr<IUnknown> opens)
{
    return ComPtr<IUnknown>::attach(
        static_cast<INameValue*>(new NameValueDouble(std::move(path), std::move(name), std::move(opens))));
}

class LayerDataConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, StorefoundRegisterClasses()); }
    static void TearDownTestSuite() { StorefoundUnregisterClasses(); }
    void SetUp() override { FlaggedData::flagReads = 0; }
    void TearDown() override { ReleaseThreadUtilities(); }

    static ComPtr<GPUtilities> Object()
    {
        ComPtr<IGPUtilitiesImpl> face;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
        return ComPtr<GPUtilities>(dynamic_cast<GPUtilities*>(face.get()));
    }
    ComPtr<IDataset> Open(const std::wstring& path)
    {
        ComPtr<IDataset> dataset;
        EXPECT_EQ(S_OK, Object()->GetWorkspaceFromPath(BString(path).get(), dataset.put()));
        return dataset;
    }
    static bool ErrorInfoLeft()
    {
        ComPtr<IErrorInfo> info;
        return GetErrorInfo(0, info.put()) == S_OK && info;
    }
    static void LeaveErrorInfo()
    {
        ComPtr<IErrorInfo> info;
        ASSERT_EQ(S_OK, CreateErrorInfoObject(L"test", L"left over", info.put()));
        ASSERT_EQ(S_OK, SetErrorInfo(0, info.get()));
    }

    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

// The GeoPackage's elements, tables and workspace report no flag; a null
// value has no data.
TEST_F(LayerDataConnectionTest, TheDataGdalOpensCarriesNoFlag)
{
    auto object = Object();
    const std::wstring& geoPackage = Samples().geoPackage;
    EXPECT_FALSE(object->GetLayerDataConnection(nullptr));
    for (const std::wstring& path : {geoPackage + L"/points", geoPackage + L"/notes", geoPackage}) {
        const auto element = ElementOfPath(path);
        ASSERT_TRUE(element);
        EXPECT_FALSE(object->GetLayerDataConnection(element.get()));
        const auto dataset = Open(path);
        ASSERT_TRUE(dataset);
        VARIANT_BOOL flag = VARIANT_TRUE;
        ASSERT_EQ(S_OK, QueryAs<IDataConnectionFlag>(dataset.get())->get_ConnectionFlag(&flag));
        EXPECT_EQ(VARIANT_FALSE, flag);
        EXPECT_FALSE(object->GetLayerDataConnection(dataset.get()));
    }
}

// The flag of the data decides, for a dataset, a data element of it and a
// map layer over it; a ".parquet" element and a layer of a detached
// definition are never traced, whatever their data reports.
TEST_F(LayerDataConnectionTest, TheDataSourceFlagDecidesButParquetAndDetachedDefinitionsDoNot)
{
    auto object = Object();
    const auto table = Open(Samples().geoPackage + L"/points");
    ASSERT_TRUE(table);
    const auto plain = ComPtr<ICIMDefinition>::attach(new DefinitionDouble(false));
    const auto detached = ComPtr<ICIMDefinition>::attach(new DefinitionDouble(true));
    struct Case {
        const char* what;
        FlaggedData::Setup setup;
        bool flagged;
        int reads;
    };
    const Case cases[] = {
        {"a flagged dataset", {table, VARIANT_TRUE, nullptr, nullptr}, true, 1},
        {"a dataset without the flag", {table, VARIANT_FALSE, nullptr, nullptr}, false, 1},
        {"an element of flagged data", {table, VARIANT_TRUE, L"/data/roads.gpkg/roads", nullptr}, true, 1},
        {"a parquet element", {table, VARIANT_TRUE, L"/data/Roads.PARQUET", nullptr}, false, 0},
        {"a map layer", {table, VARIANT_TRUE, nullptr, plain}, true, 1},
        {"a map layer of a detached definition", {table, VARIANT_TRUE, nullptr, detached}, false, 0},
    };
    for (const Case& c : cases) {
        FlaggedData::flagReads = 0;
        const auto value = FlaggedData::Make(c.setup);
        EXPECT_EQ(c.flagged, object->GetLayerDataConnection(value.get())) << c.what;
        EXPECT_EQ(c.reads, FlaggedData::flagReads) << c.what;
    }
    EXPECT_FALSE(object->GetLayerDataConnection(detached.get()));
}

// A name value is traced to what its name opens: a GeoPackage workspace
// reports the flag while it is edited; a name that opens nothing, or a
// value without path and name, has none. The probes leave no error
// information behind.
TEST_F(LayerDataConnectionTest, NameValuesReportTheEditingOfWhatTheyOpen)
{
    auto object = Object();
    const std::wstring& geoPackage = Samples().geoPackage;
    const auto workspace = Open(geoPackage);
    ASSERT_TRUE(workspace);
    const auto value = NameValue(L"", geoPackage, ComPtr<IUnknown>(workspace.get()));
    EXPECT_FALSE(object->GetLayerDataConnection(value.get()));

    auto editing = QueryAs<IWorkspaceEditState>(workspace.get());
    ASSERT_TRUE(editing);
    ASSERT_EQ(S_OK, editing->StartEditing(VARIANT_FALSE));
    EXPECT_TRUE(object->GetLayerDataConnection(value.get()));
    EXPECT_FALSE(object->GetLayerDataConnection(NameValue(L"", L"", ComPtr<IUnknown>(workspace.get())).get()));
    ASSERT_EQ(S_OK, editing->StopEditing(VARIANT_FALSE));
    EXPECT_FALSE(object->GetLayerDataConnection(value.get()));

    LeaveErrorInfo();
    EXPECT_FALSE(object->GetLayerDataConnection(NameValue(geoPackage, L"", nullptr).get()));
    EXPECT_FALSE(ErrorInfoLeft());

    // An element whose data the service path does not find.
    const auto table = Open(geoPackage + L"/points");
    LeaveErrorInfo();
    const auto element = FlaggedData::Make({table, VARIANT_TRUE, L"/data/roads.gpkg/roads", nullptr});
    EXPECT_TRUE(object->GetLayerDataConnection(element.get()));
    EXPECT_FALSE(ErrorInfoLeft());
}

} // namespace
