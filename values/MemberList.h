// Members declared once. A class with persisted members lists them in one
// constexpr tuple of Member records, each naming its XML element, the data
// member, the getter through which another object of the kind hands it out,
// its stream codec, its copy rule and its comparison rule; the walks below
// make the member part of Save, Load, Serialize, Deserialize, Assign and
// IsEqual from that list, and the plain get/put pairs from one entry:
//
//   static constexpr auto kMembers = std::tuple{
//       MemberOf(L"X", &Point::x_, &IGPPoint::get_X),
//       MemberOf(L"Name", &Point::name_, &IGPPoint::get_Name).ComparedBy(CompareRule::NoCase),
//   };
//
// The walks only move members; a class's own steps around them (its stream
// version, its base's part, its XML type, its dirty flag) stay the class's,
// or come from RecordValue for the values.
//
// Codecs, by the member's type:
//   Number   VARIANT_BOOL, SHORT, LONG, double: little-endian in its own
//            width; XML a boolean child, an integer child, a double child
//   Flag     VARIANT_BOOL held as -1 or 0 (AsFlag): any other value is
//            stored, read back, copied and compared as -1
//   Text     String: the foundation string's stream form; XML a text child
//   Variant  Variant: the variant's stream form; XML a typed child
//   Object   ComPtr<I>: the object form (only the entry's classes read
//            back); XML an object child of the entry's XML type
//   List     a list of 32-bit values (ListOf): the list's own stream form;
//            read from another object through its count and item getters,
//            copied entry by entry and compared in any order; XML, when it
//            names an element and the names of its values (InXml), a string
//            array child of the values' names written when the list holds a
//            value, read back emptied first (absent: empty; a name that names
//            no value is passed over). A list the class copies and compares
//            itself (StoredList) has its stream form only
//   Texts    a list of texts (TextsOf): its own stream form; read from
//            another object through its count and item getters, copied
//            entry by entry as it stands and compared without regard to
//            case, as often, in any order; XML, when it names an element
//            (InXml), a string array child written when the list holds a
//            text, read back emptied first (absent: empty)
//
// Assign asks the source for each entry's face: a source without it is
// refused with E_INVALIDARG, or, for an entry that keeps its value then
// (WithoutFace(FaceAbsent::Keeps)), the member stays as it is. IsEqual finds
// a source without an entry's face not equal either way.
//
// Cut-off input: ReadStream reads every member first and keeps none of them
// unless all were read (Keep::Whole), or keeps each as it is read
// (Keep::EachRead); either way E_FAIL. A list is read in place either way,
// keeping what its own reading keeps. ReadXml keeps each member as it is
// read and stops at the first failure; a member absent from the XML fails,
// is emptied or is kept, by the entry's XmlAbsent rule.
//
// A member written to XML only while a flag of the class is on (or off),
// XmlWhen, as filter pairs are, is read back as the entry's XmlAbsent rule
// says when the writer left it out.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/Variant.h"
#include "values/XmlMembers.h"

#include <algorithm>
#include <concepts>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavo {

enum class Codec { Number, Text, Variant, Object, Flag };

// A boolean as the flags hold it: -1 for anything but 0.
constexpr bool IsTrue(VARIANT_BOOL flag) noexcept { return flag != VARIANT_FALSE; }
constexpr VARIANT_BOOL Canonical(VARIANT_BOOL flag) noexcept { return IsTrue(flag) ? VARIANT_TRUE : VARIANT_FALSE; }

// Assign: the value as the other object hands it out (Take), the object it
// hands out itself (Share), a copy of that object (Clone, CopyOf under the
// entry's policy; a failed copy leaves none), or nothing (Skip).
enum class CopyRule { Take, Share, Clone, Skip };

// IsEqual: exactly equal (a NaN never matches), texts without regard to
// case (NoCase), objects by their IClone::IsEqual with two nulls the same
// (ByIsEqual), or not compared (Skip).
enum class CompareRule { Exact, NoCase, ByIsEqual, Skip };

// Deserialize, a member whose child is absent: E_FAIL (Fails), the member's
// empty value (Empties), or the member as it was (Keeps).
enum class XmlAbsent { Fails, Empties, Keeps };

// Load: what a stream that ends part-way leaves.
enum class Keep { Whole, EachRead };

// Assign, a source that lacks the face of an entry's getter: E_INVALIDARG
// (Refuses), or the member as it was (Keeps).
enum class FaceAbsent { Refuses, Keeps };

// The object form of an object member: the classes its stream form reads
// back, its XML type, and whether the XML child must be of that type
// (XmlReadObjectOfType) or is only asked for it (XmlReadObject).
struct ObjectForm {
    std::span<const CLSID> accepted{};
    const wchar_t* xmlType = nullptr;
    bool exactXmlType = false;
    // A stream whose object is the null object fails to load.
    bool refusesNull = false;
    // The object's own dirty flag is cleared whenever the member is saved.
    bool alwaysClears = false;
};

namespace members {

// A copy of a list entry with one field set: the step of every builder
// (.From, .ComparedBy, ...).
template <class E, class F, class V>
constexpr E With(E entry, F E::*field, V value)
{
    entry.*field = value;
    return entry;
}

// The member types and their codecs.
template <class M>
struct IsComPtr : std::false_type {};
template <class I>
struct IsComPtr<ComPtr<I>> : std::true_type {
    using Interface = I;
};

template <class M>
constexpr Codec CodecOf()
{
    if constexpr (std::is_same_v<M, String>)
        return Codec::Text;
    else if constexpr (std::is_same_v<M, Variant>)
        return Codec::Variant;
    else if constexpr (IsComPtr<M>::value)
        return Codec::Object;
    else {
        static_assert(std::is_arithmetic_v<M>, "a member is a number, a String, a Variant or a ComPtr");
        return Codec::Number;
    }
}

// What a getter of type A hands out, owned: texts as BString, VARIANTs as
// Variant, objects as ComPtr.
template <class A>
struct Held {
    A value{};
    A* put() noexcept { return &value; }
    A get() const noexcept { return value; }
};
template <>
struct Held<BSTR> {
    BString value;
    BSTR* put() noexcept { return value.put(); }
    BSTR get() const noexcept { return value.get(); }
};
template <>
struct Held<VARIANT> {
    Variant value;
    VARIANT* put() noexcept { return value.put(); }
    const VARIANT& get() const noexcept { return value.get(); }
};
template <class I>
struct Held<I*> {
    ComPtr<I> value;
    I** put() noexcept { return value.put(); }
    I* get() const noexcept { return value.get(); }
};

} // namespace members

// One entry of a member list. Face is the interface whose getter hands the
// member out (A: the getter's out type); null getter: the member is
// neither copied nor compared.
template <class Owner, class M, class Face, class A>
struct Member {
    using OwnerType = Owner;
    using Type = M;
    using FaceType = Face;
    using Argument = A;

    const wchar_t* element;
    M Owner::*field;
    HRESULT (Face::*get)(A*);
    Codec codec = members::CodecOf<M>();
    CopyRule copy = members::CodecOf<M>() == Codec::Object ? CopyRule::Clone : CopyRule::Take;
    CompareRule compare = members::CodecOf<M>() == Codec::Object ? CompareRule::ByIsEqual : CompareRule::Exact;
    XmlAbsent absent = XmlAbsent::Fails;
    // The stream form holds the member from this version of the class on.
    SHORT fromVersion = 0;
    CopyPolicy copyPolicy = CopyPolicy::Fail;
    ObjectForm object{};
    FaceAbsent faceAbsent = FaceAbsent::Refuses;
    // Serialize writes the member only while this flag of the owner is on
    // (writtenOn) or off; none: always.
    VARIANT_BOOL Owner::*writtenWhen = nullptr;
    bool writtenOn = true;

    constexpr Member CopiedBy(CopyRule rule, CopyPolicy policy = CopyPolicy::Fail) const
    {
        return members::With(members::With(*this, &Member::copy, rule), &Member::copyPolicy, policy);
    }
    constexpr Member ComparedBy(CompareRule rule) const { return members::With(*this, &Member::compare, rule); }
    constexpr Member WhenAbsent(XmlAbsent rule) const { return members::With(*this, &Member::absent, rule); }
    constexpr Member From(SHORT version) const { return members::With(*this, &Member::fromVersion, version); }
    constexpr Member WithoutFace(FaceAbsent rule) const { return members::With(*this, &Member::faceAbsent, rule); }
    constexpr Member Objects(ObjectForm form) const { return members::With(*this, &Member::object, form); }
    constexpr Member XmlWhen(VARIANT_BOOL Owner::*flag, bool on = true) const
    {
        return members::With(members::With(*this, &Member::writtenWhen, flag), &Member::writtenOn, on);
    }
    constexpr Member AsFlag() const
    {
        static_assert(std::is_same_v<M, VARIANT_BOOL>, "a flag is a VARIANT_BOOL");
        return members::With(*this, &Member::codec, Codec::Flag);
    }
};

template <class Owner, class M, class Face, class A>
constexpr Member<Owner, M, Face, A> MemberOf(const wchar_t* element, M Owner::*field, HRESULT (Face::*get)(A*))
{
    return {element, field, get};
}

// A member list entry that no getter of the class's interface hands out
// alone: written and read, neither copied nor compared by the walks.
template <class Owner, class M>
constexpr auto StoredMember(const wchar_t* element, M Owner::*field)
{
    return Member<Owner, M, IUnknown, M>{element, field, nullptr};
}

// A list of 32-bit values as a member: its own stream form (Write, and Read
// with the list's rule for values a stream repeats), cleared and appended
// to by a copy, walked by a comparison.
template <class L>
concept ValueList = requires(L& list, const L& held, IStream* stream, typename L::Repeats repeats, LONG value) {
    { held.Write(stream) } -> std::same_as<HRESULT>;
    { list.Read(stream, repeats) } -> std::same_as<HRESULT>;
    { list.Append(value) } -> std::same_as<HRESULT>;
    list.Clear();
    { *held.begin() } -> std::convertible_to<LONG>;
    held.end();
};

// A list's copy and comparison: the other list as it stands, repeats kept,
// and equal when it holds the same values as often in any order (AsItStands);
// or each of its values added once, and equal when it has as many values and
// each is held here (EachOnce).
enum class ListRule { AsItStands, EachOnce };

// The names of a list's values in its XML form: the platform object that
// names them (made when a form needs it), a value's name and a name's value
// through it. NamesBy<Class, &Namer::Name, &Namer::Value> makes it for a
// class of namer.
struct ValueNames {
    HRESULT (*make)(ComPtr<IUnknown>& namer) = nullptr;
    HRESULT (*name)(IUnknown* namer, LONG value, BSTR* name) = nullptr;
    HRESULT (*value)(IUnknown* namer, BSTR name, LONG* value) = nullptr;
};

namespace members {
template <class F>
struct MethodOf;
template <class C, class... A>
struct MethodOf<HRESULT (C::*)(A...)> {
    using Class = C;
};
} // namespace members

template <const CLSID& Class, auto Name, auto Value>
constexpr ValueNames NamesBy() noexcept
{
    using Namer = typename members::MethodOf<decltype(Name)>::Class;
    static_assert(std::is_same_v<Namer, typename members::MethodOf<decltype(Value)>::Class>);
    return {
        [](ComPtr<IUnknown>& namer) -> HRESULT {
            namer.reset();
            ComPtr<Namer> made;
            RETURN_IF_FAILED(OxCreateInstance(Class, made));
            RETURN_HR_IF_NULL(E_FAIL, made);
            namer = ComPtr<IUnknown>(static_cast<IUnknown*>(made.get()));
            return S_OK;
        },
        [](IUnknown* namer, LONG value, BSTR* name) { return (static_cast<Namer*>(namer)->*Name)(value, name); },
        [](IUnknown* namer, BSTR name, LONG* value) { return (static_cast<Namer*>(namer)->*Value)(name, value); },
    };
}

// The same for names a class keeps in tables of its own: name(LONG, BSTR*)
// and value(BSTR, LONG*) are plain functions, and there is no namer to make.
template <auto Name, auto Value>
    requires std::is_same_v<decltype(Name), HRESULT (*)(LONG, BSTR*)> &&
             std::is_same_v<decltype(Value), HRESULT (*)(BSTR, LONG*)>
constexpr ValueNames NamesBy() noexcept
{
    return {
        [](ComPtr<IUnknown>& namer) -> HRESULT {
            namer.reset();
            return S_OK;
        },
        [](IUnknown*, LONG value, BSTR* name) { return Name(value, name); },
        [](IUnknown*, BSTR name, LONG* value) { return Value(name, value); },
    };
}

// Serialize, a value the namer cannot name: left out (its name would not
// read back), or the whole write fails with E_FAIL before anything is
// written (left out, the list would read back allowing more).
enum class Unnamed { LeftOut, Fails };

// Deserialize, a child that holds an object but no string array: E_FAIL
// (Refused), or read as an absent child (Passed).
enum class OtherArray { Refused, Passed };

// One list entry: the list, the getters of its count and of one value that
// another object of the kind hands it out through, the stream's reading
// rule and the copy and comparison rule.
template <class Owner, ValueList L, class Face>
struct ListMember {
    using OwnerType = Owner;
    using Type = L;
    using FaceType = Face;

    L Owner::*field;
    HRESULT (Face::*count)(LONG*);
    HRESULT (Face::*item)(LONG, LONG*);
    typename L::Repeats repeats{};
    ListRule rule = ListRule::AsItStands;
    // The stream form holds the list from this version of the class on.
    SHORT fromVersion = 0;
    // The string array child of the XML form, with the names of the values
    // and its rules; none: the XML walks pass the list by. A repeated name
    // reads back by the stream's reading rule.
    const wchar_t* element = nullptr;
    ValueNames names{};
    Unnamed unnamed = Unnamed::LeftOut;
    OtherArray otherArray = OtherArray::Refused;

    constexpr ListMember InXml(const wchar_t* child, ValueNames valueNames, Unnamed unnamedRule = Unnamed::LeftOut,
                               OtherArray otherRule = OtherArray::Refused) const
    {
        ListMember m = *this;
        m.element = child;
        m.names = valueNames;
        m.unnamed = unnamedRule;
        m.otherArray = otherRule;
        return m;
    }
    constexpr ListMember From(SHORT version) const { return members::With(*this, &ListMember::fromVersion, version); }
    constexpr ListMember Reading(typename L::Repeats readRule) const
    {
        return members::With(*this, &ListMember::repeats, readRule);
    }
    constexpr ListMember CopiedBy(ListRule copyRule) const { return members::With(*this, &ListMember::rule, copyRule); }
};

template <class Owner, ValueList L, class Face>
constexpr ListMember<Owner, L, Face> ListOf(L Owner::*field, HRESULT (Face::*count)(LONG*),
                                            HRESULT (Face::*item)(LONG, LONG*))
{
    return {field, count, item};
}

// A list that only the XML walks move (InXml): the class keeps its stream
// form, copy and comparison.
template <class Owner, ValueList L>
constexpr ListMember<Owner, L, IUnknown> XmlListOf(L Owner::*field)
{
    return {field, nullptr, nullptr};
}

// A list with its own stream form (Write, Read) that only the stream walks
// move: the class copies, compares and writes to XML itself.
template <class L>
concept StreamedList = requires(L& list, const L& held, IStream* stream) {
    { held.Write(stream) } -> std::same_as<HRESULT>;
    { list.Read(stream) } -> std::same_as<HRESULT>;
};

template <class Owner, StreamedList L>
struct StoredListMember {
    using OwnerType = Owner;
    using Type = L;
    using FaceType = IUnknown;

    L Owner::*field;
    // The stream form holds the list from this version of the class on.
    SHORT fromVersion = 0;
    static constexpr const wchar_t* element = nullptr;

    constexpr StoredListMember From(SHORT version) const
    {
        return members::With(*this, &StoredListMember::fromVersion, version);
    }
};

template <class Owner, StreamedList L>
constexpr StoredListMember<Owner, L> StoredList(L Owner::*field)
{
    return {field};
}

// A list of texts as a member: its own stream form (Write, Read), cleared
// and appended to by a copy, walked by a comparison.
template <class L>
concept TextValueList = requires(L& list, const L& held, IStream* stream, std::wstring_view text) {
    { held.Write(stream) } -> std::same_as<HRESULT>;
    { list.Read(stream) } -> std::same_as<HRESULT>;
    { list.Append(text) } -> std::same_as<HRESULT>;
    list.Clear();
    { *held.begin() } -> std::convertible_to<const String&>;
    held.end();
};

// One text list entry: the list and the getters of its count and of one
// text that another object of the kind hands it out through.
template <class Owner, TextValueList L, class Face>
struct TextListMember {
    using OwnerType = Owner;
    using Type = L;
    using FaceType = Face;

    L Owner::*field;
    HRESULT (Face::*count)(LONG*);
    HRESULT (Face::*item)(LONG, BSTR*);
    // The stream form holds the list from this version of the class on.
    SHORT fromVersion = 0;
    // The string array child of the XML form; none: the XML walks pass the
    // list by.
    const wchar_t* element = nullptr;

    constexpr TextListMember From(SHORT version) const
    {
        return members::With(*this, &TextListMember::fromVersion, version);
    }
    constexpr TextListMember InXml(const wchar_t* child) const
    {
        return members::With(*this, &TextListMember::element, child);
    }
};

template <class Owner, TextValueList L, class Face>
constexpr TextListMember<Owner, L, Face> TextsOf(L Owner::*field, HRESULT (Face::*count)(LONG*),
                                                 HRESULT (Face::*item)(LONG, BSTR*))
{
    return {field, count, item};
}

namespace members {

// Whether two lists of texts hold the same texts as often, compared without
// regard to case, in any order.
bool SameTextsNoCase(std::vector<String> a, std::vector<String> b);

// --- One member -------------------------------------------------------------

// The member's stream form.
template <class M>
HRESULT WriteOne(IStream* stream, const M& value, const ObjectForm& form, BOOL clearDirty)
{
    if constexpr (std::is_same_v<M, String> || std::is_same_v<M, Variant>)
        return Boundary([&] { return value.Write(stream); });
    else if constexpr (IsComPtr<M>::value)
        return SaveObject(stream, value.get(), form.alwaysClears ? TRUE : clearDirty);
    else
        return OxStreamWrite(stream, value);
}
template <class M>
HRESULT ReadOne(IStream* stream, M& value, const ObjectForm& form)
{
    if constexpr (std::is_same_v<M, String> || std::is_same_v<M, Variant>) {
        return Boundary([&] { return value.Read(stream); });
    } else if constexpr (IsComPtr<M>::value) {
        RETURN_IF_FAILED(LoadObject(stream, form.accepted, value));
        return form.refusesNull && !value ? E_FAIL : S_OK;
    } else {
        return OxStreamRead(stream, value);
    }
}

// The member's XML child: the write's status.
template <class M>
HRESULT WriteOne(IXMLSerializeData* data, const wchar_t* name, const M& value)
{
    if constexpr (std::is_same_v<M, VARIANT_BOOL>)
        return XmlWriteBool(data, name, value);
    else if constexpr (std::is_same_v<M, double>)
        return XmlWriteDouble(data, name, value);
    else if constexpr (std::is_same_v<M, LONG>)
        return XmlWriteLong(data, name, value);
    else if constexpr (std::is_same_v<M, String>)
        return XmlWriteString(data, name, value);
    else if constexpr (std::is_same_v<M, Variant>)
        return XmlWriteVariant(data, name, value);
    else if constexpr (IsComPtr<M>::value)
        return XmlWriteObject(data, name, value.get());
    else
        return E_NOTIMPL;
}

// Reads the child into value: S_OK, S_FALSE when it is absent (value: its
// empty value), or the read's failure code (value: what the read left).
template <class M>
HRESULT ReadOne(IXMLSerializeData* data, const wchar_t* name, M& value, const ObjectForm& form)
{
    value = M{};
    if constexpr (std::is_same_v<M, VARIANT_BOOL>) {
        return XmlReadBool(data, name, value);
    } else if constexpr (std::is_same_v<M, double>) {
        return XmlReadDouble(data, name, value);
    } else if constexpr (std::is_same_v<M, LONG>) {
        return XmlReadLong(data, name, value);
    } else if constexpr (std::is_same_v<M, String>) {
        return XmlReadString(data, name, value);
    } else if constexpr (std::is_same_v<M, Variant>) {
        return XmlReadVariant(data, name, value);
    } else if constexpr (IsComPtr<M>::value) {
        ComPtr<IUnknown> object;
        const HRESULT read = form.exactXmlType ? XmlReadObjectOfType(data, name, form.xmlType, object)
                                               : XmlReadObject(data, name, form.xmlType, object);
        RETURN_IF_FAILED(read);
        value = object.query<typename IsComPtr<M>::Interface>();
        // An object that is not of the member's interface is unreadable.
        return object && !value ? E_FAIL : read;
    } else {
        return E_NOTIMPL;
    }
}

template <class E>
struct IsList : std::false_type {};
template <class Owner, class L, class Face>
struct IsList<ListMember<Owner, L, Face>> : std::true_type {};
template <class E>
inline constexpr bool kIsList = IsList<std::decay_t<E>>::value;
template <class E>
struct IsStoredList : std::false_type {};
template <class Owner, class L>
struct IsStoredList<StoredListMember<Owner, L>> : std::true_type {};
template <class E>
inline constexpr bool kIsStoredList = IsStoredList<std::decay_t<E>>::value;
template <class E>
struct IsTextList : std::false_type {};
template <class Owner, class L, class Face>
struct IsTextList<TextListMember<Owner, L, Face>> : std::true_type {};
template <class E>
inline constexpr bool kIsTextList = IsTextList<std::decay_t<E>>::value;
// Read in place by the stream's walk, passed by by the XML walks.
template <class E>
inline constexpr bool kInPlace = kIsList<E> || kIsStoredList<E> || kIsTextList<E>;

// What a stream's reading holds of an entry until the members are kept:
// the member's value; nothing for a list, which is read in place.
struct ReadInPlace {};
template <class E>
struct Slot {
    using Type = typename E::Type;
};
template <class Owner, class L, class Face>
struct Slot<ListMember<Owner, L, Face>> {
    using Type = ReadInPlace;
};
template <class Owner, class L>
struct Slot<StoredListMember<Owner, L>> {
    using Type = ReadInPlace;
};
template <class Owner, class L, class Face>
struct Slot<TextListMember<Owner, L, Face>> {
    using Type = ReadInPlace;
};
template <class E>
using SlotOf = typename Slot<std::decay_t<E>>::Type;

// The other object's list of values or texts through its count and item
// getters; a failing getter stops with its status.
template <class E, class Out>
HRESULT ReadEach(const E& entry, typename E::FaceType* face, std::vector<Out>& out)
{
    return Boundary([&]() -> HRESULT {
        out.clear();
        LONG count = 0;
        RETURN_IF_FAILED((face->*entry.count)(&count));
        for (LONG i = 0; i < count; ++i) {
            if constexpr (std::is_same_v<Out, String>) {
                BString text;
                RETURN_IF_FAILED((face->*entry.item)(i, text.put()));
                out.emplace_back(text.view());
            } else {
                LONG value = 0;
                RETURN_IF_FAILED((face->*entry.item)(i, &value));
                out.push_back(value);
            }
        }
        return S_OK;
    });
}

// The texts in place of the list's, as they stand.
template <TextValueList L>
HRESULT TakeTexts(L& list, const std::vector<String>& texts)
{
    list.Clear();
    for (const String& text : texts)
        RETURN_IF_FAILED(list.Append(text.view()));
    return S_OK;
}

template <TextValueList L>
bool SameTexts(const L& list, std::vector<String> theirs)
{
    return SameTextsNoCase(std::vector<String>(list.begin(), list.end()), std::move(theirs));
}

template <ValueList L>
bool Holds(const L& list, LONG value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The list in place of its values, by the rule.
template <ValueList L>
HRESULT TakeList(L& list, const std::vector<LONG>& values, ListRule rule)
{
    list.Clear();
    for (const LONG value : values) {
        if (rule == ListRule::EachOnce && Holds(list, value))
            continue;
        RETURN_IF_FAILED(list.Append(value));
    }
    return S_OK;
}

// Whether the list is the same as theirs by the rule.
template <ValueList L>
bool SameList(const L& list, std::vector<LONG> theirs, ListRule rule)
{
    std::vector<LONG> mine(list.begin(), list.end());
    if (mine.size() != theirs.size())
        return false;
    if (rule == ListRule::EachOnce)
        return std::all_of(theirs.begin(), theirs.end(), [&](LONG value) { return Holds(list, value); });
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    return mine == theirs;
}

// A value read or taken for the entry's member, in the member's form (a
// flag -1 or 0).
template <class E>
void Settle(const E& entry, typename E::Type& value) noexcept
{
    if constexpr (std::is_same_v<typename E::Type, VARIANT_BOOL>) {
        if (entry.codec == Codec::Flag)
            value = Canonical(value);
    }
}

// The entry's member in its stream form; read back settled.
template <class E>
HRESULT WriteEntry(IStream* stream, const E& entry, const typename E::Type& value, BOOL clearDirty)
{
    if constexpr (kInPlace<E>) {
        return value.Write(stream);
    } else {
        if constexpr (std::is_same_v<typename E::Type, VARIANT_BOOL>) {
            if (entry.codec == Codec::Flag)
                return OxStreamWrite(stream, Canonical(value));
        }
        return WriteOne(stream, value, entry.object, clearDirty);
    }
}
template <class E>
HRESULT ReadEntry(IStream* stream, const E& entry, typename E::Type& value)
{
    RETURN_IF_FAILED(ReadOne(stream, value, entry.object));
    Settle(entry, value);
    return S_OK;
}

// The member from what another object's getter handed out, by the copy
// rule; S_OK or the copy's failure (member unchanged then, but for a failed
// Clone, which leaves none).
template <class E, class H>
HRESULT TakeOne(const E& entry, typename E::Type& member, H& held)
{
    using M = typename E::Type;
    if constexpr (IsComPtr<M>::value) {
        if (entry.copy == CopyRule::Clone)
            return CopyOf(held.get(), member, entry.copyPolicy);
        member = std::move(held.value);
        return S_OK;
    } else if constexpr (std::is_same_v<M, String>) {
        return Boundary([&] {
            member = String::FromBSTR(held.get());
            return S_OK;
        });
    } else {
        member = std::move(held.value);
        Settle(entry, member);
        return S_OK;
    }
}

// Whether the member is the same as what another object's getter handed
// out, by the comparison rule.
template <class E, class H>
bool SameOne(const E& entry, const typename E::Type& member, const H& held)
{
    using M = typename E::Type;
    switch (entry.compare) {
    case CompareRule::Skip:
        return true;
    case CompareRule::ByIsEqual:
        if constexpr (IsComPtr<M>::value) {
            if (!member || !held.get())
                return !member && !held.get();
            const auto own = member.template query<IClone>();
            const auto theirs = QueryAs<IClone>(held.get());
            VARIANT_BOOL equal = VARIANT_FALSE;
            return own && theirs && SUCCEEDED(own->IsEqual(theirs.get(), &equal)) && equal != VARIANT_FALSE;
        }
        return false;
    case CompareRule::NoCase:
        if constexpr (std::is_same_v<M, String>)
            return member.EqualsNoCase(BstrView(held.get()));
        return false;
    case CompareRule::Exact:
        if constexpr (std::is_same_v<M, String>)
            return member.view() == BstrView(held.get());
        else if constexpr (IsComPtr<M>::value)
            return IsSameObject(member.get(), held.get());
        else if constexpr (std::is_same_v<M, VARIANT_BOOL>)
            return entry.codec == Codec::Flag ? member == Canonical(held.value) : member == held.value;
        else
            return member == held.value;
    }
    return false;
}

// --- The walks --------------------------------------------------------------

template <class List, class Each>
HRESULT ForEach(const List& list, Each each)
{
    return std::apply([&](const auto&... entry) {
        HRESULT hr = S_OK;
        ((hr = SUCCEEDED(hr) ? each(entry) : hr), ...);
        return hr;
    }, list);
}

// Save: each member the stream version holds, in list order; E_FAIL when a
// write fails.
template <class Owner, class List>
HRESULT WriteStream(IStream* stream, const Owner& owner, const List& list, SHORT version, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return ForEach(list, [&](const auto& entry) -> HRESULT {
        if (version < entry.fromVersion)
            return S_OK;
        RETURN_FAIL_IF_FAILED(WriteEntry(stream, entry, owner.*entry.field, clearDirty));
        return S_OK;
    });
}

// Load: each member the stream version holds; a member the version does
// not hold is left as it is. E_FAIL when a read fails, with the members
// kept by the Keep rule.
template <class Owner, class List>
HRESULT ReadStream(IStream* stream, Owner& owner, const List& list, SHORT version, Keep keep = Keep::Whole)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return std::apply([&](const auto&... entry) -> HRESULT {
        std::tuple<SlotOf<decltype(entry)>...> read;
        HRESULT hr = S_OK;
        std::apply([&](auto&... slot) {
            auto one = [&](const auto& e, auto& value) {
                if (FAILED(hr) || version < e.fromVersion)
                    return;
                if constexpr (kIsStoredList<decltype(e)> || kIsTextList<decltype(e)>) {
                    hr = (owner.*e.field).Read(stream);
                } else if constexpr (kIsList<decltype(e)>) {
                    hr = (owner.*e.field).Read(stream, e.repeats);
                } else {
                    hr = ReadEntry(stream, e, value);
                    if (SUCCEEDED(hr) && keep == Keep::EachRead)
                        owner.*e.field = std::move(value);
                }
            };
            (one(entry, slot), ...);
        }, read);
        RETURN_FAIL_IF_FAILED(hr);
        if (keep == Keep::Whole)
            std::apply([&](auto&... slot) {
                auto commit = [&](const auto& e, auto& value) {
                    if constexpr (!kInPlace<decltype(e)>) {
                        if (version >= e.fromVersion)
                            owner.*e.field = std::move(value);
                    }
                };
                (commit(entry, slot), ...);
            }, read);
        return S_OK;
    }, list);
}

// Whether Serialize writes the member now: it has no flag it depends on, or
// that flag is as the entry asks.
template <class E, class Owner>
bool WrittenNow(const E& entry, const Owner& owner) noexcept
{
    if constexpr (requires { entry.writtenWhen; }) {
        if (entry.writtenWhen)
            return IsTrue(owner.*entry.writtenWhen) == entry.writtenOn;
    }
    return true;
}

// A list's XML child: the names of its values in list order, none when it
// is empty.
template <class E, class L>
HRESULT WriteNamedList(IXMLSerializeData* data, const E& entry, const L& list)
{
    if (list.begin() == list.end())
        return S_OK;
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> namer;
        RETURN_IF_FAILED(entry.names.make(namer));
        std::vector<BString> names;
        for (const LONG value : list) {
            BString name;
            if (SUCCEEDED(entry.names.name(namer.get(), value, name.put())) && !name.empty())
                names.push_back(std::move(name));
            else if (entry.unnamed == Unnamed::Fails)
                return E_FAIL;
        }
        std::vector<std::wstring_view> views;
        for (const BString& name : names)
            views.push_back(name.view());
        return XmlWriteStringArray(data, entry.element, views);
    });
}

// The list emptied, then each value the child names added in order (a
// repeated one by the stream's reading rule). S_OK when the child is
// absent; E_FAIL when it cannot be read.
template <class E, class L>
HRESULT ReadNamedList(IXMLSerializeData* data, const E& entry, L& list)
{
    list.Clear();
    return Boundary([&]() -> HRESULT {
        std::vector<std::wstring> texts;
        const HRESULT found =
            XmlReadStringArray(data, entry.element, texts, entry.otherArray == OtherArray::Passed);
        RETURN_FAIL_IF_FAILED(found);
        if (found != S_OK)
            return S_OK;
        ComPtr<IUnknown> namer;
        RETURN_IF_FAILED(entry.names.make(namer));
        for (const std::wstring& text : texts) {
            LONG value = 0;
            if (FAILED(entry.names.value(namer.get(), BString(text).get(), &value)))
                continue;
            if (entry.repeats == L::Repeats::ReadOnce && Holds(list, value))
                continue;
            RETURN_IF_FAILED(list.Append(value));
        }
        return S_OK;
    });
}

// Serialize: each member with an element as its child, in list order; the
// first failing write's status.
template <class E, class Owner>
HRESULT WriteXmlEntry(IXMLSerializeData* data, const Owner& owner, const E& entry)
{
    if constexpr (kIsTextList<E>) {
        const auto& list = owner.*entry.field;
        if (!entry.element || list.begin() == list.end())
            return S_OK;
        return Boundary([&] {
            std::vector<std::wstring_view> texts;
            for (const String& text : list)
                texts.push_back(text.view());
            return XmlWriteStringArray(data, entry.element, texts);
        });
    } else if constexpr (kIsList<E>) {
        if (!entry.element)
            return S_OK;
        return WriteNamedList(data, entry, owner.*entry.field);
    } else if constexpr (kInPlace<E>) {
        return S_OK;
    } else {
        if (!entry.element || !WrittenNow(entry, owner))
            return S_OK;
        return WriteOne(data, entry.element, owner.*entry.field);
    }
}
template <class Owner, class List>
HRESULT WriteXml(IXMLSerializeData* data, const Owner& owner, const List& list)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return ForEach(list, [&](const auto& entry) { return WriteXmlEntry(data, owner, entry); });
}

// Deserialize: each member with an element, in list order, kept as it is
// read. E_FAIL at the first child that is unreadable, or absent under
// XmlAbsent::Fails; the members before it are kept (a list of texts whose
// child is unreadable is left empty).
template <class E, class Owner>
HRESULT ReadXmlEntry(IXMLSerializeData* data, Owner& owner, const E& entry)
{
    if constexpr (kIsTextList<E>) {
        if (!entry.element)
            return S_OK;
        auto& list = owner.*entry.field;
        list.Clear();
        return Boundary([&]() -> HRESULT {
            std::vector<std::wstring> texts;
            RETURN_FAIL_IF_FAILED(XmlReadStringArray(data, entry.element, texts));
            for (const std::wstring& text : texts)
                RETURN_IF_FAILED(list.Append(text));
            return S_OK;
        });
    } else if constexpr (kIsList<E>) {
        if (!entry.element)
            return S_OK;
        return ReadNamedList(data, entry, owner.*entry.field);
    } else if constexpr (kInPlace<E>) {
        return S_OK;
    } else {
        if (!entry.element)
            return S_OK;
        typename E::Type value{};
        const HRESULT read = ReadOne(data, entry.element, value, entry.object);
        RETURN_FAIL_IF_FAILED(read);
        Settle(entry, value);
        if (read == S_FALSE) {
            RETURN_HR_IF(E_FAIL, entry.absent == XmlAbsent::Fails);
            if (entry.absent == XmlAbsent::Keeps)
                return S_OK;
        }
        owner.*entry.field = std::move(value);
        return S_OK;
    }
}
template <class Owner, class List>
HRESULT ReadXml(IXMLSerializeData* data, Owner& owner, const List& list)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return ForEach(list, [&](const auto& entry) { return ReadXmlEntry(data, owner, entry); });
}

// What the copy and the comparison read of another object for an entry:
// what its getter hands out, or a list's values.
template <class E>
struct Theirs {
    using Type = Held<typename E::Argument>;
};
template <class Owner, class L, class Face>
struct Theirs<ListMember<Owner, L, Face>> {
    using Type = std::vector<LONG>;
};
template <class Owner, class L>
struct Theirs<StoredListMember<Owner, L>> {
    using Type = ReadInPlace;
};
template <class Owner, class L, class Face>
struct Theirs<TextListMember<Owner, L, Face>> {
    using Type = std::vector<String>;
};
template <class E>
using TheirsOf = typename Theirs<std::decay_t<E>>::Type;

// Whether the walks copy and compare the entry: it has a getter, and its
// rule does not pass it by.
template <class E>
constexpr bool Copied(const E& entry) noexcept
{
    if constexpr (kIsList<E> || kIsTextList<E>)
        return true;
    else
        return entry.get && entry.copy != CopyRule::Skip;
}
template <class E>
constexpr bool Compared(const E& entry) noexcept
{
    if constexpr (kIsList<E> || kIsTextList<E>)
        return true;
    else
        return entry.get && entry.compare != CompareRule::Skip;
}

// The entry read from the other object's face.
template <class E, class F>
HRESULT ReadTheirs(const E& entry, F* face, TheirsOf<E>& theirs)
{
    if constexpr (kIsList<E> || kIsTextList<E>)
        return ReadEach(entry, face, theirs);
    else
        return (face->*entry.get)(theirs.put());
}

// Whether Assign keeps the member of an entry whose face the source lacks.
template <class E>
constexpr bool KeptWithoutFace(const E& entry) noexcept
{
    if constexpr (requires { entry.faceAbsent; })
        return entry.faceAbsent == FaceAbsent::Keeps;
    else
        return false;
}

// Assign: every member with a getter read from the source through its
// face (E_INVALIDARG when the source has none, unless the entry keeps its
// member then), then all read taken by their copy rules. A getter's failure
// is the answer and nothing is taken.
template <class Owner, class List>
HRESULT CopyFrom(IUnknown* source, Owner& owner, const List& list)
{
    return std::apply([&](const auto&... entry) -> HRESULT {
        std::tuple<TheirsOf<decltype(entry)>...> theirs;
        // Which entries were read from the source.
        bool read[sizeof...(entry)] = {};
        HRESULT hr = S_OK;
        std::size_t at = 0;
        std::apply([&](auto&... held) {
            auto one = [&](const auto& e, auto& h) {
                const std::size_t index = at++;
                if constexpr (!kIsStoredList<decltype(e)>) {
                    if (FAILED(hr) || !Copied(e))
                        return;
                    auto face = QueryAs<typename std::decay_t<decltype(e)>::FaceType>(source);
                    if (!face) {
                        if (!KeptWithoutFace(e))
                            hr = E_INVALIDARG;
                        return;
                    }
                    hr = ReadTheirs(e, face.get(), h);
                    read[index] = SUCCEEDED(hr);
                }
            };
            (one(entry, held), ...);
        }, theirs);
        RETURN_IF_FAILED(hr);
        at = 0;
        std::apply([&](auto&... held) {
            auto take = [&](const auto& e, auto& h) {
                if (!read[at++])
                    return;
                if constexpr (kIsStoredList<decltype(e)>) {
                    return;
                } else if constexpr (kIsList<decltype(e)>) {
                    const HRESULT taken = TakeList(owner.*e.field, h, e.rule);
                    if (FAILED(taken) && SUCCEEDED(hr))
                        hr = taken;
                } else if constexpr (kIsTextList<decltype(e)>) {
                    const HRESULT taken = Boundary([&] { return TakeTexts(owner.*e.field, h); });
                    if (FAILED(taken) && SUCCEEDED(hr))
                        hr = taken;
                } else {
                    const HRESULT taken = TakeOne(e, owner.*e.field, h);
                    if (FAILED(taken) && e.copy != CopyRule::Clone && SUCCEEDED(hr))
                        hr = taken;
                }
            };
            (take(entry, held), ...);
        }, theirs);
        return hr;
    }, list);
}

// IsEqual: every compared member with a getter read from the other object
// through its face and compared, in list order; same is false at the first
// difference or when the other has no face (S_OK), and a getter's failure
// is the answer.
template <class E, class Owner>
HRESULT SameEntry(IUnknown* other, const Owner& owner, const E& entry, bool& differs)
{
    if constexpr (kIsStoredList<E>) {
        return S_OK;
    } else {
        if (differs || !Compared(entry))
            return S_OK;
        auto face = QueryAs<typename E::FaceType>(other);
        if (!face) {
            differs = true;
            return S_OK;
        }
        TheirsOf<E> theirs;
        RETURN_IF_FAILED(ReadTheirs(entry, face.get(), theirs));
        bool sameOne = false;
        RETURN_IF_FAILED(Boundary([&] {
            if constexpr (kIsList<E>)
                sameOne = SameList(owner.*entry.field, std::move(theirs), entry.rule);
            else if constexpr (kIsTextList<E>)
                sameOne = SameTexts(owner.*entry.field, std::move(theirs));
            else
                sameOne = SameOne(entry, owner.*entry.field, theirs);
            return S_OK;
        }));
        differs = !sameOne;
        return S_OK;
    }
}
template <class Owner, class List>
HRESULT SameAs(IUnknown* other, const Owner& owner, const List& list, bool& same)
{
    same = false;
    bool differs = false;
    RETURN_IF_FAILED(ForEach(list, [&](const auto& entry) { return SameEntry(other, owner, entry, differs); }));
    same = !differs;
    return S_OK;
}

// --- The plain accessors ----------------------------------------------------

// A getter's body: the member handed out (a text copied, an object with a
// new reference, or null).
template <class M, class A>
HRESULT HandOut(const M& member, A* out)
{
    RETURN_IF_NULL_OUT(out);
    if constexpr (std::is_same_v<M, String>) {
        return member.CopyTo(out);
    } else if constexpr (std::is_same_v<M, Variant>) {
        return member.CopyTo(out);
    } else if constexpr (IsComPtr<M>::value) {
        *out = nullptr;
        if (member)
            QueryTo<std::remove_pointer_t<A>>(member, out);
        return S_OK;
    } else {
        *out = member;
        return S_OK;
    }
}

// A setter's body before the owner marks itself changed: the value stored
// (a text copied, an object held unless it is the one already held).
template <class M, class A>
HRESULT TakeIn(M& member, const A& in)
{
    if constexpr (std::is_same_v<M, String>) {
        return Boundary([&] {
            member = String::FromBSTR(in);
            return S_OK;
        });
    } else if constexpr (IsComPtr<M>::value) {
        if (in != member.get())
            member = M(in);
        return S_OK;
    } else {
        member = in;
        return S_OK;
    }
}

} // namespace members
} // namespace kavo
