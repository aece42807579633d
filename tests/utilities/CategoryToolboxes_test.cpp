// Toolboxes made from function families registered in their category: the
// file written and its tools, the names refused, the files that stop it.
#include "com/categories.h"
#include "com/registry.h"
#include "elemfound/GPName.h"
#include "framework/GPFunctionName.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/Unknown.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/Toolboxes.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPFunctionFactory.h"
#include "toolrunner/Toolbox.h"
#include "veltraxis/EnumInterfaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// Stands in for a geoprocessing function that knows nothing but its name. FunctionNames lists the
// names of a family, FamilyDouble makes one of these for a name asked of it, and the fixture
// registers two families under class ids and in the category, so that the code under test finds
// them there by itself.
class FunctionDouble final : public Unknown, public IGPFunction {
    KAVO_INTERFACES(FunctionDouble, IGPFunction)

public:
    FunctionDouble(IUnknown* outer, std::wstring name) : Unknown(outer), name_(std::move(name)) {}
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }

private:
    // Private, so that a test can neither put the double on the stack nor delete it: its lifetime
    // is left to the reference count.
    ~FunctionDouble() override = default;
    std::wstring name_;
};

// Function names: "plain:" items are bare data type names, which answer no
// function item face and are passed over.
class FunctionNames final : public Unknown, public IEnumGPName {
    KAVO_INTERFACES(FunctionNames, IEnumGPName)

public:
    FunctionNames(IUnknown* outer, std::vector<std::wstring> names) : Unknown(outer), names_(std::move(names)) {}
    // Gives one name a call and, at the end, S_FALSE with a null name. The first family of SetUp
    // answers S_OK four times, "plain:Skipped" and "Missing" included, and S_FALSE the fifth time.
    HRESULT Next(IGPName** name) override
    {
        *name = nullptr;
        if (at_ >= names_.size())
            return S_FALSE;
        // The position moves on before the name object is made, so a failed creation is not tried
        // again by the next call.
        std::wstring text = names_[at_++];
        ComPtr<IGPName> made;
        if (text.starts_with(L"plain:")) {
            // Cuts the six characters of "plain:", so "plain:Skipped" becomes a data type name
            // called "Skipped".
            text.erase(0, 6);
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPDataTypeName, made));
        } else {
            made = New<GPFunctionName, IGPName>();
        }
        RETURN_IF_FAILED(made->put_Name(BString(text).get()));
        *name = made.detach();
        return S_OK;
    }
    HRESULT Reset() override
    {
        at_ = 0;
        return S_OK;
    }

private:
    ~FunctionNames() override = default;
    std::vector<std::wstring> names_;
    std::size_t at_ = 0;
};

// A family of functions; "Missing" names no function.
struct Family {
    // Plain pointers: a family keeps no copy of the text, so it has to outlive the family, as the
    // literals of SetUp do.
    const wchar_t* identifier;
    const wchar_t* name;
    std::vector<std::wstring> functions;
};

// The number only makes distinct classes, each with its own static family. Objects made by class
// id take no data from the test, so the family has to be reachable without an instance.
template <int Which>
class FamilyDouble final : public Unknown, public IGPFunctionFactory {
    KAVO_INTERFACES(FamilyDouble, IGPFunctionFactory)

public:
    // Read at each call, not when the object is made, so a test can rename a family that is
    // already registered.
    static inline Family family;
    explicit FamilyDouble(IUnknown* outer) : Unknown(outer) {}
    HRESULT get_CLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_FamilyID(BSTR* identifier) override { return BString(family.identifier).copy_to(identifier); }
    HRESULT get_FamilyName(BSTR* name) override { return BString(family.name).copy_to(name); }
    HRESULT GetFunction(BSTR name, IUnknown** function) override
    {
        *function = nullptr;
        // S_FALSE is a success code: a caller that looks at FAILED alone would go on with a null
        // function.
        if (BstrView(name) == L"Missing")
            return S_FALSE;
        *function = static_cast<IGPFunction*>(new FunctionDouble(nullptr, std::wstring(BstrView(name))));
        return S_OK;
    }
    HRESULT GetFunctionNames(IEnumGPName** names) override
    {
        *names = new FunctionNames(nullptr, family.functions);
        return S_OK;
    }

private:
    ~FamilyDouble() override = default;
};

// Each id is used twice, for the class factory in first_ or second_ and for the category in SetUp.
// Both uses have to agree, or the category would list a class that can't be made.
constexpr CLSID kFirstFamily = MakeGuid("{0A000071-7E57-4A5B-8C6D-1E2F3A4B5C6D}");
constexpr CLSID kSecondFamily = MakeGuid("{0A000072-7E57-4A5B-8C6D-1E2F3A4B5C6D}");

class CategoryToolboxesTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        // Has to come before the category entries below, which it would otherwise wipe out.
        RegistryResetForTests();
        // Process id and test name keep test programs that run side by side out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("category_toolboxes_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Set for every test, because the families are static and one test renames the second.
        FamilyDouble<1>::family = {L"{A1}", L"Analysis", {L"Buffer", L"plain:Skipped", L"Missing", L"Clip"}};
        FamilyDouble<2>::family = {L"{A2}", L"Conversion", {L"ToKml"}};
        ComPtr<ICatRegister> categories;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StdComponentCategoriesMgr, categories));
        CATID category = CATID_GPFunctionFactories;
        ASSERT_EQ(S_OK, categories->RegisterClassImplCategories(kFirstFamily, 1, &category));
        ASSERT_EQ(S_OK, categories->RegisterClassImplCategories(kSecondFamily, 1, &category));
    }
    void TearDown() override
    {
        RegistryResetForTests();
        fs::remove_all(folder_);
    }

    HRESULT Make(const std::wstring& family, const std::wstring& name)
    {
        return Object()->CreateToolboxFromCategory(BString(family).get(), BString(folder_.wstring()).get(),
                                                   BString(name).get());
    }

    ScopedValueClasses classes_;
    ScopedClass first_{kFirstFamily, ScopedClass::Plain<FamilyDouble<1>>()};
    ScopedClass second_{kSecondFamily, ScopedClass::Plain<FamilyDouble<2>>()};
    fs::path folder_;
};

TEST_F(CategoryToolboxesTest, MakesOneToolPerFunctionFoundInTheFamilyOfThatName)
{
    // Asked for in lower case: the family "Analysis" is found whatever the case.
    ASSERT_EQ(S_OK, Make(L"analysis", L"n"));
    EXPECT_EQ(ToolNamesOfFile(folder_ / "n.tbx"), (std::vector<std::wstring>{L"Buffer", L"Clip"}));
    ComPtr<IGPToolbox> toolbox;
    ASSERT_EQ(S_OK, GeoprocessingUtil::OpenToolbox((folder_ / "n.tbx").wstring(), toolbox.put()));
    BString alias;
    toolbox->get_Alias(alias.put());
    // The alias has the family's own spelling, not the "analysis" asked for.
    EXPECT_EQ(alias.view(), L"Analysis");

    // No family of the name: nothing made.
    EXPECT_EQ(S_OK, Make(L"Nothing", L"m"));
    EXPECT_FALSE(fs::exists(folder_ / "m.tbx"));
}

TEST_F(CategoryToolboxesTest, StopsAtAnyFileOfTheNameBeforeMakingAnything)
{
    // The toolbox would be "bare.tbx", yet a file called just "bare" is enough to stop it.
    std::ofstream(folder_ / "bare") << "x";
    EXPECT_EQ(E_FAIL, Make(L"Analysis", L"bare"));
    EXPECT_FALSE(fs::exists(folder_ / "bare.tbx"));

    std::ofstream(folder_ / "held.tbx") << "x";
    EXPECT_EQ(E_FAIL, Make(L"Analysis", L"held"));
    std::ifstream held(folder_ / "held.tbx");
    // The single byte is still there, so the file was neither replaced nor emptied.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "x");

    // A link is something there too, even one that leads nowhere.
    fs::create_symlink(folder_ / "elsewhere.tbx", folder_ / "linked.tbx");
    // fs::exists follows links and calls this one absent. A toolbox written through it would turn
    // up as "elsewhere.tbx".
    EXPECT_EQ(E_FAIL, Make(L"Analysis", L"linked"));
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere.tbx"));

    // A second family of the same name meets the toolbox the first made.
    FamilyDouble<2>::family.name = L"Analysis";
    EXPECT_EQ(E_FAIL, Make(L"Analysis", L"twice"));
    // The call fails as a whole, but the first family's file stays: its tools are Buffer and Clip,
    // not the second family's ToKml.
    EXPECT_EQ(ToolNamesOfFile(folder_ / "twice.tbx"), (std::vector<std::wstring>{L"Buffer", L"Clip"}));
}

TEST_F(CategoryToolboxesTest, RefusesNamesThatAreNoPlainFileName)
{
    // With "a" there, "a/b" is a place that could be written, so the refusal must come from the
    // name and not from a missing folder.
    fs::create_directory(folder_ / "a");
    for (const wchar_t* name : {L"", L".", L"..", L"a/b", L"a\\b", L"../x"}) {
        EXPECT_EQ(E_INVALIDARG, Make(L"Analysis", name)) << name;
    }
    EXPECT_TRUE(fs::is_empty(folder_ / "a"));
    // Called directly, since Make takes a std::wstring and so has no way to pass a null name.
    EXPECT_EQ(E_INVALIDARG, Object()->CreateToolboxFromCategory(BString(L"Analysis").get(),
                                                                BString(folder_.wstring()).get(), nullptr));
}

TEST_F(CategoryToolboxesTest, AFolderThatIsNoWorkspaceFails)
{
    const fs::path missing = folder_ / "missing";
    EXPECT_TRUE(FAILED(Object()->CreateToolboxFromCategory(BString(L"Analysis").get(),
                                                           BString(missing.wstring()).get(), BString(L"n").get())));
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
