// Any text through the data element of a path, the elements of a path and
// the parsing of a catalog path, with the real workspace factories in an
// empty working folder: no crash, no leak, nothing written there, no
// element handed out with a failure, and a built element's catalog path
// builds again. Paths that leave the folder are not tried.
#include "FuzzTarget.h"
#include "ScratchFolder.h"

#include "dataelements/DEUtilities.h"

#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"

#include <cstdint>
#include <string>

namespace {

struct Scratch {
    Scratch() : folder("data-element-build-fuzz")
    {
        FUZZ_CHECK(StorefoundRegisterClasses() == S_OK);
        object = new kavo::DEUtilities(nullptr);
        FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_DERetrievalOptions, options)));
        options->put_ExpandLevel(2);
        options->put_RetrieveFullProperties(VARIANT_TRUE);
    }
    ~Scratch()
    {
        options.reset();
        object->Release();
        StorefoundUnregisterClasses();
    }
    fuzztarget::ScratchFolder folder;
    kavo::DEUtilities* object;
    ComPtr<IDEBrowseOptions> options;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

} // namespace

// Paths of every road the builder takes: files of data and text
// extensions, workspace members, folders, layer files, in-memory and
// service texts, document-model texts, blanks and mixed separators.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* path :
         {L"C:\\d\\roads.shp", L"d/t.csv", L"n.txt", L"dem.tif", L"city.gpkg\\parcels", L"x.gdb\\fds\\fc",
          L"b.xlsx\\Sheet1$", L"m.lyrx", L"memory\\t", L".", L"/", L"https://h/a/rest/services/s/FeatureServer",
          L"https://h/kg/KnowledgeGraphServer/item", L"CIMDATA=<x/>", L"CIMWKSP=", L"a.parquet", L"info\\arc.dir"})
        seeds.Add(Text::Utf16, path);
    seeds.Words(Text::Utf16, {L"\\", L"/", L".gdb", L".gpkg", L".shp", L".txt", L".lyrx", L".tif", L"memory",
                              L"https://", L"FeatureServer", L"ImageServer", L".parquet", L"CIMDATA=", L"CIMWKSP="});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    std::wstring text;
    for (std::size_t at = 0; at + 1 < size; at += 2)
        text.push_back(static_cast<wchar_t>(data[at] | (data[at + 1] << 8)));
    if (!fuzztarget::StaysInside(text))
        return 0;
    kavo::DEUtilities* object = scratch.object;
    BString path(text);

    ComPtr<IDataElement> element;
    const HRESULT made = object->MakeDataElement(path.get(), scratch.options.get(), nullptr, element.put());
    FUZZ_CHECK(SUCCEEDED(made) || !element);
    if (element) {
        BString built;
        FUZZ_CHECK(SUCCEEDED(element->get_CatalogPath(built.put())));
        ComPtr<IDataElement> again;
        if (!built.empty())
            object->MakeDataElement(built.get(), nullptr, nullptr, again.put());
    }
    ComPtr<IArray> elements;
    const HRESULT listed = object->GetDataElementFromPathEx(path.get(), nullptr, elements.put());
    FUZZ_CHECK(SUCCEEDED(listed) || !elements);
    ComPtr<IUnknown> parsed;
    const HRESULT parsedStatus = object->ParseCatalogPath(path.get(), nullptr, nullptr, parsed.put());
    FUZZ_CHECK(SUCCEEDED(parsedStatus) || !parsed);
    // Option E is back after every call.
    VARIANT_BOOL optionE = VARIANT_FALSE;
    object->get_OptionE(&optionE);
    FUZZ_CHECK(optionE == VARIANT_TRUE);
    FUZZ_CHECK(scratch.folder.IsEmpty());
    object->ClearDatasetCache(200);
    object->ClearDatasetCache(-200);
    object->ResetCaches(1);
    return 0;
}
