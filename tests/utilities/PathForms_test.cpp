// Path forms and data type tests of the utilities object: the long form of
// existing folders without their trailing separator (a root keeps it),
// network paths unchanged, mode 1 converting only the folder and dropping
// blanks around separators; and what composites at any depth hold.
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "framework/GPCompositeDataType.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPRasterLayer.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "tables/GPGraph.h"
#include "tables/GPMultiValue.h"
#include "tables/GPRecordSet.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPMultiValue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The folder is really created, because the result depends on what exists: an existing folder
// loses its trailing "/", while the same path with "missing" behind it comes back unchanged. The
// checks are non-fatal, so the removal at the end is reached even when a case fails.
TEST_F(UtilitiesObjectTest, LongPathFormsOfExistingFoldersAndOutputs)
{
    // The name holds a blank on purpose. Mode 1 has to drop blanks beside separators and still
    // keep this inner one.
    const fs::path folder = fs::temp_directory_path() / "long form";
    fs::create_directories(folder);
    const std::wstring f = folder.wstring();
    struct Case {
        std::wstring path;
        LONG mode;
        std::wstring form;
    };
    // Traced in mode 1, f + "/missing / out " loses the blank before the second separator, the one
    // after it and the one at the end, giving f + "/missing/out", although "missing" does not
    // exist. In mode 0 "  out  " keeps its blanks.
    const Case cases[] = {
        {L"\\\\server\\share\\", 0, L"\\\\server\\share\\"},
        {L"//server/share/", 0, L"//server/share/"},
        {f + L"/", 0, f},
        // A trailing backslash after a path written with "/" is kept.
        {f + L"\\", 0, f + L"\\"},
        {L"/", 0, L"/"},
        {f + L"/missing/", 0, f + L"/missing/"},
        {L"", 0, L""},
        // Mode 1 converts the folder only and drops blanks around the parts.
        {f + L"/ out.shp ", 1, f + L"/out.shp"},
        {f + L"/missing / out ", 1, f + L"/missing/out"},
        {L"  out  ", 0, L"  out  "},
    };
    auto object = Object();
    for (const Case& c : cases) {
        // A fresh string for each case keeps one result from passing for the next.
        BString form;
        EXPECT_EQ(S_OK, object->GetLongPathForm(c.path, c.mode, form.put())) << fs::path(c.path);
        EXPECT_EQ(c.form, form.view()) << fs::path(c.path) << " mode " << c.mode;
    }
    EXPECT_EQ(E_POINTER, object->GetLongPathForm(f, 0, nullptr));
    // This has to come after the last call that uses the folder, since the expected forms hold
    // only while it exists.
    fs::remove_all(folder);
}

// Classes the fixture below registers, so that its helpers can create them by CLSID.
const ListedClass kTypeClasses[] = {Listed<GPCompositeDataType>(false), Listed<GPRasterLayerType>(false),
                                    Listed<GPFeatureLayerType>(false),  Listed<GPGraphType>(false),
                                    Listed<GPMultiValueType>(false),    Listed<GPRecordSetType>(false)};

class DataTypeTestsTest : public UtilitiesObjectTest {
protected:
    // A failed creation is recorded without ending the test, so look at the first failure reported
    // before judging later ones.
    static ComPtr<IGPDataType> Make(const CLSID& type)
    {
        ComPtr<IGPDataType> made;
        EXPECT_EQ(S_OK, OxCreateInstance(type, made));
        return made;
    }
    // Adds the members in the order given. An empty list gives a composite without members, which
    // is a different case from a null type. Calls can be nested to build deeper trees.
    static ComPtr<IGPDataType> Composite(std::initializer_list<ComPtr<IGPDataType>> members)
    {
        ComPtr<IGPCompositeDataType> made;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPCompositeDataType, made));
        for (const auto& member : members)
            EXPECT_EQ(S_OK, made->AddDataType(member.get()));
        return made.query<IGPDataType>();
    }
    // Builds a multi-value type around one member type, so a test can tell a match on the list
    // from a match on what it holds.
    static ComPtr<IGPDataType> ListOf(const ComPtr<IGPDataType>& member)
    {
        ComPtr<IGPMultiValueType> made;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMultiValueType, made));
        EXPECT_EQ(S_OK, made->putref_MemberDataType(member.get()));
        return made.query<IGPDataType>();
    }

    // Being a fixture member, the registration is in place before the test body runs and lasts
    // until the fixture is destroyed.
    ScopedClassList classes_{kTypeClasses};
};

TEST_F(DataTypeTestsTest, CompositesAreSearchedAtAnyDepth)
{
    // The same instances are shared by several cases below, so the queries must leave the types
    // they search unchanged.
    const auto raster = Make(CLSID_GPRasterLayerType);
    const auto feature = Make(CLSID_GPFeatureLayerType);
    const auto graph = Make(CLSID_GPGraphType);
    const auto file = Make(CLSID_DEFileType);
    const auto featureClass = Make(CLSID_DEFeatureClassType);
    const auto recordSet = Make(CLSID_GPRecordSetType);
    struct Case {
        const char* what;
        ComPtr<IGPDataType> type;
        // The expected answers, in the order of the calls below: fileKind is what
        // ContainsMultiValueType reports, elements and layers are the two outputs of
        // ContainsLayerOrRecordSetType.
        bool rasterLayer, graphType, fileKind, elements, layers;
    };
    // The flags follow the members, not the method names. A file type sets fileKind with or
    // without a list around it, as "nested graph" shows, and a record set alone sets neither
    // elements nor layers. A null type is valid input and answers false throughout.
    const Case cases[] = {
        {"none", nullptr, false, false, false, false, false},
        {"empty composite", Composite({}), false, false, false, false, false},
        {"raster layer third", Composite({feature, graph, raster}), true, true, false, false, true},
        {"nested graph", Composite({feature, Composite({file, graph})}), false, true, true, false, true},
        {"file kind in a list", ListOf(file), false, false, true, false, false},
        {"list in a composite", Composite({ListOf(file)}), false, false, true, false, false},
        {"feature class element", Composite({featureClass, recordSet}), false, false, false, true, false},
        {"record set alone", recordSet, false, false, false, false, false},
        {"feature layer", feature, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rasterLayer, GPUtilities::IsRasterLayerDataType(c.type.get())) << c.what;
        // Starting from true makes a method that leaves its output unwritten fail in every case
        // that expects false.
        VARIANT_BOOL graphType = VARIANT_TRUE, fileKind = VARIANT_TRUE, elements = VARIANT_TRUE,
                     layers = VARIANT_TRUE;
        EXPECT_EQ(S_OK, GPUtilities::ContainsGraphType(c.type.get(), &graphType));
        EXPECT_EQ(S_OK, GPUtilities::ContainsMultiValueType(c.type.get(), &fileKind));
        EXPECT_EQ(S_OK, GPUtilities::ContainsLayerOrRecordSetType(c.type.get(), &elements, &layers));
        // VARIANT_TRUE is -1, so this comparison also rejects an output of 1.
        EXPECT_EQ(c.graphType, graphType == VARIANT_TRUE) << c.what;
        EXPECT_EQ(c.fileKind, fileKind == VARIANT_TRUE) << c.what;
        EXPECT_EQ(c.elements, elements == VARIANT_TRUE) << c.what;
        EXPECT_EQ(c.layers, layers == VARIANT_TRUE) << c.what;
    }
    EXPECT_EQ(E_POINTER, GPUtilities::ContainsGraphType(graph.get(), nullptr));
}

} // namespace
