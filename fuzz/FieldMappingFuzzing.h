// What the field mapping fuzz targets share: the mapping classes, a
// utilities double that resolves any path to a table answering any field
// name (a Long field of that name), and the readings of a mapping that the
// text carries, which the checks compare.
#pragma once

#include "ValueFuzzing.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "fields/GPFieldMap.h"
#include "fields/GPFieldMapping.h"
#include "fields/GPFieldMappingType.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "storefound/IField.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <string>
#include <vector>

namespace fieldmappingfuzzing {

// Fields that hold a field of every name asked for.
class AnyFields final : public kavo::Unknown, public IFields {
    KAVO_INTERFACES(AnyFields, IFields)

public:
    explicit AnyFields(IUnknown* outer) : Unknown(outer) {}

    // Counts only the fields looked up so far, so a new object reports 0 and the count grows with
    // each new name given to FindField.
    HRESULT get_FieldCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(fields_.size());
        return S_OK;
    }
    HRESULT get_Field(LONG index, IField** field) override
    {
        CLEAR_OUT_OR_RETURN(field);
        // With two fields held, indexes 0 and 1 pass, while -1 and 2 give E_INVALIDARG.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= fields_.size());
        return fields_[static_cast<std::size_t>(index)].copy_to(field);
    }
    // A lookup that misses creates the field, so an unknown name is not reported as missing.
    // Asking for A, B and then A again gives 0, 1 and 0. The comparison is exact, so names that
    // differ only in case become two fields.
    HRESULT FindField(BSTR name, LONG* index) override
    {
        RETURN_IF_NULL_OUT(index);
        *index = -1;
        return kavo::Boundary([&]() -> HRESULT {
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                BString held;
                RETURN_IF_FAILED(fields_[i]->get_Name(held.put()));
                if (held.view() == BstrView(name)) {
                    *index = static_cast<LONG>(i);
                    return S_OK;
                }
            }
            ComPtr<IFieldEdit> field;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_Field, field));
            RETURN_IF_FAILED(field->put_Name(name));
            RETURN_IF_FAILED(field->put_Type(1));
            // The field is added only after its name and type are set, so a failure above leaves
            // the list as it was and the index at -1.
            fields_.push_back(field.query<IField>());
            *index = static_cast<LONG>(fields_.size() - 1);
            return S_OK;
        });
    }

private:
    ~AnyFields() override = default;
    // Fields are appended and never removed or reordered, so an index that FindField gave out
    // stays valid for the object's life.
    std::vector<ComPtr<IField>> fields_;
};

// Resolves every path to a new table element of that path (its last name
// the table's name) holding AnyFields; the table behind a value is the value.
class UtilitiesDouble final : public kavo::Unknown, public IGPUtilities4Defaults {
    KAVO_INTERFACES(UtilitiesDouble, IGPUtilities4)

public:
    explicit UtilitiesDouble(IUnknown* outer) : Unknown(outer) {}

    // The data type and the number are ignored; the path alone decides the result. Two calls with
    // one path give two separate tables.
    HRESULT MakeDataElementFromValue(BSTR path, IGPDataType*, LONG, IGPValue** value) override
    {
        CLEAR_OUT_OR_RETURN(value);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IDataElement> table;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_DETable, table));
            const std::wstring_view text = BstrView(path);
            // Either separator counts, and the last one wins: in C:\data\a.gdb\parcels it is at
            // 13, so the name is parcels. A path without a separator is its own name, and one that
            // ends in a separator gives an empty name.
            const std::size_t slash = text.find_last_of(L"\\/");
            RETURN_IF_FAILED(table->put_CatalogPath(path));
            RETURN_IF_FAILED(
                table->put_Name(BString(slash == std::wstring_view::npos ? text : text.substr(slash + 1)).get()));
            // attach takes over the reference that new starts with. Each table gets its own
            // AnyFields, so a name looked up in one table adds no field to another.
            auto fields = ComPtr<IFields>::attach(new AnyFields(nullptr));
            RETURN_IF_FAILED(table.query<IDETable>()->putref_Fields(fields.get()));
            *value = table.query<IGPValue>().detach();
            return S_OK;
        });
    }
    HRESULT GetReportDataSource(IUnknown* value, IUnknown** source) override
    {
        CLEAR_OUT_OR_RETURN(source);
        // A null value is not an error: the call succeeds and the source stays null.
        return value ? QueryTo<IUnknown>(value, source) : S_OK;
    }

private:
    ~UtilitiesDouble() override = default;
};

// Must run before NewMapping, which creates the mapping by its class identifier. The work sits in
// the initializer of a static local, so it runs once per process and a target can call this for
// every input.
inline void InstallClasses()
{
    static const bool installed = [] {
        // Takes ownership of the factory passed in and drops its own reference on return. A null
        // xmlType registers the class without an XML type name.
        const auto install = [](const CLSID& clsid, IClassFactory* made, const wchar_t* xmlType) {
            auto factory = ComPtr<IClassFactory>::attach(made);
            VALUE_FUZZ_CHECK(CoRegisterPlatformClass(clsid, factory.get()) == S_OK);
            if (xmlType)
                VALUE_FUZZ_CHECK(RegisterXmlType(xmlType, clsid) == S_OK);
        };
        install(kavo::CLSID_GPFieldMapping, new kavo::ClassFactory<kavo::GPFieldMapping>, L"GPFieldMapping");
        install(kavo::CLSID_GPFieldMappingType, new kavo::ClassFactory<kavo::GPFieldMappingType>, nullptr);
        install(kavo::CLSID_GPFieldMap, new kavo::ClassFactory<kavo::GPFieldMap>, nullptr);
        // The double is registered under the utilities' own class identifier, so code that creates
        // the utilities by that identifier gets the double.
        install(CLSID_GPUtilities, new kavo::ClassFactory<UtilitiesDouble>, nullptr);
        return true;
    }();
    (void)installed;
}

inline ComPtr<IGPFieldMapping> NewMapping()
{
    ComPtr<IGPFieldMapping> mapping;
    VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPFieldMapping, mapping) == S_OK && mapping);
    return mapping;
}

// What the text form carries of one input entry and of one field map.
struct EntryReading {
    std::wstring path;
    std::wstring fieldName;
    LONG start = 0;
    LONG end = 0;
    // Compares every member, so a member added here takes part at once. It must also be filled in
    // ReadingsOf, or both sides hold the default and the comparison proves nothing.
    bool operator==(const EntryReading&) const = default;
};
struct MapReading {
    std::wstring name;
    std::wstring alias;
    // The three flags are compared as raw numbers, so two different nonzero values count as
    // unequal although both mean true.
    VARIANT_BOOL editable = 0;
    VARIANT_BOOL nullable = 0;
    VARIANT_BOOL required = 0;
    LONG length = 0;
    LONG type = 0;
    LONG precision = 0;
    LONG scale = 0;
    LONG mergeRule = 0;
    std::wstring delimiter;
    // Order and number matter: the same entries in another order make the readings unequal.
    std::vector<EntryReading> entries;
    bool operator==(const MapReading&) const = default;
};

// The getter is passed as a member pointer, so one helper reads both the name and the alias.
inline std::wstring TextOf(HRESULT (IField::*get)(BSTR*), IField* field)
{
    BString text;
    VALUE_FUZZ_CHECK((field->*get)(text.put()) == S_OK);
    return text.str();
}

// Copies everything out in map order, so the result can outlive the mapping and be compared with
// that of another one.
inline std::vector<MapReading> ReadingsOf(IGPFieldMapping* mapping)
{
    std::vector<MapReading> readings;
    LONG count = 0;
    VALUE_FUZZ_CHECK(mapping->get_FieldMapCount(&count) == S_OK);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPFieldMap> map;
        VALUE_FUZZ_CHECK(mapping->GetFieldMap(i, map.put()) == S_OK);
        ComPtr<IField> output;
        VALUE_FUZZ_CHECK(map->get_OutputField(output.put()) == S_OK);
        MapReading reading;
        reading.name = TextOf(&IField::get_Name, output.get());
        reading.alias = TextOf(&IField::get_AliasName, output.get());
        VALUE_FUZZ_CHECK(output->get_Editable(&reading.editable) == S_OK);
        VALUE_FUZZ_CHECK(output->get_IsNullable(&reading.nullable) == S_OK);
        VALUE_FUZZ_CHECK(output->get_Required(&reading.required) == S_OK);
        VALUE_FUZZ_CHECK(output->get_Length(&reading.length) == S_OK);
        VALUE_FUZZ_CHECK(output->get_Type(&reading.type) == S_OK);
        VALUE_FUZZ_CHECK(output->get_Precision(&reading.precision) == S_OK);
        VALUE_FUZZ_CHECK(output->get_Scale(&reading.scale) == S_OK);
        VALUE_FUZZ_CHECK(map->get_MergeRule(&reading.mergeRule) == S_OK);
        BString delimiter;
        VALUE_FUZZ_CHECK(map->get_JoinDelimiter(delimiter.put()) == S_OK);
        reading.delimiter = delimiter.str();
        LONG entries = 0;
        VALUE_FUZZ_CHECK(map->get_FieldCount(&entries) == S_OK);
        for (LONG e = 0; e < entries; ++e) {
            EntryReading entry;
            ComPtr<IField> field;
            ComPtr<IDEGdbTable7> table;
            // The three calls share the index e, so the field, table and positions describe the
            // same input entry.
            VALUE_FUZZ_CHECK(map->GetField(e, field.put()) == S_OK);
            VALUE_FUZZ_CHECK(map->GetInputTable(e, table.put()) == S_OK);
            VALUE_FUZZ_CHECK(map->GetStartEndPosition(e, &entry.start, &entry.end) == S_OK);
            entry.fieldName = TextOf(&IField::get_Name, field.get());
            entry.path = kavo::CatalogPathOf(table.get());
            reading.entries.push_back(std::move(entry));
        }
        readings.push_back(std::move(reading));
    }
    return readings;
}

// Goes through IGPValue, so this is the form that SetAsText reads back in MappingOfText.
inline std::wstring TextOf(IGPFieldMapping* mapping)
{
    BString text;
    VALUE_FUZZ_CHECK(QueryAs<IGPValue>(mapping)->GetAsText(text.put()) == S_OK);
    return text.str();
}

// Reads a text into a new mapping, which must accept it.
inline ComPtr<IGPFieldMapping> MappingOfText(const std::wstring& text)
{
    auto mapping = NewMapping();
    ComPtr<IGPMessage> message;
    // The temporary BString lives until the whole expression ends, which covers the call. Only
    // S_OK passes, so another success code fails the check too.
    VALUE_FUZZ_CHECK(QueryAs<IGPValue>(mapping.get())->SetAsText(BString(text).get(), message.put()) == S_OK);
    return mapping;
}

} // namespace fieldmappingfuzzing
