// Reads arbitrary text as a service layer's definition: first by the
// hosted-service helpers (its fields, its shape field and its record-set
// part), then as the stored definition of a record set value and of a
// feature set value read from XML. No exception may
// escape and nothing is downloaded (downloads are off). A value that was
// read keeps its address as its text, is not empty, and its XML reads back
// into an equal value.
#include "ValueFuzzing.h"

#include "com/utf8.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/JSONObject.h"
#include "storefound/IField.h"
#include "toolrunner/HostedGPUtil.h"
#include "values/XmlMembers.h"

#include <cstdint>
#include <string>

namespace {

using namespace valuefuzzing;

constexpr wchar_t kAddress[] = L"https://127.0.0.1/rest/services/Roads/FeatureServer/0";

void CheckHelpers(const std::wstring& text)
{
    ComPtr<IJSONObject> definition;
    VALUE_FUZZ_CHECK(CoCreateInstance(CLSID_JSONObject, nullptr, CLSCTX_INPROC_SERVER, IJSONObject::iid,
                                      definition.put_void()) == S_OK);
    if (definition->ParseString(BString(text).get()) != S_OK)
        return;
    ComPtr<IUnknown> fields;
    BString objectId, shapeName;
    const HRESULT read =
        HostedGPUtil::GetFieldsFromLayerDef(definition.get(), fields.put(), objectId.put(), shapeName.put());
    VALUE_FUZZ_CHECK(read == S_OK || read == E_INVALIDARG || read == E_OUTOFMEMORY);
    if (fields)
        VALUE_FUZZ_CHECK(read == S_OK && QueryAs<IFields>(fields.get()));
    // A shape field named is one of the fields, with its geometry
    // definition.
    if (!shapeName.view().empty()) {
        auto list = QueryAs<IFields>(fields.get());
        VALUE_FUZZ_CHECK(list.get() != nullptr);
        LONG at = -1;
        VALUE_FUZZ_CHECK(list->FindField(shapeName.get(), &at) == S_OK && at >= 0);
        ComPtr<IField> shape;
        ComPtr<IGeometryDef> geometryDef;
        VALUE_FUZZ_CHECK(list->get_Field(at, shape.put()) == S_OK);
        VALUE_FUZZ_CHECK(shape->get_GeometryDef(geometryDef.put()) == S_OK && geometryDef);
    }
    ComPtr<IJSONObject> specific;
    VALUE_FUZZ_CHECK(CoCreateInstance(CLSID_JSONObject, nullptr, CLSCTX_INPROC_SERVER, IJSONObject::iid,
                                      specific.put_void()) == S_OK);
    const HRESULT kept = HostedGPUtil::GetRecSetSpecificPropsFromDef(definition.get(), specific.get());
    VALUE_FUZZ_CHECK(kept == S_OK || kept == E_OUTOFMEMORY);
}

} // namespace

// Definitions of a service layer: the record-set JSON the library writes
// for each sample record set, with the layer's name, geometry type and
// object-id field before it; and one without fields.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallClasses();
    auto converter = RecordSetConverter();
    for (const wchar_t* json : kSampleRecordSets) {
        BString written;
        VALUE_FUZZ_CHECK(converter->WriteRecordSet(RecordsOfJson(json).get(), nullptr, VARIANT_FALSE, written.put()) ==
                         S_OK);
        std::wstring definition(written.view());
        definition.insert(1, LR"("name":"Roads","geometryType":"GeometryTypePolyline","objectIdField":"OBJECTID",)");
        seeds.Add(fuzztarget::Text::Utf8, definition);
    }
    seeds.Add(fuzztarget::Text::Utf8, LR"({"name":"Empty","geometryType":"GeometryTypePoint"})");
    // A service's words for its shapes, Z, M and its reference by code and
    // by text.
    seeds.Add(fuzztarget::Text::Utf8, LR"({"name":"Stops","geometryType":"kavoGeometryPoint","hasZ":true,)"
                                      LR"("spatialReference":{"wkid":102100,"latestWkid":3857},"objectIdField":"OID",)"
                                      LR"("fields":[{"name":"OID","type":"OID"}]})");
    seeds.Add(fuzztarget::Text::Utf8, LR"({"name":"Zones","geometryType":"kavoGeometryPolygon","hasM":true,)"
                                      LR"("spatialReference":{"wkt":"LOCAL_CS["x"]"}})");
    seeds.Words(fuzztarget::Text::Utf8, {L"\"name\"", L"\"geometryType\"", L"\"objectIdField\"", L"\"fields\"",
                                         L"\"type\"", L"\"alias\"", L"\"length\"", L"\"OID\"", L"\"String\"",
                                         L"\"Integer\"", L"\"Geometry\"", L"\"GeometryTypePolygon\"", L"null",
                                         L"\"hasZ\"", L"\"hasM\"", L"\"spatialReference\"", L"\"wkid\"",
                                         L"\"latestWkid\"", L"\"wkt\"", L"\"kavoGeometryMultipoint\"",
                                         L"\"kavoGeometryPolyline\"", L"\"kavoGeometryMultipatch\"", L"true"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        InstallClasses();
        const std::wstring text = WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
        CheckHelpers(text);

        // The record set and the feature set read the same stored
        // definition.
        for (const Kind kind : {Kind::RecordSet, Kind::FeatureSet}) {
            const std::wstring xml = XmlElementAround(L"Item", XmlTypeName(kind),
                                                      std::wstring(L"<IsEmpty>false</IsEmpty><URL>") + kAddress +
                                                          L"</URL><LayerDefinition>" +
                                                          kavo::EscapeXmlText(text.c_str()) + L"</LayerDefinition>");
            ComPtr<IGPValue> value = NewValue(kind);
            const HRESULT hr = XmlDeserializeInto(xml.c_str(), value.get());
            VALUE_FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_FAIL || hr == E_OUTOFMEMORY);
            if (hr != S_OK)
                continue;
            BString shown;
            VALUE_FUZZ_CHECK(value->GetAsText(shown.put()) == S_OK && shown.view() == kAddress);
            VALUE_FUZZ_CHECK(!IsEmptyValue(value.get()));
            Variant shape;
            const HRESULT described =
                QueryAs<IGPDescribe>(value.get())->Describe(BString(L"shapeType").get(), shape.put());
            VALUE_FUZZ_CHECK(described == S_OK || described == S_FALSE);

            BString written;
            VALUE_FUZZ_CHECK(XmlSerializeObject(value.get(), L"Item", written.put()) == S_OK);
            ComPtr<IGPValue> again = NewValue(kind);
            VALUE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
            VALUE_FUZZ_CHECK(SameValue(value.get(), again.get()));
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
