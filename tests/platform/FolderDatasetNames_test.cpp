// The datasets a folder workspace lists: its tables by extension without
// regard to case, a dBASE table beside its shapefile not twice, and no
// side files or folders.
#include "com/activation.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using kavo::testing::ScopedFolder;

// Opens the folder through the given factory and collects the names in the order they are listed.
// A folder that does not open marks the test as failed and gives an empty list, so the caller
// needs no check of its own.
std::vector<std::wstring> ListedNames(const CLSID& factoryClass, const std::filesystem::path& folder)
{
    std::vector<std::wstring> names;
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> workspace;
    if (FAILED(OxCreateInstance(factoryClass, factory)) || !factory ||
        FAILED(factory->OpenFromFile(BString(folder.wstring()).get(), 0, workspace.put())) || !workspace) {
        ADD_FAILURE() << "the folder does not open";
        return names;
    }
    ComPtr<IEnumDatasetName> datasets;
    EXPECT_EQ(S_OK, workspace->get_DatasetNames(kavoDTAny, datasets.put()));
    // Ends at the first answer other than S_OK or at a null name. datasets is tested too, because
    // a failure to get it does not stop the function.
    for (ComPtr<IDatasetName> name; datasets && datasets->Next(name.put()) == S_OK && name;) {
        BString text;
        name->get_Name(text.put());
        names.push_back(text.str());
    }
    return names;
}

TEST(FolderDatasetNames, ListsTablesByExtensionWithoutRegardToCase)
{
    struct Case {
        const char* label;
        CLSID factory;
        std::vector<std::string> files;
        std::vector<std::wstring> listed;
    };
    // "Wells.dbf" belongs to "Wells.shp" and is left out, while "Parcels.Dbf" has no shapefile
    // beside it and is listed itself. ".shp" has no name before its extension, and "e.csv.bak"
    // counts by its last extension.
    const Case cases[] = {
        {"shapefiles", CLSID_ShapefileWorkspaceFactory,
         {"Wells.shp", "Wells.dbf", "Wells.shx", "Roads.SHP", "Parcels.Dbf", "notes.txt", ".shp", "a00000001.gdbtable"},
         {L"Parcels.Dbf", L"Roads.SHP", L"Wells.shp"}},
        {"text files", CLSID_TextFileWorkspaceFactory,
         {"a.CSV", "b.Txt", "c.tab", "d.shp", "e.csv.bak", "f"},
         {L"a.CSV", L"b.Txt", L"c.tab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedFolder folder;
        for (const std::string& file : c.files)
            std::ofstream(folder.path() / file) << "x";
        // Carries a table's extension but is a folder, so it must stay out of the list.
        std::filesystem::create_directory(folder.path() / "inner.shp");
        // Comparing the lists also checks the order: Wells, Roads and Parcels are created in that
        // order but listed by name.
        EXPECT_EQ(c.listed, ListedNames(c.factory, folder.path()));
    }
}

} // namespace
