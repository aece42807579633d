// The mapping core's functions that the static-library facade reaches: the
// recording stand-ins made from the facade's rows, and the few written by
// hand (the map service creator, the cache settings, layer walks, report
// sources, the JSON deserializer), which record their calls the same way.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/com_ptr.h"
#include "com/unknown.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMFaces.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/Repository.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/JSONObject.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StandIn.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/StaticFunctions.h"
#include "viewfound/MapEngine.h"
#include "viewfound/RepositorySync.h"
#include "viewfound/Tavrin.h"

#include <tuple>
#include <vector>

struct IEnvelope;
struct ISpatialReference;
struct WKSPoint;

// A map service's manifest; the cache settings store their initial cache
// in it.
struct ISVCManifest : IUnknown {
    static constexpr IID iid = MakeGuid("{AE85C14D-5149-563A-BFE0-6ACD235B6DFC}");
    virtual HRESULT putref_InitialCache(IUnknown* initialCache) = 0;

protected:
    ~ISVCManifest() = default;
};

VELTRAXIS_MARKER_INTERFACE(IYatServerObjectAdmin, "{A091BA38-2F30-5F58-960D-02D76E0171CD}")
VELTRAXIS_MARKER_INTERFACE(IArrayOfCompositeHVDatumTransformation, "{14C41930-FA21-54E5-990A-2F5BB7F6FB7C}")

// What a standalone-table walk calls for each table, with the caller's
// argument.
using StaticLibsTableCallback = void (*)(IUnknown* table, void* argument);

// A report source's dataset and table, each with its reference.
using StaticLibsDatasetAndTable = std::tuple<ComPtr<IUnknown>, ComPtr<IUnknown>>;

namespace PrintServiceUtil {

// The print service's conversion facts, preset as the service expects.
struct ConvertWebMapResult {
    LONG status = -1;
    double dpi = 96.0;
    LONG width = 0;
    LONG height = 0;
    wchar_t* message = nullptr; // a BSTR the caller frees
};

// Print service conversions; nothing is fetched here. A scripted answer
// gives the status, and its text becomes the message; a successful one
// also sets the facts (status 0, 300 dpi, 800 by 600).
HRESULT ConvertWebMapToTerrixProject(const wchar_t* webMap, const wchar_t* templatePath, const wchar_t* projectPath,
                                     const wchar_t* format, const wchar_t* options, ConvertWebMapResult* result);
HRESULT DownloadPortalItemIfNecessary(const wchar_t* item, wchar_t** path, ConvertWebMapResult* result);

} // namespace PrintServiceUtil

// The map service creator: built over a map document and a manifest, it
// analyses or converts the map into an array of prepare results.
class CMSDCreator {
public:
    CMSDCreator(IUnknown* mapDocument, ISVCManifest* manifest, LONG antiAliasing, LONG textAntiAliasing,
                IUnknown* converterOptions, bool first, bool second);
    ~CMSDCreator();
    CMSDCreator(const CMSDCreator&) = delete;
    CMSDCreator& operator=(const CMSDCreator&) = delete;

    void SetRudServerConnectionName(IUnknown* connectionName);
    // The results replace what the variable held.
    HRESULT Analyze(IUnknown** results);
    HRESULT Convert(IUnknown** results);
};

namespace PublishingUtils {

extern const ::platform::StandIn<HRESULT(ISVCManifest*, IUnknown*)> SetDefaultMapCacheScales;
extern const ::platform::StandIn<HRESULT(IUnknown*, IEnvelope*, LONG, bool, IUnknown**)> GetDefaultInitialCache;
extern const ::platform::StandIn<HRESULT(ISVCManifest*)> SyncInitialCacheScalesWithMinMaxFromConfig;
extern const ::platform::StandIn<HRESULT(ISVCManifest*, IEnvelope*, IEnvelope*, LONG)> UpdateCacheEstimates;

} // namespace PublishingUtils

namespace LayerUtil {

// The sub-layers or layers under the object, flattened, in order.
std::vector<ComPtr<IUnknown>> Flatten(IArrayOfCIMSubLayerBase* sublayers);
std::vector<ComPtr<IUnknown>> Flatten(IMELayer* layer);
// Calls the callback for each standalone table of the container.
void ForEachStandaloneTable(ICIMStandaloneTableContainer* container, StaticLibsTableCallback callback, void* argument);
void ForEachStandaloneTable(IMEStandaloneTableContainer* container, StaticLibsTableCallback callback, void* argument);

} // namespace LayerUtil

namespace Tavrin {

StaticLibsDatasetAndTable GetReportDataSourceInfo(ICIMRepository* repository, ICIMReportDataSource* source);

} // namespace Tavrin

// Makes document-model objects from their JSON form.
class JSONDeserializerPlotwerk {
public:
    explicit JSONDeserializerPlotwerk(const wchar_t* context);
    // The object, with a reference for the caller, or null.
    IUnknown* CreateCIMObjectFromJSON(IJSONObject* json);
};

#define VELTRAXIS_STATIC_LIBS_FOLDER_viewfound VELTRAXIS_DECLARE_STAND_IN
#include "com/StaticLibsSelect.h"
