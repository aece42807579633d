// The geoprocessing core library's support object, the enumeration name
// converter and the message list filled with message objects.
#include "toolrunner/GPCoreUtility.h"

#include "com/com.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/Slots.h"
#include "toolrunner/EnumNameConverter.h"
#include "toolrunner/GPMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kavo::testing::SlotOf;

// Drives the library's objects through their interfaces and compares the returned statuses with
// what the out parameters hold. MakeMessage sends one status and code through the support object
// and returns a Made with the call's result and what the new message reports. The -1 defaults let
// a test tell a getter that wrote nothing from one that reported 0. Each test creates its own
// objects, so the tests do not depend on their order.
struct Made {
    HRESULT hr;
    LONG type = -1;
    LONG code = -1;
};

Made MakeMessage(HRESULT status, LONG code)
{
    ComPtr<IGPCoreUtility> utility;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPCoreUtility, utility));
    ComPtr<IGPMessage> message;
    Made made{utility->MakeDomainMessage(status, code, message.put())};
    EXPECT_TRUE(message);
    if (message) {
        message->get_Type(&made.type);
        message->get_ErrorCode(&made.code);
    }
    return made;
}

TEST(GPCoreUtilityTest, MakesTheMessageOfAnOutcome)
{
    const Made accepted = MakeMessage(S_OK, 0);
    EXPECT_EQ(S_OK, accepted.hr);
    EXPECT_EQ(0, accepted.type);
    EXPECT_EQ(0, accepted.code);

    const Made outside = MakeMessage(E_FAIL, 892);
    EXPECT_EQ(S_FALSE, outside.hr);
    EXPECT_EQ(100, outside.type);
    EXPECT_EQ(892, outside.code);

    // A failing status with code 0 comes back unchanged, while E_FAIL with code 892 above came
    // back as S_FALSE; both messages have type 100.
    const Made failed = MakeMessage(E_INVALIDARG, 0);
    EXPECT_EQ(E_INVALIDARG, failed.hr);
    EXPECT_EQ(100, failed.type);
    EXPECT_EQ(0, failed.code);

    ComPtr<IGPCoreUtility> utility;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_RasterService, utility));
    EXPECT_EQ(E_POINTER, utility->MakeResultMessage(S_OK, 0, nullptr));
    // The platform here names no layers or datasets.
    ComPtr<IUnknown> object;
    // S_FALSE passes the SUCCEEDED test, so a caller has to look at the object as well as the
    // status.
    EXPECT_EQ(S_FALSE, utility->ResolveName(BString(L"roads").get(), object.put()));
    EXPECT_FALSE(object);
    EXPECT_EQ(E_POINTER, utility->ResolveName(BString(L"roads").get(), nullptr));
}

TEST(GPCoreUtilityTest, OperationsStandAtTheirSlots)
{
    // A compiled caller finds a method by its place in the vtable, so adding, removing or moving a
    // declaration would shift the later ones without a compile error.
    EXPECT_EQ(3u, SlotOf(&IGPCoreUtility::IsRasterDataset));
    EXPECT_EQ(15u, SlotOf(&IGPCoreUtility::GetTableDataElement));
    EXPECT_EQ(26u, SlotOf(&IGPCoreUtility::GetCellSize));
    EXPECT_EQ(27u, SlotOf(&IGPCoreUtility::GetExtentOfObject));
    EXPECT_EQ(28u, SlotOf(&IGPCoreUtility::MakeDomainMessage));
    EXPECT_EQ(29u, SlotOf(&IGPCoreUtility::MakeInvalidValueMessage));
    EXPECT_EQ(30u, SlotOf(&IGPCoreUtility::SetValueFromText));
    EXPECT_EQ(38u, SlotOf(&IGPCoreUtility::DataElementFromText));
    // The placeholder keeps slot 9 occupied so that the methods after it keep their numbers.
    EXPECT_EQ(9u, SlotOf(&IEnumNameConverter::Reserved_Slot9));
    EXPECT_EQ(11u, SlotOf(&IEnumNameConverter::FieldTypeFromName));
}

TEST(EnumNameConverterTest, NamesValuesAndReadsThemBack)
{
    ComPtr<IEnumNameConverter> converter;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_EnumNameConverter, converter));
    BString name;
    ASSERT_EQ(S_OK, converter->FieldTypeName(3, name.put()));
    EXPECT_EQ(L"kavoFieldTypeDouble", name.view());
    LONG value = -1;
    // The capitals differ from the name returned above, so reading has to ignore case.
    EXPECT_EQ(S_OK, converter->FieldTypeFromName(BString(L"KAVOFIELDTYPEdouble").get(), &value));
    EXPECT_EQ(3, value);
    ASSERT_EQ(S_OK, converter->DatasetTypeName(5, name.put()));
    EXPECT_EQ(L"kavoDatasetTypeFeatureClass", name.view());
    EXPECT_EQ(S_OK, converter->WorkspaceTypeFromName(BString(L"kavoWorkspaceTypeRemoteDatabase").get(), &value));
    EXPECT_EQ(2, value);

    // Values and names it does not know fail.
    EXPECT_EQ(E_INVALIDARG, converter->FieldTypeName(17, name.put()));
    // The name held the dataset type's text before the failed call, and that text must not survive
    // it.
    EXPECT_FALSE(name.get());
    // In turn: no prefix, the prefix alone, another enumeration's prefix, a number and an empty
    // text.
    const wchar_t* const unknown[] = {L"Double", L"kavoFieldType", L"kavoGeometryTypeDouble", L"3", L""};
    for (const wchar_t* text : unknown) {
        // Reset in each round, so that the 0 expected below has to come from the failing call.
        value = -1;
        EXPECT_EQ(E_INVALIDARG, converter->FieldTypeFromName(BString(text).get(), &value)) << text;
        EXPECT_EQ(0, value);
    }
    EXPECT_EQ(E_POINTER, converter->FeatureTypeName(11, nullptr));
}

TEST(GPMessageListTest, AddMessageKeepsMessageObjectsInOrder)
{
    ComPtr<IGPMessageList> list;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, list));
    ComPtr<IGPMessage> first;
    ComPtr<IGPMessage> second;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, first));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, second));
    ASSERT_EQ(S_OK, first.query<IGPMessageCode>()->SetCode(GPMessageTypeError, 892));
    ASSERT_EQ(S_OK, list->AddMessage(first.get()));
    ASSERT_EQ(S_OK, list->AddMessage(second.get()));
    EXPECT_EQ(E_POINTER, list->AddMessage(static_cast<IGPMessage*>(nullptr)));

    LONG count = 0;
    ASSERT_EQ(S_OK, list->get_Count(&count));
    ASSERT_EQ(2, count);
    ComPtr<IGPMessage> at;
    ASSERT_EQ(S_OK, list->GetMessage(0, at.put()));
    EXPECT_TRUE(IsSameObject(at.get(), first.get()));
    // As one message the list reports its members' error.
    VARIANT_BOOL error = VARIANT_FALSE;
    // The second message was never given a code, so the error can come only from the first.
    ASSERT_EQ(S_OK, list.query<IGPMessage>()->IsError(&error));
    EXPECT_TRUE(error);
}

} // namespace
