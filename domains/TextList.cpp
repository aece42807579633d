/*
 * Holds the texts in a vector in the order they arrive and compares them without regard to case,
 * so Append may hold "shp" and "SHP" side by side while AddUnlessHeld keeps only the first. Write
 * and Read mirror each other, a count and then that many texts, and have to change together. The
 * free functions at the end turn a list into string views for the shared XML writer and hand
 * reading to its counterpart.
 */
#include "domains/TextList.h"

#include "oxbase/StreamHelpers.h"
#include "values/XmlMembers.h"

#include <algorithm>

namespace kavo {

HRESULT TextList::get_Count(LONG* count) const noexcept
{
    RETURN_IF_NULL_OUT(count);
    *count = Count();
    return S_OK;
}

HRESULT TextList::get_Item(LONG index, BSTR* text) const noexcept
{
    RETURN_IF_NULL_OUT(text);
    // The range is tested on the signed index, before the cast: -1 would otherwise become a huge
    // position.
    RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= Count());
    return texts_[static_cast<std::size_t>(index)].CopyTo(text);
}

HRESULT TextList::Append(std::wstring_view text) noexcept
{
    // Growing the vector can throw, and an exception leaving a noexcept method would end the
    // process, so the work runs inside Boundary.
    return Boundary([&] {
        texts_.emplace_back(text);
        return S_OK;
    });
}

HRESULT TextList::AddUnlessHeld(std::wstring_view text) noexcept
{
    if (Contains(text))
        return S_OK;
    return Append(text);
}

void TextList::RemoveFirst(std::wstring_view text) noexcept
{
    const auto found = std::find_if(texts_.begin(), texts_.end(),
                                    [&](const String& entry) { return entry.EqualsNoCase(text); });
    // erase needs a real entry; handing it end() is undefined behaviour.
    if (found != texts_.end())
        texts_.erase(found);
}

HRESULT TextList::RemoveAt(LONG index) noexcept
{
    RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= Count());
    texts_.erase(texts_.begin() + index);
    return S_OK;
}

bool TextList::Contains(std::wstring_view text) const noexcept
{
    return std::any_of(texts_.begin(), texts_.end(), [&](const String& entry) { return entry.EqualsNoCase(text); });
}

std::wstring TextList::Joined(std::wstring_view separator) const
{
    std::wstring joined;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        // The separator goes before each entry but the first: "a" and "b" with ";" give "a;b", and
        // an empty list gives an empty text.
        if (i > 0)
            joined += separator;
        joined += texts_[i].view();
    }
    return joined;
}

HRESULT TextList::Write(IStream* stream) const noexcept
{
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(texts_.size())));
    return Boundary([&]() -> HRESULT {
        for (const String& text : texts_)
            RETURN_FAIL_IF_FAILED(text.Write(stream));
        return S_OK;
    });
}

HRESULT TextList::Read(IStream* stream) noexcept
{
    LONG count = 0;
    // A negative count is refused with the list unchanged. Any other count
    // comes from the stream: nothing is reserved by it, and a read past the
    // end ends the load, keeping what was read.
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, 0));
    Clear();
    return Boundary([&]() -> HRESULT {
        for (LONG i = 0; i < count; ++i) {
            String text;
            RETURN_FAIL_IF_FAILED(text.Read(stream));
            texts_.push_back(std::move(text));
        }
        return S_OK;
    });
}

HRESULT WriteStringArray(IXMLSerializeData* data, const wchar_t* element, const std::vector<std::wstring>& texts)
{
    return Boundary([&] {
        // The views point into the caller's strings, which therefore have to stay unchanged until
        // the writer returns.
        const std::vector<std::wstring_view> views(texts.begin(), texts.end());
        return XmlWriteStringArray(data, element, views);
    });
}

HRESULT WriteStringArray(IXMLSerializeData* data, const wchar_t* element, const TextList& texts)
{
    return Boundary([&] {
        std::vector<std::wstring_view> views;
        for (const String& text : texts)
            views.push_back(text.view());
        return XmlWriteStringArray(data, element, views);
    });
}

HRESULT ReadStringArray(IXMLSerializeData* data, const wchar_t* element, std::vector<std::wstring>& texts)
{
    return XmlReadStringArray(data, element, texts);
}

HRESULT WriteStringArrayIfAny(IXMLSerializeData* data, const wchar_t* element, const TextList& texts)
{
    return texts.Empty() ? S_OK : WriteStringArray(data, element, texts);
}

} // namespace kavo
