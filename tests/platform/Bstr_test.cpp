/*
 * Pins down the memory layout that raw BSTR calls, the owning BString and BstrBuilder share: a
 * four-byte count of bytes right before the text, and a zero character right after it. The raw
 * calls are tested first and free their texts by hand, while later tests hand detached texts to
 * BString::attach, which frees them. Failure tests switch allocation off through one scope guard,
 * so whatever must exist beforehand is built before the guard. Out pointers often start as
 * non-null markers, to show that a call really wrote null.
 */
#include "com/BstrBuilder.h"
#include "com/com.h"
#include "oxbase/BString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Steps back four bytes from the text and copies the count out, so b must not be null. For "abc"
// the count is 3 * sizeof(OLECHAR): 6 with two-byte characters, 12 with four-byte ones.
std::uint32_t Prefix(BSTR b)
{
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(b) - 4, 4);
    return prefix;
}

// Turns BSTR allocation failures on for the scope.
struct FailingAllocations {
    // The argument is how many allocations may still succeed; with 0 the very next one fails.
    explicit FailingAllocations(int successes) { SysAllocFailAfterForTests(successes); }
    // Restores the fixed value -1, not the setting found on entry, so an inner guard would also
    // end an outer one.
    ~FailingAllocations() { SysAllocFailAfterForTests(-1); }
};

TEST(Bstr, PrefixHoldsTheByteLengthAndAZeroEndsTheText)
{
    BSTR b = SysAllocString(L"abc");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Prefix(b), 3 * sizeof(OLECHAR));
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 3 * sizeof(OLECHAR));
    EXPECT_EQ(b[3], L'\0');
    EXPECT_STREQ(b, L"abc");
    SysFreeString(b);
}

TEST(Bstr, LengthComesFromThePrefixSoEmbeddedZerosSurvive)
{
    // The array has no ending zero, so the zero expected at b[3] can only come from the allocation
    // itself.
    const OLECHAR text[] = {L'a', L'\0', L'b'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[1], L'\0');
    EXPECT_EQ(b[2], L'b');
    EXPECT_EQ(b[3], L'\0');
    EXPECT_EQ(BString(b, SysStringLen(b)).view(), std::wstring_view(text, 3));
    SysFreeString(b);
}

TEST(Bstr, NullTextWithALengthGivesZeroedCharacters)
{
    BSTR b = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 4u);
    // The bound includes index 4, the ending zero after the four characters.
    for (UINT i = 0; i <= 4; ++i)
        EXPECT_EQ(b[i], L'\0');
    SysFreeString(b);
}

TEST(Bstr, ByteLengthKeepsAnOddCountAndStillEndsInAZeroCharacter)
{
    BSTR b = SysAllocStringByteLen("hello", 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b), 5u);
    // The division drops the incomplete character: 5 bytes are 2 characters of two bytes, or 1 of
    // four.
    EXPECT_EQ(SysStringLen(b), 5 / sizeof(OLECHAR));
    EXPECT_EQ(std::memcmp(b, "hello", 5), 0);
    // A whole zero character follows the bytes within the allocation.
    const auto* bytes = reinterpret_cast<const unsigned char*>(b);
    // Rounds the 5 bytes up to whole characters. With four-byte characters end is 8 and the loop
    // checks bytes 5 to 11; with two-byte ones end is 6 and it checks 5 to 7.
    const std::size_t end = (5 + sizeof(OLECHAR) - 1) / sizeof(OLECHAR) * sizeof(OLECHAR);
    for (std::size_t i = 5; i < end + sizeof(OLECHAR); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    SysFreeString(b);
}

TEST(Bstr, NullIsEmptyAndFreeingItIsHarmless)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, ReallocCopiesEvenFromItsOwnText)
{
    BSTR b = SysAllocString(L"hello world");
    // The source lies inside the very text being replaced, so the old text must not be freed
    // before the new one is copied.
    ASSERT_TRUE(SysReAllocString(&b, b + 6));
    EXPECT_STREQ(b, L"world");
    ASSERT_TRUE(SysReAllocStringLen(&b, b, 3));
    EXPECT_EQ(BstrView(b), L"wor");
    SysFreeString(b);
}

TEST(Bstr, FailedReallocKeepsTheOldText)
{
    BSTR b = SysAllocString(L"kept");
    {
        FailingAllocations failing(0);
        EXPECT_FALSE(SysReAllocString(&b, L"other"));
    }
    // A failed call must leave both the pointer and its text alone, since b is still read and then
    // freed here.
    EXPECT_STREQ(b, L"kept");
    SysFreeString(b);
}

// Freed texts are reused on the thread that freed them: texts of every
// length, freed in another order than they were made and made again, and
// builders' texts of uneven room among them, each read back whole with its
// ending zero. The thread's kept texts go when it ends (the leak checker
// of the sanitized build sees any that stay).
TEST(Bstr, FreedTextsComeBackWholeAndGoWhenTheirThreadEnds)
{
    std::thread worker([] {
        // Cycles through 26 letters, so a text of 28 from 'A' ends in "YZAB" and a shifted or
        // short copy shows.
        const auto text = [](std::size_t length, wchar_t first) {
            std::wstring made(length, first);
            for (std::size_t i = 0; i < length; ++i)
                made[i] = static_cast<wchar_t>(first + i % 26);
            return made;
        };
        // Tests for null first, so a failed allocation reports a mismatch instead of being read.
        const auto whole = [](BSTR b, const std::wstring& expected) {
            return b && SysStringLen(b) == expected.size() && std::wstring(b, SysStringLen(b)) == expected &&
                   b[expected.size()] == L'\0';
        };
        for (int round = 0; round < 3; ++round) {
            std::vector<BSTR> made;
            for (std::size_t length = 0; length < 90; ++length) {
                // The case alternates by round, so characters left over from the round before
                // cannot pass for the new text.
                const std::wstring expected = text(length, round % 2 ? L'a' : L'A');
                made.push_back(SysAllocStringLen(expected.c_str(), static_cast<UINT>(length)));
                EXPECT_TRUE(whole(made.back(), expected)) << length;
                BstrBuilder built;
                // Reserves more than the text needs, 31 characters for a length of 10, so the
                // detached text's length differs from its room.
                built.reserve(length * 3 + 1);
                built += expected;
                BSTR detached = nullptr;
                ASSERT_EQ(S_OK, built.Detach(&detached));
                EXPECT_TRUE(whole(detached, expected)) << length;
                made.push_back(detached);
            }
            // Plain texts sit at even places and builders' texts at odd ones, so the plain ones
            // are all freed before the first of the others.
            for (std::size_t i = 0; i < made.size(); i += 2)
                SysFreeString(made[i]);
            for (std::size_t i = 1; i < made.size(); i += 2)
                SysFreeString(made[i]);
        }
    });
    worker.join();
}

TEST(BString, CopiesOwnAndHandOut)
{
    BString a(L"text");
    BString copy = a;
    EXPECT_NE(copy.get(), a.get());
    EXPECT_EQ(copy.view(), L"text");
    copy = BString(L"other");
    EXPECT_EQ(copy.view(), L"other");
    BSTR out = nullptr;
    ASSERT_EQ(a.copy_to(&out), S_OK);
    EXPECT_NE(out, a.get());
    EXPECT_STREQ(out, L"text");
    // Attaching takes the pointer over without a copy, so out needs no free of its own.
    BString taken = BString::attach(out);
    EXPECT_EQ(taken.get(), out);
    EXPECT_EQ(a.copy_to(nullptr), E_POINTER);
}

TEST(BString, NullStaysNullThroughCopies)
{
    const BString none(static_cast<const OLECHAR*>(nullptr));
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_STREQ(none.c_str(), L"");
    const BString copy = none;
    EXPECT_EQ(copy.get(), nullptr);
    wchar_t sentinel[1] = {};
    // The marker is a local array that must never be freed; it only shows that copy_to overwrites
    // out with null.
    BSTR out = sentinel;
    EXPECT_EQ(none.copy_to(&out), S_OK);
    EXPECT_EQ(out, nullptr);
}

TEST(BString, OutOfMemoryThrowsOrReports)
{
    // Built before the guard, because its own allocation would fail as well.
    const BString source(L"text");
    FailingAllocations failing(0);
    EXPECT_THROW(BString{L"x"}, std::bad_alloc);
    EXPECT_THROW(BString{source}, std::bad_alloc);
    EXPECT_THROW(BString(std::wstring_view(L"x")), std::bad_alloc);
    wchar_t sentinel[1] = {};
    BSTR out = sentinel;
    EXPECT_EQ(source.copy_to(&out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    // Set again because the call before left null, which would hide a CopyToBstr that writes
    // nothing.
    out = sentinel;
    EXPECT_EQ(CopyToBstr(L"x", &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
}

TEST(BString, CopyToBstrKeepsEmbeddedZerosAndGivesEmptyForEmpty)
{
    BSTR out = nullptr;
    // The count is given because a view made from the bare literal would end at the first zero.
    ASSERT_EQ(CopyToBstr(std::wstring_view(L"a\0b", 3), &out), S_OK);
    EXPECT_EQ(SysStringLen(out), 3u);
    SysFreeString(out);
    ASSERT_EQ(CopyToBstr({}, &out), S_OK);
    // An empty view gives a real BSTR of length 0, whereas copying out a null BString gives null.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(SysStringLen(out), 0u);
    SysFreeString(out);
    EXPECT_EQ(CopyToBstr(L"x", nullptr), E_POINTER);
}

} // namespace

TEST(BstrBuilder, BuildsInPlaceAndHandsOutABstrOfItsLength)
{
    BstrBuilder builder;
    builder.reserve(2);
    builder += L'a';
    builder += std::wstring_view(L"bc");
    builder.append(3, L'-'); // past the room reserved
    for (int i = 0; i < 1000; ++i)
        builder += L'x';
    builder.replace(0, 3, L"(longer)");
    EXPECT_EQ(builder.view().substr(0, 12), L"(longer)---x");
    builder.replace(1, 6, L"");
    EXPECT_EQ(builder.view().substr(0, 7), L"()---xx");
    // The text had 3 + 3 + 1000 = 1006 characters; the first replace added 5 and the second
    // removed 6.
    ASSERT_EQ(builder.size(), 1005u);

    // Borrowed, the text is a BSTR of its length while it stays the builder's.
    BSTR borrowed = builder.Borrow();
    EXPECT_EQ(SysStringLen(borrowed), 1005u);
    EXPECT_EQ(borrowed[1005], L'\0');

    BSTR out = nullptr;
    ASSERT_EQ(builder.Detach(&out), S_OK);
    // Owns the text from here on, so out stays readable until the test ends and is freed once.
    const BString held = BString::attach(out);
    EXPECT_EQ(Prefix(out), 1005u * sizeof(OLECHAR));
    EXPECT_EQ(out[1005], L'\0');
    EXPECT_EQ(held.view().substr(0, 7), L"()---xx");
    EXPECT_EQ(held.view().back(), L'x');
    // The builder starts over.
    EXPECT_TRUE(builder.empty());
    builder.assign(L"again");
    BSTR again = nullptr;
    ASSERT_EQ(builder.Detach(&again), S_OK);
    EXPECT_EQ(BString::attach(again).view(), L"again");
}

TEST(BstrBuilder, NothingBuiltIsTheEmptyTextAndRefusedRoomKeepsTheText)
{
    BstrBuilder builder;
    EXPECT_EQ(builder.Detach(nullptr), E_POINTER);
    BSTR out = nullptr;
    ASSERT_EQ(builder.Detach(&out), S_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(SysStringLen(out), 0u);
    SysFreeString(out);

    builder += L"kept";
    {
        FailingAllocations failing(0);
        // A million more characters cannot fit the room held for "kept", so the append has to
        // allocate and fails.
        EXPECT_THROW(builder.append(1u << 20, L'x'), std::bad_alloc);
    }
    EXPECT_EQ(builder.view(), L"kept");
    {
        FailingAllocations failing(0);
        BstrBuilder none;
        BSTR empty = reinterpret_cast<BSTR>(&builder);
        // Even a builder that never held text must allocate the empty BSTR it hands out, so this
        // can run out of memory.
        EXPECT_EQ(none.Detach(&empty), E_OUTOFMEMORY);
        EXPECT_EQ(empty, nullptr);
    }
}
