// Any names looked up among the fields of a table whose names are
// qualified in every way: no crash, no leak, and a field found only when
// its name or alias equals the name, or, asked for, its last part does.
#include "FuzzTarget.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/IField.h"
#include "storefound/StorefoundTypes.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPUtilities.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Named {
    const wchar_t* name;
    const wchar_t* alias;
};
// The order matters: fields are added in this order, and the index a lookup returns is used as a
// subscript here. OWNER is the name of entry 5 and, but for case, the alias of entry 1, so one
// name can have several rightful matches. "trail.", "." and ":" have an empty last part.
constexpr Named kFields[] = {
    {L"OBJECTID", L""},      {L"parcels.OWNER", L"Owner"}, {L"owners:NAME", L""}, {L"a.b:c", L"C"},
    {L"x:y.z", L""},         {L"OWNER", L"parcels.OWNER"}, {L".", L""},          {L":", L":"},
    {L"trail.", L"trail"},   {L"\u00c4rea", L"\u00e4REA"},
};

// The value's fields, as the lookup sees them.
struct Table {
    ComPtr<IGPValue> value;
    ComPtr<IFields> fields;
};

// Made once and kept for the process.
const Table& TheTable()
{
    // Held by a pointer that is not deleted, so no COM object is released during static
    // destruction, and a leak checker still sees it as reachable.
    static const Table* table = [] {
        auto* made = new Table;
        ComPtr<IFieldsEdit> edit;
        FUZZ_CHECK(OxCreateInstance(CLSID_Fields, edit) == S_OK);
        for (const Named& named : kFields) {
            ComPtr<IFieldEdit> field;
            FUZZ_CHECK(OxCreateInstance(CLSID_Field, field) == S_OK);
            FUZZ_CHECK(field->put_Name(BString(named.name).get()) == S_OK);
            FUZZ_CHECK(field->put_AliasName(BString(named.alias).get()) == S_OK);
            FUZZ_CHECK(field->put_Type(kavoFieldTypeString) == S_OK);
            FUZZ_CHECK(edit->AddField(QueryAs<IField>(field.get()).get()) == S_OK);
        }
        ComPtr<IDETable> element;
        FUZZ_CHECK(OxCreateInstance(CLSID_DETable, element) == S_OK);
        made->fields = QueryAs<IFields>(edit.get());
        // Handed over only once filled, so the table has all fields whether it keeps this list or
        // copies it.
        FUZZ_CHECK(element->putref_Fields(made->fields.get()) == S_OK);
        made->value = QueryAs<IGPValue>(element.get());
        FUZZ_CHECK(made->value.get() != nullptr);
        return made;
    }();
    return *table;
}

// Cuts after the later of the first point and the first colon: "a.b:c" has them at 1 and 3 and
// gives "c"; "x:y.z" gives "z". A name with neither comes back whole. Only the first of each
// counts, so "a.b.c" would give "b.c"; no name in kFields repeats a separator.
std::wstring LastPart(std::wstring_view name)
{
    const std::size_t point = name.find(L'.');
    const std::size_t colon = name.find(L':');
    // npos is the largest size_t, so max is taken only when both were found; otherwise a missing
    // separator would win and hide the one present.
    std::size_t cut = point == std::wstring_view::npos ? colon
                      : colon == std::wstring_view::npos ? point
                                                         : std::max(point, colon);
    // A trailing separator is fine: for "trail." the cut is 5, and substr(6) at the very end gives
    // an empty string.
    return std::wstring(cut == std::wstring_view::npos ? name : name.substr(cut + 1));
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* names : {L"OWNER", L"NAME", L"x.OWNER", L"c", L"trail", L"\u00e4rea", L":"})
        seeds.Add(Text::Utf16, names);
    // Joined piece by piece because a single literal with nulls inside would end at the first one.
    // The second name lands on an odd position, where last parts are not asked for.
    seeds.Add(Text::Utf16, std::wstring(L"owner") + L'\0' + L"parcels.owner" + L'\0' + L"z");
    seeds.Words(Text::Utf16, {L".", L":", L"OWNER", L"parcels", L"owners"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The utilities object, alive for the process.
    static IGPUtilitiesImpl* utilities = [] {
        IClassFactory* factory = new kavo::SingletonClassFactory<kavo::GPUtilities>();
        CoRegisterPlatformClass(CLSID_GPUtilities, factory);
        // Gives up the creating reference, so the creation below relies on the registration to
        // keep the factory alive.
        factory->Release();
        IGPUtilitiesImpl* made = nullptr;
        FUZZ_CHECK(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilitiesImpl::iid,
                                    reinterpret_cast<void**>(&made)) == S_OK);
        return made;
    }();
    const Table& table = TheTable();
    const std::vector<std::wstring> names = fuzztarget::Utf16Texts(data, size);
    for (std::size_t i = 0; i < names.size() && i < 16; ++i) {
        const std::wstring& name = names[i];
        // Even positions allow a match by last part, odd ones do not, so one input covers both
        // ways.
        const VARIANT_BOOL unqualified = (i % 2 == 0) ? VARIANT_TRUE : VARIANT_FALSE;
        ComPtr<IField> field;
        // Neither -1 nor a valid subscript, so a call that leaves the index unset fails the checks
        // on either outcome.
        LONG index = 99;
        const HRESULT found =
            utilities->FindFieldEx(table.value.get(), BString(name).get(), unqualified, &index, field.put());
        FUZZ_CHECK(found == S_OK || found == S_FALSE);
        if (found == S_FALSE) {
            FUZZ_CHECK(!field && index == -1);
            continue;
        }
        // Has to come before the subscript below, which would otherwise read outside kFields.
        FUZZ_CHECK(field && index >= 0 && index < static_cast<LONG>(std::size(kFields)));
        const Named& named = kFields[index];
        const bool whole = kavo::EqualsNoCase(named.name, name) || kavo::EqualsNoCase(named.alias, name);
        const bool plain = name.find_first_of(L".:") == std::wstring::npos;
        // "name" may find "owners:NAME" by its last part at an even position, but not at an odd
        // one. "x.OWNER" holds a point, so only a whole name or alias could justify a match.
        FUZZ_CHECK(whole || (unqualified && plain && kavo::EqualsNoCase(LastPart(named.name), name)));
        BString read;
        // Ties the returned field to the returned index. The comparison is exact, since the field
        // must keep its own spelling whatever case was asked for.
        FUZZ_CHECK(field->get_Name(read.put()) == S_OK && read.view() == named.name);
    }
    return 0;
}
