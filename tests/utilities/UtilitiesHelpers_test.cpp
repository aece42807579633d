// The utilities object's functions that others call directly: date texts
// of values, the installation folder, the toolbox alias rows and the guard
// of the script analysis flag.
#include "com/locale.h"
#include "com/safearray.h"
#include "com/variant.h"
#include "com/variant_convert.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/LayerDocument.h"
#include "host/DataLayerEntries.h"
#include "oxbase/BString.h"
#include "oxbase/KAVOSxS.h"
#include "server/ClassFactory.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/UtilitiesHelpers.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

// One date value with the texts expected for it in the two locales.
struct DateCase {
    VARTYPE type;
    double date;
    const wchar_t* english;
    const wchar_t* german;
};

// Converts one value and returns its text. The length is taken from the BSTR itself, and
// VariantClear frees the string once it has been copied.
std::wstring TextOf(const VARIANT& value)
{
    VARIANT text;
    VariantInit(&text);
    EXPECT_EQ(S_OK, VariantDateToText(&text, &value));
    EXPECT_EQ(VT_BSTR, text.vt);
    std::wstring result = text.vt == VT_BSTR ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : L"";
    VariantClear(&text);
    return result;
}

// Sets the user's locale for one scope. The destructor sets 0 and not the value found before, so
// two of these must not be nested: the inner one would end the outer one's setting too.
class UserLocale {
public:
    explicit UserLocale(LCID locale) { SetUserDefaultLocaleForTests(locale); }
    ~UserLocale() { SetUserDefaultLocaleForTests(0); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
};

TEST(VariantDateToTextTest, ShowsDatesInTheUsersLocale)
{
    const DateCase cases[] = {
        {VT_DATE, 45000.0, L"3/15/2023", L"15.03.2023"},
        {VT_DATE, 45000.5208333333, L"3/15/2023 12:30:00 PM", L"15.03.2023 12:30:00"},
        {VT_DATE, 2958466.0, L"<?>", L"<?>"},
        {VT_DATE, -657435.0, L"<?>", L"<?>"},
        {VT_DATE, 2958465.0, L"12/31/9999", L"31.12.9999"},
    };
    // 0x0409 is English (United States) and 0x0407 is German (Germany).
    for (LCID locale : {LCID(0x0409), LCID(0x0407)}) {
        UserLocale user(locale);
        for (const DateCase& c : cases) {
            VARIANT value;
            VariantInit(&value);
            value.vt = c.type;
            value.date = c.date;
            EXPECT_EQ(locale == 0x0409 ? c.english : c.german, TextOf(value)) << c.date;
        }
    }
}

// Numbers, dates before the locale's calendar and the null value are
// converted as plain variants.
TEST(VariantDateToTextTest, ConvertsOtherValuesAsVariants)
{
    UserLocale user(0x0407);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 42;
    EXPECT_EQ(L"42", TextOf(number));

    VARIANT early;
    VariantInit(&early);
    early.vt = VT_DATE;
    // Day -109205 is 1 January 1601, where the Windows system calendar starts; this is the day
    // before.
    early.date = -109206.0;
    VARIANT expected;
    VariantInit(&expected);
    // The expected status and text come from the plain conversion itself, so the test holds
    // whether or not that conversion accepts such an early date.
    const HRESULT converted = VariantChangeTypeEx(&expected, &early, LOCALE_USER_DEFAULT, 0, VT_BSTR);
    VARIANT text;
    VariantInit(&text);
    EXPECT_EQ(converted, VariantDateToText(&text, &early));
    if (SUCCEEDED(converted)) {
        EXPECT_EQ(std::wstring(expected.bstrVal), std::wstring(text.bstrVal));
    }
    VariantClear(&expected);
    VariantClear(&text);

    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    // The null value must give the same status as the plain conversion, whatever that is. Each
    // call writes to a variant of its own.
    EXPECT_EQ(VariantChangeTypeEx(&expected, &null, LOCALE_USER_DEFAULT, 0, VT_BSTR), VariantDateToText(&text, &null));
    VariantClear(&text);
    EXPECT_EQ(E_INVALIDARG, VariantDateToText(nullptr, &number));
    EXPECT_EQ(E_INVALIDARG, VariantDateToText(&text, nullptr));
}

// The folder is found once: a later installation folder does not change it.
TEST(InstallDirectoryTest, IsTheInstallationsFolderFoundOnce)
{
    // The folder is remembered by the first call in the process, so this test needs to be the
    // first to ask for it. Code that called GetInstallDirectory earlier would fix another folder.
    KAVOSxS::SetCurrentInstallDir(L"/opt/kavo");
    FileSystemPath first(L"");
    GetInstallDirectory(first);
    KAVOSxS::SetCurrentInstallDir(L"/somewhere/else");
    FileSystemPath second(L"");
    GetInstallDirectory(second);
    // Set back so that later tests do not find this test's second folder. The remembered one is
    // not affected.
    KAVOSxS::SetCurrentInstallDir(L"");
    EXPECT_EQ(L"/opt/kavo", first.str());
    EXPECT_EQ(L"/opt/kavo", second.str());
}

// The module folder the folder falls back to.
TEST(InstallDirectoryTest, ModuleFolderIsThatOfTheFileHoldingTheAddress)
{
    // The address of a function in this test lies in the test's own module, so a folder must be
    // found. It comes without a slash at its end.
    const std::wstring folder = KAVOSxS::GetModuleFolder(reinterpret_cast<const void*>(&TextOf));
    EXPECT_FALSE(folder.empty());
    EXPECT_NE(L'/', folder.back());
    EXPECT_EQ(L"", KAVOSxS::GetModuleFolder(nullptr));
}

// "analysis" is kept as ".analysis". An empty or null alias stays empty and does not become a lone
// point, so it can still be recognised as missing.
TEST(ToolboxAliasEntryTest, AnAliasIsPrefixedWithAPoint)
{
    const ToolboxAliasEntry named(L"Analysis Tools", L"analysis", 3, 7);
    EXPECT_EQ(L"Analysis Tools", named.displayName.str());
    EXPECT_EQ(L".analysis", named.alias.str());
    EXPECT_EQ(3, named.first);
    EXPECT_EQ(7, named.second);
    EXPECT_EQ(L"", ToolboxAliasEntry(L"Plain", L"", 0, 0).alias.str());
    EXPECT_EQ(L"", ToolboxAliasEntry(L"Plain", nullptr, 0, 0).alias.str());
}

TEST_F(UtilitiesObjectTest, FlagGuardClearsTheScriptAnalysisFlagForItsScope)
{
    auto object = Object();
    // 5 is neither VARIANT_TRUE nor VARIANT_FALSE, so the test shows that the guard restores the
    // exact value and not just a true one.
    object->put_ScriptAnalysisFlag(VARIANT_BOOL(5));
    {
        // The guard is given no object, yet the flag of the object held here changes: both use the
        // calling thread's utilities object.
        GPUtilitiesFlagGuard guard;
        VARIANT_BOOL flag = VARIANT_TRUE;
        object->get_ScriptAnalysisFlag(&flag);
        EXPECT_EQ(VARIANT_FALSE, flag);
    }
    VARIANT_BOOL flag = VARIANT_FALSE;
    object->get_ScriptAnalysisFlag(&flag);
    EXPECT_EQ(VARIANT_BOOL(5), flag);
}

// The target of data-layer entries, recording how each came.
class EntryTarget final : public Unknown, public IDataLayerEntryTarget {
    KAVO_INTERFACES(EntryTarget, IDataLayerEntryTarget)

public:
    EntryTarget() : Unknown(nullptr) {}
    HRESULT DeliverEntry(LONG id, BSTR first, BSTR second) override
    {
        calls.push_back(L"one " + std::to_wstring(id) + L" " + first + L" " + second);
        return S_OK;
    }
    // Reads element 0 of each array, as each delivery here carries a single entry. The flags array
    // exists in this form and not in DeliverEntriesB.
    HRESULT DeliverEntriesA(LONG id, SAFEARRAY* first, SAFEARRAY* second, SAFEARRAY* members,
                            SAFEARRAY* flags) override
    {
        VARIANT_BOOL flag = VARIANT_FALSE;
        const LONG index = 0;
        SafeArrayGetElement(flags, &index, &flag);
        calls.push_back(L"A " + std::to_wstring(id) + L" " + Text(first) + L" " + Text(second) + L" " + Member(members) +
                        (flag == VARIANT_TRUE ? L" true" : L" false"));
        return S_OK;
    }
    HRESULT DeliverEntriesB(LONG id, SAFEARRAY* first, SAFEARRAY* second, SAFEARRAY* members) override
    {
        calls.push_back(L"B " + std::to_wstring(id) + L" " + Text(first) + L" " + Text(second) + L" " + Member(members));
        return S_OK;
    }
    std::vector<std::wstring> calls;
    // Borrowed for comparison only; the test keeps the object alive.
    IUnknown* expectedMember = nullptr;

private:
    ~EntryTarget() override = default;
    static std::wstring Text(SAFEARRAY* array)
    {
        BString text;
        const LONG index = 0;
        SafeArrayGetElement(array, &index, text.put());
        return text.str();
    }
    // Reading an interface element from a SAFEARRAY adds a reference, which is released here. The
    // comparison comes first, while the pointer is certainly valid.
    std::wstring Member(SAFEARRAY* array) const
    {
        IUnknown* member = nullptr;
        const LONG index = 0;
        SafeArrayGetElement(array, &index, &member);
        const bool same = member && member == expectedMember;
        if (member)
            member->Release();
        return same ? L"member" : L"no member";
    }
};

// An object of no entry kind.
struct IPlainObject : IUnknown {
    static constexpr IID iid = MakeGuid("{3B0D5F2E-8C1A-4E55-9D7B-2A6C4F1E9B30}");

protected:
    ~IPlainObject() = default;
};

// Answers the one interface it is made with, so the kind of an entry depends on nothing but which
// interface the object answers.
template <class Kind>
class KindObject final : public Unknown, public Kind {
    KAVO_INTERFACES(KindObject, Kind)

public:
    KindObject() : Unknown(nullptr) {}

private:
    ~KindObject() override = default;
};

// Gives the member only when asked with the flag 1.
class Project final : public Unknown, public IDataLayerProject {
    KAVO_INTERFACES(Project, IDataLayerProject)

public:
    explicit Project(IUnknown* member) : Unknown(nullptr), member_(member) {}
    HRESULT GetMemberOfObject(IUnknown*, LONG flag, IUnknown** member) override
    {
        *member = nullptr;
        // Any other flag gives S_OK with a null member, so a caller that passes the wrong flag
        // shows up as "no member" in the recorded text.
        return flag == 1 ? member_.copy_to(member) : S_OK;
    }

private:
    ~Project() override = default;
    ComPtr<IUnknown> member_;
};

// A new object starts with one reference. The pointer adds its own and the first is then released,
// which leaves the returned pointer as the sole owner.
template <class T, class... Args>
ComPtr<T> Made(Args&&... args)
{
    auto* object = new T(std::forward<Args>(args)...);
    ComPtr<T> held(object);
    object->Release();
    return held;
}

// With a project, entry 7 goes out in form A with a flags array and entry 8 in form B without one.
// Without a project (9), or with an object of neither kind (10), the two texts are delivered
// singly. Without a target, entry 11 is dropped, so four calls are recorded for five deliveries.
TEST(DeliverDataLayerEntryTest, ArraysGoToObjectsOfEitherKindWithAProject)
{
    auto target = Made<EntryTarget>();
    auto member = Made<KindObject<ICIMStandaloneTableDefinition>>();
    // Both sides of the later comparison use this same pointer, as an object's other interfaces
    // may have other addresses.
    target->expectedMember = member->NonDelegatingUnknown();
    auto project = Made<Project>(member->NonDelegatingUnknown());
    auto kindA = Made<KindObject<ICIMObject>>();
    auto kindB = Made<KindObject<ICIMStandaloneTableDefinition>>();
    auto plain = Made<KindObject<IPlainObject>>();
    BString first(L"roads"), second(L"CIMPATH=map/roads.json");
    IUnknown* targetUnknown = target->NonDelegatingUnknown();
    DeliverDataLayerEntry(7, kindA->NonDelegatingUnknown(), first.get(), second.get(), targetUnknown, project.get());
    DeliverDataLayerEntry(8, kindB->NonDelegatingUnknown(), first.get(), second.get(), targetUnknown, project.get());
    DeliverDataLayerEntry(9, kindA->NonDelegatingUnknown(), first.get(), second.get(), targetUnknown, nullptr);
    DeliverDataLayerEntry(10, plain->NonDelegatingUnknown(), first.get(), second.get(), targetUnknown, project.get());
    DeliverDataLayerEntry(11, kindA->NonDelegatingUnknown(), first.get(), second.get(), nullptr, project.get());
    EXPECT_EQ((std::vector<std::wstring>{L"A 7 roads CIMPATH=map/roads.json member true",
                                         L"B 8 roads CIMPATH=map/roads.json member",
                                         L"one 9 roads CIMPATH=map/roads.json",
                                         L"one 10 roads CIMPATH=map/roads.json"}),
              target->calls);
}

} // namespace
