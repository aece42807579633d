// Whether the data source behind a layer definition reports kind 2: no
// definition counts as one; the source is the definition itself as a table
// holder, unless it names its source, else the source its feature layer,
// raster or scene face gives; without a source the answer is false. The
// faces stand at their published slots, and a project file's layers report
// the kind their entries tell.
#include "com/PlatformObject.h"
#include "docmodel/CIMDefinitions.h"
#include "storefound/ITable.h"
#include "support/Slots.h"
#include "utilities/core/GPUtilities.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/MapMemberFaces.h"
#include "viewfound/ProjectLayers.h"

#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using kavo::testing::SlotOf;

// A table holder that reports a kind of data source.
class Holder final : public platform::PlatformObject<IStandaloneTable> {
public:
    explicit Holder(LONG kind) : kind_(kind) {}
    HRESULT get_Table(ITable** table) override
    {
        *table = nullptr;
        return S_FALSE;
    }
    HRESULT get_SourceKind(LONG* kind) override
    {
        *kind = kind_;
        return S_OK;
    }

private:
    ~Holder() override = default;
    LONG kind_;
};

ComPtr<IUnknown> HolderOf(LONG kind)
{
    return ComPtr<IUnknown>::attach(static_cast<IStandaloneTable*>(new Holder(kind)));
}

// A definition that answers the faces it is given: as a table holder it
// reports its own kind; every other face gives the source set for it.
using Faces = std::vector<std::pair<IID, ComPtr<IUnknown>>>;

class Definition final : public platform::PlatformObject<IStandaloneTable, ICIMSourceKindLayer, ICIMFeatureLayerDefinition,
                                                         IRasterAttributeSource, IMESceneFeatureSource> {
public:
    static ComPtr<IUnknown> Make(Faces faces, LONG ownKind = 0)
    {
        return ComPtr<IUnknown>::attach(static_cast<IStandaloneTable*>(new Definition(std::move(faces), ownKind)));
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IUnknown::iid && !Answers(riid)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }

    HRESULT get_Table(ITable** table) override
    {
        *table = nullptr;
        return S_FALSE;
    }
    HRESULT get_SourceKind(LONG* kind) override
    {
        *kind = ownKind_;
        return S_OK;
    }
    HRESULT get_LayerSource(IUnknown** source) override { return Give(ICIMSourceKindLayer::iid, source); }
    HRESULT get_FeatureLayerSource(IUnknown** source) override
    {
        return Give(ICIMFeatureLayerDefinition::iid, source);
    }
    HRESULT get_RasterLayerSource(IUnknown** source) override { return Give(IRasterAttributeSource::iid, source); }
    HRESULT get_FeatureSource(IUnknown** source) override { return Give(IMESceneFeatureSource::iid, source); }
    // The raster face's first operation gives its attribute table's
    // holder, which is no data source of the layer.
    HRESULT get_AttributeSource(IUnknown** source) override
    {
        *source = HolderOf(2).detach();
        return S_OK;
    }

private:
    Definition(Faces faces, LONG ownKind) : faces_(std::move(faces)), ownKind_(ownKind) {}
    ~Definition() override = default;
    bool Answers(const IID& face) const
    {
        for (const auto& entry : faces_)
            if (entry.first == face)
                return true;
        return false;
    }
    HRESULT Give(const IID& face, IUnknown** source)
    {
        *source = nullptr;
        for (const auto& entry : faces_)
            if (entry.first == face && entry.second)
                *source = ComPtr<IUnknown>(entry.second).detach();
        return *source ? S_OK : S_FALSE;
    }

    Faces faces_;
    LONG ownKind_;
};

TEST(LayerSourceKindsTest, TheSourceIsFoundByTheFirstRouteThatGivesOne)
{
    const ComPtr<IUnknown> none;
    struct Case {
        const char* what;
        ComPtr<IUnknown> definition;
        bool kind2;
    };
    const Case cases[] = {
        {"no definition", nullptr, true},
        {"its own kind 1", Definition::Make({{IStandaloneTable::iid, none}}, 1), false},
        {"its own kind 2", Definition::Make({{IStandaloneTable::iid, none}}, 2), true},
        {"a named source wins over its own kind",
         Definition::Make({{IStandaloneTable::iid, none}, {ICIMSourceKindLayer::iid, HolderOf(2)}}, 1), true},
        {"a named source of kind 1 hides its own kind 2",
         Definition::Make({{IStandaloneTable::iid, none}, {ICIMSourceKindLayer::iid, HolderOf(1)}}, 2), false},
        {"a named source that is none falls to the feature layer",
         Definition::Make({{ICIMSourceKindLayer::iid, none}, {ICIMFeatureLayerDefinition::iid, HolderOf(2)}}),
         true},
        {"a named source of no holder",
         Definition::Make({{ICIMSourceKindLayer::iid, Definition::Make({})}}), false},
        {"the feature layer's source", Definition::Make({{ICIMFeatureLayerDefinition::iid, HolderOf(2)}}), true},
        {"the feature layer's source of kind 1",
         Definition::Make({{ICIMFeatureLayerDefinition::iid, HolderOf(1)}}), false},
        {"the raster's layer source, not its attribute table's",
         Definition::Make({{IRasterAttributeSource::iid, none}}), false},
        {"the raster's layer source", Definition::Make({{IRasterAttributeSource::iid, HolderOf(2)}}), true},
        {"the scene's feature source", Definition::Make({{IMESceneFeatureSource::iid, HolderOf(2)}}), true},
        {"the feature layer before the scene",
         Definition::Make({{ICIMFeatureLayerDefinition::iid, HolderOf(1)}, {IMESceneFeatureSource::iid, HolderOf(2)}}),
         false},
        {"no face gives a source", Definition::Make({{IMESceneFeatureSource::iid, none}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind2, GPUtilities::IsLayerSourceKind2(c.definition.get())) << c.what;
}

// The operations the test reads stand at their published slots: the
// holder's 13th, the named source's 119th, the feature layer's 87th, the
// raster's 85th and the scene's first (slots count IUnknown's three).
TEST(LayerSourceKindsTest, SourceOperationsStandAtTheirSlots)
{
    EXPECT_EQ(15u, SlotOf(&IStandaloneTable::get_SourceKind));
    EXPECT_EQ(121u, SlotOf(&ICIMSourceKindLayer::get_LayerSource));
    EXPECT_EQ(89u, SlotOf(&ICIMFeatureLayerDefinition::get_FeatureLayerSource));
    EXPECT_EQ(87u, SlotOf(&IRasterAttributeSource::get_RasterLayerSource));
    EXPECT_EQ(3u, SlotOf(&IRasterAttributeSource::get_AttributeSource));
    EXPECT_EQ(3u, SlotOf(&IMESceneFeatureSource::get_FeatureSource));
}

// A project file's layer definitions are table holders of the kind their
// entries tell; without a kind they hold no source.
TEST(LayerSourceKindsTest, ProjectLayersReportTheSourceKindTheirEntriesTell)
{
    constexpr wchar_t kProject[] = LR"({"maps": [{"name": "City", "layers": [
        {"name": "Plain"}, {"name": "First", "sourceKind": 1}, {"name": "Second", "sourceKind": 2}]}]})";
    std::vector<ComPtr<IDataset>> layers;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(kProject, L"", L"City", layers));
    ASSERT_EQ(3u, layers.size());
    const bool expected[] = {false, false, true};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        ComPtr<ICIMDefinition> definition;
        ASSERT_EQ(S_OK, QueryAs<IMELayer>(layers[i].get())->get_Definition(definition.put()));
        EXPECT_EQ(expected[i], GPUtilities::IsLayerSourceKind2(definition.get())) << i;
    }
    EXPECT_FALSE(QueryAs<IStandaloneTable>(QueryAs<IMELayer>(layers[0].get()).get()));

    std::vector<ComPtr<IDataset>> refused;
    EXPECT_EQ(E_INVALIDARG, viewfound::MapLayersFromText(LR"({"maps": [{"name": "City", "layers": [
        {"name": "Odd", "sourceKind": "two"}]}]})", L"", L"City", refused));
}

} // namespace
