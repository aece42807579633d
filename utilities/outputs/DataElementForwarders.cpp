// The utilities object's operations that the thread's data element
// utilities answer: each obtains that object (made on first use) and hands
// the call on unchanged, or answers E_UNEXPECTED without it. A few add a
// step of their own: the property copy, the versioning parameters, the
// cache reset and the extent of a value.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPValue.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "oxbase/Clone.h"
#include "oxbase/PropertySet.h"
#include "toolrunner/GPCoreUtils.h"
#include "utilities/core/CreateMember.h"
#include "veltraxis/GeometryValueInterfaces.h"
#include "veltraxis/IDEUtilities.h"

namespace kavo {
namespace {

// Calls the body with the face of the thread's data element utilities;
// E_UNEXPECTED when that object cannot be had.
template <class Face, class Body>
HRESULT WithFace(const ComPtr<Face>& face, Body&& body)
{
    // The output arguments are not touched on this way out, so a caller must look at the status
    // before it reads them.
    if (!face)
        return E_UNEXPECTED;
    // The pointer is borrowed: the caller's temporary ComPtr keeps the object alive until the body
    // returns, and the body must not store it.
    return body(face.get());
}

} // namespace

HRESULT GPUtilities::put_CurrentWorkspace(BSTR path)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->put_CurrentWorkspace(path); });
}

HRESULT GPUtilities::get_CurrentWorkspace(BSTR* path)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->get_CurrentWorkspace(path); });
}

HRESULT GPUtilities::get_IgnoredObject(IUnknown** object)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->get_IgnoredObject(object); });
}

HRESULT GPUtilities::get_IgnoredFlag(VARIANT_BOOL* flag)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->get_IgnoredFlag(flag); });
}

HRESULT GPUtilities::put_IgnoredFlag(VARIANT_BOOL flag)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->put_IgnoredFlag(flag); });
}

// Tries up to three makers in turn: the local one, the data element utilities, then the file data
// types. The element comes from the first that succeeds.
HRESULT GPUtilities::MakeDataElement(BSTR path, IGPDataType* type, IDEBrowseOptions* options, IDataElement** element)
{
    // Tables, rasters and network folders on this machine first, as they
    // have always been made; any other path is the data element utilities'.
    const HRESULT local = MakeLocalDataElement(path, element);
    // A null pointer error ends the search at once, as another maker would be given the same
    // arguments.
    if (SUCCEEDED(local) || local == E_POINTER)
        return local;
    const HRESULT made = MakeDataElementEx(path, type, options, VARIANT_TRUE, element);
    if (SUCCEEDED(made))
        return made;
    // This is the status WithFace gives when the utilities object cannot be had. The local failure
    // is returned instead, and the file data types are not tried.
    if (made == E_UNEXPECTED)
        return local;
    // Neither made it: what a file data type makes of the path (a chart
    // file, a document).
    return SUCCEEDED(MakeFileTypeElement(path, type, element)) ? S_OK : made;
}

// This face takes the type before the options; the data element face the
// other way round.
HRESULT GPUtilities::MakeDataElementEx(BSTR path, IGPDataType* type, IDEBrowseOptions* options, VARIANT_BOOL flag,
                                       IDataElement** element)
{
    return WithFace(DataElementUtilities(),
                    [&](IDEUtilities* de) { return de->MakeDataElementEx(path, options, type, flag, element); });
}

HRESULT GPUtilities::GetDataElementFromPathEx(BSTR path, IDEBrowseOptions* options, IArray** elements)
{
    return WithFace(DataElementUtilities(),
                    [&](IDEUtilities* de) { return de->GetDataElementFromPathEx(path, options, elements); });
}

HRESULT GPUtilities::GetDataElementFromName(IName* name, IDataElement** element)
{
    return WithFace(DataElementUtilities(),
                    [&](IDEUtilities* de) { return de->GetDataElementFromName(name, element); });
}

HRESULT GPUtilities::SyncDataElement(IDataElement* element, IDEBrowseOptions* options)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->SyncDataElement(element, options); });
}

// Gives a name object made from the path, not an opened dataset; OpenDatasetFromPath is the one
// that hands back a dataset.
HRESULT GPUtilities::OpenDatasetFromDataElement(BSTR path, IName** name)
{
    return WithFace(DataElementUtilitiesImpl(), [&](IDEUtilitiesImpl* de) { return de->CreateTableName(path, name); });
}

HRESULT GPUtilities::ReservedDataElementCall(IUnknown* argument)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->ReservedDataElementCall(argument); });
}

// The answer comes from wildcard matching of the path against the pattern, not from comparing
// prefixes. The pattern comes first, and swapping the two changes the result.
HRESULT GPUtilities::IsSamePathPrefix(BSTR pattern, BSTR path, VARIANT_BOOL* matches)
{
    return WithFace(DataElementUtilities(),
                    [&](IDEUtilities* de) { return de->MatchesWildcardPattern(pattern, path, matches); });
}

HRESULT GPUtilities::GetServerConnectionName(IUnknown* object, IName** name)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) {
        // An object that is not a data element is passed on as null, leaving the answer to the
        // utilities. The queried reference lives until the call returns.
        return de->GetServerConnectionName(QueryAs<IDataElement>(object).get(), name);
    });
}

// The result is a name object, as GetNameFromPath makes it, and not a data element;
// MakeDataElement gives the element itself.
HRESULT GPUtilities::GetDataElementFromPath(BSTR path, IGPDataType* type, IName** name)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->GetNameFromPath(path, type, name); });
}

HRESULT GPUtilities::GetDataElementFromPath(BSTR path, IName** name)
{
    // A null type means that the caller asks for no particular data type.
    return GetDataElementFromPath(path, nullptr, name);
}

HRESULT GPUtilities::GetDataElementTypeless(BSTR path, IUnknown** object)
{
    return WithFace(DataElementUtilities(),
                    [&](IDEUtilities* de) { return de->GetDataElementTypeless(path, nullptr, object); });
}

HRESULT GPUtilities::GetDataElementOfGPValue(IDataElement* element, IUnknown** object)
{
    return WithFace(DataElementUtilities(),
                    [&](IDEUtilities* de) { return de->GetDataElementOfGPValue(element, object); });
}

HRESULT GPUtilities::UIRequestViaDEUtilities(IUnknown* argument, IUnknown** result)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->UIRequest(argument, result); });
}

// Gives the workspace's name object, through the Impl face, which is a different interface from
// the one most forwarders use.
HRESULT GPUtilities::GetWorkspaceDataElement(BSTR path, IName** workspaceName)
{
    return WithFace(DataElementUtilitiesImpl(),
                    [&](IDEUtilitiesImpl* de) { return de->GetWorkspaceName(path, workspaceName); });
}

HRESULT GPUtilities::GetParentOfPath(BSTR path, BSTR* parent)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->GetParentOfPath(path, parent); });
}

HRESULT GPUtilities::OpenDatasetFromPath(BSTR path, IDataset** dataset)
{
    return WithFace(DataElementUtilities(), [&](IDEUtilities* de) { return de->OpenDatasetFromPath(path, dataset); });
}

HRESULT GPUtilities::OpenStandaloneTableFromLocation(BSTR location, IDataset** table)
{
    return WithFace(DataElementUtilities(),
                    [&](IDEUtilities* de) { return de->OpenStandaloneTableFromLocation(location, table); });
}

HRESULT GPUtilities::putref_DataElementCache(IUnknown* cache)
{
    return WithFace(DataElementUtilitiesImpl(),
                    [&](IDEUtilitiesImpl* de) { return de->putref_DataElementCache(cache); });
}

HRESULT GPUtilities::get_DataElementCache(IUnknown** cache)
{
    return WithFace(DataElementUtilitiesImpl(), [&](IDEUtilitiesImpl* de) { return de->get_DataElementCache(cache); });
}

HRESULT GPUtilities::ForwardToDataElementUtilitiesImpl37(BSTR projectPath, IArray** members, IArray** definitions)
{
    return WithFace(DataElementUtilitiesImpl(), [&](IDEUtilitiesImpl* de) {
        return de->GetProjectMapMembers(projectPath, members, definitions);
    });
}

// There is no status to return, so the flag is the whole answer. It is cleared first, and a
// missing utilities object therefore reads as data that does not exist.
void GPUtilities::DataOfTypeExists(BSTR path, IGPDataType* type, VARIANT_BOOL* exists)
{
    if (exists)
        *exists = VARIANT_FALSE;
    (void)WithFace(DataElementUtilitiesImpl(),
                   [&](IDEUtilitiesImpl* de) { return de->CatalogPathExists(path, type, exists); });
}

// Copies the properties to two places, the set held here and the one held by the thread's
// utilities. Failures of either copy are dropped and the result is S_OK, so success does not prove
// that both were filled.
HRESULT GPUtilities::CopyDataElementUtilitiesProperties(IPropertySet* properties)
{
    const auto utilities = DataElementUtilitiesImpl();
    // A new set takes the place of the own one: a set of this platform
    // cannot be emptied in place.
    state_.propertySet = CreateMember(CLSID_PropertySet, IPropertySet::iid);
    // The cast holds because the member was created under the IPropertySet interface id. With null
    // properties the new set simply stays empty.
    if (properties && state_.propertySet)
        (void)GPCoreUtils::CopyPropertySet(properties, static_cast<IPropertySet*>(state_.propertySet.get()));
    // Called even when the properties are null, so the utilities decide for themselves what that
    // means for their own set.
    if (utilities)
        (void)utilities->CopyHeldPropertySet(properties);
    return S_OK;
}

HRESULT GPUtilities::SetWorkspaceVersioningParameters(IUnknown* object)
{
    // Unlike the plain forwarders, this one treats a missing utilities object as nothing to do and
    // still returns S_OK.
    if (const auto utilities = DataElementUtilitiesImpl())
        (void)utilities->SetWorkspaceVersioningParameters(object);
    return S_OK;
}

HRESULT GPUtilities::ResetDataElementCaches()
{
    const auto utilities = DataElementUtilitiesImpl();
    // The one failure this method reports; the statuses of the two steps below are dropped.
    RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
    (void)utilities->ClearDatasetCache(0);
    (void)utilities->RefreshBlockSkipZORSchemaLockCheck(VARIANT_FALSE);
    return S_OK;
}

HRESULT GPUtilities::put_RunGPOnlyInMainThread(VARIANT_BOOL flag)
{
    // Kept here before the call is handed on, so the setting changes even when E_UNEXPECTED is
    // returned because the utilities object is missing.
    settings_.runOnlyInMainThread = flag;
    return WithFace(DataElementUtilitiesImpl(),
                    [&](IDEUtilitiesImpl* de) { return de->put_RunGPOnlyInMainThread(flag); });
}

HRESULT GPUtilities::GetQueryFilterOfValue(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment,
                                           ICursor** cursor)
{
    // The two null arguments are the optional inputs this shorter form does not offer.
    // GetQueryFilterOfValue2 differs just in calling BuildQueryFilter2.
    return BuildQueryFilter(value, flag, environment, nullptr, nullptr, cursor);
}

HRESULT GPUtilities::GetQueryFilterOfValue2(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment,
                                            ICursor** cursor)
{
    return BuildQueryFilter2(value, flag, environment, nullptr, nullptr, cursor);
}

// Looks for an envelope in three places in order: an extent value, a geographic data element, then
// the dataset behind a layer. The result is S_OK even when none has one, so the caller must test
// the extent for null.
HRESULT GPUtilities::GetExtentOfValue(IUnknown* value, LONG* kind, IEnvelope** extent)
{
    CLEAR_OUT_OR_RETURN(extent);
    // The kind reported unless an extent value gives its own; the other two sources leave it
    // unchanged.
    LONG foundKind = kavoGPExtentValue;
    ComPtr<IEnvelope> envelope;
    ComPtr<IGPValue> unpacked;
    (void)UnpackGPValue(value, unpacked.put());
    // An extent value settles the matter: if it yields no envelope, the other sources are not
    // asked, and the kind it gave is still reported.
    if (auto asExtent = QueryAs<IGPExtent>(unpacked.get())) {
        (void)asExtent->GetExtent(&foundKind, envelope.put());
    } else {
        if (auto geographic = QueryAs<IDEGeoDataset>(unpacked.get()))
            (void)geographic->get_Extent(envelope.put());
        // Reached when the value is no geographic element or its extent could not be read. The
        // search starts from the value as the caller gave it, not from the unpacked one.
        if (!envelope) {
            ComPtr<IUnknown> behind;
            if (SUCCEEDED(GetLayerFileOfValue(value, behind.put())))
                if (auto dataset = QueryAs<IGeoDataset>(behind.get()))
                    (void)dataset->get_Extent(envelope.put());
        }
    }
    // The kind is optional for the caller, and it is written whether or not an envelope was found.
    if (kind)
        *kind = foundKind;
    // The caller gets a copy, never the value's own envelope.
    if (auto clone = QueryAs<IClone>(envelope.get())) {
        // The copy's reference passes to the caller, who can change it without altering the value.
        // If cloning fails, the extent stays null instead of falling back to the value's own
        // envelope.
        ComPtr<IClone> copy;
        if (SUCCEEDED(clone->Clone(copy.put())) && copy)
            *extent = QueryAs<IEnvelope>(copy.get()).detach();
    }
    return S_OK;
}

} // namespace kavo
