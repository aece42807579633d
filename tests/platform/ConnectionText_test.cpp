// The document model's text reader on connection texts: "NAME=VALUE" parts
// become a property set, the truth words VT_BOOL, anything else refused.
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A property as the test compares it: its type and its text or truth.
std::pair<VARTYPE, std::wstring> Property(IPropertySet* set, const wchar_t* name)
{
    Variant value;
    EXPECT_EQ(S_OK, set->GetProperty(BString(name).get(), value.put()));
    const VARIANT& held = value.get();
    if (held.vt == VT_BOOL)
        return {VT_BOOL, held.boolVal ? L"true" : L"false"};
    return {held.vt, held.vt == VT_BSTR ? std::wstring(BstrView(held.bstrVal)) : L""};
}

TEST(ConnectionText, PartsBecomePropertiesWithTruthWordsAsBooleans)
{
    ComPtr<IXmlTextSerializer> reader;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, reader));
    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, reader->ReadFromText(BString(L" ISVALID=TRUE; allow_batch = false ;;NAME= Main St ;EMPTY=;"
                                                 L"TEXT=TRUE1;ISVALID=False")
                                             .get(),
                                         0, 0, object.put()));
    auto set = object.query<IPropertySet>();
    ASSERT_NE(nullptr, set.get());
    LONG count = 0;
    EXPECT_EQ(S_OK, set->get_Count(&count));
    EXPECT_EQ(5, count);
    using P = std::pair<VARTYPE, std::wstring>;
    // A later part of a name replaces the earlier one.
    EXPECT_EQ((P{VT_BOOL, L"false"}), Property(set.get(), L"ISVALID"));
    EXPECT_EQ((P{VT_BOOL, L"false"}), Property(set.get(), L"ALLOW_BATCH"));
    EXPECT_EQ((P{VT_BSTR, L"Main St"}), Property(set.get(), L"NAME"));
    EXPECT_EQ((P{VT_BSTR, L""}), Property(set.get(), L"EMPTY"));
    EXPECT_EQ((P{VT_BSTR, L"TRUE1"}), Property(set.get(), L"TEXT"));
}

TEST(ConnectionText, TextsWithoutWholePartsAreRefused)
{
    ComPtr<IXmlTextSerializer> reader;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, reader));
    for (const wchar_t* text : {L"ISVALID", L"=TRUE", L"ISVALID=TRUE;ALLOW_BATCH", L" ; ;", L"  <ISVALID>TRUE</x>"}) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(E_INVALIDARG, reader->ReadFromText(BString(text).get(), 0, 0, object.put())) << text;
        EXPECT_EQ(nullptr, object.get());
    }
}

} // namespace
