// Any text through the service path splits, the walk up to a web service
// connection file, the layer rule and the extension test: no crash, no
// leak, and answers that agree with the text.
#include "FuzzTarget.h"

#include "dataelements/parsers/RudCatalogPathParser.h"
#include "dataelements/parsers/TaskServicesCatalogPathParser.h"
#include "dataelements/parsers/WCSCatalogPathParser.h"
#include "dataelements/parsers/WexCatalogPathParser.h"

#include "com/casefold.h"

#include <cstdint>
#include <string>
#include <vector>

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // Each seed is a single text, so these runs use the default extension of the last test. They
    // mix connection files, a connection text, version and timestamp suffixes, and both kinds of
    // separator.
    for (const wchar_t* text : {
             L"C:\\conns\\server.rud\\Transport\\Roads.MapServer",
             L"C:\\conns\\server.rud\\Route.GPServer",
             L"URL=https://gis.test/server;USER=a",
             L"C:\\c\\d.wex\\Default (HISTORICAL_TIMESTAMP: 2024\\01\\31)\\Roads",
             L"C:\\c\\d.wex\\Q (VERSION:v)//a",
             L"C:\\conns\\roads.wms\\X/Layers/Roads/Streets",
             L"C:\\conns\\elev.wcs\\Terrain\\DEM",
             L"a.MapServer\\b.MapServer",
             L"Quillon Services\\Transport\\Roads.MapServer",
         })
        seeds.Add(Text::Utf16, text);
    seeds.Words(Text::Utf16, {L".rud", L".wex", L".wcs", L".wms", L".wmts", L"(", L":", L")", L"Layers/",
                              L"GPServer", L"MapServer", L"HISTORICAL_TIMESTAMP", L"URL=", L"\\", L"/"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::wstring> texts = fuzztarget::Utf16Texts(data, size);
    const std::wstring& path = texts.front();

    kavo::ServerConnectionPath server;
    // A connection text may leave both parts empty. Any other path that was split must give a
    // service path or a connection file.
    if (kavo::SplitServerConnectionPath(path, server) && !server.isConnection)
        FUZZ_CHECK(!server.servicePath.empty() || !server.connectionFile.empty());

    kavo::GeodataServicePath geodata;
    if (kavo::SplitGeodataServicePath(path, geodata) && !geodata.connectionFile.empty()) {
        FUZZ_CHECK(kavo::EndsWithNoCase(geodata.connectionFile, L".wex"));
        // Strictly longer: a path that is nothing but the .wex file leaves no service to name, so
        // it must not be returned as its own connection file.
        FUZZ_CHECK(path.size() > geodata.connectionFile.size());
    }

    for (const wchar_t* extension : {L".wcs", L".wms", L".wmts"}) {
        std::wstring file, layer;
        (void)kavo::FindServiceConnectionFile(path, extension, file, layer);
        // Checked whether or not a file was found, as the layer can be no longer than the path it
        // is taken from.
        FUZZ_CHECK(layer.size() <= path.size());
    }

    // Without a "/" the whole path is the name. With one, at least the slash is dropped, so a
    // 12-character "Layers/Roads" can give 11 characters at most.
    const std::wstring name = kavo::LayerNameOf(path);
    if (path.find(L'/') == std::wstring::npos)
        FUZZ_CHECK(name == path);
    else
        FUZZ_CHECK(name.size() < path.size());

    // One arm is a stored string and the other a temporary, so the result is a copy, which the
    // reference keeps alive to the end of the function.
    const std::wstring& extension = texts.size() > 1 ? texts[1] : std::wstring(L".MapServer");
    // Tested one way only: a plain suffix match need not count as an extension.
    if (kavo::EndsWithExtension(path, extension))
        FUZZ_CHECK(kavo::EndsWithNoCase(path, extension));
    (void)kavo::EndsWithServiceExtension(path);
    return 0;
}
