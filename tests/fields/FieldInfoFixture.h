// What the field info tests share: the field classes installed for a test
// (with the value and domain classes they create), new field infos, entries
// as plain records, and the bytes of the stream form built by hand.
#pragma once

#include "com/com_ptr.h"
#include "platform/TestStreams.h"
#include "support/DomainClasses.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "veltraxis/IGPFieldInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace fieldinfo_test {

class ScopedFieldClasses {
public:
    ScopedFieldClasses();
    ScopedFieldClasses(const ScopedFieldClasses&) = delete;
    ScopedFieldClasses& operator=(const ScopedFieldClasses&) = delete;

private:
    kavo::testing::ScopedValueClasses values_;
    kavo::testing::ScopedDomainClasses domains_;
    kavo::testing::ScopedClassList fields_;
};

class FieldInfoTest : public ::testing::Test {
protected:
    ScopedFieldClasses classes_;
};

// One entry as the field info hands it out.
struct Entry {
    LONG index = -1;
    std::wstring fieldName;
    std::wstring newName;
    VARIANT_BOOL visible = VARIANT_TRUE;
    LONG splitRule = 0;

    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& entry);
};

ComPtr<IGPFieldInfo> NewFieldInfo();
// A field info holding the entries.
ComPtr<IGPFieldInfo> FieldInfoOf(const std::vector<Entry>& entries);
std::vector<Entry> EntriesOf(IGPFieldInfo* info);

// Little-endian pieces of a stream form.
void AppendShort(teststreams::Bytes& bytes, std::int16_t value);
void AppendLong(teststreams::Bytes& bytes, std::int32_t value);
void AppendText(teststreams::Bytes& bytes, std::u16string_view text);

} // namespace fieldinfo_test
