// Result files read from any bytes: as an older ".rlt" compound file
// (through libgsf) or as a newer ".rltx" result, opened by the utilities
// object from the result's own folder. No exception, no crash, no leak; no
// object of a class the streams may not create; nothing written or named
// outside the result's folder.
//
// The first byte picks the form (even: ".rlt", odd: ".rltx"), the rest is
// the file.
#include "ResultFuzzing.h"

#include "docmodel/LayerDocument.h"
#include "toolrunner/ResultFile.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using fuzztarget::Bytes;

fuzztarget::ResultScratch& TheScratch()
{
    static fuzztarget::ResultScratch scratch("result-file-fuzz");
    return scratch;
}

void Append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

Bytes Long(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A text in the stream text form: its count of UTF-16 units, then them.
Bytes StreamText(std::wstring_view text)
{
    Bytes bytes = Long(static_cast<std::uint32_t>(text.size()));
    Append(bytes, fuzztarget::BytesOf(fuzztarget::Text::Utf16, text));
    return bytes;
}

// An object persisted as one text: its class identifier, then the text.
Bytes TextObject(const CLSID& clsid, std::wstring_view text)
{
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&clsid);
    Bytes bytes(raw, raw + sizeof clsid);
    Append(bytes, StreamText(text));
    return bytes;
}

// A compound file of the streams, written by libgsf.
Bytes CompoundFile(const std::vector<std::pair<const char*, Bytes>>& streams)
{
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(memory);
    FUZZ_CHECK(root != nullptr);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* child = gsf_outfile_new_child(root, name, FALSE);
        FUZZ_CHECK(child != nullptr && gsf_output_write(child, bytes.size(), bytes.data()) && gsf_output_close(child));
        g_object_unref(child);
    }
    FUZZ_CHECK(gsf_output_close(GSF_OUTPUT(root)));
    g_object_unref(root);
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    Bytes file(data, data + gsf_output_size(memory));
    g_object_unref(memory);
    return file;
}

} // namespace

// Older files with a stored group, a table, a toolbox text, runs and an
// object of a class no stream may create; newer results with runs, layers
// and tables.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    Bytes layersAndTables = Long(1);
    Append(layersAndTables, TextObject(CLSID_StoredLayer, L"{\"name\": \"Transport\", \"kind\": \"group\", "
                                                          L"\"layers\": [{\"name\": \"Roads\"}]}"));
    Append(layersAndTables, Long(1));
    Append(layersAndTables, TextObject(CLSID_StoredTable, L"{\"name\": \"Owners\"}"));
    Bytes runs = Long(2);
    Append(runs, TextObject(CLSID_MdProcess, L"Buffer"));
    Append(runs, TextObject(kForbiddenClass, L"x"));
    const Bytes files[] = {
        CompoundFile({{"LayersAndTables", layersAndTables}, {"Toolbox", StreamText(L"tools\\a.tbx")}}),
        CompoundFile({{"Process", runs}}),
        CompoundFile({{"Toolbox", StreamText(L"..\\..\\x.tbx")}}),
    };
    for (const Bytes& file : files)
        seeds.Add(0, file);
    seeds.Add(1, Text::Utf8,
              LR"({"format": "rltx", "runs": [{"tool": "Buffer"}], "layers": [{"name": "Roads", )"
              LR"("dataConnection": {"workspace": "data.gpkg", "dataset": "roads"}}], "tables": [{"name": "T"}]})");
    seeds.Add(1, Text::Utf8, LR"({"format": "rltx", "layers": [{"name": "G", "kind": "group", "layers": []}]})");
    seeds.Words(Text::Utf16, {L"LayersAndTables", L"Toolbox", L"Process", L"..\\", L"_sd"});
    seeds.Words(Text::Utf8, {L"\"format\"", L"\"rltx\"", L"\"runs\"", L"\"tool\"", L"\"layers\"", L"\"tables\"",
                             L"\"kind\"", L"\"group\"", L"\"name\""});
    for (const CLSID& clsid : {CLSID_StoredLayer, CLSID_StoredTable, CLSID_MdProcess, kForbiddenClass})
        seeds.Word(clsid);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool older = data[0] % 2 == 0;
    TheScratch().Run(older ? "r.rlt" : "r.rltx", data + 1, size - 1,
                     [older](kavo::GPUtilities* utilities, const std::wstring& path) {
                         if (older) {
                             (void)utilities->OpenResultPackage(path.c_str());
                             return;
                         }
                         LONG results = -1, layers = -1, tables = -1;
                         const HRESULT hr = utilities->OpenResultPackageEx(path.c_str(), &results, &layers, &tables);
                         FUZZ_CHECK(results >= 0 && layers >= 0 && tables >= 0);
                         FUZZ_CHECK(SUCCEEDED(hr) || results + layers + tables == 0);
                     });
    return 0;
}
