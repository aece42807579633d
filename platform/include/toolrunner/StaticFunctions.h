// The geoprocessing core's functions and classes that the static-library
// facade reaches: the recording stand-ins made from the facade's rows, the
// folder creation, the catalog path standardisation in the library's
// shape, and the describe and enumeration objects the facade hands out.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/com_ptr.h"
#include "com/enum.h"
#include "com/unknown.h"
#include "docmodel/CIMDefinitions.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/JSONObject.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StandIn.h"
#include "oxbase/String.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/ResultFile.h"
#include "toolrunner/ParameterDataTypes.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "veltraxis/IGPRecordSet.h"

struct IEnvelope;
struct IGPDataType;
struct IGenerateRasterHelper;
struct ISpatialReference;

VELTRAXIS_MARKER_INTERFACE(IGeoProcessorImpl, "{6ACA77C9-B9D8-53DB-885B-AF20D4972BA8}")

// A described object: the object it was made over (null allowed).
struct IGpDescribeData : IUnknown {
    static constexpr IID iid = MakeGuid("{EE76D0A6-6908-565D-8717-8613EA476984}");
    virtual HRESULT get_Object(IUnknown** object) = 0;

protected:
    ~IGpDescribeData() = default;
};

// A list of texts read from a string enumerator, handed out in order:
// S_OK with the next, S_FALSE and null past the last.
struct IGpEnumList : IUnknown {
    static constexpr IID iid = MakeGuid("{163F6BDF-9CD5-5463-8A43-333FF6801745}");
    virtual HRESULT Next(BSTR* text) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IGpEnumList() = default;
};

// A list of objects, filled by Add and handed out in order by Next.
struct IGpEnumObject : IUnknown {
    static constexpr IID iid = MakeGuid("{531B3F1C-F44B-57E9-876E-33418D721A2F}");
    virtual HRESULT Add(IUnknown* object) = 0;
    virtual HRESULT Next(IUnknown** object) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IGpEnumObject() = default;
};

namespace toolrunner {

// New objects, each with the one reference it is made with; null when
// memory runs out. The list reads the whole enumerator (none: empty).
IGpDescribeData* NewGpDescribeData(IUnknown* object);
IGpEnumList* NewGpEnumList(IEnumBSTR* texts);
IGpEnumObject* NewGpEnumObject();

} // namespace toolrunner

namespace GPFunctionBase {

// The output coordinate system environment's spatial reference
// (toolrunner/GPFunctionBase.h, the same declaration).
ISpatialReference* GetOutputSpatialRef(IUnknown* environments, SHORT* kind);

} // namespace GPFunctionBase

namespace GeoprocessingUtil {

// Makes one folder at a local path, never replacing what stands there:
// S_OK; E_INVALIDARG for an empty path, a URL or a GDAL virtual path;
// HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when something is there;
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) without its parent folder;
// E_ACCESSDENIED or E_FAIL as the system refuses.
HRESULT CreateDirectoryW(String path);

// The standard form of the path (StandardizeCatalogPath.h), empty when the
// path has none.
void StandardizeCatalogPath(String path, String& standard, bool absolute);

} // namespace GeoprocessingUtil

#define VELTRAXIS_STATIC_LIBS_FOLDER_toolrunner VELTRAXIS_DECLARE_STAND_IN
#include "com/StaticLibsSelect.h"
