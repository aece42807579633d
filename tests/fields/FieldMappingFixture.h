// What the field mapping tests share: the mapping classes installed for a
// test with a utilities double that resolves a path to a table the test
// named (else to a table without fields), new fields and table elements,
// texts, field maps by position and stream copies.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "fields/FieldInfoFixture.h"
#include "fields/GPFieldMap.h"
#include "fields/GPFieldMapping.h"
#include "fields/GPFieldMappingType.h"
#include "platform/TestStreams.h"
#include "storefound/IField.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

namespace fieldmapping_test {

template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()));
    return object;
}

ComPtr<IField> NewField(const wchar_t* name, LONG type, LONG length = 0);
// A table element of the path (its last name the table's name) holding the
// fields.
ComPtr<IDEGdbTable7> NewTable(const std::wstring& path, std::initializer_list<ComPtr<IField>> fields);
std::wstring TextOf(IGPValue* value);
std::wstring TextOf(IGPFieldMapping* mapping);
// A copy of the mapping's field map at the index, and its output field.
ComPtr<IGPFieldMap> MapAt(IGPFieldMapping* mapping, LONG index);
ComPtr<IField> OutputOf(IGPFieldMap* map);
std::wstring NameOf(IField* field);
LONG CountOf(IGPFieldMapping* mapping);
LONG CountOf(IGPFieldMap* map);
// Saves at a document version (the bytes to *bytes) and loads into a new
// mapping.
ComPtr<IGPFieldMapping> StreamCopy(IGPFieldMapping* mapping, kavoTerrixVersion version,
                                   teststreams::Bytes* bytes = nullptr);
ComPtr<IArray> ArrayOf(std::initializer_list<IUnknown*> objects);

// The data path hooks every mapping test starts with: the table behind a
// value is the value itself.
kavo::testing::DataPathHooks BaseHooks();

class FieldMappingTest : public ::testing::Test {
protected:
    FieldMappingTest();
    void SetUp() override;
    void TearDown() override;

    ComPtr<IGPValue> Read(const std::wstring& text, HRESULT expected = S_OK);
    // The table a path resolves to while the test runs.
    void Know(const std::wstring& path, std::initializer_list<ComPtr<IField>> fields);

    fieldinfo_test::ScopedFieldClasses values_;
    // The mapping classes, for the life of the test.
    kavo::testing::ScopedClassList mappingClasses_;
    kavo::testing::ScopedUtilitiesDoubles doubles_;
    std::map<std::wstring, ComPtr<IDEGdbTable7>> tables_;
};

} // namespace fieldmapping_test
