/*
 * Exercises a data type made of an ordered list of other data types, and the name object that
 * saves such a list and opens it again. The tests build composites through the registered classes,
 * call them through their COM interfaces, and read the resulting value, message or text with the
 * small helpers at the top. The order of members decides which one makes a value, which refusal is
 * reported and whether two composites are equal. Success of a validation call only says that the
 * check ran; whether something was refused is read from the message it hands back.
 */
#include "framework/GPCompositeDataType.h"

#include "domains/GPCompositeDomain.h"
#include "domains/GPNumericDomain.h"
#include "framework/GPDataTypeFactory.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "platform/TestStreams.h"
#include "server/ClassFactory.h"
#include "support/DomainClasses.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/IGPCompositeDomain.h"
#include "veltraxis/IGPNumericDomain.h"
#include "veltraxis/RasterLayerInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
using teststreams::Bytes;

// A failed creation is only recorded as a test failure and the function still returns, so callers
// that use the result at once rely on the class being registered by the fixture.
template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

// Keeps the order of the list and any duplicates in it. An empty list gives a composite without
// members, which the tests use for edge cases.
ComPtr<IGPCompositeDataType> Composite(std::initializer_list<CLSID> members)
{
    auto composite = Create<IGPCompositeDataType>(CLSID_GPCompositeDataType);
    // The pointer made here lives only to the end of the statement, so the composite has to hold
    // its own reference to the member.
    for (const CLSID& member : members)
        EXPECT_EQ(S_OK, composite->AddDataType(Create<IGPDataType>(member).get()));
    return composite;
}

std::wstring Display(IUnknown* type) { return TextOf(QueryAs<IGPDataType>(type).get(), &IGPDataType::get_DisplayName); }

// The value the type makes from the text, and its text and kind.
struct Made {
    HRESULT hr;
    ComPtr<IGPValue> value;
};

// Status and value are returned side by side because a composite without members answers S_OK with
// no value, and neither of the two alone would show that.
Made MakeValue(IGPCompositeDataType* composite, const wchar_t* text)
{
    Made made{E_UNEXPECTED, nullptr};
    BString input(text);
    made.hr = QueryAs<IGPDataType>(composite)->CreateValue(input.get(), made.value.put());
    return made;
}

LONG CodeOf(IGPMessage* message)
{
    LONG code = -1;
    EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
    return code;
}

// Starts from -1 and leaves it so when the message is no list. That separates a single message
// (-1) from an empty list (0) and from a list with one entry (1).
LONG CountOf(IGPMessage* message)
{
    auto list = QueryAs<IGPMessageList>(message);
    LONG count = -1;
    if (list)
        list->get_Count(&count);
    return count;
}

// A raster layer type that refuses every value with message 1491 and
// accepts no other kind.
constexpr CLSID kRasterRefusingType = MakeGuid("{5D0E6C3A-7A2B-4E51-9C1F-2B8A7E3D6F10}");
// The initializer takes the address of kRasterRefusingType, which a constant expression allows
// only because that constant has static storage duration.
inline constexpr DataTypeKind kRasterRefusingKind{{&kRasterRefusingType, L"RasterRefusingType", nullptr, nullptr, 0},
                                                  &GPString::Identity, 0, 0, 0, GUID_NULL,
                                                  IGPRasterLayerType::iid, IGPString::iid, L"RasterRefusing"};

// Overrides nothing but the value check; the rest comes from DataType with the kind above. The
// tests make it directly with New, so its class identifier needs no registration.
class RasterRefusingType final : public DataType<kRasterRefusingKind, IGPRasterLayerType> {
public:
    explicit RasterRefusingType(IUnknown* outer) : DataType(outer) {}

    // Looks at neither the value nor the domain. The refusal travels in the message while the
    // status stays S_OK; a failing status here would mean that the message itself could not be
    // made.
    HRESULT ValidateValue(IGPValue*, IGPDomain*, IGPMessage** message) override
    {
        ComPtr<IGPMessageCode> refused;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, refused));
        RETURN_IF_FAILED(refused->SetCode(GPMessageTypeError, 1491));
        return QueryTo<IGPMessage>(refused, message);
    }

private:
    // Being private, the destructor keeps the object off the stack and out of reach of a plain
    // delete, which leaves its lifetime to reference counting.
    ~RasterRefusingType() override = default;
};

// Members are built in the order they are declared and destroyed in reverse, so the value and
// domain classes are set up before the composite's own classes and outlast them.
class CompositeDataTypeTest : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedDomainClasses domains_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass type_{CLSID_GPCompositeDataType, ScopedClass::Plain<GPCompositeDataType>()};
    ScopedClass name_{CLSID_GPCompositeDataTypeName, ScopedClass::Plain<GPCompositeDataTypeName>()};
    // Registered through a singleton class factory, unlike the two plain classes above. The name
    // object hands this factory out through get_Factory.
    ScopedClass factory_{CLSID_GPDataTypeFactory, new SingletonClassFactory<GPDataTypeFactory>()};
};

// --- Values from text -------------------------------------------------------------

TEST_F(CompositeDataTypeTest, AStringMemberWinsOnlyWhenNoLaterMemberAcceptsTheText)
{
    // Each case gives the members in order, the text, and the interface the winning value must
    // answer. With string before long, "12" yields a long although the string type comes first,
    // while "twelve" falls back to the string because the long cannot read it.
    struct Case {
        const char* what;
        std::vector<CLSID> members;
        const wchar_t* text;
        IID kind;
    };
    const Case cases[] = {
        {"a lone string", {CLSID_GPStringType}, L"12", IGPString::iid},
        {"a later long wins over the string", {CLSID_GPStringType, CLSID_GPLongType}, L"12", IGPLong::iid},
        {"a text no later member reads", {CLSID_GPStringType, CLSID_GPLongType}, L"twelve", IGPString::iid},
        {"an earlier long", {CLSID_GPLongType, CLSID_GPStringType}, L"12", IGPLong::iid},
        {"a long that cannot read it", {CLSID_GPLongType, CLSID_GPStringType}, L"twelve", IGPString::iid},
    };
    for (const Case& c : cases) {
        auto composite = Create<IGPCompositeDataType>(CLSID_GPCompositeDataType);
        for (const CLSID& member : c.members)
            composite->AddDataType(Create<IGPDataType>(member).get());
        const Made made = MakeValue(composite.get(), c.text);
        // Stops the test here on failure, since the checks below dereference the value.
        ASSERT_EQ(S_OK, made.hr) << c.what;
        ASSERT_TRUE(made.value) << c.what;
        ComPtr<IUnknown> kind;
        // The text alone would not do: a long 12 and a string "12" both read back as 12, so the
        // kind has to be asked for by interface.
        EXPECT_EQ(S_OK, made.value->QueryInterface(c.kind, kind.put_void())) << c.what;
        EXPECT_EQ(c.text, TextOf(made.value.get())) << c.what;
    }
    // With no member to try, the call succeeds and leaves the value empty, so callers must test
    // the pointer as well as the status.
    const Made none = MakeValue(Composite({}).get(), L"12");
    EXPECT_EQ(S_OK, none.hr);
    EXPECT_FALSE(none.value);
    // The missing out pointer is reported even though there is no member that could have filled
    // it.
    EXPECT_EQ(E_POINTER, QueryAs<IGPDataType>(Composite({}).get())->CreateValue(nullptr, nullptr));
}

// The hooks are set through static functions, so they belong to the doubles as a whole and each
// one stays in force until it is replaced. The test changes the layer file hook between calls and
// watches the answer for the same text change with it.
TEST_F(CompositeDataTypeTest, ADataMemberIsAcceptedOnlyWhenItsValueNamesALayerFile)
{
    // Long types count as data here; their values name a layer file once
    // the hook gives one.
    ScopedUtilitiesDoubles::OnIsDataValue([](IUnknown* object, VARIANT_BOOL* isData) {
        *isData = QueryAs<IGPLongType>(object) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
    // The long type comes first and can read "12", so a double as the answer proves that the long
    // value was made and then passed over for want of a layer file.
    auto composite = Composite({CLSID_GPLongType, CLSID_GPDoubleType});
    EXPECT_TRUE(QueryAs<IGPDouble>(MakeValue(composite.get(), L"12").value.get()));

    ScopedUtilitiesDoubles::OnGetLayerFileOfValue([](IUnknown*, IUnknown** layerFile) {
        // A message object stands in for the layer file; no real file is involved.
        return OxCreateInstance(CLSID_GPMessageObject, nullptr, CLSCTX_ALL, IUnknown::iid,
                                reinterpret_cast<void**>(layerFile));
    });
    EXPECT_TRUE(QueryAs<IGPLong>(MakeValue(composite.get(), L"12").value.get()));

    // No member accepts: the first value made is the answer.
    ScopedUtilitiesDoubles::OnGetLayerFileOfValue(nullptr);
    // Clearing the hook puts the long value back where it was in the first step, but here no
    // double follows to take over, so the long is returned after all rather than nothing.
    EXPECT_TRUE(QueryAs<IGPLong>(MakeValue(Composite({CLSID_GPLongType}).get(), L"12").value.get()));
}

// --- Texts, members, copies ---------------------------------------------------------

TEST_F(CompositeDataTypeTest, NamesAndTextsAndTheMemberList)
{
    // Without members the display name is a fixed word; with members it is their display names
    // joined by "or", in order.
    auto empty = Composite({});
    EXPECT_EQ(L"GPComposite", TextOf(QueryAs<IGPDataType>(empty.get()).get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Composite", Display(empty.get()));
    EXPECT_EQ(L"Long or String", Display(Composite({CLSID_GPLongType, CLSID_GPStringType}).get()));
    ComPtr<IUID> control;
    // Success with an empty pointer means that the composite names no control of its own.
    EXPECT_EQ(S_OK, QueryAs<IGPDataType>(empty.get())->get_ControlCLSID(control.put()));
    EXPECT_FALSE(control);

    auto composite = Composite({CLSID_GPLongType, CLSID_GPLongType});
    ComPtr<IGPDataType> member;
    // With two members, 2 is the first index past the end and -1 lies before the start. Reading at
    // either gives S_OK and no member, whereas removing at a bad index gives E_FAIL.
    EXPECT_EQ(S_OK, composite->get_DataType(2, member.put()));
    EXPECT_FALSE(member);
    EXPECT_EQ(S_OK, composite->get_DataType(-1, member.put()));
    EXPECT_FALSE(member);
    EXPECT_EQ(E_FAIL, composite->RemoveDataType(2));
    EXPECT_EQ(E_POINTER, composite->AddDataType(nullptr));
    // Both members are of the same type, so this also shows that removal goes by index and takes
    // just one of them: the count falls from 2 to 1.
    ASSERT_EQ(S_OK, composite->RemoveDataType(0));
    LONG count = 0;
    composite->get_Count(&count);
    EXPECT_EQ(1, count);

    ComPtr<IArray> filters;
    // The interface is answered even though these members offer no filter; the result is then
    // empty, not an error.
    EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(composite.get())->get_OpenGxObjectFilters(filters.put()));
    EXPECT_FALSE(filters);
}

TEST_F(CompositeDataTypeTest, EqualTypesHaveEqualMembersInOrderAndAssignSharesThem)
{
    auto longString = Composite({CLSID_GPLongType, CLSID_GPStringType});
    // The two composites are built separately, so their equality has to come from comparing
    // members. The next lines vary the order, the number of members and the kind of object, and
    // each variation alone breaks equality.
    EXPECT_TRUE(Equal(longString.get(), Composite({CLSID_GPLongType, CLSID_GPStringType}).get()));
    EXPECT_FALSE(Equal(longString.get(), Composite({CLSID_GPStringType, CLSID_GPLongType}).get()));
    EXPECT_FALSE(Equal(longString.get(), Composite({CLSID_GPLongType}).get()));
    EXPECT_FALSE(Equal(longString.get(), Create<IUnknown>(CLSID_GPLongType).get()));

    // The target starts with three members and the source has two. Assigning must replace the
    // whole list, since a third double left behind would make the two unequal.
    auto target = Composite({CLSID_GPDoubleType, CLSID_GPDoubleType, CLSID_GPDoubleType});
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(longString.get()).get()));
    EXPECT_TRUE(Equal(target.get(), longString.get()));
    EXPECT_TRUE(Equal(longString.get(), target.get()));
    ComPtr<IGPDataType> mine;
    ComPtr<IGPDataType> theirs;
    // Both lists hold the same object at index 1, so a change made to that member through one
    // composite would show in the other.
    target->get_DataType(1, mine.put());
    longString->get_DataType(1, theirs.put());
    EXPECT_EQ(mine.get(), theirs.get()) << "the members are shared";
    // A single long type is a valid clone source for its own kind but not for a composite, and
    // Assign refuses it.
    EXPECT_EQ(E_FAIL, QueryAs<IClone>(target.get())->Assign(Create<IClone>(CLSID_GPLongType).get()));

    ComPtr<IClone> copy;
    // Equality is asked from both sides, so a comparison that worked in one direction only would
    // be noticed.
    ASSERT_EQ(S_OK, QueryAs<IClone>(longString.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), longString.get()));
    EXPECT_TRUE(Equal(longString.get(), copy.get()));
}

// --- Validation ------------------------------------------------------------------------

TEST_F(CompositeDataTypeTest, ValidatesTypesMemberByMemberOrByTheFirstThatAccepts)
{
    auto composite = Composite({CLSID_GPLongType, CLSID_GPStringType});
    ComPtr<IGPMessage> message;
    auto dataType = QueryAs<IGPDataType>(composite.get());

    // Composites are compared place by place, which needs equal numbers of members. Two against
    // one gives S_FALSE and a message with code 1 instead of a list.
    ASSERT_EQ(S_FALSE, dataType->ValidateDataType(QueryAs<IGPDataType>(Composite({CLSID_GPLongType}).get()).get(),
                                                  message.put()));
    EXPECT_EQ(1, CodeOf(message.get()));
    // With equal numbers the answer is a list with one entry per place. Long against long agrees;
    // string against boolean is the pair that brings in the error.
    ASSERT_EQ(S_OK, dataType->ValidateDataType(
                        QueryAs<IGPDataType>(Composite({CLSID_GPLongType, CLSID_GPBooleanType}).get()).get(),
                        message.put()));
    EXPECT_EQ(2, CountOf(message.get()));
    EXPECT_TRUE(ReportsError(message.get()));

    // A type that is no composite is offered to the members in turn, and one acceptance is enough:
    // the string type passes although the long member stands before the string member.
    ASSERT_EQ(S_OK, dataType->ValidateDataType(Create<IGPDataType>(CLSID_GPStringType).get(), message.put()));
    EXPECT_FALSE(ReportsError(message.get()));
    ASSERT_EQ(S_OK, dataType->ValidateDataType(Create<IGPDataType>(CLSID_GPBooleanType).get(), message.put()));
    EXPECT_TRUE(ReportsError(message.get())) << "the last member's refusal";
}

TEST_F(CompositeDataTypeTest, ValidatesValuesWithRefusalsOfMembersOfTheRightKindFirst)
{
    ComPtr<IGPMessage> message;
    // With no members there is nobody to refuse, and the outcome is a list with no entries: 0, not
    // -1.
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(Composite({}).get())->ValidateValue(Create<IGPValue>(CLSID_GPLong).get(),
                                                                           nullptr, message.put()));
    EXPECT_EQ(0, CountOf(message.get()));

    // The string member accepts a string value: its message alone.
    auto longString = QueryAs<IGPDataType>(Composite({CLSID_GPLongType, CLSID_GPStringType}).get());
    ComPtr<IGPValue> text = Create<IGPValue>(CLSID_GPString);
    ASSERT_EQ(S_OK, longString->ValidateValue(text.get(), nullptr, message.put()));
    // The -1 says that the answer is a plain message and no list, so the refusal of the long
    // member, which came earlier, has been dropped.
    EXPECT_EQ(-1, CountOf(message.get()));
    EXPECT_FALSE(ReportsError(message.get()));

    // A long outside the numeric domain: the long member's refusal stands
    // alone, ahead of the double member's refusal of the kind.
    auto tenAtMost = Create<IGPNumericDomain>(CLSID_GPNumericDomain);
    tenAtMost->SetHighLimit(VARIANT_TRUE, 10);
    ComPtr<IGPLong> twenty = Create<IGPLong>(CLSID_GPLong);
    twenty->put_Int64Value(20);
    auto longDouble = QueryAs<IGPDataType>(Composite({CLSID_GPLongType, CLSID_GPDoubleType}).get());
    ASSERT_EQ(S_OK, longDouble->ValidateValue(QueryAs<IGPValue>(twenty.get()).get(),
                                              QueryAs<IGPDomain>(tenAtMost.get()).get(), message.put()));
    // Both members refuse, yet one entry is left. It still comes in a list, which is how a refusal
    // differs in shape from the plain message of an acceptance.
    ASSERT_EQ(1, CountOf(message.get()));
    EXPECT_EQ(892, CodeOf(message.get()));

    // A composite domain gives each member the domain at its place.
    auto perMember = Create<IGPCompositeDomain>(CLSID_GPCompositeDomain);
    // One domain for two members: index 0 gets the limit of 10 and refuses 20, index 1 has no
    // domain and lets the same value through.
    perMember->AddDomain(QueryAs<IGPDomain>(tenAtMost.get()).get());
    auto twoLongs = QueryAs<IGPDataType>(Composite({CLSID_GPLongType, CLSID_GPLongType}).get());
    ASSERT_EQ(S_OK, twoLongs->ValidateValue(QueryAs<IGPValue>(twenty.get()).get(),
                                            QueryAs<IGPDomain>(perMember.get()).get(), message.put()));
    EXPECT_EQ(-1, CountOf(message.get())) << "the second member, without a domain, accepts";
    EXPECT_FALSE(ReportsError(message.get()));
}

// A raster member's refusal 1491 ends the list, and stands unless a member
// that accepts the kind of value refused it before.
TEST_F(CompositeDataTypeTest, ARasterRefusalGivesWayOnlyToMembersOfTheRightKind)
{
    auto tenAtMost = Create<IGPNumericDomain>(CLSID_GPNumericDomain);
    tenAtMost->SetHighLimit(VARIANT_TRUE, 10);
    ComPtr<IGPLong> twenty = Create<IGPLong>(CLSID_GPLong);
    twenty->put_Int64Value(20);
    const struct {
        const char* label;
        // The members are kept as objects instead of class identifiers because RasterRefusingType
        // is not registered and could not be created from one.
        std::vector<ComPtr<IGPDataType>> members;
        LONG count;
        LONG code;
    } cases[] = {
        {"after a member of another kind", {Create<IGPDataType>(CLSID_GPDoubleType), New<RasterRefusingType, IGPDataType>()},
         1, 1491},
        {"before a member of the kind", {New<RasterRefusingType, IGPDataType>(), Create<IGPDataType>(CLSID_GPLongType)},
         1, 1491},
        {"after a member of the kind", {Create<IGPDataType>(CLSID_GPLongType), New<RasterRefusingType, IGPDataType>()},
         1, 892},
    };
    // The value 20 breaks the limit of 10, so the long member would refuse with 892. Placed after
    // the raster member it is not heard and 1491 stands; placed before it, 892 stands. The double
    // member's refusal is about the kind of value, so it yields to 1491.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto composite = Create<IGPCompositeDataType>(CLSID_GPCompositeDataType);
        for (const auto& member : c.members)
            ASSERT_EQ(S_OK, composite->AddDataType(member.get()));
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, QueryAs<IGPDataType>(composite.get())
                            ->ValidateValue(QueryAs<IGPValue>(twenty.get()).get(),
                                            QueryAs<IGPDomain>(tenAtMost.get()).get(), message.put()));
        EXPECT_EQ(c.count, CountOf(message.get()));
        EXPECT_EQ(c.code, CodeOf(message.get()));
    }
}

// --- The name object ----------------------------------------------------------------

TEST_F(CompositeDataTypeTest, TheFullNameOpensIntoAnEqualType)
{
    auto composite = Composite({CLSID_GPLongType, CLSID_GPStringType});
    ComPtr<IName> name;
    // The name object carries a name for each member, which is enough for Open to build a new
    // composite equal to the first.
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(composite.get())->get_FullName(name.put()));
    auto names = QueryAs<IGPCompositeDataTypeName>(name.get());
    ASSERT_TRUE(names);
    LONG count = 0;
    names->get_Count(&count);
    EXPECT_EQ(2, count);
    ComPtr<IUnknown> opened;
    ASSERT_EQ(S_OK, name->Open(opened.put()));
    EXPECT_TRUE(Equal(opened.get(), composite.get()));
}

TEST_F(CompositeDataTypeTest, TheNameObjectsTextsAreFixed)
{
    auto name = Create<IGPName>(CLSID_GPCompositeDataTypeName);
    EXPECT_EQ(L"GPCompositeTypeName", TextOf(name.get(), &IGPName::get_Name));
    // Setting a name is answered with S_FALSE and changes nothing. S_FALSE counts as success for
    // SUCCEEDED, so a caller that checks only that would not notice.
    EXPECT_EQ(S_FALSE, name->put_Name(BString(L"Other").get()));
    EXPECT_EQ(L"GPCompositeTypeName", TextOf(name.get(), &IGPName::get_Name));
    EXPECT_EQ(L"Composite", TextOf(name.get(), &IGPName::get_DisplayName));
    EXPECT_EQ(L"Composite", TextOf(name.get(), &IGPName::get_Description));
    EXPECT_EQ(L"Data Type", TextOf(name.get(), &IGPName::get_Category));
    EXPECT_EQ(L"", TextOf(QueryAs<IName>(name.get()).get(), &IName::get_NameString));
    ComPtr<IUnknown> factory;
    // Nobody gave this name object a factory, so it has to find one itself.
    ASSERT_EQ(S_OK, name->get_Factory(factory.put()));
    EXPECT_TRUE(QueryAs<IGPDataTypeFactory>(factory.get()));
}

TEST_F(CompositeDataTypeTest, TheNameGoesThroughAStreamAndANewerVersionIsRefused)
{
    ComPtr<IName> full;
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(Composite({CLSID_GPLongType, CLSID_GPDoubleType}).get())
                        ->get_FullName(full.put()));
    const Bytes bytes = SavedBytes(full.get());
    // IsDirty answers S_OK for changed and S_FALSE for unchanged, so this line says that saving
    // cleared the flag.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(full.get())->IsDirty());
    ASSERT_GE(bytes.size(), 6u);
    // The stream opens with a two-byte version, 1, and a four-byte count, 2, both with the low
    // byte first. The names of the members follow.
    EXPECT_EQ((Bytes{1, 0, 2, 0, 0, 0}), Bytes(bytes.begin(), bytes.begin() + 6));

    // Into a new name and into one that holds a name of its own.
    ComPtr<IName> used;
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(Composite({CLSID_GPStringType}).get())->get_FullName(used.put()));
    // The null entry stands for a fresh name object. It is cast because both entries of the list
    // must have the same type for the loop to deduce it.
    for (IName* target : {used.get(), static_cast<IName*>(nullptr)}) {
        auto read = target ? QueryAs<IGPCompositeDataTypeName>(target)
                           : Create<IGPCompositeDataTypeName>(CLSID_GPCompositeDataTypeName);
        ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));
        EXPECT_EQ(S_OK, QueryAs<IPersistStream>(read.get())->IsDirty()) << "a loaded name stays changed";
        ComPtr<IUnknown> opened;
        ASSERT_EQ(S_OK, QueryAs<IName>(read.get())->Open(opened.put()));
        // The reused object held a string name before loading. Its absence from this text shows
        // that loading replaces the old names instead of adding to them.
        EXPECT_EQ(L"Long or Double", Display(opened.get()));
    }
    auto read = Create<IGPCompositeDataTypeName>(CLSID_GPCompositeDataTypeName);
    ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));

    LONG count = 0;
    // Bytes 2, 0 make version 2 and bytes FF, FF make -1 as a signed number, so both sides of the
    // accepted version are tried.
    for (const std::uint8_t high : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        Bytes refused = bytes;
        refused[0] = high ? 0xFF : 2; // a newer version, and -1
        refused[1] = high;
        EXPECT_EQ(E_FAIL, LoadFrom(read.get(), refused));
        read->get_Count(&count);
        EXPECT_EQ(2, count) << "a refused version is refused before anything is read";
    }

    // A cut stream keeps the names read before the cut.
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), Bytes(bytes.begin(), bytes.end() - 1)));
    // Losing the last byte spoils only the second name. The list goes from 2 to 1: the old names
    // were dropped, the first new one was read, and the load then failed without undoing that.
    read->get_Count(&count);
    EXPECT_EQ(1, count);

    // Saved only for its side effect of clearing the changed flag, so that the check after the
    // removal sees what the removal alone does.
    SavedBytes(read.get());
    ASSERT_EQ(S_OK, read->RemoveDataTypeName(0));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(read.get())->IsDirty()) << "removal leaves the flag alone";
    EXPECT_EQ(E_FAIL, read->RemoveDataTypeName(1));
}

TEST_F(CompositeDataTypeTest, TheNameGoesThroughXmlAndOpensPastNamesThatDoNotOpen)
{
    ComPtr<IName> full;
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(Composite({CLSID_GPBooleanType, CLSID_GPStringType}).get())
                        ->get_FullName(full.put()));
    auto names = QueryAs<IGPCompositeDataTypeName>(full.get());
    ComPtr<IGPName> unknown;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPDataTypeName, unknown));
    // No row of the factory carries this name, so the name can be stored and saved but not opened.
    unknown->put_Name(BString(L"NoSuchType").get());
    ASSERT_EQ(S_OK, names->AddDataTypeName(QueryAs<IGPDataTypeName>(unknown.get()).get()));

    const std::wstring xml = XmlOf(full.get(), L"Name");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPDataTypeNameArray")) << xml;
    // Into a new name and into one that holds names of its own.
    ComPtr<IName> used;
    ASSERT_EQ(S_OK, QueryAs<IGPDataType>(Composite({CLSID_GPLongType}).get())->get_FullName(used.put()));
    for (auto read : {Create<IGPCompositeDataTypeName>(CLSID_GPCompositeDataTypeName),
                      QueryAs<IGPCompositeDataTypeName>(used.get())}) {
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get())) << xml;
        LONG count = 0;
        read->get_Count(&count);
        // Three names arrive, the one that cannot be opened included. The reused object had one
        // already, so adding instead of replacing would give 4.
        EXPECT_EQ(3, count);
        ComPtr<IUnknown> opened;
        ASSERT_EQ(S_OK, QueryAs<IName>(read.get())->Open(opened.put()));
        // Open leaves out the third name and still succeeds, so an opened composite can have fewer
        // members than its name object has names.
        EXPECT_EQ(L"Boolean or String", Display(opened.get()));
    }
    auto read = Create<IGPCompositeDataTypeName>(CLSID_GPCompositeDataTypeName);
    LONG count = 0;

    // A well-formed element of the right type that lacks the array of names. Reading it fails and
    // the new name object stays empty.
    const std::wstring withoutArray =
        L"<Name xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
        L" xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7' xsi:type='typens:GPCompositeDataTypeName'/>";
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(withoutArray.c_str(), read.get()));
    read->get_Count(&count);
    EXPECT_EQ(0, count);
}

} // namespace
