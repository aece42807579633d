// Reads arbitrary bytes as a record-set file (".dat") named by a record set
// value's and a feature set value's source path. No exception may escape;
// only a value of the reader's own class is made from the file. A file that is read leaves the source path empty and
// the file in place; one that cannot be read leaves the value without
// records and answers its failure again, without reading the file again.
#include "ValueFuzzing.h"

#include "elemfound/XmlSerialize.h"
#include "storefound/IField.h"
#include "storefound/IQueryFilter.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

// The input's file in a folder of the run's own, removed at exit.
struct InputFolder {
    std::filesystem::path folder;
    InputFolder()
    {
        char pattern[] = "/tmp/recordset-fuzz-XXXXXX";
        VALUE_FUZZ_CHECK(::mkdtemp(pattern) != nullptr);
        folder = pattern;
    }
    ~InputFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

const std::filesystem::path& InputFile()
{
    static const InputFolder folder;
    static const std::filesystem::path file = folder.folder / "input.dat";
    return file;
}

} // namespace

// Record-set files of record set values the library stores: holding
// records of every field type, with a query filter, without records, and
// a service value (its address and stored definition, no records).
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallClasses();
    for (const wchar_t* json : kSampleRecordSets)
        for (const Kind kind : {Kind::RecordSet, Kind::FeatureSet}) {
            ComPtr<IGPValue> value = NewValue(kind);
            VALUE_FUZZ_CHECK(QueryAs<IGPRecordSet2>(value.get())->putref_RecordSet(RecordsOfJson(json).get()) ==
                             S_OK);
            seeds.Add(ObjectBytes(value.get()));
        }
    // A feature set of a name of its own stores it as its source path.
    ComPtr<IGPValue> named = NewValue(Kind::FeatureSet);
    VALUE_FUZZ_CHECK(QueryAs<IGPRecordSet2>(named.get())
                         ->putref_RecordSet(RecordsOfJson(kSampleRecordSets[std::size(kSampleRecordSets) - 1]).get()) ==
                     S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IDataElement>(named.get())->put_Name(BString(L"stops.2024").get()) == S_OK);
    seeds.Add(ObjectBytes(named.get()));
    ComPtr<IGPValue> filtered = NewStartingValue(Kind::RecordSet);
    ComPtr<IQueryFilter> filter;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_QueryFilter, filter) == S_OK);
    VALUE_FUZZ_CHECK(filter->put_WhereClause(BString(L"Name = 'old'").get()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IGPRecordSet2>(filtered.get())->putref_QueryFilter(filter.get()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IGPRecordSet2>(filtered.get())->put_ExceededTransferLimit(VARIANT_TRUE) == S_OK);
    seeds.Add(ObjectBytes(filtered.get()));
    seeds.Add(ObjectBytes(NewValue(Kind::RecordSet).get()));
    ComPtr<IGPValue> service = NewValue(Kind::RecordSet);
    const std::wstring xml = XmlElementAround(
        L"Value", L"GPRecordSet",
        L"<IsEmpty>false</IsEmpty><URL>https://127.0.0.1/rest/services/A/FeatureServer/0</URL>"
        L"<LayerDefinition>{\"name\":\"A\",\"fields\":[{\"name\":\"OBJECTID\",\"type\":\"OID\"}]}"
        L"</LayerDefinition>");
    VALUE_FUZZ_CHECK(XmlDeserializeInto(xml.c_str(), service.get()) == S_OK);
    seeds.Add(ObjectBytes(service.get()));
    // The stored form of the value and of its records; the class
    // identifiers they start with.
    seeds.Words(Text::Characters, {L"OBJECTID", L"Name", L"https://", L".dat"});
    for (const CLSID& clsid : {kavo::CLSID_GPRecordSet, kavo::CLSID_GPFeatureRecordSetLayer, CLSID_RecordSet,
                               CLSID_QueryFilter, CLSID_Fields, CLSID_Field})
        seeds.Word(clsid);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        // The same file as a record set's source and as a feature set's.
        for (const Kind kind : {Kind::RecordSet, Kind::FeatureSet}) {
            const std::filesystem::path& file = InputFile();
            {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            }
            ComPtr<IGPValue> value = NewValue(kind);
            auto impl = QueryAs<IGPRecordSetImpl>(value.get());
            auto records = QueryAs<IGPRecordSet2>(value.get());
            VALUE_FUZZ_CHECK(impl->put_SourcePath(BString(file.wstring()).get()) == S_OK);

            ComPtr<IRecordSet> held;
            const HRESULT hr = records->get_RecordSet(held.put());
            VALUE_FUZZ_CHECK(std::filesystem::exists(file));
            BString source;
            VALUE_FUZZ_CHECK(impl->get_SourcePath(source.put()) == S_OK);
            if (FAILED(hr)) {
                VALUE_FUZZ_CHECK(!held && source.view() == file.wstring());
                // Not read again: the file now holds nothing, yet the answer is
                // the same failure.
                std::ofstream(file, std::ios::trunc).close();
                ComPtr<IRecordSet> again;
                VALUE_FUZZ_CHECK(records->get_RecordSet(again.put()) == hr && !again);
                BString text;
                VALUE_FUZZ_CHECK(value->GetAsText(text.put()) == hr);
                continue;
            }
            VALUE_FUZZ_CHECK(hr == S_OK && source.view().empty());
            // What was read stores as a record set value; its text, when its
            // records become a table, is that table's catalog path.
            BString text;
            if (SUCCEEDED(value->GetAsText(text.put()))) {
                BString path;
                VALUE_FUZZ_CHECK(QueryAs<IDataElement>(value.get())->get_CatalogPath(path.put()) == S_OK);
                VALUE_FUZZ_CHECK(path.view() == text.view());
            }
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(value.get())->Save(stream.get(), TRUE) == S_OK);
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
