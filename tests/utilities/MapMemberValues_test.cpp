// Map member values: environments found by name without regard to case,
// the UNC share test, the context map's members when there is no context,
// layer values when nothing is registered, and the caller's option flag 4
// left as it was.
#include "com/errors.h"
#include "framework/GPEnvironment.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "server/Unknown.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

ComPtr<IGPEnvironment> Environment(const wchar_t* name)
{
    auto environment = New<GPEnvironment, IGPEnvironment>();
    EXPECT_EQ(S_OK, environment->put_Name(BString(name).get()));
    return environment;
}

TEST_F(UtilitiesObjectTest, EnvironmentsAreFoundByNameWithoutCaseTheFirstWins)
{
    auto object = Object();
    ComPtr<IArray> environments;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, environments));
    const auto first = Environment(L"Workspace");
    ASSERT_EQ(S_OK, environments->Add(nullptr));
    ComPtr<IArray> other;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, other));
    ASSERT_EQ(S_OK, environments->Add(other.get())); // no environment: passed over
    ASSERT_EQ(S_OK, environments->Add(first.get()));
    ASSERT_EQ(S_OK, environments->Add(Environment(L"WORKSPACE").get()));

    ComPtr<IGPEnvironment> found;
    ASSERT_EQ(S_OK, object->FindEnvironment(environments.get(), BString(L"workspace").get(), found.put()));
    EXPECT_EQ(first.get(), found.get());
    EXPECT_EQ(S_FALSE, object->FindEnvironment(environments.get(), BString(L"extent").get(), found.put()));
    EXPECT_EQ(nullptr, found.get());
    EXPECT_EQ(E_POINTER, object->FindEnvironment(nullptr, BString(L"workspace").get(), found.put()));
    EXPECT_EQ(E_POINTER, object->FindEnvironment(environments.get(), BString(L"workspace").get(), nullptr));
}

TEST_F(UtilitiesObjectTest, OnlyUncPathsAreTestedForTheirShare)
{
    struct Case {
        const wchar_t* path;
        VARIANT_BOOL exists;
    };
    const Case cases[] = {
        {L"C:\\missing\\roads.shp", VARIANT_TRUE}, // drive paths pass, existing or not
        {L"/tmp", VARIANT_TRUE},
        {L"", VARIANT_TRUE},
        {L"\\\\server", VARIANT_FALSE}, // no share part
        {L"\\\\server\\share\\roads.shp", VARIANT_FALSE},
        {L"//server/share/roads.shp", VARIANT_FALSE}, // slashes read as backslashes
        {L"\\\\?\\UNC\\server\\share", VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        VARIANT_BOOL exists = c.exists == VARIANT_TRUE ? VARIANT_FALSE : VARIANT_TRUE;
        EXPECT_EQ(S_OK, Object()->UNCShareExists(BString(c.path).get(), &exists)) << c.path;
        EXPECT_EQ(c.exists, exists) << c.path;
    }
    EXPECT_EQ(E_POINTER, Object()->UNCShareExists(BString(L"C:\\").get(), nullptr));
}

TEST_F(UtilitiesObjectTest, NoContextMapGivesEmptyListsAndNoValues)
{
    auto object = Object();
    ComPtr<IArray> members;
    ComPtr<IStringArray> contexts, paths;
    ASSERT_EQ(S_OK, object->CollectContextMapMembers(members.put(), contexts.put(), paths.put()));
    LONG count = -1;
    ASSERT_EQ(S_OK, members->get_Count(&count));
    EXPECT_EQ(0, count);
    ASSERT_EQ(S_OK, contexts->get_Count(&count));
    EXPECT_EQ(0, count);
    ASSERT_EQ(S_OK, paths->get_Count(&count));
    EXPECT_EQ(0, count);
    ASSERT_EQ(S_OK, object->CollectContextMapMembers(members.put(), nullptr, nullptr));
    EXPECT_EQ(E_POINTER, object->CollectContextMapMembers(nullptr, nullptr, nullptr));

    // Nothing to collect: S_OK and no enumerator, with the caller's option
    // flag 4 as it was, on or off.
    for (const VARIANT_BOOL setting : {VARIANT_TRUE, VARIANT_FALSE}) {
        ASSERT_EQ(S_OK, object->put_OptionFlag4(setting));
        for (const VARIANT_BOOL flag : {VARIANT_FALSE, VARIANT_TRUE}) {
            ComPtr<IEnumGPValue> values;
            EXPECT_EQ(S_OK, object->GetMapMemberValues(flag, values.put()));
            EXPECT_EQ(nullptr, values.get());
        }
        VARIANT_BOOL after = -2;
        ASSERT_EQ(S_OK, object->get_OptionFlag4(&after));
        EXPECT_EQ(setting, after);
    }
    EXPECT_EQ(E_POINTER, object->GetMapMemberValues(VARIANT_FALSE, nullptr));
}

TEST_F(UtilitiesObjectTest, RegistrationsOfNoDatasetFailAndSmallServicesAnswer)
{
    auto object = Object();
    ComPtr<IArray> neither;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, neither));
    for (IUnknown* dataset : {static_cast<IUnknown*>(nullptr), static_cast<IUnknown*>(neither.get())}) {
        EXPECT_EQ(E_FAIL, object->RegisterMapMemberOfDataset(dataset, nullptr, VARIANT_FALSE));
        EXPECT_EQ(E_FAIL, object->RegisterMapMemberOfDataset2(dataset, nullptr, VARIANT_TRUE));
    }
    EXPECT_EQ(E_POINTER, object->SyncFieldDescriptions(nullptr));
    EXPECT_EQ(S_OK, object->SyncFieldDescriptions(neither.get()));
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(E_POINTER, object->HasDefinitionSet(nullptr, &has));
    EXPECT_EQ(S_OK, object->HasDefinitionSet(neither.get(), &has));
    EXPECT_EQ(VARIANT_FALSE, has);
    EXPECT_TRUE(GPUtilities::IsLayerSourceKind2(nullptr));
}

} // namespace
