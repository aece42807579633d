/*
 * Checks the table that describes each data type and the factory that turns its rows into data
 * types and name objects. Plain tests read the table directly; the others ask the factory, which
 * keeps one data type per row and is itself kept once per thread, while name objects are new on
 * each request. Since that state outlives a single call, the fixture releases it after each test,
 * and a worker thread has to do the same for itself. Several tests register refusing or counting
 * classes for a limited scope to see how the factory behaves when a class cannot be made.
 */
#include "dataelements/types/DataElementTypes.h"
#include "framework/DataTypeDescriptors.h"
#include "framework/DataTypeClassIds.h"
#include "framework/GPDataTypeFactory.h"

#include "com/activation.h"
#include "com/registry.h"
#include "elemfound/Constants.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "server/ClassFactory.h"
#include "server/StringTable.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPBoolean.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cwctype>
#include <set>
#include <string>
#include <thread>

namespace {

using kavo::DataTypeDescriptor;
using kavo::DataTypeDescriptors;

// Releases the calling thread's idle object of a per-thread class.
void ReleaseThreadInstance(REFCLSID clsid)
{
    // The instance is released through the class object, because that is what keeps it for the
    // thread. If the class object cannot be had, nothing is done, so calling this for a class that
    // is not registered does no harm.
    ComPtr<ISingleton> singleton;
    if (SUCCEEDED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
        singleton->ReleaseInstance();
}

// The thread's factory first, since it holds the thread's utilities objects.
void ReleaseThreadSingletons()
{
    // Works on the calling thread only. The fixture's destructor covers the thread that runs the
    // test, and any other thread that asked for a factory must call this before it ends.
    ReleaseThreadInstance(CLSID_GPDataTypeFactory);
    ReleaseThreadInstance(CLSID_GPUtilities);
    ReleaseThreadInstance(CLSID_DEUtilities);
}

// Later calls on a thread give the object of the first call, so anything a test does to its
// factory is seen by whoever asks again on that thread.
ComPtr<IGPDataTypeFactory> ThreadFactory()
{
    ComPtr<IGPDataTypeFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPDataTypeFactory, factory));
    return factory;
}

using namespace kavo::testing;

IClassFactory* Refusing() { return ScopedClass::Refusing(); }

class DataTypeFactoryTest : public ::testing::Test {
protected:
    DataTypeFactoryTest()
    {
        // Taking the new object with attach adopts the reference it was born with; adding another
        // one would leave the factory alive after the test.
        auto factory = ComPtr<IClassFactory>::attach(new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>());
        EXPECT_EQ(S_OK, CoRegisterPlatformClass(CLSID_GPDataTypeFactory, factory.get()));
    }
    ~DataTypeFactoryTest() override
    {
        // Must come before the class is revoked, since the release looks the class object up and
        // silently does nothing when it is not found.
        ReleaseThreadSingletons();
        CoRevokePlatformClass(CLSID_GPDataTypeFactory);
    }

    // As members, these are built before the constructor's body and destroyed after the
    // destructor's body, so the value classes and utilities doubles are still in place while the
    // thread's objects are released.
    kavo::testing::ScopedValueClasses values_;
    kavo::testing::ScopedUtilitiesDoubles utilities_;
};

// --- The descriptor table -------------------------------------------------

TEST(DataTypeDescriptorsTest, HoldsTheEightyFiveRowsInTheirOrder)
{
    // Size and sample positions are pinned because enumeration hands the names out in table order.
    // A row added or moved has to be followed by new numbers here and in the enumeration test.
    const auto rows = DataTypeDescriptors();
    ASSERT_EQ(85u, rows.size());
    EXPECT_STREQ(L"GPBoolean", rows.front().name);
    EXPECT_STREQ(L"GPDate", rows[1].name);
    EXPECT_STREQ(L"GPType", rows[31].name);
    EXPECT_STREQ(L"DEToolbox", rows[54].name);
    EXPECT_STREQ(L"GPKnowledgeGraphLayer", rows.back().name);

    std::set<std::wstring> names;
    std::set<std::wstring> typeClasses;
    for (const DataTypeDescriptor& row : rows) {
        names.insert(row.name);
        // A GUID in braces takes 38 characters and a closing zero, so 40 are enough. The text form
        // is used because GUID has no ordering that std::set could sort by.
        OLECHAR text[40];
        StringFromGUID2(*row.typeClassId, text, 40);
        typeClasses.insert(text);
        // One name class serves all rows; only the class of the data type differs from row to row.
        EXPECT_EQ(CLSID_GPDataTypeName, *row.nameClassId) << row.name;
        // Every label is in the string table.
        for (LONG id : {row.displayNameId, row.descriptionId, row.categoryId})
            EXPECT_FALSE(kavo::LoadResourceString(static_cast<UINT>(id)).empty()) << row.name << " " << id;
    }
    // A set drops duplicates, so 85 entries from 85 rows prove that no name and no type class
    // occurs twice.
    EXPECT_EQ(85u, names.size());
    EXPECT_EQ(85u, typeClasses.size());
    EXPECT_EQ(kavo::CLSID_GPBooleanType, *rows.front().typeClassId);
}

TEST(DataTypeDescriptorsTest, StartUpFillsTheNamespaceOfEveryRow)
{
    // The namespace is filled in at run time, so the test makes the call itself and does not
    // depend on start-up code having run.
    kavo::FillDataTypeDescriptorNamespaces();
    for (const DataTypeDescriptor& row : DataTypeDescriptors())
        EXPECT_EQ(DEConstants::c_kavoDataTypeNamespace, row.xmlNamespace) << row.name;
}

struct LabelCase {
    const wchar_t* row;
    const wchar_t* displayName;
    const wchar_t* description;
    const wchar_t* category;
};

// The texts are compared with the string table character by character, so a label changed there
// must be changed here as well.
const LabelCase kLabels[] = {
    {L"GPBoolean", L"Boolean", L"Boolean data type", L"Data Type"},
    {L"GPLong", L"Long", L"Long Integer", L"Data Type"},
    {L"GPStringHidden", L"String Hidden", L"Hidden String", L"Data Type"},
    {L"GPExtent", L"Extent", L"Extent data type", L"Data Type"},
    {L"DEGeoDatasetType", L"Geodataset", L"Geodataset", L"Geodataset"},
    {L"GPBuildingDisciplineLayer", L"Buillding Discipline Layer", L"Building Discipline Layer", L"Data Type"},
    {L"GPCadastralFabricLayer", L"Parcel Fabric Layer for Mirvane", L"Parcel Fabric Layer for Mirvane", L"Data Type"},
    {L"GPType", L"Any value", L"Any value", L"Data Type"},
    {L"GPPairwiseWeightsTable", L"Pairwise Weights Table", L"Pairwise Weights Table", L"Data Type"},
};

TEST(DataTypeDescriptorsTest, RowsCarryTheirLabels)
{
    // The search keeps the last match instead of stopping at the first, which makes no difference
    // as long as row names are unique.
    for (const LabelCase& expected : kLabels) {
        const DataTypeDescriptor* found = nullptr;
        for (const DataTypeDescriptor& row : DataTypeDescriptors())
            if (std::wstring_view(row.name) == expected.row)
                found = &row;
        // Ends the test when the row is missing, because the checks below read through the
        // pointer.
        ASSERT_NE(nullptr, found) << expected.row;
        EXPECT_EQ(expected.displayName, kavo::LoadResourceString(found->displayNameId)) << expected.row;
        EXPECT_EQ(expected.description, kavo::LoadResourceString(found->descriptionId)) << expected.row;
        EXPECT_EQ(expected.category, kavo::LoadResourceString(found->categoryId)) << expected.row;
    }
}

TEST(DataTypeDescriptorsTest, SharedIdsAreThoseTheRowsName)
{
    // Pins the numbers themselves for a few rows, where the test above compares only the loaded
    // texts. For these two rows display name, description and category run downwards, as in 4504,
    // 4503, 4502.
    for (const DataTypeDescriptor& row : DataTypeDescriptors()) {
        const std::wstring_view name = row.name;
        if (name == L"GPBoolean") {
            EXPECT_EQ(4504, row.displayNameId);
            EXPECT_EQ(4503, row.descriptionId);
            EXPECT_EQ(4502, row.categoryId);
        }
        if (name == L"GPDate") {
            EXPECT_EQ(4521, row.displayNameId);
            EXPECT_EQ(4520, row.descriptionId);
            EXPECT_EQ(4519, row.categoryId);
        }
        if (name == L"GPRasterDataLayer" || name == L"GPDataFile") {
            // One string serves as both display name and description for these rows, so editing it
            // changes both.
            EXPECT_EQ(row.displayNameId, row.descriptionId) << row.name;
        }
        if (name == L"GPParcelLayer") {
            EXPECT_EQ(4128, row.descriptionId);
        }
    }
}

// --- GetDataType -------------------------------------------------------------

TEST_F(DataTypeFactoryTest, GivesOneObjectPerRowWhateverTheCase)
{
    auto factory = ThreadFactory();
    ASSERT_TRUE(factory);
    // Three spellings of one name must lead to one object, so what is kept belongs to the row and
    // not to the text that was asked for.
    ComPtr<IGPDataType> exact, lower, upper;
    ASSERT_EQ(S_OK, factory->GetDataType(BString(L"GPBoolean").get(), exact.put()));
    ASSERT_EQ(S_OK, factory->GetDataType(BString(L"gpboolean").get(), lower.put()));
    ASSERT_EQ(S_OK, factory->GetDataType(BString(L"GPBOOLEAN").get(), upper.put()));
    EXPECT_TRUE(IsSameObject(exact.get(), lower.get()));
    EXPECT_TRUE(IsSameObject(exact.get(), upper.get()));
    EXPECT_TRUE(QueryAs<IGPBooleanType>(exact.get()));
    EXPECT_EQ(L"GPBoolean", TextOf(exact.get(), &IGPDataType::get_Name));
}

TEST_F(DataTypeFactoryTest, EveryRequestOnTheThreadReachesTheSameFactory)
{
    auto first = ThreadFactory();
    auto second = ThreadFactory();
    EXPECT_TRUE(IsSameObject(first.get(), second.get()));
    // The factory holds the thread's utilities objects, made once.
    EXPECT_EQ(1, kavo::testing::ScopedUtilitiesDoubles::UtilitiesCreated());
    // Two requests for the factory, yet one object of each utilities class: they are made with the
    // factory and not once per request.
    EXPECT_EQ(1, kavo::testing::ScopedUtilitiesDoubles::DataElementUtilitiesCreated());
}

TEST_F(DataTypeFactoryTest, IsMadeWithoutTheThreadsUtilitiesObjects)
{
    // Both refusals are in place before the factory is first asked for on this thread. Asked for
    // earlier, it could already hold its utilities objects and the test would show nothing.
    ScopedClass noUtilities(CLSID_GPUtilities, Refusing());
    ScopedClass noDataElementUtilities(CLSID_DEUtilities, Refusing());
    auto factory = ThreadFactory();
    ASSERT_TRUE(factory);
    ComPtr<IGPDataType> type;
    EXPECT_EQ(S_OK, factory->GetDataType(BString(L"GPBoolean").get(), type.put()));
    EXPECT_TRUE(type);
}

TEST_F(DataTypeFactoryTest, RefusesNamesThatNameNoRow)
{
    auto factory = ThreadFactory();
    // A composite has no row of its own, a class-like name is not a row name, and blanks at either
    // end are not trimmed, so all of these miss.
    for (const wchar_t* name : {L"GPBooleanType", L"GPComposite", L"", L" GPBoolean", L"GPBoolean "}) {
        // The pointer starts as a junk address to prove that a failed call overwrites it with
        // null. A smart pointer would not do, as it would try to release that address.
        IGPDataType* type = reinterpret_cast<IGPDataType*>(0x1);
        EXPECT_EQ(E_FAIL, factory->GetDataType(BString(name).get(), &type)) << name;
        EXPECT_EQ(nullptr, type);
    }
    ComPtr<IGPDataType> type;
    // A missing name counts as a name that matches no row, E_FAIL, while a missing out pointer is
    // E_POINTER.
    EXPECT_EQ(E_FAIL, factory->GetDataType(nullptr, type.put()));
    EXPECT_EQ(E_POINTER, factory->GetDataType(BString(L"GPBoolean").get(), nullptr));
}

TEST_F(DataTypeFactoryTest, MakesTheDataElementTypesFromTheirRows)
{
    // These classes are registered just for this test; the array unregisters them when it goes out
    // of scope.
    ScopedClass types[] = {{kavo::CLSID_DEType, ScopedClass::Plain<kavo::DEType>()},
                           {kavo::CLSID_DEDatasetType, ScopedClass::Plain<kavo::COMDEDatasetType>()},
                           {kavo::CLSID_DEGeoDatasetType, ScopedClass::Plain<kavo::COMDEGeoDatasetType>()}};
    struct Case {
        const wchar_t* name;
        // The flags widen step by step: a geodataset type is also a dataset type, and a plain one
        // is neither. The checks therefore also catch an interface that is answered when it should
        // not be.
        bool dataset, geoDataset;
        const wchar_t* valueType;
    };
    const Case cases[] = {
        {L"DEType", false, false, L"DEFile"},
        {L"DEDatasetType", true, false, L"DETable"},
        {L"DEGeoDatasetType", true, true, L"DEFeatureClass"},
    };
    auto factory = ThreadFactory();
    for (const Case& c : cases) {
        ComPtr<IGPDataType> type;
        ASSERT_EQ(S_OK, factory->GetDataType(BString(c.name).get(), type.put())) << c.name;
        EXPECT_EQ(c.name, TextOf(type.get(), &IGPDataType::get_Name));
        EXPECT_TRUE(QueryAs<IDataElementType>(type.get())) << c.name;
        EXPECT_EQ(c.dataset, bool(QueryAs<IDEDatasetType>(type.get()))) << c.name;
        EXPECT_EQ(c.geoDataset, bool(QueryAs<IDEGeoDatasetType>(type.get()))) << c.name;
        ComPtr<IGPValue> value;
        // No text is passed, so this asks for the value a type makes by default, and valueType is
        // the kind of data element it must be.
        ASSERT_EQ(S_OK, type->CreateValue(nullptr, value.put())) << c.name;
        auto element = QueryAs<IDataElement>(value.get());
        ASSERT_TRUE(element) << c.name;
        EXPECT_EQ(c.valueType, TextOf(element.get(), &IDataElement::get_Type));
    }
}

TEST_F(DataTypeFactoryTest, ARowWhoseClassCannotBeMadeFailsAndIsTriedAgain)
{
    auto factory = ThreadFactory();
    BString toolbox(L"DEToolbox");
    ComPtr<IGPDataType> type;
    // The fixture registers no class for the toolbox row, so the row is found but its object
    // cannot be made. The caller sees the same E_FAIL as for an unknown name.
    EXPECT_EQ(E_FAIL, factory->GetDataType(toolbox.get(), type.put()));
    EXPECT_FALSE(type);
    {
        // A class that is no data type is not kept either.
        ScopedClass notAType(kavo::CLSID_DEToolboxType, new kavo::ClassFactory<kavo::GPBoolean>());
        EXPECT_EQ(E_FAIL, factory->GetDataType(toolbox.get(), type.put()));
        EXPECT_FALSE(type);
    }
    // Nothing was cached: once the class exists, the same row gives it.
    ScopedClass boolean(kavo::CLSID_DEToolboxType, new kavo::ClassFactory<kavo::GPBooleanType>());
    EXPECT_EQ(S_OK, factory->GetDataType(toolbox.get(), type.put()));
    EXPECT_TRUE(type);
}

// Creation requests that the test counts, answered with a set status.
int g_creations = 0;
// The count and the status are globals because the creation function is handed over as a plain
// function pointer and cannot carry state of its own. Counting sets both again for each use.
HRESULT g_creationStatus = CLASS_E_CLASSNOTAVAILABLE;

HRESULT CountedCreation(IUnknown*, REFIID, void** ppv)
{
    ++g_creations;
    // Clears the out pointer even though the call fails, as COM callers expect.
    if (ppv)
        *ppv = nullptr;
    return g_creationStatus;
}

// Resets the count on every call, whichever class the factory is then registered for.
IClassFactory* Counting(HRESULT status)
{
    g_creations = 0;
    g_creationStatus = status;
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, CreateFunctionClassFactory(&CountedCreation, &factory));
    return factory;
}

// A class that cannot be found is asked for once until the platform's
// classes change (a class installed, a registry value written); any other
// failure is asked again every time.
TEST_F(DataTypeFactoryTest, ARowWhoseClassIsNotFoundIsAskedAgainOnlyWhenTheClassesChange)
{
    auto factory = ThreadFactory();
    BString toolbox(L"detoolbox");
    ComPtr<IGPDataType> type;
    for (const HRESULT status : {CLASS_E_CLASSNOTAVAILABLE, REGDB_E_CLASSNOTREG}) {
        // Registering this class is itself a change of classes, so what was remembered about the
        // row in the previous round no longer counts and each round starts with a real request.
        ScopedClass notThere(kavo::CLSID_DEToolboxType, Counting(status));
        EXPECT_EQ(E_FAIL, factory->GetDataType(toolbox.get(), type.put()));
        EXPECT_EQ(E_FAIL, factory->GetDataType(toolbox.get(), type.put()));
        // Two calls but one creation: the second was answered from the remembered absence.
        EXPECT_EQ(1, g_creations);
        {
            // Added and removed at once. The class has nothing to do with the toolbox row, but the
            // change alone is enough to make the factory ask again.
            ScopedClass unrelated(MakeGuid("{5C3E1E4B-7D21-4C0A-9E55-3A0F6B2D8C71}"), Counting(status));
        }
        // The count starts from zero here, so the next two checks read 1 after the change of
        // classes and 2 after the registry write.
        g_creations = 0;
        EXPECT_EQ(E_FAIL, factory->GetDataType(toolbox.get(), type.put()));
        EXPECT_EQ(1, g_creations);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VeltraxisTests", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // Which key and value are written does not matter to the row; the write as such has to end
        // the remembered absence.
        const DWORD one = 1;
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"Changed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                                sizeof one));
        RegCloseKey(key);
        EXPECT_EQ(E_FAIL, factory->GetDataType(toolbox.get(), type.put()));
        EXPECT_EQ(2, g_creations);
        EXPECT_FALSE(type);
    }
    // Running out of memory says nothing about whether the class exists, so it is not remembered,
    // and three calls make three requests.
    ScopedClass failing(kavo::CLSID_DEToolboxType, Counting(E_OUTOFMEMORY));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(E_FAIL, factory->GetDataType(toolbox.get(), type.put()));
    EXPECT_EQ(3, g_creations);
}

// Every row is found by its name in any letter case; the name is compared
// as a whole text up to its first zero character, and a character the
// runtime lowers to a row's letter counts as that letter.
TEST_F(DataTypeFactoryTest, FindsEveryRowByItsNameInAnyCase)
{
    auto factory = ThreadFactory();
    for (const DataTypeDescriptor& row : DataTypeDescriptors()) {
        std::wstring upper = row.name;
        std::wstring lower = row.name;
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        // Names are looked up through name objects because those need only the shared name class,
        // while the class of a row's own type may not be registered in this fixture.
        for (const std::wstring& name : {std::wstring(row.name), upper, lower}) {
            ComPtr<IGPName> found;
            ASSERT_EQ(S_OK, factory->GetDataTypeName(BString(name).get(), found.put())) << name.c_str();
            EXPECT_EQ(std::wstring(row.name), TextOf(found.get(), &IGPName::get_Name));
        }
        ComPtr<IGPName> none;
        // One letter too many and, on the next line, the first letter missing: a row name must
        // match in full, neither as a prefix nor as a suffix.
        EXPECT_EQ(E_FAIL, factory->GetDataTypeName(BString(std::wstring(row.name) + L"x").get(), none.put()));
        EXPECT_EQ(E_FAIL, factory->GetDataTypeName(BString(std::wstring(row.name).substr(1)).get(), none.put()));
        std::wstring second = row.name; // every other character as the row's
        second[1] = L'#';
        EXPECT_EQ(E_FAIL, factory->GetDataTypeName(BString(second).get(), none.put())) << second.c_str();
    }
    ComPtr<IGPDataType> type;
    // The length is given because the literal would otherwise end at its inner zero: 9 letters,
    // the zero and 4 more letters make 14. The lookup does stop at that zero and finds the row.
    EXPECT_EQ(S_OK, factory->GetDataType(BString(std::wstring(L"GPBoolean\0Type", 14)).get(), type.put()));
    EXPECT_EQ(L"GPBoolean", TextOf(type.get(), &IGPDataType::get_Name));
    // The letter looks like a B but does not lower to b, so appearance counts for nothing.
    EXPECT_EQ(E_FAIL, factory->GetDataType(BString(L"GP\u0392oolean").get(), type.put())); // a Greek capital beta

    // The current locale is copied into a string because a later setlocale call may overwrite the
    // text that this one returns.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
    ComPtr<IGPName> kelvin;
    // U+212A, the Kelvin sign, lowers to a plain k when the locale knows it, which is why the
    // locale was switched. The status is kept and checked only after the old locale is back, since
    // that setting holds for the whole process.
    const HRESULT found = factory->GetDataTypeName(BString(L"GP\u212AnowledgeGraphLayer").get(), kelvin.put());
    std::setlocale(LC_CTYPE, previous.c_str());
    EXPECT_EQ(S_OK, found);
    EXPECT_EQ(L"GPKnowledgeGraphLayer", TextOf(kelvin.get(), &IGPName::get_Name));
}

TEST_F(DataTypeFactoryTest, TwoThreadsHaveTwoFactoriesWithTheirOwnTypes)
{
    ComPtr<IGPDataType> mine;
    auto factory = ThreadFactory();
    ASSERT_EQ(S_OK, factory->GetDataType(BString(L"GPString").get(), mine.put()));

    // The worker writes these flags and this thread reads them after the join, so they need no
    // lock. Checking them here also keeps the expectations on the test's own thread.
    bool otherFactory = false;
    bool otherType = false;
    bool sameOnThatThread = false;
    std::thread worker([&] {
        {
            // The inner scope lets go of the worker's pointers before its thread objects are
            // released.
            auto theirs = ThreadFactory();
            ComPtr<IGPDataType> type, again;
            theirs->GetDataType(BString(L"gpstring").get(), type.put());
            theirs->GetDataType(BString(L"GPString").get(), again.put());
            otherFactory = !IsSameObject(theirs.get(), factory.get());
            // The pointer is tested first, so a failed request leaves the flag false instead of
            // passing as a different object.
            otherType = type && !IsSameObject(type.get(), mine.get());
            sameOnThatThread = type && IsSameObject(type.get(), again.get());
        }
        // Has to run on the worker itself; the fixture's destructor runs on another thread and
        // would not reach these objects.
        ReleaseThreadSingletons();
    });
    worker.join();
    EXPECT_TRUE(otherFactory);
    EXPECT_TRUE(otherType);
    EXPECT_TRUE(sameOnThatThread);
    // One utilities object for each of the two threads, so nothing is shared between their
    // factories.
    EXPECT_EQ(2, kavo::testing::ScopedUtilitiesDoubles::UtilitiesCreated());
}

// --- Name objects -----------------------------------------------------------------

TEST_F(DataTypeFactoryTest, NameObjectsAreNewEachTimeWithTheRowsTexts)
{
    auto factory = ThreadFactory();
    ComPtr<IGPName> first, second;
    ASSERT_EQ(S_OK, factory->GetDataTypeName(BString(L"degeodatasettype").get(), first.put()));
    ASSERT_EQ(S_OK, factory->GetDataTypeName(BString(L"DEGeoDatasetType").get(), second.put()));
    // Unlike data types, name objects are not kept, so a caller may change one without affecting
    // the next request.
    EXPECT_FALSE(IsSameObject(first.get(), second.get()));
    for (IGPName* name : {first.get(), second.get()}) {
        EXPECT_EQ(L"DEGeoDatasetType", TextOf(name, &IGPName::get_Name));
        EXPECT_EQ(L"Geodataset", TextOf(name, &IGPName::get_DisplayName));
        EXPECT_EQ(L"Geodataset", TextOf(name, &IGPName::get_Description));
        EXPECT_EQ(L"Geodataset", TextOf(name, &IGPName::get_Category));
        ComPtr<IUnknown> owner;
        ASSERT_EQ(S_OK, name->get_Factory(owner.put()));
        // The name points back to the very factory that made it, not just to one of the same
        // class.
        EXPECT_TRUE(IsSameObject(owner.get(), factory.get()));
        EXPECT_TRUE(QueryAs<IGPDataTypeName>(name));
    }

    ComPtr<IGPName> building;
    ASSERT_EQ(S_OK, factory->GetDataTypeName(BString(L"GPBuildingDisciplineLayer").get(), building.put()));
    EXPECT_EQ(L"Buillding Discipline Layer", TextOf(building.get(), &IGPName::get_DisplayName));
    EXPECT_EQ(L"Building Discipline Layer", TextOf(building.get(), &IGPName::get_Description));
}

TEST_F(DataTypeFactoryTest, ANameObjectOpensIntoTheThreadsDataType)
{
    auto factory = ThreadFactory();
    ComPtr<IGPName> name;
    ASSERT_EQ(S_OK, factory->GetDataTypeName(BString(L"GPBoolean").get(), name.put()));
    ComPtr<IUnknown> opened;
    // Opened before the type is asked for by name, so opening must itself go through the factory's
    // kept objects for both to be the same.
    ASSERT_EQ(S_OK, name.query<IName>()->Open(opened.put()));
    ComPtr<IGPDataType> cached;
    ASSERT_EQ(S_OK, factory->GetDataType(BString(L"GPBoolean").get(), cached.put()));
    EXPECT_TRUE(IsSameObject(opened.get(), cached.get()));
}

TEST_F(DataTypeFactoryTest, NameRequestsWithoutARowOrOutFail)
{
    auto factory = ThreadFactory();
    // Starts from a junk address to show that the failed request sets it to null.
    IGPName* name = reinterpret_cast<IGPName*>(0x1);
    EXPECT_EQ(E_FAIL, factory->GetDataTypeName(BString(L"GPComposite").get(), &name));
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(E_POINTER, factory->GetDataTypeName(BString(L"GPBoolean").get(), nullptr));
    EXPECT_EQ(E_POINTER, factory->GetDataTypeNames(nullptr));
    EXPECT_EQ(E_POINTER, factory->get_CLSID(nullptr));
}

TEST_F(DataTypeFactoryTest, EnumeratesTheNamesOfEveryRowInOrder)
{
    auto factory = ThreadFactory();
    ComPtr<IEnumGPName> names;
    ASSERT_EQ(S_OK, factory->GetDataTypeNames(names.put()));
    std::vector<std::wstring> seen;
    for (;;) {
        ComPtr<IGPName> name;
        const HRESULT hr = names->Next(name.put());
        // The end is S_FALSE with no name, which SUCCEEDED would let pass. A loop written with
        // that macro would not stop here.
        if (hr == S_FALSE) {
            EXPECT_FALSE(name);
            break;
        }
        // Any other status ends the test, so a failing enumerator cannot keep the loop running.
        ASSERT_EQ(S_OK, hr);
        seen.push_back(TextOf(name.get(), &IGPName::get_Name));
    }
    ASSERT_EQ(85u, seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(DataTypeDescriptors()[i].name, seen[i]);

    // After the end has been reached, Reset takes the enumerator back to the first row without a
    // new one being asked for.
    ASSERT_EQ(S_OK, names->Reset());
    ComPtr<IGPName> first;
    ASSERT_EQ(S_OK, names->Next(first.put()));
    EXPECT_EQ(L"GPBoolean", TextOf(first.get(), &IGPName::get_Name));
    EXPECT_EQ(E_POINTER, names->Next(nullptr));
}

TEST_F(DataTypeFactoryTest, NoEnumeratorWhenANameObjectCannotBeMade)
{
    auto factory = ThreadFactory();
    ScopedClass refusing(CLSID_GPDataTypeName, Refusing());
    IEnumGPName* names = reinterpret_cast<IEnumGPName*>(0x1);
    // The failure shows when the enumerator is requested, not at a later Next, and the junk
    // address is replaced by null.
    EXPECT_EQ(E_FAIL, factory->GetDataTypeNames(&names));
    EXPECT_EQ(nullptr, names);
    ComPtr<IGPName> name;
    EXPECT_EQ(E_FAIL, factory->GetDataTypeName(BString(L"GPBoolean").get(), name.put()));
}

TEST_F(DataTypeFactoryTest, HandsOutItsClassIdentifier)
{
    auto factory = ThreadFactory();
    ComPtr<IUID> identifier;
    ASSERT_EQ(S_OK, factory->get_CLSID(identifier.put()));
    GUID held = GUID_NULL;
    // The identifier is read twice, as a GUID and as text in braces, and both forms must name the
    // factory's class.
    ASSERT_EQ(S_OK, identifier.query<IGPClassInfo>()->GetGUID(&held, nullptr));
    EXPECT_EQ(CLSID_GPDataTypeFactory, held);
    Variant text;
    ASSERT_EQ(S_OK, identifier->get_Value(text.put()));
    EXPECT_STREQ(L"{E41CFD44-5741-4F2B-8ACE-1A49E146D329}", text.get().bstrVal);

    ScopedClass refusing(CLSID_UID, Refusing());
    ComPtr<IUID> none;
    // The identifier object is made on request, so the call fails when its class refuses, although
    // the factory itself works.
    EXPECT_EQ(E_FAIL, factory->get_CLSID(none.put()));
}

TEST_F(DataTypeFactoryTest, AnswersItsInterfaceAndTheBaseOnes)
{
    auto factory = ThreadFactory();
    EXPECT_TRUE(factory.query<IClassID>());
    EXPECT_FALSE(factory.query<ISupportErrorInfo>());
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, factory.query<IClassID>()->GetCLSID(&clsid));
    EXPECT_EQ(CLSID_GPDataTypeFactory, clsid);
}

} // namespace
