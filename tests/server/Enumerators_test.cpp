/*
 * Tests enumerators that hand out objects or strings one at a time: snapshots copied from an array
 * at creation, and lists that are filled through one interface and read through another. Small
 * test interfaces and stack-allocated elements take the place of real ones, so reference counts
 * can be read after an enumerator is gone. Next answers S_OK with an element and S_FALSE at the
 * end; the drain helpers call it until it stops answering S_OK. The fixture compares the module
 * lock count before and after each test, so an object left alive is noticed.
 */
#include "server/ClassFactory.h"
#include "server/ComEnum.h"
#include "server/EnumBSTR.h"
#include "server/Enumerators.h"

#include "CountedObject.h"
#include "oxbase/BString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavo;

namespace {

struct IEnumTestEvents : IUnknown {
    static constexpr IID iid = MakeGuid("{455CE1ED-F031-55C9-B592-10B26CCDC247}");
    // Hands out a single element per call, without the count and array that COM enumerators such
    // as IEnumConnections use.
    virtual HRESULT Next(ITestEvents** item) = 0;
    virtual HRESULT Reset() = 0;

protected:
    // Protected and not virtual, so nobody can delete an object through this interface; its
    // lifetime is ruled by Release alone.
    ~IEnumTestEvents() = default;
};

using TestSnapshot = SimpleEnumerator<IEnumTestEvents, ITestEvents*>;

// The fillable list over the test element interface: the same template the
// name and environment lists use.
class TestList : public ComEnum<IEnumTestEvents, ITestEvents> {
    // IArray is the filling side and IEnumTestEvents the reading side of one object, so the tests
    // query from one to the other.
    KAVO_INTERFACES(TestList, IArray, IArray2, IEnumTestEvents)

public:
    using ComEnum::ComEnum;
};

template <class T>
ComPtr<T> Make(T* object)
{
    // Takes over the reference a new object starts with, so it must not be given a pointer that
    // someone else owns. Naming the interface, as in Make<IArray>(new TestList(nullptr)), converts
    // the pointer on the way in.
    return ComPtr<T>::attach(object);
}

// Everything the enumerator yields, until it stops answering S_OK.
std::vector<ITestEvents*> Drain(IEnumTestEvents* enumerator)
{
    std::vector<ITestEvents*> items;
    ComPtr<ITestEvents> item;
    // Each put drops the previous element's reference, so the pointers collected here carry none
    // and serve only for comparison. Only the result ends the loop: a null element that comes with
    // S_OK is collected too.
    while (enumerator->Next(item.put()) == S_OK)
        items.push_back(item.get());
    return items;
}

std::vector<std::wstring> DrainStrings(IEnumBSTR* enumerator)
{
    std::vector<std::wstring> texts;
    BString text;
    // An error ends the loop just as the end of the list does, so a failure shows up as a result
    // that is too short.
    while (enumerator->Next(text.put()) == S_OK)
        texts.push_back(text.str());
    return texts;
}

// The returned string is a temporary that lives to the end of the full expression, long enough for
// Text(L"a").get() to be passed to a call.
BString Text(const wchar_t* text) { return BString(text); }

// A name object that only knows its name.
class TestName final : public IGPName {
public:
    explicit TestName(const wchar_t* name) : name_(name) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IUnknown::iid && riid != IGPName::iid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IGPName*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    // Only counts down and never deletes, because the names live on the stack. The count starts at
    // 0 and so covers just the references held by others.
    ULONG Release() override { return --refs_; }
    HRESULT get_Name(BSTR* name) override { return name_.copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT get_DisplayName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_DisplayName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Description(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Factory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT putref_Factory(IUnknown*) override { return E_NOTIMPL; }
    ULONG refs() const { return refs_; }

private:
    BString name_;
    ULONG refs_ = 0;
};

// Creates T through its class factory, as the class table does.
template <class T, class I>
ComPtr<I> CreateThroughFactory()
{
    // The factory is released on return, so the created object has to live on by itself. If
    // creation fails, the failure is recorded and the caller gets an empty pointer, which it must
    // check.
    auto factory = ComPtr<IClassFactory>::attach(new ClassFactory<T>());
    ComPtr<I> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, I::iid, object.put_void()), S_OK);
    return object;
}

CLSID ClassIdOf(IUnknown* object)
{
    CLSID clsid{};
    ComPtr<IClassID> classId = QueryAs<IClassID>(object);
    // Recorded without leaving the function, as the ASSERT macros need a void return type. An
    // object without IClassID therefore yields a zeroed identifier.
    EXPECT_TRUE(classId);
    if (classId) {
        EXPECT_EQ(classId->GetCLSID(&clsid), S_OK);
    }
    return clsid;
}

class EnumeratorTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(ModuleLockCount::Value(), locksBefore_); }

    // Read before the test body creates anything. TearDown runs after the body's locals are
    // destroyed, so smart pointers declared there have already released their objects.
    LONG locksBefore_ = ModuleLockCount::Value();
};

} // namespace

// --- SimpleEnumerator ----------------------------------------------------------

TEST_F(EnumeratorTest, SnapshotHoldsItsElementsUntilDestroyed)
{
    CountedObject a, b;
    ComPtr<IEnumTestEvents> enumerator;
    {
        BaseArray<ITestEvents*> items;
        items.Add(&a);
        // A null element is a legal entry: it must come out in its place with S_OK and must not
        // end the enumeration.
        items.Add(nullptr);
        items.Add(&b);
        ASSERT_EQ(TestSnapshot::Create(items, enumerator.put()), S_OK);
        items.Add(&a); // later changes of the creator's array are not seen
    }
    // Although a was added twice, its count is 1. The array of raw pointers takes no references,
    // and the second Add came after the snapshot had made its copy.
    EXPECT_EQ(a.refs(), 1u);
    EXPECT_EQ(b.refs(), 1u);

    EXPECT_EQ(Drain(enumerator.get()), (std::vector<ITestEvents*>{&a, nullptr, &b}));
    ComPtr<ITestEvents> item;
    EXPECT_EQ(enumerator->Next(item.put()), S_FALSE);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(enumerator->Next(item.put()), S_OK);
    EXPECT_EQ(item.get(), &a);
    EXPECT_EQ(enumerator->Next(nullptr), E_POINTER);

    // The element handed out carries its own reference on a, so it must go as well before the
    // count can reach 0.
    item.reset();
    enumerator.reset();
    EXPECT_EQ(a.refs(), 0u);
    EXPECT_EQ(b.refs(), 0u);
}

TEST_F(EnumeratorTest, SnapshotAnswersOnlyItsEnumeratorInterface)
{
    BaseArray<ITestEvents*> items;
    // The raw pointer is kept beside the smart one to reach GetClassNameW, and it is valid only as
    // long as enumerator holds the object.
    auto* snapshot = new TestSnapshot(items);
    auto enumerator = Make<IEnumTestEvents>(snapshot);
    EXPECT_STREQ(snapshot->GetClassNameW(), L"ENUM_TYPE");

    ComPtr<IEnumTestEvents> same;
    EXPECT_EQ(enumerator.query(same), S_OK);
    ComPtr<ITestEvents> element;
    // The snapshot does not pass for one of its elements, but besides its enumerator interface it
    // does answer IClassID.
    EXPECT_EQ(enumerator.query(element), E_NOINTERFACE);
    EXPECT_EQ(element, nullptr);
    ComPtr<IClassID> classId;
    EXPECT_EQ(enumerator.query(classId), S_OK);

    ComPtr<ITestEvents> item;
    EXPECT_EQ(enumerator->Next(item.put()), S_FALSE);
    EXPECT_EQ(item, nullptr);
}

TEST_F(EnumeratorTest, SnapshotKeepsItsOwnerAlive)
{
    CountedObject owner;
    BaseArray<ITestEvents*> items;
    auto* snapshot = new TestSnapshot(items);
    // The owner gains a reference here and loses it when the snapshot is destroyed. No smart
    // pointer took the snapshot over, so it is released by hand.
    snapshot->SetOwner(&owner);
    EXPECT_EQ(owner.refs(), 1u);
    snapshot->Release();
    EXPECT_EQ(owner.refs(), 0u);
}

TEST_F(EnumeratorTest, SnapshotOfAnArrayWithoutBlock)
{
    BaseArray<ITestEvents*> items;
    items.RemoveAll();
    ComPtr<IEnumTestEvents> enumerator;
    // Creating a snapshot of an array without elements succeeds; the enumerator then answers
    // S_FALSE at once.
    ASSERT_EQ(TestSnapshot::Create(items, enumerator.put()), S_OK);
    ComPtr<ITestEvents> item;
    EXPECT_EQ(enumerator->Next(item.put()), S_FALSE);
}

// --- ComEnum -------------------------------------------------------------------

TEST_F(EnumeratorTest, ListFilledThroughTheArrayYieldsItsElementsInOrder)
{
    CountedObject a, b, c;
    auto list = Make<IArray>(new TestList(nullptr));
    // This is the same object as list, so what Add stores through one pointer is what Next yields
    // through the other.
    ComPtr<IEnumTestEvents> enumerator = list.query<IEnumTestEvents>();
    ASSERT_TRUE(enumerator);

    for (ITestEvents* element : {&a, &b, &c})
        ASSERT_EQ(list->Add(element), S_OK);
    LONG count = 0;
    EXPECT_EQ(list->get_Count(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Drain(enumerator.get()), (std::vector<ITestEvents*>{&a, &b, &c}));

    // Elements added at or behind the position are reached.
    ASSERT_EQ(list->Add(&a), S_OK);
    // The first drain left the position at 3, and the new element went to index 3, so it alone
    // comes out.
    EXPECT_EQ(Drain(enumerator.get()), (std::vector<ITestEvents*>{&a}));

    // RemoveAll starts the enumeration again from the first element.
    EXPECT_EQ(list->RemoveAll(), S_OK);
    ASSERT_EQ(list->Add(&b), S_OK);
    ASSERT_EQ(list->Add(&c), S_OK);
    // The position stood at 4 before RemoveAll. Had it stayed there, neither of the two new
    // elements would be reached.
    EXPECT_EQ(Drain(enumerator.get()), (std::vector<ITestEvents*>{&b, &c}));

    // The second array interface passes through to the platform's array.
    ComPtr<IArray2> replace = list.query<IArray2>();
    ASSERT_TRUE(replace);
    EXPECT_EQ(replace->Replace(0, &a), S_OK);
    ComPtr<IUnknown> first;
    EXPECT_EQ(list->get_Element(0, first.put()), S_OK);
    // The array hands the element back as IUnknown, so the comparison is by object identity and
    // not by pointer value.
    EXPECT_TRUE(IsSameObject(first.get(), &a));
    // Holds a reference on a that would keep the sum at the end above 0.
    first.reset();

    // The three pointers lead to one object, which gives up its elements only when the last of
    // them is gone.
    list.reset();
    enumerator.reset();
    replace.reset();
    EXPECT_EQ(a.refs() + b.refs() + c.refs(), 0u);
}

TEST_F(EnumeratorTest, ListElementsThatAreNotElementsOfTheKind)
{
    CountedObject refuses(false);
    auto list = Make<IArray>(new TestList(nullptr));
    ComPtr<IEnumTestEvents> enumerator = list.query<IEnumTestEvents>();
    // Add accepts any IUnknown, and null as well. The element interface is asked for only when
    // Next reaches the entry, so the error appears there.
    ASSERT_EQ(list->Add(&refuses), S_OK);
    ASSERT_EQ(list->Add(nullptr), S_OK);

    ComPtr<ITestEvents> item;
    // An error does not mean the end: the entry is used up and the following call goes on to the
    // next one.
    EXPECT_EQ(enumerator->Next(item.put()), E_NOINTERFACE);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(enumerator->Next(item.put()), E_POINTER); // the empty entry
    EXPECT_EQ(enumerator->Next(item.put()), S_FALSE); // the position moved on both times
    EXPECT_EQ(enumerator->Next(nullptr), E_POINTER);
}

TEST_F(EnumeratorTest, ListWithoutThePlatformArrayAnswersUnexpected)
{
    ComPtr<IClassFactory> real;
    // Kept so that it can be registered again below; otherwise every later list in this process
    // would get the failing factory.
    ASSERT_EQ(CoGetClassObject(CLSID_ArrayObject, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, real.put_void()), S_OK);
    ComPtr<IClassFactory> failing;
    ASSERT_EQ(CreateFunctionClassFactory([](IUnknown*, REFIID, void** ppv) -> HRESULT {
        *ppv = nullptr;
        return E_OUTOFMEMORY;
    }, failing.put()), S_OK);
    ASSERT_EQ(CoRegisterPlatformClass(CLSID_ArrayObject, failing.get()), S_OK);
    // The list fetches its platform array while it is being constructed, so the failing factory
    // has to be in place only for this line. Registering the real one afterwards does not repair
    // this list.
    auto list = Make<IArray>(new TestList(nullptr));
    ASSERT_EQ(CoRegisterPlatformClass(CLSID_ArrayObject, real.get()), S_OK);

    LONG count = 0;
    ComPtr<IUnknown> element;
    // The constructor cannot return the creation error. It comes out later as E_UNEXPECTED on each
    // call tried here, not as the factory's E_OUTOFMEMORY.
    EXPECT_EQ(list->get_Count(&count), E_UNEXPECTED);
    EXPECT_EQ(list->get_Element(0, element.put()), E_UNEXPECTED);
    EXPECT_EQ(list->Add(nullptr), E_UNEXPECTED);
    EXPECT_EQ(list->Remove(0), E_UNEXPECTED);
    EXPECT_EQ(list->Insert(0, nullptr), E_UNEXPECTED);
    EXPECT_EQ(list->RemoveAll(), E_UNEXPECTED);
    EXPECT_EQ(list.query<IArray2>()->Replace(0, nullptr), E_UNEXPECTED);
    ComPtr<ITestEvents> item;
    EXPECT_EQ(list.query<IEnumTestEvents>()->Next(item.put()), E_UNEXPECTED);
}

TEST_F(EnumeratorTest, NameListYieldsItsNamesInOrder)
{
    TestName a(L"a"), b(L"b"), c(L"c");
    ComPtr<IArray> list = CreateThroughFactory<EnumGPName, IArray>();
    ASSERT_TRUE(list);
    EXPECT_EQ(ClassIdOf(list.get()), CLSID_EnumGPName);
    ComPtr<IEnumGPName> names = list.query<IEnumGPName>();
    ASSERT_TRUE(names);
    for (IGPName* name : {&a, &b, &c})
        ASSERT_EQ(list->Add(name), S_OK);

    std::vector<std::wstring> seen;
    ComPtr<IGPName> name;
    while (names->Next(name.put()) == S_OK) {
        BString text;
        EXPECT_EQ(name->get_Name(text.put()), S_OK);
        seen.push_back(text.str());
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // The call that found the end must leave null behind and not the last name.
    EXPECT_EQ(name, nullptr);

    EXPECT_EQ(list->RemoveAll(), S_OK);
    ASSERT_EQ(list->Add(&c), S_OK);
    ASSERT_EQ(list->Add(&a), S_OK);
    // RemoveAll put the position back to the front, so the first new entry, c, comes out without a
    // Reset.
    EXPECT_EQ(names->Next(name.put()), S_OK);
    EXPECT_EQ(name.get(), &c);
    name.reset();
    list.reset();
    names.reset();
    EXPECT_EQ(a.refs() + b.refs() + c.refs(), 0u);
}

TEST_F(EnumeratorTest, EnvironmentListIdentity)
{
    CountedObject notAnEnvironment;
    // Kept as the concrete type to reach GetClassNameW and GetClassID; list owns the object.
    auto* object = new EnumGPEnvironment(nullptr);
    auto list = Make<IArray>(object);
    EXPECT_STREQ(object->GetClassNameW(), L"EnumGPEnvironment");
    CLSID clsid{};
    EXPECT_EQ(object->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_EnumGPEnvironment);
    EXPECT_TRUE(list.query<IArray2>());
    ComPtr<IEnumGPEnvironment> enumerator = list.query<IEnumGPEnvironment>();
    ASSERT_TRUE(enumerator);

    // Accepted although it is not an environment; as with the test list, only Next finds that out,
    // and it then moves on.
    ASSERT_EQ(list->Add(&notAnEnvironment), S_OK);
    ComPtr<IGPEnvironment> environment;
    EXPECT_EQ(enumerator->Next(environment.put()), E_NOINTERFACE);
    EXPECT_EQ(enumerator->Next(environment.put()), S_FALSE);
}

// --- ComEnumBSTR and EnumBSTR --------------------------------------------------

TEST_F(EnumeratorTest, StringListIndexesAndCopies)
{
    auto* named = new ComEnumBSTR(nullptr);
    EXPECT_STREQ(named->GetClassNameW(), L"ComEnumBSTR");
    // Takes over the first reference and drops it at once, which destroys the object and gives
    // back its module lock.
    Make<IBStringArray>(named).reset();
    ComPtr<IBStringArray> list = CreateThroughFactory<ComEnumBSTR, IBStringArray>();
    ASSERT_TRUE(list);
    // The class identifier is CLSID_EnumBSTR, although the class-name text of the same class is
    // ComEnumBSTR.
    EXPECT_EQ(ClassIdOf(list.get()), CLSID_EnumBSTR);

    BString b = Text(L"b");
    EXPECT_EQ(list->Add(b.get()), S_OK);
    EXPECT_EQ(list->Insert(0, Text(L"a").get()), S_OK);
    EXPECT_EQ(list->Insert(2, Text(L"c").get()), S_OK); // index count appends
    // The list now holds a, b and c. Insert accepts an index up to the count, 3, so 4 is out of
    // range, and so is -1.
    EXPECT_EQ(list->Insert(4, Text(L"x").get()), E_FAIL);
    EXPECT_EQ(list->Insert(-1, Text(L"x").get()), E_FAIL);
    b = Text(L"changed"); // the list keeps its own copy

    struct Case {
        LONG index;
        HRESULT hr;
        const wchar_t* text; // null: no string
    };
    // Reading is narrower than inserting: with three strings, index 3 is the place to append but
    // holds nothing to read.
    for (const Case c : {Case{0, S_OK, L"a"}, Case{1, S_OK, L"b"}, Case{2, S_OK, L"c"}, Case{3, E_FAIL, nullptr},
                         Case{-1, E_FAIL, nullptr}}) {
        BString stale(L"stale");
        // The string still belongs to stale, which frees it at the end of the pass. If get_Element
        // freed it as well, it would be freed twice.
        BSTR text = stale.get(); // an out-argument is overwritten, not freed
        EXPECT_EQ(list->get_Element(c.index, &text), c.hr) << c.index;
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        // SysFreeString ignores null, so the failing cases need no branch of their own.
        SysFreeString(text);
    }
    EXPECT_EQ(list->get_Element(0, nullptr), E_POINTER);

    EXPECT_EQ(list->put_Element(1, Text(L"B").get()), S_OK);
    EXPECT_EQ(list->put_Element(3, Text(L"D").get()), E_FAIL);
    EXPECT_EQ(list->Remove(0), S_OK);
    // Remove(0) turned a, B, c into B, c, so index 2 now equals the count and is refused.
    EXPECT_EQ(list->Remove(2), E_FAIL);
    EXPECT_EQ(list->Remove(-1), E_FAIL);
    LONG count = 0;
    EXPECT_EQ(list->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);

    ComPtr<IEnumBSTR> enumerator = list.query<IEnumBSTR>();
    EXPECT_EQ(DrainStrings(enumerator.get()), (std::vector<std::wstring>{L"B", L"c"}));
    EXPECT_EQ(list->Add(Text(L"d").get()), S_OK);
    // The first drain stopped at position 2, and d was added at index 2, so only d is left to
    // yield.
    EXPECT_EQ(DrainStrings(enumerator.get()), (std::vector<std::wstring>{L"d"}));
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(DrainStrings(enumerator.get()).size(), 3u);

    EXPECT_EQ(list->RemoveAll(), S_OK);
    EXPECT_EQ(list->Add(Text(L"again").get()), S_OK);
    // The position stood at 3. RemoveAll has to set it back, or the single new string at index 0
    // would be missed.
    EXPECT_EQ(DrainStrings(enumerator.get()), (std::vector<std::wstring>{L"again"}));
    BString none;
    EXPECT_EQ(enumerator->Next(none.put()), S_FALSE);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(enumerator->Next(nullptr), E_POINTER);
}

TEST_F(EnumeratorTest, StringListKeepsEmbeddedZerosAndNullStrings)
{
    auto list = Make<IBStringArray>(new ComEnumBSTR(nullptr));
    // The length is given explicitly because a plain wide string would end at the embedded zero,
    // after one character.
    BString zeros(L"a\0b", 3);
    EXPECT_EQ(list->Add(zeros.get()), S_OK);
    // A null BSTR counts as an empty string by convention, so it is stored as an entry and reads
    // back with length 0.
    EXPECT_EQ(list->Add(nullptr), S_OK);
    BString text;
    EXPECT_EQ(list->get_Element(0, text.put()), S_OK);
    EXPECT_EQ(text.view(), std::wstring_view(L"a\0b", 3));
    EXPECT_EQ(list->get_Element(1, text.put()), S_OK);
    EXPECT_EQ(text.length(), 0u);
}

TEST_F(EnumeratorTest, StringListReportsAGrowthThatFails)
{
    auto list = Make<IBStringArray>(new ComEnumBSTR(nullptr));
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(list->Add(Text(L"x").get()), S_OK);
    // Both calls run while allocations fail, one at the end of the list and one at its front, and
    // the count of 8 afterwards shows that neither left an entry behind.
    HeapFailAllocationsAfterForTests(0);
    const HRESULT hr = list->Add(Text(L"lost").get());
    const HRESULT inserted = list->Insert(0, Text(L"lost").get());
    HeapFailAllocationsAfterForTests(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(inserted, E_OUTOFMEMORY);
    LONG count = 0;
    list->get_Count(&count);
    EXPECT_EQ(count, 8);
}

TEST_F(EnumeratorTest, PlainStringEnumeratorHandsOutCopiesOfItsOwnCopies)
{
    ComPtr<IEnumBSTR> enumerator;
    {
        BaseArray<BSTR> texts;
        texts.Add(SysAllocString(L"first"));
        texts.Add(SysAllocString(L"second"));
        ASSERT_EQ(EnumBSTR::Create(texts, enumerator.put()), S_OK);
        // The array does not free its strings by itself. Freeing them before the first Next shows
        // that the enumerator copied the characters and not just the pointers.
        texts.FreeAndRemoveAll();
    }
    EXPECT_EQ(DrainStrings(enumerator.get()), (std::vector<std::wstring>{L"first", L"second"}));
    BString none;
    EXPECT_EQ(enumerator->Next(none.put()), S_FALSE);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(DrainStrings(enumerator.get()).size(), 2u);
    EXPECT_EQ(enumerator->Next(nullptr), E_POINTER);
    EXPECT_EQ(EnumBSTR::Create(BaseArray<BSTR>(), nullptr), E_POINTER);

    BaseArray<BSTR> empty;
    auto* plain = new EnumBSTR(empty);
    auto owned = Make<IEnumBSTR>(plain);
    EXPECT_STREQ(plain->GetClassNameW(), L"EnumBSTR");
    // Unlike ComEnumBSTR, this enumerator cannot be filled after creation, so it does not answer
    // the array interface.
    EXPECT_FALSE(owned.query<IBStringArray>());
}
