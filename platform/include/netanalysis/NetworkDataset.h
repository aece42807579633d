// The network analysis libraries' network dataset element, its travel
// modes, the connector that opens a network data service and the check that
// tells one from other addresses, as the network types ask for them.
//
// A network on disk is a folder GDAL's GNMFile driver opens; its travel
// modes are the rows of its layer "travel_modes" (the text fields "name"
// and "units", the units one of "time", "distance" or "other"). A network
// data service describes itself at "<address>?f=json":
//
//   {"networkDataset": {"name": "...", "travelModes": [{"name": "...", "units": "time"}, ...]}}
//
// reached through the downloads (toolrunner/Download.h) only.
#pragma once

#include "com/types.h"
#include "com/unknown.h"

#include <string>
#include <string_view>
#include <vector>

struct IArray;
struct IDataElement;

// The travel modes' units (the units domain type of a mode).
inline constexpr LONG kavoNetworkTravelModeUnitsDomainTypeOther = 0;
inline constexpr LONG kavoNetworkTravelModeUnitsDomainTypeTime = 1;
inline constexpr LONG kavoNetworkTravelModeUnitsDomainTypeDistance = 2;

// A network dataset data element: its travel modes, a new list of new
// travel mode objects (ITravelMode, IGPValue, IClone) at each call.
struct IDENetworkDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{71E4AA21-1957-4224-B505-984C189AA520}");
    virtual HRESULT get_TravelModes(IArray** modes) = 0;

protected:
    ~IDENetworkDataset() = default;
};

// The data type of network dataset elements; only asked for.
struct IDENetworkDatasetType : IUnknown {
    static constexpr IID iid = MakeGuid("{5C83A1A5-382E-4F2B-A59E-F8C645FBF36B}");

protected:
    ~IDENetworkDatasetType() = default;
};

// Set when the element stands for a network data service named by address.
struct IDENetworkServiceFlag : IUnknown {
    static constexpr IID iid = MakeGuid("{F511706E-DC11-49EA-B6E4-A95BE4AA8188}");
    virtual HRESULT get_IsService(VARIANT_BOOL* isService) = 0;
    virtual HRESULT put_IsService(VARIANT_BOOL isService) = 0;

protected:
    ~IDENetworkServiceFlag() = default;
};

struct ITravelMode : IUnknown {
    static constexpr IID iid = MakeGuid("{CC5A89D8-01F3-4E50-8C4F-690B6511536C}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_UnitsDomainType(LONG* units) = 0;

protected:
    ~ITravelMode() = default;
};

// Connect: the service's description, read into a connection object; its
// failure gives the reason as error text. GetDataElement: a network dataset
// element of a connection, with the service flag set.
struct INetworkSourceConnector : IUnknown {
    static constexpr IID iid = MakeGuid("{00F6A61B-B6EA-4211-8E67-8ADF858F1234}");
    virtual HRESULT Connect(BSTR address, LONG reserved1, LONG reserved2, BSTR* errorText, IUnknown** connection) = 0;
    virtual HRESULT GetDataElement(IUnknown* connection, IDataElement** element) = 0;

protected:
    ~INetworkSourceConnector() = default;
};

// Whether the address names a network data service: its description reads.
struct INetworkServiceCheck : IUnknown {
    static constexpr IID iid = MakeGuid("{34DCDBC7-DCA5-43D4-BC28-D532446B9141}");
    virtual HRESULT IsNetworkService(LONG reserved1, BSTR address, LONG reserved2, VARIANT_BOOL* isService) = 0;

protected:
    ~INetworkServiceCheck() = default;
};

inline constexpr CLSID CLSID_DENetworkDataset = MakeGuid("{FF8808B7-E50C-45FE-84EA-1C061D7431F6}");
// The data type of network dataset elements (dataset type code 19).
inline constexpr CLSID CLSID_DENetworkDatasetType = MakeGuid("{4B24F738-C123-43E6-8DD9-CBF057F10AD0}");
inline constexpr CLSID CLSID_TravelMode = MakeGuid("{BD9DE588-37B0-5F7A-9B55-5B2C56845A89}");
inline constexpr CLSID CLSID_NetworkSourceConnector = MakeGuid("{7D01696C-1FC9-4F6D-9F75-16033A7A69A4}");
inline constexpr CLSID CLSID_NetworkServiceCheck = MakeGuid("{3FA5A2BB-38E0-4446-934B-75E03E8C14A6}");

namespace netanalysis {

// The most modes a network or a description may list, and the longest name.
inline constexpr std::size_t kMaxTravelModes = 1024;
inline constexpr std::size_t kMaxTravelModeName = 1024;

struct TravelModeEntry {
    std::wstring name;
    LONG units = kavoNetworkTravelModeUnitsDomainTypeOther;
};

// The units of a word ("time", "distance", anything else other), and back.
LONG UnitsOfWord(std::string_view word) noexcept;
const wchar_t* WordOfUnits(LONG units) noexcept;

// A new network dataset element for the network folder at the path (local
// paths only), filled with its name, catalog path, extent, spatial
// reference and travel modes. E_INVALIDARG for a path of no network, the
// path rule's refusals as they are.
HRESULT OpenNetworkFolder(std::wstring_view path, IDataElement** element);

// Whether a folder holds a network GDAL's GNMFile driver would open.
bool IsNetworkFolder(std::wstring_view path) noexcept;

// The service description's name and modes; E_INVALIDARG for a text that
// is not one, or that lists too many modes or too long a name.
HRESULT ReadServiceDescription(std::string_view json, std::wstring& name, std::vector<TravelModeEntry>& modes);

// A new network dataset element of a service: the address as catalog path,
// the service flag set.
HRESULT NewServiceElement(std::wstring_view address, std::wstring name, std::vector<TravelModeEntry> modes,
                          IDataElement** element);

} // namespace netanalysis
