/*
 * Decides which fields a domain accepts and builds the lists of fields to choose from. TestField
 * holds the rule: key names pass, excluded names fail, and otherwise the type has to be listed if
 * there is a type list. CheckValue applies the rule to one value, and GetValidFields to the fields
 * listed for a value, with the key names put first. GPFieldChoiceList offers fields as coded
 * values; it drops those the layer or table hides and asks the domain it is given through
 * CheckValue. Persistence and copying work on member tuples of the class.
 */
#include "domains/GPFieldDomain.h"

#include "domains/TypeArrayXml.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/GPValue.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "toolrunner/EnumNameConverter.h"
#include "toolrunner/FieldTypes.h"
#include "elemfound/GPLayer.h"
#include "toolrunner/IGPTableView.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPUtilities.h"
#include "viewfound/Tavrin.h"

#include <map>
#include <string>
#include <vector>

namespace kavo {
namespace {

// The stream versions by the older line's document versions; the newer
// line's documents take the last.
constexpr SaveVersionEntry kSaveVersions[6] = {3, 3, 3, 3, 3, 4};
// Load passes this to ReadStreamVersion, and it has to match the largest entry of kSaveVersions,
// which is what Save can write.
constexpr SHORT kNewestVersion = 4;

constexpr wchar_t kNameSeparator[] = L" | ";

// A domain answering this interface has its fields listed through the
// extended listing; no class of this library answers it.
constexpr IID kExtendedFieldListing = MakeGuid("{2F135584-7063-4772-9F1C-144461876D2A}");

// A new field of the geodatabase library with the name as its name and as
// its alias.
HRESULT NewNamedField(std::wstring_view name, ComPtr<IField>& field)
{
    // Emptied first, so that a failure on the way leaves the caller with no field instead of an
    // earlier one.
    field.reset();
    ComPtr<IFieldEdit> edit;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_Field, edit)) || !edit);
    BString text(name);
    RETURN_IF_FAILED(edit->put_Name(text.get()));
    RETURN_IF_FAILED(edit->put_AliasName(text.get()));
    // The name is set through the editing interface, but callers work with the reading one. A
    // field that does not answer it counts as a failure.
    field = edit.query<IField>();
    RETURN_HR_IF_NULL(E_FAIL, field);
    return S_OK;
}

HRESULT NameOf(IField* field, BString& name)
{
    // Emptied first, so that a failed read cannot pass off an earlier field's name as this one's.
    name.reset();
    return field->get_Name(name.put());
}

// Orders names without regard to case, so "Shape" and "SHAPE" are one key, and a description finds
// its field even when the two are spelled in different case.
struct NoCaseLess {
    bool operator()(const String& a, const String& b) const noexcept { return a.CompareNoCase(b.view()) < 0; }
};
using Visibility = std::map<String, bool, NoCaseLess>;

// The visibility of each field that the display table of the value's layer
// or table view describes; empty when the value has no definition or its
// definition no field descriptions.
Visibility VisibilityOf(IGPValue* value)
{
    Visibility visible;
    ComPtr<ICIMDefinition> definition;
    // A value that answers both interfaces is treated as a layer. One that answers neither leaves
    // the definition null, and nothing is hidden.
    if (auto layer = QueryAs<IGPLayer>(value)) {
        if (FAILED(layer->get_LayerDefinition(definition.put())))
            definition.reset();
    } else if (auto view = QueryAs<IGPTableView>(value)) {
        if (FAILED(view->get_TableDefinition(definition.put())))
            definition.reset();
    }
    if (!definition)
        return visible;
    ComPtr<ICIMDisplayTableDefinition> table;
    ComPtr<IArray> descriptions;
    // The comparison is with S_OK itself, so a success code such as S_FALSE also counts as having
    // no display table.
    if (Tavrin::GetDisplayTableFromLayer(definition.get(), table.put()) != S_OK || !table ||
        FAILED(table->get_FieldDescriptions(descriptions.put())) || !descriptions)
        return visible;
    LONG count = 0;
    // Trouble in reading the descriptions is not reported to the caller. It only means that fewer
    // fields are known to be hidden, so the fields stay on offer.
    if (FAILED(descriptions->get_Count(&count)))
        return visible;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        if (FAILED(descriptions->get_Element(i, element.put())))
            continue;
        auto description = QueryAs<ICIMFieldDescription>(element.get());
        BString name;
        if (!description || FAILED(description->get_FieldName(name.put())))
            continue;
        // A description that does not say shows its field; a later one of
        // the same name decides.
        VARIANT_BOOL shown = VARIANT_TRUE;
        // Set again because a call that fails may still have written to the variable.
        if (FAILED(description->get_Visible(&shown)))
            shown = VARIANT_TRUE;
        visible[String(name.view())] = shown != VARIANT_FALSE;
    }
    return visible;
}

// The listed fields without those the visibility hides, in a new
// collection; the fields as they are when nothing is described.
HRESULT ShownFields(IGPValue* value, ComPtr<IFields>& fields)
{
    const Visibility visible = VisibilityOf(value);
    if (visible.empty())
        return S_OK;
    // The fields are gathered in a new collection and the caller's pointer is replaced only at the
    // end, so a failure leaves the original listing in place.
    ComPtr<IFieldsEdit> shown;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_Fields, shown)) || !shown);
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString name;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        // A missing field is an error in this loop, whereas GetChoices skips one when it walks the
        // listing.
        RETURN_HR_IF_NULL(E_FAIL, field);
        RETURN_IF_FAILED(NameOf(field.get(), name));
        const auto found = visible.find(String(name.view()));
        // Only a field that is described and marked hidden is dropped. With A shown and B hidden,
        // the fields A, b and C come out as A and C.
        if (found == visible.end() || found->second)
            RETURN_IF_FAILED(shown->AddField(field.get()));
    }
    auto replaced = shown.query<IFields>();
    RETURN_HR_IF_NULL(E_FAIL, replaced);
    fields = replaced;
    return S_OK;
}

HRESULT AddFieldCode(IGPCodedValueDomain* choices, IField* field, std::wstring_view name)
{
    // A field that is no value cannot be a code: it is not offered.
    auto value = QueryAs<IGPValue>(field);
    if (!value)
        return S_OK;
    // The field itself becomes the value of the code, and its name the text that goes with it.
    BString text(name);
    return choices->AddCode(value.get(), text.get());
}

} // namespace

// ---------------------------------------------------------------------------
// GPFieldDomain: the lists and flags

HRESULT GPFieldDomain::get_FieldTypeCount(LONG* count) { return types_.get_Count(count); }
HRESULT GPFieldDomain::get_FieldType(LONG index, LONG* type) { return types_.get_Item(index, type); }
HRESULT GPFieldDomain::AddType(LONG type) { return types_.Add(type); }
HRESULT GPFieldDomain::RemoveType(LONG type) { return types_.Remove(type); }

HRESULT GPFieldDomain::SetFilterIndex(VARIANT_BOOL filterIndex, VARIANT_BOOL filterIndexType)
{
    // The two values are set together, and the domain is marked as changed even when they are the
    // same as before.
    filterIndex_ = Canonical(filterIndex);
    filterIndexType_ = Canonical(filterIndexType);
    SetChanged();
    return S_OK;
}

HRESULT GPFieldDomain::get_FilterIndex(VARIANT_BOOL* filterIndex)
{
    RETURN_IF_NULL_OUT(filterIndex);
    *filterIndex = filterIndex_;
    return S_OK;
}

HRESULT GPFieldDomain::get_FilterIndexType(VARIANT_BOOL* filterIndexType)
{
    RETURN_IF_NULL_OUT(filterIndexType);
    *filterIndexType = filterIndexType_;
    return S_OK;
}

HRESULT GPFieldDomain::get_KeyFieldCount(LONG* count) { return keyNames_.get_Count(count); }
HRESULT GPFieldDomain::get_KeyField(LONG index, BSTR* name) { return keyNames_.get_Item(index, name); }

HRESULT GPFieldDomain::AddKeyField(BSTR name) { return ChangedBy(keyNames_.Append(BstrView(name))); }
// Names are removed by position, while types are removed by their value.
HRESULT GPFieldDomain::RemoveKeyField(LONG index) { return ChangedBy(keyNames_.RemoveAt(index)); }

HRESULT GPFieldDomain::get_ExcludeFieldCount(LONG* count) { return excludedNames_.get_Count(count); }
HRESULT GPFieldDomain::get_ExcludeField(LONG index, BSTR* name) { return excludedNames_.get_Item(index, name); }

// A name that is also a key name is still accepted, because TestField looks at the key names
// first.
HRESULT GPFieldDomain::AddExcludeField(BSTR name) { return ChangedBy(excludedNames_.Append(BstrView(name))); }
HRESULT GPFieldDomain::RemoveExcludeField(LONG index) { return ChangedBy(excludedNames_.RemoveAt(index)); }

HRESULT GPFieldDomain::get_UseRasterFields(VARIANT_BOOL* useRasterFields)
{
    RETURN_IF_NULL_OUT(useRasterFields);
    *useRasterFields = useRasterFields_;
    return S_OK;
}

HRESULT GPFieldDomain::put_UseRasterFields(VARIANT_BOOL useRasterFields)
{
    // A change that is not marked would not be saved.
    useRasterFields_ = Canonical(useRasterFields);
    SetChanged();
    return S_OK;
}

HRESULT GPFieldDomain::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersionZero(version, supported);
}

HRESULT GPFieldDomain::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplacementNotImplemented(replacement);
}

// ---------------------------------------------------------------------------
// GPFieldDomain: the membership test

HRESULT GPFieldDomain::TestField(IField* field, LONG& code, std::wstring& argument) const
{
    // There are three outcomes: S_OK accepts the field, S_FALSE rejects it with code and argument
    // filled, and a failure means the field could not be read. S_FALSE is a success code, so
    // callers have to compare with S_OK.
    code = 0;
    argument.clear();
    BString name;
    RETURN_IF_FAILED(NameOf(field, name));
    // A key name beats everything else.
    if (keyNames_.Contains(name.view()))
        return S_OK;
    // The argument names all excluded fields, not just the one that was hit.
    if (excludedNames_.Contains(name.view())) {
        code = kFieldExcludedMessage;
        argument = excludedNames_.Joined(kNameSeparator);
        return S_FALSE;
    }
    // An empty list allows every type. The field's type is not even read then, so a field that
    // cannot tell its type still passes.
    if (types_.Count() == 0)
        return S_OK;
    LONG type = 0;
    RETURN_IF_FAILED(field->get_Type(&type));
    if (types_.Contains(type))
        return S_OK;
    code = kFieldTypeNotAllowedMessage;
    // Lists what would have been accepted. A type without a word appears as its number, so a type
    // with the word W and a wordless type 42 give "W | 42".
    for (const LONG allowed : types_) {
        if (!argument.empty())
            argument += kNameSeparator;
        BString word;
        if (SUCCEEDED(GeoprocessingUtil::GetFieldType(allowed, word.put())))
            argument += word.view();
        else
            argument += std::to_wstring(allowed);
    }
    return S_FALSE;
}

HRESULT GPFieldDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPMessageCode> code;
        // The message is made before the value is looked at, so the caller holds one for an
        // accepted value too. A rejection fills it in through code.
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
        auto field = QueryAs<IField>(unpacked.get());
        // A value that is no field gets its own message, before names or types are considered.
        if (!field)
            return RejectValueWithoutArgument(code.get(), kNotAFieldMessage);
        LONG number = 0;
        std::wstring argument;
        const HRESULT tested = TestField(field.get(), number, argument);
        // Lets S_FALSE through, which goes on to the rejection below. Only a field that could not
        // be read ends the call as an error.
        RETURN_IF_FAILED(tested);
        if (tested == S_OK)
            return S_OK;
        return RejectValue(code.get(), number, argument);
    });
}

HRESULT GPFieldDomain::GetValidFields(IGPValue* value, IArray** fields)
{
    // With a null value the call returns before the out pointer is cleared, so the caller's
    // variable keeps what it held.
    RETURN_HR_IF(E_POINTER, !value || !fields);
    *fields = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
        ComPtr<IFields> listed;
        HRESULT listing = E_FAIL;
        // The flag decides which interface's GetFields makes the listing. All that follows is the
        // same for both.
        if (useRasterFields_) {
            ComPtr<IGPUtilitiesImpl> utilities;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, utilities));
            listing = utilities->GetFields(unpacked.get(), listed.put());
        } else {
            ComPtr<IGPUtilities4> utilities;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, utilities));
            listing = utilities->GetFields(unpacked.get(), listed.put());
        }
        // A listing that succeeds without a collection is passed on as it is, so the caller can
        // get a success code and a null array.
        if (FAILED(listing) || !listed)
            return listing;

        ComPtr<IArray> valid;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, valid)) || !valid);
        // Key names are added as new fields whether or not the value has them. A listed field of
        // that name also passes TestField and is added again: key name ID with the fields ID and
        // Name, and nothing else restricted, gives ID, ID, Name.
        for (const String& key : keyNames_) {
            ComPtr<IField> field;
            RETURN_IF_FAILED(NewNamedField(key.view(), field));
            RETURN_IF_FAILED(valid->Add(field.get()));
        }
        LONG count = 0;
        RETURN_IF_FAILED(listed->get_FieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            RETURN_IF_FAILED(listed->get_Field(i, field.put()));
            if (!field)
                continue;
            LONG code = 0;
            std::wstring argument;
            const HRESULT tested = TestField(field.get(), code, argument);
            // One field that cannot be read ends the whole call, and the array built so far is
            // released with its pointer.
            RETURN_IF_FAILED(tested);
            if (tested == S_OK)
                RETURN_IF_FAILED(valid->Add(field.get()));
        }
        LONG kept = 0;
        RETURN_IF_FAILED(valid->get_Count(&kept));
        // When nothing passed, the result is the listing's success code and the array stays null.
        // Callers have to test the pointer as well as the result.
        if (kept == 0)
            return listing;
        *fields = valid.detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// GPFieldDomain: persistence

HRESULT GPFieldDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = DomainSaveVersion(stream, kSaveVersions);
    // No member is written for a negative version, and the call still reports success.
    if (version < 0)
        return S_OK;
    return SaveMembers(stream, clearDirty, version, *this, Members());
}

HRESULT GPFieldDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kNewestVersion, version));
    // What the stream holds, duplicate types too.
    RETURN_IF_FAILED(members::ReadStream(stream, *this, FilterMembers(), version));
    // Save writes the stream from Members in one go. This read and the one above have to cover the
    // same members in the same order, or the values end up in the wrong places.
    RETURN_IF_FAILED(members::ReadStream(stream, *this, NameMembers(), version));
    // Reached only when both reads succeeded, so a load that breaks off does not pass for an
    // unchanged domain.
    changed_ = false;
    return S_OK;
}

HRESULT GPFieldDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    return Boundary([&] { return members::WriteXml(data, *this, XmlForm()); });
}

HRESULT GPFieldDomain::Deserialize(IXMLSerializeData* data)
{
    // Reading uses the same description of the XML as Serialize, so a member changed in XmlForm
    // changes in both directions.
    return DeserializeMembers(data, *this, XmlForm());
}

// ---------------------------------------------------------------------------
// GPFieldDomain: IClone

HRESULT GPFieldDomain::Assign(IClone* source)
{
    // Copies by the tuple that Save and IsEqual use, so what is saved is also what is copied and
    // compared.
    return AssignMembers<IGPFieldDomain>(source, *this, Members());
}

HRESULT GPFieldDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return EqualMembers<IGPFieldDomain>(other, equal, *this, Members());
}

// ---------------------------------------------------------------------------
// GPFieldChoiceList

HRESULT GPFieldChoiceList::GetChoices(IArray* dependencies, IGPDomain* domain, IGPCodedValueDomain** choices)
{
    CLEAR_OUT_OR_RETURN(choices);
    LONG dependencyCount = 0;
    // S_FALSE with null choices tells the caller that there is nothing to list from, which is not
    // an error. A dependency array that cannot give its count is treated like an empty one.
    if (!dependencies || FAILED(dependencies->get_Count(&dependencyCount)) || dependencyCount == 0)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> dependency;
        // Only the first dependency is used: it is the value whose fields are offered. Further
        // entries have no effect.
        RETURN_IF_FAILED(dependencies->get_Element(0, dependency.put()));
        ComPtr<IGPUtilities4> utilities;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, utilities));
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(utilities->UnpackGPValue(dependency.get(), value.put()));
        if (!value)
            return S_FALSE;

        ComPtr<IFields> fields;
        HRESULT listing = E_FAIL;
        ComPtr<IUnknown> extended;
        // The query is just a yes or no question. The pointer it returns is held so that its
        // reference is released, and is not called.
        if (domain && SUCCEEDED(domain->QueryInterface(kExtendedFieldListing, extended.put_void()))) {
            auto impl = utilities.query<IGPUtilitiesImpl>();
            // The extended listing cannot do without this interface, so its absence is an error
            // here, while the alias step further down is simply skipped.
            RETURN_HR_IF_NULL(E_FAIL, impl);
            listing = impl->GetFieldsEx(value.get(), fields.put(), nullptr);
        } else {
            listing = utilities->GetFields(value.get(), fields.put());
        }
        if (FAILED(listing) || !fields)
            return listing;
        // Hidden fields go before the domain is asked, so they are not offered even if it would
        // accept them. Key names are added afterwards and do not pass through this filter.
        RETURN_IF_FAILED(ShownFields(value.get(), fields));

        ComPtr<IGPCodedValueDomain> codes;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPCodedValueDomain, codes)) || !codes);
        if (auto fieldDomain = QueryAs<IGPFieldDomain>(domain)) {
            LONG keys = 0;
            RETURN_IF_FAILED(fieldDomain->get_KeyFieldCount(&keys));
            // Key names come first among the codes and are offered without a check, even when the
            // value has no field of that name.
            for (LONG i = 0; i < keys; ++i) {
                BString name;
                ComPtr<IField> field;
                RETURN_IF_FAILED(fieldDomain->get_KeyField(i, name.put()));
                RETURN_IF_FAILED(NewNamedField(name.view(), field));
                RETURN_IF_FAILED(AddFieldCode(codes.get(), field.get(), name.view()));
            }
        }
        // The aliases of the display definition; the choices do without
        // them when there are none.
        if (auto impl = utilities.query<IGPUtilitiesImpl>())
            impl->GetDisplayTableInfo(value.get(), fields.get());

        LONG count = 0;
        RETURN_IF_FAILED(fields->get_FieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            RETURN_IF_FAILED(fields->get_Field(i, field.put()));
            if (!field)
                continue;
            // Without a domain there is nothing to test against, and the listed fields are offered
            // as they are.
            if (domain) {
                ComPtr<IGPMessage> message;
                auto asValue = QueryAs<IGPValue>(field.get());
                // A succeeded call does not settle it, because the objection may be in the
                // message; both have to be clear for the field to be offered. A check that fails
                // skips this field and does not end the list.
                if (FAILED(domain->CheckValue(asValue.get(), message.put())) || !ReportsNoProblem(message.get()))
                    continue;
            }
            BString name;
            // Unlike a failed check, a name that cannot be read ends the call, since a code needs
            // its text.
            RETURN_IF_FAILED(NameOf(field.get(), name));
            RETURN_IF_FAILED(AddFieldCode(codes.get(), field.get(), name.view()));
        }
        LONG held = 0;
        RETURN_IF_FAILED(codes->get_CodeCount(&held));
        // With no codes the choices stay null and the listing's success code is returned, so the
        // caller has to test the pointer too.
        if (held == 0)
            return listing;
        *choices = codes.detach();
        return S_OK;
    });
}

} // namespace kavo
