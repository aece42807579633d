// Reads a table, feature class, container or raster schema from arbitrary bytes:
// the first byte picks the schema and the form (IPersistStream::Load, or
// IXMLSerialize::Deserialize of a whole document or of the raw content of
// the schema's element). No exception may escape, the status must be a
// documented one, and a schema that was read writes itself in that form,
// which reads into a fresh schema as an equal one.
#include "SchemaFuzzing.h"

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
