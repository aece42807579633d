// The data elements of server connections and of their services, created by
// class identifier. Each answers IDataElement (name, catalog path,
// children, the three retrieval marks; its type text is the class's
// "DE..." name), a service element also IDEService and its own face. They
// keep what they are given and reach no server.
//
// Slots (0-2 are IUnknown's):
//
// | interface            | slot  | operation                                   |
// |----------------------|-------|---------------------------------------------|
// | IDEService           | 3-6   | get/put_ServiceType, get/put_URL            |
// | IDEServiceRaster     | 3-8   | get/putref_RasterExtent, get/putref_Raster- |
// |                      |       | SpatialReference, get/put_BandCount         |
// | IDEImageServer       | 9-12  | get/put_Description, get/put_ClientXADef    |
// | IDEWMSServer         | 9-10  | get/putref_FullName                         |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IName;

inline constexpr CLSID CLSID_DEServerConnection = MakeGuid("{887D4940-9343-42A3-8C8F-5C41D4DCFAFD}");
inline constexpr CLSID CLSID_DEMapServer = MakeGuid("{69D74387-7684-458E-84A3-BD9E013669C0}");
inline constexpr CLSID CLSID_DEImageServer = MakeGuid("{2DA8815F-1C55-4791-BA69-7856AF60F995}");
inline constexpr CLSID CLSID_DEGPServer = MakeGuid("{A8177ADA-390D-420C-A433-EE67DD2E8638}");
inline constexpr CLSID CLSID_DEGlobeServer = MakeGuid("{9ADF8E53-B3FC-4348-B0C1-27BF1A5F5F39}");
inline constexpr CLSID CLSID_DEGeodataServer = MakeGuid("{D6E941E4-9EF4-438D-AE31-2FB082A2814D}");
inline constexpr CLSID CLSID_DEGeocodeServer = MakeGuid("{69175164-88EB-446D-8291-AAF0ACA3E9D8}");
inline constexpr CLSID CLSID_DEGeometryServer = MakeGuid("{1388334D-11A5-4BC0-8C5E-77F8123DA43B}");
inline constexpr CLSID CLSID_DEWCSServer = MakeGuid("{54E1883E-3F44-4FC7-B588-A299B68CA9D4}");
inline constexpr CLSID CLSID_DEWMSServer = MakeGuid("{0957B24F-209D-4372-B29B-61A708249CA7}");
inline constexpr CLSID CLSID_DEWMTSServer = MakeGuid("{60E73DCC-592E-4A32-81DE-5F9C7F1F2C3D}");

struct IDEService : IUnknown {
    static constexpr IID iid = MakeGuid("{97FCF277-10A5-4DCD-B098-8A3934A258A1}");
    virtual HRESULT get_ServiceType(BSTR* type) = 0;
    virtual HRESULT put_ServiceType(BSTR type) = 0;
    virtual HRESULT get_URL(BSTR* url) = 0;
    virtual HRESULT put_URL(BSTR url) = 0;

protected:
    ~IDEService() = default;
};

// An element that names a service by its address (slot 5); none of the
// platform's elements answers it, hosts' elements may.
struct IDEServiceAddress : IUnknown {
    static constexpr IID iid = MakeGuid("{668AFA47-33F8-4902-9737-72F01C5FC6C4}");
    VELTRAXIS_RESERVED_SLOT(ServiceAddress3)
    VELTRAXIS_RESERVED_SLOT(ServiceAddress4)
    virtual HRESULT get_ServiceURL(BSTR* url) = 0;

protected:
    ~IDEServiceAddress() = default;
};

// What the raster services' own faces begin with: the two objects of the
// service's raster information and its band count.
struct IDEServiceRaster : IUnknown {
    static constexpr IID iid = MakeGuid("{EA40C3CC-A8E2-5CB2-8E46-37D4965482CC}");
    virtual HRESULT get_RasterExtent(IUnknown** extent) = 0;
    virtual HRESULT putref_RasterExtent(IUnknown* extent) = 0;
    virtual HRESULT get_RasterSpatialReference(IUnknown** spatialReference) = 0;
    virtual HRESULT putref_RasterSpatialReference(IUnknown* spatialReference) = 0;
    virtual HRESULT get_BandCount(LONG* count) = 0;
    virtual HRESULT put_BandCount(LONG count) = 0;

protected:
    ~IDEServiceRaster() = default;
};

struct IDEImageServer : IDEServiceRaster {
    static constexpr IID iid = MakeGuid("{9B872FB3-190A-400F-ADBC-759712F27C39}");
    virtual HRESULT get_Description(BSTR* text) = 0;
    virtual HRESULT put_Description(BSTR text) = 0;
    virtual HRESULT get_ClientXADef(BSTR* text) = 0;
    virtual HRESULT put_ClientXADef(BSTR text) = 0;

protected:
    ~IDEImageServer() = default;
};

struct IDEWMSServer : IDEServiceRaster {
    static constexpr IID iid = MakeGuid("{6B0B1818-47D6-4551-BA69-6F595DF5EC81}");
    virtual HRESULT get_FullName(IName** name) = 0;
    virtual HRESULT putref_FullName(IName* name) = 0;

protected:
    ~IDEWMSServer() = default;
};

struct IDEWCSServer : IDEServiceRaster {
    static constexpr IID iid = MakeGuid("{DB9431B1-B871-44D0-A8B9-8AA0E07DBC0D}");

protected:
    ~IDEWCSServer() = default;
};

struct IDEWMTSServer : IDEServiceRaster {
    static constexpr IID iid = MakeGuid("{04C13776-E231-4526-ADB0-3FE0A12F8416}");

protected:
    ~IDEWMTSServer() = default;
};

// The own faces of the other service elements, only asked for.
VELTRAXIS_MARKER_INTERFACE(IDEMapServer, "{1EA10704-31F3-4106-B8CA-CD30773FBD13}")
VELTRAXIS_MARKER_INTERFACE(IDEGPServer, "{10612C92-49BE-43B1-907D-81661A62DCB6}")
VELTRAXIS_MARKER_INTERFACE(IDEGlobeServer, "{37F862C8-BD6C-4840-A0E9-5F0B5CAADBBD}")
VELTRAXIS_MARKER_INTERFACE(IDEGeodataServer, "{D8DE3B6C-8231-43CA-A442-D6536B755B3F}")
VELTRAXIS_MARKER_INTERFACE(IDEGeocodeServer, "{A64C8513-8459-5C13-872E-FA4CB8D0EC48}")
VELTRAXIS_MARKER_INTERFACE(IDEGeometryServer, "{3E76F203-D78F-556B-8E20-23E9B61A6F61}")
