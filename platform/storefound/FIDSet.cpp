// The identifier set of a selection.
#include "storefound/IFIDSet.h"

#include "Persist.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/Clone.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"

#include <charconv>
#include <set>
#include <string>

namespace {

constexpr SHORT kVersion = 1;
constexpr wchar_t kXmlType[] = L"FIDSet";
constexpr wchar_t kIdsElement[] = L"FIDs";

// The identifiers of a text of decimal numbers separated by spaces; false
// for anything else.
bool ParseIds(std::wstring_view text, std::set<LONG>& ids)
{
    // Identifiers go into the set as they are parsed, so a refusal further on leaves the earlier
    // ones there; callers pass a scratch set. Empty text succeeds with no identifiers.
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == L' ') {
            ++at;
            continue;
        }
        std::string digits;
        while (at < text.size() && text[at] != L' ') {
            const wchar_t c = text[at++];
            // The length test bounds the buffer at 12 characters, enough for the 11 of
            // "-2147483648"; the numeric range is left to from_chars. Only ASCII gets past this
            // test, so the narrowing below loses nothing.
            if (!(c == L'-' || (c >= L'0' && c <= L'9')) || digits.size() > 11)
                return false;
            digits.push_back(static_cast<char>(c));
        }
        LONG id = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        // from_chars stops at the first character it cannot use, so "1-2" yields 1 with input left
        // over and is refused by the end test. A lone "-" and the too large "2147483648" come back
        // as errors.
        if (error != std::errc() || end != digits.data() + digits.size())
            return false;
        ids.insert(id);
    }
    return true;
}

// A sorted set of identifiers with one built-in walk. The cursor next_ must at all times point
// into ids_ or at its end, so whatever replaces the set goes through Take and Remove steps off an
// element before erasing it. The cursor of a new set stands at the end and Add does not move it,
// so call Reset after filling a set and before the first Next.
class FIDSet final
    : public platform::PersistentObject<
          platform::PlatformObject<IFIDSet, IClone, IPersistStream, platform::AnswerAs<IPersist, IPersistStream>,
                                   IXMLSerialize>,
          platform::FixedClass<CLSID_FIDSet>, platform::DirtyAnswer::Always, platform::SizeAnswer::Measured> {
public:
    // IFIDSet
    HRESULT Add(LONG id) override
    {
        // Inserting keeps set iterators valid, so a walk may go on. It meets the new identifier
        // only if that sorts at or after the cursor and the cursor is not yet at the end.
        return kavo::Boundary([&] { return ids_.insert(id).second ? S_OK : S_FALSE; });
    }
    HRESULT Remove(LONG id) override
    {
        const auto found = ids_.find(id);
        if (found == ids_.end())
            return S_FALSE;
        // Erasing invalidates the iterator to that element. With 1, 5, 9 and the cursor on 5,
        // removing 5 first moves the cursor to 9, which Next then returns.
        if (next_ == found)
            ++next_;
        ids_.erase(found);
        return S_OK;
    }
    HRESULT Find(LONG id, VARIANT_BOOL* present) override
    {
        RETURN_IF_NULL_OUT(present);
        *present = ids_.count(id) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Reset() override
    {
        next_ = ids_.begin();
        return S_OK;
    }
    HRESULT Next(LONG* id) override
    {
        RETURN_IF_NULL_OUT(id);
        *id = -1;
        // The return code marks the end, not the -1, because -1 can also be a stored identifier.
        if (next_ == ids_.end())
            return S_FALSE;
        *id = *next_++;
        return S_OK;
    }
    HRESULT get_Count(LONGLONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONGLONG>(ids_.size());
        return S_OK;
    }

    // IClone: from any identifier set, walked from its start.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            auto made = ComPtr<FIDSet>::attach(new FIDSet);
            // The copy starts its own walk at the first identifier, wherever ours stands.
            made->Take(ids_);
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        auto other = QueryAs<IFIDSet>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        return kavo::Boundary([&]() -> HRESULT {
            // Filled aside and swapped in at the end, so a failed read or an assignment from
            // itself loses nothing.
            std::set<LONG> read;
            RETURN_IF_FAILED(IdsOf(other.get(), read));
            Take(std::move(read));
            return S_OK;
        });
    }
    // The same identifiers.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        auto set = QueryAs<IFIDSet>(other);
        if (!set)
            return S_OK;
        return kavo::Boundary([&]() -> HRESULT {
            std::set<LONG> read;
            // An object without IFIDSet is simply unequal, but one whose identifiers cannot be
            // read makes the call fail.
            RETURN_IF_FAILED(IdsOf(set.get(), read));
            *equal = read == ids_ ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = other && IsSameObject(static_cast<IFIDSet*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IPersistStream: version, count (32-bit), the identifiers in order.
    // A count is believed only as far as the stream holds its identifiers.
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kVersion));
            LONG count = 0;
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0);
            std::set<LONG> read;
            for (LONG i = 0; i < count; ++i) {
                LONG id = 0;
                RETURN_FAIL_IF_FAILED(OxStreamRead(stream, id));
                // Each identifier once, rising, as Save writes them.
                RETURN_HR_IF(E_FAIL, !read.empty() && id <= *read.rbegin());
                // The check above makes each identifier the largest so far, so the hint at the end
                // spares the tree search.
                read.insert(read.end(), id);
            }
            Take(std::move(read));
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_IF_FAILED(OxStreamWrite(stream, kVersion));
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(ids_.size())));
        // The set iterates in rising order without duplicates, which is exactly what Load insists
        // on.
        for (const LONG id : ids_)
            RETURN_IF_FAILED(OxStreamWrite(stream, id));
        return S_OK;
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(storefound::XmlSetType(data, kXmlType));
            std::wstring text;
            // Writes -3 and 12 as "-3 12", with no space at either end. An empty set gives empty
            // text, which ParseIds reads back as an empty set.
            for (const LONG id : ids_) {
                if (!text.empty())
                    text.push_back(L' ');
                text += std::to_wstring(id);
            }
            return storefound::XmlAddText(data, kIdsElement, text);
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring text;
            RETURN_IF_FAILED(storefound::XmlReadTextIf(data, kIdsElement, text));
            std::set<LONG> read;
            RETURN_HR_IF(E_FAIL, !ParseIds(text, read));
            Take(std::move(read));
            return S_OK;
        });
    }

private:
    ~FIDSet() override = default;

    // Replacing the set invalidates the old cursor, so both change together here. The argument
    // comes by value, so a copy that runs out of memory throws in the caller, before this object
    // is touched.
    void Take(std::set<LONG> ids) noexcept
    {
        ids_ = std::move(ids);
        next_ = ids_.begin();
    }

    // The identifiers of a set; ours are read without moving its walk.
    static HRESULT IdsOf(IFIDSet* set, std::set<LONG>& ids)
    {
        if (auto* own = dynamic_cast<FIDSet*>(set)) {
            ids = own->ids_;
            return S_OK;
        }
        // Another implementation offers only its walk, so reading it restarts that walk and leaves
        // it at the end.
        RETURN_IF_FAILED(set->Reset());
        LONG id = -1;
        HRESULT hr = S_OK;
        // S_FALSE is the normal end; a failure code also stops the loop and is passed on.
        while ((hr = set->Next(&id)) == S_OK)
            ids.insert(id);
        return FAILED(hr) ? hr : S_OK;
    }

    std::set<LONG> ids_;
    // Must stay declared after ids_, because members are initialised in declaration order and this
    // one uses ids_.
    std::set<LONG>::const_iterator next_ = ids_.begin();
};

// The XML name is registered only if the class registration succeeded, so the name does not point
// to a class that cannot be created.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_FIDSet, &platform::CreatePlatformObject<FIDSet>)) &&
    SUCCEEDED(RegisterXmlType(kXmlType, CLSID_FIDSet));

} // namespace

namespace storefound {

// Builds a set through its registered class. A repeated identifier makes Add return S_FALSE, which
// is no failure, so 4, 4, 7 gives a set of two. The caller gets a set only if every Add succeeded,
// owns the reference, and must call Reset before walking it.
HRESULT NewFIDSet(std::span<const LONG> ids, IFIDSet** set)
{
    CLEAR_OUT_OR_RETURN(set);
    ComPtr<IFIDSet> made;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_FIDSet, nullptr, CLSCTX_INPROC_SERVER, IFIDSet::iid, made.put_void()));
    for (LONG id : ids)
        RETURN_IF_FAILED(made->Add(id));
    *set = made.detach();
    return S_OK;
}

} // namespace storefound
