// The copy through a memory stream: a new object of the source's class
// from its saved form, the source's changed mark left as it was, and the
// sources it refuses.
#include "tables/CopyObjectThroughStream.h"

#include "tables/ListTestClasses.h"

#include "oxbase/BString.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

namespace kavo::testing {
namespace {

TEST(CopyObjectThroughStreamTest, CopiesAndLeavesTheSourceChanged)
{
    ScopedListClasses classes;
    auto source = Create<IGPString>(CLSID_GPString);
    ASSERT_EQ(S_OK, source->put_Value(BString(L"roads").get()));
    auto persist = source.query<IPersistStream>();
    ASSERT_EQ(S_OK, persist->IsDirty());

    ComPtr<IUnknown> copy;
    ASSERT_EQ(S_OK, CopyObjectThroughStream(source.get(), copy.put()));
    auto copied = QueryAs<IGPString>(copy.get());
    ASSERT_TRUE(copied);
    EXPECT_NE(static_cast<IUnknown*>(copied.get()), static_cast<IUnknown*>(source.get()));
    BString text;
    EXPECT_EQ(S_OK, copied->get_Value(text.put()));
    EXPECT_EQ(L"roads", text.view());
    // Copying is not saving: the source still has changes to save.
    EXPECT_EQ(S_OK, persist->IsDirty());
}

TEST(CopyObjectThroughStreamTest, RefusesSourcesThatDoNotPersist)
{
    IUnknown* const marker = reinterpret_cast<IUnknown*>(0x1);
    IUnknown* copy = marker;
    EXPECT_EQ(E_INVALIDARG, CopyObjectThroughStream(nullptr, &copy));
    EXPECT_EQ(marker, copy);
    // A message object keeps no stored form.
    auto message = Create<IUnknown>(MakeGuid("{FD0BB2D3-6C4E-43AF-B084-A806A6C8E66E}"));
    ASSERT_TRUE(message);
    EXPECT_EQ(E_INVALIDARG, CopyObjectThroughStream(message.get(), &copy));
    EXPECT_EQ(marker, copy);
    EXPECT_EQ(E_POINTER, CopyObjectThroughStream(message.get(), nullptr));
}

} // namespace
} // namespace kavo::testing
