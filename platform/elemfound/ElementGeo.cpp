#include "ElementGeo.h"

#include "com/errors.h"
#include "oxbase/CloneHelpers.h"

#include <utility>

namespace platform::elemfound {

ElementGeo& ElementGeo::operator=(const ElementGeo& other)
{
    if (this == &other)
        return *this;
    spatialReference_ = other.spatialReference_;
    extent_ = other.extent_;
    definition_ = other.definition_;
    box_ = other.box_;
    boxed_ = other.boxed_;
    extentCopied_ = static_cast<bool>(extent_);
    referenceCopied_ = static_cast<bool>(spatialReference_);
    return *this;
}

HRESULT ElementGeo::Extent(ComPtr<IEnvelope>& extent)
{
    RETURN_IF_FAILED(MakeExtent());
    extent = extent_;
    return S_OK;
}

HRESULT ElementGeo::SpatialReference(ComPtr<ISpatialReference>& spatialReference)
{
    RETURN_IF_FAILED(MakeReference());
    spatialReference = spatialReference_;
    return S_OK;
}

void ElementGeo::PutExtent(ComPtr<IEnvelope> extent) noexcept
{
    extent_ = std::move(extent);
    boxed_ = false;
    extentCopied_ = false;
}

HRESULT ElementGeo::PutSpatialReference(ComPtr<ISpatialReference> spatialReference)
{
    RETURN_IF_FAILED(MakeExtent());
    definition_.reset();
    spatialReference_ = std::move(spatialReference);
    referenceCopied_ = false;
    return S_OK;
}

bool ElementGeo::TakeSharedExtent(IEnvelope* extent)
{
    geometry::Box box;
    ComPtr<ISpatialReference> definition;
    if (!geometry::SharedEnvelopeParts(extent, box, definition))
        return false;
    box_ = box;
    boxed_ = true;
    extent_.reset();
    definition_ = std::move(definition);
    spatialReference_.reset();
    extentCopied_ = referenceCopied_ = false;
    return true;
}

HRESULT ElementGeo::OwnCopies()
{
    if (extentCopied_) {
        ComPtr<IEnvelope> copy;
        RETURN_IF_FAILED(CopyOf(extent_.get(), copy));
        PutExtent(std::move(copy));
    }
    if (referenceCopied_) {
        ComPtr<ISpatialReference> copy;
        RETURN_IF_FAILED(CopyOf(spatialReference_.get(), copy));
        spatialReference_ = std::move(copy);
        referenceCopied_ = false;
    }
    return S_OK;
}

HRESULT ElementGeo::MakeReference()
{
    if (!definition_)
        return S_OK;
    ComPtr<ISpatialReference> copy;
    RETURN_IF_FAILED(CopyOf(definition_.get(), copy, CopyPolicy::Refuse));
    spatialReference_ = std::move(copy);
    definition_.reset();
    referenceCopied_ = false;
    return S_OK;
}

HRESULT ElementGeo::MakeExtent()
{
    if (!boxed_)
        return S_OK;
    RETURN_IF_FAILED(MakeReference());
    ComPtr<IEnvelope> made;
    RETURN_IF_FAILED(geometry::MakeEnvelope(box_, spatialReference_.get(), made.put()));
    extent_ = std::move(made);
    boxed_ = false;
    extentCopied_ = false;
    return S_OK;
}

} // namespace platform::elemfound
