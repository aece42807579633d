// The geographic transformations offered to a parameter from NAD27 toward
// WGS 84, chosen from the whole predefined list, against PROJ's own search
// for the operations between the two systems (the baseline); goal at most
// 2x. The list is read once per process and the systems are compared by
// their database codes before PROJ's equivalence test.
#include "benchmarks/LibraryClasses.h"

#include "com/activation.h"
#include "domains/GPCodedValueDomain.h"
#include "elemfound/IGPMessage.h"
#include "framework/GPParameter.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "toolrunner/IGPParameter.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPUtilities.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <utility>

namespace {

// The parameter and the domain it is offered, besides the library classes.
void InstallParameterClasses()
{
    static const bool installed = [] {
        for (auto [clsid, factory] : {std::pair<const CLSID*, IClassFactory*>{&kavo::CLSID_GPParameter,
                                                                            new kavo::ClassFactory<kavo::GPParameter>()},
                                      {&CLSID_GPCodedValueDomain, new kavo::ClassFactory<kavo::GPCodedValueDomain>()}}) {
            CoRegisterPlatformClass(*clsid, factory);
            factory->Release();
        }
        return true;
    }();
    (void)installed;
}

ComPtr<ISpatialReference> FromCode(LONG code)
{
    ComPtr<ISpatialReferenceFactory> factory;
    ComPtr<ISpatialReference> sr;
    if (SUCCEEDED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory)))
        factory->CreateFromCode(code, sr.put());
    return sr;
}

void GeoTransformationsOffered(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    InstallParameterClasses();
    ComPtr<IGPUtilities4> utilities;
    ComPtr<IGPParameter> parameter;
    ComPtr<IGPMessage> message;
    OxCreateInstance(CLSID_GPUtilities, utilities);
    OxCreateInstance(kavo::CLSID_GPParameter, parameter);
    OxCreateInstance(CLSID_GPMessageObject, message);
    const auto from = FromCode(4267);
    const auto to = FromCode(4326);
    if (!utilities || !parameter || !message || !from || !to) {
        state.SkipWithError("the utilities object, a parameter or the systems cannot be had");
        return;
    }
    // The list is read before the loop, as it is once per process.
    utilities->GetGeoTransformations(parameter.get(), nullptr, from.get(), to.get(), message.get());
    for (auto _ : state) {
        const HRESULT offered =
            utilities->GetGeoTransformations(parameter.get(), nullptr, from.get(), to.get(), message.get());
        benchmark::DoNotOptimize(offered);
    }
}
BENCHMARK(GeoTransformationsOffered)->Name("GeoTransformations/Offered/Library")->Unit(benchmark::kMillisecond);

void GeoTransformationsProj(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    proj_context_set_enable_network(context, 0);
    proj_log_level(context, PJ_LOG_NONE);
    PJ* from = proj_create_from_database(context, "EPSG", "4267", PJ_CATEGORY_CRS, 0, nullptr);
    PJ* to = proj_create_from_database(context, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr);
    for (auto _ : state) {
        PJ_OPERATION_FACTORY_CONTEXT* search = proj_create_operation_factory_context(context, nullptr);
        proj_operation_factory_context_set_spatial_criterion(context, search,
                                                             PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
        PJ_OBJ_LIST* operations = proj_create_operations(context, from, to, search);
        benchmark::DoNotOptimize(operations ? proj_list_get_count(operations) : 0);
        proj_list_destroy(operations);
        proj_operation_factory_context_destroy(search);
    }
    proj_destroy(from);
    proj_destroy(to);
    proj_context_destroy(context);
}
BENCHMARK(GeoTransformationsProj)->Name("GeoTransformations/Offered/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
