// The INFO name converter and the browse filter object.
#include "catalogui/GxDomainFilter.h"
#include "elemfound/InfoNameConverter.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPDomain.h"

#include <gtest/gtest.h>

namespace {

TEST(InfoNameConverterTest, NamesCodesBothWaysAndRefusesWhatItDoesNotKnow)
{
    ComPtr<IInfoNameConverter> converter;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_InfoNameConverter, converter));
    using Name = HRESULT (IInfoNameConverter::*)(LONG, BSTR*);
    using Code = HRESULT (IInfoNameConverter::*)(BSTR, LONG*);
    // Each row pairs the two directions of one conversion as member pointers, so the same checks
    // run on feature class types and item types. The last text differs from the official name in
    // case alone.
    const struct {
        Name name;
        Code code;
        LONG value;
        const wchar_t* text;
        const wchar_t* otherCase;
    } cases[] = {
        {&IInfoNameConverter::CoverageFeatureClassTypeName, &IInfoNameConverter::CoverageFeatureClassTypeFromName, 1,
         L"Point", L"POINT"},
        {&IInfoNameConverter::CoverageFeatureClassTypeName, &IInfoNameConverter::CoverageFeatureClassTypeFromName, 3,
         L"Polygon", L"polygon"},
        {&IInfoNameConverter::ItemTypeName, &IInfoNameConverter::ItemTypeFromName, 2, L"Character", L"character"},
        {&IInfoNameConverter::ItemTypeName, &IInfoNameConverter::ItemTypeFromName, 4, L"Number", L"NUMBER"},
    };
    for (const auto& c : cases) {
        BString name;
        ASSERT_EQ(S_OK, (converter.get()->*c.name)(c.value, name.put()));
        // Naming a code gives the exact spelling of the table, while the way back, next, accepts
        // another case.
        EXPECT_EQ(c.text, name.str());
        LONG code = 0;
        ASSERT_EQ(S_OK, (converter.get()->*c.code)(BString(c.otherCase).get(), &code));
        EXPECT_EQ(c.value, code);

        // The string still holds the name from the call above, so this also checks that a refused
        // code empties it.
        EXPECT_EQ(E_INVALIDARG, (converter.get()->*c.name)(99, name.put()));
        EXPECT_FALSE(name.get());
        // Digits are not read as a code, and "Points" shows that a known name with something after
        // it does not match.
        for (const wchar_t* unknown : {L"", L"7", L"Points"}) {
            EXPECT_EQ(E_INVALIDARG, (converter.get()->*c.code)(BString(unknown).get(), &code)) << unknown;
            // On the first pass code still holds the value found above, never 0 in this table, so
            // the refusal must have cleared it.
            EXPECT_EQ(0, code);
        }
        EXPECT_EQ(E_POINTER, (converter.get()->*c.code)(BString(c.text).get(), nullptr));
        EXPECT_EQ(E_POINTER, (converter.get()->*c.name)(c.value, nullptr));
    }
}

TEST(GxDomainFilterTest, KeepsItsTextsAndDomains)
{
    ComPtr<IGxDomainFilter> filter;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GxDomainFilter, filter));
    BString text;
    // A new filter answers with an empty name and S_OK, not with an error.
    ASSERT_EQ(S_OK, filter->get_Name(text.put()));
    EXPECT_EQ(L"", text.str());
    ASSERT_EQ(S_OK, filter->put_Name(BString(L"Coverage").get()));
    ASSERT_EQ(S_OK, filter->put_Description(BString(L"Coverages").get()));
    // Both texts are set before either is read back, so a name and description kept in one place
    // would show.
    ASSERT_EQ(S_OK, filter->get_Name(text.put()));
    EXPECT_EQ(L"Coverage", text.str());
    ASSERT_EQ(S_OK, filter->get_Description(text.put()));
    EXPECT_EQ(L"Coverages", text.str());
    ComPtr<IGPDomain> domain;
    // A domain that was not set is a success with a null pointer, whereas a null place for the
    // result is E_POINTER.
    ASSERT_EQ(S_OK, filter->get_ObjectDomain(domain.put()));
    EXPECT_FALSE(domain);
    EXPECT_EQ(E_POINTER, filter->get_ContainerDomain(nullptr));
}

} // namespace
