// What the document readers of this folder share: a member read from its
// nested form, and the parts of a member definition filled after it is made.
#pragma once

#include "com/com_ptr.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"

#include <string>
#include <string_view>
#include <vector>

namespace docmodel {

struct JsonNode;

struct MemberSpec {
    CIMMemberKind kind = CIMMemberKind::Layer;
    std::wstring name;
    ComPtr<ICIMDataConnection> connection;
    std::wstring binaryReference;
    std::wstring selectionSet;
    bool hasSelection = false;
    std::vector<LONG> selection;
    std::vector<MemberSpec> layers;
    std::vector<MemberSpec> tables;
};

// A member of the nested form; in a table list a member without a kind is a
// table. E_FAIL for one that breaks the form.
HRESULT ReadMemberSpec(const JsonNode& node, bool inTableList, MemberSpec& member);
// The kind word of a member or definition; S_FALSE when absent.
HRESULT ReadKind(const JsonNode& object, CIMMemberKind& kind);
// The data connection of a member or definition; null when it has none.
// E_FAIL for a connection that is no local data.
HRESULT ReadConnection(const JsonNode& object, ComPtr<ICIMDataConnection>& connection);

HRESULT SetMemberDefinitionParts(IUnknown* definition, const std::vector<std::wstring>& layers,
                                 const std::vector<std::wstring>& tables, std::wstring_view binaryReference,
                                 std::wstring_view selectionSet);

} // namespace docmodel
