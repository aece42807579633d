// The feature layer kinds: layer values that are also table views of their
// data, on the layer kind record and one leaf template pair over the
// feature layer bases. The generic feature layer keeps the bases' rules;
// every other kind accepts its own layers, layer files, holders and the
// feature classes of its feature type.
#pragma once

#include "elemfound/DETableBase.h"
#include "framework/DataTypeClassIds.h"
#include "layers/LayerKinds.h"
#include "toolrunner/GPFeatureLayerBase.h"
#include "veltraxis/IFeatureLayerKinds.h"

namespace kavo {

// These ids are inline constexpr objects at namespace scope, so each has one address across the
// program. The identity records below store those addresses rather than copies of the ids.
inline constexpr CLSID CLSID_GP3DObjectFeatureLayer = MakeGuid("{86113F53-E723-4C12-9E08-B0C0646AC6E3}");
inline constexpr CLSID CLSID_GPAnnotationLayer = MakeGuid("{2A088D68-925C-4E31-86C3-4D9868811FEE}");
inline constexpr CLSID CLSID_GPDimensionLayer = MakeGuid("{1A761B28-F0F8-44F6-9354-32FCD691B21D}");
inline constexpr CLSID CLSID_GPOrientedImageryLayer = MakeGuid("{22EDEFC2-2170-4189-9D3D-3388FEC4585C}");
inline constexpr CLSID CLSID_GPCatalogLayer = MakeGuid("{6661E9B2-EB7F-411D-9BD5-65B7B3A3C281}");
inline constexpr CLSID CLSID_GPSubtypeLayer = MakeGuid("{E3397E82-031F-41C8-B84F-C7ADC26DE352}");
inline constexpr CLSID CLSID_GPSubtypeLayerType = MakeGuid("{FC4590B5-3BFB-4E66-9C08-D62118B81939}");
inline constexpr CLSID CLSID_GPSceneServiceLayer = MakeGuid("{9567F5FC-8424-46BD-9D26-7B73A5FDB25E}");
inline constexpr CLSID CLSID_GPRasterCatalogLayer = MakeGuid("{608F0FF1-DFEC-4881-A651-2BC5CE5ACD73}");

// The raster catalog kind offers this pair in place of kLayerFileFilters: raster catalogs first,
// then layers.
inline constexpr CLSID kRasterCatalogFilters[] = {CLSID_GxFilterRasterCatalogs, CLSID_GxFilterLayers};

// The feature types of feature class elements the kinds take.
inline constexpr LONG kAnnotationFeatures = 11;
inline constexpr LONG kDimensionFeatures = 13;
inline constexpr LONG kCatalogFeatures = 15;
inline constexpr LONG kOrientedImageryFeatures = 16;

// A kind is built from three linked records, declared in this order because each refers to the one
// before. The identity names the value class and its data type class, the DataTypeKind points back
// at that identity, and the LayerKind ties both to the value interface and the kind's rules. A new
// kind needs all three, plus its place in kFeatureLayerKinds.
inline constexpr ClassIdentity kGPFeatureLayerValueIdentity{.clsid = &CLSID_GPFeatureLayer, .name = L"GPFeatureLayer", .dataTypeClass = &CLSID_GPFeatureLayerType};
// The number that closes the inner identity braces is repeated as the first number after the value
// identity pointer, here 4629 both times. The type records of the other kinds follow the same
// pattern, so change the two together.
inline constexpr DataTypeKind kGPFeatureLayerTypeKind{{&CLSID_GPFeatureLayerType, L"GPFeatureLayerType", nullptr, nullptr, 4629}, &kGPFeatureLayerValueIdentity, 4629, 4628, 4627, kLayerControlClass, IGPFeatureLayerType::iid, IGPFeatureLayer::iid};
// The generic kind names no element interface, feature type or own filters. The type template
// recognises this very record by its address and hands validation and filters to the base classes.
inline constexpr LayerKind kGPFeatureLayerKind{.value = kGPFeatureLayerValueIdentity, .valueInterface = IGPFeatureLayer::iid, .type = &kGPFeatureLayerTypeKind, .stream = StreamRule::kBaseForm, .filters = FilterRule::kBaseFilters};

inline constexpr ClassIdentity kGP3DObjectFeatureLayerIdentity{.clsid = &CLSID_GP3DObjectFeatureLayer, .name = L"GP3DObjectFeatureLayer", .dataTypeClass = &CLSID_GP3DObjectFeatureLayerType};
inline constexpr DataTypeKind kGP3DObjectFeatureLayerTypeKind{{&CLSID_GP3DObjectFeatureLayerType, L"GP3DObjectFeatureLayerType", nullptr, nullptr, 4854}, &kGP3DObjectFeatureLayerIdentity, 4854, 4853, 4855, kLayerControlClass, IGP3DObjectFeatureLayerType::iid, IGP3DObjectFeatureLayer::iid};
// The element interface here is IDETableIdentifier, not IDEFeatureClass, and no feature type
// number is given; the threeDObjects flag marks the kind instead.
inline constexpr LayerKind kGP3DObjectFeatureLayerKind{.value = kGP3DObjectFeatureLayerIdentity, .valueInterface = IGP3DObjectFeatureLayer::iid, .type = &kGP3DObjectFeatureLayerTypeKind, .elementValue = IDETableIdentifier::iid, .stream = StreamRule::kBaseForm, .ownFilters = kLayerFileFilters, .threeDObjects = true};

inline constexpr ClassIdentity kGPAnnotationLayerIdentity{.clsid = &CLSID_GPAnnotationLayer, .name = L"GPAnnotationLayer", .dataTypeClass = &CLSID_GPAnnotationLayerType};
inline constexpr DataTypeKind kGPAnnotationLayerTypeKind{{&CLSID_GPAnnotationLayerType, L"GPAnnotationLayerType", nullptr, nullptr, 4822}, &kGPAnnotationLayerIdentity, 4822, 4821, 4820, kLayerControlClass, IGPAnnotationLayerType::iid, IGPAnnotationLayer::iid};
// This is the pattern for a kind told apart by feature type: elementValue names the feature class
// element interface and featureType the number that goes with it, here 11. The oriented imagery
// record does the same with 16 and the catalog record with 15.
inline constexpr LayerKind kGPAnnotationLayerKind{.value = kGPAnnotationLayerIdentity, .valueInterface = IGPAnnotationLayer::iid, .type = &kGPAnnotationLayerTypeKind, .elementValue = IDEFeatureClass::iid, .stream = StreamRule::kBaseForm, .ownFilters = kLayerFileFilters, .featureType = kAnnotationFeatures};

inline constexpr ClassIdentity kGPDimensionLayerIdentity{.clsid = &CLSID_GPDimensionLayer, .name = L"GPDimensionLayer", .dataTypeClass = &CLSID_GPDimensionLayerType};
inline constexpr DataTypeKind kGPDimensionLayerTypeKind{{&CLSID_GPDimensionLayerType, L"GPDimensionLayerType", nullptr, nullptr, 4823}, &kGPDimensionLayerIdentity, 4823, 4829, 4820, kLayerControlClass, IGPDimensionLayerType::iid, IGPDimensionLayer::iid};
inline constexpr LayerKind kGPDimensionLayerKind{.value = kGPDimensionLayerIdentity, .valueInterface = IGPDimensionLayer::iid, .type = &kGPDimensionLayerTypeKind, .elementValue = IDEFeatureClass::iid, .stream = StreamRule::kBaseForm, .ownFilters = kLayerFileFilters, .featureType = kDimensionFeatures};

inline constexpr ClassIdentity kGPOrientedImageryLayerIdentity{.clsid = &CLSID_GPOrientedImageryLayer, .name = L"GPOrientedImageryLayer", .dataTypeClass = &CLSID_GPOrientedImageryLayerType};
inline constexpr DataTypeKind kGPOrientedImageryLayerTypeKind{{&CLSID_GPOrientedImageryLayerType, L"GPOrientedImageryLayerType", nullptr, nullptr, 4862}, &kGPOrientedImageryLayerIdentity, 4862, 4861, 4863, kLayerControlClass, IGPOrientedImageryLayerType::iid, IGPOrientedImageryLayer::iid};
inline constexpr LayerKind kGPOrientedImageryLayerKind{.value = kGPOrientedImageryLayerIdentity, .valueInterface = IGPOrientedImageryLayer::iid, .type = &kGPOrientedImageryLayerTypeKind, .elementValue = IDEFeatureClass::iid, .stream = StreamRule::kBaseForm, .ownFilters = kLayerFileFilters, .featureType = kOrientedImageryFeatures};

inline constexpr ClassIdentity kGPCatalogLayerIdentity{.clsid = &CLSID_GPCatalogLayer, .name = L"GPCatalogLayer", .dataTypeClass = &CLSID_GPCatalogLayerType};
inline constexpr DataTypeKind kGPCatalogLayerTypeKind{{&CLSID_GPCatalogLayerType, L"GPCatalogLayerType", nullptr, nullptr, 4851}, &kGPCatalogLayerIdentity, 4851, 4850, 4852, kLayerControlClass, IGPCatalogLayerType::iid, IGPCatalogLayer::iid};
// The stream rule is kVersion1, where the annotation, dimension and oriented imagery kinds use
// kBaseForm. Copying one of those records as a template for this kind would change its stream
// rule.
inline constexpr LayerKind kGPCatalogLayerKind{.value = kGPCatalogLayerIdentity, .valueInterface = IGPCatalogLayer::iid, .type = &kGPCatalogLayerTypeKind, .elementValue = IDEFeatureClass::iid, .stream = StreamRule::kVersion1, .ownFilters = kLayerFileFilters, .featureType = kCatalogFeatures};

// The subtype layer type keeps its display name but has no row in the data
// type factory's table.
inline constexpr ClassIdentity kGPSubtypeLayerIdentity{.clsid = &CLSID_GPSubtypeLayer, .name = L"GPSubtypeLayer", .dataTypeClass = &CLSID_GPSubtypeLayerType};
inline constexpr DataTypeKind kGPSubtypeLayerTypeKind{{&CLSID_GPSubtypeLayerType, L"GPSubtypeLayerType", nullptr, nullptr, 4869}, &kGPSubtypeLayerIdentity, 4869, 4869, 4869, kLayerControlClass, IGPSubtypeLayerType::iid, IGPSubtypeLayer::iid};
inline constexpr LayerKind kGPSubtypeLayerKind{.value = kGPSubtypeLayerIdentity, .valueInterface = IGPSubtypeLayer::iid, .type = &kGPSubtypeLayerTypeKind, .elementValue = IDEFeatureClass::iid, .stream = StreamRule::kVersion1, .ownFilters = kLayerFileFilters, .featureType = kDimensionFeatures};

inline constexpr ClassIdentity kGPRasterCatalogLayerIdentity{.clsid = &CLSID_GPRasterCatalogLayer, .name = L"GPRasterCatalogLayer", .dataTypeClass = &CLSID_GPRasterCatalogLayerType};
inline constexpr DataTypeKind kGPRasterCatalogLayerTypeKind{{&CLSID_GPRasterCatalogLayerType, L"GPRasterCatalogLayerType", nullptr, nullptr, 4712}, &kGPRasterCatalogLayerIdentity, 4712, 4713, 4714, kLayerControlClass, IGPRasterCatalogLayerType::iid, IGPRasterCatalogLayer::iid};
// This is the one record here that sets elementType. ValidateDataType therefore also accepts a
// data type that answers IDEFeatureClassDataType, although it is not a raster catalog layer type.
inline constexpr LayerKind kGPRasterCatalogLayerKind{.value = kGPRasterCatalogLayerIdentity, .valueInterface = IGPRasterCatalogLayer::iid, .type = &kGPRasterCatalogLayerTypeKind, .elementType = IDEFeatureClassDataType::iid, .elementValue = IDERasterCatalog::iid, .stream = StreamRule::kBaseForm, .ownFilters = kRasterCatalogFilters};

// Saved for the sixth and later documents of the older line and every
// document of the newer; supported from document version 5.
inline constexpr ClassIdentity kGPSceneServiceLayerIdentity{.clsid = &CLSID_GPSceneServiceLayer, .name = L"GPSceneServiceLayer", .dataTypeClass = &CLSID_GPSceneServiceLayerType};
inline constexpr DataTypeKind kGPSceneServiceLayerTypeKind{{&CLSID_GPSceneServiceLayerType, L"GPSceneServiceLayerType", nullptr, nullptr, 4130}, &kGPSceneServiceLayerIdentity, 4130, 4129, 4131, kLayerControlClass, IGPSceneServiceLayerType::iid, IGPSceneServiceLayer::iid};
// No element interface or feature type is set for this kind. It is also the only one here to set
// supportedFrom.
inline constexpr LayerKind kGPSceneServiceLayerKind{.value = kGPSceneServiceLayerIdentity, .valueInterface = IGPSceneServiceLayer::iid, .type = &kGPSceneServiceLayerTypeKind, .stream = StreamRule::kSavedFromSixth, .supportedFrom = 5, .ownFilters = kLayerFileFilters};

// Every feature layer kind, in the order of their class names.
inline constexpr const LayerKind* kFeatureLayerKinds[] = {
    &kGP3DObjectFeatureLayerKind, &kGPAnnotationLayerKind,       &kGPCatalogLayerKind,
    &kGPDimensionLayerKind,       &kGPFeatureLayerKind,          &kGPOrientedImageryLayerKind,
    &kGPRasterCatalogLayerKind,   &kGPSceneServiceLayerKind,     &kGPSubtypeLayerKind,
};

// The feature layer value of a kind.
template <const LayerKind& K, class Own>
class FeatureLayerValue : public Unknown, public GPFeatureLayerBase, public detail::OwnFace<Own, GPFeatureLayerBase> {
    // The fill face comes early: the layer support asks it of every value
    // it builds.
    KAVO_INTERFACES(FeatureLayerValue, Own, IGPFeatureLayerFill, IGPFeatureLayer, IGPTableView, IGPTableView2,
                    IGPTableViewImpl, IGPLayer, IGPLayer2, IDEGeoDataset, IGPValue, IGPDescribe, IXMLSerialize, IClone,
                    IPersistStream, AnswerAs<IPersist, IPersistStream>, IGPValueExpression)
    KAVO_IDENTITY(K.value)

public:
    // K is a reference parameter, so this binds to the namespace-scope record itself and makes no
    // copy. Two different records give two unrelated classes even if their fields match.
    static constexpr const LayerKind& Kind = K;

    // Outer is the controlling object when this one is aggregated. Both class id pointers of
    // K.value are dereferenced here, so a record used with this template must set them.
    explicit FeatureLayerValue(IUnknown* outer)
        : Unknown(outer), GPFeatureLayerBase(*K.value.clsid, *K.value.dataTypeClass)
    {
    }

    // The type named after the class, then the base's body; the base's
    // failure is the answer.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        // The name comes from the kind's identity, so an annotation layer is written as
        // GPAnnotationLayer although the body that follows is shared by the feature layer kinds.
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        return GPFeatureLayerBase::Serialize(data);
    }

    using GPLayerBase::GetAsText;

protected:
    // The destructor is protected so that outside code can neither delete the object directly nor
    // put it on the stack; its life is governed by its reference count.
    ~FeatureLayerValue() override = default;
};

// The data type of a feature kind.
template <const LayerKind& K, class Own, class... Extra>
class FeatureLayerType : public Unknown,
                         public GPFeatureLayerTypeBase,
                         public detail::OwnFace<Own, GPFeatureLayerTypeBase>,
                         public Extra... {
    // Each interface in Extra is both a base class and an entry in this list, so that a query for
    // it can be answered. An empty pack adds neither.
    KAVO_INTERFACES(FeatureLayerType, Own, IGPFeatureLayerType, IGPTableViewType, IGPLayerType, IDEGeoDatasetType,
                    IGxFilterInfo, IGPDataType, IClone, Extra...)
    KAVO_IDENTITY(K.type->identity)

public:
    static constexpr const LayerKind& Kind = K;
    // Addresses are compared, not fields: a copy of the generic record would not count as generic.
    // The result is a compile-time constant, which the if constexpr branches below require.
    static constexpr bool kGeneric = &K == &kGPFeatureLayerKind;

    // K.type is dereferenced here, so a kind without a type record cannot be used with this
    // template.
    explicit FeatureLayerType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, *K.type); }

    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;
    HRESULT get_SaveGxObjectFilters(IArray** filters) override;

protected:
    ~FeatureLayerType() override = default;
};

namespace feature_rules {
// Whether the unpacked value passes the kind's value rules.
bool Accepts(const LayerKind& kind, IGPValue* value);
} // namespace feature_rules

template <const LayerKind& K, class Own, class... Extra>
HRESULT FeatureLayerType<K, Own, Extra...>::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    // There is no else branch, so the code below is still compiled for the generic kind but never
    // runs for it. It must therefore stay valid for that record too.
    if constexpr (kGeneric)
        return GPFeatureLayerTypeBase::ValidateDataType(other, message);
    // The out pointer is checked and cleared before the other argument is looked at, so a caller
    // that passes a null type gets E_POINTER and a null message, not a stale pointer.
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, other);
    // Any one of three answers is enough: the kind's own type interface, the kind's element type,
    // or the general layer element type. The GUID_NULL test keeps a kind without an element type
    // from querying for a null interface id.
    const bool valid = QueryAs<Own>(other) ||
                       (K.elementType != GUID_NULL && layer_rules::Answers(other, K.elementType)) ||
                       QueryAs<IDELayerType>(other);
    // A refusal takes the same path as an acceptance: the verdict goes in as a VARIANT_BOOL, and
    // the status returned is the one this helper gives.
    return MakeDataTypeErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

template <const LayerKind& K, class Own, class... Extra>
HRESULT FeatureLayerType<K, Own, Extra...>::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    if constexpr (kGeneric)
        return GPFeatureLayerTypeBase::ValidateValue(value, domain, message);
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> unpacked;
    // The rules and the domain must see the value inside a holder, not the holder. A failure to
    // unpack is returned as it is, before any rule is tried.
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    // The kind's rules come before the domain, so a domain cannot admit a value the kind refuses.
    // The message is made for the value the caller passed, not for the unpacked one.
    if (!feature_rules::Accepts(K, unpacked.get()))
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    // With a domain, its answer is final and it fills the message itself. The acceptance below is
    // reached only when no domain was given.
    if (domain)
        return domain->CheckValue(unpacked.get(), message);
    return MakeValueErrorMessage(VARIANT_TRUE, value, message);
}

template <const LayerKind& K, class Own, class... Extra>
HRESULT FeatureLayerType<K, Own, Extra...>::get_OpenGxObjectFilters(IArray** filters)
{
    if constexpr (kGeneric)
        return GPLayerTypeBase::get_OpenGxObjectFilters(filters);
    RETURN_IF_NULL_OUT(filters);
    *filters = nullptr;
    // The list is built from the kind's record, so a raster catalog layer type offers its own pair
    // of filters while the other non-generic kinds offer kLayerFileFilters.
    return layer_rules::FilterList(K.ownFilters, filters);
}

template <const LayerKind& K, class Own, class... Extra>
HRESULT FeatureLayerType<K, Own, Extra...>::get_SaveGxObjectFilters(IArray** filters)
{
    // Saving offers the same filters as opening. The null check and the generic case are handled
    // by the method called, and because that call is virtual, a derived class that overrides the
    // open filters changes these as well.
    return get_OpenGxObjectFilters(filters);
}

} // namespace kavo
