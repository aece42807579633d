// Field-name values checked against the table their parameter depends on
// (also in the qualified forms of joined tables and raster attribute
// tables, and INFO items), and the labels a field picker shows, aliases
// told apart by their field names.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IDETable.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/InfoNameConverter.h"
#include "elemfound/RasterKinds.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IField.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/ParameterDataTypes.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/IGPCompositeDomain.h"
#include "veltraxis/IGPFieldDomain.h"
#include "veltraxis/INamedObjectList.h"
#include "veltraxis/ValueInterfaces.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavo {
namespace {

// Checks that a field or INFO item value names something in the table its parameter depends on,
// and builds the labels of a field list. The check finds the table through the parameter's first
// dependency, tries the name in several spellings, and then has the data type validate the field
// that was found. Results go into the caller's message object, while the returned status tells
// only whether the work itself succeeded. Where there is too little to check against, such as no
// dependency or no readable fields, the value passes without a message.
constexpr LONG kError = 100;
constexpr LONG kWarning = 50;
constexpr LONG kOptional = 1;
constexpr LONG kFieldMissing = 728;
constexpr LONG kItemMissing = 730;

constexpr std::wstring_view kWorkspaceMarker = L"WKSP=";
constexpr std::wstring_view kRasterMarker = L"RD=";

constexpr IID kInfoItemValue = IDEInfoItem::iid;

// The names a field may stand under in a joined table ("%s.%s") and in a
// raster's attribute table ("VAT_%s.%s", "%s.VAT:%s").
std::wstring Qualified(std::wstring_view table, std::wstring_view name)
{
    return std::wstring(table) + L'.' + std::wstring(name);
}

// The member of a composite domain at the index, else the domain itself.
ComPtr<IGPDomain> DomainAt(IGPDomain* domain, LONG index)
{
    ComPtr<IGPDomain> member;
    // An index of -1 means that no member is asked for. A member that cannot be read gives null,
    // not the composite domain in its place.
    if (auto composite = QueryAs<IGPCompositeDomain>(domain); composite && index != -1) {
        (void)composite->get_Domain(index, member.put());
        return member;
    }
    return ComPtr<IGPDomain>(domain);
}

// Whether a field domain lists the name among those it always accepts.
bool DomainListsName(IGPDomain* domain, std::wstring_view name)
{
    auto fields = QueryAs<IGPFieldDomain>(domain);
    LONG count = 0;
    if (!fields || FAILED(fields->get_KeyFieldCount(&count)))
        return false;
    for (LONG i = 0; i < count; ++i) {
        BString key;
        if (SUCCEEDED(fields->get_KeyField(i, key.put())) && EqualsNoCase(key.view(), name))
            return true;
    }
    return false;
}

// The field of the list whose name, else whose alias name, is one of the
// names (letter case aside), in field order.
ComPtr<IField> MatchField(IFields* fields, LONG count, const std::vector<std::wstring>& names)
{
    // All names are compared before any alias, so a true name wins over an alias that comes
    // earlier. Looking for "width" among a field A with the alias "Width" and a later field WIDTH
    // finds WIDTH.
    for (auto read : {&IField::get_Name, &IField::get_AliasName}) {
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            BString own;
            // A field that cannot be read is skipped in this pass only; a failed name still leaves
            // its alias to be tried in the next.
            if (FAILED(fields->get_Field(i, field.put())) || !field || FAILED((field.get()->*read)(own.put())))
                continue;
            for (const std::wstring& name : names)
                if (EqualsNoCase(own.view(), name))
                    return field;
        }
    }
    return {};
}

// A field's label: its alias name, else its name.
std::wstring LabelOf(IField* field, std::wstring& name)
{
    BString own;
    BString alias;
    (void)field->get_Name(own.put());
    (void)field->get_AliasName(alias.put());
    // The field name goes back through the argument even when the alias becomes the label, because
    // FormatFieldList needs it to tell equal labels apart.
    name = own.str();
    return alias.empty() ? name : alias.str();
}

} // namespace

// Runs in stages, each of which may end the check: read the text, find the dependency's table,
// look the name up in it, report a missing name, and validate what was found. The index picks a
// column when the parameter is a value table, and is -1 otherwise.
HRESULT GPUtilities::CheckFieldValue(IGPParameter3* definition, IUnknown* element, IGPValue* value, bool derived,
                                     IArray* parameters, IArray* values, IGPMessage* message, LONG index,
                                     IGPValue* dependencyValue)
{
    if (!value || !definition || (!QueryAs<IField>(value) && !QueryAs<IGPString>(value)))
        return S_OK;
    return Boundary([&]() -> HRESULT {
        // The element's own parameter, if it is one, supplies the domain; the type, dependencies
        // and data type are still read from the definition.
        auto own = QueryAs<IGPParameter3>(element);
        IGPParameter3* face = own ? own.get() : definition;
        BString text;
        (void)value->GetAsText(text.put());
        // Starting from the required type means that a failed read makes an empty value be
        // reported rather than let through.
        kavoGPParameterType parameterType = kavoGPParameterTypeRequired;
        (void)definition->get_ParameterType(&parameterType);
        const bool optional = static_cast<LONG>(parameterType) == kOptional;
        if (text.empty() && optional)
            return S_OK;

        BString dependencyName;
        ComPtr<IEnumBSTR> dependencies;
        if (SUCCEEDED(definition->get_ParameterDependencies(dependencies.put())) && dependencies) {
            (void)dependencies->Reset();
            // Only the first dependency is used. A failed or empty enumeration leaves the name
            // empty, and the value passed in for the dependency then takes its place.
            if (dependencies->Next(dependencyName.put()) != S_OK)
                dependencyName = BString();
        }
        if (dependencyName.empty() && !dependencyValue)
            return S_OK;

        // The table: the dependency's value, or the value given for it.
        ComPtr<IUnknown> dependencyElement;
        // A named dependency takes precedence: if it is not found among the parameters, the value
        // passed in is not used as a substitute.
        if (!dependencyName.empty()) {
            LONG count = 0;
            if (parameters)
                (void)parameters->get_Count(&count);
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> candidate;
                BString name;
                auto parameter = SUCCEEDED(parameters->get_Element(i, candidate.put()))
                                     ? QueryAs<IGPParameter>(candidate.get())
                                     : ComPtr<IGPParameter>();
                if (parameter && SUCCEEDED(parameter->get_Name(name.put())) &&
                    EqualsNoCase(name.view(), dependencyName.view())) {
                    // The two arrays run in parallel, so the position of the parameter is also the
                    // position of its value.
                    if (values)
                        (void)values->get_Element(i, dependencyElement.put());
                    break;
                }
            }
        } else {
            dependencyElement = ComPtr<IUnknown>(dependencyValue);
        }
        ComPtr<IUnknown> dependency;
        bool dependencyDerived = false;
        ComPtr<IUnknown> table;
        // A dependency without a value, or whose table cannot be reached, gives nothing to check
        // against, so the value passes for now. Unpacking also tells whether the dependency is
        // derived, which softens the reports below.
        if (!dependencyElement ||
            FAILED(GPFunctionBase::UnpackGPValue(dependencyElement.get(), dependency.put(), &dependencyDerived)) ||
            !dependency || FAILED(GetReportDataSource(dependency.get(), table.put())) || !table)
            return S_OK;

        HRESULT reported = S_OK;
        // Writes the code with the value's text into the message, as type 50 for a warning or 100
        // for an error. If the message takes no codes, nothing is written and the status stays
        // S_OK.
        const auto report = [&](LONG code, bool warning) {
            if (auto coded = QueryAs<IGPMessageCode>(message))
                reported = coded->SetCodeWithArgument(warning ? kWarning : kError, code, text.get());
        };

        bool found = false;
        ComPtr<IGPValue> foundValue;
        if (QueryAs<IField>(value)) {
            auto tableElement = QueryAs<IDETable>(table.get());
            ComPtr<IFields> fields;
            LONG fieldCount = 0;
            // A table that shows no fields cannot prove a name wrong, so the value is accepted
            // here.
            if (!tableElement || tableElement->get_Fields(fields.put()) != S_OK || !fields ||
                FAILED(fields->get_FieldCount(&fieldCount)) || fieldCount == 0)
                return S_OK;
            // Only a required parameter gets this far with empty text. The report is a mere
            // warning if the value or its table is derived, since the fields may still change.
            if (text.empty()) {
                report(kFieldMissing, derived || dependencyDerived);
                return reported;
            }
            std::vector<std::wstring> names{text.str()};
            // A name that already holds a point is compared as given. Otherwise the qualified
            // forms are added: for "WIDTH" in a table with the base name "roads", "roads.WIDTH" is
            // tried too.
            if (text.view().find(L'.') == std::wstring_view::npos) {
                BString path;
                if (auto dataElement = QueryAs<IDataElement>(table.get()))
                    (void)dataElement->get_CatalogPath(path.put());
                const GPCatalogPath catalogPath(path.view());
                names.push_back(Qualified(ContainsNoCase(path.view(), kWorkspaceMarker) ? catalogPath.GetFile()
                                                                                         : catalogPath.GetBaseName(),
                                          text.view()));
                if (QueryAs<IDERasterBand>(table.get())) {
                    std::wstring raster = GPCatalogPath(catalogPath.GetPath(false)).GetBaseName();
                    // Everything up to and including the marker is cut off. In "x;RD=elev" the
                    // marker is found at 2, so 2 + 3 = 5 characters go and "elev" remains. The
                    // field COUNT is then also sought as "VAT_elev.COUNT" and "elev.VAT:COUNT".
                    if (const std::size_t at = FindNoCase(raster, kRasterMarker); at != std::wstring::npos)
                        raster.erase(0, at + kRasterMarker.size());
                    names.push_back(Qualified(L"VAT_" + raster, text.view()));
                    names.push_back(raster + L".VAT:" + text.str());
                }
            }
            if (auto field = MatchField(fields.get(), fieldCount, names)) {
                found = true;
                // May be null although the field was found; the name then counts as present, and
                // only the validation by data type is left out.
                foundValue = QueryAs<IGPValue>(field.get());
            }
        } else if (AnswersInterface(value, kInfoItemValue)) {
            if (!QueryAs<IDEInfoTable>(table.get()))
                return S_OK;
            ComPtr<IInfoNameConverter> finder;
            ComPtr<IUnknown> item;
            // The converter does the matching for INFO items, so none of the qualified spellings
            // above are tried for them.
            if (SUCCEEDED(OxCreateInstance(CLSID_InfoNameConverter, finder)) &&
                finder->FindItem(table.get(), text.get(), item.put()) == S_OK && item) {
                found = true;
                foundValue = QueryAs<IGPValue>(item.get());
            } else if (text.empty() && !optional) {
                report(kItemMissing, derived);
                return reported;
            }
        }

        ComPtr<IGPDomain> faceDomain;
        (void)face->get_Domain(faceDomain.put());
        if (!found) {
            // A name the domain always accepts needs no field in the table. Empty text is kept out
            // of this test and goes on to be reported.
            if (!text.empty() && DomainListsName(DomainAt(faceDomain.get(), index).get(), text.view()))
                return S_OK;
            report(kFieldMissing, derived || dependencyDerived);
            return reported;
        }
        // A derived value is checked for presence only, without the type and domain rules that
        // follow.
        if (derived || !foundValue)
            return S_OK;
        ComPtr<IGPDataType> type;
        (void)definition->get_DataType(type.put());
        // For a value table the type of the single column applies, matching the domain member that
        // DomainAt picks with the same index.
        if (auto columns = QueryAs<IGPValueTableType>(type.get()); columns && index != -1) {
            ComPtr<IGPDataType> column;
            (void)columns->get_DataType(index, column.put());
            type = column;
        }
        ComPtr<IGPMessage> result;
        // What is validated is the field found in the table, not the text the user gave, so the
        // domain can judge the field's own properties.
        if (!type || FAILED(type->ValidateValue(foundValue.get(), DomainAt(faceDomain.get(), index).get(),
                                                result.put())) ||
            !result || !message)
            return S_OK;
        // The outcome is copied piece by piece into the caller's message. A piece that cannot be
        // read goes over as 0 or as empty text.
        LONG resultType = 0;
        LONG code = 0;
        BString description;
        (void)result->get_Type(&resultType);
        (void)result->get_ErrorCode(&code);
        (void)result->get_Description(description.put());
        (void)message->put_Type(resultType);
        (void)message->put_ErrorCode(code);
        return message->put_Description(description.get());
    });
}

HRESULT GPUtilities::FormatFieldList(IUnknown* list, IStringArray** labels)
{
    CLEAR_OUT_OR_RETURN(labels);
    auto entries = QueryAs<INamedObjectList>(list);
    RETURN_HR_IF_NULL(E_POINTER, entries);
    return Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(entries->get_Count(&count));
        // An empty list succeeds with the result left null, not with an empty array, so callers
        // must test the pointer before use.
        if (count <= 0)
            return S_OK;
        ComPtr<IStringArray> shown;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, shown));

        // Each entry's name, and for a field its label and field name.
        struct Entry {
            std::wstring name;
            bool field = false;
            std::wstring label;
            std::wstring fieldName;
        };
        // All entries are read before any label is added, since an entry's label may also be borne
        // by one that comes later.
        std::vector<Entry> read(static_cast<std::size_t>(count));
        for (LONG i = 0; i < count; ++i) {
            Entry& entry = read[static_cast<std::size_t>(i)];
            BString name;
            ComPtr<IUnknown> object;
            (void)entries->get_Name(i, name.put());
            (void)entries->get_Object(i, object.put());
            entry.name = name.str();
            if (auto field = QueryAs<IField>(object.get())) {
                entry.field = true;
                entry.label = LabelOf(field.get(), entry.fieldName);
            }
        }
        for (std::size_t i = 0; i < read.size(); ++i) {
            const Entry& entry = read[i];
            // Entries without a name are left out, so positions in the result can differ from
            // those in the list.
            if (entry.name.empty())
                continue;
            if (!entry.field) {
                RETURN_IF_FAILED(shown->Add(BString(entry.name).get()));
                continue;
            }
            bool shared = false;
            // Only other named fields count, so an entry that is no field never causes a
            // qualifier. Each field is compared with all the others, so both sides of a clash get
            // one: NAME1 and NAME2 with the alias "Name" show as "Name [NAME1]" and "Name
            // [NAME2]".
            for (std::size_t j = 0; j < read.size() && !shared; ++j)
                shared = j != i && !read[j].name.empty() && read[j].field && EqualsNoCase(read[j].label, entry.label);
            const std::wstring label = shared ? entry.label + L" [" + entry.fieldName + L"]" : entry.label;
            RETURN_IF_FAILED(shown->Add(BString(label).get()));
        }
        return QueryTo<IStringArray>(shown, labels);
    });
}

} // namespace kavo
