// Reads a table, feature class, container or raster schema from arbitrary bytes:
// the first byte picks the schema and the form (IPersistStream::Load, or
// IXMLSerialize::Deserialize of a whole document or of the raw content of
// the schema's element). No exception may escape, the status must be a
// documented one, and a schema that was read writes itself in that form,
// which reads into a fresh schema as an equal one.
#include "SchemaFuzzing.h"

#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "storefound/IField.h"

#include <iterator>

namespace {

struct SchemaKind {
    const CLSID* clsid;
    const wchar_t* xmlType;
    // The container schema passes on a child's failing read as it stands.
    bool anyLoadFailure;
};
constexpr SchemaKind kSchemas[] = {
    {&kavo::CLSID_GPTableSchema, L"GPTableSchema", false},
    {&kavo::CLSID_GPFeatureSchema, L"GPFeatureSchema", false},
    {&kavo::CLSID_GPContainerSchema, L"GPContainerSchema", true},
    {&kavo::CLSID_GPRasterSchema, L"GPRasterSchema", false},
};
constexpr int kSchemaCount = static_cast<int>(std::size(kSchemas));

} // namespace

// Every form of each schema, new and with its rules, fields, extent and
// children set.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace schemafuzzing;
    InstallClasses();
    ComPtr<IFieldsEdit> fields;
    ComPtr<IFieldEdit> field;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Fields, fields) == S_OK && OxCreateInstance(CLSID_Field, field) == S_OK);
    VALUE_FUZZ_CHECK(field->put_Name(BString(L"NOTE").get()) == S_OK && field->put_Type(4) == S_OK);
    VALUE_FUZZ_CHECK(field->put_Length(40) == S_OK && fields->AddField(field.query<IField>().get()) == S_OK);

    auto table = New(kavo::CLSID_GPTableSchema);
    auto tableSchema = QueryAs<IGPTableSchema>(table.get());
    VALUE_FUZZ_CHECK(tableSchema->put_FieldsRule(2) == S_OK);
    VALUE_FUZZ_CHECK(tableSchema->putref_AdditionalFields(fields.query<IFields>().get()) == S_OK);

    auto feature = New(kavo::CLSID_GPFeatureSchema);
    auto featureSchema = QueryAs<IGPFeatureSchema>(feature.get());
    ComPtr<IEnvelope> extent;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Envelope, extent) == S_OK && extent->PutCoords(0, -5, 10, 5) == S_OK);
    VALUE_FUZZ_CHECK(featureSchema->put_GeometryTypeRule(1) == S_OK && featureSchema->put_GeometryType(4) == S_OK);
    VALUE_FUZZ_CHECK(featureSchema->put_FeatureType(1) == S_OK && featureSchema->put_ExtentRule(2) == S_OK);
    VALUE_FUZZ_CHECK(featureSchema->putref_Extent(extent.get()) == S_OK);
    VALUE_FUZZ_CHECK(featureSchema->putref_AdditionalFields(fields.query<IFields>().get()) == S_OK);

    auto container = New(kavo::CLSID_GPContainerSchema);
    ComPtr<IArray> children;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_ArrayObject, children) == S_OK && children->Add(table.get()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IGPContainerSchema>(container.get())->putref_AdditionalChildren(children.get()) == S_OK);

    auto raster = New(kavo::CLSID_GPRasterSchema);
    auto rasterSchema = QueryAs<IGPRasterSchema>(raster.get());
    VALUE_FUZZ_CHECK(rasterSchema->put_ExtentRule(2) == S_OK && rasterSchema->putref_Extent(extent.get()) == S_OK);
    VALUE_FUZZ_CHECK(rasterSchema->put_CellSizeRule(2) == S_OK && rasterSchema->put_CellSize(30) == S_OK);
    VALUE_FUZZ_CHECK(rasterSchema->put_IntegerRule(1) == S_OK && rasterSchema->put_FormatRule(1) == S_OK);

    const ComPtr<IUnknown> filled[] = {table, feature, container, raster};
    static_assert(std::size(filled) == std::size(kSchemas));
    for (std::uint8_t i = 0; i < kSchemaCount; ++i) {
        AddForms(seeds, New(*kSchemas[i].clsid).get(), i, kSchemaCount);
        AddForms(seeds, filled[i].get(), i, kSchemaCount);
    }
    seeds.Words(Text::Characters, {L"GPTableSchema", L"GPFeatureSchema", L"GPContainerSchema", L"GPRasterSchema",
                                   L"Fields", L"Field", L"<FieldsRule>", L"<AdditionalFields", L"<GeometryType>",
                                   L"<Extent", L"<AdditionalChildren", L"EnvelopeN", L"xsi:type=\"typens:"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace schemafuzzing;
    if (size < 1)
        return 0;
    InstallClasses();
    const SchemaKind& schema = kSchemas[data[0] % kSchemaCount];
    const auto form = static_cast<Form>((data[0] / kSchemaCount) % kFormCount);
    try {
        ReadAndReadBack(form, *schema.clsid, schema.xmlType, schema.anyLoadFailure, data + 1, size - 1);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
