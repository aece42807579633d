// What the output spatial reference and geographic transformation fuzz
// targets share: the classes they create by class identifier, a reader of
// the fuzzer's bytes, and spatial references of real EPSG codes.
#pragma once

#include "ClassRegistration.h"
#include "ListFuzzing.h"

#include "domains/GPCodedValueDomain.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "values/GPCoordinateSystem.h"
#include "values/GPXYDomain.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPEnvironment.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace osrfuzzing {

inline void InstallClasses()
{
    listfuzzing::InstallClasses();
    static const bool installed = [] {
        fuzztarget::RegisterClasses({
            {&CLSID_GPCodedValueDomain, listfuzzing::Plain<kavo::GPCodedValueDomain>()},
            {&kavo::CLSID_GPCoordinateSystem, listfuzzing::Plain<kavo::GPCoordinateSystem>()},
            {&kavo::CLSID_GPXYDomain, listfuzzing::Plain<kavo::GPXYDomain>()},
            {&kavo::CLSID_GPZDomain, listfuzzing::Plain<kavo::GPZDomain>()},
            {&kavo::CLSID_GPMDomain, listfuzzing::Plain<kavo::GPMDomain>()},
        });
        return true;
    }();
    (void)installed;
}

// Takes the bytes in order; past the end every read gives zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    double Double()
    {
        std::uint8_t bytes[8] = {};
        for (auto& byte : bytes)
            byte = Byte();
        double value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // A text of up to 255 bytes, one character each.
    std::wstring Text()
    {
        const std::size_t length = Byte();
        std::wstring text;
        for (std::size_t i = 0; i < length && at_ < size_; ++i)
            text += static_cast<wchar_t>(Byte());
        return text;
    }
    bool AtEnd() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Geographic and projected systems on a few datums.
inline constexpr LONG kCodes[] = {4326, 4267, 4269, 4258, 32633, 26718, 2263, 3857};

inline ComPtr<ISpatialReference> FromCode(LONG code)
{
    ComPtr<ISpatialReferenceFactory> factory;
    ComPtr<ISpatialReference> sr;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_SpatialReferenceFactory, factory) == S_OK);
    VALUE_FUZZ_CHECK(factory->CreateFromCode(code, sr.put()) == S_OK);
    return sr;
}

// The thread's geoprocessor environments, emptied.
inline ComPtr<IGPEnvironmentManager> Environments()
{
    ComPtr<IGeoProcessor> geoprocessor;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GeoProcessor, geoprocessor) == S_OK);
    ComPtr<IGPEnvironmentManager> environments;
    VALUE_FUZZ_CHECK(geoprocessor->GetEnvironments(environments.put()) == S_OK);
    environments->RemoveAll();
    return environments;
}

inline void SetEnvironment(IGPEnvironmentManager* environments, const wchar_t* name, IUnknown* value)
{
    ComPtr<IGPEnvironment> environment;
    VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPEnvironment, environment) == S_OK);
    VALUE_FUZZ_CHECK(environment->put_Name(BString(name).get()) == S_OK);
    VALUE_FUZZ_CHECK(environment->putref_Value(QueryAs<IGPValue>(value).get()) == S_OK);
    VALUE_FUZZ_CHECK(environments->AddEnvironment(environment.get()) == S_OK);
}

} // namespace osrfuzzing
