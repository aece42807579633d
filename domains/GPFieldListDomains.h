// The field domains of query-table and linear-referencing tools: each
// accepts any field and offers as choices a filtered list of the fields of
// the tables behind the tool's first parameter. One class template over a
// constant record of what sets the four apart.
#pragma once

#include "domains/DomainPattern.h"
#include "toolrunner/GPChoiceList.h"
#include "toolrunner/HeldUtilities.h"
#include "veltraxis/IGPFieldDomain.h"
#include "veltraxis/IGPRouteDomains.h"

#include <cstdint>
#include <type_traits>

struct IGPUtilities4;

namespace kavo {

inline constexpr CLSID CLSID_GPQueryTableFieldsDomain = MakeGuid("{9CC43668-43D8-4182-9820-B2D620305BED}");
inline constexpr CLSID CLSID_GPQueryTableIDsDomain = MakeGuid("{74F6B060-5EB6-4851-8FFD-8B188A845F37}");
inline constexpr CLSID CLSID_GPRouteIDFieldsDomain = MakeGuid("{4A4F70B0-913C-4A82-A33F-E190FFA409EA}");
inline constexpr CLSID CLSID_GPMeasureFieldsDomain = MakeGuid("{C06E2425-30D9-4C9D-8CD3-7FE243B3AFCB}");

// What sets a field list domain apart.
struct FieldListKind {
    ClassIdentity identity;
    // The field types taken, one bit per field type code.
    std::uint32_t types;
    // Whether the shape field is left out besides the area and length
    // fields.
    bool leavesOutShape;
    // Whether an offered field is named "<table>.<field>" (unless its name
    // holds a point already).
    bool qualified;
    // Whether the tables are those of the members of a multivalue (else the
    // one table behind the value).
    bool ofMembers;
    // Whether the thread's utilities object is kept from construction
    // (else one is created for each listing).
    bool keepsUtilities;
};

// The field type codes as bits.
constexpr std::uint32_t FieldTypeBits(std::initializer_list<int> codes) noexcept
{
    std::uint32_t bits = 0;
    for (const int code : codes)
        bits |= 1u << code;
    return bits;
}
inline constexpr std::uint32_t kEveryFieldType = (1u << 17) - 1;

inline constexpr FieldListKind kQueryTableFieldsKind{
    {&CLSID_GPQueryTableFieldsDomain, L"GPQueryTableFieldsDomain"}, kEveryFieldType, false, true, true, false};
// Every field but dates, shapes, blobs and rasters.
inline constexpr FieldListKind kQueryTableIDsKind{{&CLSID_GPQueryTableIDsDomain, L"GPQueryTableIDsDomain"},
                                                  kEveryFieldType & ~FieldTypeBits({5, 7, 8, 9}),
                                                  true,
                                                  true,
                                                  true,
                                                  false};
// Numbers, texts and GUIDs.
inline constexpr FieldListKind kRouteIDFieldsKind{{&CLSID_GPRouteIDFieldsDomain, L"GPRouteIDFieldsDomain"},
                                                  FieldTypeBits({0, 1, 2, 3, 4, 10}),
                                                  true,
                                                  false,
                                                  false,
                                                  true};
// Numbers.
inline constexpr FieldListKind kMeasureFieldsKind{
    {&CLSID_GPMeasureFieldsDomain, L"GPMeasureFieldsDomain"}, FieldTypeBits({0, 1, 2, 3}), true, false, false, true};

namespace detail {
// The utilities object of a domain that keeps none: created for each
// listing.
struct UtilitiesPerCall {};
} // namespace detail

template <const FieldListKind& K, class Own>
class FieldListDomain final : public MemberlessDomain<Own>, public IGPFieldDomain, public Own, public IGPChoiceList {
    KAVO_INTERFACES(FieldListDomain, IGPFieldDomain, Own, IGPDomain, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IGPChoiceList)

public:
    static constexpr const ClassIdentity& Identity = K.identity;
    explicit FieldListDomain(IUnknown* outer) : MemberlessDomain<Own>(outer, K.identity, 1) {}

    // IGPFieldDomain: the domain keeps no types, key, excluded names or
    // index filter; only the field listing does anything.
    HRESULT get_FieldTypeCount(LONG* count) override { return NoCount(count); }
    HRESULT get_FieldType(LONG, LONG* type) override { return NoItem(type); }
    HRESULT AddType(LONG) override { return S_OK; }
    HRESULT RemoveType(LONG) override { return S_OK; }
    // The copies of the fields of the tables behind the value that the
    // class takes, in table and field order; none when no field is taken.
    HRESULT GetValidFields(IGPValue* value, IArray** fields) override;
    HRESULT SetFilterIndex(VARIANT_BOOL, VARIANT_BOOL) override { return S_OK; }
    HRESULT get_FilterIndex(VARIANT_BOOL* filterIndex) override { return NoFlag(filterIndex); }
    HRESULT get_FilterIndexType(VARIANT_BOOL* filterIndexType) override { return NoFlag(filterIndexType); }
    HRESULT get_KeyFieldCount(LONG* count) override { return NoCount(count); }
    HRESULT get_KeyField(LONG, BSTR* name) override { return NoItem(name); }
    HRESULT AddKeyField(BSTR) override { return S_OK; }
    HRESULT RemoveKeyField(LONG) override { return S_OK; }
    HRESULT get_ExcludeFieldCount(LONG* count) override { return NoCount(count); }
    HRESULT get_ExcludeField(LONG, BSTR* name) override { return NoItem(name); }
    HRESULT AddExcludeField(BSTR) override { return S_OK; }
    HRESULT RemoveExcludeField(LONG) override { return S_OK; }

    // Any field passes (the tool's table is not consulted); anything else
    // is refused with 309.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // IGPChoiceList: the fields GetValidFields offers for the first
    // dependency, by name; the domain argument is not used.
    HRESULT GetChoices(IArray* dependencies, IGPDomain* domain, IGPCodedValueDomain** choices) override;

    // Any field domain copies (nothing is copied); equal to any domain of
    // the same class.
    HRESULT Assign(IClone* source) override
    {
        ComPtr<IGPFieldDomain> other;
        RETURN_IF_FAILED(AssignSource(source, other));
        Domain::SetChanged();
        return S_OK;
    }

private:
    ~FieldListDomain() override = default;

    static HRESULT NoCount(LONG* count) noexcept
    {
        RETURN_IF_NULL_OUT(count);
        *count = 0;
        return S_OK;
    }
    static HRESULT NoFlag(VARIANT_BOOL* flag) noexcept
    {
        RETURN_IF_NULL_OUT(flag);
        *flag = VARIANT_FALSE;
        return S_OK;
    }
    template <class T>
    static HRESULT NoItem(T* out) noexcept
    {
        RETURN_IF_NULL_OUT(out);
        return E_INVALIDARG;
    }
    // The utilities object of a listing: the kept one, or a new one.
    HRESULT ListingUtilities(ComPtr<IGPUtilities4>& utilities);

    [[no_unique_address]] std::conditional_t<K.keepsUtilities, HeldUtilities, detail::UtilitiesPerCall> utilities_;
};

using GPQueryTableFieldsDomain = FieldListDomain<kQueryTableFieldsKind, IGPQueryTableFieldsDomain>;
using GPQueryTableIDsDomain = FieldListDomain<kQueryTableIDsKind, IGPQueryTableIDsDomain>;
using GPRouteIDFieldsDomain = FieldListDomain<kRouteIDFieldsKind, IGPRouteIDFieldsDomain>;
using GPMeasureFieldsDomain = FieldListDomain<kMeasureFieldsKind, IGPMeasureFieldsDomain>;

extern template class FieldListDomain<kQueryTableFieldsKind, IGPQueryTableFieldsDomain>;
extern template class FieldListDomain<kQueryTableIDsKind, IGPQueryTableIDsDomain>;
extern template class FieldListDomain<kRouteIDFieldsKind, IGPRouteIDFieldsDomain>;
extern template class FieldListDomain<kMeasureFieldsKind, IGPMeasureFieldsDomain>;

} // namespace kavo
