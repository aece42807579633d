/*
 * Tests a field domain, which accepts or refuses table fields by key name, excluded name and type,
 * and a choice list that turns such a domain and a dependency value into named choices. The first
 * fixture builds domains through their public calls and sets hooks in the utilities double, so the
 * same field listing answers for whatever value is passed. The second adds dependency arrays and
 * display definitions that hide fields; the third replaces the made-up fields with those of a
 * table written by GDAL. The hooks have to be set before a listing is asked for. The stream tests
 * spell out expected bytes, so a change of layout has to be made here too.
 */
#include "domains/GPFieldDomain.h"

#include "docmodel/CIMDefinitions.h"
#include "elemfound/DataElement.h"
#include "domains/GPCodedValueDomain.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/OxCreateInstance.h"
#include "platform/TestStreams.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "elemfound/GPLayer.h"
#include "tables/GPTableView.h"
#include "toolrunner/IGPTableView.h"
#include "values/GPString.h"
#include "veltraxis/IGPCodedValueDomain.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo::testing;
using kavo::GPFieldChoiceList;
using kavo::GPFieldDomain;
using teststreams::Bytes;

using Texts = std::vector<std::wstring>;

// The numbers reach beyond these names: the stream tests write them as four bytes, lowest first,
// so kDouble appears there as 3, 0, 0, 0. Changing one here means changing those byte lists too.
constexpr LONG kShort = 0, kLong = 1, kDouble = 3, kText = 4, kDate = 5, kOID = 6, kGeometry = 7;

// A value that carries a document-model definition: a layer.
class DefinitionValue : public kavo::Unknown, public IGPValue {
public:
    explicit DefinitionValue(ICIMDefinition* definition) : Unknown(nullptr), definition_(definition) {}

    HRESULT get_DataType(IGPDataType**) override { return E_NOTIMPL; }
    // Reports a filled value, so that a caller which skips empty inputs would still go on to the
    // definition.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Empty() override { return E_NOTIMPL; }
    // The text is fixed and has no bearing on the fields offered, because the hooks set by
    // ListFields ignore the value they are given.
    HRESULT GetAsText(BSTR* text) override { return CopyToBstr(L"view", text); }
    HRESULT SetAsText(BSTR, IGPMessage**) override { return E_NOTIMPL; }
    HRESULT SerializeJSONObject(BSTR*) override { return E_NOTIMPL; }
    HRESULT DeserializeJSONObject(BSTR) override { return E_NOTIMPL; }

protected:
    // Protected because the object is reference counted: it ends with its last Release, not by a
    // delete in a test or by living on the stack.
    ~DefinitionValue() override = default;
    ComPtr<ICIMDefinition> definition_;
};

class LayerValue final : public DefinitionValue, public IGPLayer {
    KAVO_INTERFACES(LayerValue, IGPValue, IGPLayer)

public:
    using DefinitionValue::DefinitionValue;
    HRESULT get_DataElement(IDataElement**) override { return E_NOTIMPL; }
    // The one IGPLayer call that answers. The other getters return E_NOTIMPL, so the fields hidden
    // in the choice tests can be hidden only through this definition.
    HRESULT get_LayerDefinition(ICIMDefinition** definition) override { return definition_.copy_to(definition); }
    HRESULT get_LayerID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_LayerDataConnection(IUnknown**) override { return E_NOTIMPL; }

private:
    ~LayerValue() override = default;
};

// Another field domain that answers the first face only, through a real
// domain it holds; failingKey makes that key name's getter fail.
class FirstFaceOnly final : public kavo::Unknown, public IGPFieldDomain, public IClone {
    // The list leaves out IGPFieldDomain2, so Assign and IsEqual have to manage without that face.
    // IClone is needed because both take their argument as an IClone.
    KAVO_INTERFACES(FirstFaceOnly, IGPFieldDomain, IClone)

public:
    // The default of -1 matches no valid index, so key names pass through. With 1, the key at
    // index 0 is read and the next one fails, which stops a copy in the middle of the list.
    FirstFaceOnly(IGPFieldDomain* inner, LONG failingKey = -1)
        : Unknown(nullptr), inner_(inner), failingKey_(failingKey)
    {
    }

    // The getters forward to the held domain instead of keeping a copy, so a later change to that
    // domain shows here as well. The calls that change or list anything return E_NOTIMPL, as a
    // copy needs only the getters.
    HRESULT get_FieldTypeCount(LONG* count) override { return inner_->get_FieldTypeCount(count); }
    HRESULT get_FieldType(LONG index, LONG* type) override { return inner_->get_FieldType(index, type); }
    HRESULT AddType(LONG) override { return E_NOTIMPL; }
    HRESULT RemoveType(LONG) override { return E_NOTIMPL; }
    HRESULT GetValidFields(IGPValue*, IArray**) override { return E_NOTIMPL; }
    HRESULT SetFilterIndex(VARIANT_BOOL, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_FilterIndex(VARIANT_BOOL* flag) override { return inner_->get_FilterIndex(flag); }
    HRESULT get_FilterIndexType(VARIANT_BOOL* flag) override { return inner_->get_FilterIndexType(flag); }
    HRESULT get_KeyFieldCount(LONG* count) override { return inner_->get_KeyFieldCount(count); }
    HRESULT get_KeyField(LONG index, BSTR* name) override
    {
        // E_UNEXPECTED differs from the E_INVALIDARG a real domain gives for a bad index, so a
        // test can tell that this very failure was handed back.
        return index == failingKey_ ? E_UNEXPECTED : inner_->get_KeyField(index, name);
    }
    HRESULT AddKeyField(BSTR) override { return E_NOTIMPL; }
    HRESULT RemoveKeyField(LONG) override { return E_NOTIMPL; }
    HRESULT get_ExcludeFieldCount(LONG* count) override { return inner_->get_ExcludeFieldCount(count); }
    HRESULT get_ExcludeField(LONG index, BSTR* name) override { return inner_->get_ExcludeField(index, name); }
    HRESULT AddExcludeField(BSTR) override { return E_NOTIMPL; }
    HRESULT RemoveExcludeField(LONG) override { return E_NOTIMPL; }

    HRESULT Clone(IClone**) override { return E_NOTIMPL; }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    HRESULT IsEqual(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    ComPtr<IGPFieldDomain> inner_;
    LONG failingKey_;
};

// The helpers check with EXPECT rather than ASSERT because a fatal assertion may only be used in a
// function that returns void, and these return values. A failed step is therefore reported and the
// helper carries on.
class FieldDomainTest : public ::testing::Test {
protected:
    struct Domain {
        // The defaults let a case name just the parts it needs: {{kDouble}} sets one type, and
        // {{}, {}, {L"shape"}} sets one exclusion and leaves types and keys empty.
        Domain(std::vector<LONG> t = {}, Texts k = {}, Texts e = {})
            : types(std::move(t)), keys(std::move(k)), excluded(std::move(e))
        {
        }
        std::vector<LONG> types;
        Texts keys;
        Texts excluded;
    };
    // Fills the domain through its own calls, so their rules apply: adding a type twice keeps it
    // once, while names are kept as often as they are added. A test that needs a repeated type has
    // to load it from a stream instead.
    static ComPtr<IGPFieldDomain> Make(const Domain& d = {})
    {
        auto domain = New<GPFieldDomain, IGPFieldDomain>();
        for (const LONG type : d.types)
            EXPECT_EQ(S_OK, domain->AddType(type));
        for (const std::wstring& key : d.keys)
            EXPECT_EQ(S_OK, domain->AddKeyField(BString(key).get()));
        for (const std::wstring& name : d.excluded)
            EXPECT_EQ(S_OK, domain->AddExcludeField(BString(name).get()));
        return domain;
    }
    static ComPtr<IField> Field(const wchar_t* name, LONG type)
    {
        ComPtr<IFieldEdit> field;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
        EXPECT_EQ(S_OK, field->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, field->put_Type(type));
        return field.query<IField>();
    }
    // A table's fields: (name, type) in order.
    static ComPtr<IFields> Table(const std::vector<std::pair<const wchar_t*, LONG>>& columns)
    {
        ComPtr<IFieldsEdit> fields;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
        for (const auto& [name, type] : columns)
            EXPECT_EQ(S_OK, fields->AddField(Field(name, type).get()));
        return fields.query<IFields>();
    }
    // The check's status, the message's code and its description.
    static HRESULT Check(IUnknown* domain, IUnknown* value, LONG& code, std::wstring& text)
    {
        ComPtr<IGPMessage> message;
        const HRESULT hr = QueryAs<IGPDomain>(domain)->CheckValue(QueryAs<IGPValue>(value).get(), message.put());
        // With no message the code stays -1. A test that expects code 0 for an accepted field
        // therefore also requires that a message was handed out.
        code = -1;
        text.clear();
        if (message) {
            EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
            text = TextOf(message.get(), &IGPMessage::get_Description);
        }
        return hr;
    }
    // Keeps the array's order and its repeats, so that tests can compare whole lists.
    static Texts NamesOf(IArray* fields)
    {
        Texts names;
        LONG count = 0;
        EXPECT_EQ(S_OK, fields->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            EXPECT_EQ(S_OK, fields->get_Element(i, element.put()));
            names.push_back(TextOf(QueryAs<IField>(element.get()).get(), &IField::get_Name));
        }
        return names;
    }
    static Texts NamesOf(IGPCodedValueDomain* choices)
    {
        Texts names;
        LONG count = 0;
        EXPECT_EQ(S_OK, choices->get_CodeCount(&count));
        for (LONG i = 0; i < count; ++i) {
            BString name;
            ComPtr<IGPValue> value;
            EXPECT_EQ(S_OK, choices->get_Name(i, name.put()));
            EXPECT_EQ(S_OK, choices->get_Value(i, value.put()));
            // Name and value are checked against each other here, so tests that compare the names
            // have covered the values too.
            EXPECT_EQ(name.view(), TextOf(value.get()));
            names.push_back(name.str());
        }
        return names;
    }
    // The utilities double lists these fields for any value.
    static void ListFields(IFields* fields, IFields* rasterFields = nullptr)
    {
        // The hooks outlive this call, and callers often pass a pointer from a temporary, as in
        // ListFields(Table(...).get()). The ComPtr copies captured by the lambdas keep the fields
        // alive until the hooks are replaced.
        ComPtr<IFields> plain(fields);
        ComPtr<IFields> raster(rasterFields);
        DataPathHooks hooks;
        hooks.getFields = [plain](IUnknown*, IFields** out) { return plain.copy_to(out); };
        // Set even when no raster fields are given. A domain with UseRasterFields on then gets
        // null from this hook rather than the plain fields.
        hooks.getFieldsEx = [raster](IGPValue*, IFields** out) { return raster.copy_to(out); };
        ScopedUtilitiesDoubles::SetDataPathHooks(std::move(hooks));
    }

    // Members are built in this order and destroyed in reverse, so the three class registrations
    // below go before the utilities double and the value classes.
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass domainClass_{CLSID_GPFieldDomain, ScopedClass::Plain<GPFieldDomain>()};
    ScopedClass choiceClass_{CLSID_GPFieldChoiceList, ScopedClass::Plain<GPFieldChoiceList>()};
    ScopedClass codedClass_{CLSID_GPCodedValueDomain, ScopedClass::Plain<kavo::GPCodedValueDomain>()};
};

// An empty type list accepts every type, as the first row shows with a geometry field. Once types
// are given, a text field against kDouble alone is refused with 3911, and the message lists the
// allowed types in the order they were added, joined by " | ".
TEST_F(FieldDomainTest, MembershipByKeyNameExclusionAndType)
{
    const struct {
        Domain domain;
        const wchar_t* name;
        LONG type;
        HRESULT expected;
        LONG code;
        const wchar_t* argument;
    } cases[] = {
        {{}, L"any", kGeometry, S_OK, 0, L""},
        {{{kDouble}}, L"area", kText, S_FALSE, 3911, L"Double"},
        {{{kDouble, kText, kDate}}, L"id", kLong, S_FALSE, 3911, L"Double | Text | Date"},
        {{{kDouble, kText}}, L"name", kText, S_OK, 0, L""},
        // An exclusion matches without regard to case and lists every name.
        {{{}, {}, {L"shape", L"OID"}}, L"Shape", kGeometry, S_FALSE, 3913, L"shape | OID"},
        // A key name beats the exclusion and the types.
        {{{kDouble}, {L"SHAPE"}, {L"shape"}}, L"Shape", kGeometry, S_OK, 0, L""},
    };
    for (const auto& c : cases) {
        LONG code = 0;
        std::wstring text;
        EXPECT_EQ(c.expected, Check(Make(c.domain).get(), Field(c.name, c.type).get(), code, text)) << c.name;
        EXPECT_EQ(c.code, code) << c.name;
        // The wording is checked for refusals only; for an accepted field the code 0 is enough.
        if (c.code) {
            EXPECT_NE(std::wstring::npos, text.find(c.argument)) << text;
        }
    }

    // Anything but a field is refused with 309, whatever the domain allows.
    ComPtr<IGPValue> text;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, text));
    LONG code = 0;
    std::wstring description;
    // An empty domain takes any field, so this refusal can come only from the kind of value.
    EXPECT_EQ(S_FALSE, Check(Make().get(), text.get(), code, description));
    EXPECT_EQ(kavo::kNotAFieldMessage, code);
    // A null value counts as something that is no field and gets an ordinary refusal. A null place
    // for the message is a caller's error and gives E_POINTER.
    EXPECT_EQ(S_FALSE, Check(Make().get(), nullptr, code, description));
    EXPECT_EQ(kavo::kNotAFieldMessage, code);
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(Make().get())->CheckValue(text.get(), nullptr));
}

TEST_F(FieldDomainTest, ListsAndFlagsMarkEveryChange)
{
    auto domain = Make({{kDouble}, {L"a"}, {L"b"}});
    auto persist = QueryAs<IPersistStream>(domain.get());
    // Saving resets the dirty mark. Without it before each change, IsDirty would still answer for
    // an earlier change and the check would prove nothing.
    const auto clean = [&] { SavedBytes(domain.get()); };

    clean();
    // The type is already in the list, so the count stays 1, yet the call still marks the domain
    // dirty.
    ASSERT_EQ(S_OK, domain->AddType(kDouble));
    EXPECT_EQ(S_OK, persist->IsDirty());
    LONG count = 0;
    ASSERT_EQ(S_OK, domain->get_FieldTypeCount(&count));
    EXPECT_EQ(1, count);
    clean();
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(domain.get())->put_UseRasterFields(VARIANT_TRUE));
    EXPECT_EQ(S_OK, persist->IsDirty());
    clean();
    ASSERT_EQ(S_OK, domain->SetFilterIndex(VARIANT_TRUE, VARIANT_FALSE));
    EXPECT_EQ(S_OK, persist->IsDirty());

    // Names are appended as given and removed by index.
    ASSERT_EQ(S_OK, domain->AddKeyField(BString(L"a").get()));
    ASSERT_EQ(S_OK, domain->get_KeyFieldCount(&count));
    EXPECT_EQ(2, count);
    // With two keys the valid indexes are 0 and 1, so 2 is the first one past the end. The next
    // line tries the other side with -1.
    EXPECT_EQ(E_INVALIDARG, domain->RemoveKeyField(2));
    EXPECT_EQ(E_INVALIDARG, domain->RemoveExcludeField(-1));
    ASSERT_EQ(S_OK, domain->RemoveExcludeField(0));
    ASSERT_EQ(S_OK, domain->get_ExcludeFieldCount(&count));
    EXPECT_EQ(0, count);
    BString name;
    EXPECT_EQ(E_INVALIDARG, domain->get_KeyField(2, name.put()));
    EXPECT_EQ(E_POINTER, domain->get_KeyField(0, nullptr));
    EXPECT_EQ(E_POINTER, domain->get_ExcludeFieldCount(nullptr));

    auto versions = QueryAs<IDocumentVersionSupport>(domain.get());
    VARIANT_BOOL supported = VARIANT_FALSE;
    ASSERT_EQ(S_OK, versions->IsSupportedAtVersion(kavoTerrixVersionDesktop0, &supported));
    EXPECT_TRUE(supported);
    // A number that is no known version is answered with S_OK and false, not with an error code,
    // so callers have to read the flag.
    ASSERT_EQ(S_OK, versions->IsSupportedAtVersion(static_cast<kavoTerrixVersion>(-1), &supported));
    EXPECT_FALSE(supported);
    ComPtr<IUnknown> replacement;
    EXPECT_EQ(E_NOTIMPL, versions->ConvertToSupportedObject(kavoTerrixVersionDesktop0, replacement.put()));
}

TEST_F(FieldDomainTest, StreamFormByDocumentVersion)
{
    auto domain = Make({{kDouble, kText}, {L"k"}, {L"x"}});
    ASSERT_EQ(S_OK, domain->SetFilterIndex(VARIANT_TRUE, VARIANT_FALSE));
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(domain.get())->put_UseRasterFields(VARIANT_TRUE));
    const Bytes current = SavedBytes(domain.get());
    // The layout in order: version (2 bytes), type count and types (4 bytes each), the two filter
    // flags (2 bytes each, true being 0xFF 0xFF), then the key names and the excluded names, each
    // list a 4-byte count followed by a 4-byte length and 2-byte characters per name, and last the
    // raster flag.
    const Bytes expected = {4, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0,   0, 1, 0, 0, 0, 1,   0,
                            0, 0, 'k', 0, 1, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0xFF, 0xFF};
    EXPECT_EQ(expected, current);

    Bytes older;
    ASSERT_EQ(S_OK, SaveFor(kavoTerrixVersionDesktop0, domain.get(), older));
    // The older form is version 3, which is version 4 without its last two bytes, the raster flag.
    // Taking the version off the front and the flag off the end must leave the same bytes.
    EXPECT_EQ((Bytes(expected.begin() + 2, expected.end() - 2)), Bytes(older.begin() + 2, older.end()));
    EXPECT_EQ(3, older[0]);
    auto read = Make();
    ASSERT_EQ(S_OK, LoadFrom(read.get(), older));
    VARIANT_BOOL raster = VARIANT_TRUE;
    // The source had the flag on, but version 3 has no room for it, so the new domain still says
    // false. The variable starts as true so that the getter has to write it.
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(read.get())->get_UseRasterFields(&raster));
    EXPECT_FALSE(raster);
    // Loading is not a change: the domain matches its stream and so is not dirty.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(read.get())->IsDirty());

    ASSERT_EQ(S_OK, LoadFrom(read.get(), current));
    EXPECT_TRUE(Equal(read.get(), domain.get()));
    Bytes newer = current;
    // One above the current version 4 is refused rather than read as far as it is understood.
    newer[0] = 5;
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), newer));
    // Here only half of the last flag is missing, and that already fails the whole load.
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), Bytes(current.begin(), current.end() - 1)));

    // Version 1 holds the types and the flags only.
    auto first = Make({{}, {L"kept"}});
    // 18 bytes: the version, a count of 2, the type 3 twice and two flags. The stream has no key
    // names, so the key "kept" stays, and both types count because loading does not drop repeats
    // as AddType does.
    ASSERT_EQ(S_OK, LoadFrom(first.get(), Bytes{1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    LONG count = 0;
    ASSERT_EQ(S_OK, first->get_KeyFieldCount(&count));
    EXPECT_EQ(1, count);
    ASSERT_EQ(S_OK, first->get_FieldTypeCount(&count));
    EXPECT_EQ(2, count);
}

// A stream cut off part-way into a used domain: each list keeps what its
// reading kept, the two filter flags are read together or not at all, and
// nothing after the cut changes.
TEST_F(FieldDomainTest, ACutOffStreamKeepsWhatWasReadBeforeTheCut)
{
    auto source = Make({{kDouble, kText}, {L"k"}, {L"x"}});
    ASSERT_EQ(S_OK, source->SetFilterIndex(VARIANT_TRUE, VARIANT_FALSE));
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(source.get())->put_UseRasterFields(VARIANT_TRUE));
    const Bytes whole = SavedBytes(source.get());
    // 2 for the version, 12 for the types, 4 for the filter flags, 10 for each list of one
    // single-letter name and 2 for the raster flag. The cuts below are offsets into these bytes.
    ASSERT_EQ(40u, whole.size());

    struct State {
        std::vector<LONG> types;
        bool filterIndex;
        Texts keys;
        Texts excluded;
        bool raster;
    };
    // Reads everything back through the public getters, since the failed load leaves no stream to
    // compare with.
    const auto stateOf = [](IGPFieldDomain* domain) {
        State state{};
        LONG count = 0;
        EXPECT_EQ(S_OK, domain->get_FieldTypeCount(&count));
        for (LONG i = 0; i < count; ++i) {
            LONG type = 0;
            EXPECT_EQ(S_OK, domain->get_FieldType(i, &type));
            state.types.push_back(type);
        }
        VARIANT_BOOL flag = VARIANT_FALSE;
        EXPECT_EQ(S_OK, domain->get_FilterIndex(&flag));
        state.filterIndex = flag != VARIANT_FALSE;
        EXPECT_EQ(S_OK, domain->get_KeyFieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            BString name;
            EXPECT_EQ(S_OK, domain->get_KeyField(i, name.put()));
            state.keys.push_back(name.str());
        }
        EXPECT_EQ(S_OK, domain->get_ExcludeFieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            BString name;
            EXPECT_EQ(S_OK, domain->get_ExcludeField(i, name.put()));
            state.excluded.push_back(name.str());
        }
        EXPECT_EQ(S_OK, QueryAs<IGPFieldDomain2>(domain)->get_UseRasterFields(&flag));
        state.raster = flag != VARIANT_FALSE;
        return state;
    };
    // Types lie at 6 and 10, the filter flags at 14 and 16, the key count at 18 with its first
    // name at 22, the exclusions at 28 and the raster flag at 38. A cut at 18 comes before the key
    // count, so "old" survives. A cut at 26 comes after the count and the name's length, so the
    // list has been emptied but "k" not yet added.
    struct Cut {
        std::size_t bytes;
        State after;
    } cuts[] = {
        {12, {{kDouble}, false, {L"old"}, {L"gone"}, false}},       // within the types
        {16, {{kDouble, kText}, false, {L"old"}, {L"gone"}, false}}, // between the two flags
        {18, {{kDouble, kText}, true, {L"old"}, {L"gone"}, false}},  // after the flags
        {26, {{kDouble, kText}, true, {}, {L"gone"}, false}},        // within the key names
        {39, {{kDouble, kText}, true, {L"k"}, {L"x"}, false}},       // within the last flag
    };
    for (const Cut& c : cuts) {
        // A new domain for each cut, holding values found nowhere in the stream, so that whatever
        // was left alone can be told from what was read.
        auto used = Make({{kShort}, {L"old"}, {L"gone"}});
        EXPECT_EQ(E_FAIL, LoadFrom(used.get(), Bytes(whole.begin(), whole.begin() + static_cast<long>(c.bytes))))
            << c.bytes;
        const State state = stateOf(used.get());
        EXPECT_EQ(c.after.types, state.types) << c.bytes;
        EXPECT_EQ(c.after.filterIndex, state.filterIndex) << c.bytes;
        EXPECT_EQ(c.after.keys, state.keys) << c.bytes;
        EXPECT_EQ(c.after.excluded, state.excluded) << c.bytes;
        EXPECT_EQ(c.after.raster, state.raster) << c.bytes;
    }
}

TEST_F(FieldDomainTest, XmlFormWritesWhatReadsBack)
{
    // 99 is accepted by AddType but has no name in XML, so the written form leaves it out and the
    // domain read back has two types.
    auto domain = Make({{kDouble, 99, kText}, {L"k"}, {}});
    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"kavoFieldTypeDouble"));
    EXPECT_EQ(std::wstring::npos, xml.find(L"99"));
    EXPECT_EQ(std::wstring::npos, xml.find(L"ExcludeFieldArray"));
    // This search also covers FilterIndexType, which contains the same text, so neither flag is
    // written while FilterIndex is off.
    EXPECT_EQ(std::wstring::npos, xml.find(L"FilterIndex"));
    // UseRasterFields is written although it is false here, unlike the filter flags and an empty
    // list.
    EXPECT_NE(std::wstring::npos, xml.find(L"UseRasterFields"));

    // The old excluded name has to disappear although the XML has no element for that list: a
    // missing list reads as an empty one.
    auto read = Make({{kLong}, {L"old"}, {L"old"}});
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(Equal(read.get(), Make({{kDouble, kText}, {L"k"}, {}}).get()));

    // The filter flags are written when FilterIndex is set; a name the
    // converter does not know adds no type.
    ASSERT_EQ(S_OK, domain->SetFilterIndex(VARIANT_TRUE, VARIANT_TRUE));
    std::wstring flagged = XmlOf(domain.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, flagged.find(L"FilterIndexType"));
    const std::wstring text = L"kavoFieldTypeText";
    // Turns a known type name into an unknown one. Reading still succeeds and skips it, which
    // leaves the one type Double.
    flagged.replace(flagged.find(text), text.size(), L"kavoFieldTypeCircle");
    ASSERT_EQ(S_OK, XmlDeserializeInto(flagged.c_str(), read.get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, read->get_FieldTypeCount(&count));
    EXPECT_EQ(1, count);
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(S_OK, read->get_FilterIndexType(&flag));
    EXPECT_TRUE(flag);
}

// A list the stream fills with a repeated type reads back from its XML
// whole, into a new domain and into one whose flags are all set.
TEST_F(FieldDomainTest, XmlKeepsRepeatedTypesAndGivesFlagsLeftOutTheirDefaults)
{
    auto repeated = Make();
    // Loading is the way to get a repeated type, because AddType would keep one. After the two
    // types come 14 zero bytes: two flags, two empty lists and the raster flag.
    ASSERT_EQ(S_OK, LoadFrom(repeated.get(), Bytes{4, 0, 2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    auto named = Make({{kDouble}, {L"k"}, {L"x"}});
    for (IGPFieldDomain* source : {repeated.get(), named.get()}) {
        const std::wstring xml = XmlOf(source, L"Domain");
        auto fresh = Make();
        auto used = Make({{kLong}, {L"old"}, {L"old"}});
        // Both sources have these flags off, and their XML leaves the filter flags out. Reading
        // must therefore switch them off in the used domain, not keep what it had.
        ASSERT_EQ(S_OK, used->SetFilterIndex(VARIANT_TRUE, VARIANT_TRUE));
        ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(used.get())->put_UseRasterFields(VARIANT_TRUE));
        for (IGPFieldDomain* read : {fresh.get(), used.get()}) {
            ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read));
            EXPECT_TRUE(Equal(source, read)) << xml;
            EXPECT_TRUE(Equal(read, source)) << xml;
            // Equality ignores the order of names, so the saved bytes are compared as well to
            // catch a change of order.
            EXPECT_EQ(SavedBytes(source), SavedBytes(read));
        }
    }
}

TEST_F(FieldDomainTest, CopiesAreWholeAndEqualityHoldsBothWays)
{
    // A stream may hold a type twice; a copy keeps it, and so equals it.
    auto twice = Make();
    ASSERT_EQ(S_OK, LoadFrom(twice.get(), Bytes{4, 0, 2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(twice.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), twice.get()));
    // Both hold two types, and each type in 3, 3 is also found in 3, 4. Only the search the other
    // way notices that 4 is missing, so counting and looking in one direction would wrongly call
    // them equal.
    EXPECT_FALSE(Equal(twice.get(), Make({{kDouble, kText}}).get()));
    EXPECT_FALSE(Equal(Make({{kDouble, kText}}).get(), twice.get()));

    // Assign replaces what the target held.
    auto target = Make({{kShort}, {L"old"}, {L"old"}});
    auto source = Make({{kText}, {L"K", L"k"}, {L"x"}});
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_TRUE(Equal(target.get(), source.get()));
    // Unlike loading from a stream, Assign counts as a change and leaves the target to be saved.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(target.get())->IsDirty());
    // Neither order nor case matters for names, but the next check shows that repeats do: "a", "a"
    // and "a", "b" have the same count and still differ.
    EXPECT_TRUE(Equal(Make({{}, {L"a", L"b"}}).get(), Make({{}, {L"B", L"A"}}).get()));
    EXPECT_FALSE(Equal(Make({{}, {L"a", L"a"}}).get(), Make({{}, {L"a", L"b"}}).get()));
    // The same name as a key and as an exclusion means opposite things, so the lists are compared
    // separately.
    EXPECT_FALSE(Equal(Make({{}, {}, {L"a"}}).get(), Make({{}, {L"a"}}).get()));
    auto raster = Make();
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(raster.get())->put_UseRasterFields(VARIANT_TRUE));
    EXPECT_FALSE(Equal(raster.get(), Make().get()));

    ComPtr<IClone> text;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, text));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(target.get())->Assign(text.get()));
}

// A source without the second face gives everything but UseRasterFields,
// which the target keeps; it is never equal. A getter that fails part-way
// through the names leaves the target as it was, types and all.
TEST_F(FieldDomainTest, ACopyFromADomainWithoutTheSecondFaceKeepsUseRasterFields)
{
    auto inner = Make({{kText, kText}, {L"K", L"k"}, {L"x"}});
    ASSERT_EQ(S_OK, inner->SetFilterIndex(VARIANT_TRUE, VARIANT_FALSE));
    auto firstOnly = ComPtr<IClone>::attach(new FirstFaceOnly(inner.get()));
    auto target = Make({{kShort}, {L"old"}, {L"old"}});
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(target.get())->put_UseRasterFields(VARIANT_TRUE));
    // The saved bytes hold both type and name lists and the flags, so one comparison after the
    // failed Assign shows any part of it that was already copied.
    const Bytes before = SavedBytes(target.get());

    auto failing = ComPtr<IClone>::attach(new FirstFaceOnly(inner.get(), 1));
    EXPECT_EQ(E_UNEXPECTED, QueryAs<IClone>(target.get())->Assign(failing.get()));
    EXPECT_EQ(before, SavedBytes(target.get()));

    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(firstOnly.get()));
    // Done after the copy. The target had the flag on and the source could not tell its own, so
    // the two are equal now only if the target kept its flag.
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(inner.get())->put_UseRasterFields(VARIANT_TRUE));
    EXPECT_TRUE(Equal(target.get(), inner.get()));
    EXPECT_TRUE(Equal(inner.get(), target.get()));
    VARIANT_BOOL equal = VARIANT_TRUE;
    // Asked directly rather than through the helper, to show that a source without the second face
    // is a plain "not equal" with S_OK and no failure.
    EXPECT_EQ(S_OK, QueryAs<IClone>(target.get())->IsEqual(firstOnly.get(), &equal));
    EXPECT_FALSE(equal);
}

TEST_F(FieldDomainTest, ValidFieldsAreTheKeysThenTheAcceptedFieldsInOrder)
{
    auto table = Table({{L"OBJECTID", kOID}, {L"Shape", kGeometry}, {L"area", kDouble}, {L"Name", kText}});
    ListFields(table.get(), Table({{L"Value", kLong}}).get());
    ComPtr<IGPValue> input;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, input));

    // Of the table's fields, OBJECTID and Shape fail on type and area is excluded without regard
    // to case. "extra" is in no table and is listed all the same, because key names are offered
    // without being looked up.
    auto domain = Make({{kDouble, kText}, {L"name", L"extra"}, {L"AREA"}});
    ComPtr<IArray> valid;
    ASSERT_EQ(S_OK, domain->GetValidFields(input.get(), valid.put()));
    ASSERT_TRUE(valid);
    // A key that is a real field comes twice: as a key and as itself.
    EXPECT_EQ((Texts{L"name", L"extra", L"Name"}), NamesOf(valid.get()));

    // UseRasterFields lists through the other operation.
    ASSERT_EQ(S_OK, QueryAs<IGPFieldDomain2>(domain.get())->put_UseRasterFields(VARIANT_TRUE));
    ASSERT_EQ(S_OK, domain->GetValidFields(input.get(), valid.put()));
    // The raster listing has just Value, a Long, which the types refuse. The key names do not
    // depend on the listing and remain.
    EXPECT_EQ((Texts{L"name", L"extra"}), NamesOf(valid.get()));

    // No fields: the listing's answer and no array.
    ListFields(nullptr);
    // S_OK does not promise an array, so a caller has to test the pointer before using it.
    EXPECT_EQ(S_OK, Make()->GetValidFields(input.get(), valid.put()));
    EXPECT_FALSE(valid);
    EXPECT_EQ(E_POINTER, Make()->GetValidFields(nullptr, valid.put()));
}

class FieldChoiceListTest : public FieldDomainTest {
protected:
    // With null the array is real but empty, which is a different case from passing no array at
    // all; both are tested.
    static ComPtr<IArray> Dependencies(IUnknown* first)
    {
        ComPtr<IArray> values;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, values));
        if (first) {
            EXPECT_EQ(S_OK, values->Add(first));
        }
        return values;
    }
    static HRESULT Choices(IArray* dependencies, IUnknown* domain, Texts& names)
    {
        auto list = New<GPFieldChoiceList, IGPChoiceList>();
        ComPtr<IGPCodedValueDomain> choices;
        const HRESULT hr = list->GetChoices(dependencies, QueryAs<IGPDomain>(domain).get(), choices.put());
        // The marker keeps "no choices object" apart from an object with an empty list, which
        // would give no names.
        names = choices ? NamesOf(choices.get()) : Texts{L"<none>"};
        return hr;
    }
    // A definition whose display table describes the fields: (name, shown).
    static ComPtr<ICIMDefinition> Definition(const std::vector<std::pair<const wchar_t*, bool>>& described)
    {
        ComPtr<ICIMDisplayTableDefinition> table;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMTableDefinition, table));
        ComPtr<IArray> descriptions;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, descriptions));
        for (const auto& [name, shown] : described) {
            ComPtr<ICIMFieldDescription> description;
            EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMFieldDescription, description));
            EXPECT_EQ(S_OK, description->put_FieldName(BString(name).get()));
            // Visible is set only to hide a field. A shown one relies on a new description being
            // visible by default.
            if (!shown) {
                EXPECT_EQ(S_OK, description->put_Visible(VARIANT_FALSE));
            }
            EXPECT_EQ(S_OK, descriptions->Add(description.get()));
        }
        EXPECT_EQ(S_OK, table->putref_FieldDescriptions(descriptions.get()));
        return table.query<ICIMDefinition>();
    }
};

TEST_F(FieldChoiceListTest, KeysFirstThenTheShownAcceptedFieldsInTheDatasetsOrder)
{
    ListFields(Table({{L"OBJECTID", kOID}, {L"Shape", kGeometry}, {L"area", kDouble}, {L"name", kText}}).get());
    ComPtr<IGPValue> input;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, input));
    Texts names;
    // Without a domain nothing is filtered, so the listing comes back whole and in its own order.
    EXPECT_EQ(S_OK, Choices(Dependencies(input.get()).get(), nullptr, names));
    EXPECT_EQ((Texts{L"OBJECTID", L"Shape", L"area", L"name"}), names);
    EXPECT_EQ(S_OK, Choices(Dependencies(input.get()).get(), Make({{kDouble}, {L"Key"}}).get(), names));
    EXPECT_EQ((Texts{L"Key", L"area"}), names);

    // A layer's or a table view's display definition hides fields; one it
    // does not describe is shown; the last description of a name decides.
    const auto definition = Definition({{L"SHAPE", false}, {L"area", false}, {L"AREA", true}, {L"name", false}});
    auto layer = ComPtr<LayerValue>::attach(new LayerValue(definition.get()));
    EXPECT_EQ(S_OK, Choices(Dependencies(layer.query<IGPValue>().get()).get(), nullptr, names));
    EXPECT_EQ((Texts{L"OBJECTID", L"area"}), names);
    // The same definition given through a table view must hide the same fields, although it is
    // reached by another interface than the layer's.
    auto view = New<kavo::GPTableView, IGPTableView>();
    EXPECT_EQ(S_OK, view->put_NameString(BString(L"view").get()));
    EXPECT_EQ(S_OK, view->putref_TableDefinition(definition.get()));
    EXPECT_EQ(S_OK, Choices(Dependencies(view.query<IGPValue>().get()).get(), nullptr, names));
    EXPECT_EQ((Texts{L"OBJECTID", L"area"}), names);

    // Nothing accepted: the listing's answer and no choices.
    EXPECT_EQ(S_OK, Choices(Dependencies(input.get()).get(), Make({{kDate}}).get(), names));
    EXPECT_EQ((Texts{L"<none>"}), names);
}

TEST_F(FieldChoiceListTest, WithoutADependencyValueThereAreNoChoices)
{
    Texts names;
    // S_FALSE marks a question that could not be asked yet, in contrast to S_OK without choices
    // when a listing was made and nothing in it was accepted.
    EXPECT_EQ(S_FALSE, Choices(Dependencies(nullptr).get(), nullptr, names));
    EXPECT_EQ((Texts{L"<none>"}), names);
    EXPECT_EQ(S_FALSE, Choices(nullptr, nullptr, names));
    // A dependency that is no value.
    ComPtr<IArray> notAValue;
    // An array object serves as the dependency because it is a proper object but no IGPValue.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, notAValue));
    EXPECT_EQ(S_FALSE, Choices(Dependencies(notAValue.get()).get(), nullptr, names));
    auto list = New<GPFieldChoiceList, IGPChoiceList>();
    EXPECT_EQ(E_POINTER, list->GetChoices(nullptr, nullptr, nullptr));
}

TEST_F(FieldChoiceListTest, KeepsNoStateAndEqualsEveryChoiceList)
{
    auto list = New<GPFieldChoiceList, IGPChoiceList>();
    // The stream is just the 2-byte version, so there is nothing in it to restore, but a version
    // above 1 is still refused.
    EXPECT_EQ((Bytes{1, 0}), SavedBytes(list.get()));
    EXPECT_EQ(S_OK, LoadFrom(list.get(), Bytes{1, 0}));
    EXPECT_EQ(E_FAIL, LoadFrom(list.get(), Bytes{2, 0}));
    const std::wstring xml = XmlOf(list.get(), L"ChoiceList");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPFieldChoiceList"));
    EXPECT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), list.get()));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(list.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), list.get()));
    // The other object is a field domain and no choice list, and it still compares equal. Do not
    // use this equality to tell what kind of object something is.
    EXPECT_TRUE(Equal(list.get(), Make().get()));
    VARIANT_BOOL identical = VARIANT_TRUE;
    // Equal and identical part ways here: the clone is equal but a separate object.
    ASSERT_EQ(S_OK, copy->IsIdentical(QueryAs<IClone>(list.get()).get(), &identical));
    EXPECT_FALSE(identical);
    EXPECT_EQ(E_POINTER, copy->Assign(nullptr));
    EXPECT_EQ(E_POINTER, copy->IsEqual(nullptr, &identical));
}

} // namespace

namespace {

using namespace kavo::testing;

// A GeoPackage table written with GDAL: an object id, a polygon shape and an
// integer, a real, a text and a date field; its fields as the data access
// stand-in opens them.
class GeoPackageFieldsTest : public FieldChoiceListTest {
protected:
    // The ASSERT checks matter because a fatal failure here makes GoogleTest skip the test body,
    // which could not work without fields_. TearDown still runs and removes the folder.
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time from writing to
        // the same file.
        folder_ = std::filesystem::temp_directory_path() /
                  ("veltraxis-fields-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        const std::string path = (folder_ / "parcels.gpkg").string();
        GDALAllRegister();
        // No size, no bands and an unknown pixel type are how GDAL is asked for a dataset that
        // holds vector layers only.
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        ASSERT_NE(nullptr, dataset);
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "parcels", nullptr, wkbPolygon, nullptr);
        ASSERT_NE(nullptr, layer);
        const std::pair<const char*, OGRFieldType> columns[] = {
            {"lot_no", OFTInteger}, {"area", OFTReal}, {"owner", OFTString}, {"surveyed", OFTDateTime}};
        for (const auto& [name, type] : columns) {
            OGRFieldDefnH field = OGR_Fld_Create(name, type);
            ASSERT_EQ(OGRERR_NONE, OGR_L_CreateField(layer, field, TRUE));
            // The layer keeps its own copy of the definition, so this one has to be freed here.
            OGR_Fld_Destroy(field);
        }
        // Closing writes the table out to the file and frees the dataset. The workspace opens the
        // same path next, so this has to come first.
        GDALClose(dataset);

        ComPtr<IWorkspaceFactory> factory;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, factory->OpenFromFile(BString(std::filesystem::path(path).wstring()).get(), 0,
                                              workspace.put()));
        ComPtr<ITable> table;
        ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"parcels").get(), table.put()));
        ASSERT_EQ(S_OK, table->get_Fields(fields_.put()));
        // From here on a listing for any value gives the real table's fields, so the tests can
        // pass an unrelated string or layer as input.
        ListFields(fields_.get());
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn into a test failure.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    ComPtr<IField> FieldNamed(const wchar_t* name)
    {
        LONG index = -1;
        EXPECT_EQ(S_OK, fields_->FindField(BString(name).get(), &index));
        ComPtr<IField> field;
        EXPECT_EQ(S_OK, fields_->get_Field(index, field.put()));
        return field;
    }
    Texts TableOrder()
    {
        Texts names;
        LONG count = 0;
        EXPECT_EQ(S_OK, fields_->get_FieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            EXPECT_EQ(S_OK, fields_->get_Field(i, field.put()));
            names.push_back(TextOf(field.get(), &IField::get_Name));
        }
        return names;
    }

    std::filesystem::path folder_;
    ComPtr<IFields> fields_;
};

TEST_F(GeoPackageFieldsTest, TheTablesFieldsAreCheckedByTypeAndName)
{
    // fid and geom were not created above: they are the names the GeoPackage driver gives by
    // default to the id and the shape column. ASSERT is used because the cases below depend on
    // these names.
    ASSERT_EQ((Texts{L"fid", L"geom", L"lot_no", L"area", L"owner", L"surveyed"}), TableOrder());
    const struct {
        Domain domain;
        const wchar_t* field;
        LONG code;
        const wchar_t* argument;
    } cases[] = {
        {{{kDouble, kText}}, L"lot_no", 3911, L"Double | Text"},
        {{{kDouble, kText}}, L"area", 0, L""},
        {{{kDate}}, L"surveyed", 0, L""},
        {{{kOID}}, L"fid", 0, L""},
        {{{kLong}}, L"geom", 3911, L"Long"},
        {{{}, {}, {L"GEOM", L"fid"}}, L"geom", 3913, L"GEOM | fid"},
        {{{kDouble}, {L"owner"}, {L"OWNER"}}, L"owner", 0, L""},
    };
    for (const auto& c : cases) {
        LONG code = 0;
        std::wstring text;
        // The expected status follows from the code: 0 goes with S_OK, any other with S_FALSE.
        EXPECT_EQ(c.code ? S_FALSE : S_OK, Check(Make(c.domain).get(), FieldNamed(c.field).get(), code, text))
            << c.field;
        EXPECT_EQ(c.code, code) << c.field;
        // For accepted fields the argument is empty, and an empty string is found in any text, so
        // this needs no condition.
        EXPECT_NE(std::wstring::npos, text.find(c.argument)) << text;
    }
    // The table itself is no field.
    ComPtr<IDataElement> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFile, file));
    ASSERT_EQ(S_OK, file->put_CatalogPath(BString((folder_ / "parcels.gpkg").wstring()).get()));
    LONG code = 0;
    std::wstring text;
    EXPECT_EQ(S_FALSE, Check(Make({{kDouble}}).get(), file.get(), code, text));
    EXPECT_EQ(kavo::kNotAFieldMessage, code);
}

TEST_F(GeoPackageFieldsTest, OffersTheKeysThenTheShownAcceptedFieldsOfTheTable)
{
    ComPtr<IGPValue> input;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, input));
    // lot_no, fid and geom fail on type and area is excluded. owner is accepted by its key name,
    // so it is listed once as a key and once as the table's own field.
    auto domain = Make({{kDouble, kText}, {L"extra", L"owner"}, {L"area"}});
    ComPtr<IArray> valid;
    ASSERT_EQ(S_OK, domain->GetValidFields(input.get(), valid.put()));
    ASSERT_TRUE(valid);
    EXPECT_EQ((Texts{L"extra", L"owner", L"owner"}), NamesOf(valid.get()));

    // A layer whose display definition hides the text field.
    const auto definition = Definition({{L"OWNER", false}, {L"lot_no", true}});
    auto layer = ComPtr<LayerValue>::attach(new LayerValue(definition.get()));
    Texts names;
    EXPECT_EQ(S_OK, Choices(Dependencies(layer.query<IGPValue>().get()).get(), nullptr, names));
    EXPECT_EQ((Texts{L"fid", L"geom", L"lot_no", L"area", L"surveyed"}), names);
    // Both filters apply at once: owner has an accepted type but is hidden, and lot_no is shown
    // but is a Long. The key "extra" needs neither to pass.
    EXPECT_EQ(S_OK, Choices(Dependencies(layer.query<IGPValue>().get()).get(),
                            Make({{kDouble, kText, kDate}, {L"extra"}}).get(), names));
    EXPECT_EQ((Texts{L"extra", L"area", L"surveyed"}), names);
    // The domain has two key names that need no table, yet without a dependency value not even
    // these are offered.
    EXPECT_EQ(S_FALSE, Choices(Dependencies(nullptr).get(), domain.get(), names));
}

} // namespace
