/*
 * Tests values and supplies a browse filter for one annotation kind, as described by the kind's
 * table row. CheckValue first brings a value down to a feature class element, going through a
 * layer if it must, compares the feature type, and then has FactoryClassFits follow the element to
 * its workspace's factory class. The constructor builds the container types once and keeps the
 * status, which get_OpenGxObjectFilters reports later.
 */
#include "domains/GPAnnoDomain.h"

#include "com/activation.h"
#include "domains/ElementDomainSupport.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPName.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "veltraxis/IDataElementDomain.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {
namespace {

constexpr SHORT kVersion = 0;

// The data element domain of the kind's container types.
HRESULT MakeContainerTypes(const AnnoKind& kind, ComPtr<IGPDomain>& domain) noexcept
{
    ComPtr<IDataElementDomain> types;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementDomain, types));
    RETURN_HR_IF_NULL(E_FAIL, types);
    // The array has two slots, and the drawing kind fills one of them, so null names are skipped.
    for (const wchar_t* name : kind.containerTypes)
        if (name)
            RETURN_IF_FAILED(types->AddType(BString(name).get()));
    domain = types.query<IGPDomain>();
    return domain ? S_OK : E_NOINTERFACE;
}

} // namespace

GPAnnoDomain::GPAnnoDomain(IUnknown* outer, const AnnoKind& kind) noexcept
    : MemberlessDomain(outer, kind.identity, kVersion), kind_(kind)
{
    // A constructor has no status to return, so a failure is kept here. It stops the browse filter
    // alone; CheckValue does not use the container types.
    containerTypesMade_ = MakeContainerTypes(kind, containerTypes_);
}

HRESULT GPAnnoDomain::FactoryClassFits(IUnknown* featureClass) const noexcept
{
    auto element = QueryAs<IDataElement>(featureClass);
    if (!element)
        return S_FALSE;
    ComPtr<IGPUtilities4> utilities;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, utilities));
    RETURN_HR_IF_NULL(E_FAIL, utilities);
    ComPtr<IName> dataset;
    // From here on, a step that cannot be followed answers S_FALSE, "not this kind", and not an
    // error.
    if (FAILED(utilities->GetServerConnectionName(element.get(), dataset.put())))
        return S_FALSE;
    auto datasetName = QueryAs<IDatasetName>(dataset.get());
    if (!datasetName)
        return S_FALSE;
    ComPtr<IWorkspaceName> workspace;
    if (FAILED(datasetName->get_WorkspaceName(workspace.put())) || !workspace)
        return S_FALSE;
    BString progId;
    if (FAILED(workspace->get_WorkspaceFactoryProgID(progId.put())))
        return S_FALSE;
    // A name that names no class is none of the listed classes.
    CLSID factory = GUID_NULL;
    if (progId.empty() || FAILED(CLSIDFromProgID(progId.get(), &factory)))
        factory = GUID_NULL;
    bool listed = false;
    for (const CLSID* known : kind_.factoryClasses)
        listed = listed || (known && *known == factory);
    // Listed and wanted must agree. A drawing factory is in the geodatabase row, whose
    // factoryListed is false, so that kind answers S_FALSE; the drawing kind lists it with true
    // and answers S_OK. GUID_NULL equals no listed class, so it fits the geodatabase kind alone.
    return listed == kind_.factoryListed ? S_OK : S_FALSE;
}

HRESULT GPAnnoDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> tested;
        RETURN_IF_FAILED(UnpackValue(value, tested.put()));
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));

        auto featureClass = QueryAs<IDEFeatureClass>(tested.get());
        if (!featureClass) {
            ComPtr<IGPLayer> layer;
            RETURN_IF_FAILED(LayerOfValue(
                tested.get(),
                [](IDERetrievalOptions* options) { return options->put_RetrieveExtendedProperties(VARIANT_TRUE); },
                layer));
            if (layer) {
                ComPtr<IDataElement> element;
                if (SUCCEEDED(layer->get_DataElement(element.put())))
                    featureClass = QueryAs<IDEFeatureClass>(element.get());
                // A feature layer that yields no feature class is accepted here, before the
                // feature type and factory tests, which need the element.
                if (!featureClass && QueryAs<IGPFeatureLayer>(layer.get()))
                    return AcceptValue(*message);
            }
        }
        // A raster catalog element can also answer as a feature class, so it is ruled out by its
        // own interface.
        if (!featureClass || QueryAs<IDERasterCatalog>(featureClass.get()))
            return RejectValueWithoutArgument(code.get(), kNotThatAnnotationMessage);
        LONG featureType = 0;
        if (FAILED(featureClass->get_FeatureType(&featureType)) || featureType != kind_.featureType)
            return RejectValueWithoutArgument(code.get(), kNotThatAnnotationMessage);
        const HRESULT fits = FactoryClassFits(featureClass.get());
        RETURN_IF_FAILED(fits);
        // S_FALSE is a success code and passes the failure test above, so it needs this
        // comparison.
        if (fits != S_OK)
            return RejectValueWithoutArgument(code.get(), kNotThatAnnotationMessage);
        return AcceptValue(*message);
    });
}

HRESULT GPAnnoDomain::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    RETURN_IF_FAILED(containerTypesMade_);
    return HandOutDomainFilter(CLSID_DEFeatureClassType, containerTypes_.get(), static_cast<IGPDomain*>(this),
                               filters);
}

} // namespace kavo
