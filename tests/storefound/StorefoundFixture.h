// What the geodatabase core's tests share: a temporary folder, objects made
// by class identifier, fields built in a line, and GDAL to write fixtures
// the way other programs write them.
#pragma once

#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace storefound_test {

template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()), S_OK);
    return object;
}

struct FieldSpec {
    const wchar_t* name;
    LONG type;
    LONG length = 0;
};

ComPtr<IField> MakeField(const FieldSpec& spec);
ComPtr<IFields> MakeFields(std::initializer_list<FieldSpec> specs);

// A folder of its own for each test, removed afterwards.
class StorefoundTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::wstring Path(const std::wstring& name = L"") const;
    std::string Utf8Path(const std::string& name) const { return (folder_ / name).string(); }

    // The workspace a factory opens at a path (an in-memory workspace's
    // name); fails the test when it does not.
    ComPtr<IWorkspace> Open(REFCLSID factory, const std::wstring& path);
    // Makes a new workspace and opens it.
    ComPtr<IWorkspace> Make(REFCLSID factory, const std::wstring& name);

    std::filesystem::path folder_;
};

// Every value of every row of a search without filter, as text.
std::vector<std::vector<Variant>> ReadAll(ITable* table, IQueryFilter* filter = nullptr);

std::wstring NameOf(IField* field);

// Writes one row through the stand-in: the values go to the fields of those
// indexes.
void StoreRow(ITable* table, const std::vector<std::pair<LONG, Variant>>& values);

} // namespace storefound_test
