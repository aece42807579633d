/*
 * Checks one small object that stores a 16-bit value, first alone, then inside an outer object,
 * then made by its class factory. The module lock count serves as the measure of object lifetime:
 * it goes up by one while an object lives and must be back at its starting value once the last
 * reference is dropped.
 */
#include "server/ClassFactory.h"
#include "server/GPBackgroundObject.h"

#include "CountedObject.h"

#include <gtest/gtest.h>

using namespace kavo;

TEST(GPBackgroundObject, KeepsAnySixteenBitValueAsGiven)
{
    // The count is shared by the process, so it is compared with its value at the start rather
    // than with zero.
    const LONG locksBefore = ModuleLockCount::Value();
    auto background = ComPtr<IDataLayerBackground>::attach(new GPBackgroundObject(nullptr));
    EXPECT_EQ(ModuleLockCount::Value(), locksBefore + 1);

    // A value the getter must overwrite, which shows that a new object reports VARIANT_FALSE
    // itself.
    VARIANT_BOOL value = 5;
    EXPECT_EQ(background->get_Background(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    // VARIANT_TRUE is -1, so 1 and 0x1234 are neither of the two standard values; they must come
    // back unchanged, not turned into VARIANT_TRUE.
    for (const VARIANT_BOOL stored : {VARIANT_BOOL{1}, VARIANT_TRUE, VARIANT_BOOL{0x1234}, VARIANT_FALSE}) {
        EXPECT_EQ(background->put_Background(stored), S_OK);
        EXPECT_EQ(background->get_Background(&value), S_OK);
        EXPECT_EQ(value, stored);
    }
    EXPECT_EQ(background->get_Background(nullptr), E_POINTER);

    background.reset();
    EXPECT_EQ(ModuleLockCount::Value(), locksBefore);
}

TEST(GPBackgroundObject, Identity)
{
    auto* object = new GPBackgroundObject(nullptr);
    auto background = ComPtr<IDataLayerBackground>::attach(object);
    EXPECT_STREQ(object->GetClassNameW(), L"GPBackgroundObject");
    CLSID clsid{};
    EXPECT_EQ(object->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, MakeGuid("{1BF3CB47-DB78-46C0-A894-4E2B0ECE03A9}"));
    EXPECT_EQ(object->GetClassID(nullptr), E_POINTER);

    ComPtr<IClassID> classId = background.query<IClassID>();
    ASSERT_TRUE(classId);
    EXPECT_EQ(classId->GetCLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_GPBackgroundObject);
    EXPECT_FALSE(background.query<ISupportErrorInfo>());
}

TEST(GPBackgroundObject, AggregatedItsInterfaceCountsOnTheOuterObject)
{
    CountedObject outer;
    auto* object = new GPBackgroundObject(&outer);
    // The object's own unknown does not pass counts on, unlike the interfaces obtained through it:
    // the query below raises outer to 1 and leaves the object's count at 1.
    IUnknown* inner = object->NonDelegatingUnknown();
    ComPtr<IDataLayerBackground> background;
    ASSERT_EQ(inner->QueryInterface(IDataLayerBackground::iid, background.put_void()), S_OK);
    EXPECT_EQ(outer.refs(), 1u);
    EXPECT_EQ(object->RefCount(), 1);
    background.reset();
    EXPECT_EQ(outer.refs(), 0u);
    // Gives back the creation reference, the only one on the object's own count.
    inner->Release();
}

TEST(GPBackgroundObject, CreatedByItsClassFactoryAloneOrAggregated)
{
    const LONG locksBefore = ModuleLockCount::Value();
    auto factory = ComPtr<IClassFactory>::attach(new ClassFactory<GPBackgroundObject>());
    ComPtr<IDataLayerBackground> background;
    ASSERT_EQ(factory->CreateInstance(nullptr, IDataLayerBackground::iid, background.put_void()), S_OK);
    VARIANT_BOOL value = 1;
    EXPECT_EQ(background->get_Background(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    background.reset();

    CountedObject outer;
    ComPtr<IUnknown> inner;
    ASSERT_EQ(factory->CreateInstance(&outer, IUnknown::iid, inner.put_void()), S_OK);
    ASSERT_EQ(inner->QueryInterface(IDataLayerBackground::iid, background.put_void()), S_OK);
    EXPECT_EQ(outer.refs(), 1u);
    // The interface goes before inner, because its count sits on outer and only inner keeps the
    // aggregated object alive.
    background.reset();
    inner.reset();
    EXPECT_EQ(ModuleLockCount::Value(), locksBefore);
}
