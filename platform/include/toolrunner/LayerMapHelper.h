// The geoprocessing library's map opener, as the map domains read a map a
// text names: a map of the host's open project by its name, or a map inside
// a project file ("P.vmnd\Map1", opened read-only); and its type and
// viewing mode.
#pragma once

#include "com/com_ptr.h"
#include "docmodel/MapTypes.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/StreamHelpers.h"

struct IName;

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

    // The full name of the dataset of that name in the workspace a factory
    // type word and connection text describe, opened through the
    // geodatabase core: "Sql" (a GeoPackage or SQLite file), "File
    // Geodatabase" or "FileGDB", "Shape File" and "De-limited Text File",
    // letter case aside. A connection text may begin with "DATABASE=". The
    // companion text, the parent name and the two flags are not used here.
    // E_POINTER for a null out (set to null first); E_INVALIDARG for an
    // empty workspace or dataset name; E_FAIL for a word of another kind;
    // the geodatabase core's status when the data does not open.
    static HRESULT GetNameObjectFromWorkspaceAndDataset(BSTR factoryType, BSTR workspaceConnection, BSTR dataset,
                                                        BSTR companion, BSTR parent, IName** name, bool fullName,
                                                        bool rasterSource);

private:
    ComPtr<ICIMProjectItem> map_;
};
