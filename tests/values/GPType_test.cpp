/*
 * Tests two classes: a data type that accepts any other type or value and creates strings, and an
 * object that collects the function names of the factories registered in a component category. For
 * the second, two factory doubles are made creatable by CLSID and then entered in the category,
 * and each hands out an enumerator over a fixed list of names. The collector goes from category to
 * factories to enumerators and returns one array of name objects, or an error and no array.
 */
#include "values/GPType.h"

#include "com/categories.h"
#include "com/com.h"
#include "com/registry.h"
#include "elemfound/GPName.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ScopedClass.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPFunctionFactory.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/EnumInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo {
namespace {

using namespace kavo::testing;

TEST(GPTypeTest, AnyValueMakesStringsAndAcceptsEverything)
{
    ScopedValueClasses classes;
    auto type = New<GPType, IGPDataType>();
    EXPECT_EQ(L"Any value", TextOf(type.get(), &IGPDataType::get_DisplayName));
    EXPECT_EQ(L"GPType", TextOf(type.get(), &IGPDataType::get_Name));
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, type->CreateValue(BString(L"abc").get(), value.put()));
    EXPECT_TRUE(QueryAs<IGPString>(value.get()));
    EXPECT_EQ(L"abc", TextOf(value.get()));

    // The type is checked against an unrelated type and against itself. The flag starts as
    // VARIANT_TRUE, so a call that leaves it unwritten fails the test.
    for (auto other : {New<GPLongType, IGPDataType>(), type}) {
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, type->ValidateDataType(other.get(), message.put()));
        VARIANT_BOOL error = VARIANT_TRUE;
        ASSERT_EQ(S_OK, message->IsError(&error));
        EXPECT_FALSE(error);
    }
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, type->ValidateValue(New<GPLong, IGPValue>().get(), nullptr, message.put()));
    VARIANT_BOOL error = VARIANT_TRUE;
    ASSERT_EQ(S_OK, message->IsError(&error));
    EXPECT_FALSE(error);
}

// An enumerator over the given names, or one that cannot be had.
class NamesEnum final : public Unknown, public IEnumGPName {
    // The destructor is private, so the object can live only on the heap and ends through its
    // reference count.
    KAVO_INTERFACES(NamesEnum, IEnumGPName)

public:
    NamesEnum(IUnknown* outer, std::vector<std::wstring> names) : Unknown(outer), names_(std::move(names)) {}
    HRESULT Next(IGPName** name) override
    {
        *name = nullptr;
        // At the end the caller gets S_FALSE and a null name; the null is written first so that
        // the failure paths below return it as well.
        if (at_ >= names_.size())
            return S_FALSE;
        ComPtr<IGPName> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDataTypeName, made));
        // The position moves on only once the name object exists, so a failed creation does not
        // skip a name.
        RETURN_IF_FAILED(made->put_Name(BString(names_[at_++]).get()));
        *name = made.detach();
        return S_OK;
    }
    HRESULT Reset() override
    {
        at_ = 0;
        return S_OK;
    }

private:
    ~NamesEnum() override = default;
    std::vector<std::wstring> names_;
    std::size_t at_ = 0;
};

// A function factory whose function names are those of its template
// argument's list; Fail makes it unable to list them.
template <int Which>
class FactoryDouble final : public Unknown, public IGPFunctionFactory {
    KAVO_INTERFACES(FactoryDouble, IGPFunctionFactory)

public:
    // Each instantiation has its own flag, so FactoryDouble<2> can be made to fail while
    // FactoryDouble<1> still lists its names.
    static inline bool fail = false;
    explicit FactoryDouble(IUnknown* outer) : Unknown(outer) {}
    HRESULT get_CLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT GetFunction(BSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetFunctionNames(IEnumGPName** names) override
    {
        *names = nullptr;
        if (fail)
            return E_ACCESSDENIED;
        std::vector<std::wstring> list = Which == 1 ? std::vector<std::wstring>{L"Buffer", L"Clip"}
                                                    : std::vector<std::wstring>{L"Slope"};
        // The pointer is passed on without AddRef, so the caller receives the reference the object
        // was created with.
        auto* made = new NamesEnum(nullptr, std::move(list));
        *names = made;
        return S_OK;
    }

private:
    ~FactoryDouble() override = default;
};

// Each CLSID is used twice, for the creatable class and for the category entry. The two must
// agree, or the category would name a class that cannot be created.
constexpr CLSID kFirstFactory = MakeGuid("{0A000001-7E57-4A5B-8C6D-1E2F3A4B5C6D}");
constexpr CLSID kSecondFactory = MakeGuid("{0A000002-7E57-4A5B-8C6D-1E2F3A4B5C6D}");

class GPTestTest : public ::testing::Test {
protected:
    // The category entries live in the registry, so it is reset on both sides of a test; otherwise
    // the check for an empty category would depend on test order.
    void SetUp() override { RegistryResetForTests(); }
    void TearDown() override { RegistryResetForTests(); }

    // Registers the two factories in the function factories' category.
    void RegisterFactories()
    {
        ComPtr<ICatRegister> categories;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StdComponentCategoriesMgr, categories));
        // A local copy is needed because the call takes a pointer to a modifiable array of
        // categories, here of length 1.
        CATID category = CATID_GPFunctionFactories;
        ASSERT_EQ(S_OK, categories->RegisterClassImplCategories(kFirstFactory, 1, &category));
        ASSERT_EQ(S_OK, categories->RegisterClassImplCategories(kSecondFactory, 1, &category));
    }

    static std::vector<std::wstring> Names(IArray* items)
    {
        std::vector<std::wstring> names;
        LONG count = 0;
        EXPECT_EQ(S_OK, items->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> item;
            EXPECT_EQ(S_OK, items->get_Element(i, item.put()));
            names.push_back(TextOf(QueryAs<IGPName>(item.get()).get(), &IGPName::get_Name));
        }
        return names;
    }

    // Members are destroyed in reverse order, so the tested object is released before the class
    // registrations it uses.
    ScopedValueClasses classes_;
    ScopedClass first_{kFirstFactory, ScopedClass::Plain<FactoryDouble<1>>()};
    ScopedClass second_{kSecondFactory, ScopedClass::Plain<FactoryDouble<2>>()};
    ComPtr<IGPTest> test_ = New<GPTest, IGPTest>();
};

TEST_F(GPTestTest, CollectsTheNamesOfEveryFactoryInTheCategory)
{
    ComPtr<IArray> items;
    ASSERT_EQ(S_OK, test_->CollectCategoryItems(items.put()));
    // An empty category is a success with a null array, not an array of length 0.
    EXPECT_FALSE(items); // no member yet

    RegisterFactories();
    ASSERT_EQ(S_OK, test_->CollectCategoryItems(items.put()));
    ASSERT_TRUE(items);
    auto names = Names(items.get());
    // Sorting keeps the test independent of the order in which the category lists its factories.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"Buffer", L"Clip", L"Slope"}), names);

    // A factory that cannot list its functions ends it all.
    FactoryDouble<2>::fail = true;
    // The factory's own error comes through unchanged, and the names already found are not handed
    // out.
    EXPECT_EQ(E_ACCESSDENIED, test_->CollectCategoryItems(items.put()));
    EXPECT_FALSE(items);
    // The flag is static and outlives the test, so it must be put back. The checks above use
    // EXPECT, which lets a failing test still get here.
    FactoryDouble<2>::fail = false;
}

TEST_F(GPTestTest, TheHostHasNoItem)
{
    ComPtr<IUnknown> item;
    // Having no item is a success with a null result; a null place for the result is an error.
    EXPECT_EQ(S_OK, test_->QueryHostItem(item.put()));
    EXPECT_FALSE(item);
    EXPECT_EQ(E_POINTER, test_->QueryHostItem(nullptr));
    EXPECT_EQ(E_POINTER, test_->CollectCategoryItems(nullptr));
}

TEST_F(GPTestTest, AnArrayThatCannotBeMadeIsReported)
{
    ScopedClass refusing(CLSID_ArrayObject, ScopedClass::Refusing());
    ComPtr<IArray> items;
    // No factory is registered in this test, so the error shows that the array is asked for even
    // when the category is empty.
    EXPECT_EQ(E_OUTOFMEMORY, test_->CollectCategoryItems(items.put()));
    EXPECT_FALSE(items);
}

} // namespace
} // namespace kavo
