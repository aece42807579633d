/*
 * Keeps an ordered list of codes, each a name with a value, and tests values for membership in it.
 * Three members describe the same codes and must change together: codes_ owns the entries and
 * their order, index_ finds them by name, and matches_ answers whether an equal value is held.
 * Append, DeleteCode and RemoveAll keep them in step, and the stream, XML, text and copy
 * operations build the list through these. CheckValue unpacks and resolves a value before it asks
 * matches_, and lists the allowed entries when it refuses. A small property class carries one code
 * at a time through the XML form.
 */
#include "domains/GPCodedValueDomain.h"

#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/FenwaCore.h"
#include "toolrunner/GPValueResolver.h"
#include "values/GPString.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPParseString.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/UnitInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <mutex>

namespace kavo {
namespace {

// The stream versions by document version: the newer line's documents take
// version 2 from its twenty-first version on, the older line's version 1.
constexpr SaveVersionEntry kNewerLineVersions[21] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                      1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
constexpr SaveVersionEntry kOlderLineVersions[1] = {1};
constexpr SHORT kNewestVersion = 2;

constexpr wchar_t kClassName[] = L"GPCodedValueDomain";
constexpr wchar_t kPropertyClassName[] = L"GPCodedValueDomainProperty";
constexpr wchar_t kArrayElement[] = L"GPDomainPropertiesArray";
constexpr wchar_t kArrayType[] = L"ArrayOfGPCodedValueDomainProperty";
constexpr wchar_t kSkipElement[] = L"SkipMemberOfTest";
constexpr wchar_t kEntrySeparator[] = L" | ";

// Folds A to Z alone, so the result does not depend on the locale; accented letters keep their
// case and compare as different.
wchar_t LowerAscii(wchar_t c) noexcept { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// -1: not yet found out; 0 or 1 afterwards.
std::atomic<int> g_decimalComma{-1};

HRESULT TextOf(IGPValue* value, BString& text)
{
    text.reset();
    return value ? value->GetAsText(text.put()) : E_POINTER;
}

} // namespace

// Orders by the folded characters and, when one name begins the other, puts the shorter first:
// "ROAD" and "road" give 0, "Road" and "roads" give -1.
int CompareNamesNoCase(std::wstring_view a, std::wstring_view b) noexcept
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t ca = LowerAscii(a[i]);
        const wchar_t cb = LowerAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Changes a name only when all of it is a plain decimal number with digits at both ends: "-1.5"
// becomes "-1,5", while "1.2.3", "5.", ".5" and "1.5 m" stay as they are. The point is replaced
// only after the whole name has been scanned, so a name that fails late is not half changed.
void ApplyDecimalPointRule(std::wstring& name, bool decimalComma)
{
    if (!decimalComma)
        return;
    std::size_t point = std::wstring::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (c == L'-' && i == 0)
            continue;
        if (c == L'.') {
            if (point != std::wstring::npos)
                return;
            point = i;
            continue;
        }
        if (c < L'0' || c > L'9')
            return;
    }
    if (point == std::wstring::npos || point == 0 || point + 1 == name.size())
        return;
    name[point] = L',';
}

bool DecimalPointIsComma() noexcept
{
    static std::once_flag once;
    // The C locale is asked once per process; a later setlocale does not change the answer, so
    // names are stored by one rule throughout.
    std::call_once(once, [] {
        int expected = -1;
        const std::lconv* conventions = std::localeconv();
        const bool comma = conventions && conventions->decimal_point &&
                           conventions->decimal_point[0] == ',' && conventions->decimal_point[1] == '\0';
        g_decimalComma.compare_exchange_strong(expected, comma ? 1 : 0);
    });
    return g_decimalComma.load() == 1;
}

void SetDecimalPointIsCommaForTests(bool comma) noexcept
{
    // Runs the detection first, so that the value stored next is not followed by a first look at
    // the locale.
    DecimalPointIsComma();
    g_decimalComma.store(comma ? 1 : 0);
}

// ---------------------------------------------------------------------------
// GPCodedValueDomain

GPCodedValueDomain::GPCodedValueDomain(IUnknown* outer) : Domain(outer, CLSID_GPCodedValueDomain) {}

void GPCodedValueDomain::Append(std::wstring name, IGPValue* value)
{
    // Room grows geometrically: reserving one more each time would copy the
    // whole list on every append.
    if (codes_.size() == codes_.capacity())
        codes_.reserve(std::max<std::size_t>(8, codes_.size() * 2));
    // The index key is a view into the entry's own name. The entry lives in its own heap block, so
    // the view stays valid when codes_ moves its pointers to a larger block; the name must not
    // change while the entry is indexed.
    auto code = std::make_unique<Code>(Code{std::move(name), ComPtr<IGPValue>(value), CodeMatchIndex::KeysOf(value)});
    const Code* entry = code.get();
    const auto node = index_.emplace(std::wstring_view(entry->name), entry);
    // If the match keys cannot be added, the index node has to go before the exception leaves,
    // because the entry it points to is freed on the way out.
    try {
        matches_.Add(entry->keys);
    } catch (...) {
        index_.erase(node);
        throw;
    }
    // The room is there, so the last step cannot fail.
    codes_.push_back(std::move(code));
}

void GPCodedValueDomain::RemoveAll() noexcept
{
    // The index is emptied before codes_, since its keys view names that the codes own.
    matches_.Clear();
    index_.clear();
    codes_.clear();
}

// Returns the position of the first code whose value equals the given one, or -1, which also
// stands for a null value and for one without IClone. Each candidate's own IsEqual decides; a
// candidate that has no IClone matches only if it is the very same object. This is a walk through
// the whole list, unlike the keyed test in CheckValue.
int GPCodedValueDomain::FindCodeIndex(IGPValue* value) const
{
    if (!value)
        return -1;
    ComPtr<IClone> wanted = QueryAs<IClone>(value);
    if (!wanted)
        return -1;
    for (std::size_t i = 0; i < codes_.size(); ++i) {
        IGPValue* candidate = codes_[i]->value.get();
        if (ComPtr<IClone> clone = QueryAs<IClone>(candidate)) {
            VARIANT_BOOL equal = VARIANT_FALSE;
            if (SUCCEEDED(clone->IsEqual(wanted.get(), &equal)) && equal)
                return static_cast<int>(i);
        } else if (IsSameObject(candidate, value)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

HRESULT GPCodedValueDomain::get_CodeCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(codes_.size());
    return S_OK;
}

HRESULT GPCodedValueDomain::get_Name(LONG index, BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= codes_.size());
    const std::wstring& text = codes_[static_cast<std::size_t>(index)]->name;
    // An empty name succeeds without a string being copied out.
    if (text.empty())
        return S_OK;
    return CopyToBstr(text, name);
}

HRESULT GPCodedValueDomain::get_Value(LONG index, IGPValue** value)
{
    RETURN_IF_NULL_OUT(value);
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= codes_.size());
    return codes_[static_cast<std::size_t>(index)]->value.copy_to(value);
}

HRESULT GPCodedValueDomain::FindValueByName(BSTR name, IGPValue** value)
{
    RETURN_HR_IF(E_POINTER, !name || !value);
    // lower_bound gives the first name that does not sort before the wanted one, which may be
    // another name: with "Lake" and "River" held, "Pond" lands on "River". The comparison turns
    // that into S_FALSE, and *value is not written then, so callers must test for S_OK.
    const auto found = index_.lower_bound(BstrView(name));
    if (found == index_.end() || CompareNamesNoCase(found->first, BstrView(name)) != 0)
        return S_FALSE;
    return found->second->value.copy_to(value);
}

// Adds a code at the end without looking for an equal value or name already held. The decimal rule
// is applied to the name before it is stored, so with a decimal comma "2.5" is kept as "2,5".
// Whatever is thrown becomes E_FAIL, and the changed flag is set only once the code is in the
// list.
HRESULT GPCodedValueDomain::AddCode(IGPValue* value, BSTR name)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    try {
        std::wstring stored(BstrView(name));
        if (!stored.empty())
            ApplyDecimalPointRule(stored, DecimalPointIsComma());
        Append(std::move(stored), value);
    } catch (...) {
        return E_FAIL;
    }
    SetChanged();
    return S_OK;
}

HRESULT GPCodedValueDomain::AddStringCode(BSTR code, BSTR name)
{
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPString, value));
    RETURN_HR_IF_NULL(E_FAIL, value);
    ComPtr<IGPMessage> message;
    RETURN_IF_FAILED(value->SetAsText(code, message.put()));
    return AddCode(value.get(), name);
}

HRESULT GPCodedValueDomain::DeleteCode(IGPValue* value)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    // Where several codes have equal values, the first one goes and the others stay.
    const int found = FindCodeIndex(value);
    RETURN_HR_IF(E_FAIL, found < 0);
    const Code* entry = codes_[static_cast<std::size_t>(found)].get();
    // Names may repeat, so the node is picked by its entry pointer; erasing by name would also
    // take the nodes of other codes.
    auto [first, last] = index_.equal_range(std::wstring_view(entry->name));
    for (auto node = first; node != last; ++node)
        if (node->second == entry) {
            index_.erase(node);
            break;
        }
    // Index and match keys are taken out while the entry still exists, because the erase below
    // frees the name and keys they refer to.
    matches_.Remove(entry->keys);
    codes_.erase(codes_.begin() + found);
    SetChanged();
    return S_OK;
}

// Drops the codes only; the skip flag keeps its value.
HRESULT GPCodedValueDomain::Empty()
{
    RemoveAll();
    SetChanged();
    return S_OK;
}

HRESULT GPCodedValueDomain::SetCodesFromText(BSTR codes, BSTR names, IGPDataType* type)
{
    return Boundary([&] {
        BString comma(L",");
        return SetCodesFromDelimitedText(codes, names, comma.get(), type);
    });
}

// A value that is not held, null included, gives an empty string and S_FALSE, so the caller gets a
// string in both cases.
HRESULT GPCodedValueDomain::FindNameByValue(IGPValue* value, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    const int found = FindCodeIndex(value);
    if (found < 0) {
        RETURN_IF_FAILED(CopyToBstr(L"", name));
        return S_FALSE;
    }
    return CopyToBstr(codes_[static_cast<std::size_t>(found)]->name, name);
}

HRESULT GPCodedValueDomain::get_SkipMemberOfTest(VARIANT_BOOL* skip)
{
    RETURN_IF_NULL_OUT(skip);
    *skip = skipMemberOfTest_;
    return S_OK;
}

HRESULT GPCodedValueDomain::put_SkipMemberOfTest(VARIANT_BOOL skip)
{
    skipMemberOfTest_ = skip;
    SetChanged();
    return S_OK;
}

// Pairs the two texts field by field: codes "1,2" with names "A,B" give 1 named A and 2 named B. A
// null type means string values. The helpers and the type are created before the old codes are
// dropped, so a failure to create them leaves the list alone; a failure after that leaves it empty
// or partly filled.
HRESULT GPCodedValueDomain::SetCodesFromDelimitedText(BSTR codes, BSTR names, BSTR separator, IGPDataType* type)
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPParseString> nameTokens;
        ComPtr<IGPParseString> codeTokens;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPParseString, nameTokens)) || !nameTokens);
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPParseString, codeTokens)) || !codeTokens);
        ComPtr<IGPDataType> valueType(type);
        if (!valueType)
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPStringType, valueType)) || !valueType);

        Empty();
        RETURN_IF_FAILED(nameTokens->SetString(names, separator));
        RETURN_IF_FAILED(codeTokens->SetString(codes, separator));
        BString name;
        BString code;
        nameTokens->NextField(name.put());
        HRESULT last = codeTokens->NextField(code.put());
        // The first empty field on either side ends the pairing, so surplus codes or names add
        // nothing, and an empty field in the middle cuts off all that follow it.
        while (!name.empty() && !code.empty()) {
            ComPtr<IGPValue> value;
            RETURN_IF_FAILED(valueType->CreateValue(code.get(), value.put()));
            AddCode(value.get(), name.get());
            nameTokens->NextField(name.put());
            last = codeTokens->NextField(code.put());
        }
        // The status is that of the last read from the codes text.
        return last;
    });
}

// Second chance for a value with no equal code: it may still match by its truth value, its text or
// its unit. A boolean that does not match goes on to the tests below.
bool GPCodedValueDomain::MatchesByKind(IGPValue* value) const
{
    if (auto boolean = QueryAs<IGPBoolean>(value)) {
        VARIANT_BOOL wanted = VARIANT_FALSE;
        if (SUCCEEDED(boolean->get_Value(&wanted)) && matches_.HasBooleanCode(wanted != 0))
            return true;
    }
    if (QueryAs<IGPDouble>(value)) {
        BString text;
        if (SUCCEEDED(TextOf(value, text)) && matches_.HasCodeText(text.view()))
            return true;
    }
    // Only the unit of a quantity counts, whatever its number: "10 Square Meters" is cut at the
    // first blank and "Square Meters" is looked for among the code texts. A text without a blank
    // matches nothing.
    if (QueryAs<IGPLinearUnit>(value) || QueryAs<IGPArealUnit>(value) || QueryAs<IGPTimeUnit>(value)) {
        BString text;
        if (FAILED(TextOf(value, text)))
            return false;
        const std::size_t blank = text.view().find(L' ');
        return blank != std::wstring_view::npos && matches_.HasCodeText(text.view().substr(blank + 1));
    }
    return false;
}

std::wstring GPCodedValueDomain::AllowedEntries() const
{
    // Names are shown where the application runs as the newer product line
    // and neither data element option of the thread's utilities says
    // otherwise; else string codes show their own text.
    bool namesInForce = FenwaCore::IsRunningInVyn();
    if (namesInForce) {
        ComPtr<IGPUtilitiesImpl> utilities;
        if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, utilities)) && utilities) {
            VARIANT_BOOL optionA = VARIANT_FALSE;
            VARIANT_BOOL optionB = VARIANT_FALSE;
            if ((SUCCEEDED(utilities->get_DataElementOptionA(&optionA)) && optionA) ||
                (SUCCEEDED(utilities->get_DataElementOptionB(&optionB)) && optionB))
                namesInForce = false;
        }
    }
    std::wstring entries;
    for (std::size_t i = 0; i < codes_.size(); ++i) {
        if (i > 0)
            entries += kEntrySeparator;
        const Code& code = *codes_[i];
        // With a code "R" named "River" the entry is "R" here and "River" when names are in force.
        // Values that are not strings, or whose text cannot be read, are shown by name either way.
        if (!namesInForce)
            if (auto text = QueryAs<IGPString>(code.value.get())) {
                BString stringValue;
                if (SUCCEEDED(text->get_Value(stringValue.put()))) {
                    entries += stringValue.view();
                    continue;
                }
            }
        entries += code.name;
    }
    return entries;
}

HRESULT GPCodedValueDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        // Until the value is accepted the message holds the plain error.
        RETURN_IF_FAILED(code->SetCode(GPMessageTypeError, kNotACodeMessage));

        ComPtr<IGPValue> tested;
        RETURN_IF_FAILED(UnpackValue(value, tested.put()));
        ComPtr<IGPValueExpressionHelper> resolver;
        // Resolving is optional: without a resolver, or when it fails, the unpacked value is
        // tested as it is.
        if (tested && SUCCEEDED(OxCreateInstance(CLSID_GPValueResolver, resolver)) && resolver) {
            ComPtr<IGPValue> resolved;
            if (SUCCEEDED(resolver->ResolveValue(tested.get(), nullptr, resolved.put())) && resolved &&
                !IsSameObject(resolved.get(), tested.get()))
                tested = resolved;
        }
        // Equality goes through IClone, so a value without it cannot be compared; it is refused
        // with the plain error set above.
        if (!tested || !QueryAs<IClone>(tested.get()))
            return S_FALSE;

        // A domain without codes accepts whatever gets this far, and so does one with the skip
        // flag set. The match by kind comes last and runs only if no equal code was found.
        const bool accepted = codes_.empty() || skipMemberOfTest_ || matches_.HasEqualCode(tested.get()) ||
                              MatchesByKind(value);
        if (accepted)
            return AcceptValue(*message);
        // The list of allowed entries is put together only for a refusal, as it can need a
        // utilities object and visits the whole list.
        return RejectValue(code.get(), kNotACodeMessage, AllowedEntries());
    });
}

// Writes the version, the count and all names, then the count again and all values, then the skip
// flag from version 2 on. Load depends on exactly this order.
HRESULT GPCodedValueDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = DomainSaveVersion(stream, kNewerLineVersions, kOlderLineVersions);
    if (version < 0)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        const LONG count = static_cast<LONG>(codes_.size());
        RETURN_IF_FAILED(WriteStreamVersion(stream, version));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, count));
        for (const auto& code : codes_)
            RETURN_FAIL_IF_FAILED(String(code->name).Write(stream));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, count));
        for (const auto& code : codes_)
            RETURN_FAIL_IF_FAILED(SaveObject(stream, code->value.get(), clearDirty));
        // The flag is stored in its canonical form, -1 or 0.
        const SHORT skip = skipMemberOfTest_ ? VARIANT_TRUE : VARIANT_FALSE;
        // Version 1 has no place for the flag, so Load sets it to false for such a stream.
        if (version >= 2)
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, skip));
        // Reached only when everything has been written, so a failed save does not count as saved.
        Saved(clearDirty);
        return S_OK;
    });
}

// Reads what Save writes. All names come before the first value, so they are held aside and joined
// to the values by position.
HRESULT GPCodedValueDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return Boundary([&]() -> HRESULT {
        SHORT version = 0;
        RETURN_IF_FAILED(ReadStreamVersion(stream, kNewestVersion, version));
        LONG nameCount = 0;
        RETURN_IF_FAILED(OxStreamReadCount(stream, nameCount, kOxStreamLeastTextBytes));
        // Version and name count have been read by now, so a stream refused for either leaves the
        // old codes in place.
        Empty();
        // The counts come from the stream: nothing is reserved by them, and
        // a read past the end ends the load.
        std::vector<String> names;
        for (LONG i = 0; i < nameCount; ++i) {
            String name;
            RETURN_FAIL_IF_FAILED(name.Read(stream));
            names.push_back(std::move(name));
        }
        LONG valueCount = 0;
        RETURN_IF_FAILED(OxStreamReadCount(stream, valueCount, kOxStreamLeastObjectBytes));
        for (LONG i = 0; i < valueCount; ++i) {
            ComPtr<IGPValue> value;
            // A value that cannot be loaded empties the list, so that no part of it passes for the
            // whole.
            if (FAILED(LoadObject(stream, value))) {
                Empty();
                return E_FAIL;
            }
            // Values beyond the names are read but not added: with two names and three values, the
            // third object is still consumed, so that the flag after it is read from the right
            // place.
            if (static_cast<std::size_t>(i) < names.size()) {
                BString name(names[static_cast<std::size_t>(i)].view());
                AddCode(value.get(), name.get());
            }
        }
        if (version >= 2) {
            SHORT skip = VARIANT_FALSE;
            if (FAILED(OxStreamRead(stream, skip))) {
                Empty();
                return E_FAIL;
            }
            skipMemberOfTest_ = skip;
        } else {
            skipMemberOfTest_ = VARIANT_FALSE;
        }
        return S_OK;
    });
}

HRESULT GPCodedValueDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, kClassName));
    // With no codes the XML holds the type alone.
    if (codes_.empty())
        return S_OK;
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> array;
        RETURN_IF_FAILED(NewXmlItemArray(kPropertyClassName, array));
        // Each code travels as a property object of its own, with name and value together, so the
        // XML form needs no pairing by position.
        for (const auto& code : codes_) {
            ComPtr<IGPCodedValueDomainProperty> property;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPCodedValueDomainProperty, property)) || !property);
            BString name(code->name);
            property->put_Name(name.get());
            property->putref_Value(code->value.get());
            RETURN_IF_FAILED(array->Add(property.get()));
        }
        // A code that cannot be written would be lost on reading: report it.
        RETURN_IF_FAILED(XmlWriteObject(data, kArrayElement, array.get()));
        data->AddBoolean(BString(kSkipElement).get(), skipMemberOfTest_);
        return S_OK;
    });
}

HRESULT GPCodedValueDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    return Boundary([&]() -> HRESULT {
        Empty();
        ComPtr<IArray> array;
        // A success other than S_OK ends the load with an empty list; a failure is reported as
        // E_FAIL whatever its status was.
        if (const HRESULT found = XmlReadArray(data, kArrayElement, kArrayType, array); found != S_OK)
            return FAILED(found) ? E_FAIL : S_OK;
        const auto addCode = [&](IGPCodedValueDomainProperty* property) {
            ComPtr<IGPValue> value;
            BString name;
            property->get_Value(value.put());
            property->get_Name(name.put());
            AddCode(value.get(), name.get());
            return S_OK;
        };
        RETURN_IF_FAILED(ForEachArrayItem<IGPCodedValueDomainProperty>(array.get(), addCode));
        VARIANT_BOOL skip = VARIANT_FALSE;
        // The flag is optional in the XML: if it cannot be read it counts as false, and the load
        // still succeeds.
        if (XmlReadBool(data, kSkipElement, skip) != S_OK)
            skip = VARIANT_FALSE;
        skipMemberOfTest_ = skip;
        return S_OK;
    });
}

// Copies by cloning each value, so the two domains do not share value objects. Values without
// IClone are passed over. A failed read or clone returns before anything here is changed.
HRESULT GPCodedValueDomain::Assign(IClone* source)
{
    ComPtr<IGPCodedValueDomain> other;
    RETURN_IF_FAILED(AssignSource(source, other));
    return Boundary([&]() -> HRESULT {
        // The copy is built aside first, so that a domain assigned from
        // itself keeps its codes.
        std::vector<std::pair<std::wstring, ComPtr<IGPValue>>> copies;
        LONG count = 0;
        RETURN_IF_FAILED(other->get_CodeCount(&count));
        for (LONG i = 0; i < count; ++i) {
            BString name;
            ComPtr<IGPValue> value;
            RETURN_IF_FAILED(other->get_Name(i, name.put()));
            RETURN_IF_FAILED(other->get_Value(i, value.put()));
            auto clone = QueryAs<IClone>(value.get());
            if (!clone)
                continue;
            // A code that cannot be copied fails the whole copy, so that
            // nothing is lost while the answer says success.
            ComPtr<IClone> copy;
            RETURN_IF_FAILED(clone->Clone(copy.put()));
            auto copied = QueryAs<IGPValue>(copy.get());
            if (!copied)
                continue;
            copies.emplace_back(name.str(), copied);
        }
        // Starts from this domain's own flag, which therefore stays when the source does not offer
        // the interface that has it.
        VARIANT_BOOL skip = skipMemberOfTest_;
        if (auto impl = QueryAs<IGPCodedValueDomainImpl>(other.get()))
            impl->get_SkipMemberOfTest(&skip);
        // Names go in through Append and not AddCode, so they are taken as the source gives them,
        // without the decimal rule.
        RemoveAll();
        for (auto& [name, value] : copies)
            Append(std::move(name), value.get());
        skipMemberOfTest_ = skip;
        SetChanged();
        return S_OK;
    });
}

// Compares the number of codes, then the values position by position, so the same values in
// another order are not equal; a name need only be present in the index. Each early S_OK leaves
// *equal as EqualitySource set it.
HRESULT GPCodedValueDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    ComPtr<IGPCodedValueDomain> domain;
    // Without a domain to compare with, the answer is already settled and its status is passed on.
    if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
        return hr;
    if (IsSameObject(other, ControllingUnknown())) {
        *equal = VARIANT_TRUE;
        return S_OK;
    }
    LONG count = 0;
    if (FAILED(domain->get_CodeCount(&count)) || count != static_cast<LONG>(codes_.size()))
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        BString name;
        ComPtr<IGPValue> value;
        if (FAILED(domain->get_Name(i, name.put())) || FAILED(domain->get_Value(i, value.put())))
            return S_OK;
        if (index_.find(name.view()) == index_.end())
            return S_OK;
        auto clone = QueryAs<IClone>(value.get());
        auto mine = QueryAs<IClone>(codes_[static_cast<std::size_t>(i)]->value.get());
        VARIANT_BOOL same = VARIANT_FALSE;
        if (!clone || !mine || FAILED(clone->IsEqual(mine.get(), &same)) || !same)
            return S_OK;
    }
    if (auto impl = QueryAs<IGPCodedValueDomainImpl>(other)) {
        // The flags are compared as true or false, so -1 and 1 count as the same.
        VARIANT_BOOL skip = VARIANT_FALSE;
        if (FAILED(impl->get_SkipMemberOfTest(&skip)) || (skip != 0) != (skipMemberOfTest_ != 0))
            return S_OK;
    }
    *equal = VARIANT_TRUE;
    return S_OK;
}

// ---------------------------------------------------------------------------
// GPCodedValueDomainProperty

HRESULT GPCodedValueDomainProperty::get_Name(BSTR* name) { return name_.CopyTo(name); }

HRESULT GPCodedValueDomainProperty::put_Name(BSTR name)
{
    return Boundary([&] {
        name_ = String::FromBSTR(name);
        return S_OK;
    });
}

// An unset value is not an error: the caller gets S_OK and a null pointer, and also when the held
// object does not give out IGPValue.
HRESULT GPCodedValueDomainProperty::get_Value(IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    if (!value_)
        return S_OK;
    if (FAILED(QueryTo<IGPValue>(value_, value)))
        *value = nullptr;
    return S_OK;
}

HRESULT GPCodedValueDomainProperty::putref_Value(IGPValue* value)
{
    if (value && value_ && IsSameObject(value, value_.get()))
        return S_OK;
    // The object is held by its IUnknown, which get_Value queries back to IGPValue; null clears
    // the member.
    value_ = value ? QueryAs<IUnknown>(value) : nullptr;
    return S_OK;
}

HRESULT GPCodedValueDomainProperty::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    RETURN_IF_FAILED(SetXmlType(data, kPropertyClassName, c_xml_ns_kavo));
    return Boundary([&] {
        XmlWriteString(data, L"Name", name_);
        return XmlWriteObject(data, L"Value", value_.get());
    });
}

// Reads name and value into locals first, so a failed read leaves the property as it was.
HRESULT GPCodedValueDomainProperty::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    String name;
    RETURN_IF_FAILED(XmlReadString(data, L"Name", name));
    ComPtr<IUnknown> read;
    // Only S_OK will do here, so a success status such as S_FALSE also fails the load.
    RETURN_HR_IF(E_FAIL, XmlReadObject(data, L"Value", L"GPValue", read) != S_OK);
    name_ = std::move(name);
    value_.reset();
    // An object that is not an IGPValue is dropped, which leaves the value unset while the load
    // succeeds.
    if (read)
        if (auto value = QueryAs<IGPValue>(read.get()))
            value_ = QueryAs<IUnknown>(value.get());
    return S_OK;
}

} // namespace kavo
