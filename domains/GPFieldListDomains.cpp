/*
 * Lists the fields of the tables behind a tool parameter's value and turns that list into named
 * choices. GetChoices hands the first dependency to GetValidFields, which unpacks it, obtains a
 * utilities object, resolves one table or one per multivalue member, and has AddFieldsOf append
 * copies of the fields the kind takes. The kind is a template argument, so whether members are
 * walked and where the utilities come from is settled at compile time. A listing with nothing to
 * offer succeeds with a null array, so a caller has to test the pointer as well as the result.
 * CheckValue uses none of this listing.
 */
#include "domains/GPFieldListDomains.h"

#include "domains/GPFieldDomain.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPUtilities.h"

#include <string>
#include <string_view>

namespace kavo {
namespace {

// The names a table's listing leaves out: a feature class's area and
// length fields, and its shape field when asked; empty names leave nothing
// out.
struct LeftOut {
    BString area;
    BString length;
    BString shape;

    bool Holds(std::wstring_view name) const noexcept
    {
        // Names are compared exactly, case included. The empty test comes first so that a name
        // never fetched cannot match a field whose own name is empty.
        for (const BString* left : {&area, &length, &shape})
            if (!left->view().empty() && left->view() == name)
                return true;
        return false;
    }
};

HRESULT LeftOutOf(IUnknown* table, bool shapeToo, LeftOut& left)
{
    auto featureClass = QueryAs<IDEFeatureClass>(table);
    // A plain table leaves all three names empty, so its fields are filtered by type alone.
    if (!featureClass)
        return S_OK;
    // Area and length names are read only through this interface; a feature class without it can
    // still have its shape field left out.
    if (auto stored = QueryAs<IDEGdbFeatureClass>(table)) {
        RETURN_IF_FAILED(stored->get_AreaFieldName(left.area.put()));
        RETURN_IF_FAILED(stored->get_LengthFieldName(left.length.put()));
    }
    if (shapeToo)
        RETURN_IF_FAILED(featureClass->get_ShapeFieldName(left.shape.put()));
    return S_OK;
}

// A copy of a field; named "<table>.<name>" when qualified by a table name
// and its own name holds no point.
HRESULT CopyOfField(IField* field, std::wstring_view name, const std::wstring* tableName, ComPtr<IField>& copy)
{
    // The renaming below works on a clone, so the table's own field keeps its name and alias.
    auto clonable = QueryAs<IClone>(field);
    RETURN_HR_IF_NULL(E_NOINTERFACE, clonable);
    ComPtr<IClone> cloned;
    RETURN_IF_FAILED(clonable->Clone(cloned.put()));
    copy = QueryAs<IField>(cloned.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, copy);
    // With table name "roads", a field "ID" becomes "roads.ID", while "a.ID" already holds a point
    // and keeps both its name and its alias.
    if (!tableName || name.find(L'.') != std::wstring_view::npos)
        return S_OK;
    auto edit = QueryAs<IFieldEdit>(copy.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, edit);
    BString qualified(*tableName + L"." + std::wstring(name));
    RETURN_IF_FAILED(edit->put_Name(qualified.get()));
    return edit->put_AliasName(qualified.get());
}

// Adds the copies of a table's fields that the kind takes.
HRESULT AddFieldsOf(const FieldListKind& kind, IUnknown* table, IArray* collected)
{
    LeftOut left;
    RETURN_IF_FAILED(LeftOutOf(table, kind.leavesOutShape, left));
    auto element = QueryAs<IDETable>(table);
    // An object that is no table adds nothing and counts as success, so a walk over several
    // members goes on to the next one.
    if (!element)
        return S_OK;
    ComPtr<IFields> fields;
    RETURN_IF_FAILED(element->get_Fields(fields.put()));
    if (!fields)
        return S_OK;
    std::wstring tableName;
    if (kind.qualified) {
        BString path;
        if (auto data = QueryAs<IDataElement>(table))
            RETURN_IF_FAILED(data->get_CatalogPath(path.put()));
        tableName = FileSystemPath(path.view()).GetFile();
    }
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        if (!field)
            continue;
        BString name;
        LONG type = 0;
        RETURN_IF_FAILED(field->get_Name(name.put()));
        RETURN_IF_FAILED(field->get_Type(&type));
        // The range test has to precede the shift, because shifting a 32-bit value by a negative
        // count or by 32 or more is undefined. For the mask of codes 0 to 3 (binary 1111), type 2
        // gives bit 4 and is taken; type 4 gives bit 16 and is not. Even kEveryFieldType stops at
        // code 16.
        const bool typeTaken = type >= 0 && type < 32 && (kind.types & (1u << type)) != 0;
        if (!typeTaken || left.Holds(name.view()))
            continue;
        ComPtr<IField> copy;
        RETURN_IF_FAILED(CopyOfField(field.get(), name.view(), kind.qualified ? &tableName : nullptr, copy));
        // Nothing here looks for repeats: two members that lead to the same table each add its
        // fields.
        RETURN_IF_FAILED(collected->Add(copy.get()));
    }
    return S_OK;
}

// The tables of a multivalue's members, in order, each through the
// utilities object's report data source. S_FALSE (nothing to hand out)
// at the first member without one. unpack(member, unpacked) unpacks each
// member again.
template <class Unpack>
HRESULT AddFieldsOfMembers(const FieldListKind& kind, IGPValue* value, IGPUtilities4* utilities, IArray* collected,
                           Unpack unpack)
{
    auto list = QueryAs<IGPMultiValue>(value);
    if (!list)
        return S_FALSE;
    ComPtr<IEnumGPValue> members;
    RETURN_IF_FAILED(list->GetValues(members.put()));
    if (!members)
        return S_OK;
    RETURN_IF_FAILED(members->Reset());
    for (;;) {
        ComPtr<IGPValue> member;
        const HRESULT next = members->Next(member.put());
        RETURN_IF_FAILED(next);
        // The end of the enumeration and a null member both finish the walk successfully, keeping
        // what was collected so far.
        if (next != S_OK || !member)
            return S_OK;
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(unpack(member.get(), unpacked.put()));
        ComPtr<IUnknown> table;
        RETURN_IF_FAILED(utilities->GetReportDataSource(unpacked.get(), table.put()));
        // One member without a table voids the whole listing: if the second of three has none, the
        // fields already collected from the first are not handed out either.
        if (!table)
            return S_FALSE;
        RETURN_IF_FAILED(AddFieldsOf(kind, table.get(), collected));
    }
}

} // namespace

template <const FieldListKind& K, class Own>
HRESULT FieldListDomain<K, Own>::ListingUtilities(ComPtr<IGPUtilities4>& utilities)
{
    // The choice must be made at compile time, since utilities_ is an empty struct without Get in
    // the kinds that keep no utilities object.
    if constexpr (K.keepsUtilities) {
        utilities = ComPtr<IGPUtilities4>(utilities_.Get());
    } else {
        // A failed creation is reduced to a null pointer, so both branches end in the same
        // E_UNEXPECTED below.
        if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
            utilities.reset();
    }
    RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
    return S_OK;
}

template <const FieldListKind& K, class Own>
HRESULT FieldListDomain<K, Own>::GetValidFields(IGPValue* value, IArray** fields)
{
    // When either pointer is null the output is left untouched; it is cleared only after this
    // test.
    RETURN_HR_IF(E_POINTER, !value || !fields);
    *fields = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(GPDomain::UnpackValue(value, unpacked.put()));
        ComPtr<IGPUtilities4> utilities;
        RETURN_IF_FAILED(ListingUtilities(utilities));
        ComPtr<IArray> collected;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, collected)) || !collected);
        if constexpr (K.ofMembers) {
            const HRESULT listed = AddFieldsOfMembers(K, unpacked.get(), utilities.get(), collected.get(),
                                                      [](IGPValue* member, IGPValue** inner) {
                                                          return GPDomain::UnpackValue(member, inner);
                                                      });
            // S_FALSE is not a failure and passes this line, so it needs the separate test that
            // follows, which turns it into S_OK with a null array.
            RETURN_IF_FAILED(listed);
            if (listed == S_FALSE)
                return S_OK;
        } else {
            ComPtr<IUnknown> table;
            RETURN_IF_FAILED(utilities->GetReportDataSource(unpacked.get(), table.put()));
            if (!table)
                return S_OK;
            RETURN_IF_FAILED(AddFieldsOf(K, table.get(), collected.get()));
        }
        LONG count = 0;
        RETURN_IF_FAILED(collected->get_Count(&count));
        // An empty collection is reported as a null array, never as an array of length zero.
        if (count == 0)
            return S_OK;
        return QueryTo<IArray>(collected, fields);
    });
}

template <const FieldListKind& K, class Own>
HRESULT FieldListDomain<K, Own>::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(GPDomain::UnpackValue(value, unpacked.put()));
        // Only the interface decides. The kind's type mask and left-out names are not applied, so
        // a field that GetValidFields would not offer still passes.
        if (QueryAs<IField>(unpacked.get()))
            return S_OK;
        return RejectValueWithoutArgument(code.get(), kNotAFieldMessage);
    });
}

template <const FieldListKind& K, class Own>
HRESULT FieldListDomain<K, Own>::GetChoices(IArray* dependencies, IGPDomain*, IGPCodedValueDomain** choices)
{
    CLEAR_OUT_OR_RETURN(choices);
    LONG dependencyCount = 0;
    // A count that cannot be read is treated like an empty dependency list: S_FALSE with no
    // choices.
    if (!dependencies || FAILED(dependencies->get_Count(&dependencyCount)) || dependencyCount == 0)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> first;
        RETURN_IF_FAILED(dependencies->get_Element(0, first.put()));
        ComPtr<IArray> fields;
        // A first dependency that is no value arrives as null, which GetValidFields answers with
        // E_POINTER.
        const HRESULT listing = GetValidFields(QueryAs<IGPValue>(first.get()).get(), fields.put());
        // This covers failure and an empty listing alike: the first returns its error, the second
        // S_OK with null choices.
        if (!fields)
            return listing;
        ComPtr<IGPCodedValueDomain> codes;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPCodedValueDomain, codes)) || !codes);
        LONG count = 0;
        RETURN_IF_FAILED(fields->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            RETURN_IF_FAILED(fields->get_Element(i, element.put()));
            auto field = QueryAs<IField>(element.get());
            // The name is read from the copy, so for a qualified kind the choice shows the
            // "<table>.<field>" form.
            BString name;
            if (field)
                RETURN_IF_FAILED(field->get_Name(name.put()));
            // A field that is no value is refused by AddCode and adds
            // nothing; what AddCode answers is not looked at.
            if (auto asValue = QueryAs<IGPValue>(field.get()))
                codes->AddCode(asValue.get(), name.get());
        }
        LONG held = 0;
        // Because the answers of AddCode are ignored, the domain itself is asked whether anything
        // was added before it is handed out.
        RETURN_IF_FAILED(codes->get_CodeCount(&held));
        if (held == 0)
            return listing;
        return QueryTo<IGPCodedValueDomain>(codes, choices);
    });
}

// The member templates above are defined only in this file and the header declares these
// instantiations extern, so a further kind needs a line in both places to link.
template class FieldListDomain<kQueryTableFieldsKind, IGPQueryTableFieldsDomain>;
template class FieldListDomain<kQueryTableIDsKind, IGPQueryTableIDsDomain>;
template class FieldListDomain<kRouteIDFieldsKind, IGPRouteIDFieldsDomain>;
template class FieldListDomain<kMeasureFieldsKind, IGPMeasureFieldsDomain>;

} // namespace kavo
