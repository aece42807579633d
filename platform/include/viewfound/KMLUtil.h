// The mapping core library's KML files: a KML layer's file read with GDAL's
// KML driver, local files only, read-only, counted by the geometry of its
// features. Network links and remote styles are not followed.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct ICIMDataConnection;

// How many features of each geometry a KML file holds (multipatches: KML
// has none to read, 0).
struct IKMLFeatureCounts : IUnknown {
    static constexpr IID iid = MakeGuid("{F34D1C25-F031-45D3-AE18-B245682994D6}");
    virtual HRESULT get_PointCount(LONG* count) = 0;
    virtual HRESULT get_PolylineCount(LONG* count) = 0;
    virtual HRESULT get_PolygonCount(LONG* count) = 0;
    virtual HRESULT get_MultipatchCount(LONG* count) = 0;

protected:
    ~IKMLFeatureCounts() = default;
};

namespace KMLUtil {

// The KML file a data connection names (its workspace path and dataset
// joined, or the workspace path alone without a dataset), counted; the
// three numbers are not used. E_INVALIDARG for a connection that names no
// local file, E_FAIL for a file GDAL's KML driver cannot read, E_POINTER
// for a null argument.
HRESULT GetKMLFile(ICIMDataConnection* connection, LONG mode, LONG flags, LONG level, IUnknown** file);

} // namespace KMLUtil
