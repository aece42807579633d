// What the spatial reference fuzz targets share: the factory, the classes a
// persisted spatial reference may have, and the checks that a spatial
// reference read from anywhere prints, and reads back from what it prints
// and saves as an equal one.
#pragma once

#include "ValueFuzzing.h"

#include "com/com.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"

#include <cstdint>
#include <span>

namespace srfuzzing {

inline bool IsReaderRefusal(HRESULT hr)
{
    return hr == GEOMETRY_E_BAD_TEXT || hr == GEOMETRY_E_UNSUPPORTED || hr == GEOMETRY_E_TOO_LONG ||
           hr == E_OUTOFMEMORY;
}

inline ComPtr<ISpatialReferenceFactory> Factory()
{
    ComPtr<ISpatialReferenceFactory> factory;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_SpatialReferenceFactory, factory) == S_OK);
    return factory;
}

inline bool Equal(ISpatialReference* a, ISpatialReference* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal == VARIANT_TRUE;
}

// The text or saved bytes of a real definition, with the input written
// over part of it: without coverage of the platform, mutations of a good
// form reach deeper into the readers than random bytes. The first input
// byte picks the definition and whether to mutate at all; the next two the
// offset.
struct Mutation {
    bool mutate = false;
    std::size_t offset = 0;
    LONG code = 4326;
};

inline Mutation MutationOf(const std::uint8_t* data, std::size_t size)
{
    constexpr LONG kCodes[] = {4326, 32633, 2263, 5703, 4979};
    Mutation m;
    if (size < 3)
        return m;
    m.mutate = data[0] % 2 == 1;
    m.code = kCodes[(data[0] / 2) % std::size(kCodes)];
    m.offset = static_cast<std::size_t>(data[1]) | (static_cast<std::size_t>(data[2]) << 8);
    return m;
}

template <class Bytes>
void Overwrite(Bytes& base, std::size_t offset, const std::uint8_t* data, std::size_t size)
{
    if (base.empty())
        return;
    offset %= base.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (offset + i < base.size())
            base[offset + i] = static_cast<typename Bytes::value_type>(data[i]);
        else
            base.push_back(static_cast<typename Bytes::value_type>(data[i]));
    }
}

// The first byte that picks the definition of the given position, the form
// (xml) and whether to mutate.
inline std::uint8_t FirstByteOf(std::size_t definition, bool xml, bool mutate)
{
    // The definition is the byte's upper seven bits modulo five, whose
    // lowest bit is the form's.
    std::size_t pick = definition;
    if ((pick & 1) != static_cast<std::size_t>(xml))
        pick += 5;
    return static_cast<std::uint8_t>(pick << 1 | (mutate ? 1 : 0));
}
inline constexpr std::size_t kDefinitionCount = 5;

inline ComPtr<ISpatialReference> FromCode(LONG code)
{
    ComPtr<ISpatialReference> sr;
    VALUE_FUZZ_CHECK(Factory()->CreateFromCode(code, sr.put()) == S_OK);
    return sr;
}

// A spatial reference that was read prints; its saved form loads back as
// an equal object of an accepted class.
inline void CheckUsable(ISpatialReference* sr)
{
    BString name;
    VALUE_FUZZ_CHECK(sr->get_Name(name.put()) == S_OK);
    BString text;
    LONG count = 0;
    VALUE_FUZZ_CHECK(QueryAs<ISpatialReferenceText>(sr)->ExportToText(text.put(), &count) == S_OK);

    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
    VALUE_FUZZ_CHECK(SaveObject(stream.get(), sr) == S_OK);
    VALUE_FUZZ_CHECK(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
    ComPtr<ISpatialReference> loaded;
    VALUE_FUZZ_CHECK(LoadObject(stream.get(), std::span<const CLSID>(kSpatialReferenceClasses), loaded) == S_OK);
    VALUE_FUZZ_CHECK(Equal(sr, loaded.get()));
}

} // namespace srfuzzing
