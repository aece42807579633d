/*
 * Checks the error object that a thread can carry: the texts it is made with, and the slot that
 * SetErrorInfo fills and GetErrorInfo empties. The tests use the slot of the thread they run on,
 * so each one that fills it also takes the object out or clears it before it ends.
 */
#include "com/com.h"
#include "oxbase/BString.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

ComPtr<IErrorInfo> Make(const wchar_t* source, const wchar_t* description)
{
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(CreateErrorInfoObject(source, description, info.put()), S_OK);
    return info;
}

TEST(ErrorInfo, ObjectTellsItsTexts)
{
    const ComPtr<IErrorInfo> info = Make(L"Source", L"What went wrong");
    BString text;
    ASSERT_EQ(info->GetSource(text.put()), S_OK);
    EXPECT_EQ(text.view(), L"Source");
    ASSERT_EQ(info->GetDescription(text.put()), S_OK);
    EXPECT_EQ(text.view(), L"What went wrong");
    ASSERT_EQ(info->GetHelpFile(text.put()), S_OK);
    EXPECT_TRUE(text.empty());
    // The GUID and, below, the help context start with other values, so the checks show that the
    // calls write GUID_NULL and 0.
    GUID guid = IErrorInfo::iid;
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, GUID_NULL);
    DWORD context = 9;
    ASSERT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 0u);
    EXPECT_EQ(info->GetSource(nullptr), E_POINTER);
}

TEST(ErrorInfo, GetHandsTheThreadsObjectOutAndClearsIt)
{
    const ComPtr<IErrorInfo> info = Make(L"s", L"d");
    ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
    ComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
    EXPECT_EQ(got, info);
    // The first call took the object out of the slot, so the second finds nothing and got ends up
    // null, although it held the object before.
    EXPECT_EQ(GetErrorInfo(0, got.put()), S_FALSE);
    EXPECT_FALSE(got);
}

TEST(ErrorInfo, EachThreadHasItsOwn)
{
    const ComPtr<IErrorInfo> info = Make(L"s", L"d");
    ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
    // Starts after this thread has set its object, so S_FALSE inside shows that the object is not
    // seen from another thread.
    std::thread other([] {
        ComPtr<IErrorInfo> got;
        EXPECT_EQ(GetErrorInfo(0, got.put()), S_FALSE);
        // Left set when the thread ends: the thread's slot releases it.
        ASSERT_EQ(SetErrorInfo(0, Make(L"other", L"thread").get()), S_OK);
    });
    // Joining first makes sure the other thread has set its own object before this thread looks at
    // its slot again.
    other.join();
    ComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
    EXPECT_EQ(got, info);
}

TEST(ErrorInfo, SettingNullClears)
{
    ASSERT_EQ(SetErrorInfo(0, Make(L"s", L"d").get()), S_OK);
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    ComPtr<IErrorInfo> got;
    EXPECT_EQ(GetErrorInfo(0, got.put()), S_FALSE);
    // The first argument must be 0, even when the call would just clear the slot.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
}

} // namespace
