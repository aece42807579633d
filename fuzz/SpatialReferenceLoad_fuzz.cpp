// Loads a spatial reference of a geometry class through IPersistStream::Load
// and IXMLSerialize::Deserialize, from arbitrary bytes or from a real
// definition's saved bytes or XML with the input written over part of
// them. The input's first byte picks the form (bit 1: XML), the definition
// and whether to mutate (bit 0); unmutated input is loaded into an object
// of the class that the definition's kind has. A failure must be E_FAIL
// (or E_OUTOFMEMORY); whatever it leaves must stay usable, and a success
// must print and persist.
#include "SpatialReferenceFuzzing.h"

#include "com/utf8.h"
#include "elemfound/XmlSerialize.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace srfuzzing;

std::vector<std::uint8_t> SavedBytes(ISpatialReference* sr)
{
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(sr)->Save(stream.get(), TRUE) == S_OK);
    STATSTG stat{};
    VALUE_FUZZ_CHECK(stream->Stat(&stat, STATFLAG_NONAME) == S_OK);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    VALUE_FUZZ_CHECK(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
    ULONG read = 0;
    VALUE_FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read) == S_OK);
    return bytes;
}

std::string XmlBytes(ISpatialReference* sr)
{
    BString xml;
    VALUE_FUZZ_CHECK(XmlSerializeObject(sr, L"SpatialReference", xml.put()) == S_OK);
    return platform::SystemFromWide(xml.view());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const Mutation mutation = MutationOf(data, size);
    const bool xml = (data[0] & 2) != 0;
    try {
        const ComPtr<ISpatialReference> model = FromCode(mutation.code);
        CLSID clsid{};
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(model.get())->GetClassID(&clsid) == S_OK);
        ComPtr<ISpatialReference> sr;
        VALUE_FUZZ_CHECK(OxCreateInstance(clsid, sr) == S_OK);
        HRESULT hr = E_FAIL;
        if (xml) {
            std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
            if (mutation.mutate) {
                std::string base = XmlBytes(model.get());
                Overwrite(base, mutation.offset, data + 3, size - 3);
                bytes = std::move(base);
            }
            ComPtr<IXMLSerializeData> element;
            if (FAILED(CreateXmlReader(platform::WideFromSystem(bytes).c_str(), element.put())))
                return 0;
            hr = QueryAs<IXMLSerialize>(sr.get())->Deserialize(element.get());
        } else {
            std::vector<std::uint8_t> bytes(data + 3, data + size);
            if (mutation.mutate) {
                std::vector<std::uint8_t> base = SavedBytes(model.get());
                Overwrite(base, mutation.offset, data + 3, size - 3);
                bytes = std::move(base);
            }
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(
                CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) == S_OK);
            hr = QueryAs<IPersistStream>(sr.get())->Load(stream.get());
        }
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
        // An object made by class identifier holds no definition until a
        // load gives it one (the default, the unknown kind, holds its own).
        if (hr != S_OK && clsid != CLSID_UnknownCoordinateSystem)
            return 0;
        CheckUsable(sr.get());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
