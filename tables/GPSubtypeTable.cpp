/*
 * Implements a table view that also carries a list of further table views, and the data type that
 * accepts it. The methods deal with the list in tables_ and pass the rest to GPTableViewBase. The
 * list may be absent or present but empty, and IsEqual tells these two apart, although both are
 * saved as a count of zero. Assign makes copies of the items, while get_Tables and putref_Tables
 * share the array itself with the caller.
 */
#include "tables/GPSubtypeTable.h"

#include "com/errors.h"
#include "elemfound/LayerElements.h"
#include "elemfound/XmlConstants.h"
#include "host/GxFilters.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/XmlArrayItemType.h"
#include "toolrunner/GPDomain.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
constexpr wchar_t kTablesElement[] = L"Tables";

HRESULT NewList(ComPtr<IArray>& list)
{
    list.reset();
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, list)) || !list);
    return S_OK;
}

LONG CountOf(IArray* list)
{
    // No list, or a list that cannot tell its count, counts as zero, so loops over it simply do
    // not run.
    LONG count = 0;
    if (!list || FAILED(list->get_Count(&count)))
        return 0;
    return count;
}

} // namespace

LONG GPSubtypeTable::TableCount() const { return CountOf(tables_.get()); }

HRESULT GPSubtypeTable::Empty()
{
    // The array is emptied but kept, so whoever obtained it through get_Tables sees it emptied
    // too.
    if (tables_)
        tables_->RemoveAll();
    GPTableViewBase::Empty();
    return S_OK;
}

HRESULT GPSubtypeTable::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    // Takes the length from the BSTR itself, and treats a null name as an empty one, which falls
    // through to the base class.
    const std::wstring_view asked = name ? std::wstring_view(name, SysStringLen(name)) : std::wstring_view();
    if (tables_ && String(asked).EqualsNoCase(L"Children"))
        return DescribeUnknown(tables_.get(), value);
    return GPTableViewBase::Describe(name, value);
}

// --- IClone ----------------------------------------------------------------------------------

HRESULT GPSubtypeTable::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto collection = QueryAs<IGPStandaloneTableCollection>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, collection);
    ComPtr<IArray> theirs;
    RETURN_IF_FAILED(collection->get_Tables(theirs.put()));
    ComPtr<IArray> copied;
    if (theirs) {
        RETURN_IF_FAILED(NewList(copied));
        for (LONG i = 0; i < CountOf(theirs.get()); ++i) {
            ComPtr<IUnknown> item;
            RETURN_IF_FAILED(theirs->get_Element(i, item.put()));
            auto clone = QueryAs<IClone>(item.get());
            ComPtr<IClone> copy;
            // An item that does not support IClone, or whose copy cannot be made, is left out
            // without failing the assignment, so the copied list can be shorter than the source.
            if (clone && SUCCEEDED(clone->Clone(copy.put())) && copy)
                RETURN_IF_FAILED(copied->Add(copy.get()));
        }
    }
    // The old list is replaced only once the new one is complete; an error while copying leaves it
    // in place.
    tables_ = std::move(copied);
    return GPTableViewBase::Assign(source);
}

HRESULT GPSubtypeTable::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    RETURN_HR_IF_NULL(E_POINTER, other);
    *equal = VARIANT_FALSE;
    auto collection = QueryAs<IGPStandaloneTableCollection>(other);
    if (!collection)
        return S_OK;
    ComPtr<IArray> theirs;
    RETURN_IF_FAILED(collection->get_Tables(theirs.put()));
    // Two absent lists agree and leave the decision to the base class; one absent and one present
    // differ, even when the present one is empty.
    if (!tables_ || !theirs) {
        if (tables_ || theirs)
            return S_OK;
    } else {
        const LONG count = TableCount();
        if (count != CountOf(theirs.get()))
            return S_OK;
        // Items are compared by position, so the same two different tables in reverse order make
        // the values unequal.
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> own;
            ComPtr<IUnknown> item;
            RETURN_IF_FAILED(tables_->get_Element(i, own.put()));
            RETURN_IF_FAILED(theirs->get_Element(i, item.put()));
            bool same = false;
            RETURN_IF_FAILED(ClonesEqual(own.get(), item.get(), same));
            if (!same)
                return S_OK;
        }
    }
    return GPTableViewBase::IsEqual(other, equal);
}

// --- IPersistStream -------------------------------------------------------------------------

HRESULT GPSubtypeTable::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 0 || version > kStreamVersion);
    // A refused count leaves the list as it was.
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, kOxStreamLeastObjectBytes));
    // The old array is emptied before it is released, which other holders of it will notice. A
    // count of zero then leaves no list at all, so an empty list that was saved comes back as an
    // absent one.
    if (tables_)
        tables_->RemoveAll();
    tables_.reset();
    if (count >= 1) {
        RETURN_IF_FAILED(NewList(tables_));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPTableView> view;
            // Views go straight into the member list, so if one fails to load, those read before
            // it remain there.
            RETURN_FAIL_IF_FAILED(LoadObject(stream, view));
            RETURN_IF_FAILED(tables_->Add(view.get()));
        }
    }
    RETURN_FAIL_IF_FAILED(GPTableViewBase::Load(stream));
    return LoadComplete();
}

HRESULT GPSubtypeTable::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const LONG count = TableCount();
    // Load reads in this same order: a SHORT version, the count, the views and then the base part.
    // An absent list is written as a count of zero.
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, kStreamVersion)) || FAILED(OxStreamWrite(stream, count)));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        RETURN_FAIL_IF_FAILED(tables_->get_Element(i, item.put()));
        RETURN_FAIL_IF_FAILED(SaveObject(stream, QueryAs<IGPTableView>(item.get()).get(), clearDirty));
    }
    RETURN_FAIL_IF_FAILED(GPTableViewBase::Save(stream, clearDirty));
    return SaveComplete(clearDirty);
}

// --- IXMLSerialize --------------------------------------------------------------------------

HRESULT GPSubtypeTable::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    RETURN_IF_FAILED(GPTableViewBase::Serialize(data));
    // An absent or empty list writes no element, and Deserialize then ends up without one. From
    // here on tables_ is known to be set, since the count is at least 1.
    if (TableCount() < 1)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        // Labels the array with the type of its items before it is written; an array without this
        // interface is written without the label.
        if (auto itemType = tables_.query<IXMLArrayItemType>()) {
            RETURN_IF_FAILED(itemType->put_ItemTypeName(BString(GPTableView::Identity.name).get()));
            RETURN_IF_FAILED(itemType->put_ItemTypeNamespace(BString(c_xml_ns_kavo).get()));
        }
        return XmlWriteObject(data, kTablesElement, tables_.get());
    });
}

HRESULT GPSubtypeTable::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPTableViewBase::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    ComPtr<IUnknown> object;
    const HRESULT read = XmlReadObject(data, kTablesElement, L"ArrayOfGPTableView", object);
    RETURN_FAIL_IF_FAILED(read);
    // Only S_OK brings an object. Any other success code drops the list held so far, and so does
    // an object that is not an array.
    tables_ = read == S_OK ? QueryAs<IArray>(object.get()) : nullptr;
    return S_OK;
}

// --- IGPStandaloneTableCollection -----------------------------------------------------------

HRESULT GPSubtypeTable::get_Tables(IArray** tables)
{
    RETURN_IF_NULL_OUT(tables);
    // The caller gets the list itself, not a copy, so changes made through it show up here without
    // a call to SetModified.
    return tables_.copy_to(tables);
}

HRESULT GPSubtypeTable::putref_Tables(IArray* tables)
{
    RETURN_HR_IF_NULL(E_POINTER, tables);
    // Keeps a reference to the caller's array without copying it. Null is refused above, so this
    // call cannot be used to remove the list.
    tables_ = ComPtr<IArray>(tables);
    SetModified();
    return S_OK;
}

// --- GPSubtypeTableType ---------------------------------------------------------------------

HRESULT GPSubtypeTableType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_POINTER, other);
    // Layer types in general pass here, but ValidateValue is stricter and wants an actual subtype
    // table.
    const bool valid = QueryAs<IGPSubtypeTableType>(other) || QueryAs<IDELayerType>(other);
    return MakeDataTypeErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

HRESULT GPSubtypeTableType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> unpacked;
    // A value that cannot be unpacked is treated like one of the wrong kind: the caller receives a
    // message about the value as passed in, not the failure code.
    if (FAILED(UnpackValue(value, unpacked.put())) || !QueryAs<IGPSubtypeTable>(unpacked.get()))
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    if (domain)
        return domain->CheckValue(unpacked.get(), message);
    return MakeValueErrorMessage(VARIANT_TRUE, unpacked.get(), message);
}

HRESULT GPSubtypeTableType::get_OpenGxObjectFilters(IArray** filters)
{
    return NewFilterArray(CLSID_GxFilterTables, filters);
}

HRESULT GPSubtypeTableType::get_SaveGxObjectFilters(IArray** filters) { return get_OpenGxObjectFilters(filters); }

} // namespace kavo
