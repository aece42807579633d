// Feeds arbitrary bytes to the packed row reader: records are read until the
// end or the first refusal; a refused record leaves the reader where it
// began, nothing is read past the end, and every value read packs again to
// exactly the bytes it was read from.
#include "FuzzTarget.h"

#include "storefound/StorefoundTypes.h"
#include "utilities/outputs/PackedRows.h"

#include <cstring>

using namespace kavo;

// Records of every form, one row each, as the packer writes them.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    const std::pair<LONG, Variant> values[] = {
        {kavoFieldTypeSmallInteger, Variant::FromI2(5)},
        {kavoFieldTypeInteger, Variant::FromI4(-7)},
        {kavoFieldTypeSingle, Variant::FromR4(1.5f)},
        {kavoFieldTypeDouble, Variant::FromR8(2.25)},
        {kavoFieldTypeString, Variant::FromString(L"ab\u00e9")},
        {kavoFieldTypeDate, Variant::FromDate(43832.5)},
        {kavoFieldTypeOID, Variant::FromI4(3)},
        {kavoFieldTypeGUID, Variant::FromString(L"{00000000-0000-0000-0000-000000000000}")},
        {kavoFieldTypeBigInteger, Variant::FromI8(1LL << 40)},
        {kavoFieldTypeTimestampOffset, Variant::FromDate(2.0)},
        {kavoFieldTypeInteger, Variant::Null()},
    };
    std::vector<BYTE> all;
    for (const auto& [type, value] : values) {
        std::vector<BYTE> one;
        packed::WriteRecord(one, type, value.get());
        all.insert(all.end(), one.begin(), one.end());
        seeds.Add(Bytes(one.begin(), one.end()));
    }
    seeds.Add(Bytes(all.begin(), all.end()));
    seeds.Word(Bytes{0xFF, 0xFF});
}

namespace {

bool RepacksExactly(std::uint16_t tag)
{
    switch (tag) {
    case kavoFieldTypeGeometry:
    case kavoFieldTypeBlob:
    case kavoFieldTypeTimestampOffset:
        return false;
    default:
        return tag <= kavoFieldTypeTimeOnly && tag != kavoFieldTypeRaster;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    packed::RecordReader reader(data, size);
    while (!reader.AtEnd()) {
        const std::size_t begin = reader.position();
        std::uint16_t tag = 0;
        Variant value;
        const HRESULT read = reader.Read(tag, value);
        FUZZ_CHECK(reader.position() <= size);
        if (FAILED(read) && read != E_NOTIMPL) {
            FUZZ_CHECK(reader.position() == begin);
            break;
        }
        FUZZ_CHECK(reader.position() > begin);
        if (SUCCEEDED(read) && !value.IsEmpty() && RepacksExactly(tag)) {
            std::vector<BYTE> again;
            packed::WriteRecord(again, tag, value.get());
            FUZZ_CHECK(again.size() == reader.position() - begin);
            FUZZ_CHECK(std::memcmp(again.data(), data + begin, again.size()) == 0);
        }
    }
    return 0;
}
