// The parts of the layer values over one feature class that every such
// layer shares: its field info before any display table, its required
// fields, its catalog path and element class, and its data element as the
// element builder fills it. They are built once and handed to each layer,
// which takes copies of them (the field info shares its entries until it
// changes), until the class's fields or rows change.
#pragma once

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "veltraxis/IGPFieldInfo.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct IClone;
struct IDataElement;
struct IDEGeoDataset;
struct IEnvelope;
struct ISpatialReference;

namespace kavo {

struct NoCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const noexcept { return CompareNoCase(a, b) < 0; }
};
// Whether each field of the class counts as required, by name.
using RequiredFields = std::map<std::wstring, bool, NoCaseLess>;

struct FeatureClassParts {
    // Never changed nor handed out: layers share it until they are asked
    // for it, or get copies, made through its clone face.
    ComPtr<IGPFieldInfo> fieldInfo;
    ComPtr<IClone> fieldInfoClone;
    RequiredFields required;
    BString path;
    const CLSID* elementClass = nullptr;
    // Filled for the build's mode, with the class's path and the full
    // properties mark where the class has a path; null for a class that is
    // not kept (its layers fill their own) or could not fill one.
    ComPtr<IDataElement> element;
    // What each layer's element is compared with, asked of the element
    // once: its clone face, its geographic face, and the extent and spatial
    // reference that face holds (null where it has none).
    ComPtr<IClone> elementClone;
    ComPtr<IDEGeoDataset> elementGeo;
    ComPtr<IEnvelope> elementExtent;
    ComPtr<ISpatialReference> elementReference;
};

// What the parts were built from: the table's serial number and
// generations, and the mode. A class that tells none is not cached.
struct FeatureClassStamp {
    bool known = false;
    bool light = false;
    ULONGLONG serial = 0;
    ULONG schema = 0;
    ULONG rows = 0;
};
FeatureClassStamp StampOf(IUnknown* featureClass, bool light);

// The parts of the last few feature classes, kept for the thread that made
// the cache (the thread's factory holds it): on any other thread it finds
// none and keeps none, so that no lookup needs a lock.
class FeatureClassPartsCache {
public:
    FeatureClassPartsCache() noexcept : owner_(std::this_thread::get_id()) {}

    // Whether the calling thread is the one the cache keeps parts for.
    bool KeepsForThisThread() const noexcept { return std::this_thread::get_id() == owner_; }
    // The parts built at this stamp; null when there are none or the class
    // has changed since.
    std::shared_ptr<const FeatureClassParts> Find(const FeatureClassStamp& stamp) const;
    // Keeps the parts in place of those of an earlier stamp of the class,
    // dropping the oldest class's when full.
    void Remember(const FeatureClassStamp& stamp, std::shared_ptr<const FeatureClassParts> parts);

private:
    static constexpr std::size_t kClasses = 16;
    std::thread::id owner_;
    // Oldest first.
    std::vector<std::pair<FeatureClassStamp, std::shared_ptr<const FeatureClassParts>>> entries_;
};

} // namespace kavo
