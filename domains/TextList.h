// An ordered list of texts that a domain keeps (allowed file extensions, key
// and excluded field names): its index operations, the tests without regard
// to case, the stream form, the string-array form of XML and the copy and
// comparison of the copy operations. Texts are held exactly as given.
#pragma once

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/String.h"
#include "values/MemberList.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavo {

class TextList {
public:
    int Count() const noexcept { return static_cast<int>(texts_.size()); }
    bool Empty() const noexcept { return texts_.empty(); }
    const String* begin() const noexcept { return texts_.data(); }
    const String* end() const noexcept { return texts_.data() + texts_.size(); }

    // count: E_POINTER for a null out.
    HRESULT get_Count(LONG* count) const noexcept;
    // item: E_POINTER for a null out; E_INVALIDARG outside 0 to count - 1.
    HRESULT get_Item(LONG index, BSTR* text) const noexcept;

    // Appends the text as it is (no test for one already held).
    HRESULT Append(std::wstring_view text) noexcept;
    // Appends the text unless an entry equal to it without regard to case
    // is there.
    HRESULT AddUnlessHeld(std::wstring_view text) noexcept;
    // Removes the first entry equal to the text without regard to case, if
    // any.
    void RemoveFirst(std::wstring_view text) noexcept;
    // E_INVALIDARG outside 0 to count - 1.
    HRESULT RemoveAt(LONG index) noexcept;
    void Clear() noexcept { texts_.clear(); }

    // Whether an entry equals the text without regard to case.
    bool Contains(std::wstring_view text) const noexcept;
    // The entries in order, separator between them.
    std::wstring Joined(std::wstring_view separator) const;

    // The stream form: a 32-bit count, then the texts (String form). Read
    // refuses an unreadable count with E_FAIL and the list unchanged; then
    // it empties the list and appends what it reads, in order; a failed
    // read gives E_FAIL with the texts read so far kept.
    HRESULT Write(IStream* stream) const noexcept;
    HRESULT Read(IStream* stream) noexcept;

    // Another object's list, read through its item operation
    // (itemOf(index, BSTR*) -> HRESULT). CopyEach puts its entries, as they
    // stand, in place of this list's (unchanged when a read fails);
    // SameTexts answers whether it holds the same texts as often as this
    // list, compared without regard to case, in any order.
    template <class ItemOf>
    HRESULT CopyEach(LONG count, ItemOf itemOf) noexcept;
    template <class ItemOf>
    HRESULT SameTexts(LONG count, ItemOf itemOf, bool& same) const noexcept;

private:
    template <class ItemOf>
    static HRESULT ReadEach(LONG count, ItemOf& itemOf, std::vector<String>& texts);

    std::vector<String> texts_;
};

// IClone's steps of a domain whose list is a TextList, over another domain
// of its interface Own read through its count and item methods. Assign:
// the other's entries in place of the list's (E_POINTER for a null source,
// E_INVALIDARG for one of another kind; the caller marks the change).
// IsEqual: the answer starts false; equal when both hold the same texts as
// often; another kind of object is simply not equal.
template <class Own>
HRESULT CopyTextsOf(IClone* source, HRESULT (Own::*count)(LONG*), HRESULT (Own::*item)(LONG, BSTR*),
                    TextList& list) noexcept
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<Own>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    LONG entries = 0;
    RETURN_IF_FAILED((other.get()->*count)(&entries));
    return list.CopyEach(entries, [&](LONG i, BSTR* text) { return (other.get()->*item)(i, text); });
}
template <class Own>
HRESULT SameTextsAs(IClone* other, HRESULT (Own::*count)(LONG*), HRESULT (Own::*item)(LONG, BSTR*),
                    const TextList& list, VARIANT_BOOL* equal) noexcept
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto domain = QueryAs<Own>(other);
    LONG entries = 0;
    if (!domain || FAILED((domain.get()->*count)(&entries)))
        return S_OK;
    bool same = false;
    RETURN_IF_FAILED(list.SameTexts(entries, [&](LONG i, BSTR* text) { return (domain.get()->*item)(i, text); }, same));
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The platform's string array as an XML object element: written with the
// texts in order; read back as an object of the type "ArrayOfString" (S_FALSE
// when the element is absent, E_FAIL when it cannot be read as such).
HRESULT WriteStringArray(IXMLSerializeData* data, const wchar_t* element, const std::vector<std::wstring>& texts);
HRESULT WriteStringArray(IXMLSerializeData* data, const wchar_t* element, const TextList& texts);
HRESULT ReadStringArray(IXMLSerializeData* data, const wchar_t* element, std::vector<std::wstring>& texts);
// A domain's list as that element: written only when the list holds texts;
// read back text by text through add (add(const std::wstring&) -> HRESULT),
// which decides what the list takes. An absent element adds nothing.
HRESULT WriteStringArrayIfAny(IXMLSerializeData* data, const wchar_t* element, const TextList& texts);
template <class Add>
HRESULT ReadStringArrayEach(IXMLSerializeData* data, const wchar_t* element, Add add) noexcept
{
    return Boundary([&]() -> HRESULT {
        std::vector<std::wstring> texts;
        RETURN_IF_FAILED(ReadStringArray(data, element, texts));
        for (const std::wstring& text : texts)
            RETURN_IF_FAILED(add(text));
        return S_OK;
    });
}

template <class ItemOf>
HRESULT TextList::ReadEach(LONG count, ItemOf& itemOf, std::vector<String>& texts)
{
    texts.clear();
    for (LONG i = 0; i < count; ++i) {
        BString text;
        RETURN_IF_FAILED(itemOf(i, text.put()));
        texts.emplace_back(text.view());
    }
    return S_OK;
}

template <class ItemOf>
HRESULT TextList::CopyEach(LONG count, ItemOf itemOf) noexcept
{
    return Boundary([&]() -> HRESULT {
        std::vector<String> texts;
        RETURN_IF_FAILED(ReadEach(count, itemOf, texts));
        texts_ = std::move(texts);
        return S_OK;
    });
}

template <class ItemOf>
HRESULT TextList::SameTexts(LONG count, ItemOf itemOf, bool& same) const noexcept
{
    same = false;
    if (count != Count())
        return S_OK;
    return Boundary([&]() -> HRESULT {
        std::vector<String> theirs;
        RETURN_IF_FAILED(ReadEach(count, itemOf, theirs));
        same = members::SameTextsNoCase(std::move(theirs), texts_);
        return S_OK;
    });
}

} // namespace kavo
