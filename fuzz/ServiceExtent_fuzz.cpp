// The extents of the items the workspace service lists, over arrays the
// bytes make: any element type, dimension count, lower bound and length,
// and elements that are nothing, items with a geometry, an extent answer,
// both, or objects of another kind. No crash, no leak; arrays that are not
// one-dimensional arrays of objects are refused, and an envelope or extent
// is handed out only with S_OK.
#include "FuzzTarget.h"
#include "UtilitiesFuzzing.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/safearray.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/EditingServices.h"
#include "recordwork/FenwaCore.h"
#include "veltraxis/IGPUtilities.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr VARTYPE kElementTypes[] = {VT_UNKNOWN, VT_UNKNOWN, VT_UNKNOWN, VT_VARIANT, VT_BSTR, VT_I4,
                                     VT_R8,      VT_BOOL,    VT_I8,      VT_UI1,     VT_EMPTY, VT_DISPATCH};
constexpr HRESULT kExtentAnswers[] = {S_OK, S_FALSE, E_FAIL, E_NOTIMPL};

// An item as the service lists it.
class Item final : public platform::PlatformObject<IServiceItemGeometry, IServiceItemExtent> {
    using Base = platform::PlatformObject<IServiceItemGeometry, IServiceItemExtent>;

public:
    Item(ComPtr<IEnvelope> box, bool geometry, bool extent, HRESULT answer)
        : box_(std::move(box)), geometry_(geometry), extent_(extent), answer_(answer)
    {
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if ((riid == IServiceItemGeometry::iid && !geometry_) || (riid == IServiceItemExtent::iid && !extent_)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }
    HRESULT get_Geometry(IGeometry** geometry) override
    {
        *geometry = nullptr;
        return box_ ? QueryTo<IGeometry>(box_.get(), geometry) : S_OK;
    }
    HRESULT GetExtent(IEnvelope** extent) override
    {
        *extent = nullptr;
        if (answer_ == S_OK && box_)
            (void)QueryTo<IEnvelope>(box_.get(), extent);
        return answer_;
    }

private:
    ComPtr<IEnvelope> box_;
    bool geometry_, extent_;
    HRESULT answer_;
};

// What the bytes ask the service to list.
struct Listing {
    bool none = false;
    VARTYPE type = VT_UNKNOWN;
    USHORT dimensions = 1;
    LONG lower = 0;
    std::vector<ComPtr<IUnknown>> elements;
    bool extentAnswers = false;
    // Whether the service handed out an array (it makes none of the
    // types the platform keeps no arrays of).
    bool handed = false;
};

Listing& Current()
{
    static Listing listing;
    return listing;
}

class WorkspaceService final : public platform::PlatformObject<IWorkspaceServiceList> {
public:
    HRESULT ListItems(BSTR, SAFEARRAY** items) override
    {
        *items = nullptr;
        Listing& listing = Current();
        if (listing.none)
            return E_FAIL;
        SAFEARRAY* array =
            SafeArrayCreateVector(listing.type, listing.lower, static_cast<ULONG>(listing.elements.size()));
        if (!array)
            return E_OUTOFMEMORY;
        Current().handed = true;
        if (listing.type == VT_UNKNOWN)
            for (std::size_t i = 0; i < listing.elements.size(); ++i) {
                const LONG index = static_cast<LONG>(listing.lower + static_cast<std::int64_t>(i));
                IUnknown* element = listing.elements[i].get();
                FUZZ_CHECK(SafeArrayPutElement(array, &index, &element) == S_OK);
            }
        array->cDims = listing.dimensions;
        *items = array;
        return S_OK;
    }
};

ComPtr<IEnvelope> Box(std::uint8_t a, std::uint8_t b)
{
    ComPtr<IEnvelope> box;
    if (FAILED(CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid, box.put_void())))
        return {};
    (void)box->PutCoords(a, b, a + 1.0 + b, b + 1.0 + a);
    return box;
}

// Bytes: a flag and type byte, the dimension count, the lower bound (four
// bytes, low first), then one element per three bytes (kind, two corners).
Listing Read(const std::uint8_t* data, std::size_t size)
{
    Listing listing;
    if (size < 6) {
        listing.none = size == 0;
        return listing;
    }
    listing.type = kElementTypes[data[0] % std::size(kElementTypes)];
    listing.dimensions = static_cast<USHORT>(data[1] % 4);
    std::uint32_t lower = 0;
    std::memcpy(&lower, data + 2, sizeof lower);
    listing.lower = static_cast<LONG>(lower);
    // No index of the array lies beyond the largest one.
    const std::int64_t room = std::int64_t{INT32_MAX} - listing.lower + 1;
    for (std::size_t at = 6; at + 3 <= size && listing.elements.size() < 64 &&
                             static_cast<std::int64_t>(listing.elements.size()) < room;
         at += 3) {
        const std::uint8_t kind = data[at];
        ComPtr<IUnknown> element;
        switch (kind % 5) {
        case 0:
            break;
        case 4:
            element = QueryAs<IUnknown>(Box(data[at + 1], data[at + 2]).get());
            break;
        default: {
            const bool geometry = kind % 5 != 2;
            const bool extent = kind % 5 != 1;
            const HRESULT answer = kExtentAnswers[(kind / 5) % std::size(kExtentAnswers)];
            ComPtr<IEnvelope> box = (kind & 0x80) ? ComPtr<IEnvelope>() : Box(data[at + 1], data[at + 2]);
            if (extent && answer == S_OK)
                listing.extentAnswers = true;
            element = ComPtr<IUnknown>::attach(
                static_cast<IServiceItemGeometry*>(new Item(std::move(box), geometry, extent, answer)));
        }
        }
        listing.elements.push_back(std::move(element));
    }
    return listing;
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // Items of each kind in an array from 0, one from a negative bound, one
    // ending at the largest index, and arrays of other types and shapes.
    seeds.Add({0, 1, 0, 0, 0, 0, 1, 2, 3, 2, 4, 5, 3, 0, 0, 0, 0, 0, 4, 1, 1});
    seeds.Add({0, 1, 0xFE, 0xFF, 0xFF, 0xFF, 3, 1, 1, 8, 2, 2});
    seeds.Add({0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 3, 1, 1});
    seeds.Add({3, 1, 0, 0, 0, 0, 3, 1, 1});
    seeds.Add({0, 2, 0, 0, 0, 0, 3, 1, 1});
    seeds.Add({11, 1, 0, 0, 0, 0});
    // Array bounds at the ends of the index range.
    seeds.Word(Bytes{0xFF, 0xFF, 0xFF, 0x7F});
    seeds.Word(Bytes{0xFE, 0xFF, 0xFF, 0xFF});
    seeds.Word(Bytes{0, 0, 0, 0x80});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = [] {
        utilitiesfuzzing::InstallUtilitiesClasses();
        auto* service = new WorkspaceService;
        FUZZ_CHECK(FenwaCore::RegisterService(kWorkspaceServiceId, static_cast<IWorkspaceServiceList*>(service)));
        service->Release();
        return true;
    }();
    (void)installed;
    ComPtr<IGPUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities)
        return 0;
    Current() = Read(data, size);
    const Listing& listing = Current();

    ComPtr<IEnvelope> envelope;
    const HRESULT united = utilities->GetServiceEnvelope(BString(L"key").get(), envelope.put());
    const bool refused = listing.handed && (listing.type != VT_UNKNOWN || listing.dimensions != 1);
    FUZZ_CHECK(refused ? united == E_INVALIDARG : united == S_OK);
    FUZZ_CHECK(united == S_OK || !envelope);

    ComPtr<IEnvelope> extent;
    const HRESULT found = utilities->GetServiceExtent(BString(L"key").get(), extent.put());
    if (refused)
        FUZZ_CHECK(found == E_INVALIDARG && !extent);
    else
        FUZZ_CHECK(found == (listing.handed && listing.extentAnswers ? S_OK : S_FALSE) && (found == S_OK || !extent));
    Current() = Listing{};
    return 0;
}
