// A tool of up to eight parameters made from bytes, validated as the engine
// validates a tool, in a working folder holding a GeoPackage, a CSV and
// shapefiles GDAL writes. Each parameter takes a data type of a table, a
// direction, a parameter type, a dependency on another parameter and a
// default environment from its four bytes; the texts that follow (UTF-16,
// separated by "|") are the values, then environment settings. The message
// list always holds one message per parameter, each of a known type, and
// nothing is written in the folder. Texts that leave the folder are passed
// over.
#include "ClassRegistration.h"
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"
#include "framework/GPDataTypeFactory.h"
#include "framework/GPEnvironment.h"
#include "framework/GPParameter.h"
#include "server/ClassFactory.h"
#include "tables/GPValueTable.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPLinearUnit.h"
#include "values/GPLong.h"
#include "values/GPSpatialReference.h"
#include "values/GPString.h"

#include "com/activation.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPEnvironment.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Bounds the parameter count read from the first input byte and sizes kNames, so raising it needs
// a name for each new slot; a slot without one would hold a null pointer that MakeParameter turns
// into a BString.
constexpr std::size_t kMostParameters = 8;
// The stride shared by the seed builder, the header length and the offset passed to MakeParameter,
// which reads bytes[0] to bytes[3]. A fifth byte per parameter would have to be added to the seeds
// as well.
constexpr std::size_t kBytesPerParameter = 4;

// The data types a parameter may take.
const CLSID* const kDataTypes[] = {
    &kavo::CLSID_GPStringType, &kavo::CLSID_GPLongType,     &kavo::CLSID_GPLinearUnitType,
    &CLSID_DETableType,        &CLSID_DEFileType,           &kavo::CLSID_GPSpatialReferenceType,
    &CLSID_DEFeatureDatasetType,
};

// The environments parameters may default to and settings may name.
const wchar_t* const kEnvironments[] = {L"workspace", L"scratchWorkspace", L"outputCoordinateSystem",
                                        L"outputZFlag", L"outputMFlag", L"extent"};

// Indexed by a parameter's position. Dependencies are stored by name, so the names must stay
// distinct for a dependency to point at one parameter.
const wchar_t* const kNames[kMostParameters] = {L"in", L"out", L"field", L"table", L"units", L"data_type", L"sr",
                                                L"extra"};

// A table of one field in the dataset.
void AddTable(GDALDatasetH dataset, const char* name, const char* field, OGRFieldType type)
{
    // wkbNone makes a layer without geometry, so it holds attributes alone.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, wkbNone, nullptr);
    FUZZ_CHECK(layer != nullptr);
    OGRFieldDefnH definition = OGR_Fld_Create(field, type);
    FUZZ_CHECK(OGR_L_CreateField(layer, definition, TRUE) == OGRERR_NONE);
    // OGR_L_CreateField copies the definition, so the caller still owns this one and frees it.
    OGR_Fld_Destroy(definition);
}

// Relative file names put the data in the current working folder, so the scratch folder must have
// been entered before this runs.
void WriteData()
{
    GDALAllRegister();
    GDALDatasetH gpkg = GDALCreate(GDALGetDriverByName("GPKG"), "d.gpkg", 0, 0, 0, GDT_Unknown, nullptr);
    FUZZ_CHECK(gpkg != nullptr);
    AddTable(gpkg, "parcels", "POP", OFTInteger);
    // Closing flushes the dataset to disk. It has to happen before the folder's entries are
    // counted and before validation opens the file.
    GDALClose(gpkg);
    for (const char* name : {"roads.shp", "rivers.shp"}) {
        GDALDatasetH shapes =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), name, 0, 0, 0, GDT_Unknown, nullptr);
        FUZZ_CHECK(shapes != nullptr);
        FUZZ_CHECK(GDALDatasetCreateLayer(shapes, "", nullptr, wkbLineString, nullptr) != nullptr);
        GDALClose(shapes);
    }
    GDALDatasetH csv = GDALCreate(GDALGetDriverByName("CSV"), "a.csv", 0, 0, 0, GDT_Unknown, nullptr);
    FUZZ_CHECK(csv != nullptr);
    AddTable(csv, "a", "NAME", OFTString);
    GDALClose(csv);
}

// State built once and reused by every input that gets as far as validation. The folder is
// declared first, so it is constructed before the constructor body writes data and destroyed after
// the interface pointers are released.
struct Scratch {
    Scratch() : folder("validate-parameters-fuzz")
    {
        // Registration comes before the OxCreateInstance calls below, which find classes by
        // identifier. The geoprocessor and the three DE types of kDataTypes are not in this list,
        // yet the checks below need them to be creatable too.
        fuzztarget::RegisterClasses({
            {&kavo::CLSID_GPString, new kavo::ClassFactory<kavo::GPString>()},
            {&kavo::CLSID_GPStringType, new kavo::ClassFactory<kavo::GPStringType>()},
            {&kavo::CLSID_GPLong, new kavo::ClassFactory<kavo::GPLong>()},
            {&kavo::CLSID_GPLongType, new kavo::ClassFactory<kavo::GPLongType>()},
            {&kavo::CLSID_GPLinearUnit, new kavo::ClassFactory<kavo::GPLinearUnit>()},
            {&kavo::CLSID_GPLinearUnitType, new kavo::ClassFactory<kavo::GPLinearUnitType>()},
            {&kavo::CLSID_GPSpatialReference, new kavo::ClassFactory<kavo::GPSpatialReference>()},
            {&kavo::CLSID_GPSpatialReferenceType, new kavo::ClassFactory<kavo::GPSpatialReferenceType>()},
            {&kavo::CLSID_GPParameter, new kavo::ClassFactory<kavo::GPParameter>()},
            {&kavo::CLSID_GPEnvironment, new kavo::ClassFactory<kavo::GPEnvironment>()},
            {&CLSID_GPDataTypeFactory, new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>()},
            {&CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>()},
            {&CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>()},
        });
        WriteData();
        // The baseline for the check at the end of each input. Taken after WriteData so that the
        // sample files, with any companion files their drivers write, count as present.
        entries = folder.EntryCount();
        FUZZ_CHECK(OxCreateInstance(CLSID_GPUtilities, utilities) == S_OK && utilities);
        FUZZ_CHECK(OxCreateInstance(CLSID_DEUtilities, elements) == S_OK && elements);
        ComPtr<IGeoProcessor> geoprocessor;
        FUZZ_CHECK(OxCreateInstance(CLSID_GeoProcessor, geoprocessor) == S_OK && geoprocessor);
        FUZZ_CHECK(geoprocessor->GetEnvironments(environments.put()) == S_OK && environments);
        // Keeps the order of kDataTypes, so a type byte of 3 means CLSID_DETableType here and in
        // the seeds.
        for (const CLSID* clsid : kDataTypes) {
            ComPtr<IGPDataType> type;
            FUZZ_CHECK(OxCreateInstance(*clsid, type) == S_OK && type);
            types.push_back(type);
        }
    }
    ~Scratch() { environments->RemoveAll(); }
    fuzztarget::ScratchFolder folder;
    std::size_t entries = 0;
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IDEUtilitiesImpl> elements;
    ComPtr<IGPEnvironmentManager> environments;
    std::vector<ComPtr<IGPDataType>> types;
};

// The local static is constructed on the first call, so inputs rejected earlier never pay for
// registration and file writing.
Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

void AddEnvironment(Scratch& scratch, const std::wstring& setting)
{
    // Splits at the first equals sign, so "a=b=c" gives the name "a" and the value "b=c". A text
    // without one is ignored. The name is not checked against kEnvironments, so arbitrary names
    // reach the manager.
    const std::size_t equals = setting.find(L'=');
    if (equals == std::wstring::npos)
        return;
    ComPtr<IGPEnvironment> environment;
    ComPtr<IGPValue> value;
    ComPtr<IGPMessage> dropped;
    FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPEnvironment, environment) == S_OK && environment);
    FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPString, value) == S_OK && value);
    (void)value->SetAsText(BString(setting.substr(equals + 1)).get(), dropped.put());
    FUZZ_CHECK(environment->put_Name(BString(setting.substr(0, equals)).get()) == S_OK);
    FUZZ_CHECK(environment->putref_Value(value.get()) == S_OK);
    FUZZ_CHECK(scratch.environments->AddEnvironment(environment.get()) == S_OK);
}

// One parameter from its four bytes and its value's text.
ComPtr<IGPParameter> MakeParameter(Scratch& scratch, std::size_t index, const std::uint8_t* bytes,
                                   std::size_t count, const std::wstring& text)
{
    ComPtr<IGPParameterEdit3> edit;
    FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPParameter, edit) == S_OK && edit);
    // A borrowed pointer: scratch.types keeps the reference for the whole run.
    IGPDataType* type = scratch.types[bytes[0] % scratch.types.size()].get();
    FUZZ_CHECK(edit->put_Name(BString(kNames[index]).get()) == S_OK);
    FUZZ_CHECK(edit->put_DisplayName(BString(kNames[index]).get()) == S_OK);
    FUZZ_CHECK(edit->putref_DataType(type) == S_OK);
    // Bit 0 is the direction, the bits from 1 up give the parameter type modulo 3, and bit 3 also
    // sets Altered. Byte 5 gives direction 1, type 2 and not altered; byte 8 gives direction 0,
    // type 4 % 3 = 1 and altered.
    FUZZ_CHECK(edit->put_Direction(static_cast<kavoGPParameterDirection>(bytes[1] & 1)) == S_OK);
    FUZZ_CHECK(edit->put_ParameterType(static_cast<kavoGPParameterType>((bytes[1] >> 1) % 3)) == S_OK);
    FUZZ_CHECK(edit->put_Altered((bytes[1] & 8) ? VARIANT_TRUE : VARIANT_FALSE) == S_OK);
    // The extra remainder, equal to count, means no dependency. With two parameters, bytes 0 and 1
    // name "in" and "out" and byte 2 names none. A parameter may depend on itself or on a later
    // one, so cycles can occur.
    if (bytes[2] % (count + 1) < count)
        FUZZ_CHECK(edit->AddDependency(BString(kNames[bytes[2] % (count + 1)]).get()) == S_OK);
    // Six names against eight remainders leave 6 and 7 for no default environment. Byte 9 gives 1,
    // scratchWorkspace.
    if (bytes[3] % 8 < std::size(kEnvironments))
        FUZZ_CHECK(edit->put_DefaultEnvironmentName(BString(kEnvironments[bytes[3] % 8]).get()) == S_OK);
    // A text the type refuses leaves an empty value, or none.
    ComPtr<IGPValue> value;
    if (FAILED(type->CreateValue(BString(text).get(), value.put())) || !value)
        (void)type->CreateValue(nullptr, value.put());
    if (value)
        FUZZ_CHECK(edit->putref_Value(value.get()) == S_OK);
    return edit.query<IGPParameter>();
}

} // namespace

// Tools of each road: an output naming its input, a derived output of an
// empty input, units of a dataset, data that exists and data that does
// not, environment defaults, quoted empties and connection files.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // Builds the layout the entry point reads. Eight spec bytes give a first byte of 8 / 4 - 1 =
    // 1, which decodes to two parameters with the top bit clear, so updating is on.
    const auto tool = [&](std::initializer_list<std::uint8_t> specs, std::wstring_view texts) {
        Bytes bytes{static_cast<std::uint8_t>(specs.size() / kBytesPerParameter - 1)};
        bytes.insert(bytes.end(), specs.begin(), specs.end());
        const Bytes text = BytesOf(Text::Utf16, texts);
        bytes.insert(bytes.end(), text.begin(), text.end());
        seeds.Add(bytes);
    };
    tool({0, 0, 9, 9, 0, 1, 0, 9}, L"a.csv|A.CSV");
    tool({3, 0, 9, 9, 3, 1, 0, 9}, L"d.gpkg/parcels|d.gpkg\\PARCELS");
    tool({0, 2, 9, 9, 0, 5, 0, 9}, L"|derived");
    tool({3, 0, 9, 9, 2, 2, 0, 9}, L"d.gpkg/parcels|5 Unknown");
    tool({3, 0, 9, 9, 4, 0, 9, 9}, L"none.shp|roads");
    // Two parameters take the first two texts, both empty here, so the texts from the third on
    // become environment settings.
    tool({0, 2, 9, 0, 5, 2, 9, 2}, L"||workspace=.|outputCoordinateSystem=3857");
    tool({3, 0, 9, 9, 3, 0, 9, 9}, L"\"\"|x.bdc/layer");
    tool({3, 1, 9, 9}, L"out.dbconn/t|outputZFlag=ENABLED|outputMFlag=DISABLED");
    seeds.Words(Text::Utf16, {L"|", L"=", L"d.gpkg", L"parcels", L"a.csv", L"roads.shp", L"rivers", L"POP", L".bdc",
                              L".mfc", L".dbconn", L".lyrx", L"\"\"", L"''", L"in_memory\\", L"%x%", L"3857",
                              L"ENABLED", L"DISABLED", L"workspace=", L"Long", L"?token="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Gives 1 to 8. Since 128 is a multiple of 8, the top bit does not change the count and is
    // free to carry the update flag below.
    const std::size_t count = 1 + data[0] % kMostParameters;
    const std::size_t header = 1 + count * kBytesPerParameter;
    if (size < header)
        return 0;
    // Starts with one empty text, so an input that ends at the header still has a value for the
    // first parameter. Each separator opens another text, possibly empty.
    std::vector<std::wstring> texts(1);
    // Units are read low byte first, and an odd byte at the end is dropped.
    for (std::size_t at = header; at + 1 < size; at += 2) {
        const auto unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
        if (unit == L'|')
            texts.emplace_back();
        else
            texts.back().push_back(unit);
    }
    // Checks values and settings alike before any of them reaches the engine, as either can name a
    // path.
    for (const std::wstring& text : texts)
        if (!fuzztarget::StaysInside(text))
            return 0;
    Scratch& scratch = TheScratch();
    // The manager is shared between inputs, so it is emptied first to leave only this input's
    // settings in it.
    scratch.environments->RemoveAll();
    for (std::size_t i = count; i < texts.size(); ++i)
        AddEnvironment(scratch, texts[i]);

    ComPtr<IArray> parameters;
    FUZZ_CHECK(OxCreateInstance(CLSID_ArrayObject, parameters) == S_OK && parameters);
    for (std::size_t i = 0; i < count; ++i) {
        // The header length check above keeps these four bytes within the input. A parameter with
        // no text of its own gets an empty one.
        auto parameter = MakeParameter(scratch, i, data + 1 + i * kBytesPerParameter, count,
                                       i < texts.size() ? texts[i] : std::wstring());
        FUZZ_CHECK(parameters->Add(parameter.get()) == S_OK);
    }
    ComPtr<IGPMessages> messages;
    // The top bit of the first byte turns updating off.
    const VARIANT_BOOL update = (data[0] & 0x80) ? VARIANT_FALSE : VARIANT_TRUE;
    // The same array is passed for both parameter arguments.
    FUZZ_CHECK(scratch.utilities->ValidateParameters(parameters.get(), parameters.get(), update, VARIANT_FALSE,
                                                     scratch.environments.get(), messages.put()) == S_OK);
    // Starting at -1 makes the count check fail if the call succeeds without writing a result.
    LONG held = -1;
    FUZZ_CHECK(messages && messages->get_Count(&held) == S_OK);
    FUZZ_CHECK(held == static_cast<LONG>(count));
    for (LONG i = 0; i < held; ++i) {
        ComPtr<IGPMessage> message;
        LONG type = -1;
        FUZZ_CHECK(messages->GetMessage(i, message.put()) == S_OK && message);
        FUZZ_CHECK(message->get_Type(&type) == S_OK);
        FUZZ_CHECK(type == 0 || type == 50 || type == 100 || type == 102);
    }

    // The baseline is taken once and never refreshed, so each input must leave the folder with as
    // many entries as it found.
    FUZZ_CHECK(scratch.folder.EntryCount() == scratch.entries);
    // Settings and caches outlive the call, so they are cleared here to keep one input's result
    // from depending on those before it.
    scratch.environments->RemoveAll();
    scratch.elements->ClearDatasetCache(200);
    scratch.elements->ClearDatasetCache(-200);
    scratch.elements->ResetCaches(1);
    return 0;
}
