// The geoprocessing core library's composite layer base: the child layers
// of a layer value, for the composite kinds and for the catalog and subtype
// layers alike, in one list made with the first child. It answers the six
// IGPCompositeLayer methods and gives its leaf the children's parts of
// Empty, Describe ("Children"), Assign (children deep-copied through
// IClone), IsEqual (children in order, an empty list as none), the stream
// (the count, then each child as an object of the classes its leaf
// accepts), XML ("Layers", an "ArrayOfGPLayer" of "GPLayer" items, left out
// without children) and the extent and spatial reference (the union of the
// children's extents, the first child's spatial reference). The leaf
// supplies IUnknown's methods and tells it when the layer changed.
//
// The composite layer types' base is the IGPCompositeLayerType face.
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"
#include "elemfound/GPLayer.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/Clone.h"
#include "oxbase/IXMLSerialize.h"

#include <span>

// The deepest nesting of child layers a stored layer may carry.
inline constexpr int kMaxLayerNesting = 64;

class GPCompositeLayerBase : public IGPCompositeLayer {
public:
    HRESULT get_Count(LONG* count) override;
    // S_FALSE while there is no list.
    HRESULT get_Layer(LONG index, IGPLayer** layer) override;
    // A null layer adds nothing; when the list cannot be made, E_OUTOFMEMORY.
    HRESULT Add(IGPLayer* layer) override;
    HRESULT Remove(LONG index) override;
    HRESULT Clear() override;
    // None below one child.
    HRESULT get_Children(IArray** children) override;

    // Counts the nesting of the loads, reads and walks of child layers under
    // way on this thread; a level past the limit is refused.
    class NestingLevel {
    public:
        NestingLevel() noexcept;
        ~NestingLevel();
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;
        bool TooDeep() const noexcept;
    };

protected:
    GPCompositeLayerBase() noexcept = default;
    ~GPCompositeLayerBase();

    // The leaf marks its layer changed.
    virtual void ChildrenChanged() noexcept = 0;

    // The list, or none, as IGPDescribe's "Children" gives it.
    IArray* ChildList() const noexcept { return children_.get(); }
    // Copies of the source's children (a child that cannot be copied is
    // passed over), for TakeChildren once the rest of the copy succeeded;
    // E_INVALIDARG for a source that is no composite layer.
    static HRESULT CopyChildrenOf(IUnknown* source, ComPtr<IArray>& copy);
    void TakeChildren(ComPtr<IArray> children) noexcept;
    // Whether the other composite layer's children equal these in order;
    // false for an object that is no composite layer.
    HRESULT SameChildrenAs(IUnknown* other, bool& same);

    // Stream part: the 32-bit count, then each child as an object of the
    // accepted classes; the count reserves nothing. A failing call's own
    // code is the answer (E_FAIL for a negative count).
    HRESULT ReadChildren(IStream* stream, std::span<const CLSID> accepted);
    HRESULT WriteChildren(IStream* stream, BOOL clearDirty);
    // XML part: "Layers" after the leaf's part, left out without children.
    // Reading leaves the children as they were when it fails and drops them
    // when the element has no "Layers".
    HRESULT SerializeChildren(IXMLSerializeData* data);
    HRESULT DeserializeChildren(IXMLSerializeData* data);

    // The union of the children's extents (children without one are passed
    // over) as a new envelope, and the first child's spatial reference;
    // none when there is none.
    HRESULT ChildrenExtent(IEnvelope** extent);
    HRESULT ChildrenSpatialReference(ISpatialReference** spatialReference);

private:
    ComPtr<IArray> children_;
};

class GPCompositeLayerTypeBase : public IGPCompositeLayerType {
protected:
    ~GPCompositeLayerTypeBase() = default;
};
