// The workspace domain: workspace elements narrowed to a list of workspace
// types; the browse filters of the allowed types, and the workspaces of a
// container that pass.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/ElementDomain.h"
#include "domains/EnumerationList.h"
#include "domains/TypeArrayXml.h"
#include "toolrunner/EnumNameConverter.h"
#include "veltraxis/IGPDataDomains.h"

struct IDEWorkspace;

namespace kavo {

// The messages (type 100, no argument): the workspace's type is not
// allowed; the value is no workspace element.
inline constexpr LONG kWorkspaceTypeMessage = 837;
inline constexpr LONG kNotAWorkspaceMessage = 838;

class GPWorkspaceDomain final : public ElementDomain, public IGPWorkspaceDomain, public SaveFiltersAsOpen {
    KAVO_DOMAIN_INTERFACES(GPWorkspaceDomain, IGPWorkspaceDomain, IGxFilterInfo)

    // Empty: every type. No type is held twice.
    EnumerationList types_{changed_};

public:
    static constexpr ClassIdentity Identity{&CLSID_GPWorkspaceDomain, L"GPWorkspaceDomain"};
    // The stream form, copy and comparison: the type list.
    static constexpr auto Members()
    {
        using Face = IGPWorkspaceDomain;
        // A type without a name fails the XML write: left out, the domain
        // would read back allowing types this one refuses.
        return std::tuple{
            ListOf(&GPWorkspaceDomain::types_, &Face::get_WorkspaceTypeCount, &Face::get_WorkspaceType)
                .InXml(kTypeArrayElement,
                       NamesBy<CLSID_EnumNameConverter, &IEnumNameConverter::WorkspaceTypeName,
                               &IEnumNameConverter::WorkspaceTypeFromName>(),
                       Unnamed::Fails, OtherArray::Passed)};
    }
    explicit GPWorkspaceDomain(IUnknown* outer) : ElementDomain(outer, CLSID_GPWorkspaceDomain) {}

    // IGPWorkspaceDomain
    HRESULT get_WorkspaceTypeCount(LONG* count) override { return types_.get_Count(count); }
    HRESULT get_WorkspaceType(LONG index, LONG* type) override { return types_.get_Item(index, type); }
    HRESULT AddType(LONG type) override { return types_.Add(type); }
    HRESULT RemoveType(LONG type) override { return types_.Remove(type); }
    HRESULT GetValidWorkspaces(IGPValue* value, IArray** workspaces) override;

    // IGxFilterInfo: the filters of each allowed type in list order (the
    // four general ones for a type without filters of its own), repeats
    // kept; the array is handed out even empty.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // IGPDomain: the value itself must be a workspace element of an
    // allowed type; layers are not looked into.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // Stream form: version 1 and the types. XML form: type
    // "GPWorkspaceDomain" and "TypeArray" (with types). Both keep repeated
    // types.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // The list copied entry by entry; equal when the lists hold the same
    // types as often.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPWorkspaceDomain() override = default;

    bool Passes(IDEWorkspace* workspace) const noexcept;
};

} // namespace kavo
