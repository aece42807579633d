// The geodata server object: a geodata service read from its ".wex"
// connection file, without connecting. The file names a local file
// geodatabase or GeoPackage that stands for the service's workspace:
//
//     <GeodataService>
//       <Workspace>data.gpkg</Workspace>
//     </GeodataService>
//
// (UTF-8 XML, at most kMaxConnectionFileBytes, no document type or entity
// declarations). A relative workspace path is taken from the connection
// file's folder and may not leave it ("..", an address or a GDAL virtual
// path are refused). This platform has no versioned views: every qualifier
// names the same data, recorded in the workspace name's connection
// properties as "QUALIFIER" and under the property's own name.
//
// Slots (0-2 are IUnknown's): IGeodataServerInit 7 InitFromFile;
// IGeodataServerViews 21 GetQualifiedWorkspaceName.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "com/variant.h"

#include <string>
#include <string_view>

struct IName;

inline constexpr CLSID CLSID_GeodataServer = MakeGuid("{2DB75DEA-BDED-482D-80D9-331E92449627}");

struct IGeodataServerInit : IUnknown {
    static constexpr IID iid = MakeGuid("{737EF71F-3646-49F3-95B9-667259A5D498}");
    VELTRAXIS_RESERVED_SLOTS(GeodataServerInit, 3, 4, 5, 6)
    // Reads the connection file: the reading's status, E_INVALIDARG for a
    // file of another form or a workspace path that is refused.
    virtual HRESULT InitFromFile(BSTR path) = 0;

protected:
    ~IGeodataServerInit() = default;
};

struct IGeodataServerViews : IUnknown {
    static constexpr IID iid = MakeGuid("{DD374473-EDA4-4A24-80F5-0B8C708A453B}");
    VELTRAXIS_RESERVED_SLOTS(GeodataServerViews, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20)
    // The name of the service's workspace in the view the qualifier and
    // the property select. E_FAIL before a file was read.
    virtual HRESULT GetQualifiedWorkspaceName(BSTR qualifier, BSTR propertyName, VARIANT propertyValue,
                                              IName** name) = 0;

protected:
    ~IGeodataServerViews() = default;
};

namespace cloudlink {

// The workspace path a ".wex" file's text names, resolved against the
// file's folder; empty when the text is no geodata service file or its
// path is refused.
std::wstring GeodataWorkspacePath(std::string_view bytes, std::wstring_view connectionFile);

} // namespace cloudlink
