/*
 * Checks arrays of the SAFEARRAY kind through their C calls: creation and bounds, locking, and who
 * owns the elements. Data is reached either directly, between SafeArrayAccessData and
 * SafeArrayUnaccessData, or element by element with copies going in and out. An array cannot be
 * destroyed while it is being accessed, whether directly or through a variant that holds it. The
 * ownership tests destroy the source before reading its copy, so a shared element would show.
 */
#include "com/bstr.h"
#include "com/safearray.h"
#include "com/unknown.h"

#include "com/variant.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeArrayTest, AVectorIsAccessedLockedAndDestroyed)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 3);
    ASSERT_TRUE(array);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(S_OK, SafeArrayGetVartype(array, &vt));
    EXPECT_EQ(VT_R8, vt);
    LONG lower = -1;
    LONG upper = -1;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(array, 1, &lower));
    EXPECT_EQ(S_OK, SafeArrayGetUBound(array, 1, &upper));
    EXPECT_EQ(0, lower);
    EXPECT_EQ(2, upper);
    // Dimensions count from 1, and a vector has only that one.
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetUBound(array, 2, &upper));

    void* data = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(array, &data));
    static_cast<double*>(data)[2] = 2.5;
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(array));
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));
    EXPECT_EQ(E_UNEXPECTED, SafeArrayUnlock(array));

    // A variant owns the array: copies are deep, clearing frees it.
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_ARRAY | VT_R8;
    // From here the variant owns the array, so it is freed by VariantClear and must not be
    // destroyed separately.
    held.parray = array;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(S_OK, VariantCopy(&copy, &held));
    EXPECT_NE(array, copy.parray);
    ASSERT_EQ(S_OK, SafeArrayAccessData(copy.parray, &data));
    EXPECT_EQ(2.5, static_cast<double*>(data)[2]);
    // Refused while the data is accessed. The variant keeps its array, which the next line still
    // has to release.
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, VariantClear(&copy));
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(copy.parray));
    EXPECT_EQ(S_OK, VariantClear(&copy));
    EXPECT_EQ(S_OK, VariantClear(&held));
    EXPECT_EQ(VT_EMPTY, held.vt);
}

TEST(SafeArrayTest, OnlyNumbersFlagsTextsObjectsAndVariantsAreHeld)
{
    EXPECT_FALSE(SafeArrayCreateVector(VT_DISPATCH, 0, 1));
    // The upper bound is lower + count - 1, so an empty vector starting at 5 ends at 4.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 5, 0);
    ASSERT_TRUE(empty);
    LONG upper = 0;
    EXPECT_EQ(S_OK, SafeArrayGetUBound(empty, 1, &upper));
    EXPECT_EQ(4, upper);
    EXPECT_EQ(S_OK, SafeArrayDestroy(empty));
    EXPECT_EQ(S_OK, SafeArrayDestroy(nullptr));
}

// Texts and variants are copied in and out, objects referenced; destroying
// the array and its copy frees what each holds.
TEST(SafeArrayTest, TextsAndObjectsAreOwnedByTheArray)
{
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 1, 2);
    ASSERT_TRUE(texts);
    BSTR given = SysAllocString(L"roads");
    LONG index = 2;
    EXPECT_EQ(S_OK, SafeArrayPutElement(texts, &index, &given));
    // Puts into the same slot again, so the text already there has to be replaced. The call takes
    // the address of the BSTR and copies the text, which lets the caller free its own below.
    EXPECT_EQ(S_OK, SafeArrayPutElement(texts, &index, &given));
    SysFreeString(given);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(S_OK, SafeArrayCopy(texts, &copy));
    EXPECT_EQ(S_OK, SafeArrayDestroy(texts));
    BSTR read = nullptr;
    EXPECT_EQ(S_OK, SafeArrayGetElement(copy, &index, &read));
    EXPECT_STREQ(L"roads", read);
    SysFreeString(read);
    index = 3;
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetElement(copy, &index, &read));
    EXPECT_EQ(S_OK, SafeArrayDestroy(copy));

    // Only counts references and never deletes itself, since it lives on the stack. It starts at 1
    // for this function; the array's reference makes 2, and destroying the array brings it back to
    // 1.
    struct Counted final : IUnknown {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        virtual ~Counted() = default;
        ULONG refs = 1;
    } object;
    SAFEARRAY* objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    ASSERT_TRUE(objects);
    IUnknown* unknown = &object;
    index = 0;
    EXPECT_EQ(S_OK, SafeArrayPutElement(objects, &index, &unknown));
    EXPECT_EQ(2u, object.refs);
    EXPECT_EQ(S_OK, SafeArrayDestroy(objects));
    EXPECT_EQ(1u, object.refs);

    // Variants are copied in and out, a text one's text with them.
    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_TRUE(variants);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"in");
    index = 1;
    EXPECT_EQ(S_OK, SafeArrayPutElement(variants, &index, &text));
    EXPECT_EQ(S_OK, SafeArrayPutElement(variants, &index, &text));
    VariantClear(&text);
    ASSERT_EQ(S_OK, SafeArrayCopy(variants, &copy));
    EXPECT_EQ(S_OK, SafeArrayDestroy(variants));
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(S_OK, SafeArrayGetElement(copy, &index, &out));
    ASSERT_EQ(VT_BSTR, out.vt);
    EXPECT_STREQ(L"in", out.bstrVal);
    VariantClear(&out);
    // Slot 0 was never filled, so its copy must come out as an empty variant.
    index = 0;
    EXPECT_EQ(S_OK, SafeArrayGetElement(copy, &index, &out));
    EXPECT_EQ(VT_EMPTY, out.vt);
    EXPECT_EQ(S_OK, SafeArrayDestroy(copy));
}

} // namespace
