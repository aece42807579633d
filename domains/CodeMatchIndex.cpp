/*
 * Answers membership questions about a domain's codes by lookup instead of asking each code in
 * turn. KeysOf reads a code into a Keys record, Add files that record by equality key, text and
 * boolean state, and the questions look up the same kinds of key. Codes that could not be keyed
 * wait in others_ and are asked one by one when the lookups find nothing. The text sets point into
 * the caller's records, so a record must keep its address from Add until Remove or Clear.
 */
#include "domains/CodeMatchIndex.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "veltraxis/ValueInterfaces.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kavo {
namespace {

using Kind = CodeMatchIndex::Keys::Kind;

// The number classes: what each one's IsEqual reads of the other value.
enum NumberClass : unsigned char { kNoNumber = 0, kDouble = 1, kLong = 2, kBoolean = 3 };
constexpr NumberClass kNumberClasses[] = {kDouble, kLong, kBoolean};

// The library's scalar value classes whose comparison the index mirrors.
struct KeyedClass {
    const CLSID* clsid;
    Kind kind;
    NumberClass numberClass;
};
// A class listed here is no longer asked for equality itself, so ReadEmpty together with
// ReadEqualText or ReadNumber must read exactly what its IsEqual compares.
constexpr KeyedClass kKeyedClasses[] = {
    {&CLSID_GPString, Kind::String, kNoNumber},
    {&CLSID_GPDouble, Kind::Number, kDouble},
    {&CLSID_GPLong, Kind::Number, kLong},
    {&CLSID_GPBoolean, Kind::Number, kBoolean},
};

const KeyedClass* KeyedClassOf(IGPValue* value)
{
    // The class is told by its persisted identifier, not by its interfaces: another class that
    // answers IGPString still gets null here and keeps its own comparison.
    auto persist = QueryAs<IPersistStream>(value);
    CLSID clsid{};
    if (!persist || FAILED(persist->GetClassID(&clsid)))
        return nullptr;
    for (const KeyedClass& keyed : kKeyedClasses)
        if (*keyed.clsid == clsid)
            return &keyed;
    return nullptr;
}

// The emptiness that every scalar value's IsEqual compares.
bool ReadEmpty(IUnknown* value, bool& empty)
{
    auto asValue = QueryAs<IGPValue>(value);
    VARIANT_BOOL state = VARIANT_FALSE;
    if (!asValue || FAILED(asValue->IsEmpty(&state)))
        return false;
    empty = state != 0;
    return true;
}

// The text a string's IsEqual compares; a null text compares with nothing.
bool ReadEqualText(IUnknown* value, BString& text)
{
    auto string = QueryAs<IGPString>(value);
    return string && SUCCEEDED(string->get_Value(text.put())) && text.get();
}

// The number a class's IsEqual compares, as the bits of one key: doubles
// that compare equal (zeros of either sign, every not-a-number) share one.
bool ReadNumber(NumberClass numberClass, IUnknown* value, std::uint64_t& key)
{
    switch (numberClass) {
    case kDouble: {
        auto number = QueryAs<IGPDouble>(value);
        double read = 0.0;
        if (!number || FAILED(number->get_Value(&read)))
            return false;
        // Keys are compared as bits, so equal doubles need one pattern. Assigning 0.0 is not idle:
        // it turns -0.0, whose sign bit is set, into +0.0.
        if (std::isnan(read))
            read = std::numeric_limits<double>::quiet_NaN();
        else if (read == 0.0)
            read = 0.0;
        key = std::bit_cast<std::uint64_t>(read);
        return true;
    }
    case kLong: {
        auto number = QueryAs<IGPLong>(value);
        LONGLONG read = 0;
        if (!number || FAILED(number->get_Int64Value(&read)))
            return false;
        key = static_cast<std::uint64_t>(read);
        return true;
    }
    case kBoolean: {
        // The stored state itself, not only whether it is true.
        auto boolean = QueryAs<IGPBoolean>(value);
        VARIANT_BOOL read = VARIANT_FALSE;
        if (!boolean || FAILED(boolean->get_Value(&read)))
            return false;
        // VARIANT_TRUE, which is -1, gives 65535 and a stored 1 gives 1: two different keys,
        // although both count as true in booleans_.
        key = static_cast<std::uint16_t>(read);
        return true;
    }
    case kNoNumber:
        break;
    }
    return false;
}

bool TextEqualsNoCase(IGPValue* value, std::wstring_view text)
{
    BString own;
    return SUCCEEDED(value->GetAsText(own.put())) && String(own.view()).EqualsNoCase(text);
}

} // namespace

// Folding maps ASCII letters to ASCII letters, and exactly two characters
// beyond ASCII to ASCII: U+017F to "s" and U+212A to "k". So a text counts
// its ASCII letters lowered, and "s", "k" and every character beyond ASCII
// as one and the same, which their folds cannot tell apart.
std::size_t CaseBlindHash(std::wstring_view text) noexcept
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const wchar_t c : text) {
        auto unit = static_cast<std::uint32_t>(c);
        if (unit >= L'A' && unit <= L'Z')
            unit += L'a' - L'A';
        // Lowering comes first, so S and K are caught as well. Disk and DISS both hash as d, i,
        // 0x80, 0x80, and TextLess then tells them apart by CompareNoCase.
        if (unit >= 0x80 || unit == L's' || unit == L'k')
            unit = 0x80;
        hash = (hash ^ unit) * 0x100000001B3ull;
    }
    return static_cast<std::size_t>(hash);
}

std::size_t CodeMatchIndex::NumberKeyHash::operator()(const NumberKey& key) const noexcept
{
    // Emptiness goes into bit 0 and the class, at most 3, into bits 1 and 2. A collision costs
    // only time, since NumberKey equality compares all three fields.
    const std::uint64_t mixed = key.value * 0x9E3779B97F4A7C15ull ^ (std::uint64_t{key.numberClass} << 1) ^
                                static_cast<std::uint64_t>(key.empty);
    return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

CodeMatchIndex::Keys CodeMatchIndex::KeysOf(IGPValue* code)
{
    Keys keys;
    // The record starts as kind Other with its value set, so each early return below leaves a code
    // that is asked directly. No reference is taken: the caller must keep the value alive while it
    // is indexed.
    keys.value = code;
    const KeyedClass* keyed = KeyedClassOf(code);
    if (!keyed || !ReadEmpty(code, keys.empty))
        return keys;
    if (keyed->kind == Kind::String) {
        BString text;
        if (!ReadEqualText(code, text))
            return keys;
        keys.equalText = String(text.view());
        keys.equalTextHash = CaseBlindHash(keys.equalText.view());
    } else if (!ReadNumber(keyed->numberClass, code, keys.number)) {
        return keys;
    }
    keys.kind = keyed->kind;
    keys.numberClass = keyed->numberClass;
    keys.value = nullptr;

    BString text;
    // A code that gives no text stays keyed: it is found by equality but not by HasCodeText.
    if (SUCCEEDED(code->GetAsText(text.put()))) {
        keys.hasText = true;
        keys.text = String(text.view());
        keys.textHash = CaseBlindHash(keys.text.view());
    }
    // Asked of each keyed code, whatever its class, because HasBooleanCode goes by the interface
    // and not by the class.
    if (auto boolean = QueryAs<IGPBoolean>(code)) {
        VARIANT_BOOL state = VARIANT_FALSE;
        if (SUCCEEDED(boolean->get_Value(&state)))
            keys.boolean = state != 0 ? 1 : 0;
    }
    return keys;
}

void CodeMatchIndex::Add(const Keys& keys)
{
    switch (keys.kind) {
    case Kind::Other:
        others_.push_back(keys.value);
        return;
    case Kind::String:
        strings_[keys.empty].insert(TextEntry{keys.equalTextHash, &keys.equalText});
        break;
    case Kind::Number:
        ++numbers_[NumberKeyOf(keys)];
        break;
    }
    if (keys.hasText) {
        // The equality key is already in, so a failed insert takes it out again before rethrowing.
        // The counters come last because raising them cannot throw.
        try {
            texts_.insert(TextEntry{keys.textHash, &keys.text});
        } catch (...) {
            RemoveEqualityKey(keys);
            throw;
        }
    }
    if (keys.kind == Kind::Number)
        ++numberClasses_[keys.numberClass];
    if (keys.boolean >= 0)
        ++booleans_[keys.boolean];
}

void CodeMatchIndex::Remove(const Keys& keys) noexcept
{
    // Expects the very record given to Add, unmoved and unchanged: its texts are found by address,
    // and the counters are lowered without a check.
    switch (keys.kind) {
    case Kind::Other:
        for (auto other = others_.begin(); other != others_.end(); ++other)
            if (*other == keys.value) {
                others_.erase(other);
                break;
            }
        return;
    case Kind::String:
    case Kind::Number:
        RemoveEqualityKey(keys);
        break;
    }
    if (keys.kind == Kind::Number)
        --numberClasses_[keys.numberClass];
    if (keys.hasText)
        Erase(texts_, keys.textHash, keys.text);
    if (keys.boolean >= 0)
        --booleans_[keys.boolean];
}

void CodeMatchIndex::Clear() noexcept
{
    strings_[0].clear();
    strings_[1].clear();
    numbers_.clear();
    texts_.clear();
    for (int& count : numberClasses_)
        count = 0;
    booleans_[0] = booleans_[1] = 0;
    others_.clear();
}

void CodeMatchIndex::RemoveEqualityKey(const Keys& keys) noexcept
{
    if (keys.kind == Kind::String) {
        Erase(strings_[keys.empty], keys.equalTextHash, keys.equalText);
        return;
    }
    // Two codes of one class with the same number and emptiness share an entry with count 2. The
    // entry must go at 0, because lookups test its presence and not its count.
    const auto found = numbers_.find(NumberKeyOf(keys));
    if (found != numbers_.end() && --found->second == 0)
        numbers_.erase(found);
}

bool CodeMatchIndex::Contains(const Texts& texts, std::wstring_view text) noexcept
{
    return texts.contains(TextProbe{CaseBlindHash(text), text});
}

void CodeMatchIndex::Erase(Texts& texts, std::size_t hash, const String& text) noexcept
{
    // Texts that differ only in case fall into one range, so the address picks out the code being
    // removed.
    auto [first, last] = texts.equal_range(TextEntry{hash, &text});
    for (auto entry = first; entry != last; ++entry)
        if (entry->text == &text) {
            texts.erase(entry);
            return;
        }
}

bool CodeMatchIndex::HasEqualCode(IGPValue* value) const
{
    ComPtr<IClone> wanted = QueryAs<IClone>(value);
    if (!wanted)
        return false;
    // Each keyed class reads of the other value what its IsEqual reads.
    bool empty = false;
    // Emptiness is read only when some code is keyed. If that reading fails, both lookups are
    // skipped and others_ alone decides.
    const bool emptyRead = (!strings_[0].empty() || !strings_[1].empty() || !numbers_.empty()) &&
                           ReadEmpty(wanted.get(), empty);
    if (emptyRead && !strings_[empty].empty()) {
        BString text;
        if (ReadEqualText(wanted.get(), text) && Contains(strings_[empty], text.view()))
            return true;
    }
    if (emptyRead)
        for (const NumberClass numberClass : kNumberClasses) {
            std::uint64_t key = 0;
            // With a GPLong code of 5 present, the value is read through IGPLong; if it gives 5
            // and the same emptiness, the key is found.
            if (numberClasses_[numberClass] > 0 && ReadNumber(numberClass, wanted.get(), key) &&
                numbers_.contains(NumberKey{numberClass, empty, key}))
                return true;
        }
    for (IGPValue* other : others_) {
        if (ComPtr<IClone> clone = QueryAs<IClone>(other)) {
            VARIANT_BOOL equal = VARIANT_FALSE;
            if (SUCCEEDED(clone->IsEqual(wanted.get(), &equal)) && equal)
                return true;
        } else if (IsSameObject(other, value)) {
            return true;
        }
    }
    return false;
}

bool CodeMatchIndex::HasBooleanCode(bool state) const
{
    if (booleans_[state ? 1 : 0] > 0)
        return true;
    for (IGPValue* other : others_)
        if (auto boolean = QueryAs<IGPBoolean>(other)) {
            VARIANT_BOOL own = VARIANT_FALSE;
            if (SUCCEEDED(boolean->get_Value(&own)) && (own != 0) == state)
                return true;
        }
    return false;
}

bool CodeMatchIndex::HasCodeText(std::wstring_view text) const
{
    if (Contains(texts_, text))
        return true;
    // These texts are read afresh at each question, while a keyed code answers with the text that
    // KeysOf read.
    for (IGPValue* other : others_)
        if (TextEqualsNoCase(other, text))
            return true;
    return false;
}

} // namespace kavo
