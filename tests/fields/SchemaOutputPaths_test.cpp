// How the three schemas form an output's path by their flags: a generated
// default path asked of the utilities object with the option of the
// output's kind, and a derived output that takes its input's.
#include "fields/GPContainerSchema.h"
#include "fields/GPFeatureSchema.h"
#include "fields/GPTableSchema.h"
#include "framework/GPParameter.h"

#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "support/ElementDoubles.h"
#include "support/SchemaData.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo::testing {
namespace {

class SchemaOutputPaths : public ::testing::Test {
protected:
    const SchemaSamples& data_ = SchemaData();
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass feature_{CLSID_GPFeatureSchema, ScopedClass::Plain<GPFeatureSchema>()};
    ScopedClass table_{CLSID_GPTableSchema, ScopedClass::Plain<GPTableSchema>()};
    ScopedClass container_{CLSID_GPContainerSchema, ScopedClass::Plain<GPContainerSchema>()};
    ScopedClass parameter_{CLSID_GPParameter, ScopedClass::Plain<GPParameter>()};
};

// An output that is not derived gets the default value the utilities
// object makes: tool name as suffix, the first dataset input, no
// extension, and the option of the output's kind as the longest name.
TEST_F(SchemaOutputPaths, AGeneratedPathComesFromTheUtilitiesObject)
{
    std::wstring suffix, extension = L"unset";
    LONG option = -1;
    ComPtr<IGPValue> input;
    const auto made = NewElement(CLSID_DEFile, data_.folder.wstring() + L"/made");
    DataPathHooks hooks = SchemaHooks();
    hooks.createDefaultOutputValue = [&](BSTR toolSuffix, IGPValue* first, BSTR ext, LONG maxNameLength,
                                         IGPValue** value) {
        suffix = BstrView(toolSuffix);
        extension = BstrView(ext);
        option = maxNameLength;
        input = ComPtr<IGPValue>(first);
        *value = ComPtr<IGPValue>(made).detach();
        return S_OK;
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    const auto roads = ChildElement(data_.fileGdb, L"roads");

    struct Case {
        const CLSID* schema;
        ComPtr<IGPValue> output;
        LONG option;
    };
    const Case cases[] = {
        {&CLSID_GPFeatureSchema, NewElement(CLSID_DEFeatureClass, L""), 0},
        {&CLSID_GPFeatureSchema, CoverageFeatureClass(1, 0), 12},
        {&CLSID_GPTableSchema, NewElement(CLSID_DETable, L""), 0},
        {&CLSID_GPTableSchema, InfoTable({}), 12},
        {&CLSID_GPContainerSchema, NewElement(CLSID_DEWorkspace, L""), 28},
        {&CLSID_GPContainerSchema, Coverage({}), 12},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        auto schema = Made<IGPSchema>(*c.schema);
        ASSERT_EQ(S_OK, schema->put_GenerateOutputCatalogPath(VARIANT_TRUE));
        const SchemaTool tool = ToolWith(roads.get(), nullptr, c.output.get());
        BString toolName(L"Copy");
        ASSERT_TRUE(SUCCEEDED(
            schema->UpdateDerivedOutput(toolName.get(), tool.output.get(), tool.parameters.get(), nullptr)))
            << n;
        EXPECT_EQ(c.option, option) << n;
        EXPECT_EQ(L"Copy", suffix);
        EXPECT_EQ(L"", extension);
        EXPECT_TRUE(IsSameObject(input.get(), roads.get())) << n;
        ComPtr<IGPValue> value;
        ASSERT_EQ(S_OK, tool.output->get_Value(value.put()));
        EXPECT_TRUE(IsSameObject(value.get(), made.get())) << n;
    }
    EXPECT_EQ(6, ScopedUtilitiesDoubles::Calls("CreateDefaultOutputValue"));
}

// A derived output takes its input's value when the path is generated or
// the output clones its input; otherwise it keeps its own.
TEST_F(SchemaOutputPaths, ADerivedOutputTakesItsInputsPath)
{
    ScopedUtilitiesDoubles::SetDataPathHooks(SchemaHooks());
    const auto roads = ChildElement(data_.fileGdb, L"roads");
    struct Case {
        bool generate;
        bool clone;
        bool takesInput;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        auto schema = Made<IGPFeatureSchema>(CLSID_GPFeatureSchema);
        ASSERT_EQ(S_OK, QueryAs<IGPSchema>(schema.get())->put_GenerateOutputCatalogPath(c.generate ? VARIANT_TRUE : 0));
        ASSERT_EQ(S_OK, QueryAs<IGPSchema>(schema.get())->put_CloneDependency(c.clone ? VARIANT_TRUE : 0));
        auto output = NewElement(CLSID_DEFeatureClass, L"");
        ASSERT_TRUE(SUCCEEDED(
            UpdateOutput(schema.get(), roads.get(), nullptr, output.get(), kavoGPParameterTypeDerived)));
        EXPECT_EQ(c.takesInput ? TextOf(roads.get()) : L"", TextOf(output.get()));
    }
    EXPECT_EQ(0, ScopedUtilitiesDoubles::Calls("CreateDefaultOutputValue"));
}

} // namespace
} // namespace kavo::testing
