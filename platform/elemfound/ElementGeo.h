// Inside the data element stand-in: an element's extent and spatial
// reference.
#pragma once

#include "com/com_ptr.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "geometry/ShapeParts.h"

namespace platform::elemfound {

// An element's extent and spatial reference, as IDEGeoDataset gives and
// takes them. Copied from a data source's envelope that shares the
// source's own definition, they are held as the box and that definition
// alone: the element's copy of the definition and its envelope are made
// when first asked for, and are the same objects after that, so an element
// that no one asks costs neither. The envelope made then is in the
// element's spatial reference, one object for both, as when they are copied
// from any other envelope. Copies of an element share the definition, which
// nothing changes, and each makes its own objects; objects made already
// they share, as they share everything an element holds, until OwnCopies.
class ElementGeo {
public:
    ElementGeo() = default;
    ElementGeo(const ElementGeo& other) { *this = other; }
    ElementGeo& operator=(const ElementGeo& other);
    ElementGeo(ElementGeo&&) noexcept = default;
    ElementGeo& operator=(ElementGeo&&) noexcept = default;

    HRESULT Extent(ComPtr<IEnvelope>& extent);
    HRESULT SpatialReference(ComPtr<ISpatialReference>& spatialReference);
    void PutExtent(ComPtr<IEnvelope> extent) noexcept;
    // A spatial reference put while the extent is still a box first makes
    // the extent, which stays in the spatial reference it was copied in.
    HRESULT PutSpatialReference(ComPtr<ISpatialReference> spatialReference);

    // Takes a data source's envelope and the definition it shares as the
    // element's extent and spatial reference; false, nothing taken, for an
    // envelope that shares none.
    bool TakeSharedExtent(IEnvelope* extent);

    // Copies of the objects this element holds as a copy of another
    // element, so that changing them changes no other element.
    HRESULT OwnCopies();

private:
    HRESULT MakeReference();
    HRESULT MakeExtent();

    ComPtr<ISpatialReference> spatialReference_;
    ComPtr<IEnvelope> extent_;
    // While set, the element's spatial reference is a copy of this
    // definition not made yet.
    ComPtr<ISpatialReference> definition_;
    // While boxed_, the extent is this box in the element's spatial
    // reference, its envelope not made yet.
    geometry::Box box_;
    bool boxed_ = false;
    // Whether extent_ and spatialReference_ came with a copy of another
    // element, which may hold the same objects.
    bool extentCopied_ = false;
    bool referenceCopied_ = false;
};

} // namespace platform::elemfound
