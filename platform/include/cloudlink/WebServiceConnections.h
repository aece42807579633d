// Web coverage, map and tile service connections, read from their
// connection files without connecting. A connection file is a service
// description XML (root <WCS_GDAL>, <GDAL_WMS> or <GDAL_WMTS>; UTF-8, at
// most kMaxConnectionFileBytes, no document type or entity declarations),
// read here with the property tree and never handed to GDAL:
//
//   - the service's address: <ServiceURL> (coverages, map services) or
//     <GetCapabilitiesUrl> (tile services), else <Service><ServerUrl>;
//   - a coverage service's container name <Title> (else "Coverages") and
//     its coverages: every <CoverageName>, and <Coverage name="..."
//     enabled="false"/> entries (an entry whose enabled is "false" is
//     listed but not usable);
//   - a tile service's layers: <Layer title="Streets">streets_id</Layer>
//     (the identifier is the text, the title the attribute, else the text);
//   - the raster size and projection: <DataWindow> with <SizeX>, <SizeY>
//     and optionally <UpperLeftX>, <UpperLeftY>, <LowerRightX>,
//     <LowerRightY>; <Projection> (EPSG:n or WKT); <BandsCount>. A file
//     that declares no size has no raster information.
//
// Slots (0-2 are IUnknown's):
//
// | interface                | slot | operation                                  |
// |--------------------------|------|--------------------------------------------|
// | IWCSConnectionMaker      | 4    | MakeConnectionName (file, out object)      |
// | IWMSConnectionMaker      | 4    | MakeConnectionName (file, out URL, object) |
// | IWMTSConnectionMaker     | 5    | MakeConnectionName (file, out URL, object) |
// | IWebConnectionName       | 3-4  | put/get_ConnectionProperties               |
// | IWMSConnectionName,      | 3-4  | the same                                   |
// | IWMTSConnectionName      |      |                                            |
// | ICoverageConnection      | 3-4  | the same; 6 get_FileProperties ("Path",    |
// |                          |      | the connection file); 7 GetCoverages       |
// | ICoverageName            | 4    | get_CoverageName; 5                        |
// |                          |      | get_CoverageConnectionName                 |
// | ICoverageContainer       | 5    | get_Name; 15 get_Count; 16 get_Entry       |
// | ICoverageEntry           | 3    | get_Title (the name here); 4 get_Name (the |
// |                          |      | identifier); 8 get_FullName                |
// | IMapServiceConnection    |      | marker of an opened map service name       |
// | ICoverageEntryState      | 12   | get_Usable                                 |
// | ITileConnection          | 7    | get_LayerCount; 8 get_Layer                |
// | ITileLayerEntry          | 3-4  | get_Identifier, get_Title                  |
// | IRasterServiceOpener     | 3    | OpenCoverage (name, out)                   |
// | IMapServiceRasterOpener  | 5    | OpenMapService (name, flags, props, out)   |
// | IMapServiceRasterOpener  | 6    | OpenServerObject (address, kind, 0, out)   |
// | ITileServiceRasterOpener | 8    | OpenTileService (name, flags, flags, out)  |
// | IImageServiceOpener      | 5    | OpenImageService (address, out)            |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

#include <string_view>

struct IName;
struct IPropertySet;

inline constexpr CLSID CLSID_WCSConnectionMaker = MakeGuid("{ED030E3A-BA11-4047-9B36-0FA11E513DCD}");
inline constexpr CLSID CLSID_WMSConnectionMaker = MakeGuid("{F7C34345-87CE-4AB5-9CA8-2012D7241075}");
inline constexpr CLSID CLSID_WMTSConnectionMaker = MakeGuid("{5DC87020-5300-4B06-B6FB-915CECF9D893}");
// Map and tile service connection names made by class identifier: they
// describe no file, and their connection properties (IWMSConnectionName,
// IWMTSConnectionName slot 3) are all they hold; their name string is the
// properties' "URL".
inline constexpr CLSID CLSID_WMSConnectionName = MakeGuid("{98B0E997-F21D-4195-8E06-F9CD2AD97165}");
inline constexpr CLSID CLSID_WMTSConnectionName = MakeGuid("{93B061BB-DB92-4E90-9927-48C031B33FE8}");
inline constexpr CLSID CLSID_RasterServiceOpener = MakeGuid("{600C0168-7484-4741-81AB-8A716990EFDB}");

// Each maker gives S_FALSE and no object for a file of another kind.
struct IWCSConnectionMaker : IUnknown {
    static constexpr IID iid = MakeGuid("{088E4940-0FF6-4E56-920E-FDD03F8EFD90}");
    VELTRAXIS_RESERVED_SLOT(WCSConnectionMaker3)
    virtual HRESULT MakeConnectionName(BSTR file, IUnknown** object) = 0;

protected:
    ~IWCSConnectionMaker() = default;
};

struct IWMSConnectionMaker : IUnknown {
    static constexpr IID iid = MakeGuid("{4BE4BC09-D1BF-4087-B9D8-47EBD52D3AFC}");
    VELTRAXIS_RESERVED_SLOT(WMSConnectionMaker3)
    virtual HRESULT MakeConnectionName(BSTR file, BSTR* url, IUnknown** object) = 0;

protected:
    ~IWMSConnectionMaker() = default;
};

struct IWMTSConnectionMaker : IUnknown {
    static constexpr IID iid = MakeGuid("{66DE7251-725B-492B-85B0-4DF524795914}");
    VELTRAXIS_RESERVED_SLOT(WMTSConnectionMaker3)
    VELTRAXIS_RESERVED_SLOT(WMTSConnectionMaker4)
    virtual HRESULT MakeConnectionName(BSTR file, BSTR* url, IUnknown** object) = 0;

protected:
    ~IWMTSConnectionMaker() = default;
};

// The connection properties of a web service connection name: "URL", the
// "ConnectionFile", and for map and tile services "LAYERNAME".
struct IWebConnectionName : IUnknown {
    static constexpr IID iid = MakeGuid("{D8F5B156-8199-59FF-AB0F-48A9281ADCC8}");
    virtual HRESULT put_ConnectionProperties(IPropertySet* properties) = 0;
    // A copy of the properties.
    virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;

protected:
    ~IWebConnectionName() = default;
};

struct IWMSConnectionName : IWebConnectionName {
    static constexpr IID iid = MakeGuid("{07C8FD52-5D97-4B1F-A6BF-4973C9BB4117}");

protected:
    ~IWMSConnectionName() = default;
};

struct IWMTSConnectionName : IWebConnectionName {
    static constexpr IID iid = MakeGuid("{0A014545-E32C-43C2-AA97-243F43294492}");

protected:
    ~IWMTSConnectionName() = default;
};

struct ICoverageEntry;

struct ICoverageContainer : IUnknown {
    static constexpr IID iid = MakeGuid("{E19A5310-486C-4D32-8D44-93696D6804D4}");
    VELTRAXIS_RESERVED_SLOT(CoverageContainer3)
    VELTRAXIS_RESERVED_SLOT(CoverageContainer4)
    virtual HRESULT get_Name(BSTR* name) = 0; // 5
    VELTRAXIS_RESERVED_SLOTS(CoverageContainer, 6, 7, 8, 9, 10, 11, 12, 13, 14)
    virtual HRESULT get_Count(LONG* count) = 0;                      // 15
    virtual HRESULT get_Entry(LONG index, ICoverageEntry** entry) = 0; // 16

protected:
    ~ICoverageContainer() = default;
};

struct ICoverageConnection : IWebConnectionName {
    static constexpr IID iid = MakeGuid("{E1A24FDE-E0CB-4C17-BDC0-B5520DF063CB}");
    VELTRAXIS_RESERVED_SLOT(CoverageConnection5)
    // The connection file's properties: "Path", the file.
    virtual HRESULT get_FileProperties(IPropertySet** properties) = 0;            // 6
    virtual HRESULT GetCoverages(LONG flags, ICoverageContainer** coverages) = 0; // 7

protected:
    ~ICoverageConnection() = default;
};

struct ICoverageName : IUnknown {
    static constexpr IID iid = MakeGuid("{CB717BF3-F1EC-4BEB-A6C8-EC80A11E9010}");
    VELTRAXIS_RESERVED_SLOT(CoverageName3)
    virtual HRESULT get_CoverageName(BSTR* name) = 0; // 4
    // The name of the coverage service's connection.
    virtual HRESULT get_CoverageConnectionName(IName** name) = 0; // 5

protected:
    ~ICoverageName() = default;
};

struct ICoverageEntry : IUnknown {
    static constexpr IID iid = MakeGuid("{3102151E-39CA-5A31-8A8E-7D9BC4F5EC6E}");
    virtual HRESULT get_Title(BSTR* title) = 0; // 3
    virtual HRESULT get_Name(BSTR* name) = 0;   // 4
    VELTRAXIS_RESERVED_SLOTS(CoverageEntry, 5, 6, 7)
    // The coverage's name object (ICoverageName, IName).
    virtual HRESULT get_FullName(IName** name) = 0; // 8

protected:
    ~ICoverageEntry() = default;
};

struct ICoverageEntryState : IUnknown {
    static constexpr IID iid = MakeGuid("{25A18BA9-FD65-4F7B-B957-5B30CD8BF739}");
    VELTRAXIS_RESERVED_SLOTS(CoverageEntryState, 3, 4, 5, 6, 7, 8, 9, 10, 11)
    virtual HRESULT get_Usable(VARIANT_BOOL* usable) = 0; // 12

protected:
    ~ICoverageEntryState() = default;
};

// What a map service's connection name opens to; only asked for.
VELTRAXIS_MARKER_INTERFACE(IMapServiceConnection, "{DE0E6EBF-8ABF-4700-B9F5-B097E14C0E51}")

struct ITileLayerEntry : IUnknown {
    static constexpr IID iid = MakeGuid("{AC612B1A-E7C6-5214-BDB4-3816136C5410}");
    virtual HRESULT get_Identifier(BSTR* identifier) = 0; // 3
    virtual HRESULT get_Title(BSTR* title) = 0;           // 4

protected:
    ~ITileLayerEntry() = default;
};

// An opened tile service connection.
struct ITileConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{B5543B2A-65EF-410C-9819-80ED5BD7E669}");
    VELTRAXIS_RESERVED_SLOTS(TileConnection, 3, 4, 5, 6)
    virtual HRESULT get_LayerCount(LONG* count) = 0;                     // 7
    virtual HRESULT get_Layer(LONG index, ITileLayerEntry** layer) = 0; // 8

protected:
    ~ITileConnection() = default;
};

// The raster opening object. Each opening gives an object that answers
// IRasterInfoHolder (cloudlink/RasterServiceInfo.h), whose information
// answers the band collection (its count) and the raster properties (the
// extent and spatial reference); E_FAIL for a service whose connection
// file declares no raster size.
struct IRasterServiceOpener : IUnknown {
    static constexpr IID iid = MakeGuid("{57326724-E6CA-4162-9DE3-11510201CC30}");
    virtual HRESULT OpenCoverage(IName* name, IUnknown** raster) = 0; // 3

protected:
    ~IRasterServiceOpener() = default;
};

struct IMapServiceRasterOpener : IUnknown {
    static constexpr IID iid = MakeGuid("{6EE84CB4-696C-4CBA-B544-5A153E1A20EB}");
    VELTRAXIS_RESERVED_SLOT(MapServiceRasterOpener3)
    VELTRAXIS_RESERVED_SLOT(MapServiceRasterOpener4)
    virtual HRESULT OpenMapService(IName* name, LONG flags, IPropertySet* size, IUnknown** raster) = 0; // 5
    // The service object of a map service address, of a kind ("Map
    // Service"): it would connect, so the platform's opener refuses it.
    virtual HRESULT OpenServerObject(BSTR address, BSTR kind, LONG flags, IUnknown** object) = 0; // 6

protected:
    ~IMapServiceRasterOpener() = default;
};

struct ITileServiceRasterOpener : IUnknown {
    static constexpr IID iid = MakeGuid("{79E3B0DD-8FA2-4702-8B2F-B765ABB67B83}");
    VELTRAXIS_RESERVED_SLOTS(TileServiceRasterOpener, 3, 4, 5, 6, 7)
    virtual HRESULT OpenTileService(IName* name, LONG flags, LONG level, IUnknown** raster) = 0; // 8

protected:
    ~ITileServiceRasterOpener() = default;
};

// The image service object of an image service address; it answers
// IDataElementImpl. It would connect: no class is registered for it, so
// only a test's double opens one.
inline constexpr CLSID CLSID_ImageServiceOpener = MakeGuid("{B54D5E59-E188-4269-9CC8-CF1A2CB002C4}");

struct IImageServiceOpener : IUnknown {
    static constexpr IID iid = MakeGuid("{1DB808E0-A7DD-4001-A509-3A1681EFF7FF}");
    VELTRAXIS_RESERVED_SLOT(ImageServiceOpener3)
    VELTRAXIS_RESERVED_SLOT(ImageServiceOpener4)
    virtual HRESULT OpenImageService(BSTR address, IUnknown** object) = 0; // 5

protected:
    ~IImageServiceOpener() = default;
};

namespace cloudlink {

// The kind of service description the bytes hold: 1 coverage, 2 map, 3
// tile, 0 none (no such XML, or a declaration in it).
int WebServiceKindOf(std::string_view bytes) noexcept;

} // namespace cloudlink
