// The geoprocessing core library's raster helpers: the thread's
// in-tool-context flag, the image service check of a value, a table view's
// table element, and the properties a tool's raster output is given.
#pragma once

#include "com/com_ptr.h"
#include "com/unknown.h"

struct IDERasterDataset;
struct IEnvelope;
struct IGPMessage;
struct IGPUtilities4;
struct IGPValue;

// Whether the calling thread runs inside a tool's context: off unless a
// scope turns it on; scopes nest.
class ScopedEnableInGPTContext {
public:
    ScopedEnableInGPTContext() noexcept;
    // A scope that also holds the environments (an environment manager, or
    // none) its tool runs with, until it ends.
    ScopedEnableInGPTContext(bool enable, IUnknown* environments) noexcept;
    ~ScopedEnableInGPTContext();
    ScopedEnableInGPTContext(const ScopedEnableInGPTContext&) = delete;
    ScopedEnableInGPTContext& operator=(const ScopedEnableInGPTContext&) = delete;

    static bool IsEnabled() noexcept;
    // Leaves the tool's context for a while: the flag as it was, for
    // Resume to put back.
    static bool Suspend() noexcept;
    static void Resume(bool previous) noexcept;

    // What the running tool left for its raster analysis on the calling
    // thread: its area of interest (an envelope) and the input layer's
    // analysis properties (ILayerAnalysisProperties); none unless set.
    static ComPtr<IUnknown> GetToolAOIParam();
    static ComPtr<IUnknown> GetLyrAnalysisProps();
    static void SetToolAOIParam(IUnknown* extent) noexcept;
    static void SetLyrAnalysisProps(IUnknown* properties) noexcept;
    // The environments of the innermost scope that holds them; none outside.
    static ComPtr<IUnknown> GetEnvironments();

private:
    bool previous_;
    ComPtr<IUnknown> previousEnvironments_;
    bool holdsEnvironments_ = false;
};

namespace GPCoreUtils {

// Whether a value may be analysed: S_OK and no message for everything but
// an image service element, which the platform cannot analyse yet: E_FAIL
// and an error message saying so. E_POINTER for a null message out.
HRESULT CheckValidateIfImageServiceAndAllowsAnalysis(IGPValue* value, IGPMessage** message);

// The table element (IDETable) of a table view value, or none (S_OK) for
// any other value.
HRESULT DecodeTableView(IGPUtilities4* utilities, IGPValue* value, IUnknown** table);

} // namespace GPCoreUtils

namespace GeoprocessingUtil {

// Gives a tool's raster output (a raster dataset element of the platform)
// its extent (kept as given, none allowed), cell size and integer flag.
// E_POINTER for no output, E_INVALIDARG for an output of another kind.
HRESULT SetRasterOutputProperties(IDERasterDataset* output, IEnvelope* extent, double cellSize,
                                  VARIANT_BOOL integer);

} // namespace GeoprocessingUtil
