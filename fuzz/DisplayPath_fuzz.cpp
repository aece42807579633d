// Display paths from bytes: a layer definition over a data connection made
// of the input's texts (factory type word, workspace connection text with
// its prefixes, parent and dataset names, dataset type) through
// GetDatasetDisplayName, and a project text whose names go through
// GetLayerDisplayInfo and whose layers go through GetDisplayInfoForPaths.
// No crash, no leak: a text or a failure, and GetDisplayInfoForPaths
// writes nothing. The run keeps to its scratch folder: texts that would
// name data outside it are passed over.
#include "FuzzTarget.h"
#include "LayerSupportFuzzing.h"
#include "ScratchFolder.h"
#include "dataelements/DEUtilities.h"
#include "framework/GPDataTypeFactory.h"
#include "server/ClassFactory.h"
#include "utilities/core/GPUtilities.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ProjectLayers.h"

#include <cstdint>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

fuzztarget::ScratchFolder& Folder()
{
    static fuzztarget::ScratchFolder folder("DisplayPath_fuzz");
    return folder;
}

std::wstring Part(const std::vector<std::wstring>& texts, std::size_t index)
{
    return index < texts.size() ? texts[index] : std::wstring();
}

// The connection text as the display path reads it: "DATABASE=" and then
// "URL=" dropped, in any case.
std::wstring_view WithoutPrefixes(std::wstring_view text)
{
    for (std::wstring_view prefix : {std::wstring_view(L"DATABASE="), std::wstring_view(L"URL=")})
        if (kavo::StartsWithNoCase(text, prefix))
            text.remove_prefix(prefix.size());
    return text;
}

void DisplayDefinition(kavo::GPUtilities* utilities, const std::vector<std::wstring>& texts)
{
    const std::wstring type = Part(texts, 0);
    const std::wstring workspace = Part(texts, 1);
    const std::wstring parent = Part(texts, 2);
    const std::wstring dataset = Part(texts, 3);
    // Every path the connection can lead to stays in the folder.
    const std::wstring built = std::wstring(WithoutPrefixes(workspace)) + L"/" + parent + L"/" + dataset;
    if (!fuzztarget::StaysInside(workspace) || !fuzztarget::StaysInside(built) ||
        !fuzztarget::StaysInside(std::wstring(WithoutPrefixes(workspace)) + L"/" + dataset))
        return;
    ComPtr<ICIMDataConnection> connection;
    if (FAILED(CreateDataConnection(BString(workspace).get(), BString(dataset).get(), connection.put())) ||
        !connection)
        return;
    if (auto parts = QueryAs<ICIMDataConnectionParts>(connection.get())) {
        (void)parts->put_WorkspaceFactoryType(BString(type).get(), BString(L"").get());
        (void)parts->put_WorkspaceConnectionString(BString(workspace).get());
        (void)parts->put_ParentDatasetName(BString(parent).get());
        (void)parts->put_DatasetType(static_cast<LONG>(std::wcstol(Part(texts, 4).c_str(), nullptr, 10)));
    }
    ComPtr<ICIMLayerDefinition> definition;
    if (FAILED(OxCreateInstance(CLSID_CIMLayerDefinition, definition)) || !definition)
        return;
    (void)definition->putref_DataConnection(connection.get());
    for (bool topLevel : {false, true}) {
        BString path;
        const HRESULT status = utilities->GetDatasetDisplayName(definition.get(), path.put(), topLevel);
        FUZZ_CHECK(SUCCEEDED(status) || !path.get());
    }
}

void DisplayProject(kavo::GPUtilities* utilities, const std::vector<std::wstring>& texts)
{
    const std::wstring project = Part(texts, 5);
    if (project.empty())
        return;
    std::string utf8;
    if (!Utf8FromWide(project, utf8))
        return;
    const std::filesystem::path file = Folder().Root() / "display.vmnd";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << utf8;
    if (FAILED(docmodel::OpenHostProject(file.wstring())))
        return;
    for (std::size_t i = 6; i < texts.size(); ++i) {
        if (!fuzztarget::StaysInside(texts[i]))
            continue;
        ComPtr<IUnknown> object;
        ComPtr<IGPLayer> layer;
        (void)utilities->GetLayerDisplayInfo(BString(texts[i]).get(), object.put(), layer.put());
    }
    std::vector<std::wstring> maps;
    (void)viewfound::MapNamesOfProject(file.wstring(), maps);
    for (const std::wstring& map : maps) {
        std::vector<ComPtr<IDataset>> layers;
        (void)viewfound::MapLayersOfProject(file.wstring(), map, layers);
        for (const ComPtr<IDataset>& member : layers) {
            IUnknown* result = reinterpret_cast<IUnknown*>(1);
            IUnknown* second = reinterpret_cast<IUnknown*>(1);
            const HRESULT status = utilities->GetDisplayInfoForPaths(BString(map).get(), BString(map).get(),
                                                                     member.get(), &result, &second);
            FUZZ_CHECK(status == S_FALSE && !result && !second);
            BString path;
            (void)utilities->GetDatasetDisplayName(member.get(), path.put(), true);
        }
    }
    docmodel::CloseHostProject();
}

} // namespace

// Connections of the kinds built from their parts and of a foreign kind,
// with the prefixes, and a project whose layers are looked up by name.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using fuzztarget::Text;
    auto joined = [](std::initializer_list<std::wstring_view> parts) {
        std::wstring text;
        for (std::wstring_view part : parts)
            text.append(part).push_back(L'\0');
        return text;
    };
    seeds.Add(Text::Utf16, joined({L"Shape File", L"shapes", L"", L"wells", L"10"}));
    seeds.Add(Text::Utf16, joined({L"File Geodatabase", L"database=city.gdb", L"Transport", L"roads", L"-1"}));
    seeds.Add(Text::Utf16, joined({L"Sql", L"URL=Orte \u00fc.gpkg", L"", L"points", L""}));
    seeds.Add(Text::Utf16, joined({L"FeatureService", L"URL=https://h.test/s", L"", L"", L"",
                                   LR"({"maps": [{"name": "City", "path": "CIMPATH=map/city.json", "layers": [)"
                                   LR"({"name": "Wells", "data": "shapes/wells.shp"}, {"name": "G", "kind": "group", )"
                                   LR"("layers": [{"name": "Lanes", "layerKind": "Graphics"}]}]}]})",
                                   L"Wells", L"City\\G\\Lanes", L"shapes/wells.shp"}));
    seeds.Words(Text::Utf16, {L"Shape File", L"File Geodatabase", L"Raster", L"DATABASE=", L"URL=", L".shp",
                              L".dbf", L".gdb", L".gpkg", L"CIMPATH=", L"\"layers\"", L"\"data\"", L"\"kind\"",
                              L"\"group\"", L"\"layerKind\""});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = [] {
        (void)Folder();
        layerfuzzing::InstallLayerSupportClasses();
        return true;
    }();
    (void)installed;
    const std::vector<std::wstring> texts = fuzztarget::Utf16Texts(data, size);
    ComPtr<IGPUtilitiesImpl> face;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, face)) || !face)
        return 0;
    auto* utilities = dynamic_cast<kavo::GPUtilities*>(face.get());
    if (!utilities)
        return 0;
    DisplayDefinition(utilities, texts);
    DisplayProject(utilities, texts);
    (void)utilities->ClearMemoryWorkspaces(0);
    return 0;
}
