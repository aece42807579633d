// The frame of a value with several persisted members: the value base and
// Empty, Load, Save, Serialize, Deserialize, Assign and IsEqual made from
// the class's member list (values/MemberList.h). The class D derives from
// RecordValue<D> and states
//
//   static constexpr auto Members() { return std::tuple{MemberOf(...), ...}; }
//
// and restates any of the hooks below where its form departs. The frame's
// forms:
//
//   stream   the stream version (kStreamVersion, or by document version from
//            the save tables; -1: nothing written), the base's part, the
//            members; the value is clean only after a whole Load, or a
//            whole Save asked to clear it
//   XML      the XML type (the identity's name), the base's part, then the
//            members when WritesMembers(); reading the members only when
//            the base's part leaves the value non-empty
//   IClone   the members read through the other value's faces, then the
//            base's part
#pragma once

#include "com/errors.h"
#include "elemfound/GPValue.h"
#include "oxbase/StreamHelpers.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "values/MemberList.h"
#include "values/ValueFrame.h"

#include <span>

namespace kavo {

// The stream version a class writes for the stream's document: newest when
// it has no save tables, else the tables' entry (-1: no form there).
SHORT StreamVersionFor(IStream* stream, SHORT newest, std::span<const SaveVersionEntry> saveVersions1,
                       std::span<const SaveVersionEntry> saveVersions2);

template <class D>
class RecordValue : public Unknown, public GPValue {
public:
    // --- Hooks: a class restates the ones its form needs -------------------

    static constexpr SHORT kStreamVersion = 1;
    static constexpr std::span<const SaveVersionEntry> kSaveVersions1{};
    static constexpr std::span<const SaveVersionEntry> kSaveVersions2{};
    // What a stream cut off part-way leaves of the members.
    static constexpr Keep kLoadKeeps = Keep::Whole;
    // Serialize answers S_OK whatever its steps answer.
    static constexpr bool kXmlWritesLenient = false;
    // Serialize names the element's XML type (else the base's part decides).
    static constexpr bool kXmlWritesType = true;
    // Deserialize goes on whatever the base's part answers.
    static constexpr bool kXmlBaseLenient = false;
    // Deserialize of an empty value's form empties the members.
    static constexpr bool kEmptyFormClears = false;
    // Assign and IsEqual answer E_POINTER for a null other value (else
    // E_INVALIDARG and a plain "not equal").
    static constexpr bool kNullRefused = true;

    // --- IGPValue ---------------------------------------------------------

    HRESULT Empty() override
    {
        ClearMembers();
        return GPValue::Empty();
    }

    // --- Stream form -------------------------------------------------------

    HRESULT Load(IStream* stream) override
    {
        SHORT version = 0;
        RETURN_IF_FAILED(ReadStreamVersion(stream, D::kStreamVersion, version));
        RETURN_IF_FAILED(GPValue::Load(stream));
        RETURN_IF_FAILED(members::ReadStream(stream, Self(), D::Members(), version, D::kLoadKeeps));
        return LoadComplete();
    }

    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        const SHORT version = StreamVersionFor(stream, D::kStreamVersion, D::kSaveVersions1, D::kSaveVersions2);
        if (version == -1)
            return S_OK; // no form at this document version: nothing written, still changed
        RETURN_IF_FAILED(WriteStreamVersion(stream, version));
        RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
        RETURN_IF_FAILED(members::WriteStream(stream, Self(), D::Members(), version, clearDirty));
        return SaveComplete(clearDirty);
    }

    // --- XML form ----------------------------------------------------------

    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        if constexpr (D::kXmlWritesLenient) {
            if (D::kXmlWritesType)
                SetXmlType(data, xmlType_);
            GPValue::Serialize(data);
            if (!Self().WritesMembers())
                return S_OK;
            // Every member is written, whatever the one before answered.
            members::ForEach(D::Members(), [&](const auto& entry) {
                members::WriteXmlEntry(data, Self(), entry);
                return S_OK;
            });
            return S_OK;
        } else {
            if (D::kXmlWritesType)
                RETURN_IF_FAILED(SetXmlType(data, xmlType_));
            RETURN_IF_FAILED(GPValue::Serialize(data));
            if (!Self().WritesMembers())
                return S_OK;
            return members::WriteXml(data, Self(), D::Members());
        }
    }

    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        const HRESULT base = GPValue::Deserialize(data);
        if (!D::kXmlBaseLenient)
            RETURN_IF_FAILED(base);
        if (EmptyFlag()) {
            if (D::kEmptyFormClears)
                ClearMembers();
            return S_OK;
        }
        return members::ReadXml(data, Self(), D::Members());
    }

    // --- IClone ------------------------------------------------------------

    HRESULT Assign(IClone* source) override
    {
        if (D::kNullRefused)
            RETURN_HR_IF_NULL(E_POINTER, source);
        RETURN_IF_FAILED(members::CopyFrom(source, Self(), D::Members()));
        return GPValue::Assign(source);
    }

    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        if (D::kNullRefused)
            RETURN_HR_IF_NULL(E_POINTER, other);
        bool same = false;
        RETURN_IF_FAILED(members::SameAs(other, Self(), D::Members(), same));
        if (!same)
            return S_OK;
        return GPValue::IsEqual(other, equal);
    }

    // Whether Serialize writes the members: the value is not empty.
    bool WritesMembers() const noexcept { return !EmptyFlag(); }

protected:
    // The value class, its data type class and its XML type name come from
    // the identity.
    RecordValue(IUnknown* outer, const ClassIdentity& identity) noexcept
        : Unknown(outer), GPValue(*identity.clsid, *identity.dataTypeClass), xmlType_(identity.name)
    {
    }
    ~RecordValue() override = default;

    // The plain accessors: a getter hands the member out, a setter stores
    // the value and marks the value changed (which makes it non-empty).
    template <class M, class A>
    static HRESULT Get(const M& member, A* out)
    {
        return members::HandOut(member, out);
    }
    template <class M, class A>
    HRESULT Put(M& member, const A& in)
    {
        RETURN_IF_FAILED(members::TakeIn(member, in));
        SetModified();
        return S_OK;
    }

    // Every member back to its empty value.
    void ClearMembers() noexcept
    {
        std::apply([&](const auto&... entry) { ((Self().*entry.field = Type<decltype(entry)>{}), ...); }, D::Members());
    }

private:
    template <class E>
    using Type = typename std::decay_t<E>::Type;

    D& Self() noexcept { return static_cast<D&>(*this); }
    const D& Self() const noexcept { return static_cast<const D&>(*this); }

    const wchar_t* xmlType_;
};

} // namespace kavo
