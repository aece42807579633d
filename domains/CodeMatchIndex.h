// The coded-value domain's index of its codes for membership: whether some
// code's value equals a value, whether some code is a boolean in a state, and
// whether some code's text equals a text without regard to case. Each
// question is answered by one lookup of the key that the comparison reads.
//
// A code whose value is one of the library's scalar values (string, double,
// long, boolean) is keyed by what its class's IsEqual compares and by its
// text, both taken when the code is added. Any other code is kept aside and
// asked as it is, so that the index answers for it exactly as a pass over the
// codes would.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPValue.h"
#include "oxbase/String.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavo {

// A hash that texts equal without regard to case (String::CompareNoCase)
// always share.
std::size_t CaseBlindHash(std::wstring_view text) noexcept;

class CodeMatchIndex {
public:
    // What the index holds of one code. The domain keeps it with the code,
    // at a fixed place while the code is in the index (the index refers to
    // its texts), and hands it back to Remove.
    struct Keys {
        enum class Kind : unsigned char { Other, String, Number };
        Kind kind = Kind::Other;
        // Kind String: the emptiness and the text that IsEqual compares.
        // Kind Number: the number's class, value and emptiness.
        bool empty = false;
        unsigned char numberClass = 0;
        std::uint64_t number = 0;
        String equalText;
        std::size_t equalTextHash = 0;
        // The code's text, for the comparisons by text; none when the code
        // could not give one.
        bool hasText = false;
        String text;
        std::size_t textHash = 0;
        // The code's boolean state: -1 when it answers no IGPBoolean.
        signed char boolean = -1;
        // Kind Other: the code's value, asked at every question.
        IGPValue* value = nullptr;
    };

    // Reads the keys of a code's value (not null). Throws std::bad_alloc.
    static Keys KeysOf(IGPValue* code);
    // Adds a code under its keys; the index is unchanged when it throws.
    void Add(const Keys& keys);
    void Remove(const Keys& keys) noexcept;
    void Clear() noexcept;

    // Whether some code's value IsEqual to value (which answers IClone); a
    // code whose value answers no IClone matches the same object.
    bool HasEqualCode(IGPValue* value) const;
    // Whether some code answers IGPBoolean with that state.
    bool HasBooleanCode(bool state) const;
    // Whether some code's text equals text without regard to case.
    bool HasCodeText(std::wstring_view text) const;

private:
    // A text of a code, ordered by its case-blind hash first, so that most
    // comparisons are of two integers; one entry per code.
    struct TextEntry {
        std::size_t hash;
        const String* text;
    };
    struct TextProbe {
        std::size_t hash;
        std::wstring_view text;
    };
    struct TextLess {
        using is_transparent = void;
        bool operator()(const TextEntry& a, const TextEntry& b) const noexcept
        {
            return a.hash != b.hash ? a.hash < b.hash : a.text->CompareNoCase(b.text->view()) < 0;
        }
        bool operator()(const TextEntry& a, const TextProbe& b) const noexcept
        {
            return a.hash != b.hash ? a.hash < b.hash : a.text->CompareNoCase(b.text) < 0;
        }
        bool operator()(const TextProbe& a, const TextEntry& b) const noexcept
        {
            return a.hash != b.hash ? a.hash < b.hash : b.text->CompareNoCase(a.text) > 0;
        }
    };
    using Texts = std::multiset<TextEntry, TextLess>;

    struct NumberKey {
        unsigned char numberClass;
        bool empty;
        std::uint64_t value;
        bool operator==(const NumberKey&) const = default;
    };
    struct NumberKeyHash {
        std::size_t operator()(const NumberKey& key) const noexcept;
    };
    static NumberKey NumberKeyOf(const Keys& keys) noexcept { return {keys.numberClass, keys.empty, keys.number}; }

    static bool Contains(const Texts& texts, std::wstring_view text) noexcept;
    // Removes the entry of that very text.
    static void Erase(Texts& texts, std::size_t hash, const String& text) noexcept;
    // Removes a String or Number code's key of equality.
    void RemoveEqualityKey(const Keys& keys) noexcept;

    // String codes by their text, apart by emptiness.
    Texts strings_[2];
    // Number codes by their key, with the count of codes of each key.
    std::unordered_map<NumberKey, int, NumberKeyHash> numbers_;
    // Codes of each number class, so that a value is read only for the
    // classes present.
    int numberClasses_[4] = {0, 0, 0, 0};
    Texts texts_;
    int booleans_[2] = {0, 0};
    // The codes of other classes, in no particular order.
    std::vector<IGPValue*> others_;
};

} // namespace kavo
