// A raster dataset's compression: the face that tells its type, the face a
// raster value may answer with a compression quality, and the names the
// types go by against GDAL's.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

#include <string_view>

// Answered by the rasters of gridfound::OpenRaster.
// The web coverage raster object answers it too: slot 9 would connect to
// the coverage a "<WCS_GDAL><ServiceURL>" text names, which this platform
// never does (E_ACCESSDENIED); a raster answers E_NOTIMPL there.
struct IRasterCompression : IUnknown {
    static constexpr IID iid = MakeGuid("{7ACA3D01-0629-11D2-8D24-0000F8780535}");
    // The type by its name below ("NONE" for a raster kept without one).
    virtual HRESULT get_CompressionType(BSTR* type) = 0;
    VELTRAXIS_RESERVED_SLOT(RasterCompression4)
    VELTRAXIS_RESERVED_SLOT(RasterCompression5)
    VELTRAXIS_RESERVED_SLOT(RasterCompression6)
    VELTRAXIS_RESERVED_SLOT(RasterCompression7)
    VELTRAXIS_RESERVED_SLOT(RasterCompression8)
    virtual HRESULT ConnectCoverage(BSTR) { return E_NOTIMPL; }
    // The raster of the dataset (none by default).
    virtual HRESULT get_DatasetRaster(IUnknown** raster)
    {
        if (raster)
            *raster = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IRasterCompression() = default;
};

// A compression quality a value carries for its raster.
// The web coverage raster object: it refuses every text.
inline constexpr CLSID CLSID_WCSRaster = MakeGuid("{51298BDE-B405-446C-8A12-3EABC2716B0B}");

struct IRasterCompressionQuality : IUnknown {
    static constexpr IID iid = MakeGuid("{7622A8D7-7D51-4192-8FC6-74A4E10C6F9E}");
    // S_OK and the quality (1-100) when there is one, else S_FALSE.
    virtual HRESULT get_CompressionQuality(LONG* quality) = 0;

protected:
    ~IRasterCompressionQuality() = default;
};

namespace gridfound {

struct CompressionName {
    std::wstring_view name;
    const char* gdal; // GDAL's name of the type; null: kept without one
};

inline constexpr CompressionName kCompressionNames[] = {
    {L"NONE", nullptr},         {L"LZ77", "DEFLATE"}, {L"LZW", "LZW"}, {L"JPEG", "JPEG"},
    {L"PACKBITS", "PACKBITS"}, {L"LERC", "LERC"},
};

} // namespace gridfound
