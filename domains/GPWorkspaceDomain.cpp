#include "domains/GPWorkspaceDomain.h"

#include "domains/ElementDomainSupport.h"
#include "domains/TypeArrayXml.h"
#include "elemfound/DataElement.h"
#include "toolrunner/EnumNameConverter.h"

namespace kavo {
namespace {

constexpr SHORT kVersion = 1;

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
    const std::span<const LONG> keys(types_.begin(), types_.end());
    return BuildBrowseFilters(kFilters, keys, filters);
}

HRESULT GPWorkspaceDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, kVersion));
    RETURN_IF_FAILED(types_.Write(stream));
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPWorkspaceDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kVersion, version));
    RETURN_IF_FAILED(types_.Read(stream));
    changed_ = false;
    return S_OK;
}

HRESULT GPWorkspaceDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    ComPtr<IEnumNameConverter> converter;
    RETURN_IF_FAILED(NewEnumNameConverter(converter));
    const auto nameOf = [&](LONG type, BSTR* name) { return converter->WorkspaceTypeName(type, name); };
    // A type without a name fails the write: left out, the domain would read
    // back allowing types this one refuses.
    for (const LONG type : types_) {
        BString name;
        RETURN_HR_IF(E_FAIL, FAILED(nameOf(type, name.put())) || name.empty());
    }
    return WriteTypeArray(data, types_, nameOf);
}

HRESULT GPWorkspaceDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    SetChanged();
    ComPtr<IEnumNameConverter> converter;
    RETURN_IF_FAILED(NewEnumNameConverter(converter));
    types_.Clear();
    return ReadTypeArray(data, types_, [&](BSTR name, LONG* type) { return converter->WorkspaceTypeFromName(name, type); });
}

HRESULT GPWorkspaceDomain::Assign(IClone* source)
{
    ComPtr<IGPWorkspaceDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    RETURN_IF_FAILED(CopyList<IGPWorkspaceDomain>(types_, other.get(), &IGPWorkspaceDomain::get_WorkspaceTypeCount,
                                                  &IGPWorkspaceDomain::get_WorkspaceType));
    SetChanged();
    return S_OK;
}

HRESULT GPWorkspaceDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPWorkspaceDomain> domain;
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    bool same = false;
    RETURN_IF_FAILED(SameList<IGPWorkspaceDomain>(types_, domain.get(), &IGPWorkspaceDomain::get_WorkspaceTypeCount,
                                                  &IGPWorkspaceDomain::get_WorkspaceType, same));
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
