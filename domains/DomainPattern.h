// What every domain class shares: the base (the component base and the
// platform's domain base), the interface list, and the shared steps of the
// check, persistence and copy operations. A domain class names its own
// interfaces, members and codes; everything else comes from here, from its
// neighbours EnumerationList (the type lists) and BrowseFilters
// (IGxFilterInfo), and from the platform's messages, message list and
// support object.
#pragma once

#include "elemfound/XmlConstants.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/StreamHelpers.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "values/MemberList.h"
#include "values/ValueFrame.h"

#include <span>
#include <string_view>

namespace kavo {

// The XML element's type: the class name in the namespace c_xml_ns_kavo.
// E_POINTER for a null data object.
inline HRESULT SetDomainXmlType(IXMLSerializeData* data, const wchar_t* className) noexcept
{
    RETURN_IF_NULL_OUT(data);
    return SetXmlType(data, className, c_xml_ns_kavo);
}
// The same from the class's identity record: its class name. (What
// GetClassNameW answers, where it differs, is the record's class-name text.)
inline HRESULT SetDomainXmlType(IXMLSerializeData* data, const ClassIdentity& identity) noexcept
{
    return SetDomainXmlType(data, identity.name);
}

// --- IClone -----------------------------------------------------------------

// The source of Assign asked for the class's own interface: E_POINTER for a
// null source, E_INVALIDARG when it does not answer.
template <class Own>
HRESULT AssignSource(IClone* source, ComPtr<Own>& own) noexcept
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    own = QueryAs<Own>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, own);
    return S_OK;
}

// The other object of IsEqual asked for the class's own interface: the
// answer starts false; E_POINTER for a null argument. When the other does
// not answer, own stays empty and the status is otherKind (S_OK: simply not
// equal). A caller goes on only with own:
//
//     ComPtr<IGPFileDomain> source;
//     if (const HRESULT hr = EqualitySource(other, equal, source); !source)
//         return hr;
template <class Own>
HRESULT EqualitySource(IClone* other, VARIANT_BOOL* equal, ComPtr<Own>& own, HRESULT otherKind = S_OK) noexcept
{
    own.reset();
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    own = QueryAs<Own>(other);
    return own ? S_OK : otherKind;
}

// The base of a domain class: the component base first (its controlling
// unknown, its lookup of IUnknown and IClassID), then the platform's domain
// base with the class identifier the leaf names. Domains accept aggregation.
class Domain : public Unknown, public GPDomain {
public:
    // The component base and IPersist ask for the same identifier.
    HRESULT GetClassID(CLSID* clsid) override { return GPDomain::GetClassID(clsid); }
    // IClone: the same object, whichever of its interfaces other is; a null
    // argument is E_POINTER.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        return IsIdenticalObject(ControllingUnknown(), other, identical);
    }

protected:
    Domain(IUnknown* outer, REFCLSID classId) noexcept : Unknown(outer), GPDomain(classId) {}

    void SetChanged() noexcept { changed_ = true; }

    // IGPDomain::CheckValue's frame: the message set to none (E_POINTER for
    // a null out), the value unpacked, a new message object handed out
    // (E_FAIL when it cannot be made), then check(IGPValue* unpacked,
    // IGPMessage* message, IGPMessageCode* code) gives the answer. No
    // exception leaves.
    template <class Check>
    HRESULT CheckUnpacked(IGPValue* value, IGPMessage** message, Check check) noexcept;
    // The end of every successful Save.
    void Saved(BOOL clearDirty) noexcept
    {
        if (clearDirty)
            changed_ = false;
    }

    // The forms of a domain made from a member list (values/MemberList.h)
    // over self, the domain or a record of its members.
    //
    // Stream: the class's version, then the members; E_POINTER for a null
    // stream, E_FAIL when a part cannot be written or read. A whole Load
    // leaves the domain unchanged, a Save asked to clear it too.
    template <class Self, class List>
    HRESULT SaveMembers(IStream* stream, BOOL clearDirty, SHORT version, const Self& self, const List& list)
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_IF_FAILED(WriteStreamVersion(stream, version));
        RETURN_IF_FAILED(members::WriteStream(stream, self, list, version, clearDirty));
        Saved(clearDirty);
        return S_OK;
    }
    template <class Self, class List>
    HRESULT LoadMembers(IStream* stream, SHORT newest, Self& self, const List& list, Keep keep = Keep::Whole)
    {
        return LoadMembers(stream, newest, self, list, keep, [] {});
    }
    // The same with the members first set back to their defaults
    // (setDefaults()), once the version is read: what a cut-off stream
    // does not reach, or its version does not hold, is the default.
    template <class Self, class List, class Defaults>
    HRESULT LoadMembers(IStream* stream, SHORT newest, Self& self, const List& list, Keep keep,
                        Defaults setDefaults)
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        RETURN_IF_FAILED(ReadStreamVersion(stream, newest, version));
        setDefaults();
        RETURN_IF_FAILED(members::ReadStream(stream, self, list, version, keep));
        changed_ = false;
        return S_OK;
    }
    // XML: the class's type, then the members. Reading marks the domain
    // changed first and keeps each member as it is read.
    template <class Self, class List>
    static HRESULT SerializeMembers(IXMLSerializeData* data, const ClassIdentity& identity, const Self& self,
                                    const List& list)
    {
        RETURN_IF_FAILED(SetDomainXmlType(data, identity));
        return members::WriteXml(data, self, list);
    }
    template <class Self, class List>
    HRESULT DeserializeMembers(IXMLSerializeData* data, Self& self, const List& list)
    {
        RETURN_IF_NULL_OUT(data);
        SetChanged();
        return members::ReadXml(data, self, list);
    }
    // IClone: the members read through the source's faces (E_POINTER for a
    // null source, E_INVALIDARG when it is not of the class's interface Own);
    // a copy marks the domain changed. IsEqual: equal when every compared
    // member is; another kind of object is simply not equal (otherKind).
    //
    // A domain marks the change after the copy (Marks::AfterCopy), or first,
    // whatever the copy answers, a copy from itself then changing nothing
    // else (Marks::First).
    enum class Marks { AfterCopy, First };
    template <class Own, class Self, class List>
    HRESULT AssignMembers(IClone* source, Self& self, const List& list, Marks marks = Marks::AfterCopy)
    {
        ComPtr<Own> own;
        RETURN_IF_FAILED(AssignSource(source, own));
        if (marks == Marks::First) {
            SetChanged();
            if (IsSameObject(own.get(), ControllingUnknown()))
                return S_OK;
        }
        RETURN_IF_FAILED(members::CopyFrom(own.get(), self, list));
        SetChanged();
        return S_OK;
    }
    template <class Own, class Self, class List>
    static HRESULT EqualMembers(IClone* other, VARIANT_BOOL* equal, const Self& self, const List& list,
                                HRESULT otherKind = S_OK)
    {
        ComPtr<Own> own;
        if (const HRESULT hr = EqualitySource(other, equal, own, otherKind); !own)
            return hr;
        bool same = false;
        RETURN_IF_FAILED(members::SameAs(own.get(), self, list, same));
        *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};

// A domain without members of its own: its stream form is its version
// alone, its XML form its type alone (a read marks it changed), and it
// copies from and compares equal to any domain that answers Own.
template <class Own>
class MemberlessDomain : public Domain {
public:
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, version_, version));
        changed_ = false;
        return S_OK;
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version_));
        Saved(clearDirty);
        return S_OK;
    }
    HRESULT Serialize(IXMLSerializeData* data) override { return SetDomainXmlType(data, identity_); }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        SetChanged();
        return S_OK;
    }
    HRESULT Assign(IClone* source) override
    {
        ComPtr<Own> other;
        RETURN_IF_FAILED(AssignSource(source, other));
        SetChanged();
        return S_OK;
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        ComPtr<Own> domain;
        if (const HRESULT hr = EqualitySource(other, equal, domain); !domain)
            return hr;
        *equal = VARIANT_TRUE;
        return S_OK;
    }

protected:
    // identity names the XML type; version is the one stream version.
    MemberlessDomain(IUnknown* outer, const ClassIdentity& identity, SHORT version) noexcept
        : Domain(outer, *identity.clsid), identity_(identity), version_(version)
    {
    }

private:
    const ClassIdentity& identity_;
    SHORT version_;
};

// --- IGPDomain::CheckValue ------------------------------------------------

// Creates the platform's message object, hands it out in *message as
// IGPMessage and gives its IGPMessageCode part in code. E_POINTER for a null
// out; E_FAIL when the object cannot be created.
HRESULT NewDomainMessage(IGPMessage** message, ComPtr<IGPMessageCode>& code) noexcept;

template <class Check>
HRESULT Domain::CheckUnpacked(IGPValue* value, IGPMessage** message, Check check) noexcept
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        return check(unpacked.get(), *message, code.get());
    });
}

// A value outside the domain: the numbered error (type 100) with its
// argument, if any, on the message; S_FALSE, or the setter's failure.
HRESULT RejectValue(IGPMessageCode* code, LONG number, std::wstring_view argument = {}) noexcept;
HRESULT RejectValueWithoutArgument(IGPMessageCode* code, LONG number) noexcept;

// A value inside the domain: the message back to type 0, code 0 and an empty
// description; S_OK.
HRESULT AcceptValue(IGPMessage* message) noexcept;

// A new message that reports nothing (the domains that hand out a message
// of their own when no member reports a problem). E_FAIL when it cannot be
// created.
HRESULT NewPlainMessage(ComPtr<IGPMessage>& message) noexcept;
// A new message list, to which the domains that combine members add their
// messages; handed out as IGPMessage it reports them together. E_FAIL when
// it cannot be created.
HRESULT NewMessageList(ComPtr<IGPMessageList>& list) noexcept;
// Whether a message reports an error; whether it reports no problem at all.
// A null message, or one that cannot answer, reports neither.
bool ReportsError(IGPMessage* message) noexcept;
bool ReportsNoProblem(IGPMessage* message) noexcept;

// --- Persistence -----------------------------------------------------------

// The class's stream version for the document version the stream is written
// for, from one table per product line; -1 means the class has no form
// there (Save then writes nothing and answers S_OK).
SHORT DomainSaveVersion(IStream* stream, std::span<const SaveVersionEntry> newerLine,
                        std::span<const SaveVersionEntry> olderLine) noexcept;
// The same from one table of the older line's positions; a document of the
// newer line takes the table's last entry.
SHORT DomainSaveVersion(IStream* stream, std::span<const SaveVersionEntry> table) noexcept;

// The XML form of the domains that hold other domains: an array element of
// "GPDomain" items.
inline constexpr wchar_t kDomainArrayElement[] = L"GPDomainArray";
inline constexpr wchar_t kDomainItemType[] = L"GPDomain";
inline constexpr wchar_t kDomainArrayType[] = L"ArrayOfGPDomain";


// Whether two held members are the same: both none, or both there and
// equal by IClone::IsEqual (a member without IClone is equal to none).
HRESULT HeldObjectsEqual(IUnknown* mine, IUnknown* theirs, VARIANT_BOOL* equal) noexcept;

// The stream form of a domain that holds one member domain: the class's
// version, then the member (the null object when there is none). E_POINTER
// for a null stream, E_FAIL when a part cannot be written or read; a failed
// load leaves held as it was.
HRESULT SaveHeldObject(IStream* stream, SHORT version, IUnknown* held, BOOL clearDirty);
HRESULT LoadHeldObject(IStream* stream, SHORT version, REFCLSID heldClass, REFIID own, void** loaded);
template <class Own>
HRESULT LoadHeldObject(IStream* stream, SHORT version, REFCLSID heldClass, ComPtr<Own>& held)
{
    ComPtr<Own> loaded;
    RETURN_IF_FAILED(LoadHeldObject(stream, version, heldClass, Own::iid, loaded.put_void()));
    held = loaded;
    return S_OK;
}

// Its XML form: the class's type, then the member as the child named
// element (absent when there is none). Read back, the member is the child
// asked for Own, none when it does not answer; E_FAIL when the child cannot
// be read, and held stays as it was.
HRESULT SerializeHeldObject(IXMLSerializeData* data, const ClassIdentity& identity, const wchar_t* element,
                            IUnknown* held);
HRESULT DeserializeHeldObject(IXMLSerializeData* data, const wchar_t* element, REFIID own, void** read);
template <class Own>
HRESULT DeserializeHeldObject(IXMLSerializeData* data, const wchar_t* element, ComPtr<Own>& held)
{
    ComPtr<Own> read;
    RETURN_IF_FAILED(DeserializeHeldObject(data, element, Own::iid, read.put_void()));
    held = read;
    return S_OK;
}

} // namespace kavo

// Declares a domain class's interfaces: its own ones first, in their order,
// then the four of the domain base; IPersist is answered with the
// IPersistStream part. Domains whose lookup is ordered otherwise write their
// KAVO_INTERFACES list themselves.
#define KAVO_DOMAIN_INTERFACES(ClassName, ...)                                                     \
    KAVO_INTERFACES(ClassName, __VA_ARGS__ __VA_OPT__(, ) IGPDomain, IXMLSerialize, IClone,        \
                    IPersistStream, ::kavo::AnswerAs<IPersist, IPersistStream>)
