/*
 * Tests coverage data with two domains: one checks a single feature class by its type and, when
 * switched on, its topology; the other accepts a coverage when one of its feature classes passes
 * the first. PassesFilter alone applies the type list and topology setting, for both CheckValue
 * and GetFeatureClasses. The coverage domain holds at most one feature class domain and runs that
 * domain's CheckValue on the coverage's children until one is accepted. Streaming, copying and
 * comparing go mostly through shared helpers, for a list of members in the first class and for the
 * held object in the second.
 */
#include "domains/GPCoverageDomains.h"

#include "domains/DomainFlags.h"
#include "domains/ElementDomainSupport.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/InfoNameConverter.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kFeatureClassDomainVersion = 2;
constexpr SHORT kCoverageDomainVersion = 1;

// Serialize and Deserialize share these element names, so changing one means documents already
// written no longer supply that member.
constexpr wchar_t kFilterTopologyElement[] = L"FilterTopology";
constexpr wchar_t kFilterTopologyTypeElement[] = L"FilterTopologyType";
constexpr wchar_t kFeatureClassDomainElement[] = L"GPCoverageFeatureClassDomain";

} // namespace

// ---------------------------------------------------------------------------
// GPCoverageFeatureClassDomain

void GPCoverageFeatureClassDomain::SetDefaults() noexcept
{
    // An empty type list lets every type through, so the defaults filter nothing. The change mark
    // is left to the caller.
    types_.Clear();
    filterTopology_ = VARIANT_FALSE;
    filterTopologyType_ = kDefaultTopologyType;
}

HRESULT GPCoverageFeatureClassDomain::SetFilterTopology(VARIANT_BOOL filter, LONG type)
{
    filterTopology_ = Canonical(filter);
    // Stored even while the filter is off; PassesFilter then ignores it and Serialize leaves it
    // out.
    filterTopologyType_ = type;
    SetChanged();
    return S_OK;
}

HRESULT GPCoverageFeatureClassDomain::get_FilterTopology(VARIANT_BOOL* filter)
{
    RETURN_IF_NULL_OUT(filter);
    *filter = filterTopology_;
    return S_OK;
}

HRESULT GPCoverageFeatureClassDomain::get_FilterTopologyType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = filterTopologyType_;
    return S_OK;
}

bool GPCoverageFeatureClassDomain::PassesFilter(IDECoverageFeatureClass* featureClass) const noexcept
{
    LONG type = 0;
    // With types 2 and 3 listed, a class of type 4 is refused; with an empty list any type goes
    // on. A class whose type cannot be read is refused even when the list is empty.
    if (FAILED(featureClass->get_FeatureClassType(&type)) || (types_.Count() > 0 && !types_.Contains(type)))
        return false;
    if (!IsTrue(filterTopology_))
        return true;
    LONG topology = 0;
    // A topology that cannot be read refuses the class, but only while the filter is on, since the
    // line above returns first otherwise.
    return SUCCEEDED(featureClass->get_Topology(&topology)) && topology == filterTopologyType_;
}

HRESULT GPCoverageFeatureClassDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    ComPtr<IGPMessageCode> code;
    // The message is created before the tests; the branches below only complete it, through code
    // for a refusal and through *message for acceptance.
    RETURN_IF_FAILED(NewDomainMessage(message, code));
    auto featureClass = QueryAs<IDECoverageFeatureClass>(unpacked.get());
    if (!featureClass)
        return RejectValueWithoutArgument(code.get(), kNotACoverageFeatureClassMessage);
    if (!PassesFilter(featureClass.get()))
        return RejectValueWithoutArgument(code.get(), kFeatureClassFilteredOutMessage);
    return AcceptValue(*message);
}

HRESULT GPCoverageFeatureClassDomain::GetFeatureClasses(IGPValue* value, IArray** featureClasses)
{
    RETURN_HR_IF(E_POINTER, !value || !featureClasses);
    *featureClasses = nullptr;
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    // The value must be both a data element and a coverage; anything else is a caller error here,
    // whereas GPCoverageDomain::CheckValue answers a value that is no coverage with a message.
    RETURN_HR_IF(E_INVALIDARG, !QueryAs<IDataElement>(unpacked.get()) || !QueryAs<IDECoverage>(unpacked.get()));
    ComPtr<IArray> children;
    // This method does not sync the element itself before asking for its children, as
    // GPCoverageDomain::CheckValue does.
    RETURN_IF_FAILED(ChildrenOf(unpacked.get(), children));
    if (!children)
        return S_OK;
    ComPtr<IArray> passing;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, passing));
    RETURN_HR_IF_NULL(E_FAIL, passing);
    RETURN_IF_FAILED(ForEachElement(children.get(), [&](IUnknown* child) -> HRESULT {
        auto featureClass = QueryAs<IDECoverageFeatureClass>(child);
        // Children that are not coverage feature classes, or that the filter refuses, are skipped
        // with S_OK so that the walk goes on.
        return featureClass && PassesFilter(featureClass.get()) ? passing->Add(child) : S_OK;
    }));
    LONG count = 0;
    RETURN_IF_FAILED(passing->get_Count(&count));
    // An empty result is handed out as null, not as an empty array, so no children and no passing
    // children look the same to the caller.
    if (count > 0)
        *featureClasses = passing.detach();
    return S_OK;
}

HRESULT GPCoverageFeatureClassDomain::Save(IStream* stream, BOOL clearDirty)
{
    return SaveMembers(stream, clearDirty, kFeatureClassDomainVersion, *this, Members());
}

HRESULT GPCoverageFeatureClassDomain::Load(IStream* stream)
{
    // A version 1 stream has no topology pair: it reads as the defaults.
    return LoadMembers(stream, kFeatureClassDomainVersion, *this, Members(), Keep::EachRead, [&] { SetDefaults(); });
}

HRESULT GPCoverageFeatureClassDomain::Serialize(IXMLSerializeData* data)
{
    // Only the types go through the shared helper, because the topology pair is written
    // conditionally below.
    RETURN_IF_FAILED(SerializeMembers(data, Identity, *this, Types()));
    // A topology type set while the filter is off is not written, so after reading the XML back it
    // is kDefaultTopologyType.
    if (IsTrue(filterTopology_)) {
        RETURN_IF_FAILED(XmlWriteBool(data, kFilterTopologyElement, filterTopology_));
        RETURN_IF_FAILED(XmlWriteLongAsDouble(data, kFilterTopologyTypeElement, filterTopologyType_));
    }
    return S_OK;
}

HRESULT GPCoverageFeatureClassDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    // Marked before anything can fail, since the defaults replace the old state even when a later
    // read fails.
    SetChanged();
    // Must come before the reads: the topology elements are absent when the filter was off, and
    // the members then keep these defaults.
    SetDefaults();
    RETURN_IF_FAILED(members::ReadXml(data, *this, Types()));
    RETURN_FAIL_IF_FAILED(ReadFlagMember(data, kFilterTopologyElement, filterTopology_));
    RETURN_FAIL_IF_FAILED(XmlReadLong(data, kFilterTopologyTypeElement, filterTopologyType_));
    return S_OK;
}

HRESULT GPCoverageFeatureClassDomain::Assign(IClone* source)
{
    return AssignMembers<IGPCoverageFeatureClassDomain>(source, *this, Members(), Marks::First);
}

HRESULT GPCoverageFeatureClassDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    // Save, Load, Assign and this comparison all work from Members(), while the XML methods name
    // the topology fields themselves; a new member has to be considered in both places.
    return EqualMembers<IGPCoverageFeatureClassDomain>(other, equal, *this, Members());
}

// ---------------------------------------------------------------------------
// GPCoverageDomain

HRESULT GPCoverageDomain::get_FeatureClassDomain(IGPCoverageFeatureClassDomain** domain)
{
    CLEAR_OUT_OR_RETURN(domain);
    if (!featureClassDomain_)
        return S_OK;
    return QueryTo<IGPCoverageFeatureClassDomain>(featureClassDomain_, domain);
}

HRESULT GPCoverageDomain::putref_FeatureClassDomain(IGPCoverageFeatureClassDomain* domain)
{
    // The caller's object is held, not a copy, so later edits to it affect checks here without
    // marking this domain changed. Null removes the held domain.
    featureClassDomain_ = ComPtr<IGPCoverageFeatureClassDomain>(domain);
    SetChanged();
    return S_OK;
}

HRESULT GPCoverageDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        if (!QueryAs<IDECoverage>(unpacked.get()))
            return RejectValueWithoutArgument(code.get(), kNotACoverageMessage);
        // Without a held feature class domain, being a coverage is enough.
        auto featureClasses = QueryAs<IGPDomain>(featureClassDomain_.get());
        if (!featureClasses)
            return AcceptValue(*message);

        // The coverage's feature classes, one level down, fully read.
        if (auto element = QueryAs<IDataElement>(unpacked.get()))
            RETURN_IF_FAILED(SyncDataElementWith(element.get(), [](IDERetrievalOptions* options) {
                return options->put_ExpandLevel(1);
            }));
        ComPtr<IArray> children;
        // Read after the sync above, so that the list reflects the level just expanded.
        RETURN_IF_FAILED(ChildrenOf(unpacked.get(), children));
        LONG count = 0;
        // A coverage known to have no feature classes is accepted, as there is nothing to test. If
        // the count cannot be read, the walk below still decides.
        if (!children || (SUCCEEDED(children->get_Count(&count)) && count == 0))
            return AcceptValue(*message);
        bool accepted = false;
        RETURN_IF_FAILED(ForEachElement(children.get(), [&](IUnknown* child) -> HRESULT {
            auto childValue = QueryAs<IGPValue>(child);
            ComPtr<IGPMessage> childMessage;
            // A check that fails, or hands out no message, refuses the child.
            if (!childValue || FAILED(featureClasses->CheckValue(childValue.get(), childMessage.put())) ||
                !childMessage)
                return S_OK;
            LONG type = -1;
            // Only an informative message accepts the child; any other type refuses it. The S_OK
            // returned here means go on to the next child, not acceptance.
            if (FAILED(childMessage->get_Type(&type)) || type != GPMessageTypeInformative)
                return S_OK;
            accepted = true;
            // One passing child settles the check, so the walk stops: with three children where
            // the second passes, the third is not tested. The flag carries the outcome out of the
            // lambda.
            return S_FALSE;
        }));
        if (accepted)
            return AcceptValue(*message);
        return RejectValueWithoutArgument(code.get(), kNoFeatureClassPassesMessage);
    });
}

HRESULT GPCoverageDomain::get_OpenGxObjectFilters(IArray** filters)
{
    return HandOutDomainFilter(CLSID_DECoverageType, nullptr, static_cast<IGPDomain*>(this), filters);
}

HRESULT GPCoverageDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(SaveHeldObject(stream, kCoverageDomainVersion, featureClassDomain_.get(), clearDirty));
    // Only reached when the held object was written, so a failed save does not count as saved.
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPCoverageDomain::Load(IStream* stream)
{
    RETURN_IF_FAILED(
        LoadHeldObject(stream, kCoverageDomainVersion, CLSID_GPCoverageFeatureClassDomain, featureClassDomain_));
    // A freshly loaded domain matches its stream and so counts as unchanged; a failed load returns
    // before this.
    changed_ = false;
    return S_OK;
}

HRESULT GPCoverageDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeHeldObject(data, Identity, kFeatureClassDomainElement, featureClassDomain_.get());
}

HRESULT GPCoverageDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    // Set before the read, so the domain counts as changed even when reading fails.
    SetChanged();
    return DeserializeHeldObject(data, kFeatureClassDomainElement, featureClassDomain_);
}

HRESULT GPCoverageDomain::Assign(IClone* source)
{
    ComPtr<IGPCoverageDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    SetChanged();
    ComPtr<IGPCoverageFeatureClassDomain> held;
    RETURN_IF_FAILED(other->get_FeatureClassDomain(held.put()));
    // The copy is the source's state: no feature class domain when it has
    // none.
    ComPtr<IGPCoverageFeatureClassDomain> copy;
    // Copied into a local first, so a failed copy leaves the domain held so far in place. Being a
    // copy, it does not follow later edits to the source's domain.
    RETURN_IF_FAILED(CopyOf(held.get(), copy));
    featureClassDomain_ = copy;
    return S_OK;
}

HRESULT GPCoverageDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPCoverageDomain> domain;
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    ComPtr<IGPCoverageFeatureClassDomain> theirs;
    // A failure to read the other side is returned as an error, where GPCompositeDomain::IsEqual
    // reports such a case with S_OK.
    RETURN_IF_FAILED(domain->get_FeatureClassDomain(theirs.put()));
    return HeldObjectsEqual(featureClassDomain_.get(), theirs.get(), equal);
}

} // namespace kavo
