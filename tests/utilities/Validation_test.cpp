// A tool's parameters validated: outputs that name their inputs, derived
// outputs emptied with their inputs, environment defaults, units from an
// input's coordinate system in a GeoPackage GDAL writes, the field checks
// after the per-parameter messages; and one parameter's value checked by
// its data type and domain, with its existence and release tests.
#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "domains/GPCodedValueDomain.h"
#include "domains/GPFileDomain.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/TableElement.h"
#include "framework/GPEnvironment.h"
#include "framework/GPDataTypeFactory.h"
#include "framework/GPParameter.h"
#include "geometry/ISpatialReference.h"
#include "host/AppHost.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/IField.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceConnections.h"
#include "support/ElementDoubles.h"
#include "support/FieldValues.h"
#include "support/GdalLayers.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/VariableDouble.h"
#include "tables/GPRecordSet.h"
#include "tables/GPValueTable.h"
#include "tables/TableKinds.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPLinearUnit.h"
#include "values/GPLong.h"
#include "values/GPSpatialReference.h"
#include "values/GPString.h"
#include "values/ValueKinds.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPFileDomain.h"
#include "veltraxis/SpatialReferenceInterfaces.h"
#include "veltraxis/UnitInterfaces.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The fixture holds this list in classes_, so strings, longs, linear units, spatial references,
// value tables, record sets and the two domains can be created by CLSID while a test runs. The
// tests also create table and file element types, arrays and messages by CLSID, and those do not
// come from this list.
const ListedClass kValidationClasses[] = {
    Listed<GPString>(),           Listed<GPStringType>(false),         Listed<GPLong>(),
    Listed<GPLongType>(false),    Listed<GPParameter>(),               Listed<GPEnvironment>(),
    Listed<GPSpatialReference>(), Listed<GPSpatialReferenceType>(false), Listed<GPLinearUnit>(),
    Listed<GPLinearUnitType>(false), Listed<GPValueTable>(),           Listed<GPValueTableType>(false),
    Listed<GPRecordSet>(),        Listed<GPRecordSetType>(false),    Listed<GPFileDomain>(),
    Listed<GPCodedValueDomain>(),
};

template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, object));
    return object;
}

// The numbers start at -1 so that a getter that never writes cannot pass for a blank message,
// which the tests expect to carry code 0.
struct Message {
    LONG type = -1;
    LONG code = -1;
    std::wstring text;
};

// Copies the message into plain members, which stay valid after the interface pointer is gone.
// EXPECT is needed here because gtest's fatal ASSERT macros return without a value and so do not
// compile in a function that returns one.
Message Read(IGPMessage* message)
{
    Message read;
    BString text;
    EXPECT_EQ(S_OK, message->get_Type(&read.type));
    EXPECT_EQ(S_OK, message->get_ErrorCode(&read.code));
    EXPECT_EQ(S_OK, message->get_Description(text.put()));
    read.text = text.str();
    return read;
}

// A data type named "Field" whose check answers a message of the code (0:
// an informative one) and type, and counts its checks.
class FieldTypeDouble final : public platform::PlatformObject<IGPDataType> {
public:
    // The type counts only together with a code other than 0. FieldTypeDouble(999, 102) answers
    // code 999 with type 102, while FieldTypeDouble(0) answers code 0 with type 0 whatever type it
    // was given. The default of 100 is the type the tests expect of an error.
    explicit FieldTypeDouble(LONG code, LONG type = 100) : code_(code), type_(type) {}
    int checks = 0;
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(L"Field", name); }
    HRESULT get_DisplayName(BSTR* name) override { return CopyToBstr(L"Field", name); }
    HRESULT get_ControlCLSID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_HelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HelpContext(LONG*) override { return E_NOTIMPL; }
    HRESULT get_MetadataFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT CreateValue(BSTR, IGPValue**) override { return E_NOTIMPL; }
    HRESULT ValidateDataType(IGPDataType*, IGPMessage**) override { return E_NOTIMPL; }
    // Neither the value nor the domain is looked at, so whatever a test sees beyond the two
    // numbers comes from the rules of the validation itself. A nonzero code goes out with S_FALSE,
    // which is still a success status: a caller that tests only for failure has to read the
    // message to learn of the problem.
    HRESULT ValidateValue(IGPValue*, IGPDomain*, IGPMessage** message) override
    {
        ++checks;
        ComPtr<IGPMessageCode> made;
        // The message is created through the interface that can set a code and handed out through
        // IGPMessage. If creating it or setting the code fails, the method returns before it
        // touches the caller's pointer.
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, made));
        RETURN_IF_FAILED(made->SetCode(code_ ? type_ : 0, code_));
        RETURN_IF_FAILED(made.query<IGPMessage>().copy_to(message));
        return code_ ? S_FALSE : S_OK;
    }

private:
    LONG code_;
    LONG type_;
};

// A workspace of a data connection file whose source cannot be reached,
// and its factory.
class BrokenConnection final : public platform::PlatformObject<IWorkspace, IWorkspaceRefresh> {
public:
    HRESULT get_PathName(BSTR* path) override { return CopyToBstr(L"", path); }
    HRESULT get_Type(LONG* type) override
    {
        *type = 0;
        return S_OK;
    }
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT Refresh() override { return S_OK; }
    HRESULT put_RefreshSwitch(VARIANT_BOOL) override { return S_OK; }
    // The flag says the connection stands while the returned status, with its high bit set, is a
    // failure. A caller that trusts the flag alone would take the source for reachable, and the
    // test's expected code 3220 would not come up. Refresh succeeds, so this query is the one that
    // reports the trouble.
    HRESULT GetConnectionState(VARIANT_BOOL* standing) override
    {
        *standing = VARIANT_TRUE;
        return static_cast<HRESULT>(0x80040227);
    }
};

class ConnectionFactory final : public platform::PlatformObject<IWorkspaceFactory> {
public:
    std::wstring opened;
    // Keeps the path it was asked for, so that a test can check which part of a longer path was
    // taken for the connection file. Nothing is read from disk, so the file need not exist. The
    // new workspace goes out with its first reference, which then belongs to the caller.
    HRESULT OpenFromFile(BSTR path, LONG, IWorkspace** workspace) override
    {
        opened = BstrView(path);
        *workspace = new BrokenConnection;
        return S_OK;
    }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetClassUID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceType(LONG*) override { return E_NOTIMPL; }
};

// Environments that hand out the service object they were given (none:
// nothing).
class ServiceEnvironments final : public platform::PlatformObject<IHostServiceProvider> {
public:
    explicit ServiceEnvironments(IUnknown* service) : service_(service) {}
    // With a null service_ this object stands for environments that are given but have no service
    // to offer, which is a different case from passing no environments at all. The softening test
    // runs both.
    HRESULT GetService(IUnknown** service) override { return service_.copy_to(service); }

private:
    ComPtr<IUnknown> service_;
};

// Each test gets a folder of its own, the utilities object under test and an environment manager
// emptied before and after the test. The helpers build parameters from a ParameterSpec, run the
// validation on them and turn the resulting messages into plain structs for comparison.
class ValidationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The drivers have to be registered before a test looks up GPKG by name, since GDAL finds
        // no driver otherwise.
        GDALAllRegister();
        // The test's name is part of the folder's name, so different tests running side by side do
        // not delete each other's files. Leftovers of an aborted run are removed first, because a
        // GeoPackage already in place would get in the way of creating the new one.
        folder_ = std::filesystem::temp_directory_path() /
                  ("validation-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities_));
        ComPtr<IGeoProcessor> geoprocessor;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
        ASSERT_EQ(S_OK, geoprocessor->GetEnvironments(environments_.put()));
        // The manager comes from the geoprocessor and is not created by the fixture, so it is
        // emptied here: an environment that was already set could fill an empty parameter value
        // and change a test's result.
        environments_->RemoveAll();
    }
    // The interface pointers are released while the class registrations below still stand, since
    // members are destroyed only after TearDown. The folder goes last, once the objects that
    // worked on its files have been let go.
    void TearDown() override
    {
        environments_->RemoveAll();
        environments_.reset();
        utilities_.reset();
        ReleaseThreadUtilities();
        std::filesystem::remove_all(folder_);
    }

    // The name may go on past a file: At("d.gpkg/roads") gives the path of the layer roads inside
    // d.gpkg. The result is only a path, and nothing checks that it exists.
    std::wstring At(const char* name) const { return platform::WideFromSystem((folder_ / name).native()); }

    GPUtilities* Object() { return dynamic_cast<GPUtilities*>(utilities_.get()); }

    // The value is made by the data type itself, so its class fits the type. The status of
    // SetAsText is dropped on purpose: texts such as a lone double quote are there to be judged by
    // the validation, and a refusal at this point must not fail the test.
    static ComPtr<IGPValue> Text(IGPDataType* type, const std::wstring& text)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, type->CreateValue(nullptr, value.put()));
        ComPtr<IGPMessage> message;
        (void)value->SetAsText(BString(text).get(), message.put());
        return value;
    }
    static ComPtr<IGPValue> String(const std::wstring& text)
    {
        ComPtr<IGPDataType> type;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPStringType, type));
        return Text(type.get(), text);
    }

    // Meant for designated initializers, which C++ requires in the order of declaration. Direction
    // 0 is an input and 1 an output; type 0 is required, 1 optional and 2 derived. A spec that
    // leaves both out therefore describes a required input, for which an empty value is an error.
    struct ParameterSpec {
        const wchar_t* name = nullptr;
        LONG direction = 0;
        LONG type = 0;
        ComPtr<IGPDataType> dataType = {};
        ComPtr<IGPValue> value = {};
        std::vector<const wchar_t*> dependencies = {};
        ComPtr<IGPDomain> domain = {};
        const wchar_t* environment = nullptr;
    };
    // The display name is the name followed by " shown", so \"out\" becomes \"out shown\".
    // Messages that quote a parameter can then be checked for using the display name and not the
    // plain one. Dependencies are given by name and have to match the names of other parameters in
    // the same array.
    static ComPtr<IGPParameter3> Parameter(const ParameterSpec& spec)
    {
        ComPtr<IGPParameterEdit3> edit;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPParameter, edit));
        EXPECT_EQ(S_OK, edit->put_Name(BString(spec.name).get()));
        EXPECT_EQ(S_OK, edit->put_DisplayName(BString(std::wstring(spec.name) + L" shown").get()));
        EXPECT_EQ(S_OK, edit->put_Direction(static_cast<kavoGPParameterDirection>(spec.direction)));
        EXPECT_EQ(S_OK, edit->put_ParameterType(static_cast<kavoGPParameterType>(spec.type)));
        EXPECT_EQ(S_OK, edit->putref_DataType(spec.dataType.get()));
        EXPECT_EQ(S_OK, edit->putref_Value(spec.value.get()));
        // Domain and environment name are set only when the spec has them, so a parameter without
        // them stays as the class creates it. Data type and value are handed over in every case.
        if (spec.domain) {
            EXPECT_EQ(S_OK, edit->putref_Domain(spec.domain.get()));
        }
        if (spec.environment) {
            EXPECT_EQ(S_OK, edit->put_DefaultEnvironmentName(BString(spec.environment).get()));
        }
        for (const wchar_t* dependency : spec.dependencies) {
            EXPECT_EQ(S_OK, edit->AddDependency(BString(dependency).get()));
        }
        return edit.query<IGPParameter3>();
    }
    // The order of the vector is the order of the array, and the tests rely on it: messages[1] is
    // the message of the second parameter.
    static ComPtr<IArray> ArrayOf(const std::vector<ComPtr<IGPParameter3>>& parameters)
    {
        ComPtr<IArray> array;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, array));
        for (const auto& parameter : parameters) {
            EXPECT_EQ(S_OK, array->Add(parameter.get()));
        }
        return array;
    }
    // The messages of the tool's validation, one per parameter.
    std::vector<Message> Validate(const std::vector<ComPtr<IGPParameter3>>& parameters, bool updateValues = true)
    {
        // One array serves both as the values and as the parameters, so each parameter object
        // stands in for its own element. Only the last test passes a separate element, through
        // ValidateParameter.
        auto array = ArrayOf(parameters);
        ComPtr<IGPMessages> messages;
        // S_OK is expected even when parameters are wrong. The verdicts are in the messages, so a
        // test that looked at the status alone would miss every error.
        EXPECT_EQ(S_OK, utilities_->ValidateParameters(array.get(), array.get(), updateValues ? VARIANT_TRUE : VARIANT_FALSE,
                                                       VARIANT_FALSE, environments_.get(), messages.put()));
        std::vector<Message> read;
        LONG count = 0;
        EXPECT_EQ(S_OK, messages->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPMessage> message;
            EXPECT_EQ(S_OK, messages->GetMessage(i, message.put()));
            read.push_back(Read(message.get()));
        }
        return read;
    }
    // The message of one parameter's validation, and its status.
    Message ValidateOne(IGPParameter3* parameter, HRESULT expected = S_OK)
    {
        // Unlike ValidateParameters, which hands out a new collection, ValidateParameter fills a
        // message that the caller has created beforehand. The parameter is passed twice, as the
        // element and as the parameter.
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
        EXPECT_EQ(expected, utilities_->ValidateParameter(parameter, parameter, VARIANT_TRUE, VARIANT_FALSE,
                                                          environments_.get(), message.get()));
        return Read(message.get());
    }
    // The ASSERT macros leave only this helper, not the test that called it. A failure here is
    // reported, but the test runs on without the environment.
    void AddEnvironment(const wchar_t* name, IGPValue* value)
    {
        ComPtr<IGPEnvironment> environment;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPEnvironment, environment));
        ASSERT_EQ(S_OK, environment->put_Name(BString(name).get()));
        ASSERT_EQ(S_OK, environment->putref_Value(value));
        ASSERT_EQ(S_OK, environments_->AddEnvironment(environment.get()));
    }
    // Asks the parameter for its present value. Validation may put another object in place of the
    // one a test supplied, so tests that care about replacement compare this pointer with the one
    // they kept.
    static ComPtr<IGPValue> ValueOf(IGPParameter3* parameter)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, parameter->get_Value(value.put()));
        return value;
    }
    static bool IsEmpty(IGPValue* value)
    {
        VARIANT_BOOL empty = VARIANT_FALSE;
        EXPECT_EQ(S_OK, value->IsEmpty(&empty));
        return empty != VARIANT_FALSE;
    }
    static ComPtr<IGPDataType> Type(REFCLSID clsid)
    {
        ComPtr<IGPDataType> type;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, type));
        return type;
    }

    std::filesystem::path folder_;
    ScopedUtilitiesSettings settings_;
    // The registrations are declared before the interface pointers, and C++ destroys members in
    // reverse order, so the pointers go first and the classes are still registered at that time.
    // They also stand before SetUp runs, which creates the utilities object by its CLSID.
    ScopedClassList classes_{kValidationClasses};
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    ScopedClass types_{CLSID_GPDataTypeFactory, new SingletonClassFactory<GPDataTypeFactory>()};
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IGPEnvironmentManager> environments_;
};

TEST_F(ValidationTest, RefusesMissingArgumentsAndAnswersAToolWithoutParameters)
{
    auto none = ArrayOf({});
    ComPtr<IGPMessages> messages;
    EXPECT_EQ(E_POINTER, utilities_->ValidateParameters(none.get(), none.get(), VARIANT_TRUE, VARIANT_FALSE,
                                                        nullptr, nullptr));
    EXPECT_EQ(E_UNEXPECTED, utilities_->ValidateParameters(nullptr, none.get(), VARIANT_TRUE, VARIANT_FALSE, nullptr,
                                                           messages.put()));
    EXPECT_EQ(E_UNEXPECTED, utilities_->ValidateParameters(none.get(), nullptr, VARIANT_TRUE, VARIANT_FALSE, nullptr,
                                                           messages.put()));
    // The refused calls must leave the out pointer untouched or null, so that a caller never finds
    // a half-made collection behind a failure status.
    EXPECT_EQ(nullptr, messages.get());
    // A tool without parameters is valid even without environments: the answer is a collection
    // with no messages, not a null pointer. The count starts at -1 below, so the 0 has to be
    // written by the call.
    EXPECT_EQ(S_OK, utilities_->ValidateParameters(none.get(), none.get(), VARIANT_TRUE, VARIANT_FALSE, nullptr,
                                                   messages.put()));
    LONG count = -1;
    ASSERT_EQ(S_OK, messages->get_Count(&count));
    EXPECT_EQ(0, count);
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
    // The message object fills the place of the element as well, which leaves the parameter as the
    // one argument missing.
    EXPECT_EQ(E_UNEXPECTED, utilities_->ValidateParameter(nullptr, message.get(), VARIANT_TRUE, VARIANT_FALSE,
                                                          nullptr, message.get()));
}

TEST_F(ValidationTest, AnOutputThatNamesItsInputIsAnError)
{
    auto string = Type(CLSID_GPStringType);
    auto table = Type(CLSID_GPValueTableType);
    ASSERT_EQ(S_OK, table.query<IGPValueTableType>()->AddDataType(string.get(), BString(L"Path").get(), 10, nullptr));
    // The text makes two rows, and only the second, c:\\DATA\\a.csv, is the same path as the
    // output C:/data/a.csv. The match therefore has to come from a search through the rows and not
    // from a comparison of the whole text.
    auto rows = Text(table.get(), L"C:\\other.csv;c:\\DATA\\a.csv");
    const struct {
        const char* what;
        ComPtr<IGPValue> input;
        ComPtr<IGPValue> output;
        LONG outputType;
        LONG code;
    } cases[] = {
        {"slashes and letter case", String(L"C:/data/a.csv"), String(L"c:\\DATA\\A.CSV"), 0, 733},
        {"another path", String(L"C:/data/a.csv"), String(L"C:/data/b.csv"), 0, 0},
        {"a row of a value table", rows, String(L"C:/data/a.csv"), 0, 733},
        {"an optional output", String(L"x"), String(L"X"), 1, 733},
    };
    for (const auto& c : cases) {
        // The parameter is declared as a string even in the case where its value is a value table,
        // so finding the rows depends on the value and not on the declared data type.
        auto input = Parameter({.name = L"in", .dataType = string, .value = c.input});
        auto output = Parameter({.name = L"out", .direction = 1, .type = c.outputType, .dataType = string,
                                 .value = c.output, .dependencies = {L"in"}});
        const auto messages = Validate({input, output});
        // The error belongs to the output, and the input's message stays blank. The output lists
        // \"in\" as a dependency, which sets this rule apart from the one on overwritten data
        // elements further down, where no dependency is given.
        ASSERT_EQ(2u, messages.size()) << c.what;
        EXPECT_EQ(0, messages[0].code) << c.what;
        EXPECT_EQ(c.code, messages[1].code) << c.what;
        if (c.code) {
            EXPECT_EQ(100, messages[1].type) << c.what;
            EXPECT_EQ(L"out shown is the same as the input in shown.", messages[1].text) << c.what;
        }
    }
}

TEST_F(ValidationTest, ADerivedOutputEmptiesWithItsInputButARecordSetStays)
{
    auto string = Type(CLSID_GPStringType);
    for (const bool inputEmpty : {true, false}) {
        // The input is optional, so an empty text raises no error of its own and the derived
        // output's reaction is what the test sees. With \"\" the output loses \"kept\"; with \"a\"
        // it keeps it.
        auto input = Parameter({.name = L"in", .type = 1, .dataType = string, .value = String(inputEmpty ? L"" : L"a")});
        auto derived = Parameter({.name = L"out", .direction = 1, .type = 2, .dataType = string,
                                  .value = String(L"kept"), .dependencies = {L"in"}});
        auto recordSet = Parameter({.name = L"rows", .direction = 1, .type = 2, .dataType = Type(CLSID_GPRecordSetType),
                                    .value = Create<IGPValue>(CLSID_GPRecordSet), .dependencies = {L"in"}});
        // The pointer is kept from before the call, because the rule is that the record set object
        // itself stays in the parameter. An equal but new object would fail the comparison below.
        auto before = ValueOf(recordSet.get());
        const auto messages = Validate({input, derived, recordSet});
        ASSERT_EQ(3u, messages.size());
        EXPECT_EQ(inputEmpty, IsEmpty(ValueOf(derived.get()).get()));
        EXPECT_EQ(before.get(), ValueOf(recordSet.get()).get());
        // A derived parameter is never validated: its message stays blank.
        EXPECT_EQ(0, messages[1].code);
    }
}

TEST_F(ValidationTest, AnEmptyValueTakesItsDefaultEnvironment)
{
    auto string = Type(CLSID_GPStringType);
    auto spatialType = Type(CLSID_GPSpatialReferenceType);
    // The environment hands out copies of a plain value, but a variable as
    // it stands: that variable must reach the parameter itself.
    auto workspace = NewVariable(String(At("w")).get());
    AddEnvironment(L"workspace", AsValue(workspace.get()));
    auto system = Text(spatialType.get(), L"3857");
    AddEnvironment(L"outputCoordinateSystem", system.get());

    auto plain = Parameter({.name = L"w", .type = 1, .dataType = string, .value = String(L""), .environment = L"workspace"});
    // The environment was added as outputCoordinateSystem and is asked for in lower case, so the
    // lookup has to ignore letter case. Both parameters start with an empty value, since a value
    // that is already there would not call for a default.
    auto spatial = Parameter({.name = L"sr", .type = 1, .dataType = spatialType, .value = Text(spatialType.get(), L""),
                              .environment = L"outputcoordinatesystem"});
    (void)Validate({plain, spatial});
    EXPECT_EQ(AsValue(workspace.get()), ValueOf(plain.get()).get()) << "the environment's own value";
    auto made = ValueOf(spatial.get());
    // A different pointer alone would also be satisfied by a new but empty value, so the lines
    // after this open the value and look for the name of EPSG 3857, which contains
    // Pseudo-Mercator.
    EXPECT_NE(system.get(), made.get()) << "a new spatial reference value";
    ComPtr<ISpatialReference> spatialReference;
    ASSERT_TRUE(QueryAs<IGPSpatialReference>(made.get()));
    ASSERT_EQ(S_OK, made.query<IGPSpatialReference>()->get_SpatialReference(spatialReference.put()));
    ASSERT_TRUE(spatialReference);
    BString name;
    ASSERT_EQ(S_OK, spatialReference->get_Name(name.put()));
    EXPECT_NE(std::wstring::npos, name.str().find(L"Pseudo-Mercator")) << name.str();
}

TEST_F(ValidationTest, LinearUnitsComeFromTheInputsCoordinateSystem)
{
    OGRSpatialReferenceH mercator = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OGRERR_NONE, OSRImportFromEPSG(mercator, 3857));
    // Width, height and band count of 0 with GDT_Unknown make a container without raster data, to
    // which vector layers can be added.
    GDALDatasetH gpkg =
        GDALCreate(GDALGetDriverByName("GPKG"), (folder_ / "d.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, gpkg);
    ASSERT_NE(nullptr, GDALDatasetCreateLayer(gpkg, "roads", mercator, wkbLineString, nullptr));
    // Closing writes the layer to disk and frees the dataset. This has to come before the table
    // element is made from the path, as the element is to describe the finished file.
    GDALClose(gpkg);
    OSRRelease(mercator);

    ComPtr<IDataElement> roads;
    ASSERT_EQ(S_OK, CreateTableElement(At("d.gpkg/roads").c_str(), roads.put()));
    auto roadsType = Type(CLSID_DETableType);
    auto linearType = Type(CLSID_GPLinearUnitType);
    for (const bool update : {true, false}) {
        // A new value for each round, because validation changes the units in place: a value
        // reused from the round with updates would already carry code 9 when the round without
        // them starts. \"5 Unknown\" begins with units code 0.
        auto distance = Text(linearType.get(), L"5 Unknown");
        auto input = Parameter({.name = L"in", .dataType = roadsType, .value = roads.query<IGPValue>()});
        auto units = Parameter({.name = L"distance", .type = 1, .dataType = linearType, .value = distance,
                                .dependencies = {L"in"}});
        (void)Validate({input, units}, update);
        LONG code = -1;
        // Read from the object the test created, not from the parameter, so the test also shows
        // that the value was altered and not replaced.
        ASSERT_EQ(S_OK, distance.query<IGPLinearUnit>()->get_Units(&code));
        EXPECT_EQ(update ? 9 : 0, code) << "meters only while values may be updated";
    }
}

TEST_F(ValidationTest, FieldNamesAreCheckedUnlessAnotherErrorCameFirst)
{
    GDALDatasetH gpkg =
        GDALCreate(GDALGetDriverByName("GPKG"), (folder_ / "d.gpkg").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, gpkg);
    // A layer without geometry and with the single field POP. The cases below ask for POP, which
    // exists, and for AREA, which does not.
    OGRLayerH layer = GDALDatasetCreateLayer(gpkg, "parcels", nullptr, wkbNone, nullptr);
    OGRFieldDefnH pop = OGR_Fld_Create("POP", OFTInteger);
    ASSERT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, pop, TRUE));
    OGR_Fld_Destroy(pop);
    GDALClose(gpkg);
    ComPtr<IDataElement> parcels;
    ASSERT_EQ(S_OK, CreateTableElement(At("d.gpkg/parcels").c_str(), parcels.put()));
    auto parcelsType = Type(CLSID_DETableType);

    // The field check runs when the data type had nothing to say or answered 308, 3911 or 3913,
    // and its 728 then takes the place of that answer. With 999 or 3914 the type's own message
    // stands: {308, AREA} ends as 728, {3914, AREA} as 3914. The case {0, POP} shows that an
    // existing field brings no message.
    const struct {
        LONG typeCode;   // the data type's own message
        const wchar_t* name;
        LONG code;       // the message the parameter ends with
    } cases[] = {
        {0, L"POP", 0},       {0, L"AREA", 728},    {308, L"AREA", 728}, {3911, L"AREA", 728},
        {3913, L"AREA", 728}, {999, L"AREA", 999},  {3914, L"AREA", 3914},
    };
    for (const auto& c : cases) {
        auto fieldType = ComPtr<IGPDataType>::attach(new FieldTypeDouble(c.typeCode));
        auto input = Parameter({.name = L"table", .dataType = parcelsType, .value = parcels.query<IGPValue>()});
        // The dependency on \"table\" is what links the field name to the table whose fields are
        // searched.
        auto field = Parameter({.name = L"field", .dataType = fieldType,
                                .value = FieldNameValue(c.name),
                                .dependencies = {L"table"}});
        const auto messages = Validate({input, field});
        ASSERT_EQ(2u, messages.size());
        EXPECT_EQ(c.code, messages[1].code) << c.typeCode << " " << c.name;
        if (c.code == 728) {
            EXPECT_EQ(L"The field AREA does not exist.", messages[1].text);
        }
    }
}

TEST_F(ValidationTest, AnOutputOverwritingAnInputDataElementIsRefused)
{
    WriteLayers("GPKG", (folder_ / "d.gpkg").string(), {{"kept", wkbNone, {{"NAME", OFTString}}, {}}});
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, CreateTableElement(At("d.gpkg/kept").c_str(), element.put()));
    auto type = Type(CLSID_DETableType);
    // Makes a new element for the same path on each call. Input and output are thus different
    // objects, and the rule can only find the conflict by comparing what they point to.
    const auto same = [&] {
        ComPtr<IDataElement> again;
        EXPECT_EQ(S_OK, CreateTableElement(At("d.gpkg/kept").c_str(), again.put()));
        return again.query<IGPValue>();
    };
    auto input = Parameter({.name = L"in", .dataType = type, .value = element.query<IGPValue>()});
    auto output = Parameter({.name = L"out", .direction = 1, .dataType = type, .value = same()});
    const auto messages = Validate({input, output});
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(733, messages[1].code) << messages[1].text;
    EXPECT_NE(std::wstring::npos, messages[1].text.find(L"kept")) << messages[1].text;

    // An error anywhere stops the rule: a missing required value first.
    auto missing = Parameter({.name = L"name", .dataType = Type(CLSID_GPStringType), .value = String(L"")});
    // The first parameter is required and empty, which gives 735. That error has nothing to do
    // with the two elements, yet it is enough to keep 733 away from the output, so the rule
    // depends on the messages of all parameters before it.
    const auto stopped = Validate({missing, input, Parameter({.name = L"out", .direction = 1, .dataType = type,
                                                               .value = same()})});
    ASSERT_EQ(3u, stopped.size());
    EXPECT_EQ(735, stopped[0].code);
    EXPECT_NE(733, stopped[2].code);
}

TEST_F(ValidationTest, OneParameterGetsTheMessageItsValueCalls)
{
    auto string = Type(CLSID_GPStringType);
    auto table = Type(CLSID_DETableType);
    auto file = Type(CLSID_DEFileType);
    // No file of this name is written, so the validation has to report it as missing. The query
    // part carries a token that must not turn up in a message.
    const std::wstring missing = At("none.csv") + L"?token=s3cret&x=1";
    // Two double quotes count as an empty value: the required table gets 735, the code of the
    // empty string, and not 732 for data that is missing. The lone quote is optional and passes in
    // the same way as an empty optional string. The derived case shows that type 2 raises no error
    // for an empty value either.
    const struct {
        const char* what;
        ParameterSpec spec;
        LONG type;
        LONG code;
    } cases[] = {
        {"a required empty value", {.name = L"a", .dataType = string, .value = String(L"")}, 100, 735},
        {"an optional empty value", {.name = L"a", .type = 1, .dataType = string, .value = String(L"")}, 0, 0},
        {"a derived value", {.name = L"a", .type = 2, .dataType = string, .value = String(L"")}, 0, 0},
        {"two double quotes", {.name = L"a", .dataType = table, .value = Text(table.get(), L"\"\"")}, 100, 735},
        {"one double quote, optional", {.name = L"a", .type = 1, .dataType = table, .value = Text(table.get(), L"\"")},
         0, 0},
        {"missing input data", {.name = L"a", .dataType = table, .value = Text(table.get(), missing)}, 100, 732},
    };
    for (const auto& c : cases) {
        auto parameter = Parameter(c.spec);
        const Message message = ValidateOne(parameter.get());
        EXPECT_EQ(c.type, message.type) << c.what;
        EXPECT_EQ(c.code, message.code) << c.what;
        EXPECT_EQ(std::wstring::npos, message.text.find(L"s3cret")) << c.what << ": " << message.text;
    }
    // The text of a missing input names it, its secret masked.
    const Message masked =
        ValidateOne(Parameter({.name = L"a", .dataType = table, .value = Text(table.get(), missing)}).get());
    // Only the token's value is replaced. The rest of the query stays readable, so the user can
    // still tell which input is meant.
    EXPECT_NE(std::wstring::npos, masked.text.find(L"token=***&x=1")) << masked.text;

    // A multivalue keeps "" as its text; a file without extension takes
    // its domain's first.
    ComPtr<IGPFileDomain> shapefiles;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFileDomain, shapefiles));
    ASSERT_EQ(S_OK, shapefiles->AddExtension(BString(L".shp").get()));
    // The test keeps this pointer and reads its text after the validation, because the extension
    // is added to the value in place. The text goes from roads to roads.shp; the message is
    // dropped, since it is not what this part is about.
    auto roads = Text(file.get(), At("roads"));
    (void)ValidateOne(Parameter({.name = L"f", .type = 1, .dataType = file, .value = roads,
                                 .domain = shapefiles.query<IGPDomain>()})
                          .get());
    BString text;
    ASSERT_EQ(S_OK, roads->GetAsText(text.put()));
    EXPECT_EQ(At("roads.shp"), text.view());
}

TEST_F(ValidationTest, AConnectionFileOutputIsRefusedOnlyWhileConnectionFilesAreNotRead)
{
    auto table = Type(CLSID_DETableType);
    for (const DWORD setting : {0u, 1u}) {
        // Both rounds use the same utilities object, so the setting has to be read anew for each
        // validation. A value remembered from the first round would give 373 twice.
        ScopedUtilitiesSettings::SetNumber(L"ParseDBCONN", setting);
        auto output = Parameter({.name = L"out", .direction = 1, .dataType = table,
                                 .value = Text(table.get(), At("db.dbconn") + L"/owner.rows")});
        EXPECT_EQ(setting == 0 ? 373 : 0, ValidateOne(output.get()).code) << setting;
    }
}

TEST_F(ValidationTest, ABrokenDataConnectionIsToldApart)
{
    auto factory = ComPtr<ConnectionFactory>::attach(new ConnectionFactory);
    // The lambda gives out the one factory the test holds, not a new one per request. That is how
    // the test can read the opened path afterwards.
    ScopedClass connections{CLSID_DataConnectionWorkspaceFactory,
                            ScopedClass::Making([factory] { return factory; })};
    auto table = Type(CLSID_DETableType);
    auto parameter = Parameter({.name = L"a", .dataType = table,
                                .value = Text(table.get(), At("conn.BDC") + L"/layer/rows")});
    const Message message = ValidateOne(parameter.get());
    EXPECT_EQ(3220, message.code);
    // Only the part up to the connection file is opened, without /layer/rows. The extension is in
    // capitals here, so recognising it must not depend on letter case.
    EXPECT_EQ(At("conn.BDC"), factory->opened);
}

TEST_F(ValidationTest, ADataTypeParameterTakesADisplayName)
{
    // The domain accepts the type names of a coded list; the text is the
    // display name of one of them.
    ComPtr<IGPCodedValueDomain> names;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPCodedValueDomain, names));
    ASSERT_EQ(S_OK, names->AddStringCode(BString(L"GPLong").get(), BString(L"GPLong").get()));
    auto string = Type(CLSID_GPStringType);
    // The domain knows the one code GPLong. \"GPLong\" matches it directly and \"Long\" passes as
    // its display name, while \"long\" fails with 800, so letter case matters. \"Nothing\" is
    // neither a code nor a display name.
    for (const auto& [text, code] : std::vector<std::pair<std::wstring, LONG>>{
             {L"Long", 0}, {L"long", 800}, {L"GPLong", 0}, {L"Nothing", 800}}) {
        auto parameter = Parameter({.name = L"Data_Type", .dataType = string, .value = String(text),
                                    .domain = names.query<IGPDomain>()});
        const Message message = ValidateOne(parameter.get());
        EXPECT_EQ(code, message.code) << Utf8FromWide(text);
        BString kept;
        ASSERT_EQ(S_OK, ValueOf(parameter.get())->GetAsText(kept.put()));
        // The display name is translated for the check alone. The parameter keeps the text it was
        // given, and a caller must not expect to find GPLong there afterwards.
        EXPECT_EQ(text, kept.view());
    }
}

TEST_F(ValidationTest, AnInputNeedingANewerGeodatabaseReleaseIsRefused)
{
    WriteLayers("GPKG", (folder_ / "d.gpkg").string(),
                {{"plain", wkbNone, {{"N", OFTInteger}}, {}}, {"big", wkbNone, {{"N", OFTInteger64}}, {}}});
    auto table = Type(CLSID_DETableType);
    // The two layers differ only in the type of the field N. The 32-bit integer passes, while the
    // 64-bit one leads to code 160627 as an error of type 100.
    for (const auto& [layer, code] : {std::pair{"plain", 0}, std::pair{"big", 160627}}) {
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, CreateTableElement(At((std::string("d.gpkg/") + layer).c_str()).c_str(), element.put()));
        const Message message =
            ValidateOne(Parameter({.name = L"in", .dataType = table, .value = element.query<IGPValue>()}).get());
        EXPECT_EQ(code, message.code) << layer;
        EXPECT_EQ(code ? 100 : 0, message.type) << layer;
    }
}

TEST_F(ValidationTest, ADerivedValuesErrorIsSoftenedWhereTheEnvironmentsHaveAService)
{
    auto service = String(L"service");
    // An error of type 100 or 102 drops to 50 only if the value is derived and the environments
    // hand out a service. Taking away either condition, or the environments as a whole, leaves the
    // type as the data type gave it: 102 without a service stays 102.
    const struct {
        const char* what;
        LONG type;          // the data type's message
        bool derived;       // the element's value counts as derived
        bool hasService;    // the environments hand out a service object
        bool environments;  // environments are given at all
        LONG expected;
    } cases[] = {
        {"an error", 100, true, true, true, 50},
        {"a soft error", 102, true, true, true, 50},
        {"a value not derived", 100, false, true, true, 100},
        {"environments without a service", 102, true, false, true, 102},
        {"no environments", 100, true, true, false, 100},
    };
    for (const auto& c : cases) {
        auto type = ComPtr<IGPDataType>::attach(new FieldTypeDouble(999, c.type));
        auto parameter = Parameter({.name = L"a", .dataType = type, .value = String(L"x")});
        // The element is a variable of its own and not the parameter, as only the element carries
        // the derived flag that this rule reads.
        auto element = NewVariable(String(L"x").get());
        element->derivedFlag = c.derived ? VARIANT_TRUE : VARIANT_FALSE;
        auto environments = ComPtr<IHostServiceProvider>::attach(
            new ServiceEnvironments(c.hasService ? static_cast<IUnknown*>(service.get()) : nullptr));
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
        // The status is S_OK in every case although the double answers S_FALSE, so the error
        // reaches the caller through the message alone.
        EXPECT_EQ(S_OK, utilities_->ValidateParameter(parameter.get(), AsValue(element.get()), VARIANT_TRUE,
                                                      VARIANT_FALSE, c.environments ? environments.get() : nullptr,
                                                      message.get()))
            << c.what;
        const Message read = Read(message.get());
        // Softening changes the type and leaves the code, so the reason for the message can still
        // be told.
        EXPECT_EQ(999, read.code) << c.what;
        EXPECT_EQ(c.expected, read.type) << c.what;
    }
}

} // namespace
