/*
 * Keeps, for each thread, whether code runs in a tool context, along with the environments, tool
 * extent and layer analysis properties set there, and adds a few helpers for tool parameters. A
 * scope object saves the flag when made and puts it back when destroyed, so nested scopes must end
 * in reverse order, on the thread that made them. The extent and the layer properties have plain
 * setters instead: they stay until set again or the thread ends.
 */
#include "toolrunner/RasterSupport.h"

#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "elemfound/IDETable.h"
#include "elemfound/RasterElements.h"
#include "elemfound/RasterKinds.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPTableView.h"

#include <utility>

namespace {
thread_local bool t_inToolContext = false;
thread_local ComPtr<IUnknown> t_toolAOI;
thread_local ComPtr<IUnknown> t_layerAnalysisProperties;
thread_local ComPtr<IUnknown> t_environments;
} // namespace

ScopedEnableInGPTContext::ScopedEnableInGPTContext() noexcept : previous_(t_inToolContext)
{
    t_inToolContext = true;
}

// Moves the thread's environments into the scope before the body installs the new ones, so nothing
// is lost while the scope lives. Passing false for enable switches the context off for its
// duration.
ScopedEnableInGPTContext::ScopedEnableInGPTContext(bool enable, IUnknown* environments) noexcept
    : previous_(t_inToolContext), previousEnvironments_(std::move(t_environments)), holdsEnvironments_(true)
{
    t_inToolContext = enable;
    t_environments = ComPtr<IUnknown>(environments);
}

ScopedEnableInGPTContext::~ScopedEnableInGPTContext()
{
    t_inToolContext = previous_;
    // A scope that never took the environments must not write its own empty pointer over the
    // current ones.
    if (holdsEnvironments_)
        t_environments = std::move(previousEnvironments_);
}

ComPtr<IUnknown> ScopedEnableInGPTContext::GetEnvironments() { return t_environments; }

bool ScopedEnableInGPTContext::IsEnabled() noexcept
{
    return t_inToolContext;
}

// The caller must hand the returned flag to Resume, since no destructor does it here. The
// environments stay as they are.
bool ScopedEnableInGPTContext::Suspend() noexcept
{
    const bool previous = t_inToolContext;
    t_inToolContext = false;
    return previous;
}

void ScopedEnableInGPTContext::Resume(bool previous) noexcept { t_inToolContext = previous; }

ComPtr<IUnknown> ScopedEnableInGPTContext::GetToolAOIParam() { return t_toolAOI; }

ComPtr<IUnknown> ScopedEnableInGPTContext::GetLyrAnalysisProps() { return t_layerAnalysisProperties; }

void ScopedEnableInGPTContext::SetToolAOIParam(IUnknown* extent) noexcept { t_toolAOI = ComPtr<IUnknown>(extent); }

void ScopedEnableInGPTContext::SetLyrAnalysisProps(IUnknown* properties) noexcept
{
    t_layerAnalysisProperties = ComPtr<IUnknown>(properties);
}

namespace GPCoreUtils {

HRESULT CheckValidateIfImageServiceAndAllowsAnalysis(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    if (!QueryAs<IDEImageServer>(value))
        return S_OK;
    ComPtr<IGPMessage> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    RETURN_IF_FAILED(made->put_Type(GPMessageTypeError));
    RETURN_IF_FAILED(made->put_Description(BString(L"The image service does not allow analysis here.").get()));
    *message = made.detach();
    return E_FAIL;
}

// S_OK alone does not mean a table was found: a value that is no table view, or a view without an
// element, also ends that way, so callers must test the pointer.
HRESULT DecodeTableView(IGPUtilities4*, IGPValue* value, IUnknown** table)
{
    CLEAR_OUT_OR_RETURN(table);
    auto view = QueryAs<IGPTableView>(value);
    if (!view)
        return S_OK;
    ComPtr<IDETable> element;
    if (FAILED(view->get_DETable(element.put())) || !element)
        return S_OK;
    return QueryTo<IUnknown>(element, table);
}

} // namespace GPCoreUtils

namespace GeoprocessingUtil {

HRESULT SetRasterOutputProperties(IDERasterDataset* output, IEnvelope* extent, double cellSize, VARIANT_BOOL integer)
{
    RETURN_HR_IF_NULL(E_POINTER, output);
    return elemfound::SetRasterOutputProperties(output, extent, cellSize, integer);
}

} // namespace GeoprocessingUtil
