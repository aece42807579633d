// Data elements brought up to the browse options a caller asks for, a TIN's
// properties copied into its element, arrays of elements compared, and the
// catalog path of the dataset behind a table.
#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/GPDataType.h"
#include "elemfound/LayerElements.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IGPValue.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/TableCapabilities.h"
#include "storefound/TableKinds.h"

namespace kavo {
namespace {

constexpr int kMostJoins = 64;

bool IsSet(VARIANT_BOOL flag) { return flag != VARIANT_FALSE; }

// A flag of the element; false when it does not tell.
bool ElementFlag(IDataElement* element, HRESULT (IDataElement::*get)(VARIANT_BOOL*))
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    return SUCCEEDED((element->*get)(&flag)) && IsSet(flag);
}

// Compares one flag of the options with the element's: raises the option
// where the element has more, and tells whether the element must be built
// again because the options ask for more.
HRESULT CompareFlag(IDEBrowseOptions* options, HRESULT (IDEBrowseOptions::*get)(VARIANT_BOOL*),
                    HRESULT (IDEBrowseOptions::*put)(VARIANT_BOOL), bool element, bool& rebuild)
{
    VARIANT_BOOL asked = VARIANT_FALSE;
    RETURN_IF_FAILED((options->*get)(&asked));
    if (!IsSet(asked) && element)
        return (options->*put)(VARIANT_TRUE);
    if (IsSet(asked) && !element)
        rebuild = true;
    return S_OK;
}

} // namespace

HRESULT DEUtilities::SyncDataElement(IDataElement* element, IDEBrowseOptions* options)
{
    RETURN_HR_IF_NULL(E_POINTER, element);
    return Boundary([&]() -> HRESULT {
        const ComPtr<IDataElement> held(element);
        BString path;
        element->get_CatalogPath(path.put());
        // Without options there is nothing to compare with.
        if (path.empty() || !options)
            return S_OK;
        bool rebuild = false;
        RETURN_IF_FAILED(CompareFlag(options, &IDEBrowseOptions::get_RetrieveFullProperties,
                                     &IDEBrowseOptions::put_RetrieveFullProperties,
                                     ElementFlag(element, &IDataElement::get_FullPropsRetrieved), rebuild));
        RETURN_IF_FAILED(CompareFlag(options, &IDEBrowseOptions::get_RetrieveMetadata,
                                     &IDEBrowseOptions::put_RetrieveMetadata,
                                     ElementFlag(element, &IDataElement::get_MetadataRetrieved), rebuild));
        LONG level = 0;
        RETURN_IF_FAILED(options->get_ExpandLevel(&level));
        const bool expanded = ElementFlag(element, &IDataElement::get_ChildrenExpanded);
        if (!expanded && (level == 1 || level == 2))
            rebuild = true;
        if (expanded && level == 0)
            RETURN_IF_FAILED(options->put_ExpandLevel(level = 1));
        ComPtr<IArray> children;
        LONG count = 0;
        if (SUCCEEDED(element->get_Children(children.put())) && children && SUCCEEDED(children->get_Count(&count)) &&
            count != 0) {
            ComPtr<IUnknown> first;
            children->get_Element(0, first.put());
            if (const auto child = first.query<IDataElement>()) {
                const bool childExpanded = ElementFlag(child.get(), &IDataElement::get_ChildrenExpanded);
                if (!childExpanded && level == 2)
                    rebuild = true;
                if (childExpanded && level == 1)
                    RETURN_IF_FAILED(options->put_ExpandLevel(2));
            }
        }
        if (!rebuild)
            return S_OK;

        ComPtr<IGPDataType> type;
        if (const auto value = held.query<IGPValue>(); !value || FAILED(value->get_DataType(type.put())))
            type = nullptr;
        ComPtr<IName> name;
        const HRESULT named = GetNameOfDataElement(element, name.put());
        if (!name && FAILED(named))
            (void)GetNameFromPath(path.get(), type.get(), name.put());
        RETURN_HR_IF_NULL(E_FAIL, name);
        ComPtr<IDataElement> rebuilt;
        RETURN_IF_FAILED(BuildDataElementFromName(name.get(), options, rebuilt.put()));
        const auto target = held.query<IClone>();
        const auto source = rebuilt.query<IClone>();
        RETURN_HR_IF(E_FAIL, !target || !source);
        return target->Assign(source.get());
    });
}

HRESULT DEUtilities::CopyDataElementProperties(IUnknown* source, IUnknown* target)
{
    RETURN_HR_IF(E_POINTER, !source || !target);
    return Boundary([&]() -> HRESULT {
        const auto element = QueryAs<IDETin>(target);
        if (!element)
            return S_OK;
        // The source is asked for the TIN's face rather than trusted to be it.
        const auto tin = QueryAs<ITinProperties>(source);
        RETURN_HR_IF_NULL(E_NOINTERFACE, tin);
        double value = 0;
        VARIANT_BOOL flag = VARIANT_FALSE;
        if (SUCCEEDED(tin->get_Value(&value)))
            element->put_Value(value);
        const struct {
            HRESULT (ITinProperties::*get)(VARIANT_BOOL*);
            HRESULT (IDETin::*put)(VARIANT_BOOL);
        } kFlags[] = {
            {&ITinProperties::get_State, &IDETin::put_State},
            {&ITinProperties::get_FlagA, &IDETin::put_FlagA},
            {&ITinProperties::get_FlagB, &IDETin::put_FlagB},
            {&ITinProperties::get_FlagC, &IDETin::put_FlagC},
        };
        for (const auto& row : kFlags)
            if (SUCCEEDED((tin.get()->*row.get)(&flag)))
                (element.get()->*row.put)(flag);
        ComPtr<IUnknown> fields;
        if (SUCCEEDED(tin->get_Fields(fields.put())))
            if (const auto original = fields.query<IClone>()) {
                ComPtr<IClone> copy;
                ComPtr<IFields> copied;
                if (SUCCEEDED(original->Clone(copy.put())) && copy)
                    copied = copy.query<IFields>();
                element->putref_Fields(copied.get());
            }
        return S_OK;
    });
}

HRESULT DEUtilities::CompareDataElementArrays(IArray* first, IArray* second, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    if (!first || !second)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        LONG count = 0, other = 0;
        if (FAILED(first->get_Count(&count)) || FAILED(second->get_Count(&other)) || count != other)
            return S_OK;
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> a, b;
            first->get_Element(index, a.put());
            second->get_Element(index, b.put());
            const auto mine = a.query<IClone>();
            const auto theirs = b.query<IClone>();
            // Elements that cannot compare themselves are equal only when
            // they are the same object.
            if (!mine && !theirs) {
                if (!IsSameObject(a.get(), b.get()))
                    return S_OK;
                continue;
            }
            VARIANT_BOOL same = VARIANT_FALSE;
            if (!mine || !theirs || FAILED(mine->IsEqual(theirs.get(), &same)) || !IsSet(same))
                return S_OK;
        }
        *equal = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT DEUtilities::GetCatalogPathFromDataset(IUnknown* object, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !object || !path);
    *path = nullptr;
    return Boundary([&]() -> HRESULT {
        // A joined or virtual table stands for the table its rows come from.
        ComPtr<ITable> table = QueryAs<ITable>(object);
        // A chain of joins is followed only so far, so that a loop of
        // tables ends.
        int steps = 0;
        for (ComPtr<IJoinedTable> joined = table.query<IJoinedTable>(); joined && steps < kMostJoins;
             joined = table.query<IJoinedTable>(), ++steps) {
            ComPtr<IUnknown> next;
            if (FAILED(joined->get_SourceTable(next.put())) || !next)
                break;
            ComPtr<ITable> nextTable = next.query<ITable>();
            if (!nextTable || IsSameObject(nextTable.get(), table.get()))
                break;
            table = std::move(nextTable);
        }
        const ComPtr<IDataset> dataset = table ? table.query<IDataset>() : QueryAs<IDataset>(object);
        RETURN_HR_IF_NULL(E_FAIL, dataset);
        ComPtr<IName> name;
        if (SUCCEEDED(dataset->get_FullName(name.put())) && name)
            return static_cast<IDEUtilitiesImpl*>(this)->GetCatalogPathFromName(name.get(), path);
        return PathOfUnnamedDataset(dataset.get(), path);
    });
}

HRESULT DEUtilities::PathOfUnnamedDataset(IDataset* dataset, BSTR* path)
{
    // A dataset that gives no name object is named by its workspace's path
    // and its own name; a file of a folder by its file, extension included,
    // so that the path opens it again.
    BString name;
    RETURN_FAIL_IF_FAILED(dataset->get_Name(name.put()));
    std::wstring last;
    if (FAILED(storefound::FileNameOfTable(dataset, last)) || last.empty())
        last = std::wstring(name.view());
    ComPtr<IWorkspace> workspace;
    BString folder;
    if (SUCCEEDED(dataset->get_Workspace(workspace.put())) && workspace)
        workspace->get_PathName(folder.put());
    std::wstring text = folder.view().empty() ? last : std::wstring(folder.view()) + L"/" + last;
    RETURN_HR_IF(E_FAIL, text.empty());
    *path = BString(text).detach();
    return S_OK;
}

} // namespace kavo
