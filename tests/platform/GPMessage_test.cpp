// The platform's message object, its message list and the numbered texts.
#include "com/com.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests how message objects and message lists report severity, code and text. NewMessage and
// NewList create the objects by class identifier, and Read collects what a message reports into
// one Reading. Since a list also answers as a single message, Read serves for both, and the list
// test compares the list's own Reading before and after its members change.
ComPtr<IGPMessage> NewMessage()
{
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
    return message;
}

ComPtr<IGPMessages> NewList()
{
    ComPtr<IGPMessages> list;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, list));
    return list;
}

struct Reading {
    LONG type = -1;
    LONG code = -1;
    std::wstring description;
    // 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so a getter that leaves the flag
    // unwritten fails a comparison with either.
    VARIANT_BOOL error = 1;
    VARIANT_BOOL informational = 1;
};

Reading Read(IGPMessage* message)
{
    Reading r;
    BString description;
    EXPECT_EQ(S_OK, message->get_Type(&r.type));
    EXPECT_EQ(S_OK, message->get_ErrorCode(&r.code));
    EXPECT_EQ(S_OK, message->get_Description(description.put()));
    EXPECT_EQ(S_OK, message->IsError(&r.error));
    EXPECT_EQ(S_OK, message->IsInformational(&r.informational));
    VARIANT_BOOL hasErrors = 1;
    EXPECT_EQ(S_OK, message->get_HasErrors(&hasErrors));
    // Checked here so that each message or list a test reads has to give the same answer to both
    // ways of asking for errors.
    EXPECT_EQ(r.error, hasErrors);
    r.description = description.str();
    return r;
}

TEST(GPMessageTest, ANewMessageReportsNoProblem)
{
    auto message = NewMessage();
    ASSERT_TRUE(message);
    EXPECT_TRUE(QueryAs<IGPMessageCode>(message.get()));
    const Reading r = Read(message.get());
    EXPECT_EQ(GPMessageTypeInformative, r.type);
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(L"", r.description);
    EXPECT_EQ(VARIANT_FALSE, r.error);
    EXPECT_EQ(VARIANT_TRUE, r.informational);
}

TEST(GPMessageTest, NumberedCodesTakeTheirTextsAndArguments)
{
    struct Case {
        LONG code;
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* expected;
    };
    // A known code puts the argument into its text, and 800 shows the text closing up when there
    // is none. An unknown code falls back to its number with the arguments joined by a comma; a
    // missing first one still keeps its place, giving "Message 999: , two".
    const Case cases[] = {
        {828, nullptr, nullptr, L"The value is not a number."},
        {3911, L"Double | Text", nullptr, L"The field type is not one of Double | Text."},
        {3913, L"Shape", nullptr, L"The field is one of the excluded fields Shape."},
        {3917, L"Polygon", nullptr, L"The geometry type is not one of Polygon."},
        {888, L"Key Value", nullptr, L"The value is not a valid Key Value."},
        {808, nullptr, nullptr, L"The dataset does not meet the dataset requirements of the parameter."},
        {800, L"A | B", nullptr, L"The value is not a member of the list A | B."},
        {800, nullptr, nullptr, L"The value is not a member of the list."},
        {123456, nullptr, nullptr, L"Message 123456"},
        {999, L"one", nullptr, L"Message 999: one"},
        {999, L"one", L"two", L"Message 999: one, two"},
        {999, nullptr, L"two", L"Message 999: , two"},
    };
    for (const auto& c : cases) {
        auto message = NewMessage();
        auto code = QueryAs<IGPMessageCode>(message.get());
        BString first = c.first ? BString(c.first) : BString();
        BString second = c.second ? BString(c.second) : BString();
        // The arguments present pick the setter; a second argument without a first still takes the
        // two-argument call.
        if (!c.first && !c.second)
            ASSERT_EQ(S_OK, code->SetCode(GPMessageTypeError, c.code));
        else if (!c.second)
            ASSERT_EQ(S_OK, code->SetCodeWithArgument(GPMessageTypeError, c.code, first.get()));
        else
            ASSERT_EQ(S_OK, code->SetCodeWithArguments(GPMessageTypeError, c.code, first.get(), second.get()));
        const Reading r = Read(message.get());
        EXPECT_EQ(GPMessageTypeError, r.type);
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ(c.expected, r.description) << c.code;
        EXPECT_EQ(VARIANT_TRUE, r.error);
        EXPECT_EQ(VARIANT_FALSE, r.informational);
    }
}

// Every number the library's classes raise through the message object has
// a text of its own, not the generic one.
TEST(GPMessageTest, EveryNumberTheLibraryRaisesHasItsText)
{
    // Kept by hand: a number that the library starts to raise is covered only after it is added
    // here.
    const LONG raised[] = {309, 793, 794, 795, 796, 797, 798, 799, 800, 801, 803, 804, 805, 806, 808, 809, 811,
                           812, 813, 814, 815, 817, 818, 821, 823, 826, 827, 828, 829, 831, 832, 833, 834, 835,
                           836, 837, 838, 854, 888, 891, 892, 893, 1665, 1666, 3911, 3913, 3914, 3915, 3916, 3917,
                           3918};
    for (const LONG number : raised) {
        auto message = NewMessage();
        ASSERT_EQ(S_OK, QueryAs<IGPMessageCode>(message.get())->SetCode(GPMessageTypeError, number));
        const std::wstring text = Read(message.get()).description;
        EXPECT_FALSE(text.empty()) << number;
        // A backward search from position 0 can match only at the start, so this is a starts-with
        // test; the word may still occur later in the text.
        EXPECT_NE(0u, text.rfind(L"Message ", 0)) << number;
    }
}

TEST(GPMessageTest, TypesSetDirectly)
{
    auto message = NewMessage();
    message->put_Type(GPMessageTypeWarning);
    message->put_ErrorCode(7);
    message->put_Description(BString(L"careful").get());
    const Reading r = Read(message.get());
    EXPECT_EQ(7, r.code);
    EXPECT_EQ(L"careful", r.description);
    // A warning stands between the two other types: it is neither an error nor informational.
    EXPECT_EQ(VARIANT_FALSE, r.error);
    EXPECT_EQ(VARIANT_FALSE, r.informational);
}

TEST(GPMessageListTest, KeepsMessagesInOrderAndReportsTheMostSevere)
{
    auto list = NewList();
    auto asMessage = QueryAs<IGPMessage>(list.get());
    ASSERT_TRUE(asMessage);
    Reading r = Read(asMessage.get());
    EXPECT_EQ(GPMessageTypeInformative, r.type);
    EXPECT_EQ(VARIANT_TRUE, r.informational);

    auto error = NewMessage();
    QueryAs<IGPMessageCode>(error.get())->SetCode(GPMessageTypeError, 828);
    ASSERT_EQ(S_OK, list->AddMessage(BString(L"note").get()));
    ASSERT_EQ(S_OK, list->AddWarning(BString(L"warning").get()));
    ASSERT_EQ(S_OK, list->Add(error.get()));
    ASSERT_EQ(S_OK, list->AddError(834, BString(L"second error").get()));

    LONG count = 0;
    list->get_Count(&count);
    EXPECT_EQ(4, count);
    ComPtr<IGPMessage> third;
    ASSERT_EQ(S_OK, list->GetMessage(2, third.put()));
    EXPECT_EQ(error, third);
    ComPtr<IGPMessage> first;
    ASSERT_EQ(S_OK, list->GetMessage(0, first.put()));
    EXPECT_EQ(L"note", Read(first.get()).description);

    r = Read(asMessage.get());
    EXPECT_EQ(GPMessageTypeError, r.type);
    EXPECT_EQ(828, r.code); // the first member of the highest type
    EXPECT_EQ(L"The value is not a number.", r.description);
    EXPECT_EQ(VARIANT_TRUE, r.error);
    EXPECT_EQ(VARIANT_FALSE, r.informational);
    // The list's type follows from its members, so it cannot be set.
    EXPECT_EQ(E_NOTIMPL, asMessage->put_Type(0));

    // Leaves note, warning, note: the 828 error gives way to the first message, now held twice,
    // and removing index 3 drops the 834 error, so the warning is the most severe.
    ASSERT_EQ(S_OK, list->Replace(2, first.get()));
    ASSERT_EQ(S_OK, list->Remove(3));
    r = Read(asMessage.get());
    EXPECT_EQ(GPMessageTypeWarning, r.type);
    EXPECT_EQ(VARIANT_FALSE, r.error);

    // Three members remain, so 3 is one past the last index; the failed call also leaves third
    // without the message it held.
    EXPECT_EQ(E_INVALIDARG, list->GetMessage(3, third.put()));
    EXPECT_FALSE(third);
    EXPECT_EQ(E_INVALIDARG, list->Remove(-1));
    EXPECT_EQ(E_POINTER, list->Add(nullptr));
    // As a member of itself the list would hold a reference to itself and meet itself when asking
    // its members for their types.
    EXPECT_EQ(E_INVALIDARG, list->Add(asMessage.get())); // not into itself
    ASSERT_EQ(S_OK, list->RemoveAll());
    list->get_Count(&count);
    EXPECT_EQ(0, count);
}

} // namespace
