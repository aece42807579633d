// Doubles for deleting and renaming the data of values: a value that is a
// data element with the marker faces a test gives it, a dataset name that
// opens a dataset double, and a utilities object that records the calls
// the deletion and the renaming make of it.
#pragma once

#include "dataelements/DEUtilitiesFixture.h"
#include "support/GeoTiff.h"

#include "com/PlatformObject.h"
#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "server/Unknown.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kavo::testing {

// A value whose text, name and folder are given; it answers the marker
// faces (IDEFile, IDESideFiles, IDELocator) listed, and hands out the full
// name given (none: S_FALSE).
struct ValueParts {
    std::wstring text = {};
    std::wstring name = {};
    std::wstring folder = {};
    ComPtr<IName> fullName = {};
    std::vector<IID> markers = {};
    // Whether the value also answers IDataset (its name, its full name).
    bool dataset = false;
};
ComPtr<IGPValue> ValueOf(ValueParts parts);

// A dataset whose deletions and renames answer the statuses given in turn
// (the last one again when they run out), each counted; it keeps the name a
// rename gives unless told which name the platform chooses.
struct DatasetParts {
    std::wstring name = {};
    LONG type = 5;
    ComPtr<IWorkspace> workspace = {};
    std::vector<HRESULT> deletions = {S_OK};
    std::vector<HRESULT> renames = {S_OK};
    std::wstring chosenName = {};
    bool reportsRenames = false;
    // The dataset name's workspace name (none: E_NOTIMPL).
    ComPtr<IWorkspaceName> workspaceName = {};
};
struct DatasetLog {
    int deletions = 0;
    std::vector<std::wstring> renames;
};
// A dataset name (IName, IDatasetName) that opens a dataset of those parts;
// the log tells what was done to it.
ComPtr<IName> DatasetNameOf(DatasetParts parts, std::shared_ptr<DatasetLog> log);

// A workspace whose dataset names of type 22 are groups, each holding
// datasets of the names given.
ComPtr<IWorkspace> WorkspaceWithGroups(std::vector<std::vector<std::wstring>> groups);

// The calls made of the recording utilities object, in order, with their
// arguments ("put_DataLayerOption -1", "DisconnectDataLayerEx -1 0 -1 -1",
// "MessageRequest16 100 3631 C:\t\x.pyt", ...).
struct UtilitiesRecord {
    std::vector<std::string> calls;
    bool editSession = false;
    // The layers the disconnection reports (0: none, no array).
    int disconnectedLayers = 0;
    // The endings of the paths whose display lookups succeed.
    std::vector<std::wstring> shownLayers;
    std::vector<std::wstring> shownTables;
};
UtilitiesRecord& Recorded();

class RecordingUtilities final : public Unknown,
                                 public IGPUtilities4Defaults,
                                 public IGPUtilitiesUIDefaults,
                                 public IGPUtilitiesImplDefaults,
                                 public IGPMessageManagerDefaults {
    KAVO_INTERFACES(RecordingUtilities, IGPUtilities4, IGPUtilitiesUI, IGPUtilitiesImpl, IGPMessageManager)
    KAVO_IDENTITY(&CLSID_GPUtilities, L"GPUtilities")
public:
    explicit RecordingUtilities(IUnknown* outer) : Unknown(outer) {}
    HRESULT get_EditSessionFlag(VARIANT_BOOL* flag) override;
    HRESULT put_DataLayerOption(VARIANT_BOOL option) override;
    HRESULT DisconnectWorkspace(IUnknown* object) override;
    HRESULT DisconnectDataLayerEx(IUnknown* data, VARIANT_BOOL a, VARIANT_BOOL b, VARIANT_BOOL c, VARIANT_BOOL d,
                                  LONG* hint, IArray** definitions, IStringArray** mapPaths) override;
    HRESULT ReleaseDataLayer(IUnknown* data, VARIANT_BOOL a, VARIANT_BOOL b, LONG code, IArray* definitions,
                             IStringArray* mapPaths) override;
    HRESULT GetLayerDisplayInfo(BSTR name, IUnknown** object, IGPLayer** layer) override;
    HRESULT GetTableDisplayInfo(BSTR name, IDataset** member, IUnknown** tableView) override;
    HRESULT GetLocatorFromPath(IUnknown* container, BSTR path, IUnknown** locator) override;
    HRESULT ForwardLocatorList(IArray* list, VARIANT_BOOL flag) override;
    HRESULT MessageRequest16(LONG type, LONG code, BSTR text) override;

private:
    ~RecordingUtilities() override = default;
};

// A file of the text, its folders made first.
void Touch(const std::filesystem::path& path, const char* text = "x");
// The names in a folder (not below it).
std::set<std::string> FilesIn(const std::filesystem::path& folder);

// The data element utilities of a fresh object over the platform's
// workspace factories, in a folder of the test's own, with the recorded
// calls emptied.
class DataOperationsTest : public DEUtilitiesTest {
protected:
    DataOperationsTest();
    ~DataOperationsTest() override;

    DEUtilities* object() const { return Object(impl_.get()); }
    std::wstring In(const std::string& name) const { return (folder_.path() / name).wstring(); }
    // The platform's element of a path, as a tool's value holds it.
    ComPtr<IGPValue> Element(const std::wstring& path);

    ScopedFolder folder_;
    ComPtr<IDEUtilitiesImpl> impl_;
    ComPtr<IDEUtilities> face_;
};

} // namespace kavo::testing
