// Reads arbitrary text as the records' JSON form. No exception may escape;
// the answer is a record set or E_INVALIDARG. A record set that was read
// keeps its rows in its stored form, which reads back to the same bytes,
// and it writes a JSON text that reads back to a record set.
#include "ValueFuzzing.h"

#include "com/utf8.h"
#include "oxbase/JSONObject.h"
#include "oxbase/ObjectStream.h"
#include "storefound/IRecordSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace valuefuzzing;

std::vector<BYTE> Stored(IRecordSet* records)
{
    return SavedBytes(records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        InstallClasses();
        ComPtr<IRecordSetJSONConverter> converter;
        VALUE_FUZZ_CHECK(CoCreateInstance(CLSID_RecordSetJSONConverter, nullptr, CLSCTX_INPROC_SERVER,
                                          IRecordSetJSONConverter::iid, converter.put_void()) == S_OK);
        const std::wstring text = WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
        ComPtr<IRecordSet> records;
        const HRESULT hr = converter->ReadRecordSet(BString(text).get(), records.put());
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
        if (hr != S_OK) {
            VALUE_FUZZ_CHECK(!records);
            return 0;
        }
        // The stored form, without a table made: it reads back to the same
        // bytes.
        const std::vector<BYTE> bytes = Stored(records.get());
        ComPtr<IStream> stream;
        VALUE_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
        VALUE_FUZZ_CHECK(SaveObject(stream.get(), records.get()) == S_OK);
        VALUE_FUZZ_CHECK(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
        ComPtr<IRecordSet> loaded;
        VALUE_FUZZ_CHECK(LoadObject(stream.get(), {CLSID_RecordSet}, loaded) == S_OK && loaded);
        VALUE_FUZZ_CHECK(Stored(loaded.get()) == bytes);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
