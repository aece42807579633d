// The raster core's functions that the static-library facade reaches: the
// path tests, which do their work (by the path's text, and by GDAL's
// identification of local files), and the recording stand-ins made from
// the facade's rows.
#pragma once

#include "com/InterfaceMacros.h"
#include "gridfound/RasterPaths.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StandIn.h"
#include "oxbase/String.h"
#include "oxbase/StringArrayObject.h"

struct IEnvelope;
struct ISpatialReference;
struct IStream;

VELTRAXIS_MARKER_INTERFACE(IGenerateRasterHelper, "{0C8523DF-B3F1-529B-B459-703BD97956A5}")
VELTRAXIS_MARKER_INTERFACE(IRasterCloudStorage, "{9831FB05-5742-55E0-A629-E13DF6A16007}")

namespace RasterUtil {

// 1 for a NetCDF file: by its extension (".nc", ".nc4", ".cdf"), or a
// local file that GDAL's netCDF driver identifies; else 0.
int IsNetCDF(const wchar_t* path);
// 1 for a local file that GDAL's NITF driver identifies, else 0; the two
// objects (a context and a result) are not used here.
int IsNITFDataset(const wchar_t* path, IUnknown* context, IUnknown* result);
// A cloud raster format folder or file: the extension ".crf".
bool IsCRF(const wchar_t* path);
// A path into cloud storage: a cloud storage connection file (".acs")
// or a path through one ("....acs\..." or "/...").
bool IsCloudStorage(const wchar_t* path);
// 1 for an "http:" or "https:" address with an "ImageServer" segment,
// else 0.
int IsImageServiceURL(const wchar_t* url);
// A Zarr store: a path ending in ".zarr" (a separator at its end passed
// over), or a local file or folder GDAL's Zarr driver identifies.
int IsZarr(const wchar_t* path);
// A netCDF file of the EMIT mission: a ".nc" file whose name begins with
// "EMIT_", letter case aside.
int IsEMIT_NC(const wchar_t* path);
// A multidimensional virtual raster: a local ".vrt" file whose first 4,096
// bytes hold a "<Group" element. The file is read as text, never opened as
// a raster.
int IsNDVRT(const wchar_t* path);

} // namespace RasterUtil

namespace gridfound {

// IsDatasetURL (RasterPaths.h) in the raster core's own form: 1 or 0.
int IsDatasetURL(wchar_t* url);

// Whether a path is a raster dataset. An address is judged by its text
// alone (IsDatasetURL; nothing is fetched); cloud storage, which would
// connect, is none; a local regular file is one when a raster driver for
// local files (storefound::kLocalRasterDrivers) identifies it. Folders are
// none. The raster core defines no flags: every caller passes 0.
bool IsRasterDataset(const wchar_t* path, int flags);

} // namespace gridfound

#define VELTRAXIS_STATIC_LIBS_FOLDER_gridfound VELTRAXIS_DECLARE_STAND_IN
#include "com/StaticLibsSelect.h"
