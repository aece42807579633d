/*
 * Creates the resolver object by its class identifier and calls it through three interfaces, the
 * expression helper, the output service and the path mapper, with no variables set, so that texts
 * come back as they went in and values come back null. Result variables are mostly filled with a
 * wrong value before a call, so a pass shows that the callee really wrote them. A separate test
 * covers a static switch in FenwaCore, which has to be put back for the tests that run later in
 * the same process.
 */
#include "toolrunner/GPValueResolver.h"

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/FenwaCore.h"

#include <gtest/gtest.h>

namespace {

TEST(GPValueResolverTest, AValueWithoutVariablesStandsForItself)
{
    ComPtr<IGPValueExpressionHelper> resolver;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPValueResolver, resolver));
    // The address 0x1 is not dereferenced. It only differs from null, so the check below fails if
    // ResolveValue returns S_OK without writing its result.
    IGPValue* resolved = reinterpret_cast<IGPValue*>(0x1);
    EXPECT_EQ(S_OK, resolver->ResolveValue(nullptr, nullptr, &resolved));
    EXPECT_EQ(nullptr, resolved);
    EXPECT_EQ(E_POINTER, resolver->ResolveValue(nullptr, nullptr, nullptr));
}

// The output face of the same object: with no variables nothing is
// replaced, kept or mapped, texts stand as they are, and the names are the
// ones the expression face reads.
TEST(GPValueResolverTest, TheOutputFaceReplacesNothingAndKeepsNoText)
{
    ComPtr<IGPOutputService> output;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPValueResolver, output));
    ASSERT_TRUE(output);
    ComPtr<IGPValueExpressionHelper> helper;
    // Asking the output interface for the helper shows that one object carries both, which a
    // second OxCreateInstance would not show.
    ASSERT_EQ(S_OK, output->QueryInterface(IGPValueExpressionHelper::iid, helper.put_void()));

    // Two names stand between percent signs here, so the same text serves the calls that must
    // leave it alone and the one that lists names.
    BString text(L"%workspace%\\out_%n%");
    IGPValue* value = reinterpret_cast<IGPValue*>(0x1);
    EXPECT_EQ(S_OK, output->ResolveOutputValue(nullptr, nullptr, &value));
    EXPECT_EQ(nullptr, value);
    value = reinterpret_cast<IGPValue*>(0x1);
    EXPECT_EQ(S_OK, output->SubstituteValue(nullptr, 0, &value));
    EXPECT_EQ(nullptr, value);
    VARIANT_BOOL keep = VARIANT_TRUE;
    EXPECT_EQ(S_OK, output->KeepText(text.get(), nullptr, &keep));
    EXPECT_EQ(VARIANT_FALSE, keep);
    BString mapped;
    // S_FALSE says that nothing was mapped, but the text is still copied to the result, so the
    // output is filled in either case.
    EXPECT_EQ(S_FALSE, output->MapPathText(text.get(), nullptr, mapped.put()));
    EXPECT_EQ(text.str(), mapped.str());
    BString expanded;
    EXPECT_EQ(S_OK, output->ExpandText(text.get(), nullptr, expanded.put()));
    EXPECT_EQ(text.str(), expanded.str());
    BString resolved;
    EXPECT_EQ(S_OK, output->ResolveOutputText(text.get(), nullptr, -1, resolved.put()));
    EXPECT_EQ(text.str(), resolved.str());

    ComPtr<IStringArray> names;
    ASSERT_EQ(S_OK, output->GetInlineVariableNames(text.get(), names.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, names->get_Count(&count));
    ASSERT_EQ(2, count);
    BString second;
    // Elements count from zero: "workspace" is 0 and "n" is 1, listed without their percent signs.
    ASSERT_EQ(S_OK, names->get_Element(1, second.put()));
    EXPECT_EQ(L"n", second.str());

    EXPECT_EQ(E_POINTER, output->KeepText(nullptr, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, output->MapPathText(nullptr, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, output->ExpandText(nullptr, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, output->ResolveOutputText(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(E_POINTER, output->SubstituteValue(nullptr, 0, nullptr));
}

TEST(FenwaCoreTest, RunsAsTheNewerLineUnlessTold)
{
    EXPECT_TRUE(FenwaCore::IsRunningInVyn());
    FenwaCore::SetRunningInVynForTests(false);
    EXPECT_FALSE(FenwaCore::IsRunningInVyn());
    // Puts the default back, since the first check of this test and any later reader in the
    // process rely on it. The checks above are EXPECT, so this line runs even when one of them
    // fails.
    FenwaCore::SetRunningInVynForTests(true);
}

} // namespace

// The path face maps nothing, as the output face, and its own slot 31
// replaces text without regard to case.
TEST(GPValueResolverTest, ThePathFaceMapsNothingAndReplacesTextWithoutRegardToCase)
{
    ComPtr<IGPPathMapper> mapper;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPValueResolver, mapper));
    BString path(L"C:\\Data\\roads.shp"), mapped;
    EXPECT_EQ(S_FALSE, mapper->MapPath(path.get(), nullptr, mapped.put()));
    EXPECT_EQ(path.str(), mapped.str());
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(S_OK, mapper->IsMappedPath(path.get(), nullptr, &flag));
    EXPECT_EQ(VARIANT_FALSE, flag);

    struct Row {
        const wchar_t *text, *find, *replacement, *replaced;
    };
    // Matches are taken from the left without overlap: in "aaa" the first two letters become "b"
    // and the third stays, giving "ba". An empty search text changes nothing, and an empty
    // replacement deletes the match. The last row needs case folding beyond ASCII.
    const Row rows[] = {
        {L"C:\\DATA\\a\\data\\b", L"data", L"x", L"C:\\x\\a\\x\\b"},
        {L"abc", L"", L"x", L"abc"},
        {L"aaa", L"aa", L"b", L"ba"},
        {L"\u00c4rger", L"\u00e4r", L"", L"ger"},
    };
    for (const Row& row : rows) {
        BString text(row.text), find(row.find), replacement(row.replacement), replaced;
        EXPECT_EQ(S_OK, mapper->ReplaceTextNoCase(text.get(), find.get(), replacement.get(), replaced.put()));
        EXPECT_EQ(row.replaced, replaced.str()) << row.text;
    }
    EXPECT_EQ(E_POINTER, mapper->ReplaceTextNoCase(path.get(), path.get(), path.get(), nullptr));
}
