// The JSON reader over a 1 MiB document of feature-like records: reading
// the text and walking every token (names and scalars read as text) against
// Boost.JSON parsing the same UTF-8 text into its values.
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/JSONReader.h"
#include "oxbase/OxCreateInstance.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <string>

namespace {

// The limit is compared with a count of wide characters, not bytes. Each character the records add
// is ASCII, so the UTF-8 form has the same number of bytes.
constexpr std::size_t kDocumentBytes = std::size_t{1} << 20;

const std::wstring& Document()
{
    // Built on the first call and kept, so both benchmarks read one text. The size is tested
    // before a record is added, so the text runs past the limit by up to one record and the
    // closing bracket.
    static const std::wstring text = [] {
        std::wstring made = L"[";
        for (int i = 0; made.size() < kDocumentBytes; ++i) {
            if (i > 0)
                made += L',';
            // The doubled backslash puts a JSON escape into the text, not the letter itself, so a
            // parser has to decode it in every name value.
            made += L"{\"id\":" + std::to_wstring(i) + L",\"name\":\"feature " + std::to_wstring(i) +
                    L" \\u00e9\",\"x\":" + std::to_wstring(i) + L".25,\"flag\":true,\"tags\":[\"a\",\"b\"],"
                    L"\"none\":null}";
        }
        return made + L"]";
    }();
    return text;
}

void WalkLibrary(benchmark::State& state)
{
    const BString text(Document());
    ComPtr<IJSONReader> reader;
    OxCreateInstance(CLSID_JSONReaderObject, reader);
    for (auto _ : state) {
        reader->ReadFromText(text.get());
        std::size_t tokens = 0;
        // Only a failing call ends this loop. A kind of kJSONNoValue is tried as a property name
        // first, and if that fails the token is skipped, so SkipToken has the last word on whether
        // the walk goes on.
        for (;;) {
            JSONValueKind kind = kJSONNoValue;
            reader->PeekValueKind(&kind);
            BString read;
            HRESULT hr = S_OK;
            if (kind >= kJSONString)
                hr = reader->ReadValueText(read.put());
            else if (kind == kJSONNoValue && SUCCEEDED(reader->ReadPropertyName(read.put())))
                hr = S_OK;
            else
                hr = reader->SkipToken();
            if (FAILED(hr))
                break;
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    // The conversion to UTF-8 stands after the timed loop, so its cost is not measured.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8FromWide(Document()).size()));
}
BENCHMARK(WalkLibrary)->Name("JSONReader/Walk/Library")->Unit(benchmark::kMillisecond);

void WalkBaseline(benchmark::State& state)
{
    const std::string text = Utf8FromWide(Document());
    for (auto _ : state) {
        boost::json::value parsed = boost::json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(WalkBaseline)->Name("JSONReader/Walk/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
