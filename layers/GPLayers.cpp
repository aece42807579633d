/*
 * Implements the parts of several layer values that differ from GPLayerBase, along with the small
 * rules they share. The elevation surface and LAS dataset layers each add one field, handle it in
 * their own load, save, assign and compare, and leave the rest to the base. Both streams open with
 * a 16-bit version, and Load has to read the parts in the order Save wrote them. Catalog group and
 * diagram layers take text through one common map member lookup. The version support templates
 * stand a string object in for a value, or a string type in for a type.
 */
#include "layers/GPLayers.h"

#include "layers/CompositeLayerKinds.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPString.h"
#include "values/XmlMembers.h"
#include "viewfound/LayerKindFaces.h"

#include <span>

namespace kavo {

// --- the rules shared by every kind --------------------------------------------------------

namespace layer_rules {

HRESULT SaveVersionAndBase(GPLayerBase& layer, IStream* stream, SHORT version, BOOL clearDirty)
{
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, version));
    // The qualified name bypasses virtual dispatch. A plain layer.Save would land in the kind's
    // own Save, which for the LAS dataset layer calls this function again without end.
    RETURN_FAIL_IF_FAILED(layer.GPLayerBase::Save(stream, clearDirty));
    return S_OK;
}

bool IsGraphicsDataset(IGPValue* value)
{
    // Each failure along the way, from missing utilities to a layer without a dataset, counts as
    // "not graphics".
    auto utilities = ThreadUtilities();
    ComPtr<IUnknown> dataset;
    return utilities && SUCCEEDED(utilities->GetDatasetOfLayerValue(value, dataset.put())) && dataset &&
           QueryAs<ICIMGraphicsLayer>(dataset.get());
}

// All or nothing: if the second of three filters can't be made, the caller gets S_OK and a null
// list, never a list of one.
HRESULT FilterList(std::span<const CLSID> classes, IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    ComPtr<IArray> made;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made)
        return S_OK;
    for (const CLSID& filterClass : classes) {
        ComPtr<IUnknown> filter;
        if (FAILED(OxCreateInstance(filterClass, filter)) || !filter || FAILED(made->Add(filter.get())))
            return S_OK;
    }
    *filters = made.detach();
    return S_OK;
}

bool Answers(IUnknown* object, REFIID iid)
{
    ComPtr<IUnknown> answered;
    return object && SUCCEEDED(object->QueryInterface(iid, answered.put_void())) && answered;
}

// Without a rule the element isn't looked at. Otherwise the two comparisons must agree: a
// trajectory kind gives true on the left, so it passes under kTrajectory (true == true) and fails
// under another rule (true == false).
bool MosaicKindPasses(IUnknown* element, MosaicRule rule)
{
    if (rule == MosaicRule::kNone)
        return true;
    LONG kind = 0;
    // An element without the interface keeps kind 0, and a failing get_Kind is put back to 0
    // whatever it wrote.
    if (auto kinded = QueryAs<IDEMosaicDatasetKind>(element); kinded && FAILED(kinded->get_Kind(&kind)))
        kind = 0;
    return (kind == kTrajectoryDatasetKind) == (rule == MosaicRule::kTrajectory);
}

} // namespace layer_rules

// --- text from a map member ------------------------------------------------------------------

HRESULT SetLayerTextFromMapMember(GPLayerBase& layer, IClone& self, REFIID kind, HeldUtilities& utilities, BSTR text,
                                  IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    IGPUtilities4* held = utilities.Get();
    RETURN_HR_IF_NULL(E_UNEXPECTED, held);
    RETURN_IF_FAILED(layer.Empty());
    ComPtr<IGPLayer> member;
    RETURN_IF_FAILED(held->QueryMapMemberFromPath(text, nullptr, member.put()));
    // A member of another kind is treated like no member at all: the text becomes the layer's name
    // and the answer is S_FALSE, which still passes SUCCEEDED.
    if (member && layer_rules::Answers(member.get(), kind)) {
        auto source = member.query<IClone>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, source);
        return self.Assign(source.get());
    }
    RETURN_IF_FAILED(layer.put_NameString(text));
    return S_FALSE;
}

HRESULT GPCatalogDynamicGroupLayer::SetAsText(BSTR text, IGPMessage** message)
{
    return SetLayerTextFromMapMember(*this, *this, IGPCatalogDynamicGroupLayer::iid, utilities_, text, message);
}

// --- diagram layer ---------------------------------------------------------------------------

HRESULT GPDiagramLayer::SetAsText(BSTR text, IGPMessage** message)
{
    return SetLayerTextFromMapMember(*this, *this, IGPDiagramLayer::iid, utilities_, text, message);
}

HRESULT GPDiagramLayer::get_Extent(IEnvelope** extent)
{
    // No extent is not an error: the caller gets S_OK and null, so it must test the pointer as
    // well as the status.
    CLEAR_OUT_OR_RETURN(extent);
    return extent_ ? QueryTo<IEnvelope>(extent_, extent) : S_OK;
}

HRESULT GPDiagramLayer::putref_Extent(IEnvelope* extent)
{
    // The envelope itself is held, not a copy, so later changes to it show through this layer.
    // Null drops the held one.
    if (extent_.get() != extent)
        extent_ = ComPtr<IEnvelope>(extent);
    return S_OK;
}

HRESULT GPDiagramLayer::get_SpatialReference(ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    return spatialReference_ ? QueryTo<ISpatialReference>(spatialReference_.get(), spatialReference) : S_OK;
}

HRESULT GPDiagramLayer::putref_SpatialReference(ISpatialReference* spatialReference)
{
    if (spatialReference_.get() != spatialReference)
        spatialReference_ = ComPtr<ISpatialReference>(spatialReference);
    return S_OK;
}

// --- elevation surface layer -----------------------------------------------------------------

namespace {
// Serialize and Deserialize must use the same element name, or a stored surface type would be
// taken as absent.
constexpr wchar_t kSurfaceTypeElement[] = L"SurfaceType";
}

HRESULT GPElevationSurfaceLayer::get_SurfaceType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = surfaceType_;
    return S_OK;
}

HRESULT GPElevationSurfaceLayer::put_SurfaceType(LONG type)
{
    surfaceType_ = type;
    return S_OK;
}

HRESULT GPElevationSurfaceLayer::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = -1;
    LONG type = -1;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || !AcceptedVersion(version));
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, type));
    RETURN_FAIL_IF_FAILED(GPLayerBase::Load(stream));
    // Set only once the base part has loaded too, so a stream that breaks off early leaves the
    // surface type as it was.
    surfaceType_ = type;
    return LoadComplete();
}

HRESULT GPElevationSurfaceLayer::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, SHORT{1})) || FAILED(OxStreamWrite(stream, surfaceType_)));
    RETURN_FAIL_IF_FAILED(GPLayerBase::Save(stream, clearDirty));
    return SaveComplete(clearDirty);
}

HRESULT GPElevationSurfaceLayer::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(LayerValue::Serialize(data));
    return data->AddInteger(BString(kSurfaceTypeElement).get(), surfaceType_);
}

// An absent surface type keeps the current one, as documents written before
// it was stored read.
HRESULT GPElevationSurfaceLayer::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(GPLayerBase::Deserialize(data));
    LONG type = surfaceType_;
    RETURN_IF_FAILED(XmlReadLong(data, kSurfaceTypeElement, type));
    surfaceType_ = type;
    return S_OK;
}

HRESULT GPElevationSurfaceLayer::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto surface = QueryAs<IGPElevationSurfaceLayer>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, surface);
    // Read from the source before the base is assigned, so a source that can't tell its type
    // changes nothing here.
    LONG type = -1;
    RETURN_IF_FAILED(surface->get_SurfaceType(&type));
    RETURN_IF_FAILED(GPLayerBase::Assign(source));
    surfaceType_ = type;
    return S_OK;
}

HRESULT GPElevationSurfaceLayer::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto surface = QueryAs<IGPElevationSurfaceLayer>(other);
    LONG type = -1;
    // An object of another kind, or one that can't tell its type, is unequal rather than an error.
    // With types 1 and 2 the answer is false without asking the base.
    if (!surface || FAILED(surface->get_SurfaceType(&type)) || type != surfaceType_)
        return S_OK;
    return GPLayerBase::IsEqual(other, equal);
}

// --- terrain layer ---------------------------------------------------------------------------

template <const LayerKind& K>
HRESULT TerrainValueVersionSupport<K>::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IGPString> text;
    BString value;
    // This template isn't itself an IGPValue, so it asks the whole object for that interface to
    // get its text. When a step fails, the answer is S_OK with a null replacement.
    auto self = QueryAs<IGPValue>(static_cast<IDocumentVersionSupport*>(this));
    if (!self || FAILED(OxCreateInstance(CLSID_GPString, text)) || !text || FAILED(self->GetAsText(value.put())) ||
        FAILED(text->put_Value(value.get())))
        return S_OK;
    return QueryTo<IUnknown>(text, replacement);
}

template <const LayerKind& K>
HRESULT TerrainTypeVersionSupport<K>::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    ComPtr<IUnknown> type;
    if (FAILED(OxCreateInstance(CLSID_GPStringType, type)) || !type)
        return S_OK;
    *replacement = type.detach();
    return S_OK;
}

// The template bodies are in this source file, so other sources can link only the kinds
// instantiated here. A further kind needs its own line.
template class TerrainValueVersionSupport<kGPTerrainLayerKind>;
template class TerrainTypeVersionSupport<kGPTerrainLayerKind>;
template class TerrainValueVersionSupport<kGPCompositeLayerKind>;
template class TerrainValueVersionSupport<kGPKMLLayerKind>;
template class TerrainValueVersionSupport<kGPVoxelLayerKind>;
template class TerrainValueVersionSupport<kGPCadastralFabricLayerKind>;
template class TerrainValueVersionSupport<kGPParcelLayerKind>;
template class TerrainTypeVersionSupport<kGPKMLLayerTypeVersions>;
template class TerrainValueVersionSupport<kGPMosaicLayerKind>;
template class TerrainTypeVersionSupport<kGPMosaicLayerKind>;
template class TerrainValueVersionSupport<kGPTrajectoryLayerKind>;
template class TerrainTypeVersionSupport<kGPTrajectoryLayerKind>;

// --- LAS dataset layer -----------------------------------------------------------------------

// The base's status is not the answer: the element is kept whatever it says.
HRESULT GPLasDatasetLayer::putref_DataElement(IDataElement* element)
{
    (void)GPLayerBase::putref_DataElement(element);
    if (kept_.get() != element)
        kept_ = ComPtr<IDataElement>(element);
    return S_OK;
}

HRESULT GPLasDatasetLayer::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = -1;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || !AcceptedVersion(version));
    RETURN_FAIL_IF_FAILED(GPLayerBase::Load(stream));
    // Version 1 streams end after the base part; from 2 on an element follows. The old element is
    // dropped first, so a failing read can't leave it behind.
    if (version >= 2) {
        kept_.reset();
        ComPtr<IDataElement> element;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kPlatformElementClasses), element));
        kept_ = std::move(element);
    }
    return LoadComplete();
}

HRESULT GPLasDatasetLayer::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = SaveVersionFor(stream);
    // A negative version means nothing is written, not even the version, and the save still
    // answers S_OK without reaching SaveComplete.
    if (version < 0)
        return S_OK;
    RETURN_IF_FAILED(layer_rules::SaveVersionAndBase(*this, stream, version, clearDirty));
    // Has to stay the same test as in Load, or the reader would look for an element that isn't
    // there or leave one unread.
    if (version >= 2)
        RETURN_FAIL_IF_FAILED(SaveObject(stream, QueryAs<IPersistStream>(kept_.get()).get(), clearDirty));
    return SaveComplete(clearDirty);
}

HRESULT GPLasDatasetLayer::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    RETURN_HR_IF(E_INVALIDARG, !OfKind(source));
    ComPtr<IDataElement> copy;
    // The temporary interface pointer is released at the end of this initializer; other stays
    // valid because the caller holds source. An element that can't be copied leaves this layer
    // with none and doesn't fail the call.
    if (auto* other = dynamic_cast<GPLasDatasetLayer*>(QueryAs<IGPLasDatasetLayer>(source).get());
        other && other->kept_)
        if (FAILED(CopyOf(other->kept_.get(), copy)))
            copy.reset();
    kept_ = std::move(copy);
    return GPLayerBase::Assign(source);
}

HRESULT GPLasDatasetLayer::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    // The kept element is reached through the concrete class, so an object of another class
    // compares unequal. The elements are compared first, and the base decides only when they
    // match.
    auto* las = dynamic_cast<GPLasDatasetLayer*>(QueryAs<IGPLasDatasetLayer>(other).get());
    if (!las)
        return S_OK;
    bool same = false;
    RETURN_IF_FAILED(ClonesEqual(kept_.get(), las->kept_.get(), same));
    if (!same)
        return S_OK;
    return GPLayerBase::IsEqual(other, equal);
}

} // namespace kavo
