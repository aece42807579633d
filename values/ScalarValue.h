// The frame of a simple value: one member of a plain type, handed out and
// taken through the kind's own interface. A kind is a traits record (its
// defaults in ScalarTraits below) with its text reader and printer; the
// base supplies everything else a value class answers:
//
//   IGPValue        Empty, IsEmpty, GetAsText, SetAsText
//   IGPVariant      the VARIANT pair; the kind's typed get_Value/put_Value
//   IClone          Assign, IsEqual (Clone and IsIdentical are GPValue's)
//   IPersistStream  version, the base's part, the member; the dirty rule
//   IXMLSerialize   type name, the base's part, the member as "Value"
//   IDocumentVersionSupport, for the classes that list it
//
// A class that departs overrides only that: a member written in another
// form (ReadMember/WriteMember), another text mask, another replacement.
//
// A value stored as String is a text kind: it is empty while its text is,
// its text form is the text whether or not the empty flag is set, a text of
// no characters is stored rather than emptying the value, a VARIANT is read
// as text (StringFromVariant), and an absent XML member is the empty text.
// Other kinds keep their emptiness in the base's flag.
#pragma once

#include "com/errors.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "toolrunner/GPMessage.h"
#include "values/TextValue.h"
#include "values/MemberList.h"
#include "values/RecordValue.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/ValueInterfaces.h"

#include <span>
#include <string>
#include <type_traits>

namespace kavo {

// What a traits record states, with the defaults it inherits. A record
// derives from ScalarTraits and adds:
//
//   using Stored = ...;        the member's type (VARIANT_BOOL, double, String, ...)
//   using Kind = IGP...;       the kind's own interface
//   using Argument = ...;      the type of Kind's get_Value/put_Value pair
//   static constexpr auto getValue = &Kind::get_...;  the pair through which
//   static constexpr auto putValue = &Kind::put_...;  the whole value travels
//                              (Assign and IsEqual read another value with
//                              getValue, the setters write with putValue)
//   static constexpr VARTYPE variantType;   what IGPVariant hands out and reads
//   static constexpr ClassIdentity identity;  the value class, with its
//                              name and its data type class (.dataTypeClass)
//   static HRESULT PrintText(const Stored& value, std::wstring& text);
//   static HRESULT ReadText(BSTR text, IGPMessage* message, Stored& value);
//
// PrintText writes the text form of a value that is not empty; a kind may
// instead write it straight into the out-argument,
//   static HRESULT PrintText(const Stored& value, BSTR* text);
// ReadText
// gets a text of at least one character (a text kind: any text) and
// answers S_OK with the value read, S_FALSE when it refused the text and
// put its error on the message (the value is kept and SetAsText answers
// S_OK), or a failure code (the value is kept and SetAsText answers it).
// Both run inside the boundary, so they may throw std::bad_alloc.
//
// A class whose kind has IDocumentVersionSupport, or more interfaces than
// IGPVariant and the kind's, derives from ScalarValue and restates its
// interface list; every other kind is an alias, ScalarValue<Traits>.
struct ScalarTraits {
    // The newest stream version, written unless save tables say otherwise.
    static constexpr SHORT streamVersion = 1;
    // The stream version by document version, when it depends on it: the
    // two tables of OxStreamGetVynSaveVersion, the first ending in the
    // newest version. Both empty: every document gets streamVersion.
    static constexpr std::span<const SaveVersionEntry> saveVersions1{};
    static constexpr std::span<const SaveVersionEntry> saveVersions2{};
    // The XML element of the member.
    static constexpr const wchar_t* valueElement = L"Value";
    // The XML type name; null: the value class's name.
    static constexpr const wchar_t* xmlType = nullptr;
    // IDocumentVersionSupport: supported from this document version on.
    static constexpr kavoTerrixVersion supportedFrom = 0;

    // Whether two values of the kind are the same value.
    template <class Whole>
    static bool Same(const Whole& a, const Whole& b)
    {
        return a == b;
    }
};

namespace scalar {

// The whole value as read through a kind's getter: BSTRs are owned.
using members::Held;

// The type a getter of the kind writes.
template <class K, class A>
A WholeOf(HRESULT (K::*)(A*));

// The member as the kind's typed getter hands it out, and back.
inline HRESULT HandOut(VARIANT_BOOL stored, VARIANT_BOOL* out) noexcept { return *out = stored, S_OK; }
inline HRESULT HandOut(double stored, double* out) noexcept { return *out = stored, S_OK; }
inline HRESULT HandOut(const String& stored, BSTR* out) noexcept { return stored.CopyTo(out); }
// The 32-bit view of a 64-bit member: -1 and E_FAIL outside its range.
HRESULT HandOut(LONGLONG stored, LONG* out) noexcept;
inline HRESULT TakeIn(VARIANT_BOOL in, VARIANT_BOOL& stored) noexcept { return stored = in, S_OK; }
inline HRESULT TakeIn(double in, double& stored) noexcept { return stored = in, S_OK; }
inline HRESULT TakeIn(LONG in, LONGLONG& stored) noexcept { return stored = in, S_OK; }
HRESULT TakeIn(BSTR in, String& stored) noexcept;

// The whole value from a VARIANT converted to the kind's variant type.
inline void FromVariant(const VARIANT& v, VARIANT_BOOL& out) noexcept { out = v.boolVal; }
inline void FromVariant(const VARIANT& v, double& out) noexcept { out = v.dblVal; }
inline void FromVariant(const VARIANT& v, LONGLONG& out) noexcept { out = v.llVal; }

// The member as IGPVariant hands it out.
HRESULT ToVariant(VARIANT_BOOL stored, VARIANT* out) noexcept;  // VT_BOOL, -1 or 0
HRESULT ToVariant(double stored, VARIANT* out) noexcept;        // VT_R8
HRESULT ToVariant(LONGLONG stored, VARIANT* out) noexcept;      // VT_I4 when it fits, else VT_I8
HRESULT ToVariant(const String& stored, VARIANT* out) noexcept; // VT_BSTR

} // namespace scalar

template <class T>
class ScalarValue : public Unknown,
                    public GPValue,
                    public IGPVariant,
                    public T::Kind,
                    public IDocumentVersionSupport {
    KAVO_INTERFACES(ScalarValue, IGPValue, IClone, IPersistStream, ::kavo::AnswerAs<IPersist, IPersistStream>,
                    IXMLSerialize, IGPVariant, typename T::Kind)
    KAVO_IDENTITY(T::identity)

public:
    using Stored = typename T::Stored;
    using Kind = typename T::Kind;
    using Argument = typename T::Argument;
    using Whole = decltype(scalar::WholeOf(T::getValue));

    static_assert(T::identity.clsid && T::identity.dataTypeClass, "a value kind names its class and its data type");
    explicit ScalarValue(IUnknown* outer) : Unknown(outer), GPValue(*T::identity.clsid, *T::identity.dataTypeClass) {}

    // IGPValue
    HRESULT IsEmpty(VARIANT_BOOL* empty) override
    {
        if constexpr (kText) {
            RETURN_IF_NULL_OUT(empty);
            *empty = value_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        } else {
            return GPValue::IsEmpty(empty);
        }
    }

    HRESULT Empty() override
    {
        value_ = Stored{};
        return GPValue::Empty();
    }

    HRESULT GetAsText(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        if (!kText && EmptyFlag())
            return CopyToBstr(L"", text);
        return Boundary([&]() -> HRESULT {
            if constexpr (requires { T::PrintText(value_, text); }) {
                return T::PrintText(value_, text);
            } else {
                std::wstring printed;
                RETURN_IF_FAILED(T::PrintText(value_, printed));
                return CopyToBstr(printed, text);
            }
        });
    }

    HRESULT SetAsText(BSTR text, IGPMessage** message) override
    {
        RETURN_IF_FAILED(NewTextMessage(message));
        if (!kText && SysStringLen(text) == 0)
            return Empty(); // which marks the value changed as well
        return Boundary([&]() -> HRESULT {
            Stored value{};
            const HRESULT read = T::ReadText(text, *message, value);
            if (read != S_OK)
                return SUCCEEDED(read) ? S_OK : read;
            value_ = std::move(value);
            SetModified();
            return S_OK;
        });
    }

    // IGPVariant
    HRESULT get_Value(VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        return scalar::ToVariant(value_, value);
    }

    HRESULT put_Value(VARIANT value) override
    {
        scalar::Held<Whole> whole;
        if constexpr (kText) {
            String text;
            RETURN_FAIL_IF_FAILED(StringFromVariant(value, text));
            RETURN_IF_FAILED(Boundary([&] { return CopyToBstr(text.view(), whole.put()); }));
        } else {
            Variant converted;
            RETURN_IF_FAILED(ConvertVariant(value, T::variantType, converted));
            scalar::FromVariant(converted.get(), whole.value);
        }
        return PutWhole(whole.get());
    }

    // The kind's own pair.
    HRESULT get_Value(Argument* value) override
    {
        RETURN_IF_NULL_OUT(value);
        return scalar::HandOut(value_, value);
    }

    HRESULT put_Value(Argument value) override
    {
        RETURN_IF_FAILED(scalar::TakeIn(value, value_));
        SetModified();
        return S_OK;
    }

    // IDocumentVersionSupport: supported from the kind's threshold; older
    // documents receive a GPString with the value's text form.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override
    {
        return SupportedFromVersion(T::supportedFrom, version, supported);
    }
    HRESULT ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement) override
    {
        return ReplaceWithText(this, replacement);
    }

    // Stream form: the stream version, the base's part, the member. The
    // value is clean only after a whole Load, or a whole Save asked to
    // clear it; a failure part-way leaves it changed.
    HRESULT Load(IStream* stream) override
    {
        SHORT version = 0;
        RETURN_IF_FAILED(ReadStreamVersion(stream, T::streamVersion, version));
        RETURN_IF_FAILED(GPValue::Load(stream));
        RETURN_FAIL_IF_FAILED(ReadMember(stream, version));
        return LoadComplete();
    }

    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        const SHORT version = SaveVersionFor(stream);
        if (version == -1)
            return S_OK; // no form at this document version: nothing written, still changed
        RETURN_IF_FAILED(WriteStreamVersion(stream, version));
        RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
        RETURN_FAIL_IF_FAILED(WriteMember(stream, version));
        return SaveComplete(clearDirty);
    }

    // XML form: the kind's type name, the base's part, then the member
    // unless the value is empty. A write that fails fails Serialize.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        RETURN_IF_FAILED(SetXmlType(data, T::xmlType ? T::xmlType : T::identity.name));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        if (!EmptyFlag())
            RETURN_IF_FAILED(WriteMember(data));
        return S_OK;
    }

    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_HR_IF_NULL(E_POINTER, data);
        RETURN_IF_FAILED(GPValue::Deserialize(data));
        if (EmptyFlag()) {
            if constexpr (kText)
                value_.Empty(); // an empty text value keeps no text from before
            return S_OK;
        }
        return ReadMember(data);
    }

    // IClone: the other value read through the kind's interface and written
    // through this one's (so this kind's conversions apply), then the base.
    HRESULT Assign(IClone* source) override
    {
        auto other = QueryAs<Kind>(source);
        RETURN_HR_IF_NULL(E_INVALIDARG, other);
        scalar::Held<Whole> whole;
        RETURN_IF_FAILED((other.get()->*T::getValue)(whole.put()));
        RETURN_IF_FAILED(PutWhole(whole.get()));
        return GPValue::Assign(source);
    }

    // Both values as their kind's interfaces hand them out, compared as
    // the kind compares them; then the base's part.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        auto kind = QueryAs<Kind>(other);
        if (!kind)
            return S_OK;
        scalar::Held<Whole> theirs;
        RETURN_IF_FAILED((kind.get()->*T::getValue)(theirs.put()));
        scalar::Held<Whole> own;
        RETURN_IF_FAILED((static_cast<Kind*>(this)->*T::getValue)(own.put()));
        bool same = false;
        RETURN_IF_FAILED(Boundary([&] {
            same = T::Same(own.get(), theirs.get());
            return S_OK;
        }));
        if (!same)
            return S_OK;
        return GPValue::IsEqual(other, equal);
    }

protected:
    static constexpr bool kText = std::is_same_v<Stored, String>;

    ~ScalarValue() override = default;

    // The stream version written for the stream's document; -1 for none.
    static SHORT SaveVersionFor(IStream* stream)
    {
        return StreamVersionFor(stream, T::streamVersion, T::saveVersions1, T::saveVersions2);
    }

    // The one-member list: the member in its codec's forms.
    static constexpr auto Members() { return std::tuple{MemberOf(T::valueElement, &ScalarValue::value_, T::getValue)}; }

    // The member in the stream form of the given version.
    virtual HRESULT ReadMember(IStream* stream, SHORT version)
    {
        return members::ReadStream(stream, *this, Members(), version);
    }
    virtual HRESULT WriteMember(IStream* stream, SHORT version)
    {
        return members::WriteStream(stream, *this, Members(), version, TRUE);
    }

    // The member as the child element; reading it fails with E_FAIL when
    // it is absent or unreadable (a text kind: absent is the empty text,
    // unreadable gives the read's code).
    virtual HRESULT WriteMember(IXMLSerializeData* data)
    {
        return members::WriteOne(data, T::valueElement, value_);
    }
    virtual HRESULT ReadMember(IXMLSerializeData* data)
    {
        Stored value{};
        const HRESULT read = members::ReadOne(data, T::valueElement, value, ObjectForm{});
        if constexpr (kText)
            RETURN_IF_FAILED(read);
        else
            RETURN_HR_IF(E_FAIL, read != S_OK);
        value_ = std::move(value);
        return S_OK;
    }

    // Writes the whole value through this object's own setter.
    HRESULT PutWhole(Whole whole) { return (static_cast<Kind*>(this)->*T::putValue)(whole); }

    Stored value_{};
};

} // namespace kavo
