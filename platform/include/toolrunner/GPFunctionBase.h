// The geoprocessing core library's helpers of tool functions: the precision
// an output location stores, distances in a spatial reference's units and
// environment texts.
#pragma once

#include "com/unknown.h"

#include <string>

struct IDataset;
struct IEnvelope;
struct IFeatureDataset;
struct IFeatureWorkspace;
struct IWorkspace;
struct IGPEnvironmentManager;
struct IGeometry;
struct IGPValue;
struct ISpatialReference;

// Answered by a workspace that tells the precision of the geometry it
// stores; a workspace that does not answer it stores high precision (every
// workspace GDAL opens does).
struct IWorkspaceDomainPrecision : IUnknown {
    static constexpr IID iid = MakeGuid("{BA451D59-0E17-5FEC-A068-34B011463C67}");
    virtual HRESULT get_StoresHighPrecision(VARIANT_BOOL* high) = 0;

protected:
    ~IWorkspaceDomainPrecision() = default;
};

namespace GPFunctionBase {

// The workspace that governs edits of the dataset: its own workspace here,
// where no dataset lives inside another. E_POINTER for a null argument.
HRESULT GetLeftMostWS(IDataset* dataset, IWorkspace** workspace);

// Whether the dataset is edited in a session of its own: none here.
bool HasPrivateEditSession(IDataset* dataset);

// Whether an output in the workspace (or in the feature dataset, whose own
// spatial reference's precision decides first) stores high precision; true
// without either.
bool GetDomainPrecision(IFeatureWorkspace* workspace, IFeatureDataset* dataset);

// A linear distance value (a linear unit value, or a plain number) in the
// coordinate units of the spatial reference; a unit value of unknown units
// and a number are taken as they stand. 0 for no value.
double GetLinearDistanceFromSR(IGPValue* value, ISpatialReference* spatialReference);

// The text of the named environment's value: S_OK with the text, S_FALSE
// and an empty text when the environment or its value is missing or empty.
HRESULT GetStringEnv(IGPEnvironmentManager* environments, const wchar_t* name, std::wstring& text);

// The spatial reference of the output coordinate system environment (a
// coordinate system or spatial reference value), as a new reference; null
// when the manager, the environment or its value is missing or empty. The
// kind, when asked, is 1 with a spatial reference and 0 without.
ISpatialReference* GetOutputSpatialRef(IUnknown* environments, SHORT* kind);

// Whether the shape is one a tool can work on: not null, not empty, and
// well formed as the geometry library judges it.
bool IsGeometryValid(IGeometry* geometry);

// The analysis extent, the "extent" environment's "XMIN YMIN XMAX YMAX",
// as a new envelope: S_OK, or S_FALSE and none when the environment holds
// no such four finite numbers (a keyword, an empty text). The spatial
// reference may be null; the numbers are taken as they stand.
HRESULT GetAOI(IGPEnvironmentManager* environments, ISpatialReference* spatialReference, IEnvelope** extent);

// The analysis cell size, the "cellSize" environment's number: S_OK, or
// S_FALSE and 0 when it holds no finite number above 0.
HRESULT GetCellsize(IGPEnvironmentManager* environments, ISpatialReference* spatialReference, double* cellSize);

// Brings an output's field descriptions in line with its data; the
// descriptions here hold nothing that could drift, so there is nothing to
// do (S_OK).
HRESULT SyncFieldDescriptions(IUnknown* object);

} // namespace GPFunctionBase
