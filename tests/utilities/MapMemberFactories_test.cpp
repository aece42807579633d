// Layer values of map members made by the data type factories of their
// category: the factories created once and kept until a reset of level 0,
// asked in category order, the first value filled with the member's names,
// ids and an empty identifier set.
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "layers/GPFeatureLayers.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/Unknown.h"
#include "storefound/IFIDSet.h"
#include "support/ScopedCategoryClass.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "veltraxis/IGPLayerSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace kavo;
using namespace kavo::testing;

// What each factory double did: how many were made, how many layer values
// they were asked for, and whether they make one.
struct FactoryRecord {
    int created = 0;
    int asked = 0;
    bool makes = true;
};

constexpr CLSID kFactoryClasses[] = {MakeGuid("{3C0E5B7A-6D21-4F4B-9A0E-7B1D2C3E4F51}"),
                                     MakeGuid("{3C0E5B7A-6D21-4F4B-9A0E-7B1D2C3E4F52}")};

template <int N>
class FactoryDouble final : public Unknown, public IGPDataTypeFactory, public IGPLayerSupport {
    KAVO_INTERFACES(FactoryDouble, IGPDataTypeFactory, IGPLayerSupport)
    KAVO_IDENTITY(&kFactoryClasses[N - 1], L"FactoryDouble")
public:
    static constexpr const CLSID& kClass = kFactoryClasses[N - 1];
    static inline FactoryRecord record;

    explicit FactoryDouble(IUnknown* outer) : Unknown(outer) { ++record.created; }
    HRESULT get_CLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT GetDataType(BSTR, IGPDataType**) override { return E_NOTIMPL; }
    HRESULT GetDataTypeName(BSTR, IGPName**) override { return E_NOTIMPL; }
    HRESULT GetDataTypeNames(IEnumGPName**) override { return E_NOTIMPL; }
    HRESULT CreateLayerValue(IDataset*, IGPLayer** value) override
    {
        *value = nullptr;
        ++record.asked;
        if (!record.makes)
            return E_FAIL;
        return OxCreateInstance(CLSID_GPFeatureLayer, nullptr, CLSCTX_INPROC_SERVER, IGPLayer::iid,
                                reinterpret_cast<void**>(value));
    }
    HRESULT ReservedLayerCall() override { return E_FAIL; }

private:
    ~FactoryDouble() override = default;
};

const ListedClass kLayerClasses[] = {Listed<GPFeatureLayer>()};

class MapMemberFactoriesTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        FactoryDouble<1>::record = {};
        FactoryDouble<2>::record = {};
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMLayerDefinition, definition_));
        ASSERT_EQ(S_OK, QueryAs<ICIMLayerDefinition>(definition_.get())->put_Name(BString(L"Roads").get()));
    }
    void ListFactories()
    {
        first_.emplace(FactoryDouble<1>::kClass, CATID_GPDataTypeFactories);
        second_.emplace(FactoryDouble<2>::kClass, CATID_GPDataTypeFactories);
    }
    ComPtr<IGPLayer> Make(GPUtilities* object, const wchar_t* map, const wchar_t* name, LONG id, LONG repository)
    {
        ComPtr<IGPLayer> layer;
        EXPECT_EQ(S_OK, object->MakeLayerValueOfMapMember(definition_.get(), BString(map).get(), BString(name).get(),
                                                          id, repository, layer.put()));
        return layer;
    }
    static std::wstring Text(IGPLayer* layer, HRESULT (IGPLayer::*get)(BSTR*))
    {
        BString text;
        EXPECT_EQ(S_OK, (layer->*get)(text.put()));
        return text.str();
    }

    ScopedClassList layers_{kLayerClasses};
    ScopedClass firstClass_{FactoryDouble<1>::kClass, ScopedClass::Plain<FactoryDouble<1>>()};
    ScopedClass secondClass_{FactoryDouble<2>::kClass, ScopedClass::Plain<FactoryDouble<2>>()};
    std::optional<ScopedCategoryClass> first_, second_;
    ComPtr<ICIMDefinition> definition_;
};

// However many values are made, each factory is created once; a reset of
// level 0 lets them go, and the next value creates them again. A reset of
// another level keeps them.
TEST_F(MapMemberFactoriesTest, FactoriesAreCreatedOnceUntilAResetOfLevelZero)
{
    ListFactories();
    auto object = Object();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Make(object.get(), L"City", L"Roads", 4, -1));
    EXPECT_EQ(1, FactoryDouble<1>::record.created);
    EXPECT_EQ(1, FactoryDouble<2>::record.created);
    EXPECT_EQ(3, FactoryDouble<1>::record.asked);
    EXPECT_EQ(0, FactoryDouble<2>::record.asked); // the first value wins

    ASSERT_EQ(S_OK, object->ClearMemoryWorkspaces(1));
    EXPECT_TRUE(Make(object.get(), L"City", L"Roads", 4, -1));
    EXPECT_EQ(1, FactoryDouble<1>::record.created);

    ASSERT_EQ(S_OK, object->ClearMemoryWorkspaces(0));
    EXPECT_EQ(1, FactoryDouble<1>::record.created);
    EXPECT_TRUE(Make(object.get(), L"City", L"Roads", 4, -1));
    EXPECT_EQ(2, FactoryDouble<1>::record.created);
    EXPECT_EQ(2, FactoryDouble<2>::record.created);
}

// The factories are asked in category order, and a factory that makes
// nothing passes the member on; the value carries the names and ids given
// and a new, empty identifier set. Names not given come from the
// definition, a repository id given wins.
TEST_F(MapMemberFactoriesTest, TheFirstFactoryThatMakesAValueFillsIt)
{
    ListFactories();
    FactoryDouble<1>::record.makes = false;
    auto object = Object();
    auto layer = Make(object.get(), L"City", L"Transport\\Roads", 7, 3);
    ASSERT_TRUE(layer);
    EXPECT_EQ(L"City", Text(layer.get(), &IGPLayer::get_MapName));
    EXPECT_EQ(L"Transport\\Roads", Text(layer.get(), &IGPLayer::get_NameString));
    LONG id = 0, repository = 0;
    EXPECT_EQ(S_OK, layer->get_LayerID(&id));
    EXPECT_EQ(7, id);
    EXPECT_EQ(S_OK, QueryAs<IGPLayer2>(layer.get())->get_RepID(&repository));
    EXPECT_EQ(3, repository);
    ComPtr<IFIDSet> ids;
    ASSERT_EQ(S_OK, layer->get_FIDSet(ids.put()));
    ASSERT_TRUE(ids);
    LONGLONG count = -1;
    EXPECT_EQ(S_OK, ids->get_Count(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(1, FactoryDouble<1>::record.asked);
    EXPECT_EQ(1, FactoryDouble<2>::record.asked);

    auto named = Make(object.get(), L"", L"", -1, -1);
    ASSERT_TRUE(named);
    EXPECT_EQ(L"Roads", Text(named.get(), &IGPLayer::get_NameString));
    EXPECT_EQ(S_OK, named->get_LayerID(&id));
    EXPECT_EQ(-1, id);
}

// Without a factory of the category no value is made; a member of no
// definition fails, a null member or out is refused. Adding such a member
// to a list of values adds nothing and goes on; a definition adds the
// factory's value.
TEST_F(MapMemberFactoriesTest, NoFactoryNoDefinitionAndNullArguments)
{
    auto object = Object();
    EXPECT_FALSE(Make(object.get(), L"City", L"Roads", 1, -1));
    EXPECT_EQ(0, FactoryDouble<1>::record.created);

    ListFactories();
    ASSERT_EQ(S_OK, object->ClearMemoryWorkspaces(0));
    ComPtr<IGPLayer> layer;
    ComPtr<IFIDSet> noDefinition;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, noDefinition));
    EXPECT_EQ(E_FAIL, object->MakeLayerValueOfMapMember(noDefinition.get(), nullptr, nullptr, -1, -1, layer.put()));
    EXPECT_EQ(nullptr, layer.get());
    EXPECT_EQ(E_POINTER, object->MakeLayerValueOfMapMember(nullptr, nullptr, nullptr, -1, -1, layer.put()));
    EXPECT_EQ(E_POINTER, object->MakeLayerValueOfMapMember(definition_.get(), nullptr, nullptr, -1, -1, nullptr));

    BaseArray<IGPValue*> values;
    EXPECT_EQ(S_OK, object->AddMapMemberValue(values, noDefinition.get(), nullptr, nullptr, -1));
    EXPECT_EQ(0, values.GetCount());
    ASSERT_EQ(S_OK, object->AddMapMemberValue(values, definition_.get(), BString(L"City").get(),
                                              BString(L"Roads").get(), 2));
    ASSERT_EQ(1, values.GetCount());
    auto added = QueryAs<IGPLayer>(values[0]);
    values.ReleaseAndRemoveAll();
    ASSERT_TRUE(added);
    EXPECT_EQ(L"City", Text(added.get(), &IGPLayer::get_MapName));
}

} // namespace
