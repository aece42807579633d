/*
 * Converts GUIDs to braced text and back, and compares COM objects by identity. One sample made by
 * MakeGuid is written by StringFromGUID2 and read by CLSIDFromString, so a wrong byte order in one
 * of them shows against the others. A small class with two interfaces then gives one object two
 * addresses, which IsSameObject has to recognise as one.
 */
#include "com/com.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr GUID kSample = MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");

std::wstring Text(const GUID& g)
{
    // The text takes 38 characters, 32 digits, four hyphens and two braces, and the terminator
    // makes 39. The returned 38 leaves the terminator out.
    wchar_t buffer[39];
    EXPECT_EQ(StringFromGUID2(g, buffer, 39), 38);
    return buffer;
}

TEST(Guid, TextIsBracedUpperCaseInPublishedOrder)
{
    EXPECT_EQ(Text(kSample), L"{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");
    EXPECT_EQ(Text(MakeGuid("{0002e005-0000-0000-c000-000000000046}")), L"{0002E005-0000-0000-C000-000000000046}");
    EXPECT_EQ(Text(GUID_NULL), L"{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, TextNeedsRoomForTheTerminator)
{
    wchar_t buffer[39] = {L'x'};
    // Room for 38 would hold the text but not its terminator, so 0 is returned and the first
    // character stays as it was.
    EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
    EXPECT_EQ(buffer[0], L'x');
    EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
}

TEST(Guid, ParsesWhatItWritesInEitherCase)
{
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(Text(kSample).c_str(), &parsed), S_OK);
    EXPECT_EQ(parsed, kSample);
    ASSERT_EQ(CLSIDFromString(L"{66e9d559-5e0e-45b4-ada8-d7c207ba6b49}", &parsed), S_OK);
    EXPECT_EQ(parsed, kSample);
}

TEST(Guid, RefusesMalformedText)
{
    // The "+", the "G" and the shifted hyphen keep the full length of 38, so a check of the length
    // alone would let them through.
    const wchar_t* const cases[] = {
        L"",
        L"66E9D559-5E0E-45B4-ADA8-D7C207BA6B49",
        L"{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49",
        L"{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}x",
        L"{66E9D559-5E0E-45B4-ADA8-D7C207BA6B4}",
        L"{66E9D559+5E0E-45B4-ADA8-D7C207BA6B49}",
        L"{66E9D55G-5E0E-45B4-ADA8-D7C207BA6B49}",
        L"{66E9D559-5E0E-45B4-ADA8D-7C207BA6B49}",
    };
    for (const wchar_t* text : cases) {
        CLSID parsed = kSample;
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING) << text;
        EXPECT_EQ(parsed, kSample) << "left untouched: " << text;
    }
    EXPECT_EQ(CLSIDFromString(L"{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}", nullptr), E_POINTER);
}

TEST(Guid, NullTextIsTheNullIdentifier)
{
    CLSID parsed = kSample;
    // Null succeeds here, although an empty text is refused above.
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);
    EXPECT_EQ(parsed, GUID_NULL);
}

// An object with two interfaces whose IUnknown is the first.
struct IFirst : IUnknown {
    static constexpr IID iid = MakeGuid("{A0000000-0000-0000-0000-000000000001}");

protected:
    ~IFirst() = default;
};
struct ISecond : IUnknown {
    static constexpr IID iid = MakeGuid("{A0000000-0000-0000-0000-000000000002}");

protected:
    ~ISecond() = default;
};

class TwoFaced final : public IFirst, public ISecond {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The class contains IUnknown twice, once per interface. It must answer with the same one
        // each time, because identity is decided by comparing that pointer.
        if (riid == IUnknown::iid || riid == IFirst::iid)
            *ppv = static_cast<IFirst*>(this);
        else if (riid == ISecond::iid)
            *ppv = static_cast<ISecond*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    // Only counts and does not delete, since the objects of the test live on the stack.
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    int refs = 1;
};

TEST(Guid, SameObjectComparesIdentities)
{
    TwoFaced one;
    TwoFaced other;
    IUnknown* first = static_cast<IFirst*>(&one);
    IUnknown* second = static_cast<ISecond*>(&one);
    // Without two different addresses the next check would pass on a plain pointer comparison and
    // prove nothing.
    ASSERT_NE(static_cast<void*>(first), static_cast<void*>(second));
    EXPECT_TRUE(IsSameObject(first, second));
    EXPECT_FALSE(IsSameObject(first, static_cast<IFirst*>(&other)));
    EXPECT_FALSE(IsSameObject(first, nullptr));
    EXPECT_TRUE(IsSameObject(nullptr, nullptr));
    EXPECT_EQ(one.refs, 1) << "no reference is kept";
}

} // namespace
