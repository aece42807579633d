// The geoprocessing library's map opener, as the map domains read a map a
// text names: a map of the host's open project by its name, or a map inside
// a project file ("P.vmnd\Map1", opened read-only); and its type and
// viewing mode.
#pragma once

#include "com/com_ptr.h"
#include "docmodel/MapTypes.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/StreamHelpers.h"

class LayerMapHelperClass {
public:
    // S_OK with the map open; S_FALSE when no project holds a map of that
    // name (letter case aside); a failing open of the project file's status.
    HRESULT OpenMap(BSTR text);
    // The open map's type and viewing mode; E_UNEXPECTED with none open.
    HRESULT GetMapType(kavoCIMMapType* type);
    HRESULT GetMapViewingMode(kavoCIMMapViewingMode* mode);
    // Lets the map go; the document version it would be saved for is not
    // used, since nothing is written back.
    HRESULT CloseMap(kavoTerrixVersion version);

private:
    ComPtr<ICIMProjectItem> map_;
};
