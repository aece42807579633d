// The frame of the plain layer kinds: one constant record per kind (its
// identities, interfaces, accepted types and values, stream and
// document-version rules and browse filters), read by one leaf template
// pair over the geoprocessing core library's layer bases. A plain kind is
//
//   using GP3DTilesLayer = LayerValue<kGP3DTilesLayerKind, IGP3DTilesLayer, LayerVersionSupportGEN>;
//   using GP3DTilesLayerType = LayerType<kGP3DTilesLayerKind, IGP3DTilesLayerType>;
//
// and a kind with members or operations of its own derives from them.
#pragma once

#include "com/errors.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/LayerElements.h"
#include "oxbase/StreamHelpers.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "toolrunner/GPLayerBase.h"
#include "values/DataType.h"
#include "values/ValueFrame.h"
#include "veltraxis/ILayerKinds.h"

#include <span>
#include <type_traits>

namespace kavo {

// How a type treats a value that holds a layer (IGPLayerHolder).
enum class HolderRule {
    kAcceptAny,        // accepted without asking for the held layer
    kAskHeld,          // the held layer must be of the kind, or none
    kAskHeldPassFailure, // as kAskHeld, and a failing ask is the answer
    kNone,             // holders are not accepted
    // Asked before anything else: a failing ask is the answer, the held
    // layer (when there is one) stands for the value as an own layer, and
    // a holder of none is accepted; an element of the kind passes as well.
    kHolderFirst,
};

// How a type judges a mosaic dataset element by its kind code (an element
// without a kind face has code 0); either way the element ends the search.
enum class MosaicRule {
    kNone,            // no rule of its own: the element passes
    kNotTrajectory,   // any code but the trajectory dataset's
    kTrajectory,      // the trajectory dataset's code only
};

// The stream form of the value.
enum class StreamRule {
    kBaseForm,         // the layer base's own form
    kSavedFromSixth,   // table {-1 x5, 1}: nothing for the five oldest documents; loads version 1
    kVersion1,         // version 1 and the base part; loads version 0 or 1
    kSurfaceTypeFirst, // version 1, the surface type, the base part; loads 0 or 1
    kLasDataset,       // table {-1 x5, 1, 1, 1, 1}; loads 1 or 2, 2 with the kept element
};

enum class FilterRule {
    kBaseFilters,      // the layer base's lists
    kNoFilters,        // no list
    kOwnFilters,       // the record's list
};

struct LayerKind {
    // The value class, with its data type class.
    ClassIdentity value;
    // The value kind's own interface (IGPLayer for the generic layer).
    IID valueInterface;
    // The data type's record; null for a kind that reports another's type.
    const DataTypeKind* type;
    // The data element type the type accepts, and whether it accepts any
    // elevation surface layer type too; GUID_NULL: none.
    IID elementType = GUID_NULL;
    bool acceptsSurfaceTypes = false;
    // The data element the type accepts as a value; GUID_NULL: none.
    IID elementValue = GUID_NULL;
    HolderRule holder = HolderRule::kAskHeld;
    // The surface type of an elevation surface layer the type accepts; 0: none.
    LONG surfaceType = 0;
    // A graphics layer value is one whose dataset is a map's graphics layer.
    bool graphicsDataset = false;
    StreamRule stream = StreamRule::kVersion1;
    // The value's Assign and IsEqual ask for the kind; false: the base's.
    bool ownCopy = true;
    // The document version from which the value (and the type, where it
    // answers) is supported.
    kavoTerrixVersion supportedFrom = 0;
    FilterRule filters = FilterRule::kOwnFilters;
    std::span<const CLSID> ownFilters{};
    // Feature kinds: an element answering elementValue must be a feature
    // class of this feature type (0: any), or a feature class of 3D
    // objects; one that is not ends the search, invalid.
    LONG featureType = 0;
    bool threeDObjects = false;
    MosaicRule mosaic = MosaicRule::kNone;
};

// The save tables of the stream rules, by position in the older line.
inline constexpr SaveVersionEntry kSavedFromSixthTable[] = {-1, -1, -1, -1, -1, 1};
inline constexpr SaveVersionEntry kLasDatasetTable[] = {-1, -1, -1, -1, -1, 1, 1, 1, 1};

// The value's document-version answers: supported from the kind's version;
// nothing stands in below it.
template <const LayerKind& K>
class LayerVersionSupport : public IDocumentVersionSupport {
public:
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override
    {
        RETURN_IF_NULL_OUT(supported);
        *supported = version >= K.supportedFrom ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement) override
    {
        CLEAR_OUT_OR_RETURN(replacement);
        return S_OK;
    }

protected:
    ~LayerVersionSupport() = default;
};

// The same through the variant face: the null variant stands in.
template <const LayerKind& K>
class LayerVersionSupportGEN : public IDocumentVersionSupportGEN {
public:
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override
    {
        RETURN_IF_NULL_OUT(supported);
        *supported = version >= K.supportedFrom ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT ConvertToSupportedObject(kavoTerrixVersion, VARIANT* replacement) override
    {
        RETURN_IF_NULL_OUT(replacement);
        VariantClear(replacement);
        replacement->vt = VT_NULL;
        return S_OK;
    }

protected:
    ~LayerVersionSupportGEN() = default;
};

namespace detail {
// The own interface among a leaf's bases, unless a base already brings it.
struct NoOwnFace {};
template <class Own, class Base>
using OwnFace = std::conditional_t<std::is_base_of_v<Own, Base>, NoOwnFace, Own>;
} // namespace detail

// The layer value of a kind, with its own interface and its
// document-version faces (mixins over K).
template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
class LayerValue : public Unknown,
                   public GPLayerBase,
                   public detail::OwnFace<Own, GPLayerBase>,
                   public Version<K>... {
    KAVO_INTERFACES(LayerValue, Own, IGPLayer, IGPLayer2, IDEGeoDataset, IGPValue, IGPDescribe, IXMLSerialize,
                    IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>, IGPValueExpression, Version<K>...)
    KAVO_IDENTITY(K.value)

public:
    static constexpr const LayerKind& Kind = K;

    explicit LayerValue(IUnknown* outer) : Unknown(outer), GPLayerBase(*K.value.clsid, *K.value.dataTypeClass) {}

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    // The type named after the class, then the base's body; the base's
    // failure is the answer.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    using GPLayerBase::get_DisplayName;
    using GPLayerBase::GetAsText;

protected:
    ~LayerValue() override = default;

    // Whether the other object is a value of this kind.
    static bool OfKind(IUnknown* other) noexcept { return QueryAs<Own>(other) != nullptr; }
    // The version a stream of this kind may carry, and the one to write
    // for the stream's document (-1: nothing is written).
    static bool AcceptedVersion(SHORT version) noexcept;
    static SHORT SaveVersionFor(IStream* stream) noexcept;
};

// The data type of a kind, with its own interface and document-version
// faces.
template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
class LayerType : public Unknown,
                  public GPLayerTypeBase,
                  public detail::OwnFace<Own, GPLayerTypeBase>,
                  public Version<K>... {
    KAVO_INTERFACES(LayerType, Own, IGPLayerType, IDEGeoDatasetType, IGxFilterInfo, IGPDataType, IClone,
                    Version<K>...)
    KAVO_IDENTITY(K.type->identity)

public:
    static constexpr const LayerKind& Kind = K;

    explicit LayerType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, *K.type); }

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;
    HRESULT get_SaveGxObjectFilters(IArray** filters) override;

protected:
    ~LayerType() override = default;

    // Whether the unpacked value is valid by the kind's rules; a failure
    // code only where the kind passes one on.
    HRESULT Accepts(IGPValue* value, bool& valid);
};

// The pieces of the template pair that do not depend on the kind.
namespace layer_rules {
// Writes the version, then the base part (E_FAIL when either fails).
HRESULT SaveVersionAndBase(GPLayerBase& layer, IStream* stream, SHORT version, BOOL clearDirty);
// Whether the dataset of the value is a graphics layer of a map.
bool IsGraphicsDataset(IGPValue* value);
// A list of the filters, in order; none (and S_OK) when one cannot be made.
HRESULT FilterList(std::span<const CLSID> classes, IArray** filters);
bool Answers(IUnknown* object, REFIID iid);
// Whether a mosaic dataset element passes the rule by its kind code.
bool MosaicKindPasses(IUnknown* element, MosaicRule rule);
} // namespace layer_rules

} // namespace kavo

#include "layers/LayerKind.inl"
