// Builds a field mapping from arbitrary bytes (output fields with their
// names, aliases, flags, sizes and types, merge rules, join delimiters and
// input entries whose paths and names hold the characters that the text
// form must protect), writes its text and reads it back. The mapping read
// must equal the one built in all that the text carries.
#include "FieldMappingFuzzing.h"

#include <cstdint>

namespace {

// The characters the pieces are made of: the separators, both quotes, the
// backslash, "#" and "(" the reader looks at, blanks and a letter beyond
// ASCII. Paths hold no ".", whose qualified names the reader resolves
// against the tables it knows already.
constexpr wchar_t kAlphabet[] = L"aB7 ,;\"'\\#()%:/\u00e9";
constexpr std::size_t kAlphabetSize = sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const noexcept { return at_ >= size_; }
    std::uint8_t next() noexcept { return at_ < size_ ? data_[at_++] : 0; }
    LONG number() noexcept
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | next();
        return static_cast<LONG>(value);
    }
    // Up to 15 characters of the alphabet, and "." where allowed.
    std::wstring text(bool points)
    {
        const std::size_t length = next() % 16;
        std::wstring text;
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t pick = next();
            text += points && pick % 17 == 16 ? L'.' : kAlphabet[pick % kAlphabetSize];
        }
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

ComPtr<IField> NewField(const std::wstring& name, LONG type)
{
    ComPtr<IFieldEdit> field;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Field, field) == S_OK);
    VALUE_FUZZ_CHECK(field->put_Name(BString(name).get()) == S_OK);
    VALUE_FUZZ_CHECK(field->put_Type(type) == S_OK);
    return field.query<IField>();
}

ComPtr<IDEGdbTable7> NewTable(const std::wstring& path)
{
    ComPtr<IDataElement> table;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_DETable, table) == S_OK);
    VALUE_FUZZ_CHECK(table->put_CatalogPath(BString(path).get()) == S_OK);
    return table.query<IDEGdbTable7>();
}

// Inputs as Bytes takes them apart: texts as a length and the alphabet's
// positions (16 for "."), numbers high byte first.
class Recipe {
public:
    Recipe& Byte(std::uint8_t byte)
    {
        bytes_.push_back(byte);
        return *this;
    }
    Recipe& Number(std::int32_t number)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            Byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(number) >> shift));
        return *this;
    }
    Recipe& Text(std::initializer_list<std::uint8_t> picks)
    {
        Byte(static_cast<std::uint8_t>(picks.size()));
        for (const std::uint8_t pick : picks)
            Byte(pick);
        return *this;
    }
    // An output field's name, type, alias, flags, length, precision and
    // scale; the map's merge rule, delimiter and count of entries.
    Recipe& Map(std::initializer_list<std::uint8_t> name, std::uint8_t type, std::uint8_t rule, std::uint8_t entries)
    {
        return Text(name).Byte(type).Text({1, 3, 16}).Byte(7).Number(50).Byte(0).Byte(0).Byte(rule).Text({4, 3}).Byte(
            entries);
    }
    Recipe& Entry(std::initializer_list<std::uint8_t> path, std::initializer_list<std::uint8_t> field, std::int32_t start,
                  std::int32_t end)
    {
        return Text(path).Text(field).Number(start).Number(end);
    }
    fuzztarget::Bytes bytes() const { return bytes_; }

private:
    fuzztarget::Bytes bytes_;
};

} // namespace

// A Text map joining two entries, a Long and a Double map with names the
// text must quote, and a map refused for its blank name before a good one.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    seeds.Add(Recipe().Map({0, 1}, 4, 7, 2).Entry({0, 14, 1}, {0}, 0, 9).Entry({1, 13, 2}, {1}, -1, -1).bytes());
    seeds.Add(Recipe()
                  .Map({0, 6, 1}, 1, 6, 1)
                  .Entry({0}, {7, 9, 7}, -1, -1)
                  .Map({8, 5, 10, 11}, 3, 0, 0)
                  .bytes());
    seeds.Add(Recipe().Map({3}, 4, 0, 0).Map({15, 12}, 5, 12, 1).Entry({0, 8, 1}, {0, 16, 1}, 2, 2).bytes());
    seeds.Words(Text::Characters, {L"\x10", L"\x7F\xFF\xFF\xFF", L"\xFF\xFF\xFF\xFF"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fieldmappingfuzzing;
    InstallClasses();
    try {
        Bytes bytes(data, size);
        auto built = NewMapping();
        for (int maps = 0; maps < 8 && !bytes.done(); ++maps) {
            const std::wstring name = bytes.text(true);
            auto output = NewField(name, bytes.next() % 17);
            auto edit = output.query<IFieldEdit>();
            VALUE_FUZZ_CHECK(edit->put_AliasName(BString(bytes.text(true)).get()) == S_OK);
            const std::uint8_t flags = bytes.next();
            VALUE_FUZZ_CHECK(edit->put_Editable(flags & 1 ? VARIANT_TRUE : VARIANT_FALSE) == S_OK);
            VALUE_FUZZ_CHECK(edit->put_IsNullable(flags & 2 ? VARIANT_TRUE : VARIANT_FALSE) == S_OK);
            VALUE_FUZZ_CHECK(edit->put_Required(flags & 4 ? VARIANT_TRUE : VARIANT_FALSE) == S_OK);
            VALUE_FUZZ_CHECK(edit->put_Length(bytes.number() & 0x7FFFFFFF) == S_OK);
            VALUE_FUZZ_CHECK(edit->put_Precision(bytes.next()) == S_OK);
            VALUE_FUZZ_CHECK(edit->put_Scale(bytes.next()) == S_OK);
            ComPtr<IGPFieldMap> map;
            VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPFieldMap, map) == S_OK);
            // A name that is blank is refused; the map is left out.
            if (FAILED(map->putref_OutputField(output.get())))
                continue;
            VALUE_FUZZ_CHECK(map->put_MergeRule(bytes.next() % 16) == S_OK);
            VALUE_FUZZ_CHECK(map->put_JoinDelimiter(BString(bytes.text(true)).get()) == S_OK);
            const int entries = bytes.next() % 4;
            for (int e = 0; e < entries; ++e) {
                auto table = NewTable(bytes.text(false));
                auto field = NewField(bytes.text(true), 1);
                const LONG start = bytes.number();
                const LONG end = bytes.number();
                // A Blob output takes no Long input.
                const HRESULT added = map->AddInputField(table.get(), field.get(), start, end);
                VALUE_FUZZ_CHECK(added == S_OK || added == kavo::kIncompatibleFieldType);
            }
            VALUE_FUZZ_CHECK(built->AddFieldMap(map.get()) == S_OK);
        }
        auto read = MappingOfText(TextOf(built.get()));
        VALUE_FUZZ_CHECK(ReadingsOf(read.get()) == ReadingsOf(built.get()));
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
