// The element bases a value derives from to be a table data element, and
// the plain table element the utilities object hands out for a table's name.
#include "elemfound/DETableBase.h"

#include "storefound/StorefoundTypes.h"

#include "com/errors.h"
#include "com/sync.h"
#include "elemfound/ElementBase.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "storefound/IField.h"

#include <string_view>

using platform::LastNameOfPath;

// The text form of an element is its catalog path, not its name.
HRESULT DataElement::GetAsText(BSTR* text) { return catalogPath_.CopyTo(text); }

HRESULT DataElement::Empty()
{
    name_ = L"";
    catalogPath_ = L"";
    children_.reset();
    return GPValue::Empty();
}

HRESULT DataElement::get_Type(BSTR* type) { return CopyToBstr(typeText_, type); }
HRESULT DataElement::get_CatalogPath(BSTR* path) { return catalogPath_.CopyTo(path); }

// Derives the name anew from the path, so a name set through put_Name is lost here; set the path
// first and the name after it.
HRESULT DataElement::put_CatalogPath(BSTR path)
{
    return kavo::Boundary([&] {
        catalogPath_ = String::FromBSTR(path);
        name_ = LastNameOfPath(catalogPath_.view());
        SetModified();
        return S_OK;
    });
}

HRESULT DataElement::get_Children(IArray** children) { return children_.copy_to(children); }

HRESULT DataElement::putref_Children(IArray* children)
{
    children_ = ComPtr<IArray>(children);
    return S_OK;
}

HRESULT DataElement::GetExtension(BSTR* extension)
{
    return CopyToBstr(platform::ExtensionOfPath(catalogPath_.view()), extension);
}

// No full name is held at this level. S_FALSE passes a SUCCEEDED test, so callers must check the
// returned pointer, which is null.
HRESULT DataElement::get_FullName(IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return S_FALSE;
}

// The last element-level stop for names the derived Describe methods did not know; what is unknown
// here too goes to GPValue.
HRESULT DataElement::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    const String property(BstrView(name));
    if (property.EqualsNoCase(L"CatalogPath")) {
        BString path;
        // Asks the getter instead of reading the member, so an overriding class describes the path
        // it reports.
        RETURN_IF_FAILED(get_CatalogPath(path.put()));
        return DescribeString(path.c_str(), value);
    }
    if (property.EqualsNoCase(L"Name"))
        return DescribeString(name_, value);
    return GPValue::Describe(name, value);
}

HRESULT DataElement::get_Name(BSTR* name) { return name_.CopyTo(name); }

// Replaces the name only; the catalog path stays, and the two may then differ until the path is
// set again.
HRESULT DataElement::put_Name(BSTR name)
{
    return kavo::Boundary([&] {
        name_ = String::FromBSTR(name);
        return S_OK;
    });
}

// Copies the path and derives the name from it, so a name the source was given separately does not
// come along, nor do its children. The path is read before anything is set, so a failing source
// changes nothing.
HRESULT DataElement::AssignElement(IDataElement* other)
{
    RETURN_HR_IF_NULL(E_POINTER, other);
    BString path;
    RETURN_IF_FAILED(other->get_CatalogPath(path.put()));
    return kavo::Boundary([&] {
        catalogPath_ = path.view();
        name_ = LastNameOfPath(path.view());
        return S_OK;
    });
}

HRESULT DEDataset::get_DatasetType(LONG* type)
{
    RETURN_IF_NULL_OUT(type);
    *type = datasetType_;
    return S_OK;
}

HRESULT DEDataset::get_Versioned(VARIANT_BOOL* versioned)
{
    RETURN_IF_NULL_OUT(versioned);
    *versioned = VARIANT_FALSE;
    return S_OK;
}

HRESULT DEDataset::get_CanVersion(VARIANT_BOOL* canVersion)
{
    RETURN_IF_NULL_OUT(canVersion);
    *canVersion = VARIANT_FALSE;
    return S_OK;
}

// Drops the table part and then empties the bases, which clear the path, name and children.
HRESULT DETableBase::Empty()
{
    fields_.reset();
    oidFieldName_ = L"";
    hasOID_ = VARIANT_FALSE;
    fieldInfos_.reset();
    return DEDataset::Empty();
}

HRESULT DETableBase::get_HasOID(VARIANT_BOOL* hasOID)
{
    RETURN_IF_NULL_OUT(hasOID);
    *hasOID = hasOID_;
    return S_OK;
}

HRESULT DETableBase::put_HasOID(VARIANT_BOOL hasOID)
{
    hasOID_ = hasOID ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DETableBase::get_OIDFieldName(BSTR* name) { return oidFieldName_.CopyTo(name); }

HRESULT DETableBase::put_OIDFieldName(BSTR name)
{
    return kavo::Boundary([&] {
        oidFieldName_ = String::FromBSTR(name);
        return S_OK;
    });
}

HRESULT DETableBase::get_Fields(IFields** fields) { return fields_.copy_to(fields); }

HRESULT DETableBase::putref_Fields(IFields* fields)
{
    fields_ = ComPtr<IFields>(fields);
    return S_OK;
}

// Reports only whether an object is held; putref_FieldInfos with null turns it back to false.
HRESULT DETableBase::get_HasFieldInfos(VARIANT_BOOL* has)
{
    RETURN_IF_NULL_OUT(has);
    *has = fieldInfos_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DETableBase::putref_FieldInfos(IUnknown* fieldInfos)
{
    fieldInfos_ = ComPtr<IUnknown>(fieldInfos);
    return S_OK;
}

HRESULT DETableBase::Describe(BSTR name, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    const String property(BstrView(name));
    if (property.EqualsNoCase(L"OIDFieldName"))
        return DescribeString(oidFieldName_, value);
    if (property.EqualsNoCase(L"HasOID")) {
        value->vt = VT_BOOL;
        value->boolVal = hasOID_;
        return S_OK;
    }
    return DEDataset::Describe(name, value);
}

// One field whose type lies between the two constants, both included, calls for the newest
// version, and the scan ends there: with a match at index 2 of 5 fields, the last two are not
// read. Null fields or a failed count give the base version.
LONG RequiredGeodatabaseVersionOf(IFields* fields) noexcept
{
    LONG count = 0;
    if (!fields || FAILED(fields->get_FieldCount(&count)))
        return kavoGeodatabaseVersionBase;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        LONG type = 0;
        // The tests run left to right, so a field that cannot be fetched or comes back null is
        // skipped before its type is asked for.
        if (SUCCEEDED(fields->get_Field(i, field.put())) && field && SUCCEEDED(field->get_Type(&type)) &&
            type >= kavoFieldTypeBigInteger && type <= kavoFieldTypeTimestampOffset)
            return kavoGeodatabaseVersionNewest;
    }
    return kavoGeodatabaseVersionBase;
}

// Worked out from the held fields on each call, so it follows putref_Fields with nothing to
// refresh.
HRESULT DETableBase::get_RequiredGeodatabaseVersion(LONG* version)
{
    RETURN_IF_NULL_OUT(version);
    *version = RequiredGeodatabaseVersionOf(fields_.get());
    return S_OK;
}

// The base call refuses null and takes the path. A source that is no table then leaves the present
// fields and OID settings as they were and still gives S_OK.
HRESULT DETableBase::AssignElement(IDataElement* other)
{
    RETURN_IF_FAILED(DataElement::AssignElement(other));
    auto table = QueryAs<IDEGdbTable7>(other);
    if (!table)
        return S_OK;
    ComPtr<IFields> fields;
    BString oidName;
    VARIANT_BOOL hasOID = VARIANT_FALSE;
    // All three values are read before any is stored, so a failing getter cannot leave new fields
    // beside old OID settings; the path has already changed by then.
    RETURN_IF_FAILED(table->get_Fields(fields.put()));
    RETURN_IF_FAILED(table->get_OIDFieldName(oidName.put()));
    RETURN_IF_FAILED(table->get_HasOID(&hasOID));
    // The fields object is shared with the source, so edits to it show in both elements.
    fields_ = std::move(fields);
    hasOID_ = hasOID;
    return put_OIDFieldName(oidName.get());
}
