// The raster core's names of rasters that are not plain files of a folder:
// a raster path object that is its own name, a raster of a service, and a
// raster of a function (its template kept as the JSON text it came from and
// never run here), with the address tests the data element library asks.
//
// Slots (0-2 are IUnknown's):
//
// | interface                | slot  | operation                           |
// |--------------------------|-------|-------------------------------------|
// | IRasterPathName          | 3-23  | reserved                            |
// |                          | 24    | SetRasterPath (0 when it takes it)  |
// | IRasterServiceArguments  | 3-5   | reserved                            |
// |                          | 6     | put_ServiceURL                      |
// |                          | 7     | get_ServiceURL                      |
// | IFunctionRasterName      | 6-9   | the function and its arguments      |
// |                          | 10    | get_Properties (none: E_NOTIMPL)    |
// | IRasterFunction          | 3     | get_TemplateText                    |
// | IRasterFunctionArguments | 3     | reserved                            |
// |                          | 4     | PutValue (name, value)              |
// |                          | 5     | GetValue (name, out value; S_FALSE) |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "com/variant.h"
#include "storefound/ContainerNames.h"

#include <string>
#include <string_view>

struct IJSONObject;

// A raster path object: once it takes a path it is the name of that raster
// (it answers IName; opening it opens the raster).
inline constexpr CLSID CLSID_RasterPathName = MakeGuid("{2D2A48DD-FFA1-4B6E-9691-BFE8EDBA8761}");
inline constexpr CLSID CLSID_RasterServiceArguments = MakeGuid("{A2A534D3-D721-4C8C-BFAF-98C6D835DAF2}");
// The name of a function's raster (it answers IName and never opens here).
inline constexpr CLSID CLSID_FunctionRasterName = MakeGuid("{EB07E8CC-EE78-438A-A2C1-BA80455ACB02}");
inline constexpr CLSID CLSID_RasterFunction = MakeGuid("{31E67A19-ED23-4825-BF1E-6A7D7B0EF190}");
inline constexpr CLSID CLSID_RasterFunctionArguments = MakeGuid("{E7E9FA4F-FCC6-483D-9450-FF38B6A2C315}");

struct IRasterPathName : IUnknown {
    static constexpr IID iid = MakeGuid("{D21149E7-7E5A-4679-9CFF-D12183C49B5D}");
    VELTRAXIS_RESERVED_SLOT(RasterPathName3)
    VELTRAXIS_RESERVED_SLOT(RasterPathName4)
    VELTRAXIS_RESERVED_SLOT(RasterPathName5)
    VELTRAXIS_RESERVED_SLOT(RasterPathName6)
    VELTRAXIS_RESERVED_SLOT(RasterPathName7)
    VELTRAXIS_RESERVED_SLOT(RasterPathName8)
    VELTRAXIS_RESERVED_SLOT(RasterPathName9)
    VELTRAXIS_RESERVED_SLOT(RasterPathName10)
    VELTRAXIS_RESERVED_SLOT(RasterPathName11)
    VELTRAXIS_RESERVED_SLOT(RasterPathName12)
    VELTRAXIS_RESERVED_SLOT(RasterPathName13)
    VELTRAXIS_RESERVED_SLOT(RasterPathName14)
    VELTRAXIS_RESERVED_SLOT(RasterPathName15)
    VELTRAXIS_RESERVED_SLOT(RasterPathName16)
    VELTRAXIS_RESERVED_SLOT(RasterPathName17)
    VELTRAXIS_RESERVED_SLOT(RasterPathName18)
    VELTRAXIS_RESERVED_SLOT(RasterPathName19)
    VELTRAXIS_RESERVED_SLOT(RasterPathName20)
    VELTRAXIS_RESERVED_SLOT(RasterPathName21)
    VELTRAXIS_RESERVED_SLOT(RasterPathName22)
    VELTRAXIS_RESERVED_SLOT(RasterPathName23)
    // 0 when the path is a local raster that the raster core opens (the
    // object then names it); 1 for any other text, which it does not keep.
    virtual LONG SetRasterPath(BSTR path) = 0;

protected:
    ~IRasterPathName() = default;
};

struct IRasterServiceArguments : IUnknown {
    static constexpr IID iid = MakeGuid("{28CA1646-8E41-45B1-AA40-97B2AB2CB02F}");
    VELTRAXIS_RESERVED_SLOT(RasterServiceArguments3)
    VELTRAXIS_RESERVED_SLOT(RasterServiceArguments4)
    VELTRAXIS_RESERVED_SLOT(RasterServiceArguments5)
    virtual HRESULT put_ServiceURL(BSTR address) = 0;
    virtual HRESULT get_ServiceURL(BSTR* address) = 0;

protected:
    ~IRasterServiceArguments() = default;
};

// A function raster name's face is the raster dataset name's properties
// face, whose slots 6 to 9 hold the function and its arguments.
using IFunctionRasterName = IRasterDatasetNameProperties;

struct IRasterFunction : IUnknown {
    static constexpr IID iid = MakeGuid("{CF7B7F99-3698-4F1F-AFF8-E3430E106B1E}");
    // The template's JSON text; empty for a function made without one.
    virtual HRESULT get_TemplateText(BSTR* text) = 0;

protected:
    ~IRasterFunction() = default;
};

struct IRasterFunctionArguments : IUnknown {
    static constexpr IID iid = MakeGuid("{04AA081E-28B0-47E4-B375-F367046DA924}");
    VELTRAXIS_RESERVED_SLOT(RasterFunctionArguments3)
    // The value of a named argument, replacing one of the same name.
    virtual HRESULT PutValue(BSTR name, VARIANT value) = 0;
    // An empty value and S_FALSE for a name without one.
    virtual HRESULT GetValue(BSTR name, VARIANT* value) = 0;

protected:
    ~IRasterFunctionArguments() = default;
};

// A raster function object that keeps the JSON object's text as its
// template; nothing of it is run. 0 on success, 1 when the object cannot be
// written or the function cannot be made.
int DeserializeRasterFunctionTemplate(IJSONObject* json, IUnknown** function);

namespace RasterUtil {

// The parts of an "http:" or "https:" address with an "ImageServer" segment:
// the address up to and including that segment, the service's name (the
// segment before it) and what follows it (without "/" around it, and
// without a query); false for an address without that segment.
bool ParseImageServiceURL(std::wstring_view address, std::wstring& service, std::wstring& name, std::wstring& rest);
// An "http:" or "https:" address with a "FeatureServer" segment.
bool IsFeatureServiceURL(std::wstring_view address);
// 0 when an "http:" or "https:" address holds a segment of that service
// kind ("GPServer") after a service name, which it splits into the address
// of the service and its name; 1 otherwise.
int ParseRudServiceURL(std::wstring_view address, std::wstring_view kind, std::wstring& service, std::wstring& name);
// The file of one of GDAL's sub-dataset names (gridfound::IsSubDataset):
// the quoted file, or the last part of NITF's own NITF_IM:n:file; any other
// text unchanged.
std::wstring ExtractFileName(std::wstring_view path);

} // namespace RasterUtil
