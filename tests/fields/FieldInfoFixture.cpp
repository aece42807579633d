/*
 * Turns plain entry records into field infos and back, so that tests can compare whole lists with
 * == and get readable failures. It also builds expected stream bytes by hand; each append function
 * adds to the end of the caller's buffer, so the order of calls is the layout. A
 * ScopedFieldClasses should be alive before a field info is created, since creation goes through
 * the class id.
 */
#include "fields/FieldInfoFixture.h"

#include "elemfound/XmlSerialize.h"
#include "fields/GPFieldInfo.h"
#include "fields/GPFieldInfoDomain.h"
#include "fields/GPFieldInfoProperty.h"
#include "oxbase/BString.h"

namespace fieldinfo_test {
namespace {

const kavo::testing::ListedClass kClasses[] = {
    kavo::testing::Listed<kavo::GPFieldInfo>(),
    kavo::testing::Listed<kavo::GPFieldInfoType>(false),
    kavo::testing::Listed<kavo::GPFieldInfoProperty>(),
    kavo::testing::Listed<kavo::GPFieldInfoDomain>(),
};

// Cuts each character to one byte, so only ASCII survives; use it for messages, not for comparing.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

} // namespace

ScopedFieldClasses::ScopedFieldClasses() : fields_(kClasses) {}

// Visibility prints as a number, so VARIANT_TRUE shows as -1.
std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "{" << entry.index << ", \"" << Narrow(entry.fieldName) << "\", \"" << Narrow(entry.newName)
               << "\", " << entry.visible << ", " << entry.splitRule << "}";
}

ComPtr<IGPFieldInfo> NewFieldInfo()
{
    ComPtr<IGPFieldInfo> info;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_GPFieldInfo, nullptr, CLSCTX_INPROC_SERVER, IGPFieldInfo::iid,
                                     info.put_void()));
    return info;
}

ComPtr<IGPFieldInfo> FieldInfoOf(const std::vector<Entry>& entries)
{
    auto info = NewFieldInfo();
    // Entries take the vector's order; entry.index is stored data, not the position.
    for (const Entry& entry : entries)
        EXPECT_EQ(S_OK, info->AddField(entry.index, BString(entry.fieldName).get(), BString(entry.newName).get(),
                                       entry.visible, entry.splitRule));
    return info;
}

std::vector<Entry> EntriesOf(IGPFieldInfo* info)
{
    std::vector<Entry> entries;
    LONG count = 0;
    EXPECT_EQ(S_OK, info->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        Entry entry;
        // Declared inside the loop so each put() gets an empty string.
        BString fieldName;
        BString newName;
        EXPECT_EQ(S_OK, info->get_FieldIndex(i, &entry.index));
        EXPECT_EQ(S_OK, info->get_FieldName(i, fieldName.put()));
        EXPECT_EQ(S_OK, info->get_NewFieldName(i, newName.put()));
        EXPECT_EQ(S_OK, info->get_Visible(i, &entry.visible));
        EXPECT_EQ(S_OK, info->get_SplitRule(i, &entry.splitRule));
        entry.fieldName = fieldName.str();
        entry.newName = newName.str();
        entries.push_back(std::move(entry));
    }
    return entries;
}

void AppendShort(teststreams::Bytes& bytes, std::int16_t value)
{
    // Made unsigned before shifting: -2 becomes FE FF.
    const auto bits = static_cast<std::uint16_t>(value);
    bytes.push_back(static_cast<unsigned char>(bits & 0xFF));
    bytes.push_back(static_cast<unsigned char>(bits >> 8));
}

void AppendLong(teststreams::Bytes& bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>((bits >> shift) & 0xFF));
}

void AppendText(teststreams::Bytes& bytes, std::u16string_view text)
{
    // The prefix counts UTF-16 units, not bytes, and no terminator follows: "ab" gives 02 00 00 00
    // 61 00 62 00.
    AppendLong(bytes, static_cast<std::int32_t>(text.size()));
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
}

} // namespace fieldinfo_test
