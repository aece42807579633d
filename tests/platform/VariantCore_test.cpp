/*
 * Puts a tag and a payload straight into a VARIANT, runs VariantClear or VariantCopy on it, then
 * reads back the tag, the pointer and a reference count. Ownership shows in two ways: a copied
 * text must have a new address, and a counting object on the stack records what was added and
 * released. Refused types and a forced allocation failure check what state a variant is left in
 * when a call fails.
 */
#include "com/com.h"
#include "oxbase/BString.h"

#include <gtest/gtest.h>

namespace {

// Counts references so a test sees what the variant calls do to them.
class Counted final : public IUnknown {
public:
    // The output is written before the check, so a refused request hands back null rather than a
    // stale pointer.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IUnknown::iid ? this : nullptr;
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    // Does not delete at zero, because the tests keep the object on the stack; one release too
    // many shows as a wrong count.
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    // Starts at 1 for the test's own reference, so a balanced run of calls ends at 1 again.
    int refs = 1;
};

TEST(VariantCore, ClearFreesTextAndReleasesInterfaces)
{
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"owned"); // freed by the clear; ASan reports a leak otherwise
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);

    Counted object;
    // This second reference is the one the variant owns; the clear takes the count from 2 back to
    // 1.
    object.AddRef();
    v.vt = VT_UNKNOWN;
    v.punkVal = &object;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(VariantCore, ClearOfAReferenceOwnsNothing)
{
    Counted object;
    IUnknown* held = &object;
    VARIANT v;
    VariantInit(&v);
    // With VT_BYREF the payload is the address of a pointer held elsewhere, so the clear must not
    // release what it leads to.
    v.vt = VT_UNKNOWN | VT_BYREF;
    v.byref = &held;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 1);
}

TEST(VariantCore, CopyIsDeep)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    // The null in the middle catches a copy that measures up to the terminator: it would keep one
    // character instead of three.
    const OLECHAR text[] = {L'a', L'\0', L'b'};
    source.bstrVal = SysAllocStringLen(text, 3);

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(BstrView(copy.bstrVal), BstrView(source.bstrVal));

    // Copying over a variant clears what it held first.
    Counted object;
    source.vt = VT_UNKNOWN;
    // The text must be freed before the next line, since punkVal shares its storage with bstrVal.
    // The source then borrows the object without adding a reference, and it is not cleared later;
    // only the copy counts, 1 to 2 and back.
    SysFreeString(source.bstrVal);
    source.punkVal = &object;
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.punkVal, &object);
    EXPECT_EQ(object.refs, 2);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(object.refs, 1);
}

TEST(VariantCore, CopiesScalarsAndItselfUnchanged)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_R8;
    source.dblVal = 2.5;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(copy.vt, VT_R8);
    EXPECT_EQ(copy.dblVal, 2.5);
    // Clearing the target first would wipe the source here, as both are the same variant.
    EXPECT_EQ(VariantCopy(&copy, &copy), S_OK);
    EXPECT_EQ(copy.dblVal, 2.5);
}

TEST(VariantCore, RefusesTypesItCannotHold)
{
    const VARTYPE bad[] = {VT_VARIANT, 15, 0x0FFF, VT_ARRAY | VT_I4, VT_BYREF | VT_EMPTY};
    for (const VARTYPE vt : bad) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(v.vt, vt) << "left unchanged";
        VARIANT copy;
        VariantInit(&copy);
        EXPECT_EQ(VariantCopy(&copy, &v), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(copy.vt, VT_EMPTY);
    }
}

TEST(VariantCore, CopyReportsOutOfMemoryAndLeavesTheTargetEmpty)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(L"text");
    VARIANT copy;
    VariantInit(&copy);
    // A tag other than VT_EMPTY, so the check below proves that the failed copy cleared its
    // target.
    copy.vt = VT_I4;
    SysAllocFailAfterForTests(0);
    const HRESULT hr = VariantCopy(&copy, &source);
    // Switched off before the checks, so that no later allocation fails by accident.
    SysAllocFailAfterForTests(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    VariantClear(&source);
}

} // namespace
