// The module entry and the library's static objects. Every static object of
// the library lives in ModuleStatics, whose members are constructed in the
// start-up order and destroyed in reverse at unload; the object is built
// ahead of any other static of the library, before DllMain sees process
// attach. A start-up that fails is kept, not thrown into the loader:
// DllMain then refuses process attach, and the load fails.
#include "server/Module.h"

#include "framework/DataTypeDescriptors.h"
#include "library/LibraryClasses.h"
#include "oxbase/KAVOLocale.h"
#include "server/Exports.h"

#include <optional>

namespace kavo {
namespace {

// Step 1: the data type descriptor table's namespace field; no teardown.
struct DataTypeNamespaceFill {
    DataTypeNamespaceFill() noexcept { FillDataTypeDescriptorNamespaces(); }
};

struct ModuleStatics {
    // 1. namespace field of the data type descriptor table
    DataTypeNamespaceFill namespaceFill;
    // 2. constant texts and empty containers used by domain and table classes
    String dataStoreCatalogLayerKind{L"kavoDataStoreCatalogLayer"};
    std::map<std::wstring, std::wstring> fileExtensionMap;
    String travelModeUnitKinds[3]{String(L"kavoNetworkTravelModeUnitsDomainTypeOther"),
                                  String(L"kavoNetworkTravelModeUnitsDomainTypeTime"),
                                  String(L"kavoNetworkTravelModeUnitsDomainTypeDistance")};
    BaseArray<LONG> pairwiseWeightsFirst;
    BaseArray<LONG> pairwiseWeightsSecond;
    // 3. the class table, row by row, one factory per row
    CoclassTable classTable{LibraryClassDescriptions()};
    // 4. the route event kinds
    BString routeEventLine{L"Line"};
    BString routeEventPoint{L"Point"};
    // 5. the class-table lock and the index's places, empty until first use
    ClassTableLookup lookup{classTable.Rows()};
};

// Builds the statics; when a step throws (memory running out), the steps
// already built are destroyed again and the library stays unstarted.
class ModuleStartup {
public:
    ModuleStartup() noexcept
    {
        try {
            statics_.emplace();
        } catch (...) {
            // Left empty: the library is not started.
        }
    }

    bool Started() const noexcept { return statics_.has_value(); }
    // Only reached once started: an unstarted library is never attached.
    ModuleStatics& Statics() noexcept { return *statics_; }

private:
    std::optional<ModuleStatics> statics_;
};

__attribute__((init_priority(101))) ModuleStartup g_startup;

HMODULE g_module = nullptr;
HMODULE g_resourceModule = nullptr;

} // namespace

HMODULE ModuleHandle() noexcept { return g_module; }
HMODULE ResourceModuleHandle() noexcept { return g_resourceModule; }

CoclassTable& LibraryClassTable() noexcept { return g_startup.Statics().classTable; }
ClassTableLookup& LibraryClassTableLookup() noexcept { return g_startup.Statics().lookup; }

const String& DataStoreCatalogLayerKind() noexcept { return g_startup.Statics().dataStoreCatalogLayerKind; }
std::map<std::wstring, std::wstring>& FileExtensionMap() noexcept { return g_startup.Statics().fileExtensionMap; }
std::span<const String, 3> TravelModeUnitKinds() noexcept { return g_startup.Statics().travelModeUnitKinds; }
BaseArray<LONG>& PairwiseWeightsFirstList() noexcept { return g_startup.Statics().pairwiseWeightsFirst; }
BaseArray<LONG>& PairwiseWeightsSecondList() noexcept { return g_startup.Statics().pairwiseWeightsSecond; }
const BString& RouteEventKindLine() noexcept { return g_startup.Statics().routeEventLine; }
const BString& RouteEventKindPoint() noexcept { return g_startup.Statics().routeEventPoint; }

} // namespace kavo

// The class-object and unload entry points reach the index without a call:
// a host asks for every class it makes, and for other servers' classes too.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return kavo::g_startup.Statics().lookup.GetClassObject(clsid, riid, ppv);
}

HRESULT DllCanUnloadNow() { return kavo::g_startup.Statics().lookup.CanUnloadNow(); }

BOOL DllMain(HINSTANCE module, DWORD reason, void*)
{
    using namespace kavo;
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        if (!g_startup.Started())
            return FALSE;
        DisableThreadLibraryCalls(module);
        g_module = module;
        HMODULE localized = KAVOLocale::LoadLocalizedRes(module);
        g_resourceModule = localized ? localized : module;
        break;
    }
    case DLL_PROCESS_DETACH:
        if (g_resourceModule && g_resourceModule != g_module)
            FreeLibrary(g_resourceModule);
        g_resourceModule = g_module;
        break;
    default:
        break;
    }
    return TRUE;
}
