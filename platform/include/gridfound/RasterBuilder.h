// The raster core library's raster types: a raster type name names the kind
// of raster input a mosaic dataset takes, and opens into that type's raster
// builder. The raster types are GDAL's raster drivers, by short or long
// name as GDAL lists them, and the plain "Raster Dataset".
//
// A builder's stream form: a 16-bit version (1) and the type's name (the
// foundation string's form). Its XML form: type "RasterBuilder" with a text
// child "Name". Both read back only a name GDAL lists, so that a stored
// form never carries a path or a driver option.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

#include <string>
#include <string_view>

struct IRasterBuilder;

// The name object of a raster type; it also answers IName, whose Open
// gives the type's raster builder (none for a name GDAL does not list).
inline constexpr CLSID CLSID_RasterTypeName = MakeGuid("{507E980B-D338-4636-A729-A939BFCAA124}");

struct IRasterTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{3DE899F9-7C59-4D03-9AFA-5F526398A6B5}");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;

protected:
    ~IRasterTypeName() = default;
};

// A raster type's builder: its type's name object at slot 4.
inline constexpr CLSID CLSID_RasterBuilder = MakeGuid("{7CE3837C-DED9-5E73-BD4C-D240E6694429}");

struct IRasterBuilder : IUnknown {
    static constexpr IID iid = MakeGuid("{E5EEA64C-91C9-4DCA-B16A-516AF8A0CA0B}");
    VELTRAXIS_RESERVED_SLOT(RasterBuilder3)
    // A new name object of the builder's raster type.
    virtual HRESULT get_RasterTypeName(IRasterTypeName** name) = 0;

protected:
    ~IRasterBuilder() = default;
};

// A builder's setting, on (1) in a new builder; copied with the builder,
// not stored.
struct IRasterBuilderSetting : IUnknown {
    static constexpr IID iid = MakeGuid("{D8E71E5A-401B-43A8-A55D-46881C51134C}");
    virtual HRESULT put_Setting(LONG setting) = 0;
    virtual HRESULT get_Setting(LONG* setting) = 0;

protected:
    ~IRasterBuilderSetting() = default;
};

namespace gridfound {

// The raster type a text names, in the form GDAL lists it: S_OK, or
// S_FALSE with an empty name for a text that names none. Names compare
// without regard to ASCII case.
HRESULT ListedRasterType(std::wstring_view text, std::wstring& listed);

} // namespace gridfound
