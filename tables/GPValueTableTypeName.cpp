/*
 * Keeps a value table type as a list of columns that can be stored and later opened into a live
 * type. The stream, the XML form and direct calls all fill the one list, columns_, through
 * AddDataType; Open walks it to build a new type. In XML each column travels as a separate
 * property object, which Serialize fills from the list and Deserialize unpacks again. Both loaders
 * empty the list before adding columns, so they replace a description and do not extend it.
 */
#include "tables/GPValueTableTypeName.h"

#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/XmlArrayItemType.h"
#include "server/StringTable.h"
#include "tables/GPValueTable.h"
#include "toolrunner/GPDomain.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "elemfound/IGPDataTypeFactory.h"

namespace kavo {
namespace {

// Save writes this version and Load refuses a higher one, so a change to the column layout needs a
// new number here and a matching branch in LoadColumns.
constexpr SHORT kStreamVersion = 3;
// The first stream version with a control per column, and the one version
// with a domain per column.
constexpr SHORT kControlsFrom = 3;
constexpr SHORT kDomainVersion = 1;
// A column added with width 0 gets this width.

constexpr wchar_t kPropertiesElement[] = L"GPValueTableTypeNamePropertiesArray";
// "ArrayOf" followed by the item type name that Serialize sets on the array; the reader asks for
// the array under this type.
constexpr wchar_t kPropertiesType[] = L"ArrayOfGPValueTableTypeNameProperty";

// Shared by the display name, description and category getters, which differ only in the resource
// id they pass.
HRESULT ResourceText(UINT id, BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return Boundary([&] { return CopyToBstr(LoadResourceString(id), text); });
}

} // namespace

// --- IName -------------------------------------------------------------------------

HRESULT GPValueTableTypeName::put_NameString(BSTR) { return S_OK; }

HRESULT GPValueTableTypeName::get_NameString(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

// The new type is handed out only when all columns that open have been added; an error from adding
// a column or setting its flag ends the call with the out argument still cleared.
HRESULT GPValueTableTypeName::Open(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    ComPtr<IGPValueTableType> type;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueTableType, type)) || !type);
    // Columns passed over make the indexes of the two lists drift apart. If the second of three
    // columns does not open, the third is index 2 here but index 1 in the type.
    for (const ValueTableColumn<IGPDataTypeName>& column : columns_) {
        auto name = QueryAs<IName>(column.type.get());
        ComPtr<IUnknown> opened;
        if (!name || FAILED(name->Open(opened.put())))
            continue;
        auto columnType = QueryAs<IGPDataType>(opened.get());
        if (!columnType)
            continue;
        BString displayName(column.displayName);
        RETURN_IF_FAILED(type->AddDataType(columnType.get(), displayName.get(), column.width, column.control.get()));
        // AddDataType takes no read-only flag, so it is set afterwards on the column just added,
        // the last one. Its index comes from the type's own count, as the index in columns_ may be
        // higher: a count of 2 gives index 1.
        LONG count = 0;
        RETURN_IF_FAILED(type->get_Count(&count));
        RETURN_IF_FAILED(type->put_ReadOnly(count - 1, column.readOnly));
    }
    return QueryTo<IUnknown>(type, object);
}

// --- IGPName -------------------------------------------------------------------------

HRESULT GPValueTableTypeName::get_Name(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return CopyToBstr(kGPValueTableTypeKind.Name(), name);
}

HRESULT GPValueTableTypeName::put_Name(BSTR) { return S_FALSE; }
HRESULT GPValueTableTypeName::get_DisplayName(BSTR* name)
{
    return ResourceText(static_cast<UINT>(kGPValueTableTypeKind.displayNameId), name);
}
HRESULT GPValueTableTypeName::put_DisplayName(BSTR) { return S_FALSE; }
HRESULT GPValueTableTypeName::get_Description(BSTR* description)
{
    return ResourceText(static_cast<UINT>(kGPValueTableTypeKind.descriptionId), description);
}
HRESULT GPValueTableTypeName::put_Description(BSTR) { return S_FALSE; }
HRESULT GPValueTableTypeName::get_Category(BSTR* category)
{
    return ResourceText(static_cast<UINT>(kGPValueTableTypeKind.categoryId), category);
}
HRESULT GPValueTableTypeName::put_Category(BSTR) { return S_FALSE; }

// Makes a factory on each call. S_OK is returned even when none could be made, so callers must
// test the pointer and not just the result.
HRESULT GPValueTableTypeName::get_Factory(IUnknown** factory)
{
    CLEAR_OUT_OR_RETURN(factory);
    ComPtr<IGPDataTypeFactory> made;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPDataTypeFactory, made)) && made)
        QueryTo<IUnknown>(made, factory);
    return S_OK;
}

HRESULT GPValueTableTypeName::putref_Factory(IUnknown*) { return S_FALSE; }

// --- IGPValueTableTypeName ---------------------------------------------------------------

HRESULT GPValueTableTypeName::get_Count(LONG* count)
{
    return value_table_columns::Count(columns_, count);
}

// The indexed methods pass the list to the value_table_columns helpers, which apply the index
// rules; get_ReadOnly is the exception that reads the column itself.
HRESULT GPValueTableTypeName::get_DataTypeName(LONG index, IGPDataTypeName** name)
{
    return value_table_columns::TypeAt(columns_, index, name);
}

HRESULT GPValueTableTypeName::put_ReadOnly(LONG index, VARIANT_BOOL readOnly)
{
    return value_table_columns::SetReadOnly(columns_, index, readOnly);
}

// Unlike the type's, a bad index leaves the out argument as it was.
HRESULT GPValueTableTypeName::get_ReadOnly(LONG index, VARIANT_BOOL* readOnly)
{
    RETURN_IF_NULL_OUT(readOnly);
    // Tested while the index is still signed: after the cast below, a negative index would be a
    // huge unsigned number.
    RETURN_HR_IF(E_INVALIDARG, !value_table_columns::Holds(columns_, index));
    *readOnly = columns_[static_cast<std::size_t>(index)].readOnly;
    return S_OK;
}

HRESULT GPValueTableTypeName::get_Width(LONG index, LONG* width)
{
    return value_table_columns::WidthAt(columns_, index, width);
}

HRESULT GPValueTableTypeName::get_DisplayName(LONG index, BSTR* name)
{
    return value_table_columns::DisplayNameAt(columns_, index, name);
}

// LoadColumns and Deserialize add their columns through here too, so a stored column meets the
// same rules as one added by a caller.
HRESULT GPValueTableTypeName::AddDataType(IGPDataTypeName* name, BSTR displayName, LONG width, IUID* control)
{
    return value_table_columns::Add(columns_, name, displayName, width, control);
}

HRESULT GPValueTableTypeName::RemoveDataType(LONG index)
{
    return value_table_columns::Remove(columns_, index);
}

HRESULT GPValueTableTypeName::get_ControlCLSID(LONG index, IUID** control)
{
    return value_table_columns::ControlAt(columns_, index, control);
}

// --- IPersistStream -------------------------------------------------------------------------

HRESULT GPValueTableTypeName::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

// Must read in the order in which each version was written. A version 1 column is type name,
// domain, display name, width; a version 3 column is type name, display name, width, control.
HRESULT GPValueTableTypeName::LoadColumns(IStream* stream, SHORT version, LONG count)
{
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataTypeName> name;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, name));
        if (version == kDomainVersion) {
            // The domain is read only to move the stream past it and is dropped at the end of this
            // block; without the read, the display name would be taken from the wrong place.
            ComPtr<IGPDomain> domain;
            RETURN_FAIL_IF_FAILED(LoadObject(stream, domain));
        }
        std::wstring displayName;
        LONG width = 0;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, displayName)) || FAILED(OxStreamRead(stream, width)));
        // Stays null for the versions without controls, and the column is then added without one.
        ComPtr<IUID> control;
        if (version >= kControlsFrom)
            RETURN_FAIL_IF_FAILED(LoadObject(stream, control));
        BString text(displayName);
        RETURN_IF_FAILED(AddDataType(name.get(), text.get(), width, control.get()));
    }
    return S_OK;
}

HRESULT GPValueTableTypeName::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, version));
    // A later version may lay out its columns in a way this reader does not know, so it is refused
    // before anything changes.
    RETURN_HR_IF(E_FAIL, version > kStreamVersion);
    // A column takes its type's name, its display name and its width at
    // least. A refused count leaves the columns as they were.
    LONG count = 0;
    // The last argument is the least size of one column in bytes, its 4 being the 32-bit width.
    // Controls and domains are left out of it because not every version has them.
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, kOxStreamLeastObjectBytes + kOxStreamLeastTextBytes + 4));
    columns_.clear();
    // If a column fails, the call returns before dirty_ is cleared, and the columns read up to
    // that point remain in the list.
    RETURN_IF_FAILED(Boundary([&] { return LoadColumns(stream, version, count); }));
    dirty_ = false;
    return S_OK;
}

// Writes the current version whatever version was loaded, so a description read from version 1 or
// 2 is stored as version 3 from then on.
HRESULT GPValueTableTypeName::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(columns_.size())));
    for (const ValueTableColumn<IGPDataTypeName>& column : columns_) {
        RETURN_FAIL_IF_FAILED(SaveObject(stream, column.type.get(), clearDirty));
        RETURN_FAIL_IF_FAILED(OxStreamWriteText(stream, column.displayName));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, column.width));
        RETURN_FAIL_IF_FAILED(SaveObject(stream, column.control.get(), clearDirty));
    }
    // Reached only when every column was written, so a failed save leaves the object marked as
    // changed.
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

HRESULT GPValueTableTypeName::GetSizeMax(ULARGE_INTEGER* size) { return OxMeasureSave(this, size); }

// --- IXMLSerialize --------------------------------------------------------------------------

HRESULT GPValueTableTypeName::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        ComPtr<IArray> properties;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, properties)) || !properties);
        // The array is told the name and namespace of its items, which it cannot know from being a
        // general container; the name matches the one in kPropertiesType.
        auto itemType = properties.query<IXMLArrayItemType>();
        RETURN_HR_IF_NULL(E_FAIL, itemType);
        RETURN_IF_FAILED(itemType->put_ItemTypeName(BString(GPValueTableTypeNameProperty::Identity.name).get()));
        RETURN_IF_FAILED(itemType->put_ItemTypeNamespace(BString(c_xml_ns_kavo).get()));
        for (const ValueTableColumn<IGPDataTypeName>& column : columns_) {
            // A new property object per column, since the array holds them all until it is written
            // at the end; reusing one would make the items share the last column's data.
            ComPtr<IGPValueTableTypeNameProperty> property;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueTableTypeNameProperty, property)) || !property);
            BString displayName(column.displayName);
            RETURN_IF_FAILED(property->put_Width(column.width));
            RETURN_IF_FAILED(property->putref_DataTypeName(column.type.get()));
            RETURN_IF_FAILED(property->put_DisplayName(displayName.get()));
            RETURN_IF_FAILED(property->putref_ControlCLSID(column.control.get()));
            RETURN_IF_FAILED(properties->Add(property.get()));
        }
        return XmlWriteObject(data, kPropertiesElement, properties.get());
    });
}

HRESULT GPValueTableTypeName::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // Emptied before the first read, so a failure or a missing list never leaves old columns
    // behind. The object counts as changed from here on, whatever the outcome.
    columns_.clear();
    dirty_ = true;
    ComPtr<IUnknown> object;
    const HRESULT read = XmlReadObject(data, kPropertiesElement, kPropertiesType, object);
    RETURN_FAIL_IF_FAILED(read);
    auto properties = QueryAs<IArray>(object.get());
    LONG count = 0;
    // A read that succeeds with anything but S_OK, or an object that is no array, means no
    // columns: the list stays empty and the call succeeds.
    if (read != S_OK || !properties || FAILED(properties->get_Count(&count)))
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        RETURN_IF_FAILED(properties->get_Element(i, item.put()));
        // Items of another kind are passed over, so the columns can be fewer than the array's
        // items. An error from a real property ends the load, with the columns before it kept.
        auto property = QueryAs<IGPValueTableTypeNameProperty>(item.get());
        if (!property)
            continue;
        ComPtr<IGPDataTypeName> name;
        BString displayName;
        LONG width = 0;
        ComPtr<IUID> control;
        RETURN_IF_FAILED(property->get_DataTypeName(name.put()));
        RETURN_IF_FAILED(property->get_DisplayName(displayName.put()));
        RETURN_IF_FAILED(property->get_Width(&width));
        RETURN_IF_FAILED(property->get_ControlCLSID(control.put()));
        RETURN_IF_FAILED(AddDataType(name.get(), displayName.get(), width, control.get()));
    }
    return S_OK;
}

// --- GPValueTableTypeNameProperty ------------------------------------------------------------

HRESULT GPValueTableTypeNameProperty::get_Width(LONG* width)
{
    RETURN_IF_NULL_OUT(width);
    *width = width_;
    return S_OK;
}

HRESULT GPValueTableTypeNameProperty::put_Width(LONG width)
{
    width_ = width;
    return S_OK;
}

HRESULT GPValueTableTypeNameProperty::put_ReadOnly(VARIANT_BOOL readOnly)
{
    readOnly_ = readOnly;
    return S_OK;
}

HRESULT GPValueTableTypeNameProperty::get_ReadOnly(VARIANT_BOOL* readOnly)
{
    RETURN_IF_NULL_OUT(readOnly);
    *readOnly = readOnly_;
    return S_OK;
}

HRESULT GPValueTableTypeNameProperty::get_DataTypeName(IGPDataTypeName** name)
{
    RETURN_IF_NULL_OUT(name);
    return name_.copy_to(name);
}

// Holds the given object itself, which is how Serialize of the name object lends a column's type
// name to the property without copying it.
HRESULT GPValueTableTypeNameProperty::putref_DataTypeName(IGPDataTypeName* name)
{
    name_ = ComPtr<IGPDataTypeName>(name);
    return S_OK;
}

HRESULT GPValueTableTypeNameProperty::put_DisplayName(BSTR name)
{
    return Boundary([&] {
        // The length comes from the BSTR, so characters after an embedded null are kept; a null
        // BSTR, the usual form of an empty string, becomes an empty name.
        displayName_ = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
        return S_OK;
    });
}

HRESULT GPValueTableTypeNameProperty::get_DisplayName(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return Boundary([&] { return CopyToBstr(displayName_, name); });
}

HRESULT GPValueTableTypeNameProperty::putref_ControlCLSID(IUID* control)
{
    control_ = ComPtr<IUID>(control);
    return S_OK;
}

HRESULT GPValueTableTypeNameProperty::get_ControlCLSID(IUID** control)
{
    RETURN_IF_NULL_OUT(control);
    return control_.copy_to(control);
}

HRESULT GPValueTableTypeNameProperty::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
        RETURN_IF_FAILED(XmlWriteLongAsDouble(data, L"Width", width_));
        RETURN_IF_FAILED(XmlWriteObject(data, L"DataTypeName", name_.get()));
        RETURN_IF_FAILED(XmlWriteBString(data, L"DisplayName", BString(displayName_)));
        return XmlWriteObject(data, L"ControlCLSID", control_.get());
    });
}

HRESULT GPValueTableTypeNameProperty::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        // Starts from the present width, so a read that succeeds without giving a number keeps it.
        LONG width = width_;
        RETURN_IF_FAILED(XmlReadLong(data, L"Width", width));
        ComPtr<IUnknown> name;
        // Compared with S_OK and not merely tested for failure, because a success code such as
        // S_FALSE would let a column without a type name through. The display name and control
        // below are only tested for failure.
        RETURN_HR_IF(E_FAIL, XmlReadObject(data, L"DataTypeName", L"GPDataTypeName", name) != S_OK);
        BString displayName;
        RETURN_IF_FAILED(XmlReadBString(data, L"DisplayName", displayName));
        ComPtr<IUnknown> control;
        RETURN_IF_FAILED(XmlReadObject(data, L"ControlCLSID", L"UID", control));
        // From here on nothing returns an error, so the members change together. An object that
        // does not answer the wanted interface is stored as null.
        width_ = width;
        name_ = QueryAs<IGPDataTypeName>(name.get());
        displayName_ = displayName.view();
        control_ = QueryAs<IUID>(control.get());
        return S_OK;
    });
}

} // namespace kavo
