// Geographic transformations from bytes: "geographicTransformations" texts
// of predefined names, names joined by "+" and any text, read twice; then
// chains of names (or any text) checked for a parameter and made one
// composite between two systems on a few datums. Nothing may crash; the
// parameter check always answers S_OK, and a composite comes exactly with
// S_OK.
#include "OutputSpatialReferenceFuzzing.h"

#include "geometry/GeoTransformations.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/GPMessageManager.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ValueInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using osrfuzzing::Reader;

const wchar_t* const kNames[] = {
    L"NAD27 to NAD83 (1)", L"NAD83 to WGS 84 (1)", L"NAD27 to WGS 84 (4)", L"ETRS89 to WGS 84 (1)",
    L"NAD27 to WGS 84 (79)", L"nad27 TO wgs 84 (1)", L"", L"+",
};

// A name: one of the list, two or three joined by "+", or the bytes' text.
std::wstring NameOf(Reader& reader)
{
    const std::uint8_t pick = reader.Byte();
    const std::size_t names = std::size(kNames);
    if (pick % 4 == 3)
        return reader.Text();
    std::wstring name = kNames[(pick / 4) % names];
    for (int part = 0; part < pick % 4; ++part)
        name += std::wstring(L"+") + kNames[reader.Byte() % names];
    return name;
}

ComPtr<IGPValue> StringValue(const std::wstring& text)
{
    ComPtr<IGPString> value;
    VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPString, value) == S_OK);
    value->put_Value(BString(text).get());
    return QueryAs<IGPValue>(value.get());
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    seeds.Add(Bytes{0});
    seeds.Add(Bytes{2, 0, 5, 0, 1, 2, 3, 4, 2, 8});
    seeds.Add(Bytes{1, 1, 1, 1, 2, 1, 0, 3, 1, 1});
    seeds.Add(Bytes{3, 3, 3, 'a', '+', 'b', 1, 3, 1, 4, 1, 12, 0});
    seeds.Words(Text::Characters, {L"NAD27 to WGS 84 (4)", L"NAD83 to WGS 84 (1)", L"+"});
}

// The platform reads its list of predefined transformations on first use
// of any of them; one is made here so that the read is done before the
// first input.
void fuzztarget::Prepare()
{
    osrfuzzing::InstallClasses();
    ComPtr<ISpatialReferenceFactory> factory;
    ComPtr<IGeoTransformation> transformation;
    if (SUCCEEDED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory)))
        (void)factory->CreateGeoTransformation(1173, transformation.put());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        osrfuzzing::InstallClasses();
        Reader reader(data, size);
        ComPtr<IGPUtilities4> utilities;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK);
        const auto impl = QueryAs<IGPUtilitiesImpl>(utilities.get());
        const auto environments = osrfuzzing::Environments();

        // The environment: a value table of names, or a plain text.
        const std::size_t records = reader.Byte() % 5;
        ComPtr<IGPValue> setting;
        if (records == 4) {
            setting = StringValue(NameOf(reader));
        } else {
            ComPtr<IGPValueTable> table;
            VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPValueTable, table) == S_OK);
            ComPtr<IGPDataType> stringType;
            VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPStringType, stringType) == S_OK);
            VALUE_FUZZ_CHECK(table->AddDataType(stringType.get()) == S_OK);
            for (std::size_t i = 0; i < records; ++i) {
                ComPtr<IArray> record;
                VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_ArrayObject, record) == S_OK);
                record->Add(StringValue(NameOf(reader)).get());
                table->AddRecord(record.get());
            }
            setting = QueryAs<IGPValue>(table.get());
        }
        osrfuzzing::SetEnvironment(environments.get(), L"geographicTransformations", setting.get());
        for (int round = 0; round < 2; ++round) {
            ComPtr<IStringArray> names;
            VALUE_FUZZ_CHECK(impl->GetGeoTransformationsEnv(environments.get(), names.put()) == S_OK);
        }

        // A chain between two systems.
        const std::size_t codes = std::size(osrfuzzing::kCodes);
        const auto input = osrfuzzing::FromCode(osrfuzzing::kCodes[reader.Byte() % codes]);
        const auto output = osrfuzzing::FromCode(osrfuzzing::kCodes[reader.Byte() % codes]);
        ComPtr<IGPMultiValue> chain;
        VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPMultiValue, chain) == S_OK);
        const std::size_t members = reader.Byte() % 4;
        for (std::size_t i = 0; i < members; ++i)
            chain->AddValue(StringValue(NameOf(reader)).get());
        ComPtr<IGPParameter> parameter;
        VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPParameter, parameter) == S_OK);
        QueryAs<IGPParameterEdit3>(parameter.get())->putref_Value(QueryAs<IGPValue>(chain.get()).get());
        ComPtr<IGPMessage> message;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPMessageObject, message) == S_OK);
        VALUE_FUZZ_CHECK(utilities->GetGeoTransformations(parameter.get(), nullptr, input.get(), output.get(),
                                                          message.get()) == S_OK);
        ComPtr<IGeoTransformation> composite;
        const HRESULT made = utilities->GetGeoTransformationsEx(QueryAs<IGPValue>(chain.get()).get(), input.get(),
                                                                output.get(), composite.put());
        VALUE_FUZZ_CHECK(made == S_OK || made == S_FALSE);
        VALUE_FUZZ_CHECK((made == S_OK) == static_cast<bool>(composite));
        environments->RemoveAll();
        toolrunner::TakeAddedMessages();
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
