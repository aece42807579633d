// Default output values over folders and a file geodatabase the tests fill
// with GDAL: the workspace chosen, the name taken from the input and
// cleaned, cut and numbered until it is free; and whether a message is an
// error.
#include "com/errors.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPMessage.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/KavoOSDir.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "storefound/FileName.h"
#include "support/ElementDoubles.h"
#include "support/GdalLayers.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPParameter.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPGraphUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kavo;
using namespace kavo::testing;

// Default output values are asked of a GPUtilities object with the real DEUtilities behind it, and
// the catalog path that comes back is compared with the one expected. SetUp makes empty out,
// scratch and in folders and clears the geoprocessor's environments. A test then names a
// workspace, may place files where names would collide, and calls Default or FeatureClassDefault,
// which pass on an output parameter and an input value. The answers depend on what lies on disk at
// that moment, so the order of writing files and asking is part of each test.
const ListedClass kParameterClasses[] = {Listed<GPParameter>()};

// Environments whose output name test answers every path as taken.
class EverythingTaken final : public Unknown, public IGPEnvironmentManager, public IGPOutputNameTest {
    KAVO_INTERFACES(EverythingTaken, IGPEnvironmentManager, IGPOutputNameTest)

public:
    // Wraps the real environments instead of replacing them, so a workspace set there is still
    // found and only the name test differs.
    explicit EverythingTaken(IGPEnvironmentManager* inner) : Unknown(nullptr), inner_(inner) {}
    HRESULT FindEnvironment(BSTR name, IGPEnvironment** environment) override
    {
        return inner_->FindEnvironment(name, environment);
    }
    HRESULT AddEnvironment(IGPEnvironment* environment) override { return inner_->AddEnvironment(environment); }
    HRESULT RemoveAll() override { return inner_->RemoveAll(); }
    // S_OK means the name is taken, so the caller has to go on to its next candidate. Both
    // arguments are ignored and the calls only counted.
    HRESULT TestName(BSTR, LONG) override
    {
        ++tested;
        return S_OK;
    }
    int tested = 0;

private:
    ~EverythingTaken() override = default;
    ComPtr<IGPEnvironmentManager> inner_;
};

// path is filled only when the value is a data element. empty is also VARIANT_FALSE when no value
// came back at all, so it does not prove that there is one.
struct Outcome {
    HRESULT status;
    std::wstring path;
    VARIANT_BOOL empty;
};

class DefaultOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name makes the folder its own, so cases run side by side do not see
        // each other's files.
        folder_ = fs::temp_directory_path() /
                  ("default-outputs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was broken off may have left files behind, and a leftover shapefile would
        // change the number a default gets.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "out");
        fs::create_directories(folder_ / "scratch");
        // The input files themselves are never written, but their folder has to exist: without a
        // workspace, a default goes next to the input only if that folder is there.
        fs::create_directories(folder_ / "in");
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities_));
        ComPtr<IGeoProcessor> geoprocessor;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
        ASSERT_EQ(S_OK, geoprocessor->GetEnvironments(environments_.put()));
        // A workspace left in this list by someone else would decide where the defaults go.
        environments_->RemoveAll();
    }
    // The utilities object may keep a folder workspace open, so it is let go first and the folder
    // is removed last. The pointers are also gone before the class members of the fixture end.
    void TearDown() override
    {
        environments_->RemoveAll();
        environments_.reset();
        utilities_.reset();
        ReleaseThreadUtilities();
        fs::remove_all(folder_);
    }

    // Takes a narrow system path, which may have several parts and bytes outside ASCII, and gives
    // the wide form the utilities expect.
    std::wstring At(const std::string& name) const { return platform::WideFromSystem((folder_ / name).native()); }
    // Writes a single byte, which is no valid shapefile or table; for a name to count as taken the
    // file's presence is enough. When out is missing, Touch("out") makes a plain file of that
    // name.
    void Touch(const std::string& name) const { std::ofstream(folder_ / name) << "x"; }

    static ComPtr<IGPDataType> Type(const CLSID& clsid)
    {
        ComPtr<IGPDataType> type;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, type));
        return type;
    }
    // The data type builds the value from the text, so one helper serves folders, feature classes
    // and other types alike.
    static ComPtr<IGPValue> Value(const CLSID& type, const std::wstring& text)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, Type(type)->CreateValue(BString(text).get(), value.put()));
        return value;
    }
    // The value is a folder element even where the path is a geodatabase, as with x.gdb. A second
    // call with the same name takes over from the first, which is how one test moves its workspace
    // from out to x.gdb.
    void SetEnvironment(const wchar_t* name, const std::wstring& folder)
    {
        auto environment = New<GPEnvironment, IGPEnvironment>();
        ASSERT_EQ(S_OK, environment->put_Name(BString(name).get()));
        ASSERT_EQ(S_OK, environment->putref_Value(Value(CLSID_DEFolderType, folder).get()));
        ASSERT_EQ(S_OK, environments_->AddEnvironment(environment.get()));
    }
    ComPtr<IGPParameter3> Output(const CLSID& type, const std::wstring& text = L"", bool altered = false)
    {
        ComPtr<IGPParameter3> parameter;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPParameter, parameter));
        const auto edit = parameter.query<IGPParameterEdit>();
        EXPECT_EQ(S_OK, edit->put_Direction(kavoGPParameterDirectionOutput));
        EXPECT_EQ(S_OK, edit->putref_DataType(Type(type).get()));
        EXPECT_EQ(S_OK, edit->putref_Value(Value(type, text).get()));
        // Put last, after the value, so that the flag stands as asked whatever the earlier calls
        // did to it.
        EXPECT_EQ(S_OK, edit->put_Altered(altered ? VARIANT_TRUE : VARIANT_FALSE));
        return parameter;
    }
    // A null input is passed on as it is, and the fixture's environments are used unless the test
    // gives others.
    Outcome Default(IGPParameter3* output, IGPValue* input, const wchar_t* suffix = L"",
                    IUnknown* environments = nullptr)
    {
        Outcome outcome{};
        ComPtr<IGPValue> value;
        outcome.status = utilities_->CreateDefaultOutputValue(environments ? environments : environments_.get(),
                                                              BString(suffix).get(), output, input, nullptr, 0,
                                                              value.put());
        // Set beforehand, because IsEmpty is asked only when a value came back and its status is
        // not checked.
        outcome.empty = VARIANT_FALSE;
        if (value)
            (void)value->IsEmpty(&outcome.empty);
        // A value that is no data element leaves the path empty.
        if (const auto element = value.query<IDataElement>()) {
            BString path;
            (void)element->get_CatalogPath(path.put());
            outcome.path = path.str();
        }
        return outcome;
    }
    // The default path of a feature class output for an input at path.
    std::wstring FeatureClassDefault(const std::wstring& input, const wchar_t* suffix = L"")
    {
        // The temporaries from Output and Value last until Default has returned, so the plain
        // pointers taken from them stay good.
        const Outcome outcome =
            Default(Output(CLSID_DEFeatureClassType).get(), Value(CLSID_DEFeatureClassType, input).get(), suffix);
        EXPECT_EQ(S_OK, outcome.status) << input;
        return outcome.path;
    }

    fs::path folder_;
    ScopedUtilitiesSettings settings_;
    ScopedClassList classes_{kParameterClasses};
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    // Declared after the classes and so destroyed before them, should a test end without TearDown
    // having reset them.
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IGPEnvironmentManager> environments_;
};

TEST_F(DefaultOutputsTest, FeatureClassesInAFolderAreNumberedUntilNoShapefileOrTableHasTheName)
{
    SetEnvironment(L"workspace", At("out"));
    const std::wstring input = At("in/roads.shp");
    // Nothing in out is called roads yet, so the input's name is used without a number.
    EXPECT_EQ(At("out/roads.shp"), FeatureClassDefault(input));
    EXPECT_EQ(At("out/roads_Clip.shp"), FeatureClassDefault(input, L"Clip"));

    // A table of the name alone takes it as much as a shapefile does.
    Touch("out/roads.dbf");
    EXPECT_EQ(At("out/roads_1.shp"), FeatureClassDefault(input));
    // The shapefile driver writes a table of the same name beside the .shp, so the file made by
    // hand is taken away first.
    fs::remove(folder_ / "out/roads.dbf");
    WriteLayers("ESRI Shapefile", (folder_ / "out/roads.shp").string(), {{"roads", wkbLineString, {}, {}}});
    WriteLayers("ESRI Shapefile", (folder_ / "out/roads_Clip.shp").string(), {{"roads_Clip", wkbLineString, {}, {}}});
    EXPECT_EQ(At("out/roads_1.shp"), FeatureClassDefault(input));
    // The suffix has already brought an underscore, so the number follows directly: roads_Clip
    // becomes roads_Clip1, where roads becomes roads_1.
    EXPECT_EQ(At("out/roads_Clip1.shp"), FeatureClassDefault(input, L"Clip"));

    // A taken name of other letters than ASCII is found as the file
    // system names it.
    Touch("out/st\xC3\xA4" "dte.shp");
    // The literal is split after \xA4 because a hex escape takes in each hex digit that follows
    // it, and the d of dte is one.
    EXPECT_EQ(At("out/st\xC3\xA4" "dte_1.shp"), FeatureClassDefault(At("in/st\xC3\xA4" "dte.shp")));

    // The scratch workspace comes before the current one.
    SetEnvironment(L"scratchWorkspace", At("scratch"));
    // workspace still points at out, where roads is taken. The plain name shows that the free
    // names were sought in scratch.
    EXPECT_EQ(At("scratch/roads.shp"), FeatureClassDefault(input));
}

// An output element in a plain folder keeps the path it is given, asked
// for twice (the second time the folder's names are known); an element
// that keeps its parent's name has the folder's file name.
TEST_F(DefaultOutputsTest, AnOutputElementInAFolderKeepsItsPathAndTheFoldersFileName)
{
    const std::wstring folder = At("out");
    for (const char* name : {"out/roads.shp", "out/rivers.shp"}) {
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, utilities_->MakeOutputDataElement(BString(At(name)).get(), Type(CLSID_DEFeatureClassType).get(),
                                                          BString(folder).get(), element.put()))
            << name;
        BString path;
        ASSERT_EQ(S_OK, element->get_CatalogPath(path.put()));
        EXPECT_EQ(At(name), path.view()) << name;
        EXPECT_TRUE(QueryAs<IDEFeatureClass>(element.get())) << name;
        const auto impl = QueryAs<IDataElementImpl>(element.get());
        ComPtr<IName> parent;
        // An element without this interface, or one that gives no parent name, is passed over; the
        // file name is checked only where there is one.
        if (!impl || FAILED(impl->get_FullParentName(parent.put())))
            continue;
        const auto file = QueryAs<IFileName>(parent.get());
        ASSERT_TRUE(file) << name;
        BString parentPath;
        ASSERT_EQ(S_OK, file->get_Path(parentPath.put()));
        // The parent name's path is the folder alone, without the element's own file in it.
        EXPECT_EQ(folder, parentPath.view()) << name;
    }
}

// The utilities object keeps the folder workspace it opened for the next
// default in the same folder; a folder filled, replaced by a file or a new
// folder, or removed between defaults gives what an object that never saw
// the folder gives.
TEST_F(DefaultOutputsTest, AFolderChangedBetweenDefaultsGivesWhatAFreshObjectGives)
{
    SetEnvironment(L"workspace", At("out"));
    const std::wstring input = At("in/roads.shp");
    const auto fresh = [&] {
        // Makes a new object at each call, so it starts without a folder kept from earlier
        // defaults.
        const auto object = New<GPUtilities, IGPUtilities4>();
        ComPtr<IGPValue> value;
        const HRESULT status = object->CreateDefaultOutputValue(
            environments_.get(), BString(L"").get(), Output(CLSID_DEFeatureClassType).get(),
            Value(CLSID_DEFeatureClassType, input).get(), nullptr, 0, value.put());
        BString path;
        if (const auto element = value.query<IDataElement>())
            (void)element->get_CatalogPath(path.put());
        return std::pair{status, path.str()};
    };
    // Goes through utilities_, which has served the calls before and may still hold the folder as
    // it was.
    const auto kept = [&] {
        const Outcome outcome =
            Default(Output(CLSID_DEFeatureClassType).get(), Value(CLSID_DEFeatureClassType, input).get());
        return std::pair{outcome.status, outcome.path};
    };

    // The files are made between the calls, so the result moves from no number to 1 and then 2
    // only if the kept object notices each new file. A .shp and a .dbf count alike.
    EXPECT_EQ((std::pair{S_OK, At("out/roads.shp")}), kept());
    Touch("out/roads.shp");
    EXPECT_EQ((std::pair{S_OK, At("out/roads_1.shp")}), kept());
    Touch("out/roads_1.dbf");
    EXPECT_EQ((std::pair{S_OK, At("out/roads_2.shp")}), kept());

    // The order matters, since each change starts from what the one before left: the folder goes,
    // a file takes its name, an empty folder replaces the file, and then a table takes roads in
    // it.
    const std::function<void()> changes[] = {
        [&] { fs::remove_all(folder_ / "out"); },
        [&] { Touch("out"); },
        [&] {
            fs::remove(folder_ / "out");
            fs::create_directories(folder_ / "out");
        },
        [&] { Touch("out/roads.dbf"); },
    };
    for (const auto& change : changes) {
        change();
        // No path is written out for these states; it is enough that both objects agree, in the
        // status as well as in the path.
        const auto expected = fresh();
        EXPECT_EQ(expected, kept());
    }
    // Only roads.dbf is left in the new folder, so the number is 1 again and not the 2 that the
    // earlier files led to.
    EXPECT_EQ((std::pair{S_OK, At("out/roads_1.shp")}), kept());
}

TEST_F(DefaultOutputsTest, NamesAreCleanedForTheirWorkspaceAndStayInsideIt)
{
    SetEnvironment(L"workspace", At("out"));
    // A leading digit gets a c in front, .hidden gives BASE, and main.roads.v2 keeps what follows
    // its last inner dot. The characters < > | ? are dropped, but spaces and parentheses may stay
    // in a folder. In the last two rows the .. parts, with either slash, do not lead out of the
    // workspace.
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"in/1abc.shp", "out/c1abc.shp"},
        {"in/.hidden.shp", "out/BASE.shp"},
        {"in/main.roads.v2.shp", "out/v2.shp"},
        {"in/a<b>c|d?.shp", "out/abcd.shp"},
        {"in/Major Roads (2020).shp", "out/Major Roads (2020).shp"},
        {"in/../../etc.shp", "out/etc.shp"},
        {"in\\..\\..\\etc", "out/etc.shp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(At(c.expected), FeatureClassDefault(At(c.input))) << c.input;

    // A geodatabase takes none of the characters a dataset name may not
    // hold, and names of at most 160 characters.
    WriteLayers("OpenFileGDB", (folder_ / "x.gdb").string(), {{"roads", wkbLineString, {}, {}}});
    SetEnvironment(L"workspace", At("x.gdb"));
    // Here the spaces and parentheses go as well, and a geodatabase member gets no extension.
    EXPECT_EQ(At("x.gdb/MajorRoads2020"), FeatureClassDefault(At("in/Major Roads (2020).shp")));
    // The layer written above already has the name roads.
    EXPECT_EQ(At("x.gdb/roads_1"), FeatureClassDefault(At("in/roads.shp")));
    const std::wstring longest = FeatureClassDefault(At("in/") + std::wstring(200, L'n') + L".shp", L"Clip");
    // The cut spares the suffix: _Clip takes 5 of the 160 characters, which leaves 155 of the 200
    // in the input's name.
    EXPECT_EQ(At("x.gdb/") + std::wstring(155, L'n') + L"_Clip", longest);
}

TEST_F(DefaultOutputsTest, OutputsOfCoveragesKeepTwelveLowerCaseCharactersWithTheNumberReplacingTheTail)
{
    SetEnvironment(L"workspace", At("out"));
    // The input is a double that shows the coverage face, so no coverage has to exist on disk. The
    // output type is a raster dataset, hence the .tif.
    const auto raster = [&](const std::string& input) {
        ElementSpec spec;
        spec.faces = kDataElementFace | kCoverageFace;
        spec.catalogPath = At(input);
        const auto coverage = MakeElement(std::move(spec));
        const Outcome outcome = Default(Output(CLSID_DERasterDatasetType).get(), coverage.get());
        EXPECT_EQ(S_OK, outcome.status) << input;
        return outcome.path;
    };
    // In lower case the name is landcover_model_2020, and its first twelve characters are
    // landcover_mo.
    EXPECT_EQ(At("out/landcover_mo.tif"), raster("in/LandCover_Model_2020"));
    Touch("out/landcover_mo.tif");
    // The twelve places are full, so the number replaces the last character: landcover_m and then
    // 1.
    EXPECT_EQ(At("out/landcover_m1.tif"), raster("in/LandCover_Model_2020"));
    // The leading digit gets its c here too, and five characters need no cut.
    EXPECT_EQ(At("out/c2020.tif"), raster("in/2020"));
}

TEST_F(DefaultOutputsTest, AlteredOutputsStayEmptyInputsEmptyAndWithoutAWorkspaceTheInputsFolderServes)
{
    // An altered output is never given a default.
    ComPtr<IGPValue> untouched;
    const auto altered = Output(CLSID_DEFeatureClassType, At("mine.shp"), true);
    EXPECT_EQ(S_OK, utilities_->CreateDefaultOutputValue(environments_.get(), BString(L"").get(), altered.get(),
                                                         Value(CLSID_DEFeatureClassType, At("in/roads.shp")).get(),
                                                         nullptr, 0, untouched.put()));
    // The call still answered S_OK, so a caller cannot take that status to mean that a value was
    // made.
    EXPECT_FALSE(untouched);

    // An empty input empties the output's value.
    const auto output = Output(CLSID_DEFeatureClassType, At("out/old.shp"));
    const auto empty = Value(CLSID_DEFeatureClassType, At("in/roads.shp"));
    // The value is made with a path and then emptied, so an existing but empty input is tested. A
    // null input is another case and gives E_FAIL below.
    ASSERT_EQ(S_OK, empty->Empty());
    const Outcome emptied = Default(output.get(), empty.get());
    EXPECT_EQ(S_OK, emptied.status);
    // The output held old.shp before, so an empty result shows that this path was not kept.
    EXPECT_EQ(VARIANT_TRUE, emptied.empty);

    // No workspace: next to the input; no input path either: no default.
    EXPECT_EQ(At("in/roads_Clip.shp"), FeatureClassDefault(At("in/roads.shp"), L"Clip"));
    EXPECT_EQ(E_FAIL, Default(Output(CLSID_DEFeatureClassType).get(), nullptr).status);
    // An input in a folder that does not exist gives the private temporary folder.
    std::wstring temporary;
    ASSERT_EQ(S_OK, KavoOSDir::GetTempPathW(temporary));
    // The folder gone was never made. The name still comes from the input and only the folder
    // changes.
    EXPECT_EQ(temporary + L"/roads.shp", FeatureClassDefault(At("gone/roads.shp")));
}

TEST_F(DefaultOutputsTest, AnOutputAlreadyInTheWorkspaceIsKeptAndTheLastNumberEndsTheSearch)
{
    SetEnvironment(L"workspace", At("out"));
    // This output is not marked as altered, so it is its place inside the workspace that keeps it,
    // and the input's name is not used.
    const auto kept = Output(CLSID_DEFeatureClassType, At("out/mine.shp"));
    const Outcome outcome = Default(kept.get(), Value(CLSID_DEFeatureClassType, At("in/roads.shp")).get());
    EXPECT_EQ(S_OK, outcome.status);
    EXPECT_EQ(At("out/mine.shp"), outcome.path);

    auto taken = ComPtr<IGPEnvironmentManager>::attach(new EverythingTaken(environments_.get()));
    const Outcome none = Default(Output(CLSID_DEFeatureClassType).get(),
                                 Value(CLSID_DEFeatureClassType, At("in/roads.shp")).get(), L"", taken.get());
    EXPECT_EQ(E_FAIL, none.status);
    // Each name is reported as taken, so the search tries 100000 of them and then gives up with
    // E_FAIL instead of going on for ever. The cast back is valid because taken was made from an
    // EverythingTaken above.
    EXPECT_EQ(100000, static_cast<EverythingTaken*>(taken.get())->tested);
}

TEST_F(DefaultOutputsTest, MissingArgumentsAndErrorMessages)
{
    ComPtr<IGPValue> value;
    const auto output = Output(CLSID_DEFeatureClassType);
    // One required argument is missing at a time: the environments, then the output, then the
    // place for the result.
    EXPECT_EQ(E_POINTER, utilities_->CreateDefaultOutputValue(nullptr, nullptr, output.get(), nullptr, nullptr, 0,
                                                              value.put()));
    EXPECT_EQ(E_POINTER, utilities_->CreateDefaultOutputValue(environments_.get(), nullptr, nullptr, nullptr,
                                                              nullptr, 0, value.put()));
    EXPECT_EQ(E_POINTER, utilities_->CreateDefaultOutputValue(environments_.get(), nullptr, output.get(), nullptr,
                                                              nullptr, 0, nullptr));

    VARIANT_BOOL error = VARIANT_FALSE;
    EXPECT_EQ(E_POINTER, utilities_->IsErrorMessage(nullptr, -1, &error));
    ComPtr<IGPMessages> messages;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageListObject, messages));
    ASSERT_EQ(S_OK, messages->AddWarning(BString(L"w").get()));
    ASSERT_EQ(S_OK, messages->AddError(1, BString(L"e").get()));
    // The index picks the message: 0 is the warning and 1 the error, in the order they were added.
    EXPECT_EQ(S_OK, utilities_->IsErrorMessage(messages.get(), 0, &error));
    EXPECT_EQ(VARIANT_FALSE, error);
    EXPECT_EQ(S_OK, utilities_->IsErrorMessage(messages.get(), 1, &error));
    EXPECT_EQ(VARIANT_TRUE, error);
    // The list holds two messages, so index 5 has to fail rather than give an answer.
    EXPECT_TRUE(FAILED(utilities_->IsErrorMessage(messages.get(), 5, &error)));
    // Index -1 asks the object itself: a list is no message, so it counts as an error.
    EXPECT_EQ(S_OK, utilities_->IsErrorMessage(messages.get(), -1, &error));
    EXPECT_EQ(VARIANT_TRUE, error);
    ComPtr<IGPMessage> warning;
    ASSERT_EQ(S_OK, messages->GetMessage(0, warning.put()));
    // Asked with -1, a single message is judged by itself. The flag was VARIANT_TRUE before, so
    // VARIANT_FALSE must have been written by this call.
    EXPECT_EQ(S_OK, utilities_->IsErrorMessage(warning.get(), -1, &error));
    EXPECT_EQ(VARIANT_FALSE, error);
}

} // namespace
