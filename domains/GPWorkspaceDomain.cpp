/*
 * Accepts workspaces by their type, measured against the list in types_, where an empty list
 * accepts every type. Passes holds that rule, and both the check of a single value and the search
 * among a value's children use it, so the two cannot disagree. Saving, loading, XML, copying and
 * comparing all work from the one member list that Members() gives.
 */
#include "domains/GPWorkspaceDomain.h"

#include "domains/ElementDomainSupport.h"
#include "elemfound/DataElement.h"

namespace kavo {
namespace {

constexpr SHORT kVersion = 1;

// Each row joins a workspace type to the browse filters it brings: listing type 1 adds three, type
// 0 one.
constexpr BrowseFilterRow kFilterRows[] = {
    {0, {L"folders"}},
    {1, {L"geodatabases_file", L"geodatabases_sqlite", L"geodatabases_mobile"}},
    {2, {L"geodatabases_egdb_file_project"}},
    {32, {L"workspaces_egdb_portalFeature_only"}},
};
// A type without filters of its own adds the four general ones.
constexpr BrowseFilterTable kFilters{
    kFilterRows,
    UnlistedKey::AddsFallback,
    {0,
     {L"folders", L"geodatabases_file", L"geodatabases_egdb_file_project", L"workspaces_egdb_portalFeature_only"}},
};

} // namespace

// With an empty list the workspace is not even asked for its type. Otherwise a type that cannot be
// read counts as refused.
bool GPWorkspaceDomain::Passes(IDEWorkspace* workspace) const noexcept
{
    if (types_.Count() == 0)
        return true;
    LONG type = 0;
    return SUCCEEDED(workspace->get_WorkspaceType(&type)) && types_.Contains(type);
}

HRESULT GPWorkspaceDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    return CheckElement<IDEWorkspace>(value, message, Layers::Ignored, kNotAWorkspaceMessage,
                                      [&](IDEWorkspace* workspace, std::wstring&) {
                                          // 0 means accepted; another number names the message to
                                          // report.
                                          return Passes(workspace) ? 0 : kWorkspaceTypeMessage;
                                      });
}

HRESULT GPWorkspaceDomain::GetValidWorkspaces(IGPValue* value, IArray** workspaces)
{
    return PassingChildrenOf<IDEWorkspace>(value, [&](IDEWorkspace* workspace) { return Passes(workspace); },
                                           workspaces);
}

HRESULT GPWorkspaceDomain::get_OpenGxObjectFilters(IArray** filters)
{
    // The span only points into types_, so the list must not change while the filters are built.
    const std::span<const LONG> keys(types_.begin(), types_.end());
    return BuildBrowseFilters(kFilters, keys, filters);
}

HRESULT GPWorkspaceDomain::Save(IStream* stream, BOOL clearDirty)
{
    return SaveMembers(stream, clearDirty, kVersion, *this, Members());
}

HRESULT GPWorkspaceDomain::Load(IStream* stream)
{
    return LoadMembers(stream, kVersion, *this, Members());
}

HRESULT GPWorkspaceDomain::Serialize(IXMLSerializeData* data)
{
    return SerializeMembers(data, Identity, *this, Members());
}

HRESULT GPWorkspaceDomain::Deserialize(IXMLSerializeData* data)
{
    return DeserializeMembers(data, *this, Members());
}

HRESULT GPWorkspaceDomain::Assign(IClone* source)
{
    return AssignMembers<IGPWorkspaceDomain>(source, *this, Members());
}

HRESULT GPWorkspaceDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return EqualMembers<IGPWorkspaceDomain>(other, equal, *this, Members());
}

} // namespace kavo
