/*
 * Implements a data type made of an ordered list of member types, and the name object that stores
 * such a list and rebuilds the type from it. Making or checking a value asks the members in order
 * and settles on the first that takes it, so member order is part of the meaning. get_FullName
 * turns the type into a name holding its members' names; that name goes through a stream or XML,
 * and Open turns it back into a type. Both directions skip members they cannot convert, so a
 * rebuilt type can have fewer members than its source.
 */
#include "framework/GPCompositeDataType.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/UID.h"
#include "server/StringTable.h"
#include "storefound/IField.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPCompositeDomain.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ValueInterfaces.h"

#include <string>
#include <vector>

namespace kavo {
namespace {

constexpr wchar_t kTypeName[] = L"GPComposite";
constexpr wchar_t kDisplayNameSeparator[] = L" or ";

// A type whose values stand for text as a string's do: tried, but kept only
// when no later member accepts the text.
constexpr IID kTextLikeType = MakeGuid("{A60642F3-A6CC-472C-AAED-1BD5C0248E1F}");
// Raster layer types, whose refusal with message 1491 ends the list of
// messages (only the refusals of members that accept the kind of value
// outweigh it).
constexpr IID kRasterLayerTypes[] = {
    MakeGuid("{B2297CCA-6E6D-4C7B-B20B-53F457FB85AC}"), // IGPRasterLayerType
    MakeGuid("{4A4A7C1E-7133-456B-85CF-47724861D8A3}"),
};
constexpr LONG kRasterRefusedMessage = 1491;
// The message of a composite type compared with one of another count.
constexpr LONG kOtherCountMessage = 1;

// The version Save writes and the highest one Load accepts; a change to the stream layout needs a
// new number here and a branch for it in Load.
constexpr SHORT kNameVersion = 1;
constexpr wchar_t kNameArrayElement[] = L"GPDataTypeNameArray";
constexpr wchar_t kNameItemType[] = L"GPDataTypeName";
constexpr wchar_t kNameArrayType[] = L"ArrayOfGPDataTypeName";

bool Answers(IUnknown* object, REFIID iid)
{
    // The interface is asked for and let go again at once; only the yes or no is kept. A null
    // object answers no.
    ComPtr<IUnknown> answer;
    return object && SUCCEEDED(object->QueryInterface(iid, answer.put_void())) && answer;
}

bool IsSuccess(IGPMessage* message)
{
    // Starts as an error, so a missing message, or one that cannot say whether it is an error,
    // does not count as success.
    VARIANT_BOOL error = VARIANT_TRUE;
    return message && SUCCEEDED(message->IsError(&error)) && !error;
}

LONG TypeOf(IGPMessage* message)
{
    LONG type = -1;
    if (!message || FAILED(message->get_Type(&type)))
        return -1;
    return type;
}

LONG CodeOf(IGPMessage* message)
{
    // Zero stands for no message or no readable code, and so never equals kRasterRefusedMessage.
    LONG code = 0;
    if (!message || FAILED(message->get_ErrorCode(&code)))
        return 0;
    return code;
}

// Whether the utilities object finds a data value named by the member's
// value: a layer file, or a data element with a server connection.
bool NamesData(IGPUtilities4* utilities, IGPValue* value)
{
    ComPtr<IUnknown> layerFile;
    // A failed call and a call that finds nothing mean the same here: the search goes on to the
    // server connection.
    if (SUCCEEDED(utilities->GetLayerFileOfValue(value, layerFile.put())) && layerFile)
        return true;
    if (!Answers(value, IDataElement::iid))
        return false;
    ComPtr<IName> connection;
    return SUCCEEDED(utilities->GetServerConnectionName(value, connection.put())) && connection;
}

} // namespace

// ---------------------------------------------------------------------------
// GPCompositeDataType

GPCompositeDataType::GPCompositeDataType(IUnknown* outer) : Unknown(outer)
{
    // Fills the descriptor held by the base class. The display name loaded here is the type's
    // general one; get_DisplayName turns to the base class for it only while the list has no
    // members.
    descriptor_.name = kTypeName;
    descriptor_.displayName = LoadResourceString(kCompositeTypeNameTexts.displayNameId);
    descriptor_.helpFile = c_kavoDataTypeHelpfile;
    descriptor_.metadataFile = c_kavoDataTypeChmFile;
    descriptor_.typeClass = CLSID_GPCompositeDataType;
    descriptor_.factoryClass = CLSID_GPDataTypeFactory;
    descriptor_.kindInterface = IGPCompositeDataType::iid;
}

HRESULT GPCompositeDataType::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = members_.Count();
    return S_OK;
}

HRESULT GPCompositeDataType::get_DataType(LONG index, IGPDataType** type)
{
    // An index out of range gives a null type with S_OK, so callers must test the pointer and not
    // just the result. RemoveDataType, in contrast, fails for such an index.
    CLEAR_OUT_OR_RETURN(type);
    if (members_.InRange(index))
        members_.CopyTo(index, type);
    return S_OK;
}

HRESULT GPCompositeDataType::AddDataType(IGPDataType* type)
{
    RETURN_HR_IF_NULL(E_POINTER, type);
    return members_.Append(type);
}

HRESULT GPCompositeDataType::RemoveDataType(LONG index)
{
    RETURN_HR_IF(E_FAIL, !members_.InRange(index));
    members_.RemoveAt(index);
    return S_OK;
}

HRESULT GPCompositeDataType::get_DisplayName(BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    if (members_.Count() == 0)
        return GPDataType::get_DisplayName(name);
    return Boundary([&]() -> HRESULT {
        std::wstring joined;
        // Joins the members' names in list order: members shown as "Table" and "Layer" give "Table
        // or Layer". One member that cannot give its name fails the whole call. The separator goes
        // in only once there is text before it, so a first member with an empty name does not
        // leave a leading " or ".
        for (IGPDataType* member : members_) {
            BString display;
            RETURN_IF_FAILED(member->get_DisplayName(display.put()));
            if (!joined.empty())
                joined += kDisplayNameSeparator;
            joined += display.view();
        }
        return CopyToBstr(joined, name);
    });
}

HRESULT GPCompositeDataType::get_ControlCLSID(IUID** clsid)
{
    CLEAR_OUT_OR_RETURN(clsid);
    // The first member alone decides the control. If it fails, or if there are no members, the
    // caller gets null and S_OK.
    if (members_.Count() > 0 && FAILED(members_[0]->get_ControlCLSID(clsid)))
        *clsid = nullptr;
    return S_OK;
}

HRESULT GPCompositeDataType::get_FullName(IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    ComPtr<IGPCompositeDataTypeName> names;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPCompositeDataTypeName, names)) || !names);
    for (IGPDataType* member : members_) {
        ComPtr<IName> memberName;
        // A member without a usable name is left out and the rest are still gathered, but a
        // failure to add a name ends the call. Positions in the name can therefore differ from
        // positions in this type.
        if (FAILED(member->get_FullName(memberName.put())))
            continue;
        if (auto typeName = QueryAs<IGPDataTypeName>(memberName.get()))
            RETURN_IF_FAILED(names->AddDataTypeName(typeName.get()));
    }
    return QueryTo<IName>(names, name);
}

HRESULT GPCompositeDataType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPUtilities4> utilities;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities);
    // The first value any member makes, returned when no member's value is accepted. For members
    // string and layer, the string value is kept here first; the layer's value is returned instead
    // if it names data, and otherwise the string value is.
    ComPtr<IGPValue> fallback;
    for (IGPDataType* member : members_) {
        ComPtr<IGPValue> made;
        if (FAILED(member->CreateValue(text, made.put())) || !made)
            continue;
        // The text-like test applies only to the member that supplies the fallback. Another kind
        // of member supplies the fallback too but goes straight on to the acceptance test below,
        // so it can win at once.
        if (!fallback) {
            fallback = made;
            if (Answers(member, IGPStringType::iid) || Answers(member, kTextLikeType))
                continue;
        }
        VARIANT_BOOL isData = VARIANT_FALSE;
        if (FAILED(utilities->IsDataValue(member, &isData)))
            isData = VARIANT_FALSE;
        // A data type's value must name something the utilities can find. Any other value is
        // accepted as made, unless it is a field, which is left to serve as the fallback.
        const bool accepted = isData ? NamesData(utilities.get(), made.get()) : !Answers(made.get(), IField::iid);
        if (accepted)
            return QueryTo<IGPValue>(made, value);
    }
    *value = fallback.detach();
    // When no member could make a value the result is null, still with S_OK.
    return S_OK;
}

HRESULT GPCompositeDataType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    if (auto composite = QueryAs<IGPCompositeDataType>(other)) {
        LONG count = 0;
        RETURN_IF_FAILED(composite->get_Count(&count));
        // Types of different length are never compared member by member: two members against three
        // give an error message and S_FALSE. The equal counts also keep members_[i] in range in
        // the loop below.
        if (count != members_.Count()) {
            ComPtr<IGPMessage> refused;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, refused)) || !refused);
            RETURN_IF_FAILED(refused->put_Type(GPMessageTypeError));
            RETURN_IF_FAILED(refused->put_ErrorCode(kOtherCountMessage));
            *message = refused.detach();
            return S_FALSE;
        }
        ComPtr<IGPMessageList> list;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageListObject, list)) || !list);
        // Members are paired by position, so the same types in another order are checked against
        // different partners. Every message goes into one list, which is returned even when it is
        // empty.
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPDataType> theirs;
            RETURN_IF_FAILED(composite->get_DataType(i, theirs.put()));
            ComPtr<IGPMessage> memberMessage;
            RETURN_IF_FAILED(members_[i]->ValidateDataType(theirs.get(), memberMessage.put()));
            if (memberMessage)
                RETURN_IF_FAILED(list->AddMessage(memberMessage.get()));
        }
        return QueryTo<IGPMessage>(list, message);
    }
    ComPtr<IGPMessage> last;
    for (IGPDataType* member : members_) {
        // Cleared for each member, so that one that gives no message does not leave an earlier
        // member's message standing as its own.
        last.reset();
        RETURN_IF_FAILED(member->ValidateDataType(other, last.put()));
        // An informative message ends the search and is the one returned. If no member gives one,
        // the caller gets the last member's message, or null if that member gave none or the list
        // is empty.
        if (last && TypeOf(last.get()) == GPMessageTypeInformative)
            break;
    }
    *message = last.detach();
    return S_OK;
}

HRESULT GPCompositeDataType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPDataType> valueType;
    // Without a value, or when its type cannot be read, no member counts as accepting its kind,
    // and refusals are then gathered in the main list alone.
    if (value && FAILED(value->get_DataType(valueType.put())))
        valueType.reset();
    ComPtr<IGPMessageList> main;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageListObject, main)) || !main);
    const auto composite = QueryAs<IGPCompositeDomain>(domain);
    // Refusals by members that accept the kind of value.
    ComPtr<IGPMessageList> kindAccepted;

    // Members are asked until one succeeds. If A refuses the kind of value, and B accepts the kind
    // but refuses the value, the main list holds both messages and kindAccepted only B's; the
    // caller then gets B's alone, as the refusal that says more about the value.
    for (LONG i = 0; i < members_.Count(); ++i) {
        IGPDataType* member = members_[i];
        ComPtr<IGPMessage> kindMessage;
        const bool acceptsKind = valueType && SUCCEEDED(member->ValidateDataType(valueType.get(), kindMessage.put())) &&
                                 IsSuccess(kindMessage.get());
        // A composite domain has one domain per member, matched by index; if it cannot give one,
        // the member is checked without a domain. Any other domain is passed to every member as it
        // is.
        ComPtr<IGPDomain> memberDomain(domain);
        if (composite && FAILED(composite->get_Domain(i, memberDomain.put())))
            memberDomain.reset();

        ComPtr<IGPMessage> memberMessage;
        // A member that fails outright, as opposed to refusing with a message, ends the check, and
        // the caller gets no message.
        RETURN_IF_FAILED(member->ValidateValue(value, memberDomain.get(), memberMessage.put()));
        // No message is neither success nor refusal, so the next member is asked.
        if (!memberMessage)
            continue;
        RETURN_IF_FAILED(main->AddMessage(memberMessage.get()));
        // Success returns this member's own message and not the list, so refusals gathered from
        // earlier members are dropped.
        if (IsSuccess(memberMessage.get())) {
            *message = memberMessage.detach();
            return S_OK;
        }
        const bool rasterRefusal = (Answers(member, kRasterLayerTypes[0]) || Answers(member, kRasterLayerTypes[1])) &&
                                   CodeOf(memberMessage.get()) == kRasterRefusedMessage;
        if (rasterRefusal) {
            // Leaves only the raster refusal in the main list and asks no further members. The
            // break comes before the kindAccepted step, so this message is not added there, and
            // any refusals already in that list replace it after the loop.
            RETURN_IF_FAILED(main->RemoveAll());
            RETURN_IF_FAILED(main->AddMessage(memberMessage.get()));
            break;
        }
        if (acceptsKind) {
            if (!kindAccepted && (FAILED(OxCreateInstance(CLSID_GPMessageListObject, kindAccepted)) || !kindAccepted))
                return E_FAIL;
            RETURN_IF_FAILED(kindAccepted->AddMessage(memberMessage.get()));
        }
    }
    if (kindAccepted) {
        RETURN_IF_FAILED(main->RemoveAll());
        LONG count = 0;
        RETURN_IF_FAILED(kindAccepted->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPMessage> kept;
            RETURN_IF_FAILED(kindAccepted->GetMessage(i, kept.put()));
            RETURN_IF_FAILED(main->AddMessage(kept.get()));
        }
    }
    // With no members, or none that gave a message, this is an empty list rather than null.
    return QueryTo<IGPMessage>(main, message);
}

HRESULT GPCompositeDataType::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    // An empty type offers no filters: the caller gets null and S_OK.
    if (members_.Count() == 0)
        return S_OK;
    BrowseFilterList list;
    RETURN_IF_FAILED(list.Start());
    for (IGPDataType* member : members_) {
        bool offered = false;
        RETURN_IF_FAILED(list.AddFiltersOf(member, offered));
    }
    return list.HandOut(filters, false);
}

HRESULT GPCompositeDataType::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPCompositeDataType>(source);
    RETURN_HR_IF_NULL(E_FAIL, other);
    // The return macros inside the lambda leave only the lambda, so the outer macro is what stops
    // Assign before the base class's part is copied.
    RETURN_IF_FAILED(Boundary([&]() -> HRESULT {
        // The source's own members are held, not copies of them; they are
        // gathered first so that a type assigned from itself keeps them.
        LONG count = 0;
        RETURN_IF_FAILED(other->get_Count(&count));
        std::vector<ComPtr<IGPDataType>> members;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPDataType> member;
            RETURN_IF_FAILED(other->get_DataType(i, member.put()));
            // A null member from the source is dropped, which also keeps null out of members_,
            // where other methods call through each entry unchecked.
            if (member)
                members.push_back(std::move(member));
        }
        members_.Clear();
        for (const auto& member : members)
            RETURN_IF_FAILED(members_.Append(member.get()));
        return S_OK;
    }));
    return GPDataType::Assign(source);
}

HRESULT GPCompositeDataType::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto composite = QueryAs<IGPCompositeDataType>(other);
    LONG count = 0;
    // A different class or count is an answer, not an error: unequal with S_OK. The matching count
    // also keeps members_[i] in range below.
    if (!composite || FAILED(composite->get_Count(&count)) || count != members_.Count())
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataType> theirs;
        if (FAILED(composite->get_DataType(i, theirs.put())))
            return S_OK;
        auto mine = QueryAs<IClone>(members_[i]);
        auto theirClone = QueryAs<IClone>(theirs.get());
        VARIANT_BOOL same = VARIANT_FALSE;
        // Members must match in order, and a pair that cannot be compared counts as unequal. Only
        // when all pairs match does the base class compare the rest.
        if (!mine || !theirClone || FAILED(mine->IsEqual(theirClone.get(), &same)) || !same)
            return S_OK;
    }
    return GPDataType::IsEqual(other, equal);
}

// ---------------------------------------------------------------------------
// GPCompositeDataTypeName

void GPCompositeDataTypeName::RemoveAllNames() noexcept
{
    members_.Clear();
    dirty_ = true;
}

// The text is accepted and ignored, since this name consists of its member names; get_NameString
// gives an empty string to match.
HRESULT GPCompositeDataTypeName::put_NameString(BSTR) { return S_OK; }

HRESULT GPCompositeDataTypeName::get_NameString(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return CopyToBstr(L"", text);
}

HRESULT GPCompositeDataTypeName::Open(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    ComPtr<IGPCompositeDataType> type;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPCompositeDataType, type)) || !type);
    for (IGPDataTypeName* member : members_) {
        auto name = QueryAs<IName>(member);
        ComPtr<IUnknown> opened;
        // A member name that does not open, or opens to something other than a data type, is
        // skipped, so one unavailable type does not stop the others from being rebuilt.
        if (!name || FAILED(name->Open(opened.put())))
            continue;
        if (auto memberType = QueryAs<IGPDataType>(opened.get()))
            RETURN_IF_FAILED(type->AddDataType(memberType.get()));
    }
    return QueryTo<IUnknown>(type, object);
}

HRESULT GPCompositeDataTypeName::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = members_.Count();
    return S_OK;
}

HRESULT GPCompositeDataTypeName::get_DataTypeName(LONG index, IGPDataTypeName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    if (members_.InRange(index))
        members_.CopyTo(index, name);
    return S_OK;
}

HRESULT GPCompositeDataTypeName::AddDataTypeName(IGPDataTypeName* name)
{
    RETURN_HR_IF_NULL(E_POINTER, name);
    RETURN_IF_FAILED(members_.Append(name));
    dirty_ = true;
    return S_OK;
}

HRESULT GPCompositeDataTypeName::RemoveDataTypeName(LONG index)
{
    RETURN_HR_IF(E_FAIL, !members_.InRange(index));
    members_.RemoveAt(index);
    return S_OK;
}

HRESULT GPCompositeDataTypeName::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT GPCompositeDataTypeName::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // Load reads in this same order: version, count, then each name. Changing one means changing
    // the other.
    RETURN_IF_FAILED(OxStreamWrite(stream, kNameVersion));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(members_.Count())));
    for (IGPDataTypeName* member : members_)
        RETURN_FAIL_IF_FAILED(SaveObject(stream, member, clearDirty));
    // Reached only after every name has been written, so a save that fails partway leaves the flag
    // as it was.
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

HRESULT GPCompositeDataTypeName::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, version));
    // Versions 0 and 1 are both read with the same layout; anything else is refused.
    RETURN_HR_IF(E_FAIL, version < 0 || version > kNameVersion);
    LONG count = 0;
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, count));
    // The old names go only once version and count have been read, so a stream refused before this
    // point leaves the list untouched. A count of zero or less then loads an empty list.
    RemoveAllNames();
    // The count comes from the stream: a read past the end ends the load
    // with the names read so far.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataTypeName> name;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, name));
        // An object that loads as null is skipped, so the list can end up shorter than the stored
        // count.
        if (name)
            RETURN_IF_FAILED(members_.Append(name.get()));
    }
    return S_OK;
}

HRESULT GPCompositeDataTypeName::GetSizeMax(ULARGE_INTEGER* size)
{
    RETURN_IF_NULL_OUT(size);
    return S_OK;
}

HRESULT GPCompositeDataTypeName::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> array;
        // The member names are put in a temporary array because the XML holds them as one array
        // element, which Deserialize looks up by the same element name and array type.
        RETURN_IF_FAILED(NewXmlItemArray(kNameItemType, array));
        for (IGPDataTypeName* member : members_)
            RETURN_IF_FAILED(array->Add(member));
        return XmlWriteObject(data, kNameArrayElement, array.get());
    });
}

HRESULT GPCompositeDataTypeName::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        // Unlike in Load, the old names are dropped before anything is read, so a missing or
        // unreadable array fails and leaves the list empty.
        RemoveAllNames();
        ComPtr<IArray> array;
        // Compared with S_OK rather than tested for failure, so that other success codes also
        // count as no array.
        RETURN_HR_IF(E_FAIL, XmlReadArray(data, kNameArrayElement, kNameArrayType, array) != S_OK);
        return ForEachArrayItem<IGPDataTypeName>(array.get(),
                                                 [&](IGPDataTypeName* name) { return AddDataTypeName(name); });
    });
}

} // namespace kavo
