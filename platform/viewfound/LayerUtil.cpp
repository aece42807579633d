// The mapping core library's helpers on layer documents and their
// definitions, and the selection of a project's map member.
#include "viewfound/LayerUtil.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMGroupLayerDefinition.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"

#include <vector>

namespace {

// Reads layer documents, finds and edits definitions by their paths, and fetches a map member's
// selection. ArraysToEnumerator flattens two arrays into a DefinitionEnumerator, the kind of
// sequence that FindLayerDefinition and FindTableDefinition search through FindOfKind. The
// enumerator keeps one cursor, which every search rewinds, so two users of the same enumerator
// disturb each other. Path changes go through ReplaceIn, which builds a new list and stores it in
// the definition only if some entry matched.
class DefinitionEnumerator final : public platform::PlatformObject<IEnumCIMDefinition> {
public:
    explicit DefinitionEnumerator(std::vector<ComPtr<IUnknown>> definitions) : definitions_(std::move(definitions)) {}

    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT Next(IUnknown** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        if (next_ >= definitions_.size())
            return S_FALSE;
        // The cursor moves on before the copy is made, so an item is passed even if copying it out
        // fails.
        return definitions_[next_++].copy_to(definition);
    }

private:
    ~DefinitionEnumerator() override = default;
    std::vector<ComPtr<IUnknown>> definitions_;
    std::size_t next_ = 0;
};

// Adds an array's elements to the end of the list; a null array counts as empty. Null elements are
// dropped because FindOfKind takes a null item for the end of the sequence: [A, null] followed by
// [B] must enumerate as A, B.
HRESULT Append(IArray* array, std::vector<ComPtr<IUnknown>>& list)
{
    LONG count = 0;
    if (array)
        RETURN_IF_FAILED(array->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(array->get_Element(i, element.put()));
        if (element)
            list.push_back(std::move(element));
    }
    return S_OK;
}

// Returns the first item whose URI equals the path, ignoring case, and which also answers the
// wanted interface. An item with the right path but the wrong kind does not end the search, so a
// later one can still match. No match is S_FALSE, not a failure.
HRESULT FindOfKind(BSTR path, IEnumCIMDefinition* definitions, REFIID kind, IUnknown** definition)
{
    CLEAR_OUT_OR_RETURN(definition);
    RETURN_HR_IF_NULL(E_POINTER, definitions);
    const std::wstring_view wanted = BstrView(path);
    RETURN_HR_IF(S_FALSE, wanted.empty());
    // Starts from the front wherever the caller had stopped; after a match the cursor stays just
    // behind the found item.
    RETURN_IF_FAILED(definitions->Reset());
    ComPtr<IUnknown> item;
    while (definitions->Next(item.put()) == S_OK && item) {
        auto named = QueryAs<ICIMDefinition>(item.get());
        BString uri;
        ComPtr<IUnknown> ofKind;
        if (named && SUCCEEDED(named->get_URI(uri.put())) && kavo::EqualsNoCase(uri.view(), wanted) &&
            SUCCEEDED(item->QueryInterface(kind, ofKind.put_void())))
            return item.copy_to(definition);
    }
    return S_FALSE;
}

// Rewrites one list of paths; true when it changed.
template <class Face, class Get, class Put>
bool ReplaceIn(IUnknown* definition, Get get, Put put, std::wstring_view oldPath, BSTR newPath)
{
    auto face = QueryAs<Face>(definition);
    ComPtr<IStringArray> paths;
    if (!face || FAILED((face.get()->*get)(paths.put())) || !paths)
        return false;
    // The entries go to a fresh array so that a failure halfway leaves the definition's own list
    // as it was.
    ComPtr<IStringArray> rewritten;
    if (FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                rewritten.put_void())))
        return false;
    LONG count = 0;
    bool changed = false;
    (void)paths->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        BString path;
        if (FAILED(paths->get_Element(i, path.put())))
            return false;
        // Every match is replaced, not just the first: [a, b, A] with old path "a" and new path
        // "c" becomes [c, b, c].
        const bool match = kavo::EqualsNoCase(path.view(), oldPath);
        changed = changed || match;
        if (FAILED(rewritten->Add(match ? newPath : path.get())))
            return false;
    }
    // Without a match nothing is stored. False therefore covers both an unchanged list and one
    // that could not be read, rebuilt or stored.
    return changed && SUCCEEDED((face.get()->*put)(rewritten.get()));
}

} // namespace

namespace Tavrin {

// The file's text is read under the limit of kMaxLayerDocumentBytes and then parsed; the
// repository and the property set are not used.
HRESULT ReadLayerFile(ICIMRepository*, BSTR path, IPropertySet*, ICIMLayerDocument** document)
{
    CLEAR_OUT_OR_RETURN(document);
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        RETURN_IF_FAILED(docmodel::ReadDocumentFile(BstrView(path), kMaxLayerDocumentBytes, text));
        return docmodel::ReadLayerDocumentText(text, document);
    });
}

} // namespace Tavrin

namespace Iterators {

// Takes a snapshot, with the first array's items ahead of the second's. Elements added to the
// arrays later do not appear, but the definitions themselves are shared, not cloned.
HRESULT ArraysToEnumerator(IArray* first, IArray* second, IEnumCIMDefinition** definitions)
{
    CLEAR_OUT_OR_RETURN(definitions);
    return kavo::Boundary([&]() -> HRESULT {
        std::vector<ComPtr<IUnknown>> list;
        RETURN_IF_FAILED(Append(first, list));
        RETURN_IF_FAILED(Append(second, list));
        *definitions = new DefinitionEnumerator(std::move(list));
        return S_OK;
    });
}

} // namespace Iterators

namespace LayerUtil {

HRESULT FindLayerDefinition(BSTR path, IEnumCIMDefinition* definitions, IUnknown** definition)
{
    // Asks for ICIMObject, not for a layer interface, so the path does most of the choosing here.
    return FindOfKind(path, definitions, ICIMObject::iid, definition);
}

HRESULT FindTableDefinition(BSTR path, IEnumCIMDefinition* definitions, IUnknown** definition)
{
    return FindOfKind(path, definitions, ICIMStandaloneTableDefinition::iid, definition);
}

HRESULT ReplaceSublayerAndSubtablePath(IUnknown* definition, BSTR oldPath, BSTR newPath)
{
    RETURN_HR_IF_NULL(E_POINTER, definition);
    const std::wstring_view old = BstrView(oldPath);
    RETURN_HR_IF(S_FALSE, old.empty());
    return kavo::Boundary([&] {
        // Both lists are rewritten before the results are combined. Joining the two calls directly
        // with || would skip the tables whenever a layer path had changed.
        const bool layers = ReplaceIn<ICIMGroupLayerDefinition>(definition, &ICIMGroupLayerDefinition::get_Layers,
                                                               &ICIMGroupLayerDefinition::put_Layers, old, newPath);
        const bool tables = ReplaceIn<ICIMStandaloneTableContainer>(
            definition, &ICIMStandaloneTableContainer::get_StandaloneTables,
            &ICIMStandaloneTableContainer::put_StandaloneTables, old, newPath);
        return layers || tables ? S_OK : S_FALSE;
    });
}

HRESULT CreateGroupLayer(BSTR name, BSTR, LONG, ICIMGroupLayerDefinition** group)
{
    CLEAR_OUT_OR_RETURN(group);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<ICIMGroupLayerDefinition> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMGroupLayerDefinition, made));
        const auto layer = made.query<ICIMLayerDefinition>();
        RETURN_HR_IF_NULL(E_FAIL, layer);
        // The group is handed out only once it has its name, so a failure here gives the caller no
        // half-made object.
        RETURN_IF_FAILED(layer->put_Name(name));
        *group = made.detach();
        return S_OK;
    });
}

} // namespace LayerUtil

// A member that does not offer IMEMemberSelection gives S_FALSE, the same answer that
// MapEngineMember gives when it was set up without a selection.
HRESULT GetFIDSetFromDataset(ICIMRepository*, BSTR, IDataset* member, IFIDSet** selection)
{
    CLEAR_OUT_OR_RETURN(selection);
    auto source = QueryAs<IMEMemberSelection>(member);
    return source ? source->get_Selection(selection) : S_FALSE;
}
