// Loads a feature set value's stream form from arbitrary bytes: the first
// two bytes become its class version (0 to 5, and some it never wrote), the
// rest what follows. No exception may escape; only the record set, query
// filter, description and template classes are made; a value that loads
// stores itself again and reads back equal, both ways.
#include "ValueFuzzing.h"

#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/LegacyDescription.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StreamHelpers.h"

#include <cstdint>
#include <vector>

namespace {

using namespace valuefuzzing;

} // namespace

// Stored forms of feature sets: new, holding records of every field type,
// and with a drawing description stored for documents of both lines.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallClasses();
    seeds.Add(SavedBytes(NewValue(Kind::FeatureSet).get()));
    for (const wchar_t* json : kSampleRecordSets) {
        ComPtr<IGPValue> value = NewValue(Kind::FeatureSet);
        VALUE_FUZZ_CHECK(QueryAs<IGPRecordSet2>(value.get())->putref_RecordSet(RecordsOfJson(json).get()) == S_OK);
        seeds.Add(SavedBytes(value.get()));
    }
    // A drawing description in each line's form: the text of the newest
    // form, the older line's four wrapping objects.
    ComPtr<IGPValue> described = NewValue(Kind::FeatureSet);
    VALUE_FUZZ_CHECK(QueryAs<IGPRecordSet2>(described.get())
                         ->putref_RecordSet(RecordsOfJson(kSampleRecordSets[std::size(kSampleRecordSets) - 1]).get()) ==
                     S_OK);
    ComPtr<ICIMLayerDefinition> definition;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_CIMLayerDefinition, definition) == S_OK);
    VALUE_FUZZ_CHECK(definition->put_Name(BString(L"Stops").get()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IGPLayerDescription>(described.get())->putref_LayerDrawingDescription(definition.get()) ==
                     S_OK);
    for (const kavoTerrixVersion document :
         {kavoTerrixVersionDesktop0, kavoTerrixVersionDesktop5, kavoTerrixVersionDesktop7, kavoTerrixVersionCurrent}) {
        ComPtr<IStream> stream;
        VALUE_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
        VALUE_FUZZ_CHECK(OxStreamSetDocumentVersion(stream.get(), document) == S_OK);
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(described.get())->Save(stream.get(), FALSE) == S_OK);
        seeds.Add(fuzztarget::StreamContents(stream.get()));
    }
    seeds.Words(Text::Characters, {L"OBJECTID", L"Name", L"https://", L".dat", L"CIMLayerDefinition"});
    for (const CLSID& clsid : {CLSID_RecordSet, CLSID_QueryFilter, CLSID_Fields, CLSID_Field, CLSID_PropertySet,
                               CLSID_CIMLayerDefinition, CLSID_LegacyDrawingDescription, CLSID_LegacyDrawingPart,
                               CLSID_LegacyPartList, CLSID_LegacyTextHolder})
        seeds.Word(clsid);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    InstallClasses();
    try {
        // Versions 0 to 5 come up most; 6 and 7 stand for those never written.
        std::vector<BYTE> bytes(data, data + size);
        bytes[0] = static_cast<BYTE>(bytes[0] % 8);
        if (bytes.size() > 1)
            bytes[1] = 0;
        ComPtr<IStream> stream;
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) ==
                         S_OK);
        ComPtr<IGPValue> value = NewValue(Kind::FeatureSet);
        const HRESULT hr = QueryAs<IPersistStream>(value.get())->Load(stream.get());
        if (bytes[0] > 5)
            VALUE_FUZZ_CHECK(FAILED(hr));
        if (FAILED(hr))
            return 0;
        const std::vector<BYTE> saved = SavedBytes(value.get());
        ComPtr<IStream> again;
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(saved.data(), static_cast<ULONG>(saved.size()), again.put()) ==
                         S_OK);
        ComPtr<IGPValue> reloaded = NewValue(Kind::FeatureSet);
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(reloaded.get())->Load(again.get()) == S_OK);
        VARIANT_BOOL equal = VARIANT_FALSE;
        VALUE_FUZZ_CHECK(QueryAs<IClone>(value.get())->IsEqual(QueryAs<IClone>(reloaded.get()).get(), &equal) ==
                             S_OK &&
                         equal);
        VALUE_FUZZ_CHECK(QueryAs<IClone>(reloaded.get())->IsEqual(QueryAs<IClone>(value.get()).get(), &equal) ==
                             S_OK &&
                         equal);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
