// The geoprocessing core's result of a process and the start time of a
// run's message.
#include "com/PlatformObject.h"
#include "com/locale.h"
#include "com/variant_convert.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GeoProcessorResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageTime, OnlyTheStartTimeFormOfARealDateReads)
{
    struct Case {
        const wchar_t* text;
        bool end;
        HRESULT status;
        WORD year, month, day, hour, minute, second;
    };
    // The flag chooses the label: the same "End Time" text reads with true and gives S_FALSE with
    // false. A one-digit day and a trailing line break are accepted, while a trailing letter,
    // missing seconds, hour 24 and 30 February are not.
    const Case cases[] = {
        {L"Start Time: Wed Jan 02 13:05:00 2019", false, S_OK, 2019, 1, 2, 13, 5, 0},
        {L"Start Time: Sun Dec 31 00:00:59 2023", false, S_OK, 2023, 12, 31, 0, 0, 59},
        {L"Start Time: Wed Jan 2 09:05:00 2019\r\n", false, S_OK, 2019, 1, 2, 9, 5, 0},
        {L"End Time: Wed Jan 02 13:05:00 2019", true, S_OK, 2019, 1, 2, 13, 5, 0},
        {L"End Time: Wed Jan 02 13:05:00 2019", false, S_FALSE, 0, 0, 0, 0, 0, 0},
        {L"Start Time: Thu Feb 30 10:00:00 2019", false, S_FALSE, 0, 0, 0, 0, 0, 0},
        {L"Start Time: Wed Jan 02 24:00:00 2019", false, S_FALSE, 0, 0, 0, 0, 0, 0},
        {L"Start Time: Wed Jan 02 13:05 2019", false, S_FALSE, 0, 0, 0, 0, 0, 0},
        {L"Start Time: Wed Jan 02 13:05:00 2019x", false, S_FALSE, 0, 0, 0, 0, 0, 0},
        {L"Succeeded", false, S_FALSE, 0, 0, 0, 0, 0, 0},
        {L"", false, S_FALSE, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Neither outcome may leave the -1 in place: a date overwrites it, and a refused text has
        // to write 0.
        DATE date = -1;
        EXPECT_EQ(c.status, GeoprocessingUtil::ExtractMessageTime(BString(c.text).get(), c.end, &date)) << c.text;
        if (c.status != S_OK) {
            EXPECT_EQ(0, date);
            // A DATE of 0 is itself a real day, 30 December 1899, so converting it would not give
            // the zeros of the refused rows.
            continue;
        }
        SYSTEMTIME time{};
        ASSERT_TRUE(VariantTimeToSystemTime(date, &time));
        // A DATE counts days as a double, so 59 seconds are 59/86400 of a day. Converting back
        // checks that no second is lost to rounding, and comparing vectors prints all six fields
        // when one differs.
        EXPECT_EQ((std::vector<WORD>{c.year, c.month, c.day, c.hour, c.minute, c.second}),
                  (std::vector<WORD>{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond}))
            << c.text;
    }
    EXPECT_EQ(E_POINTER, GeoprocessingUtil::ExtractMessageTime(BString(L"Start").get(), false, nullptr));
}

// A process with a name and, when it ran, its messages.
class Process final : public platform::PlatformObject<IMdProcess, IGPProcessDetails> {
public:
    // The comma expression clears the result before the status is returned, so the caller is not
    // left with an old pointer.
    HRESULT get_NameObject(IStringArray** names) override { return *names = nullptr, E_NOTIMPL; }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(L"Buffer", name); }
    HRESULT get_Processes(IArray** processes) override { return *processes = nullptr, S_FALSE; }

private:
    // Private, so that an instance on the stack or a delete from outside does not compile and the
    // object has to live on the heap under its reference count.
    ~Process() override = default;
};

TEST(GeoProcessorResult, APopulatedResultReportsItsProcessAndStatus)
{
    ComPtr<IGeoProcessorResult> result;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessorResult, result));
    BString name;
    ASSERT_EQ(S_OK, result->get_Name(name.put()));
    EXPECT_EQ(L"", name.view());
    auto process = ComPtr<IMdProcess>::attach(new Process());
    // A null process gives E_POINTER, while the null first argument is allowed, as the next call
    // succeeds with it.
    EXPECT_EQ(E_POINTER, GeoprocessingUtil::PopulateGPResult(nullptr, result.get(), nullptr, S_OK));
    // E_FAIL is the outcome of the run to be recorded, not the outcome of this call, which
    // succeeds. It comes back from get_Status below.
    ASSERT_EQ(S_OK, GeoprocessingUtil::PopulateGPResult(nullptr, result.get(), process.get(), E_FAIL));
    ASSERT_EQ(S_OK, result->get_Name(name.put()));
    EXPECT_EQ(L"Buffer", name.view());
    HRESULT status = S_OK;
    ASSERT_EQ(S_OK, QueryAs<IGPResultSetup>(result.get())->get_Status(&status));
    EXPECT_EQ(E_FAIL, status);
    ComPtr<IUnknown> ran;
    ASSERT_EQ(S_OK, QueryAs<IGPResultProcess>(result.get())->get_Process(ran.put()));
    // COM promises equal pointers for one object only when both are asked for IUnknown; other
    // interface pointers of the same object may differ.
    EXPECT_EQ(QueryAs<IUnknown>(process.get()).get(), QueryAs<IUnknown>(ran.get()).get());
    // A process without messages leaves the result's list empty.
    ComPtr<IGPMessages> messages;
    ASSERT_EQ(S_OK, result->get_Messages(messages.put()));
    LONG count = -1;
    EXPECT_EQ(S_OK, messages->get_Count(&count));
    EXPECT_EQ(0, count);
}

} // namespace
