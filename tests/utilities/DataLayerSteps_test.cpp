// The data layer steps of the utilities object without a project: the
// clean-up succeeds in any mode, the refresh of the layers of outputs
// clears the data layer option, the internal map's definition is made again
// after a reset released it, and the layer data types set the flags of the
// raster and surface layers.
#include "framework/DataTypeClassIds.h"
#include "framework/GPCompositeDataType.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "layers/GPRasterLayer.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/ITable.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPCIMRepository.h"
#include "veltraxis/IGPCompositeDataType.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

TEST_F(UtilitiesObjectTest, RefreshingTheLayersOfOutputsClearsTheDataLayerOption)
{
    auto object = Object();
    for (LONG mode : {-10, 0, 1})
        EXPECT_EQ(S_OK, object->CleanUpDataLayers(mode));
    ASSERT_EQ(S_OK, object->put_DataLayerOption(VARIANT_TRUE));
    ASSERT_TRUE(object->Options().dataLayerOption);
    EXPECT_EQ(S_OK, object->RefreshLayersOfOutputs(nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(object->Options().dataLayerOption);
}

// No map holds data layers: nothing is disconnected (the hint stays as
// given, the lists are none), nothing is put back, and no standalone table
// of a map is found.
TEST_F(UtilitiesObjectTest, DataLayersOfNoMapAreNeitherDisconnectedNorFound)
{
    auto object = Object();
    LONG hint = -1;
    ComPtr<IArray> definitions;
    ComPtr<IStringArray> paths;
    EXPECT_EQ(S_OK, object->DisconnectDataLayerEx(nullptr, VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE,
                                                  &hint, definitions.put(), paths.put()));
    EXPECT_EQ(-1, hint);
    EXPECT_FALSE(definitions);
    EXPECT_FALSE(paths);
    EXPECT_EQ(S_OK, object->ReleaseDataLayer(nullptr, VARIANT_TRUE, VARIANT_FALSE, -1, nullptr, nullptr));
    ComPtr<IDataset> member;
    ComPtr<IUnknown> view;
    EXPECT_EQ(E_FAIL, object->GetTableDisplayInfo(BString(L"/d/t.csv").get(), member.put(), view.put()));
    EXPECT_FALSE(member);
    EXPECT_FALSE(view);
}

TEST_F(UtilitiesObjectTest, TheInternalMapIsMadeAgainAfterAReset)
{
    ScopedClass wrapper(CLSID_GPCIMRepository, ScopedClass::Plain<GPCIMRepository>());
    auto object = Object();
    ComPtr<IUnknown> first;
    ASSERT_EQ(S_OK, object->GetInternalMapDefinition(first.put()));
    ASSERT_TRUE(first);
    ComPtr<IUnknown> again;
    ASSERT_EQ(S_OK, object->GetInternalMapDefinition(again.put()));
    EXPECT_TRUE(IsSameObject(first.get(), again.get()));
    ASSERT_EQ(S_OK, object->ClearMemoryWorkspaces(0));
    ASSERT_EQ(nullptr, object->State().internalMap.get());
    ASSERT_EQ(S_OK, object->GetInternalMapDefinition(again.put()));
    EXPECT_TRUE(again);
    EXPECT_FALSE(IsSameObject(first.get(), again.get()));
    EXPECT_EQ(E_POINTER, object->GetInternalMapDefinition(nullptr));
}

const ListedClass kTypeClasses[] = {
    Listed<GPCompositeDataType>(false), Listed<GPRasterLayerType>(false), Listed<GPTinLayerType>(false),
    Listed<GPFeatureLayerType>(false)};

// A composite's members decide both flags; a single type answers for
// itself; no type (and an empty composite's absence of one) leaves both on.
TEST_F(UtilitiesObjectTest, LayerDataTypesSetTheRasterAndSurfaceFlags)
{
    ScopedClassList classes(kTypeClasses);
    auto object = Object();
    auto make = [](const CLSID& type) {
        ComPtr<IGPDataType> made;
        EXPECT_EQ(S_OK, OxCreateInstance(type, made));
        return made;
    };
    auto composite = [&](std::vector<const CLSID*> members) {
        ComPtr<IGPCompositeDataType> made;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPCompositeDataType, made));
        for (const CLSID* member : members)
            EXPECT_EQ(S_OK, made->AddDataType(make(*member).get()));
        return QueryAs<IUnknown>(made.get());
    };
    struct Case {
        const char* what;
        ComPtr<IUnknown> type;
        bool layerData;
        bool rasterLayerData;
    };
    const Case cases[] = {
        {"none", nullptr, true, true},
        {"raster", QueryAs<IUnknown>(make(CLSID_GPRasterLayerType).get()), true, true},
        {"surface", QueryAs<IUnknown>(make(CLSID_GPTinLayerType).get()), true, false},
        {"feature", QueryAs<IUnknown>(make(CLSID_GPFeatureLayerType).get()), false, false},
        {"empty composite", composite({}), false, false},
        {"composite with a surface", composite({&CLSID_GPFeatureLayerType, &CLSID_GPTinLayerType}), true, false},
        {"composite with a raster third", composite({&CLSID_GPFeatureLayerType, &CLSID_GPTinLayerType,
                                                     &CLSID_GPRasterLayerType}),
         true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, object->GetLayerDataTypes(c.type.get())) << c.what;
        EXPECT_EQ(c.layerData, object->Options().layerData) << c.what;
        EXPECT_EQ(c.rasterLayerData, object->Options().rasterLayerData) << c.what;
        EXPECT_TRUE(IsSameObject(c.type.get(), object->Options().layerDataTypeCache.get())) << c.what;
    }
}

} // namespace
