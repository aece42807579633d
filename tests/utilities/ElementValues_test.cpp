// Element values: chains of variables and element references read and
// written, whether a value is derived, and the environment pointed at a
// project file and back.
#include "tables/ListTestClasses.h"

#include "dataelements/DEUtilities.h"
#include "docmodel/CIMRepository.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "server/ClassFactory.h"
#include "support/ScopedClass.h"
#include "support/ValueProbes.h"
#include "support/VariableDouble.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/IGPParameter.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPUtilities.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;


// A parameter of a plain value that tells whether that value counts as
// derived.
class FlaggedParameter final : public Unknown, public IGPParameter, public IGPParameterDerivedFlag {
    // The class answers for two interfaces, so the code under test can query the derived flag from
    // the same object it reads the value from.
    KAVO_INTERFACES(FlaggedParameter, IGPParameter, IGPParameterDerivedFlag)

public:
    // Value and flag are set independently and stay fixed, so one value such as long_ can be shown
    // once as derived and once as not.
    FlaggedParameter(IGPValue* value, VARIANT_BOOL flag) : Unknown(nullptr), value_(value), flag_(flag) {}

    // Reports the constructor's flag without looking at value_, after the null check on the out
    // pointer.
    HRESULT get_Flag(VARIANT_BOOL* derived) override
    {
        RETURN_IF_NULL_OUT(derived);
        *derived = flag_;
        return S_OK;
    }
    HRESULT get_Value(IGPValue** value) override { return value_.copy_to(value); }
    // From here on the members just refuse with E_NOTIMPL. A code path that came to depend on one
    // of them would see a failure, not a made-up answer.
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_DisplayName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Direction(kavoGPParameterDirection*) override { return E_NOTIMPL; }
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    HRESULT get_ParameterType(kavoGPParameterType*) override { return E_NOTIMPL; }
    HRESULT get_ParameterDependencies(IEnumBSTR**) override { return E_NOTIMPL; }
    HRESULT get_Domain(IGPDomain**) override { return E_NOTIMPL; }
    HRESULT get_Enabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_ControlCLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_DefaultEnvironmentName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_DisplayOrder(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Altered(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_HasBeenValidated(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }

private:
    // Private, so an instance can't live on the stack or be deleted from outside; its life ends
    // through its reference count.
    ~FlaggedParameter() override = default;
    ComPtr<IGPValue> value_;
    VARIANT_BOOL flag_;
};

class ElementValuesTest : public ::testing::Test {
protected:
    ScopedListClasses classes_;
    // Registered ahead of utilities_ because members are built in declaration order. The singleton
    // factory matters too: the project test sets the workspace through one pointer and
    // CurrentWorkspace() reads it back through another, which works when both reach the same
    // object.
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    // Members are destroyed in reverse order, so this object and long_ are released before the
    // class registrations above them go.
    ComPtr<IGPUtilities4> utilities_ = Create<IGPUtilities4>(CLSID_GPUtilities);
    ComPtr<IGPValue> long_ = Create<IGPValue>(CLSID_GPLong);
};

TEST_F(ElementValuesTest, UnpacksToTheEndOfEachChain)
{
    // Two links are built, outer to inner to long_, so stopping after one step would return inner
    // and fail the pointer comparison below.
    auto inner = NewVariable(long_.get());
    auto outer = NewVariable(AsValue(inner.get()));
    auto parameter = Create<IGPParameterEdit3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, parameter->putref_Value(AsValue(outer.get())));
    auto plainParameter = Create<IGPParameterEdit3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, plainParameter->putref_Value(long_.get()));
    auto environment = Create<IGPEnvironment>(CLSID_GPEnvironment);
    ASSERT_EQ(S_OK, environment->putref_Value(AsValue(inner.get())));
    // A type object is neither a value, a variable, a parameter nor an environment. It stands for
    // an element that can be queried but has nothing to unpack.
    auto stranger = Create<IUnknown>(CLSID_GPLongType);

    struct Case {
        const char* name;
        IUnknown* element;
        IGPValue* expected;
    } const cases[] = {
        {"a plain value", long_.get(), long_.get()},
        {"a variable of a variable", AsValue(outer.get()), long_.get()},
        {"a parameter of a variable chain", parameter.get(), long_.get()},
        {"a parameter of a plain value", plainParameter.get(), long_.get()},
        {"an environment of a variable", environment.get(), long_.get()},
        {"none of the four", stranger.get(), nullptr},
        {"no element", nullptr, nullptr},
    };
    // Results are compared by pointer, so an equal copy of long_ would not do. The last two rows
    // expect S_OK with a null result: a missing or foreign element is an empty answer, not an
    // error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IGPValue> out;
        EXPECT_EQ(S_OK, utilities_->UnpackGPValue(c.element, out.put()));
        EXPECT_EQ(c.expected, out.get());
    }
    // A null out pointer is an error, unlike the null element in the table.
    EXPECT_EQ(E_POINTER, utilities_->UnpackGPValue(long_.get(), nullptr));
}

TEST_F(ElementValuesTest, EndlessChainsEndInFailure)
{
    // A variable of itself, and two that hold each other.
    auto self = NewVariable();
    // The ring needs two steps: first must exist before second can hold it, and is then pointed
    // back at second.
    auto first = NewVariable();
    auto second = NewVariable(AsValue(first.get()));
    (void)first->putref_Value(AsValue(second.get()));
    // The set-up call just above is itself a write to first. Clearing the counter lets the sum
    // checked later stand for writes made by the code under test alone.
    first->writes = 0;
    auto parameter = Create<IGPParameterEdit3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, parameter->putref_Value(AsValue(first.get())));

    // Covers a ring of one entered directly and a ring of two entered through a parameter. The
    // casts give both pointers the one type an initializer list needs.
    for (IUnknown* element : {static_cast<IUnknown*>(AsValue(self.get())), static_cast<IUnknown*>(parameter.get())}) {
        ComPtr<IGPValue> out;
        EXPECT_EQ(E_FAIL, utilities_->UnpackGPValue(element, out.put()));
        EXPECT_FALSE(out);
    }
    // A chain of ever new variables ends after its last step.
    auto spring = NewVariable();
    // Reads now hand out a fresh variable, so no object turns up twice and remembering visited
    // ones would not end the walk. It takes a bound on the number of steps.
    spring->spawns = true;
    ComPtr<IGPValue> none;
    EXPECT_EQ(E_FAIL, utilities_->UnpackGPValue(AsValue(spring.get()), none.put()));
    EXPECT_FALSE(none);
    EXPECT_EQ(E_FAIL, utilities_->SetValueOfElement(long_.get(), AsValue(spring.get())));

    // Writing into a cycle gives up too, writing nothing.
    EXPECT_EQ(E_FAIL, utilities_->SetValueOfElement(long_.get(), AsValue(first.get())));
    EXPECT_EQ(E_FAIL, utilities_->SetValueOfElement(long_.get(), parameter.get()));
    // Both members of the ring count, since a write to either one would have altered the chain
    // before the failure was reported.
    EXPECT_EQ(0, first->writes + second->writes);
    // Whether a cycle is derived has no answer.
    VARIANT_BOOL derived = VARIANT_TRUE;
    // The flag starts as VARIANT_TRUE, so finding VARIANT_FALSE shows that the out value is reset
    // even though the call fails.
    EXPECT_EQ(E_FAIL, utilities_->IsElementValueDerived(AsValue(first.get()), &derived));
    EXPECT_EQ(VARIANT_FALSE, derived);
    // The two variables hold references to each other, so neither count would reach zero unaided.
    // The ring has to be cut by hand before the test ends.
    first->Drop();
}

TEST_F(ElementValuesTest, WritesAtTheEndOfTheChain)
{
    auto other = Create<IGPValue>(CLSID_GPString);
    auto end = NewVariable(long_.get());
    auto start = NewVariable(AsValue(end.get()));

    // The chain is start to end to long_. The write must land in end, the last variable, which
    // then holds other, while start keeps pointing at end and counts 0 writes.
    ASSERT_EQ(S_OK, utilities_->SetValueOfElement(other.get(), AsValue(start.get())));
    EXPECT_EQ(0, start->writes);
    ComPtr<IGPValue> held;
    ASSERT_EQ(S_OK, end->get_Value(held.put()));
    EXPECT_EQ(other.get(), held.get());

    // A parameter holding a variable keeps it, and is no longer validated.
    auto parameter = Create<IGPParameterEdit3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, parameter->putref_Value(AsValue(start.get())));
    // Set beforehand so that the VARIANT_FALSE read back further down can come only from the write
    // through the parameter.
    ASSERT_EQ(S_OK, parameter->put_HasBeenValidated(VARIANT_TRUE));
    ASSERT_EQ(S_OK, utilities_->SetValueOfElement(long_.get(), parameter.get()));
    auto asParameter = QueryAs<IGPParameter>(parameter.get());
    ASSERT_EQ(S_OK, asParameter->get_Value(held.put()));
    // The parameter must still hold start itself. Had the value been put straight into the
    // parameter, its link to the chain would be lost.
    EXPECT_EQ(AsValue(start.get()), held.get());
    VARIANT_BOOL validated = VARIANT_TRUE;
    ASSERT_EQ(S_OK, asParameter->get_HasBeenValidated(&validated));
    EXPECT_EQ(VARIANT_FALSE, validated);
    // end held other after the first write, so finding long_ here shows that the second write went
    // through the parameter and both variables.
    ASSERT_EQ(S_OK, end->get_Value(held.put()));
    EXPECT_EQ(long_.get(), held.get());

    // A parameter or environment with a plain value takes the new one.
    auto plain = Create<IGPParameterEdit3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, plain->putref_Value(long_.get()));
    ASSERT_EQ(S_OK, utilities_->SetValueOfElement(other.get(), plain.get()));
    ASSERT_EQ(S_OK, QueryAs<IGPParameter>(plain.get())->get_Value(held.put()));
    EXPECT_EQ(other.get(), held.get());
    auto environment = Create<IGPEnvironment>(CLSID_GPEnvironment);
    // The environment has been given no value yet, so this also covers writing to an empty one.
    // The check goes through Equal, not by pointer, and so doesn't demand that the environment
    // keep the very same object.
    ASSERT_EQ(S_OK, utilities_->SetValueOfElement(other.get(), environment.get()));
    ASSERT_EQ(S_OK, environment->get_Value(held.put()));
    EXPECT_TRUE(Equal(other.get(), held.get()));

    // A plain value is the end of a chain without a holder, so there is no place to put the new
    // value and the call fails.
    EXPECT_EQ(E_FAIL, utilities_->SetValueOfElement(other.get(), long_.get()));
    // Null is refused on either side when writing, whereas UnpackGPValue accepts a null element.
    EXPECT_EQ(E_POINTER, utilities_->SetValueOfElement(nullptr, parameter.get()));
    EXPECT_EQ(E_POINTER, utilities_->SetValueOfElement(other.get(), nullptr));
}

TEST_F(ElementValuesTest, TellsDerivedValues)
{
    auto inlineText = Create<IGPValue>(CLSID_GPString);
    // The name between percent signs is what makes this text count as derived; no variable object
    // is involved.
    BString text(L"%scratch%\\out");
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, inlineText->SetAsText(text.get(), message.put()));
    auto inlineParameter = Create<IGPParameterEdit3>(CLSID_GPParameter);
    ASSERT_EQ(S_OK, inlineParameter->putref_Value(inlineText.get()));

    auto derivedVariable = NewVariable(long_.get());
    derivedVariable->derivedFlag = VARIANT_TRUE;
    // outerVariable carries no mark of its own, so its VARIANT_TRUE has to come from the variable
    // it holds.
    auto outerVariable = NewVariable(AsValue(derivedVariable.get()));
    auto plainVariable = NewVariable(long_.get());

    // attach takes over the reference the new object starts with, so none is added. The cast picks
    // one of the two interface bases, since the way from the class to IUnknown would otherwise be
    // ambiguous.
    auto flaggedYes = ComPtr<IUnknown>::attach(
        static_cast<IGPParameter*>(new FlaggedParameter(long_.get(), VARIANT_TRUE)));
    auto flaggedNo = ComPtr<IUnknown>::attach(
        static_cast<IGPParameter*>(new FlaggedParameter(long_.get(), VARIANT_FALSE)));

    // Both flagged parameters hold long_, which by itself is not derived, as the last row shows.
    // Their differing answers therefore come from the flag and not from the value.
    struct Case {
        const char* name;
        IUnknown* element;
        VARIANT_BOOL expected;
    } const cases[] = {
        {"a value naming an inline variable", inlineText.get(), VARIANT_TRUE},
        {"a parameter of such a value", inlineParameter.get(), VARIANT_TRUE},
        {"a variable marked derived", AsValue(derivedVariable.get()), VARIANT_TRUE},
        {"a variable of a derived variable", AsValue(outerVariable.get()), VARIANT_TRUE},
        {"a variable of a plain value", AsValue(plainVariable.get()), VARIANT_FALSE},
        {"a parameter flagged derived", flaggedYes.get(), VARIANT_TRUE},
        {"a parameter flagged not derived", flaggedNo.get(), VARIANT_FALSE},
        {"a plain value", long_.get(), VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected answer: a row expecting VARIANT_TRUE begins
        // with VARIANT_FALSE. A call that returned S_OK without writing the flag would fail.
        VARIANT_BOOL derived = c.expected == VARIANT_TRUE ? VARIANT_FALSE : VARIANT_TRUE;
        EXPECT_EQ(S_OK, utilities_->IsElementValueDerived(c.element, &derived));
        EXPECT_EQ(c.expected, derived);
    }
    EXPECT_EQ(E_POINTER, utilities_->IsElementValueDerived(long_.get(), nullptr));
}

TEST_F(ElementValuesTest, BlockedToolCheckPassesOnItsStatus)
{
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities_.get());
    BString script(L"/tools/a.py");
    ComPtr<IGPMessages> messages;
    // The status must arrive as E_NOTIMPL and not be turned into S_OK, which a caller could take
    // for a check that was passed.
    EXPECT_EQ(E_NOTIMPL, impl->CheckBlockedTool(long_.get(), script.get(), messages.put()));
}

// The host's geoprocessing items by name, in order.
std::vector<std::wstring> HostItems()
{
    // Stays empty if the host can't be reached, so such a failure shows up as a mismatch where the
    // test expects names.
    std::vector<std::wstring> names;
    ComPtr<IAppHostFactory> factory;
    ComPtr<IUnknown> host;
    if (FAILED(OxCreateInstance(CLSID_AppHostFactory, factory)) || FAILED(factory->GetAppHost(host.put())))
        return names;
    ComPtr<IEnumGPHostItem> items;
    if (FAILED(QueryAs<IGPAppHostItems>(host.get())->GetGPItems(items.put())))
        return names;
    // The loop ends at the first status other than S_OK, which covers both the end of the items
    // and an error.
    for (ComPtr<IGPHostItem> item; items->Next(item.put()) == S_OK;) {
        BString name;
        (void)item->get_Name(name.put());
        names.emplace_back(name.view());
    }
    return names;
}

// Returns void because the ASSERT macros need it. A failed one leaves this helper, not the test
// that called it.
void AddHostItem(const wchar_t* name)
{
    ComPtr<IAppHostFactory> factory;
    ComPtr<IUnknown> host;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_AppHostFactory, factory));
    ASSERT_EQ(S_OK, factory->GetAppHost(host.put()));
    BString text(name);
    ASSERT_EQ(S_OK, QueryAs<IGPAppHostItems>(host.get())->AddGPItem(text.get()));
}

// Asks for the object by class id instead of taking a pointer, so it sees the state other users of
// that class see. On failure the text is empty.
std::wstring CurrentWorkspace()
{
    ComPtr<IDEUtilities> elements;
    BString workspace;
    if (SUCCEEDED(OxCreateInstance(CLSID_DEUtilities, elements)) && elements)
        (void)elements->get_CurrentWorkspace(workspace.put());
    return std::wstring(workspace.view());
}

TEST_F(ElementValuesTest, PointsTheEnvironmentAtAProjectAndBack)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path folder = fs::temp_directory_path() / ("element-values-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "city.vmnd";
    // Workspaces are folders that exist: the current one names data.
    const fs::path before = folder / "before";
    const fs::path work = folder / "work";
    fs::create_directories(before);
    fs::create_directories(work);
    // Of the three items City has another type and Known is already with the host as KNOWN,
    // differing just in case. That leaves Tools, hence the count of 1 below.
    std::ofstream(file) << R"({"workspace": ")" << work.string() << R"(", "items": [
        {"type": "GP", "name": "Tools", "path": "/data/tools.tbx"},
        {"type": "gp", "name": "Known", "path": "/data/known.tbx"},
        {"type": "GDB", "name": "City", "path": "/data/city.gdb"}]})";
    // Must come before the project is set, both for Known to be recognised and for KNOWN to stand
    // first in the list compared later.
    AddHostItem(L"KNOWN");

    auto impl = QueryAs<IGPUtilitiesImpl>(utilities_.get());
    auto elements = Create<IDEUtilities>(CLSID_DEUtilities);
    BString beforeText(before.wstring());
    // Gives the environment a known starting point, which the project call must hand back as the
    // previous workspace.
    ASSERT_EQ(S_OK, elements->put_CurrentWorkspace(beforeText.get()));

    BString path(file.wstring());
    ComPtr<IStringArray> added;
    BString previous;
    // The two results, the names added and the workspace before, are what the undo call takes
    // later, so a caller has to keep both.
    ASSERT_EQ(S_OK, impl->SetGPEnvironmentProjectByPath(path.get(), VARIANT_TRUE, added.put(), previous.put()));
    // Only the item the host did not know by any case is added.
    LONG count = 0;
    ASSERT_EQ(S_OK, added->get_Count(&count));
    // An ASSERT, because reading element 0 next makes sense only if there is one.
    ASSERT_EQ(1, count);
    BString name;
    ASSERT_EQ(S_OK, added->get_Element(0, name.put()));
    EXPECT_EQ(L"Tools", name.str());
    EXPECT_EQ((std::vector<std::wstring>{L"KNOWN", L"Tools"}), HostItems());
    EXPECT_EQ(before.wstring(), previous.str());
    EXPECT_EQ(work.wstring(), CurrentWorkspace());
    ComPtr<IUnknown> repository;
    BString repositoryPath;
    ASSERT_EQ(S_OK, impl->GetVirtualRepository(repository.put(), repositoryPath.put()));
    EXPECT_TRUE(repository);

    // Undone without names: the items stay, the rest goes back.
    ASSERT_EQ(S_OK, impl->UnsetGPEnvironmentProject(VARIANT_FALSE, nullptr, previous.get()));
    EXPECT_EQ(before.wstring(), CurrentWorkspace());
    // After the undo the call still succeeds but gives a null repository, so callers must test the
    // pointer and not just the status.
    ASSERT_EQ(S_OK, impl->GetVirtualRepository(repository.put(), repositoryPath.put()));
    EXPECT_FALSE(repository);
    // KNOWN and Tools are both still there, since no list of names was passed.
    EXPECT_EQ(2u, HostItems().size());
    // With the names the items go too.
    ASSERT_EQ(S_OK, impl->UnsetGPEnvironmentProject(VARIANT_FALSE, added.get(), previous.get()));
    // KNOWN was not in the added list, so it needs a list of its own. The lower-case spelling
    // shows that removal ignores case as well.
    BString known(L"known");
    auto names = Create<IStringArray>(CLSID_StringArrayObject);
    ASSERT_EQ(S_OK, names->Add(known.get()));
    ASSERT_EQ(S_OK, impl->UnsetGPEnvironmentProject(VARIANT_FALSE, names.get(), previous.get()));
    EXPECT_TRUE(HostItems().empty());

    // A project that does not open changes nothing.
    BString missing((folder / "none.vmnd").wstring());
    EXPECT_TRUE(FAILED(impl->SetGPEnvironmentProjectByPath(missing.get(), VARIANT_FALSE, added.put(), previous.put())));
    // added still held the earlier list before this call, so it must come back empty and not with
    // stale names that a later undo would remove.
    EXPECT_FALSE(added);
    EXPECT_EQ(before.wstring(), CurrentWorkspace());
    // The path is a good one here, so the error is due to the null pointer for the added names.
    EXPECT_EQ(E_POINTER, impl->SetGPEnvironmentProjectByPath(path.get(), VARIANT_FALSE, nullptr, previous.put()));
    fs::remove_all(folder);
}

} // namespace
