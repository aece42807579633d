// The utilities object's data element forwarders against a recording data
// element utilities double: which operation each reaches with which
// arguments (the type and the options change places on the way), that the
// status comes back unchanged (or S_OK where the operation owns it), and
// E_UNEXPECTED when the data element utilities cannot be made. Also the
// extent of a value and the name makers' error texts.
#include "com/errorinfo.h"
#include "com/utf8.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "elemfound/DataElement.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "server/ClassFactory.h"
#include "support/ScopedClass.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPExtent.h"
#include "values/GPLong.h"
#include "values/ValueKinds.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/GeometryValueInterfaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// What the double answers: a success that is neither S_OK nor S_FALSE, so
// that a status passed on is seen to be the callee's.
constexpr HRESULT kAnswer = 7;
// The failure the double's name makers answer.
constexpr HRESULT kNameFailure = MakeHresult(0x80040AB1u);

// One log for the whole process. The double is made behind the utilities object by its class
// factory, so a test holds no pointer to it and reads what it was asked here instead. The log
// outlives each test, which is why SetUp and the row loop empty it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Which of the test's objects an argument is, by pointer.
const void* g_type = nullptr;
// Set together with g_type in SetUp to addresses inside the running fixture, so both are
// meaningful only while that test runs.
const void* g_options = nullptr;

// Turns a pointer argument into a word that can stand in the log, comparing addresses without
// calling through them. Null is tested first, so a null argument reads "null" even while the two
// globals are still unset. Anything that is neither the type nor the options reads "object", so
// two other pointers are not told apart in the log.
std::string Label(const void* p)
{
    if (!p)
        return "null";
    if (p == g_type)
        return "type";
    if (p == g_options)
        return "options";
    return "object";
}

// UTF-8, so that a wide argument can be joined to the narrow log entries and compared with the
// plain literals of the rows.
std::string Text(BSTR text) { return Utf8FromWide(BstrView(text)); }

// Answers both data element interfaces from one object and does nothing but log. Apart from
// CatalogPathExists, its operations leave their out parameters untouched, so a caller sees a
// success status together with an empty result. A new operation should log its name first and then
// its inputs in the order of its own signature, since the rows compare the entries word for word.
class RecordingDataElements final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(RecordingDataElements, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit RecordingDataElements(IUnknown* outer) : Unknown(outer) {}

    // Every operation ends here: the entry is added before the status goes back, so a call that
    // answers a failure is recorded too. Operations whose status the utilities object is expected
    // to drop pass E_FAIL, which would show at once if it leaked through to the caller.
    static HRESULT Note(std::string call, HRESULT answer = kAnswer)
    {
        Calls().push_back(std::move(call));
        return answer;
    }

    // IDEUtilities
    HRESULT put_CurrentWorkspace(BSTR path) override { return Note("put_CurrentWorkspace " + Text(path)); }
    HRESULT get_CurrentWorkspace(BSTR*) override { return Note("get_CurrentWorkspace"); }
    HRESULT get_IgnoredObject(IUnknown**) override { return Note("get_IgnoredObject"); }
    HRESULT get_IgnoredFlag(VARIANT_BOOL*) override { return Note("get_IgnoredFlag"); }
    // Flags are logged as numbers: VARIANT_TRUE is -1 and reads "-1", VARIANT_FALSE reads "0".
    HRESULT put_IgnoredFlag(VARIANT_BOOL flag) override { return Note("put_IgnoredFlag " + std::to_string(flag)); }
    // The options come before the type here, while the utilities object takes the type first. The
    // entry keeps this order, so a forwarder that failed to swap them would log "type options" and
    // miss its row.
    HRESULT MakeDataElementEx(BSTR path, IDEBrowseOptions* options, IGPDataType* type, VARIANT_BOOL flag,
                              IDataElement**) override
    {
        return Note("MakeDataElementEx " + Text(path) + " " + Label(options) + " " + Label(type) + " " +
                    std::to_string(flag));
    }
    HRESULT GetDataElementFromName(IName* name, IDataElement**) override
    {
        return Note("GetDataElementFromName " + Label(name));
    }
    HRESULT SyncDataElement(IDataElement* element, IDEBrowseOptions* options) override
    {
        return Note("SyncDataElement " + Label(element) + " " + Label(options));
    }
    HRESULT OpenDatasetFromPath(BSTR path, IDataset**) override { return Note("OpenDatasetFromPath " + Text(path)); }
    HRESULT OpenStandaloneTableFromLocation(BSTR location, IDataset**) override
    {
        return Note("OpenStandaloneTableFromLocation " + Text(location));
    }
    HRESULT ReservedDataElementCall(IUnknown* argument) override
    {
        return Note("ReservedDataElementCall " + Label(argument));
    }
    // Pattern first, then text. Both are strings, so the compiler would not notice them exchanged;
    // only the order in the entry shows it.
    HRESULT MatchesWildcardPattern(BSTR pattern, BSTR text, VARIANT_BOOL*) override
    {
        return Note("MatchesWildcardPattern " + Text(pattern) + " " + Text(text));
    }
    HRESULT GetServerConnectionName(IDataElement* element, IName**) override
    {
        return Note("GetServerConnectionName " + Label(element));
    }
    // The type may be null: the caller's overload without a type is expected to arrive here as
    // "null".
    HRESULT GetNameFromPath(BSTR path, IGPDataType* type, IName**) override
    {
        return Note("GetNameFromPath " + Text(path) + " " + Label(type));
    }
    HRESULT GetDataElementTypeless(BSTR path, IGPDataType* type, IUnknown**) override
    {
        return Note("GetDataElementTypeless " + Text(path) + " " + Label(type));
    }
    HRESULT GetParentOfPath(BSTR path, BSTR*) override { return Note("GetParentOfPath " + Text(path)); }
    HRESULT GetDataElementOfGPValue(IDataElement* element, IUnknown**) override
    {
        return Note("GetDataElementOfGPValue " + Label(element));
    }
    HRESULT UIRequest(IUnknown* argument, IUnknown**) override { return Note("UIRequest " + Label(argument)); }
    HRESULT GetDataElementFromPathEx(BSTR path, IDEBrowseOptions* options, IArray**) override
    {
        return Note("GetDataElementFromPathEx " + Text(path) + " " + Label(options));
    }

    // IDEUtilitiesImpl
    HRESULT GetWorkspaceName(BSTR path, IName**) override { return Note("GetWorkspaceName " + Text(path)); }
    HRESULT putref_DataElementCache(IUnknown* cache) override
    {
        return Note("putref_DataElementCache " + Label(cache));
    }
    HRESULT get_DataElementCache(IUnknown**) override { return Note("get_DataElementCache"); }
    // Writes its out parameter, so that a test can follow the value back to the caller. It does so
    // without a null check and therefore needs a valid pointer.
    HRESULT CatalogPathExists(BSTR path, IGPDataType* type, VARIANT_BOOL* exists) override
    {
        *exists = VARIANT_TRUE;
        return Note("CatalogPathExists " + Text(path) + " " + Label(type));
    }
    // Fails on purpose, as ClearDatasetCache does. ResetDataElementCaches has to answer S_OK all
    // the same, with both calls in the log, so neither failure may end the sequence or become its
    // status.
    HRESULT RefreshBlockSkipZORSchemaLockCheck(VARIANT_BOOL keep) override
    {
        return Note("RefreshBlockSkipZORSchemaLockCheck " + std::to_string(keep), E_FAIL);
    }
    // Answers a failure of its own and makes no name. The status must arrive unchanged at the
    // caller, and the same failure is what sets off the error text in the masking test.
    HRESULT CreateFeatureClassName(BSTR path, IName**) override
    {
        return Note("CreateFeatureClassName " + Text(path), kNameFailure);
    }
    HRESULT CreateDatasetName(BSTR path, IName**) override { return Note("CreateDatasetName " + Text(path)); }
    HRESULT CreateTableName(BSTR path, IName**) override { return Note("CreateTableName " + Text(path)); }
    HRESULT GetProjectMapMembers(BSTR path, IArray**, IArray**) override
    {
        return Note("GetProjectMapMembers " + Text(path));
    }
    HRESULT ClearDatasetCache(LONG code) override { return Note("ClearDatasetCache " + std::to_string(code), E_FAIL); }
    // The failure must stay hidden: CopyDataElementUtilitiesProperties is expected to answer S_OK
    // and still to fill its own set when this call fails.
    HRESULT CopyHeldPropertySet(IPropertySet* properties) override
    {
        return Note("CopyHeldPropertySet " + Label(properties), E_FAIL);
    }
    // E_FAIL here against S_OK in the row shows that the caller answers for itself and does not
    // pass this status on.
    HRESULT SetWorkspaceVersioningParameters(IUnknown* object) override
    {
        return Note("SetWorkspaceVersioningParameters " + Label(object), E_FAIL);
    }
    HRESULT put_RunGPOnlyInMainThread(VARIANT_BOOL flag) override
    {
        return Note("put_RunGPOnlyInMainThread " + std::to_string(flag));
    }

private:
    // Private, so that test code can neither delete the double nor place it on the stack;
    // destruction goes through the virtual destructor of the base.
    ~RecordingDataElements() override = default;
};

// The value classes that ExtentTest registers: one that carries an extent and one that has none.
const ListedClass kValueClasses[] = {Listed<GPExtent>(false), Listed<GPLong>(false)};

// Registers the utilities object but leaves the data element utilities to others, so that a test
// can choose between the recording double and a class that refuses to be made.
class ForwarderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Calls().clear();
        g_type = type_;
        g_options = options_;
    }
    // Error information belongs to the thread and would otherwise be found by the next test.
    // GoogleTest runs TearDown before it destroys the fixture, so the thread's utilities are
    // released while the class registrations below still stand.
    void TearDown() override
    {
        (void)SetErrorInfo(0, nullptr);
        ReleaseThreadUtilities();
    }

    // Creates the object through its class id, as a client would, and then casts to the concrete
    // class, because the tests also call State() and methods of the class itself. The cast gives
    // null if another class answers the id, and the callers dereference the result unchecked.
    static ComPtr<GPUtilities> Object()
    {
        ComPtr<IGPUtilities4> face;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, face));
        return ComPtr<GPUtilities>(dynamic_cast<GPUtilities*>(face.get()));
    }

    // Stand-ins for a type and options: only their addresses are compared.
    IGPDataType* type_ = reinterpret_cast<IGPDataType*>(&typeTag_);
    IDEBrowseOptions* options_ = reinterpret_cast<IDEBrowseOptions*>(&optionsTag_);
    // Two separate members give two different addresses, which is all that Label needs. They are
    // declared after the pointers that refer to them, which is allowed because only their
    // addresses are taken there. No interface stands behind them: any method call through type_ or
    // options_ would read an int as an object.
    int typeTag_ = 0;
    int optionsTag_ = 0;

    // Members are destroyed in reverse order, so the settings outlast the class registration
    // declared after them.
    ScopedUtilitiesSettings settings_;
    ScopedClass utilities_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

// Adds the recording double under the class id of the data element utilities. As a member of the
// derived fixture it is registered after the base's members and withdrawn before them.
class RecordedForwarderTest : public ForwarderTest {
protected:
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<RecordingDataElements>()};
};

// One forwarder with its expectations, used by two tests: the first compares reached and answered
// with the double in place, the second compares withoutElements with the class refused. A new
// forwarder needs just a new row to be covered by both.
struct ForwarderRow {
    const char* what;
    // The type and options are handed in because their addresses belong to the running fixture;
    // other arguments are fixed when the table is built.
    std::function<HRESULT(GPUtilities&, IGPDataType*, IDEBrowseOptions*)> call;
    // The complete log of the call in order, so an extra, missing or reordered call fails as well
    // as a wrong argument.
    std::vector<std::string> reached;
    HRESULT answered;        // with the double
    HRESULT withoutElements; // when no data element utilities can be made
};

std::vector<ForwarderRow> ForwarderRows()
{
    // Static because the lambdas name both strings without capturing them and run after this
    // function has ended; as plain locals they could not be used that way.
    static BString path(L"C:\\w\\a");
    static BString other(L"C:\\w\\*");
    // These two are addresses of strings dressed up as interfaces. A forwarder may pass them on,
    // where they are logged as "object", but a method call through them, QueryInterface and AddRef
    // included, would run on the memory of a string.
    auto* object = reinterpret_cast<IUnknown*>(&path);
    auto* element = reinterpret_cast<IDataElement*>(&other);
    const std::string a = "C:\\w\\a";
    return {
        {"put_CurrentWorkspace", [](GPUtilities& u, auto, auto) { return u.put_CurrentWorkspace(path.get()); },
         {"put_CurrentWorkspace " + a}, kAnswer, E_UNEXPECTED},
        {"get_CurrentWorkspace",
         [](GPUtilities& u, auto, auto) {
             BString out;
             return u.get_CurrentWorkspace(out.put());
         },
         {"get_CurrentWorkspace"}, kAnswer, E_UNEXPECTED},
        {"get_IgnoredFlag",
         [](GPUtilities& u, auto, auto) {
             VARIANT_BOOL flag = VARIANT_FALSE;
             return u.get_IgnoredFlag(&flag);
         },
         {"get_IgnoredFlag"}, kAnswer, E_UNEXPECTED},
        {"put_IgnoredFlag", [](GPUtilities& u, auto, auto) { return u.put_IgnoredFlag(VARIANT_FALSE); },
         {"put_IgnoredFlag 0"}, kAnswer, E_UNEXPECTED},
        {"get_IgnoredObject",
         [](GPUtilities& u, auto, auto) {
             ComPtr<IUnknown> out;
             return u.get_IgnoredObject(out.put());
         },
         {"get_IgnoredObject"}, kAnswer, E_UNEXPECTED},
        // 15 and 133 reach DE 32 with the type and the options swapped.
        {"MakeDataElement",
         [](GPUtilities& u, IGPDataType* t, IDEBrowseOptions* o) {
             // This form takes no flag, so the -1 in the expected entry is supplied by the
             // utilities object. The next row hands in VARIANT_FALSE and expects 0, which shows
             // that the longer form passes the caller's flag.
             ComPtr<IDataElement> out;
             return u.MakeDataElement(path.get(), t, o, out.put());
         },
         // Without the data element utilities the local table maker answers.
         {"MakeDataElementEx " + a + " options type -1"}, kAnswer, E_INVALIDARG},
        {"MakeDataElementEx",
         [](GPUtilities& u, IGPDataType* t, IDEBrowseOptions* o) {
             ComPtr<IDataElement> out;
             return u.MakeDataElementEx(path.get(), t, o, VARIANT_FALSE, out.put());
         },
         {"MakeDataElementEx " + a + " options type 0"}, kAnswer, E_UNEXPECTED},
        {"GetDataElementFromPathEx",
         [](GPUtilities& u, auto, IDEBrowseOptions* o) {
             ComPtr<IArray> out;
             return u.GetDataElementFromPathEx(path.get(), o, out.put());
         },
         {"GetDataElementFromPathEx " + a + " options"}, kAnswer, E_UNEXPECTED},
        {"GetDataElementFromName",
         [=](GPUtilities& u, auto, auto) {
             ComPtr<IDataElement> out;
             return u.GetDataElementFromName(reinterpret_cast<IName*>(object), out.put());
         },
         {"GetDataElementFromName object"}, kAnswer, E_UNEXPECTED},
        {"SyncDataElement", [=](GPUtilities& u, auto, IDEBrowseOptions* o) { return u.SyncDataElement(element, o); },
         {"SyncDataElement object options"}, kAnswer, E_UNEXPECTED},
        {"OpenDatasetFromDataElement (DE Impl 25)",
         [](GPUtilities& u, auto, auto) {
             // Takes a path and gives back a name, and the operation reached is CreateTableName,
             // whatever the method's own name suggests.
             ComPtr<IName> out;
             return u.OpenDatasetFromDataElement(path.get(), out.put());
         },
         {"CreateTableName " + a}, kAnswer, E_UNEXPECTED},
        {"CreateRasterName without its flag",
         [](GPUtilities& u, auto, auto) {
             // With VARIANT_FALSE the call ends at the same operation as the row above. With
             // VARIANT_TRUE the raster name factory answers instead, which a later test covers.
             ComPtr<IName> out;
             return u.CreateRasterName(path.get(), VARIANT_FALSE, out.put());
         },
         {"CreateTableName " + a}, kAnswer, E_UNEXPECTED},
        {"CreateRasterCatalogName (DE Impl 24)",
         [](GPUtilities& u, auto, auto) {
             // Reaches CreateDatasetName: the operation has no raster catalog in its name, so the
             // row pins down the pairing.
             ComPtr<IName> out;
             return u.CreateRasterCatalogName(path.get(), out.put());
         },
         {"CreateDatasetName " + a}, kAnswer, E_UNEXPECTED},
        {"CreateFeatureClassName (DE Impl 22), its failure kept",
         [](GPUtilities& u, auto, auto) {
             // The one row whose expected answer with the double is a failure, which shows that
             // failures pass through unchanged just as the success code 7 does.
             ComPtr<IName> out;
             return u.CreateFeatureClassName(path.get(), out.put());
         },
         {"CreateFeatureClassName " + a}, kNameFailure, E_UNEXPECTED},
        {"ReservedDataElementCall", [=](GPUtilities& u, auto, auto) { return u.ReservedDataElementCall(object); },
         {"ReservedDataElementCall object"}, kAnswer, E_UNEXPECTED},
        {"IsSamePathPrefix (DE 22)",
         [](GPUtilities& u, auto, auto) {
             // The string with the wildcard goes first and has to arrive first, as the pattern.
             VARIANT_BOOL matches = VARIANT_FALSE;
             return u.IsSamePathPrefix(other.get(), path.get(), &matches);
         },
         {"MatchesWildcardPattern C:\\w\\* " + a}, kAnswer, E_UNEXPECTED},
        {"GetServerConnectionName (DE 23) of a non-element",
         [=](GPUtilities& u, auto, auto) {
             // A null element is not turned away by the forwarder; it travels on and the callee's
             // status comes back.
             ComPtr<IName> out;
             return u.GetServerConnectionName(nullptr, out.put());
         },
         {"GetServerConnectionName null"}, kAnswer, E_UNEXPECTED},
        {"GetDataElementFromPath (DE 24) without a type",
         [](GPUtilities& u, auto, auto) {
             // The overload without a type fills the gap with null; the next row calls the other
             // overload and expects the given type in the same place.
             ComPtr<IName> out;
             return u.GetDataElementFromPath(path.get(), out.put());
         },
         {"GetNameFromPath " + a + " null"}, kAnswer, E_UNEXPECTED},
        {"GetDataElementFromPath with a type",
         [](GPUtilities& u, IGPDataType* t, auto) {
             ComPtr<IName> out;
             return u.GetDataElementFromPath(path.get(), t, out.put());
         },
         {"GetNameFromPath " + a + " type"}, kAnswer, E_UNEXPECTED},
        {"GetDataElementTypeless: no type inserted",
         [](GPUtilities& u, auto, auto) {
             ComPtr<IUnknown> out;
             return u.GetDataElementTypeless(path.get(), out.put());
         },
         {"GetDataElementTypeless " + a + " null"}, kAnswer, E_UNEXPECTED},
        {"GetDataElementOfGPValue",
         [=](GPUtilities& u, auto, auto) {
             ComPtr<IUnknown> out;
             return u.GetDataElementOfGPValue(element, out.put());
         },
         {"GetDataElementOfGPValue object"}, kAnswer, E_UNEXPECTED},
        {"UIRequestViaDEUtilities",
         [=](GPUtilities& u, auto, auto) {
             ComPtr<IUnknown> out;
             return u.UIRequestViaDEUtilities(object, out.put());
         },
         {"UIRequest object"}, kAnswer, E_UNEXPECTED},
        {"GetWorkspaceDataElement (DE Impl 7)",
         [](GPUtilities& u, auto, auto) {
             ComPtr<IName> out;
             return u.GetWorkspaceDataElement(path.get(), out.put());
         },
         {"GetWorkspaceName " + a}, kAnswer, E_UNEXPECTED},
        {"GetParentOfPath",
         [](GPUtilities& u, auto, auto) {
             BString out;
             return u.GetParentOfPath(path.get(), out.put());
         },
         {"GetParentOfPath " + a}, kAnswer, E_UNEXPECTED},
        {"OpenDatasetFromPath",
         [](GPUtilities& u, auto, auto) {
             ComPtr<IDataset> out;
             return u.OpenDatasetFromPath(path.get(), out.put());
         },
         {"OpenDatasetFromPath " + a}, kAnswer, E_UNEXPECTED},
        {"OpenStandaloneTableFromLocation",
         [](GPUtilities& u, auto, auto) {
             ComPtr<IDataset> out;
             return u.OpenStandaloneTableFromLocation(path.get(), out.put());
         },
         {"OpenStandaloneTableFromLocation " + a}, kAnswer, E_UNEXPECTED},
        {"putref_DataElementCache", [=](GPUtilities& u, auto, auto) { return u.putref_DataElementCache(object); },
         {"putref_DataElementCache object"}, kAnswer, E_UNEXPECTED},
        {"get_DataElementCache",
         [](GPUtilities& u, auto, auto) {
             ComPtr<IUnknown> out;
             return u.get_DataElementCache(out.put());
         },
         {"get_DataElementCache"}, kAnswer, E_UNEXPECTED},
        {"ForwardToDataElementUtilitiesImpl37",
         [](GPUtilities& u, auto, auto) {
             // Two results are asked for, but the entry shows the path alone, because the double
             // logs inputs and leaves both arrays empty.
             ComPtr<IArray> members;
             ComPtr<IArray> definitions;
             return u.ForwardToDataElementUtilitiesImpl37(path.get(), members.put(), definitions.put());
         },
         {"GetProjectMapMembers " + a}, kAnswer, E_UNEXPECTED},
        {"put_RunGPOnlyInMainThread", [](GPUtilities& u, auto, auto) { return u.put_RunGPOnlyInMainThread(-1); },
         {"put_RunGPOnlyInMainThread -1"}, kAnswer, E_UNEXPECTED},
        // Operations of their own: S_OK whatever the callee answers.
        {"SetWorkspaceVersioningParameters",
         [=](GPUtilities& u, auto, auto) { return u.SetWorkspaceVersioningParameters(object); },
         {"SetWorkspaceVersioningParameters object"}, S_OK, S_OK},
        {"CopyDataElementUtilitiesProperties without a set",
         [](GPUtilities& u, auto, auto) { return u.CopyDataElementUtilitiesProperties(nullptr); },
         {"CopyHeldPropertySet null"}, S_OK, S_OK},
        {"ResetDataElementCaches",
         [](GPUtilities& u, auto, auto) { return u.ResetDataElementCaches(); },
         {"ClearDatasetCache 0", "RefreshBlockSkipZORSchemaLockCheck 0"}, S_OK, E_UNEXPECTED},
    };
}

// One object serves all rows, so whatever a row leaves in it is carried into the next. The checks
// are EXPECT with the row's name, so one broken forwarder is reported without hiding those after
// it.
TEST_F(RecordedForwarderTest, EachForwarderReachesItsOperationWithItsArguments)
{
    auto object = Object();
    for (const ForwarderRow& row : ForwarderRows()) {
        // Leaves in the log only what this row causes, which the comparison with the full expected
        // list depends on.
        Calls().clear();
        EXPECT_EQ(row.answered, row.call(*object, type_, options_)) << row.what;
        EXPECT_EQ(row.reached, Calls()) << row.what;
    }
}

TEST_F(ForwarderTest, WithoutDataElementUtilitiesNoForwarderCallsThrough)
{
    // In place before the object is created, so that each attempt to make the data element
    // utilities is refused.
    ScopedClass refusing(CLSID_DEUtilities, ScopedClass::Refusing());
    auto object = Object();
    for (const ForwarderRow& row : ForwarderRows()) {
        // Not the same failure everywhere: the operations that own their status still answer S_OK,
        // and MakeDataElement answers E_INVALIDARG from its local path.
        EXPECT_EQ(row.withoutElements, row.call(*object, type_, options_)) << row.what;
        EXPECT_TRUE(Calls().empty()) << row.what;
    }
    // Starts as true, so that the false found afterwards must have been written by the call and is
    // not just the initial value.
    VARIANT_BOOL exists = VARIANT_TRUE;
    object->DataOfTypeExists(BString(L"C:\\w\\a").get(), nullptr, &exists);
    EXPECT_EQ(VARIANT_FALSE, exists);
}

TEST_F(RecordedForwarderTest, OwnStepsAroundTheForwardedCalls)
{
    auto object = Object();
    // The flag is kept before it is handed on.
    ASSERT_EQ(kAnswer, object->put_RunGPOnlyInMainThread(VARIANT_TRUE));
    VARIANT_BOOL flag = VARIANT_FALSE;
    // The double has no getter for this flag, so the value and the S_OK can only come from what
    // the object itself kept.
    ASSERT_EQ(S_OK, object->get_RunGPOnlyInMainThread(&flag));
    EXPECT_EQ(VARIANT_TRUE, flag);

    // Starts as false this time, because the double writes true.
    VARIANT_BOOL exists = VARIANT_FALSE;
    object->DataOfTypeExists(BString(L"C:\\w\\a").get(), type_, &exists);
    EXPECT_EQ(VARIANT_TRUE, exists);
    // Only the last entry is compared, since the log still holds the flag call from above.
    EXPECT_EQ(Calls().back(), "CatalogPathExists C:\\w\\a type");

    // The own property set is emptied and given the caller's items.
    ComPtr<IPropertySet> given;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, given));
    Variant value = Variant::FromString(L"v");
    ASSERT_EQ(S_OK, given->SetProperty(BString(L"k").get(), value.get()));
    // S_OK although the double answers E_FAIL to CopyHeldPropertySet, so the own set has to be
    // filled whether or not the data element utilities accept theirs.
    ASSERT_EQ(S_OK, object->CopyDataElementUtilitiesProperties(given.get()));
    // Fetched from the state again after each copy, so the test holds whether the object refills
    // its set or puts a new one in its place.
    auto own = QueryAs<IPropertySet>(object->State().propertySet.get());
    ASSERT_TRUE(own);
    LONG count = 0;
    ASSERT_EQ(S_OK, own->get_Count(&count));
    EXPECT_EQ(1, count);
    // An equal count would also result from keeping the caller's set itself; comparing identities
    // shows that the items were copied into a separate one.
    EXPECT_FALSE(IsSameObject(own.get(), given.get()));
    // Null means no items and is no error: the set stays in existence and its count goes from 1 to
    // 0.
    ASSERT_EQ(S_OK, object->CopyDataElementUtilitiesProperties(nullptr));
    own = QueryAs<IPropertySet>(object->State().propertySet.get());
    ASSERT_TRUE(own);
    ASSERT_EQ(S_OK, own->get_Count(&count));
    EXPECT_EQ(0, count);
}

// Message 873 names the maker and the path with its secrets masked, the
// maker's own status is answered.
TEST_F(RecordedForwarderTest, AFailedNameLeavesItsMaskedTextAsErrorInformation)
{
    auto object = Object();
    // The makers fail in different ways, so each case carries its own status next to the name that
    // its text must contain.
    struct Case {
        const char* what;
        std::function<HRESULT(IName**)> make;
        HRESULT status;
        const wchar_t* maker;
    };
    // The error text shows the path without its last part: the secret stands
    // before it.
    const BString secret(L"https://h.example/s?token=abc123&f=json/ImageServer/x");
    // The first failure comes from the double and is passed on. The second, E_INVALIDARG, is a
    // status the double never gives: the raster maker itself turns down a web address.
    const Case cases[] = {
        {"feature class", [&](IName** n) { return object->CreateFeatureClassName(secret.get(), n); }, kNameFailure,
         L"CreateFeatureClassName"},
        {"raster dataset of an address",
         [&](IName** n) { return object->CreateRasterDatasetName(secret.get(), n); }, E_INVALIDARG,
         L"CreateRasterDatasetName"},
    };
    for (const Case& c : cases) {
        (void)SetErrorInfo(0, nullptr);
        ComPtr<IName> name;
        EXPECT_EQ(c.status, c.make(name.put())) << c.what;
        EXPECT_FALSE(name) << c.what;
        ComPtr<IErrorInfo> info;
        // GetErrorInfo takes the error object off the thread and answers S_FALSE if there is none,
        // so a maker that set no text stops the test here. The slot was emptied before the call,
        // which ties the text to this case.
        ASSERT_EQ(S_OK, GetErrorInfo(0, info.put())) << c.what;
        BString description;
        ASSERT_EQ(S_OK, info->GetDescription(description.put()));
        const std::wstring text(description.view());
        // Three checks on one text: the maker is named, token=abc123 appears as token=***, and
        // abc123 occurs nowhere else. The mask alone would not rule out a second, unmasked copy of
        // the path.
        EXPECT_NE(std::wstring::npos, text.find(c.maker)) << c.what;
        EXPECT_NE(std::wstring::npos, text.find(L"token=***")) << c.what;
        EXPECT_EQ(std::wstring::npos, text.find(L"abc123")) << c.what;
    }
}

// Runs both ways to a raster name: the true flag takes CreateRasterName, the false one selects
// CreateRasterDatasetName and is not passed to anything. The double's code 7 would fail the S_OK
// check, so the names have to be made without forwarding.
TEST_F(RecordedForwarderTest, TheRasterNameFactoryNamesLocalRasters)
{
    auto object = Object();
    for (VARIANT_BOOL flag : {VARIANT_TRUE, VARIANT_FALSE}) {
        ComPtr<IName> name;
        const HRESULT made = flag ? object->CreateRasterName(BString(L"/data/r/dem.tif").get(), flag, name.put())
                                  : object->CreateRasterDatasetName(BString(L"/data/r/dem.tif").get(), name.put());
        ASSERT_EQ(S_OK, made);
        auto dataset = QueryAs<IDatasetName>(name.get());
        ASSERT_TRUE(dataset);
        BString named;
        ASSERT_EQ(S_OK, dataset->get_Name(named.put()));
        // The name is the last part of the path: /data/r/dem.tif gives dem.tif.
        EXPECT_EQ(L"dem.tif", named.view());
    }
    ComPtr<IName> none;
    // The factory names local paths only; a web address is refused even with the flag set.
    EXPECT_EQ(E_INVALIDARG, object->CreateRasterName(BString(L"https://h/r.tif").get(), VARIANT_TRUE, none.put()));
}

// Registers the value classes on top of the recording fixture, so that extents and numbers can be
// created by class id.
class ExtentTest : public RecordedForwarderTest {
protected:
    ScopedClassList classes_{kValueClasses};
};

TEST_F(ExtentTest, AValueGivesItsKindAndACopyOfItsEnvelope)
{
    auto object = Object();
    ComPtr<IGPExtent> extent;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPExtent, extent));

    // Kind 1 hands out the kind and no envelope.
    VARIANT none{};
    // The zeroed VARIANT is VT_EMPTY, since this kind needs no value beside it.
    ASSERT_EQ(S_OK, extent->SetExtent(kavoGPExtentMaxOf, &none, nullptr));
    LONG kind = 0;
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(S_OK, object->GetExtentOfValue(extent.get(), &kind, envelope.put()));
    EXPECT_EQ(kavoGPExtentMaxOf, kind);
    EXPECT_FALSE(envelope);

    // An envelope handed out is the caller's own copy.
    ComPtr<IEnvelope> own;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, own));
    ASSERT_EQ(S_OK, own->PutCoords(1, 2, 3, 4));
    Variant box;
    box.get().vt = VT_UNKNOWN;
    // detach gives up the reference without releasing it, so the box holds a counted pointer.
    // Without it the temporary would release on destruction and leave the box with a reference it
    // does not own.
    box.get().punkVal = QueryAs<IUnknown>(own.get()).detach();
    ASSERT_EQ(S_OK, extent->SetExtent(kavoGPExtentValue, &box.get(), nullptr));
    ASSERT_EQ(S_OK, object->GetExtentOfValue(extent.get(), &kind, envelope.put()));
    EXPECT_EQ(kavoGPExtentValue, kind);
    ASSERT_TRUE(envelope);
    // Changes the copy only. Had the value handed out its own envelope, the second request below
    // would read an xMin of 10 and not 1.
    ASSERT_EQ(S_OK, envelope->PutCoords(10, 20, 30, 40));
    ComPtr<IEnvelope> again;
    ASSERT_EQ(S_OK, object->GetExtentOfValue(extent.get(), &kind, again.put()));
    ASSERT_TRUE(again);
    double xMin = 0;
    ASSERT_EQ(S_OK, again->get_XMin(&xMin));
    EXPECT_EQ(1.0, xMin);

    // A value with no extent: kind 3, none, S_OK.
    ComPtr<IGPValue> number;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPLong, number));
    // Reset because the previous call already left 3 here, and the check below would pass even if
    // nothing were written.
    kind = 0;
    ASSERT_EQ(S_OK, object->GetExtentOfValue(number.get(), &kind, envelope.put()));
    EXPECT_EQ(kavoGPExtentValue, kind);
    // The variable held an envelope before this call, so the result must be emptied and not merely
    // left alone.
    EXPECT_FALSE(envelope);
    // The missing out pointer is refused even for a value that has no envelope to put there.
    EXPECT_EQ(E_POINTER, object->GetExtentOfValue(number.get(), &kind, nullptr));
}

} // namespace
