// Layer documents, older layer files and projects read from any bytes, then
// opened through the utilities object's path opener from a file in a
// scratch folder whose GeoPackage their connections may name: no exception,
// no crash, no leak; a reader's object exactly when it succeeds; and a
// member's data opened only inside the scratch folder.
//
// The first byte picks the form (".lyrx", ".lyr", ".vmnd"), the rest is the
// document's UTF-8 text, in which "@GPKG@" stands for the scratch
// GeoPackage's path.
#include "FuzzTarget.h"

#include "com/casefold.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/IName.h"
#include "server/ClassFactory.h"
#include "storefound/GdalSession.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "utilities/core/GPCIMRepository.h"
#include "utilities/core/GPUtilities.h"
#include "dataelements/DEUtilities.h"

#include <gdal.h>
#include <ogr_api.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Ties a document form to its file name and to the paths tried inside it. The entry point picks an
// entry by the first input byte modulo 3.
struct Form {
    const wchar_t* file;
    // The paths opened into the file, after its own path.
    const wchar_t* inner[2];
};
// The position is the form number: 0, 1 and 2 must stay in step with the reader branches in
// WriteSeeds and in the entry point. An empty inner path opens the file itself. The map, group and
// layer names in the project's paths are those of its seed, so an unchanged seed has something to
// find there.
constexpr Form kForms[] = {
    {L"doc.lyrx", {L"", L"\\Transport\\Roads"}},
    {L"doc.lyr", {L"", L"\\inner"}},
    {L"doc.vmnd", {L"\\Main Map\\Parcels", L"\\Main Map\\Group\\Parcels"}},
};

// Builds the one dataset that connections may reach: a point layer and a table without geometry,
// each with a single feature that has no values set.
void WriteGeoPackage(const std::string& path)
{
    storefound::EnsureGdal();
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    FUZZ_CHECK(driver != nullptr);
    // Zero sizes, zero bands and an unknown pixel type ask GDAL for a dataset without a raster, to
    // which the vector layers are then added.
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    FUZZ_CHECK(dataset != nullptr);
    for (const auto& [name, geometry] : {std::pair{"parcels", wkbPoint}, std::pair{"owners", wkbNone}}) {
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, name, nullptr, geometry, nullptr);
        FUZZ_CHECK(layer != nullptr);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        FUZZ_CHECK(OGR_L_CreateFeature(layer, feature) == OGRERR_NONE);
        // Creating the feature in the layer does not take it over, so it is destroyed here;
        // otherwise each pass would leak one.
        OGR_F_Destroy(feature);
    }
    // Closing writes out what GDAL still holds, so the file is complete before a document's
    // connection opens it.
    GDALClose(dataset);
}

// Takes over the caller's reference to the new factory and gives it up on return.
void Install(REFCLSID clsid, IClassFactory* made)
{
    auto factory = ComPtr<IClassFactory>::attach(made);
    FUZZ_CHECK(CoRegisterPlatformClass(clsid, factory.get()) == S_OK);
}

// Lives as long as the process. The process id in the folder name keeps fuzzers running side by
// side out of each other's files.
struct Scratch {
    Scratch() : root(fs::temp_directory_path() / ("document-files-fuzz-" + std::to_string(::getpid())))
    {
        fs::create_directories(root);
        geoPackage = (root / "data.gpkg").wstring();
        WriteGeoPackage((root / "data.gpkg").string());
        Install(CLSID_GPCIMRepository, new kavo::ClassFactory<kavo::GPCIMRepository>());
        // The two utilities classes get singleton factories, whose kept instance ReleaseSingletons
        // lets go after each input; the repository above gets an ordinary one.
        Install(CLSID_GPUtilities, new kavo::SingletonClassFactory<kavo::GPUtilities>());
        Install(CLSID_DEUtilities, new kavo::SingletonClassFactory<kavo::DEUtilities>());
    }
    ~Scratch() { fs::remove_all(root); }
    fs::path root;
    std::wstring geoPackage;
};

Scratch& TheScratch()
{
    // Built on the first call, which also registers the classes, and removed at normal exit. Both
    // WriteSeeds, through WithGeoPackage, and the entry point may be the first to call it.
    static Scratch scratch;
    return scratch;
}

// Lets the thread's utilities objects go, with everything they keep.
void ReleaseSingletons()
{
    for (const CLSID* clsid : {&CLSID_DEUtilities, &CLSID_GPUtilities}) {
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
            singleton->ReleaseInstance();
    }
}

// Follows the member's full name to its dataset name, workspace name and path. A step that fails
// or yields nothing answers false, so a member whose place is unknown is not opened.
bool InsideScratch(IDataset* member)
{
    ComPtr<IName> name;
    if (FAILED(member->get_FullName(name.put())) || !name)
        return false;
    auto dataset = QueryAs<IDatasetName>(name.get());
    if (!dataset)
        return false;
    ComPtr<IWorkspaceName> workspace;
    BString path;
    if (FAILED(dataset->get_WorkspaceName(workspace.put())) || !workspace ||
        FAILED(workspace->get_PathName(path.put())))
        return false;
    // An exact comparison: another spelling of the same path counts as outside.
    return path.view() == TheScratch().geoPackage;
}

void OpenMember(IGPUtilities4* utilities, const std::wstring& path)
{
    ComPtr<IDataset> member;
    BString text(path);
    const HRESULT hr = utilities->OpenDatasetFromPath(text.get(), member.put());
    // A failed open must leave no object behind.
    FUZZ_CHECK(SUCCEEDED(hr) || !member);
    // The document's text can name any workspace, so this test has to come before Open.
    if (!member || !InsideScratch(member.get()))
        return;
    ComPtr<IName> name;
    ComPtr<IUnknown> opened;
    // InsideScratch has already obtained this name, so a failure now would be an inconsistency.
    // The result of Open below is ignored, because the document may name a dataset that the
    // GeoPackage lacks.
    FUZZ_CHECK(member->get_FullName(name.put()) == S_OK);
    (void)name->Open(opened.put());
}

std::wstring WithGeoPackage(std::wstring text)
{
    const std::wstring marker = L"@GPKG@";
    // The search resumes behind the inserted path, so a marker within that path could not make the
    // loop endless. With "x@GPKG@y" and a path of 20 characters, the marker is found at 1 and the
    // search goes on at 21, the "y".
    for (std::size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at))
        text.replace(at, marker.size(), TheScratch().geoPackage), at += TheScratch().geoPackage.size();
    return text;
}

} // namespace

// One document of each form whose members name the scratch GeoPackage; the
// project also has tables with selections.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    const std::wstring connection = LR"("dataConnection": {"workspace": "@GPKG@", "dataset": "parcels"})";
    // Indexed by form number, in the order of kForms.
    const std::wstring texts[] = {
        LR"({"layers": ["CIMPATH=doc/transport.json"], "tables": ["CIMPATH=doc/owners.json"],)"
        LR"( "layerDefinitions": [{"uri": "CIMPATH=doc/transport.json", "name": "Transport", "kind": "group",)"
        LR"( "layers": ["CIMPATH=doc/roads.json"]}, {"uri": "CIMPATH=doc/roads.json", "name": "Roads",)"
        LR"( "binaryReference": "CIMPATH=r.dat", )" +
            connection +
            LR"(}], "tableDefinitions": [{"uri": "CIMPATH=doc/owners.json", "name": "Owners", "kind": "table"}],)"
            LR"( "binaryReferences": [{"uri": "CIMPATH=r.dat", "data": "renderer"}]})",
        LR"({"layer": {"name": "Old", "kind": "group", "layers": [{"name": "First", )" + connection +
            LR"(}, {"name": "Second"}], "tables": [{"name": "T"}]}})",
        LR"({"maps": [{"name": "Main Map", "path": "CIMPATH=map/main.json", "layers": [{"name": "Parcels",)"
        LR"( "selection": [1, 2], )" +
            connection +
            LR"(}, {"name": "Group", "kind": "group", "layers": [{"name": "Parcels"}]}],)"
            LR"( "tables": [{"name": "Owners", "selection": [], "selectionSetURI": "CIMPATH=s"}]}]})",
    };
    for (std::uint8_t form = 0; form < 3; ++form) {
        const std::wstring text = WithGeoPackage(texts[form]);
        HRESULT hr = E_FAIL;
        if (form == 0) {
            ComPtr<ICIMLayerDocument> document;
            hr = docmodel::ReadLayerDocumentText(text, document.put());
        } else if (form == 1) {
            ComPtr<IUnknown> layer;
            hr = docmodel::ReadOlderLayerText(text, layer.put());
        } else {
            ComPtr<IVirtualCIMRepository> project;
            hr = docmodel::NewProjectFromText(text, project.put());
        }
        // A seed that its own reader refuses stops the run here instead of quietly becoming a poor
        // starting point.
        FUZZ_CHECK(hr == S_OK);
        // The text is stored with its marker, not with the path, since the path holds the process
        // id and differs in another process.
        seeds.Add(form, Text::Utf8, texts[form]);
    }
    seeds.Words(Text::Utf8, {L"\"layers\"", L"\"tables\"", L"\"layerDefinitions\"", L"\"tableDefinitions\"",
                             L"\"binaryReferences\"", L"\"uri\"", L"\"name\"", L"\"kind\"", L"\"group\"",
                             L"\"table\"", L"\"layer\"", L"\"dataConnection\"", L"\"workspace\"", L"\"dataset\"",
                             L"\"binaryReference\"", L"\"data\"", L"\"selection\"", L"\"selectionSetURI\"",
                             L"\"maps\"", L"\"path\"", L"@GPKG@", L"CIMPATH="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    if (size < 1)
        return 0;
    try {
        // A first byte of 5 gives 5 % 3 = 2, the project form.
        const Form& form = kForms[data[0] % 3];
        std::wstring text;
        // Bytes that do not convert end the input before a file is written, so there is nothing to
        // clean up.
        if (!WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), text))
            return 0;
        text = WithGeoPackage(std::move(text));
        HRESULT hr = E_FAIL;
        bool made = false;
        if (data[0] % 3 == 0) {
            ComPtr<ICIMLayerDocument> document;
            hr = docmodel::ReadLayerDocumentText(text, document.put());
            made = document != nullptr;
        } else if (data[0] % 3 == 1) {
            ComPtr<IUnknown> layer;
            hr = docmodel::ReadOlderLayerText(text, layer.put());
            made = layer != nullptr;
        } else {
            ComPtr<IVirtualCIMRepository> project;
            hr = docmodel::NewProjectFromText(text, project.put());
            made = project != nullptr;
        }
        // Checks both directions: success without an object fails, and so does an object returned
        // with a failure.
        FUZZ_CHECK(SUCCEEDED(hr) == made);

        // The file is written even when the reader refused the text, so the path opener meets
        // unreadable documents too.
        const fs::path file = scratch.root / fs::path(form.file);
        {
            std::string bytes;
            FUZZ_CHECK(Utf8FromWide(text, bytes));
            // The stream closes at the end of this block, which puts the whole text in the file
            // before the opener reads it.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        {
            // The block drops these interface pointers before the singletons are released.
            ComPtr<IGPUtilities4> utilities;
            FUZZ_CHECK(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilities4::iid,
                                        utilities.put_void()) == S_OK);
            for (const wchar_t* inner : form.inner)
                OpenMember(utilities.get(), file.wstring() + inner);
            // Only the project form is also asked for a standalone table; "Owners" in "Main Map"
            // is the one its seed holds.
            if (data[0] % 3 == 2) {
                ComPtr<IDEUtilities> elements;
                FUZZ_CHECK(CoCreateInstance(CLSID_DEUtilities, nullptr, CLSCTX_INPROC_SERVER, IDEUtilities::iid,
                                            elements.put_void()) == S_OK);
                ComPtr<IDataset> table;
                BString location(file.wstring() + L"\\Main Map\\Owners");
                const HRESULT opened = elements->OpenStandaloneTableFromLocation(location.get(), table.put());
                FUZZ_CHECK(SUCCEEDED(opened) || !table);
            }
        }
        // Done after each input so that nothing kept from this document reaches the next one,
        // which may reuse the same file name.
        ReleaseSingletons();
        // Nothing but the document and the GeoPackage (with its side files)
        // is in the folder: nothing was written through a connection.
        for (const auto& entry : fs::directory_iterator(scratch.root)) {
            const std::string name = entry.path().filename().string();
            FUZZ_CHECK(name.starts_with("data.gpkg") || entry.path().filename() == fs::path(form.file));
        }
        // Without this, a leftover "doc.lyrx" would fail the folder check as soon as a later input
        // used another form.
        fs::remove(file);
    } catch (...) {
        // A negated string literal is false, so reaching this line always fails the check.
        FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
