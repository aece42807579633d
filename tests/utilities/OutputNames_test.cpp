// An output's name validated over data GDAL writes (a file geodatabase with
// a feature dataset "transport" holding "roads", a GeoPackage, a folder),
// a database workspace double of kind 10 and values that stand for a
// coverage, a raster of a format or a service address; and the dataset path of a value in its
// geodatabase.
#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/ServiceElements.h"
#include "framework/GPParameter.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/FileName.h"
#include "server/Unknown.h"
#include "support/ScopedClassList.h"
#include "support/SqlWorkspaceDouble.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPString.h"
#include "values/ValueKinds.h"
#include "veltraxis/IDEUtilities.h"

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The two utilities classes are not in this list; the fixture registers them through ScopedClass
// members with singleton factories.
const ListedClass kNameClasses[] = {Listed<GPString>(), Listed<GPStringType>(false), Listed<GPParameter>()};

// Environments that tell whether outputs may be replaced.
class Overwrite final : public platform::PlatformObject<IGPEnvironmentOverwrite> {
public:
    // The validation gets this object as its environments, and the overwrite flag is all it can
    // answer.
    explicit Overwrite(bool overwrite) : overwrite_(overwrite) {}
    HRESULT get_OverwriteOutput(VARIANT_BOOL* overwrite) override
    {
        *overwrite = overwrite_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    bool overwrite_;
};

// A value of a given text that stands for a coverage, or for a service by
// its address (which then exists).
class TextValue : public IGPValue {
public:
    // Has no reference counting of its own. The classes below add Unknown for that, and each
    // brings in the interface by which its kind is recognized.
    explicit TextValue(std::wstring text) : text_(std::move(text)) {}
    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    // Never empty, whatever the text, so a validation does not stop early for lack of a value.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return S_OK; }
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(text_, text); }
    // Writing is refused, so the text a case starts with cannot change under it.
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

protected:
    // Protected and not virtual: nothing outside can delete a value through a TextValue pointer.
    ~TextValue() = default;
    std::wstring text_;
};

class CoverageValue final : public Unknown, public TextValue, public IDECoverage {
    KAVO_INTERFACES(CoverageValue, IGPValue, IDECoverage)

public:
    // The class adds no method of its own. Answering for IDECoverage is what makes the value a
    // coverage, and the text is its path.
    explicit CoverageValue(std::wstring text) : Unknown(nullptr), TextValue(std::move(text)) {}

private:
    ~CoverageValue() override = default;
};

class AddressValue final : public Unknown, public TextValue, public IDEServiceAddress {
    KAVO_INTERFACES(AddressValue, IGPValue, IDEServiceAddress)

public:
    explicit AddressValue(std::wstring text) : Unknown(nullptr), TextValue(std::move(text)) {}
    // The address and the value's text are the same string, so a token in the address reaches the
    // validation by both ways.
    HRESULT get_ServiceURL(BSTR* url) override { return CopyToBstr(text_, url); }

private:
    ~AddressValue() override = default;
};

// A raster dataset's element of a given path and format, with a full name.
class RasterValue final : public Unknown, public TextValue, public IDERasterDataset, public IDataElementImpl,
                          public IGPDescribe {
    KAVO_INTERFACES(RasterValue, IGPValue, IDERasterDataset, IDataElementImpl, IGPDescribe)

public:
    RasterValue(std::wstring text, std::wstring format)
        : Unknown(nullptr), TextValue(std::move(text)), format_(std::move(format))
    {
    }
    HRESULT get_BandCount(LONG* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT get_FullName(IName** name) override
    {
        // Built anew from the path on each call. The smart pointer releases the file name if
        // put_Path fails, and the query at the end gives the caller its own reference.
        ComPtr<IFileName> file;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_FileName, file));
        RETURN_IF_FAILED(file->put_Path(BString(text_).get()));
        return QueryTo<IName>(file, name);
    }
    HRESULT Describe(BSTR name, VARIANT* value) override
    {
        // Only the exact spelling "Format" is known; any other property is refused with the
        // variant left as it was.
        if (BstrView(name) != L"Format")
            return E_INVALIDARG;
        value->vt = VT_BSTR;
        // A new string that the caller owns and has to free, usually by clearing the variant.
        value->bstrVal = SysAllocString(format_.c_str());
        return S_OK;
    }

private:
    ~RasterValue() override = default;
    std::wstring format_;
};

// Serves as both the actual result and the expected one. In an expected outcome the text is only a
// part to look for, and the type counts only beside a code other than 0.
struct Outcome {
    HRESULT status;
    LONG type;
    LONG code;
    VARIANT_BOOL exists;
    std::wstring text;
};

class OutputNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, because GDALGetDriverByName finds only registered drivers.
        GDALAllRegister();
        // Named after the running test, so tests run side by side do not share data. The removal
        // that follows clears what an aborted run may have left.
        folder_ = std::filesystem::temp_directory_path() /
                  ("output-names-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // x.gdb with transport\roads, a GeoPackage with one table.
        GDALDatasetH gdb = GDALCreate(GDALGetDriverByName("OpenFileGDB"), (folder_ / "x.gdb").c_str(), 0, 0, 0,
                                      GDT_Unknown, nullptr);
        ASSERT_NE(gdb, nullptr);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        // This creation option puts the layer inside the feature dataset. That gives "roads" a
        // path of x.gdb/transport/roads while its name stays unique in the whole geodatabase,
        // which the 2852 case depends on.
        char** options = CSLSetNameValue(nullptr, "FEATURE_DATASET", "transport");
        ASSERT_NE(GDALDatasetCreateLayer(gdb, "roads", wgs84, wkbLineString, options), nullptr);
        CSLDestroy(options);
        OSRRelease(wgs84);
        // Closing writes the data out. It has to happen before the utilities open the same path,
        // and the GeoPackage and the TIFF are closed for the same reason.
        GDALClose(gdb);
        GDALDatasetH gpkg = GDALCreate(GDALGetDriverByName("GPKG"), (folder_ / "d.gpkg").c_str(), 0, 0, 0,
                                       GDT_Unknown, nullptr);
        ASSERT_NE(gpkg, nullptr);
        // Without a geometry type the layer is a plain table, and it needs no spatial reference.
        ASSERT_NE(GDALDatasetCreateLayer(gpkg, "kept", nullptr, wkbNone, nullptr), nullptr);
        GDALClose(gpkg);
        // Raster outputs that exist: a cloud raster format folder, a TIFF.
        std::filesystem::create_directories(folder_ / "r.crf");
        GDALDatasetH tif = GDALCreate(GDALGetDriverByName("GTiff"), (folder_ / "r.tif").c_str(), 2, 2, 1, GDT_Byte,
                                      nullptr);
        ASSERT_NE(tif, nullptr);
        GDALClose(tif);

        // Works because the class registrations are fixture members, constructed before SetUp
        // runs.
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities_));
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEUtilities, elements_));
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPParameter, parameter_));
        // The message for an output that will be replaced names the parameter, so the test looks
        // for this text in it.
        ASSERT_EQ(S_OK, parameter_.query<IGPParameterEdit>()->put_DisplayName(BString(L"Output Table").get()));
        // The database double stands under its connection file's path.
        auto workspace =
            ComPtr<IWorkspace>::attach(static_cast<IWorkspace*>(new SqlWorkspace({.databaseKind = 10})));
        // Paths that begin with this connection file find the double in the cache, so no such file
        // has to exist. The rows for the name length and the reserved word get their database
        // rules this way.
        ASSERT_EQ(S_OK, elements_->AddDatasetToCache(BString(L"C:\\conn\\db.zor").get(), workspace.get()));
    }
    // The references go first, then the utilities kept for the thread, and the folder last, so
    // nothing made in the test outlives the data it was pointed at.
    void TearDown() override
    {
        utilities_.reset();
        elements_.reset();
        parameter_.reset();
        ReleaseThreadUtilities();
        std::filesystem::remove_all(folder_);
    }

    std::wstring At(const char* name) const { return platform::WideFromSystem((folder_ / name).native()); }

    Outcome Validate(IGPValue* value, IUnknown* environments)
    {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
        // Zeroed, so a validation that leaves its message alone reads as type 0 and code 0. The
        // existence flag starts at true instead, which makes each expected VARIANT_FALSE prove
        // that the call wrote it.
        Outcome outcome{};
        outcome.exists = VARIANT_TRUE;
        outcome.status = utilities_->ValidateOutputName(parameter_.get(), value, message.get(), environments,
                                                        &outcome.exists);
        BString text;
        (void)message->get_Type(&outcome.type);
        (void)message->get_ErrorCode(&outcome.code);
        (void)message->get_Description(text.put());
        outcome.text = text.str();
        return outcome;
    }
    ComPtr<IGPValue> Text(const std::wstring& text)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPString, value));
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
        return value;
    }

    std::filesystem::path folder_;
    ScopedUtilitiesSettings settings_;
    ScopedClassList classes_{kNameClasses};
    // The registrations stand before the smart pointers below them. Members are destroyed in
    // reverse order, so the objects go while their classes are still registered, even if SetUp
    // stopped halfway.
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IDEUtilitiesImpl> elements_;
    ComPtr<IGPParameter> parameter_;
};

TEST_F(OutputNamesTest, ReportsEachNamingProblemAndExistingOutputs)
{
    auto replace = ComPtr<IUnknown>::attach(static_cast<IGPEnvironmentOverwrite*>(new Overwrite(true)));
    auto keep = ComPtr<IUnknown>::attach(static_cast<IGPEnvironmentOverwrite*>(new Overwrite(false)));
    // One character more than the 40 the database double allows.
    const std::wstring longName(41, L'n');
    // A naming problem comes back as S_OK with type 100. S_FALSE means the name itself passed,
    // even where a message about an existing output follows. An output that may be replaced counts
    // as not existing and gets type 50. Permission to replace does not help x.gdb/roads, because
    // that name is taken inside "transport", so it is reported as existing with 2852. The CRF
    // folder exists and may not be replaced, yet it draws no message.
    const struct {
        const char* what;
        ComPtr<IGPValue> value;
        // Borrowed from replace or keep above, which outlive the table; the value beside it is
        // owned.
        IUnknown* environments;
        Outcome expected; // the text: a part the description holds
    } cases[] = {
        {"a digit first in a personal geodatabase", Text(L"C:\\data\\x.mdb\\1roads"), replace.get(),
         {S_OK, 100, 447, VARIANT_FALSE, L"1roads"}},
        {"a hyphen", Text(L"C:\\data\\x.mdb\\roads-2019"), replace.get(), {S_OK, 100, 354, VARIANT_FALSE, L""}},
        {"an underscore first outside a file geodatabase", Text(L"C:\\data\\x.mdb\\_roads"), replace.get(),
         {S_OK, 100, 447, VARIANT_FALSE, L"_roads"}},
        {"the geodatabase itself", Text(L"C:\\data\\x.gdb"), replace.get(), {S_FALSE, 0, 0, VARIANT_FALSE, L""}},
        {"a folder named like a geodatabase", Text(L"C:\\data\\my.gdb.bak\\roads-2019"), replace.get(),
         {S_FALSE, 0, 0, VARIANT_FALSE, L""}},
        {"a name too long for its database", Text(L"C:\\conn\\db.zor\\" + longName), replace.get(),
         {S_OK, 100, 731, VARIANT_FALSE, longName + L" is longer than 40"}},
        {"a reserved word", Text(L"C:\\conn\\db.zor\\gisdb.editor.select"), replace.get(),
         {S_OK, 100, 2589, VARIANT_FALSE, L"select"}},
        {"a coverage path with a space",
         ComPtr<IGPValue>::attach(new CoverageValue(L"C:\\cov data\\streets\\arc")), replace.get(),
         {S_OK, 100, 734, VARIANT_FALSE, L"cov data"}},
        {"a coverage name of 14 characters",
         ComPtr<IGPValue>::attach(new CoverageValue(L"C:\\covers\\fourteen_chars")), replace.get(),
         {S_OK, 100, 726, VARIANT_FALSE, L"fourteen_chars"}},
        {"a new table in a GeoPackage", Text(At("d.gpkg") + L"/fresh"), replace.get(),
         {S_FALSE, 0, 0, VARIANT_FALSE, L""}},
        {"an existing output that may be replaced", Text(At("x.gdb") + L"/transport/roads"), replace.get(),
         {S_FALSE, 50, 725, VARIANT_FALSE, L"Output Table"}},
        {"an existing output that may not", Text(At("d.gpkg") + L"/kept"), keep.get(),
         {S_FALSE, 100, 725, VARIANT_TRUE, L"kept"}},
        {"an output that exists in a feature dataset", Text(At("x.gdb") + L"/roads"), replace.get(),
         {S_FALSE, 100, 2852, VARIANT_TRUE, L"transport"}},
        {"an existing cloud raster format output", ComPtr<IGPValue>::attach(new RasterValue(At("r.crf"), L"CRF")),
         keep.get(), {S_FALSE, 0, 0, VARIANT_FALSE, L""}},
        {"an existing raster of another format", ComPtr<IGPValue>::attach(new RasterValue(At("r.tif"), L"TIFF")),
         keep.get(), {S_FALSE, 100, 725, VARIANT_TRUE, L"r.tif"}},
        {"a service whose address holds a token",
         ComPtr<IGPValue>::attach(new AddressValue(L"https://h.invalid/s/FeatureServer/0?token=SECRET")),
         replace.get(), {S_FALSE, 50, 725, VARIANT_FALSE, L"token=***"}},
    };
    for (const auto& c : cases) {
        const Outcome got = Validate(c.value.get(), c.environments);
        EXPECT_EQ(c.expected.status, got.status) << c.what;
        EXPECT_EQ(c.expected.code, got.code) << c.what;
        // Without a code there is no message to judge, so its type is left out of the comparison.
        if (c.expected.code != 0) {
            EXPECT_EQ(c.expected.type, got.type) << c.what;
        }
        EXPECT_EQ(c.expected.exists, got.exists) << c.what;
        EXPECT_NE(std::wstring::npos, got.text.find(c.expected.text)) << c.what << ": " << Utf8FromWide(got.text);
        // Checked for every row, so the token may not slip into any description; the service row
        // also expects the masked form in its place.
        EXPECT_EQ(std::wstring::npos, got.text.find(L"SECRET")) << c.what;
    }

    // The caller's value keeps its text, and the existence flag is back.
    auto value = Text(At("x.gdb") + L"/roads");
    (void)Validate(value.get(), replace.get());
    BString text;
    ASSERT_EQ(S_OK, value->GetAsText(text.put()));
    // The 2852 message speaks of "transport", but that finding must not be written back into the
    // value.
    EXPECT_EQ(At("x.gdb") + L"/roads", text.str());
    // The setting is no part of the public interface, so the cast goes to the class itself. It has
    // to be true again after the validation, or later existence checks on this object would work
    // differently.
    EXPECT_TRUE(dynamic_cast<GPUtilities*>(utilities_.get())->State().valueBasedExistence);
}

TEST_F(OutputNamesTest, RefusesMissingArgumentsBeforeAnything)
{
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
    // With all arguments present this text would be reported with code 447, so E_INVALIDARG shows
    // that the arguments are checked before the name is looked at.
    auto value = Text(L"C:\\data\\x.mdb\\1roads");
    auto environments = ComPtr<IUnknown>::attach(static_cast<IGPEnvironmentOverwrite*>(new Overwrite(true)));
    VARIANT_BOOL exists = VARIANT_TRUE;
    EXPECT_EQ(E_INVALIDARG, utilities_->ValidateOutputName(nullptr, value.get(), message.get(), environments.get(), &exists));
    EXPECT_EQ(E_INVALIDARG, utilities_->ValidateOutputName(parameter_.get(), nullptr, message.get(), environments.get(), &exists));
    EXPECT_EQ(E_INVALIDARG, utilities_->ValidateOutputName(parameter_.get(), value.get(), nullptr, environments.get(), &exists));
    EXPECT_EQ(E_INVALIDARG, utilities_->ValidateOutputName(parameter_.get(), value.get(), message.get(), nullptr, &exists));
    // None of the four refused calls wrote the flag.
    EXPECT_EQ(VARIANT_TRUE, exists);
    // The missing out has its own code, apart from the E_INVALIDARG for the inputs.
    EXPECT_EQ(E_POINTER, utilities_->ValidateOutputName(parameter_.get(), value.get(), message.get(), environments.get(), nullptr));
}

TEST_F(OutputNamesTest, TheDatasetPathPutsInTheFeatureDatasetOnlyInAGeodatabase)
{
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities_.get());
    VARIANT_BOOL exists = VARIANT_TRUE;
    BString path;
    ASSERT_EQ(S_OK, impl->GetDatasetNameOfPath(Text(At("x.gdb") + L"/roads").get(), &exists, path.put()));
    EXPECT_EQ(VARIANT_TRUE, exists);
    // The input x.gdb/roads leaves the feature dataset out; the lookup finds where the layer lives
    // and puts "transport" in before the name.
    EXPECT_EQ(At("x.gdb") + L"/transport/roads", path.str());
    // A folder: not existing, no path.
    ASSERT_EQ(S_OK, impl->GetDatasetNameOfPath(Text(At("roads.shp")).get(), &exists, path.put()));
    // The flag was true and the path was filled by the call before, so both checks show that this
    // call wrote its outs afresh and left no old answer.
    EXPECT_EQ(VARIANT_FALSE, exists);
    EXPECT_EQ(nullptr, path.get());
    EXPECT_EQ(S_FALSE, impl->GetDatasetNameOfPath(Text(L"").get(), &exists, path.put()));
    // A null value and a null flag together give E_POINTER, although a path out is supplied.
    EXPECT_EQ(E_POINTER, impl->GetDatasetNameOfPath(nullptr, nullptr, path.put()));
}

} // namespace
