/*
 * Restricts scene layer values by layer type and by three flags on the layer's service state, and
 * accepts sublayers by interface alone. CheckValue goes from the value to its dataset, tests the
 * type against the list, and turns to the flags only if the type passed. The list and flags make
 * up the domain's state, which streams, copies and comparisons carry in full from stream version 2
 * on, while the XML form holds the types alone. The browse filters are built from the same list,
 * so what the user is offered follows the types allowed.
 */
#include "domains/GPSceneServiceLayerDomain.h"

#include "com/casefold.h"
#include "domains/TypeArrayXml.h"
#include "docmodel/SceneLayers.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPLayerBase.h"
#include "veltraxis/IFeatureLayerKinds.h"
#include "veltraxis/IGPUtilities.h"

#include <array>
#include <string_view>

namespace kavo {
namespace {

// The layer types' names in the XML form, by code.
constexpr std::array<std::wstring_view, 5> kSceneLayerTypeNames{
    L"Unknown", L"IntegratedMesh", L"Point", L"3DObject", L"PointCloud",
};

// Version 2 (with the flags) for the newest document of the newer line,
// version 1 for every other document.
constexpr std::array<SaveVersionEntry, 17> kNewerLineVersions{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
constexpr std::array<SaveVersionEntry, 1> kOlderLineVersions{1};
// The highest stream version Load accepts. It has to stay equal to the highest entry in the tables
// above, or streams written here could not be read back.
constexpr SHORT kNewestVersion = 2;

constexpr BrowseFilterRow kFilterRows[] = {
    {kavoSceneLayerTypeIntegratedMesh, {L"sceneServiceLayerAndSlpkFiles"}},
    {kavoSceneLayerTypePoint, {L"sceneServiceLayers_point"}},
    {kavoSceneLayerType3DObject, {L"sceneServiceLayers_3DObject"}},
    {kavoSceneLayerTypePointCloud, {L"sceneServiceLayers_pointCloud"}},
};
// A type without a filter adds none; no types give an empty list.
constexpr BrowseFilterTable kFilters{kFilterRows};
constexpr wchar_t kSubLayerFilter[] = L"services_scene_sublayer";

// A code outside the table is written as the name of 1.
HRESULT SceneLayerTypeName(LONG type, BSTR* name)
{
    // The range is tested before the table is indexed. Codes 7 and -1 both become
    // "IntegratedMesh", so such a code comes back from XML as 1.
    const bool known = type >= 0 && type < static_cast<LONG>(kSceneLayerTypeNames.size());
    return CopyToBstr(kSceneLayerTypeNames[known ? static_cast<std::size_t>(type) : 1], name);
}

// Names compared without regard to case; an unknown name reads 0.
HRESULT SceneLayerTypeOfName(BSTR name, LONG* type)
{
    *type = 0;
    // The names differ from each other even without regard to case, so at most one matches and
    // running on to the end does no harm.
    for (std::size_t i = 0; i < kSceneLayerTypeNames.size(); ++i)
        if (EqualsNoCase(BstrView(name), kSceneLayerTypeNames[i]))
            *type = static_cast<LONG>(i);
    return S_OK;
}

HRESULT ReadRawFlag(IStream* stream, VARIANT_BOOL& flag)
{
    SHORT read = 0;
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read));
    // The number is kept just as read, not reduced to -1 or 0. FlagVerdict compares with exactly
    // those two values, and Save writes the number back unchanged.
    flag = read;
    return S_OK;
}

} // namespace

// --- document versions ---------------------------------------------------------------------

HRESULT SceneDomainVersionSupport::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    // Every document version except 0 is supported, so a caller has no need of a replacement
    // object for them.
    RETURN_IF_NULL_OUT(supported);
    *supported = version != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT SceneDomainVersionSupport::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    // No replacement is offered for any version: the out is null and the status still S_OK, so
    // callers must test the pointer.
    CLEAR_OUT_OR_RETURN(replacement);
    return S_OK;
}

// --- GPSceneServiceLayerDomain ---------------------------------------------------------------

HRESULT GPSceneServiceLayerDomain::GetFeatureClasses(IGPValue* value, IArray** featureClasses)
{
    // The predicate lets everything through; the interface named in the call is what selects the
    // children.
    return PassingChildrenOf<IDEGdbFeatureClass3>(value, [](IDEGdbFeatureClass3*) { return true; }, featureClasses);
}

LONG GPSceneServiceLayerDomain::TypeVerdict(LONG type) const noexcept
{
    // The result is 0 for a type that is allowed, else the message number. An empty list allows
    // every type; with 1 and 3 listed, type 2 is refused.
    return types_.Count() > 0 && !types_.Contains(type) ? kSceneLayerTypeNotAllowedMessage : 0;
}

// A set flag is taken unless AcceptWhenSet is 0; a cleared one when
// AcceptWhenCleared is not 0 and, where a linked object is required, the
// layer has one; any other flag value is taken.
HRESULT GPSceneServiceLayerDomain::FlagVerdict(ISceneLayer* layer, LONG& verdict) const
{
    verdict = 0;
    // Starts as set, but a failing read returns before the value is used.
    VARIANT_BOOL flag = VARIANT_TRUE;
    RETURN_IF_FAILED(layer->get_ServiceFlag(&flag));
    if (flag == VARIANT_TRUE) {
        if (acceptWhenSet_ == VARIANT_FALSE)
            verdict = kSceneLayerFlagNotAcceptedMessage;
    } else if (flag == VARIANT_FALSE) {
        if (acceptWhenCleared_ == VARIANT_FALSE) {
            verdict = kSceneLayerFlagNotAcceptedMessage;
        } else if (requireLinkedObject_ == VARIANT_TRUE) {
            // A failed request for the linked object counts as having none. With a cleared flag,
            // AcceptWhenCleared -1 and RequireLinkedObject -1, such a layer is refused; with
            // RequireLinkedObject 0 it is taken and the object is not asked for.
            ComPtr<IUnknown> linked;
            if (FAILED(layer->get_LinkedObject(linked.put())) || !linked)
                verdict = kSceneLayerFlagNotAcceptedMessage;
        }
    }
    return S_OK;
}

HRESULT GPSceneServiceLayerDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    const auto check = [&](IGPValue* unpacked, IGPMessage* handedOut, IGPMessageCode* code) -> HRESULT {
        ComPtr<IGPUtilities4> utilities = ThreadUtilities();
        RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
        ComPtr<IUnknown> dataset;
        // A value whose dataset cannot be found gives a failed HRESULT rather than a refusal
        // message, as does a dataset of neither scene layer kind below.
        RETURN_IF_FAILED(utilities->GetDatasetOfLayerValue(unpacked, dataset.put()));
        RETURN_HR_IF_NULL(E_FAIL, dataset);
        LONG verdict = 0;
        if (auto scene = QueryAs<ISceneLayer>(dataset.get())) {
            LONG type = 0;
            RETURN_IF_FAILED(scene->get_SceneLayerType(&type));
            verdict = TypeVerdict(type);
            // The type's message goes first: a layer wrong in both type and flag reports the type,
            // and its flag is not read.
            if (verdict == 0)
                RETURN_IF_FAILED(FlagVerdict(scene.get(), verdict));
        } else if (QueryAs<IPointCloudSceneLayer>(dataset.get())) {
            // This kind of layer is reached through another interface and has no flag test, so the
            // three flags have no say over it.
            verdict = TypeVerdict(kavoSceneLayerTypePointCloud);
        } else {
            return E_FAIL;
        }
        return verdict == 0 ? AcceptValue(handedOut) : RejectValueWithoutArgument(code, verdict);
    };
    return CheckUnpacked(value, message, check);
}

HRESULT GPSceneServiceLayerDomain::get_OpenGxObjectFilters(IArray** filters)
{
    // The span looks straight into the domain's list without copying it, so the list must not
    // change until the filters are built.
    const std::span<const LONG> keys(types_.begin(), types_.end());
    return BuildBrowseFilters(kFilters, keys, filters);
}

HRESULT GPSceneServiceLayerDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The document behind the stream chooses the version. At -1 nothing is written and the call
    // still succeeds, with the changed state left as it was.
    const SHORT version = DomainSaveVersion(stream, kNewerLineVersions, kOlderLineVersions);
    if (version == -1)
        return S_OK;
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_FAIL_IF_FAILED(types_.Write(stream));
    // Load reads the flags in this same order, so the two must change together. Version 1 drops
    // them: a domain with AcceptWhenSet 0 saved that way comes back with -1.
    if (version >= 2) {
        for (const VARIANT_BOOL flag : {acceptWhenCleared_, requireLinkedObject_, acceptWhenSet_})
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(flag)));
    }
    // Reached only when every write has succeeded, so a failed save does not count as saved.
    Saved(clearDirty);
    return S_OK;
}

// The types as the stream lists them, repeats kept; streams older than
// version 2 carry no flags, which take -1, 0 and -1.
HRESULT GPSceneServiceLayerDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kNewestVersion, version));
    RETURN_FAIL_IF_FAILED(types_.Read(stream, EnumerationList::Repeats::Kept));
    // The flags are read into locals that start at the values for older streams, and the members
    // are set only when all that were expected have arrived.
    VARIANT_BOOL cleared = VARIANT_TRUE;
    VARIANT_BOOL linked = VARIANT_FALSE;
    VARIANT_BOOL set = VARIANT_TRUE;
    if (version >= 2) {
        RETURN_IF_FAILED(ReadRawFlag(stream, cleared));
        RETURN_IF_FAILED(ReadRawFlag(stream, linked));
        RETURN_IF_FAILED(ReadRawFlag(stream, set));
    }
    acceptWhenCleared_ = cleared;
    requireLinkedObject_ = linked;
    acceptWhenSet_ = set;
    changed_ = false;
    return S_OK;
}

// The XML form: the types by their names.
constexpr auto GPSceneServiceLayerDomain::XmlForm()
{
    // The three flags are not part of this form, so Deserialize leaves them at whatever the domain
    // already holds.
    return std::tuple{XmlListOf(&GPSceneServiceLayerDomain::types_)
                          .InXml(kTypeArrayElement, NamesBy<&SceneLayerTypeName, &SceneLayerTypeOfName>(),
                                 Unnamed::LeftOut, OtherArray::Passed)};
}

HRESULT GPSceneServiceLayerDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeMembers(data, Identity, *this, XmlForm());
}

HRESULT GPSceneServiceLayerDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    RETURN_FAIL_IF_FAILED(DeserializeMembers(data, *this, XmlForm()));
    return S_OK;
}

HRESULT GPSceneServiceLayerDomain::Assign(IClone* source)
{
    ComPtr<IGPSceneServiceLayerDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    // Assigning a domain to itself ends here, without marking it changed.
    if (IsSameObject(other.get(), ControllingUnknown()))
        return S_OK;
    return Boundary([&]() -> HRESULT {
        // Everything is read before anything changes.
        bool scratch = false;
        // The temporary list has a flag of its own, so filling it leaves the domain's changed_
        // alone if a later read fails.
        EnumerationList read(scratch);
        LONG count = 0;
        RETURN_IF_FAILED(other->get_LayerTypeCount(&count));
        RETURN_IF_FAILED(read.AddEach(count, [&](LONG i, LONG* type) { return other->get_LayerType(i, type); }));
        VARIANT_BOOL cleared = VARIANT_TRUE;
        VARIANT_BOOL linked = VARIANT_FALSE;
        VARIANT_BOOL set = VARIANT_TRUE;
        RETURN_IF_FAILED(other->get_AcceptWhenCleared(&cleared));
        RETURN_IF_FAILED(other->get_RequireLinkedObject(&linked));
        RETURN_IF_FAILED(other->get_AcceptWhenSet(&set));
        // From here on the source is no longer needed. The list is emptied first because Append
        // adds to what is there, and a failure while appending returns before the flags are
        // replaced.
        types_.Clear();
        for (const LONG type : read)
            RETURN_IF_FAILED(types_.Append(type));
        acceptWhenCleared_ = cleared;
        requireLinkedObject_ = linked;
        acceptWhenSet_ = set;
        SetChanged();
        return S_OK;
    });
}

HRESULT GPSceneServiceLayerDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPSceneServiceLayerDomain> domain;
    // The missing domain decides, not the status: without one there is nothing to compare and the
    // helper's status is the answer.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    LONG count = 0;
    RETURN_IF_FAILED(domain->get_LayerTypeCount(&count));
    bool same = false;
    RETURN_IF_FAILED(
        types_.SameValues(count, [&](LONG i, LONG* type) { return domain->get_LayerType(i, type); }, same));
    // Different lists settle the matter, so the flags are not fetched and the answer stays as
    // EqualitySource left it.
    if (!same)
        return S_OK;
    VARIANT_BOOL cleared = VARIANT_FALSE;
    VARIANT_BOOL linked = VARIANT_FALSE;
    VARIANT_BOOL set = VARIANT_FALSE;
    RETURN_IF_FAILED(domain->get_AcceptWhenCleared(&cleared));
    RETURN_IF_FAILED(domain->get_RequireLinkedObject(&linked));
    RETURN_IF_FAILED(domain->get_AcceptWhenSet(&set));
    // Flags are compared as numbers, so 1 and -1 differ although both are nonzero; a flag loaded
    // as 1 equals only another 1.
    const bool flagsEqual =
        cleared == acceptWhenCleared_ && linked == requireLinkedObject_ && set == acceptWhenSet_;
    *equal = flagsEqual ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// --- GPSceneServiceSubLayerDomain ------------------------------------------------------------

HRESULT GPSceneServiceSubLayerDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    return CheckUnpacked(value, message, [](IGPValue* unpacked, IGPMessage*, IGPMessageCode* code) -> HRESULT {
        // Three outcomes: a value that is no layer gives S_FALSE with no message code set here, a
        // scene service layer gives S_OK, and another layer is refused with its own text in the
        // message.
        if (!QueryAs<IGPLayer>(unpacked))
            return S_FALSE;
        if (QueryAs<IGPSceneServiceLayer>(unpacked))
            return S_OK;
        BString text;
        RETURN_IF_FAILED(unpacked->GetAsText(text.put()));
        return RejectValue(code, kNotASceneServiceLayerMessage, text.view());
    });
}

HRESULT GPSceneServiceSubLayerDomain::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    BrowseFilterList list;
    // The list must be started before a filter is added. A failure in either step leaves the
    // caller's pointer null, as it was cleared above.
    RETURN_IF_FAILED(list.Start());
    RETURN_IF_FAILED(list.AddFilter(kSubLayerFilter));
    return list.HandOut(filters, true);
}

} // namespace kavo
