// Any path text as an output's name, with the replace flag on or off, in a
// working folder holding a file geodatabase (a feature dataset "transport"
// with "roads", and "lakes" at its top) and a GeoPackage with "kept", both
// written once by GDAL. ValidateOutputName answers S_OK with a naming
// problem, S_FALSE with nothing or an existing output, or a failure; its
// message carries only the output name checks' own codes; exists is true
// only for an existing output that may not be replaced; the caller's value
// keeps its text and nothing is written in the folder. QualifyCatalogPath
// (S_OK, or a refusal of the table name by the workspace a connection-file
// path reaches) and GetUnqualifiedName run on the same text. Paths that
// leave the folder are passed over.
#include "ClassRegistration.h"
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"
#include "framework/GPParameter.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPString.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// The codes the checks raise: the naming problems, then the existing
// outputs.
constexpr LONG kNamingCodes[] = {2589, 10382, 354, 731, 734, 726, 447, 110};
constexpr LONG kOutputExists = 725;
constexpr LONG kExistsElsewhere = 2852;

// Environments that tell only whether outputs may be replaced.
class Overwrite final : public platform::PlatformObject<IGPEnvironmentOverwrite> {
public:
    explicit Overwrite(bool overwrite) : overwrite_(overwrite) {}
    HRESULT get_OverwriteOutput(VARIANT_BOOL* overwrite) override
    {
        if (!overwrite)
            return E_POINTER;
        *overwrite = overwrite_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~Overwrite() override = default;
    const bool overwrite_;
};

std::size_t EntriesIn(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

void WriteData()
{
    GDALAllRegister();
    GDALDatasetH gdb = GDALCreate(GDALGetDriverByName("OpenFileGDB"), "x.gdb", 0, 0, 0, GDT_Unknown, nullptr);
    FUZZ_CHECK(gdb != nullptr);
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    FUZZ_CHECK(OSRImportFromEPSG(wgs84, 4326) == OGRERR_NONE);
    char** options = CSLSetNameValue(nullptr, "FEATURE_DATASET", "transport");
    FUZZ_CHECK(GDALDatasetCreateLayer(gdb, "roads", wgs84, wkbLineString, options) != nullptr);
    CSLDestroy(options);
    FUZZ_CHECK(GDALDatasetCreateLayer(gdb, "lakes", wgs84, wkbPolygon, nullptr) != nullptr);
    OSRRelease(wgs84);
    GDALClose(gdb);
    GDALDatasetH gpkg = GDALCreate(GDALGetDriverByName("GPKG"), "d.gpkg", 0, 0, 0, GDT_Unknown, nullptr);
    FUZZ_CHECK(gpkg != nullptr);
    FUZZ_CHECK(GDALDatasetCreateLayer(gpkg, "kept", nullptr, wkbNone, nullptr) != nullptr);
    GDALClose(gpkg);
}

struct Scratch {
    Scratch() : folder("output-name-fuzz")
    {
        fuzztarget::RegisterClasses({
            {&kavo::CLSID_GPString, new kavo::ClassFactory<kavo::GPString>()},
            {&kavo::CLSID_GPStringType, new kavo::ClassFactory<kavo::GPStringType>()},
            {&kavo::CLSID_GPParameter, new kavo::ClassFactory<kavo::GPParameter>()},
            {&CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>()},
            {&CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>()},
        });
        WriteData();
        entries = EntriesIn(folder.Root());
        FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK && utilities);
        FUZZ_CHECK(OxCreateInstance(CLSID_DEUtilities, elements) == S_OK && elements);
        ComPtr<IGPParameterEdit> edit;
        FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPParameter, edit) == S_OK && edit);
        FUZZ_CHECK(edit->put_DisplayName(BString(L"Output Table").get()) == S_OK);
        parameter = edit.query<IGPParameter>();
        FUZZ_CHECK(parameter != nullptr);
        for (bool overwrite : {false, true})
            environments[overwrite ? 1 : 0] =
                ComPtr<IUnknown>::attach(static_cast<IGPEnvironmentOverwrite*>(new Overwrite(overwrite)));
    }
    fuzztarget::ScratchFolder folder;
    std::size_t entries = 0;
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IDEUtilitiesImpl> elements;
    ComPtr<IGPParameter> parameter;
    ComPtr<IUnknown> environments[2];
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

std::wstring TextOf(IGPValue* value)
{
    BString text;
    FUZZ_CHECK(value->GetAsText(text.put()) == S_OK);
    return text.str();
}

void CheckValidation(Scratch& scratch, IGPValue* value, bool overwrite)
{
    const std::wstring before = TextOf(value);
    ComPtr<IGPMessage> message;
    FUZZ_CHECK(OxCreateInstance(CLSID_GPMessageObject, message) == S_OK && message);
    VARIANT_BOOL exists = 7;
    const HRESULT status = scratch.utilities->ValidateOutputName(scratch.parameter.get(), value, message.get(),
                                                                 scratch.environments[overwrite ? 1 : 0].get(),
                                                                 &exists);
    LONG type = -1;
    LONG code = -1;
    FUZZ_CHECK(message->get_Type(&type) == S_OK);
    FUZZ_CHECK(message->get_ErrorCode(&code) == S_OK);
    FUZZ_CHECK(exists == VARIANT_TRUE || exists == VARIANT_FALSE);
    FUZZ_CHECK(TextOf(value) == before);

    const bool naming = std::find(std::begin(kNamingCodes), std::end(kNamingCodes), code) != std::end(kNamingCodes);
    if (status == S_OK) {
        // A naming problem, always an error, never an existing output.
        FUZZ_CHECK(naming && type == 100);
        FUZZ_CHECK(exists == VARIANT_FALSE);
    } else if (status == S_FALSE) {
        FUZZ_CHECK(code == 0 || code == kOutputExists || code == kExistsElsewhere);
        if (code == kExistsElsewhere)
            FUZZ_CHECK(type == 100 && exists == VARIANT_TRUE);
        else if (code == kOutputExists)
            FUZZ_CHECK((type == 100 && exists == VARIANT_TRUE) || (type == 50 && exists == VARIANT_FALSE && overwrite));
        else
            FUZZ_CHECK(exists == VARIANT_FALSE);
    } else {
        FUZZ_CHECK(FAILED(status));
        FUZZ_CHECK(exists == VARIANT_FALSE);
        FUZZ_CHECK(code == 0 || naming);
    }
}

} // namespace

// Names of every check's road, behind the flag byte: databases of each
// kind, a digit or "_" first, reserved words, inline variables, coverage
// texts, files, the geodatabase itself and its existing tables, and a very
// long name.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::uint8_t flags = 0;
    for (const wchar_t* path :
         {L"x.gdb\\fresh", L"x.gdb\\roads", L"x.gdb\\transport\\roads", L"x.gdb\\lakes", L"x.gdb", L"x.gdb\\1roads",
          L"x.gdb\\select", L"x.gdb\\_under", L"d.gpkg\\kept", L"d.gpkg/fresh", L"d.gpkg\\table", L"C:\\data\\x.mdb\\1roads",
          L"C:\\data\\x.mdb\\_roads", L"C:\\data\\x.mdb\\roads-2019", L"my.gdb.bak\\roads", L"c.zor\\db.owner.t",
          L"c.wex\\a", L"x.gdb\\out_%name%", L"x.gdb\\t.%scratchGDB%", L"%scratchfolder%\\x.shp", L"cov data\\arc",
          L"\"x.gdb\\quoted\"", L"x.gdb\\a\tb", L"out.txt", L"x.geodatabase\\t", L"x.gdb\\t.zorx", L""})
        seeds.Add(flags++ % 2, Text::Utf16, path);
    seeds.Add(1, Text::Utf16, L"x.gdb\\" + std::wstring(10000, L'n'));
    seeds.Words(Text::Utf16, {L"\\", L"/", L".gdb", L".mdb", L".zor", L".wex", L".geodatabase", L".gpkg", L"%",
                              L".%", L"%scratchgdb%", L"\"", L"transport", L"roads", L"kept", L"select", L"_", L"1",
                              L"C:\\", L".shp", L"token="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Scratch& scratch = TheScratch();
    std::wstring text;
    for (std::size_t at = 1; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    if (!fuzztarget::StaysInside(text))
        return 0;
    const bool overwrite = (data[0] & 1) != 0;

    ComPtr<IGPValue> value;
    FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPString, value) == S_OK && value);
    ComPtr<IGPMessage> dropped;
    (void)value->SetAsText(BString(text).get(), dropped.put());
    CheckValidation(scratch, value.get(), overwrite);

    BString qualified;
    const HRESULT qualifiedStatus = scratch.utilities->QualifyCatalogPath(BString(text).get(), qualified.put());
    // Only a path through a connection file is qualified, and only there may
    // the workspace refuse the table name (a table "t.zorx" in x.gdb holds a
    // dot): the failure leaves the out unwritten.
    const std::wstring folded = kavo::FoldedText(text);
    const bool connection = folded.find(L".zor") != std::wstring::npos || folded.find(L".wex") != std::wstring::npos;
    FUZZ_CHECK(qualifiedStatus == S_OK || (connection && FAILED(qualifiedStatus) && !qualified.get()));
    if (!connection)
        FUZZ_CHECK(qualified.view() == text);
    BString unqualified;
    const HRESULT unqualifiedStatus = scratch.utilities->GetUnqualifiedName(value.get(), unqualified.put());
    FUZZ_CHECK(unqualifiedStatus == S_OK || FAILED(unqualifiedStatus));

    FUZZ_CHECK(EntriesIn(scratch.folder.Root()) == scratch.entries);
    scratch.elements->ClearDatasetCache(200);
    scratch.elements->ClearDatasetCache(-200);
    scratch.elements->ResetCaches(1);
    return 0;
}
