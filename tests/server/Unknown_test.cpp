/*
 * Checks how objects built on kavo::Unknown count references, answer interface queries, report
 * their class and end their lives, both standing alone and aggregated into an outer object.
 * Objects are made directly or through kavo::ClassFactory, then queried and released while their
 * counts are compared step by step. The module lock count, the Events counters, the construct mode
 * and the registry are shared by the whole process. Tests therefore compare the counters with
 * values read beforehand, and put the mode and the registry back when done.
 */
#include "server/Unknown.h"

#include "FrameTestClasses.h"
#include "com/registry.h"
#include "oxbase/BString.h"
#include "server/TearOffs.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace frametest;

namespace {

// A new, not aggregated TestWidget as ITestWidget with its one reference.
ComPtr<ITestWidget> NewWidget()
{
    // A new object already carries a count of one. attach takes that reference over without adding
    // another, so dropping the returned pointer destroys the object.
    auto* widget = new TestWidget(nullptr);
    return ComPtr<ITestWidget>::attach(widget);
}

TEST(UnknownTest, NewObjectHasOneReferenceAndOneIdentity)
{
    // Other objects may already hold module locks, so the test looks at the difference from this
    // value.
    const LONG locks = kavo::ModuleLockCount::Value();
    ComPtr<ITestWidget> widget = NewWidget();
    EXPECT_EQ(RefCountOf(widget.get()), 1u);
    EXPECT_EQ(kavo::ModuleLockCount::Value(), locks + 1);

    ComPtr<ITestGadget> gadget = widget.query<ITestGadget>();
    ASSERT_TRUE(gadget);
    ComPtr<IUnknown> fromWidget = widget.query<IUnknown>();
    ComPtr<IUnknown> fromGadget = gadget.query<IUnknown>();
    ASSERT_TRUE(fromWidget);
    EXPECT_EQ(fromWidget.get(), fromGadget.get());
    // Queries for IUnknown through either interface must end at the same pointer, because COM
    // compares objects by that address.
    EXPECT_EQ(fromWidget.get(), static_cast<TestWidget*>(widget.get())->NonDelegatingUnknown());
    gadget = nullptr;
    fromGadget = nullptr;
    // The two references left are widget and fromWidget.
    EXPECT_EQ(RefCountOf(widget.get()), 2u);

    fromWidget = nullptr;
    widget = nullptr;
    EXPECT_EQ(kavo::ModuleLockCount::Value(), locks);
}

// What a factory hands out for IUnknown is the internal unknown at the
// object's start: its own lookup and count in the first three slots, then
// the class name, destruction, class identifier and final-release hook.
TEST(UnknownTest, IdentityIsTheInternalUnknownAtTheObjectsStart)
{
    auto factory = ComPtr<IClassFactory>::attach(new kavo::ClassFactory<TestWidget>());
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
    // The cast does no query. It is valid because a factory asked for IUnknown returns the
    // internal unknown itself, not an interface part.
    auto* identity = static_cast<IKAVOInternalUnknown*>(object.get());
    ComPtr<ITestWidget> widget = object.query<ITestWidget>();
    ASSERT_TRUE(widget);
    auto* widgetObject = static_cast<TestWidget*>(widget.get());
    // Both sides are turned into void* so that plain addresses are compared, with no base class
    // adjustment in between.
    EXPECT_EQ(static_cast<void*>(identity), static_cast<void*>(widgetObject));

    EXPECT_STREQ(identity->GetClassNameW(), L"TestWidget");
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(identity->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestWidget);
    EXPECT_EQ(identity->GetClassID(nullptr), E_POINTER);

    // object and widget hold one reference each, so the count goes from 2 to 3 and back. Without
    // an outer object, the identity and the interface parts share one count.
    EXPECT_EQ(identity->AddRef(), 3u);
    EXPECT_EQ(identity->Release(), 2u);
    ComPtr<IUnknown> again = widget.query<IUnknown>();
    EXPECT_EQ(again.get(), object.get());

    const int finals = Events::finalReleases;
    const int destroyed = Events::destroyed;
    again = nullptr;
    widget = nullptr;
    object = nullptr;
    EXPECT_EQ(Events::finalReleases, finals + 1);
    EXPECT_EQ(Events::destroyed, destroyed + 1);
}

TEST(UnknownTest, LookupRefusesWhatTheClassDoesNotAnswer)
{
    ComPtr<ITestWidget> widget = NewWidget();
    // The non-null marker shows that a refused query really writes null into the result.
    void* out = &out;
    EXPECT_EQ(widget->QueryInterface(ISupportErrorInfo::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(widget->QueryInterface(ITestUnanswered::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(widget->QueryInterface(ITestGadget::iid, nullptr), E_POINTER);
    auto* object = static_cast<TestWidget*>(widget.get());
    EXPECT_EQ(object->InternalQueryInterface(IUnknown::iid, nullptr), E_POINTER);
    // None of the failed queries may leave a reference behind.
    EXPECT_EQ(RefCountOf(widget.get()), 1u);
}

TEST(UnknownTest, ClassNames)
{
    ComPtr<ITestWidget> widget = NewWidget();
    EXPECT_STREQ(static_cast<TestWidget*>(widget.get())->GetClassNameW(), L"TestWidget");
    auto* plain = new PlainObject();
    // The qualified call picks the base class's own version, whatever a derived class overrides.
    EXPECT_STREQ(static_cast<kavo::Unknown*>(plain)->Unknown::GetClassNameW(), L"Unknown");
    plain->Release();
}

TEST(UnknownTest, EachClassIDQueryMakesItsOwnTearOffThatHoldsTheOwner)
{
    const int destroyed = Events::destroyed;
    ComPtr<ITestWidget> widget = NewWidget();
    ComPtr<IClassID> first = widget.query<IClassID>();
    ComPtr<IClassID> second = widget.query<IClassID>();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    // The widget's count is its own pointer plus one for each of the two tear-offs, while a
    // tear-off keeps a separate count that starts at 1.
    EXPECT_EQ(RefCountOf(widget.get()), 3u);
    EXPECT_EQ(RefCountOf(first.get()), 1u);

    // A query for IUnknown on the tear-off answers the owner.
    ComPtr<IUnknown> owner = first.query<IUnknown>();
    EXPECT_EQ(owner.get(), static_cast<TestWidget*>(widget.get())->NonDelegatingUnknown());
    owner = nullptr;

    // With widget and first gone, the reference held by second is the last one on the owner, so
    // the owner is destroyed only when second goes.
    widget = nullptr;
    first = nullptr;
    EXPECT_EQ(Events::destroyed, destroyed);
    second = nullptr;
    EXPECT_EQ(Events::destroyed, destroyed + 1);
}

TEST(UnknownTest, TearOffGivesTheClassIdentifier)
{
    // The temporary widget pointer is gone at the end of this statement; from then on the tear-off
    // alone keeps the object alive.
    ComPtr<IClassID> classId = NewWidget().query<IClassID>();
    ASSERT_TRUE(classId);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(classId->GetCLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestWidget);
    EXPECT_EQ(classId->GetCLSID(nullptr), E_POINTER);

    // A class no factory creates leaves the caller's buffer as it was.
    auto* plain = new PlainObject();
    ComPtr<IClassID> plainId = QueryAs<IClassID>(static_cast<ITestWidget*>(plain));
    plain->Release();
    ASSERT_TRUE(plainId);
    // The buffer starts with another class's identifier, so a write would show even though the
    // call reports S_OK.
    CLSID untouched = CLSID_TestSingleton;
    EXPECT_EQ(plainId->GetCLSID(&untouched), S_OK);
    EXPECT_EQ(untouched, CLSID_TestSingleton);
}

TEST(UnknownTest, ProgIDComesFromTheRegistry)
{
    // Entries left by an earlier test could turn the expected REGDB_E_CLASSNOTREG into a success.
    // The reset at the end keeps this test's key from later ones.
    RegistryResetForTests();
    ComPtr<IClassID> classId = NewWidget().query<IClassID>();
    ASSERT_TRUE(classId);
    EXPECT_EQ(classId->GetProgID(nullptr), E_POINTER);

    BString name;
    EXPECT_EQ(classId->GetProgID(name.put()), REGDB_E_CLASSNOTREG);

    HKEY key = nullptr;
    // The braces hold the text form of TestWidget's class identifier, under which GetProgID looks
    // for the name.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{97073AEB-83EA-5476-BE08-BB1FE6E95F90}\\ProgID",
                              0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = L"kavoGeoprocessing.TestWidget.1";
    // A null value name sets the key's default value. The size is in bytes and includes the
    // terminator, which works because text is an array and not a pointer.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
              ERROR_SUCCESS);
    RegCloseKey(key);

    EXPECT_EQ(classId->GetProgID(name.put()), S_OK);
    EXPECT_EQ(name.view(), L"kavoGeoprocessing.TestWidget.1");

    // Without a class identifier there is nothing to look up.
    auto* plain = new PlainObject();
    ComPtr<IClassID> plainId = QueryAs<IClassID>(static_cast<ITestWidget*>(plain));
    plain->Release();
    EXPECT_EQ(plainId->GetProgID(name.put()), REGDB_E_CLASSNOTREG);
    RegistryResetForTests();
}

TEST(UnknownTest, LastReleaseRunsFinalReleaseThenTheDestructor)
{
    const LONG locks = kavo::ModuleLockCount::Value();
    const int finals = Events::finalReleases;
    const int destroyed = Events::destroyed;
    const int unordered = Events::destroyedWithoutFinalRelease;
    auto* widget = new TestWidget(nullptr);
    // The count goes 1, 2, 1, 0. The hook must not run at 1, and after the call that returns 0 the
    // pointer is dead, so just the counters are read.
    EXPECT_EQ(widget->InternalAddRef(), 2u);
    EXPECT_EQ(widget->InternalRelease(), 1u);
    EXPECT_EQ(Events::finalReleases, finals);
    EXPECT_EQ(widget->InternalRelease(), 0u);
    EXPECT_EQ(Events::finalReleases, finals + 1);
    EXPECT_EQ(Events::destroyed, destroyed + 1);
    // This counter would have moved if the destructor had run without the final-release hook
    // before it.
    EXPECT_EQ(Events::destroyedWithoutFinalRelease, unordered);
    EXPECT_EQ(kavo::ModuleLockCount::Value(), locks);
}

TEST(UnknownTest, FailedConstructionGivesItsModuleCountBack)
{
    const LONG locks = kavo::ModuleLockCount::Value();
    // The switch is global and makes the constructor throw. EXPECT_THROW lets the test go on after
    // a failure, so the mode is always set back for later tests.
    g_constructMode = ConstructMode::OtherException;
    EXPECT_THROW((void)new TestWidget(nullptr), std::runtime_error);
    g_constructMode = ConstructMode::Normal;
    // C++ does not run the destructor of an object whose constructor threw, only those of its
    // finished bases and members, so the lock has to be given back on that path.
    EXPECT_EQ(kavo::ModuleLockCount::Value(), locks);
}

TEST(UnknownTest, AggregatedObjectCountsOnItsOuterObject)
{
    TestOuter outer;
    auto* inner = new TestWidget(&outer);
    IUnknown* innerUnknown = inner->NonDelegatingUnknown();
    EXPECT_EQ(inner->ControllingUnknown(), static_cast<IUnknown*>(&outer));

    // Queries through the inner unknown hand out interface parts whose
    // references count on the outer object.
    ITestWidget* widget = nullptr;
    ASSERT_EQ(QueryTo<ITestWidget>(innerUnknown, &widget), S_OK);
    // The outer object goes from 1 to 2 while the inner object's own count stays at 1, the
    // reference from its creation.
    EXPECT_EQ(outer.refs(), 2u);
    EXPECT_EQ(inner->RefCount(), 1);
    // A query through an interface part goes to the outer object, which
    // does not know ITestGadget.
    void* gadget = &gadget;
    EXPECT_EQ(widget->QueryInterface(ITestGadget::iid, &gadget), E_NOINTERFACE);
    widget->Release();
    EXPECT_EQ(outer.refs(), 1u);

    // The inner unknown is the object's identity for the outer object: its
    // name and class identifier, its own count, and IUnknown answered with
    // itself rather than the outer object.
    auto* identity = static_cast<IKAVOInternalUnknown*>(innerUnknown);
    EXPECT_STREQ(identity->GetClassNameW(), L"TestWidget");
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(identity->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestWidget);
    EXPECT_EQ(identity->AddRef(), 2u);
    EXPECT_EQ(identity->Release(), 1u);
    void* self = nullptr;
    ASSERT_EQ(innerUnknown->QueryInterface(IUnknown::iid, &self), S_OK);
    EXPECT_EQ(self, static_cast<void*>(innerUnknown));
    // The creation reference and self make 2. The outer object's count is untouched, because the
    // inner unknown counts for itself.
    EXPECT_EQ(inner->RefCount(), 2);
    EXPECT_EQ(outer.refs(), 1u);
    innerUnknown->Release();

    const int destroyed = Events::destroyed;
    // The creation reference is the last one, and giving it up destroys the inner object while the
    // outer one lives on.
    EXPECT_EQ(innerUnknown->Release(), 0u);
    EXPECT_EQ(Events::destroyed, destroyed + 1);
}

// Aggregated through a factory: the outer object gets the inner unknown.
TEST(UnknownTest, FactoryHandsAnAggregatingObjectTheInnerUnknown)
{
    TestOuter outer;
    auto factory = ComPtr<IClassFactory>::attach(new kavo::ClassFactory<TestWidget>());
    IUnknown* innerUnknown = nullptr;
    // COM lets an aggregating caller ask for IUnknown alone, since it needs the inner unknown to
    // control the inner object's life.
    ASSERT_EQ(factory->CreateInstance(&outer, IUnknown::iid, reinterpret_cast<void**>(&innerUnknown)), S_OK);
    EXPECT_STREQ(static_cast<IKAVOInternalUnknown*>(innerUnknown)->GetClassNameW(), L"TestWidget");
    ITestGadget* gadget = nullptr;
    ASSERT_EQ(QueryTo<ITestGadget>(innerUnknown, &gadget), S_OK);
    EXPECT_EQ(outer.refs(), 2u);
    // The part's IUnknown query reaches the outer object's identity.
    void* identity = nullptr;
    ASSERT_EQ(gadget->QueryInterface(IUnknown::iid, &identity), S_OK);
    EXPECT_EQ(identity, static_cast<void*>(static_cast<IUnknown*>(&outer)));
    // The outer count runs 1, 2 with gadget, 3 with identity, then back to 2 here and to 1 after
    // gadget is released.
    static_cast<IUnknown*>(identity)->Release();
    gadget->Release();
    EXPECT_EQ(outer.refs(), 1u);
    EXPECT_EQ(innerUnknown->Release(), 0u);
}

} // namespace
