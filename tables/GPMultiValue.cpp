/*
 * Holds a list of values that share a member type, converts it to and from text, streams and XML,
 * and provides the type object that creates and validates such lists. SetAsText chooses between
 * two readings; each counts its items, empties the list through StartReading and then makes the
 * members one at a time with a MemberMaker. The list stores raw pointers that own a reference, so
 * adding and removing code must keep the two in step. Reading text or a stream can leave null
 * members that hold a place, whereas AddValue and InsertValue ignore null. The table and record
 * calls treat the list as a table of one column and forward to the list calls.
 */
#include "tables/GPMultiValue.h"

#include "com/BstrBuilder.h"
#include "com/errors.h"
#include "oxbase/CloneHelpers.h"
#include "elemfound/GPName.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/UID.h"
#include "server/Enumerators.h"
#include "tables/MultiValueText.h"
#include "tables/GPMultiValueTypeName.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GPValueArrayObject.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/GeoprocessingStrings.h"
#include "elemfound/IGPVariable.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPParseString.h"
#include "veltraxis/IGPUtilities.h"

#include <optional>
#include <vector>

namespace kavo {
namespace {

// Save writes this number; Load accepts 0 up to it and reads both with the same layout.
constexpr SHORT kStreamVersion = 1;

} // namespace

// Makes the members of a text through the thread's utilities object. The
// data element utilities' option flag is cleared for the first member and
// set for the later ones, and put back as it was at the end; without a data
// element utilities object the flag is left alone.
class MemberMaker {
public:
    explicit MemberMaker(IGPDataType* type) : type_(type)
    {
        // The object is kept only when the old flag could be read. Otherwise the pointer is
        // dropped, and the null tests in the destructor and in Appended keep them from writing a
        // flag that was never saved.
        if (SUCCEEDED(OxCreateInstance(CLSID_DEUtilities, dataElements_)) && dataElements_ &&
            SUCCEEDED(dataElements_->get_OptionB(&saved_)))
            dataElements_->put_OptionB(VARIANT_FALSE);
        else
            dataElements_.reset();
    }
    // Running in the destructor puts the flag back on each way out of SetAsText, failures
    // included.
    ~MemberMaker()
    {
        if (dataElements_)
            dataElements_->put_OptionB(saved_);
    }
    // A copy would put the saved flag back a second time, possibly while the first maker is still
    // at work.
    MemberMaker(const MemberMaker&) = delete;
    MemberMaker& operator=(const MemberMaker&) = delete;

    // The member an item text makes: S_OK with a value, or the failing
    // status (E_FAIL when the making succeeded without a value). An empty
    // item makes the member type's value of the empty text, or a null
    // member when it makes none.
    HRESULT Make(const std::wstring& text, bool emptyItem, ComPtr<IGPValue>& member)
    {
        member.reset();
        // The utilities object is made for the first item and kept for the later ones, so a text
        // without items never creates it.
        if (!utilities_)
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPUtilities, utilities_)) || !utilities_);
        // Every item is read from the one buffer.
        item_.assign(text);
        const HRESULT hr = utilities_->MakeDataElementFromValue(item_.Borrow(), type_, 0, member.put());
        // An empty item cannot fail: whatever went wrong, the caller gets S_OK and a null member,
        // which keeps the item's place in the list.
        if (emptyItem) {
            if (FAILED(hr))
                member.reset();
            return S_OK;
        }
        RETURN_IF_FAILED(hr);
        return member ? S_OK : E_FAIL;
    }

    // After the first member is in the list.
    void Appended()
    {
        // Acts once. For the items a, b and c the flag is clear while a is made and set for b and
        // c.
        if (dataElements_ && !appended_)
            dataElements_->put_OptionB(VARIANT_TRUE);
        appended_ = true;
    }

private:
    // Borrowed: a maker lives within one SetAsText call, during which the list's memberType_ holds
    // the reference.
    IGPDataType* type_;
    BstrBuilder item_;
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IDEUtilitiesImpl> dataElements_;
    // Means something only while dataElements_ is set.
    VARIANT_BOOL saved_ = VARIANT_FALSE;
    bool appended_ = false;
};

namespace {

// A member that cannot be made: message 818 and the status, unless memory
// ran out, which SetAsText reports for itself.
HRESULT MemberRefused(IGPMessage* message, HRESULT status)
{
    // The message is set here for the other failures, because only this point knows that a member
    // was the cause.
    if (status != E_OUTOFMEMORY)
        SetMessageError(message, kMessageInvalidMember);
    return status;
}

// Says on the message why a text read no list: too many members, or too
// little memory.
void PutReadingStatus(IGPMessage* message, HRESULT status)
{
    Boundary([&] {
        // This text is a literal, so no string has to be built here when memory is already short.
        if (status == E_OUTOFMEMORY)
            return SetMessageStatus(message, status, L"There is not enough memory to read the text");
        const std::wstring text = L"The text holds more than " + std::to_wstring(kMaxMultiValueMembers) +
                                  L" members, the most a list holds";
        return SetMessageStatus(message, status, text.c_str());
    });
}

// The data type the application host lists under the name (without regard
// to case); none when it lists none or cannot be asked.
ComPtr<IGPDataType> HostDataType(const BString& name)
{
    ComPtr<IAppHostFactory> factory;
    ComPtr<IUnknown> hostObject;
    ComPtr<IEnumGPName> names;
    if (FAILED(OxCreateInstance(CLSID_AppHostFactory, factory)) || !factory ||
        FAILED(factory->GetAppHost(hostObject.put())))
        return nullptr;
    auto host = QueryAs<IGPAppHost>(hostObject.get());
    if (!host || FAILED(host->GetDataTypeNames(names.put())) || !names)
        return nullptr;
    const String wanted(name.view());
    for (ComPtr<IGPName> item; names->Next(item.put()) == S_OK && item;) {
        BString itemName;
        // An entry whose name cannot be read is passed over and the search goes on.
        if (FAILED(item->get_Name(itemName.put())) || !wanted.EqualsNoCase(itemName.view()))
            continue;
        auto opener = QueryAs<IName>(item.get());
        ComPtr<IUnknown> opened;
        // The first entry with the wanted name decides: if it does not open, later entries are not
        // tried.
        if (!opener || FAILED(opener->Open(opened.put())))
            return nullptr;
        return QueryAs<IGPDataType>(opened.get());
    }
    return nullptr;
}

} // namespace

// --- GPMultiValue --------------------------------------------------------------

GPMultiValue::GPMultiValue(IUnknown* outer) : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass) {}

// The list holds plain pointers, so dropping it without this call would leak a reference for each
// member.
GPMultiValue::~GPMultiValue() { ReleaseMembers(); }

// Puts a member at the end and takes over the caller's reference. A null member is accepted and
// holds a place. The modified mark is left to the caller.
HRESULT GPMultiValue::Append(ComPtr<IGPValue> member)
{
    // The reference is given up only after the list has taken the pointer; when the list cannot
    // grow, the smart pointer still releases the member.
    RETURN_HR_IF(E_OUTOFMEMORY, !members_.Add(member.get()));
    (void)member.detach(); // the list holds the reference now
    return S_OK;
}

// The base class supplies the type object, which is then told this list's member type; without
// that step it would not say what the list holds. The status returned is the base class's.
HRESULT GPMultiValue::get_DataType(IGPDataType** type)
{
    RETURN_IF_NULL_OUT(type);
    const HRESULT hr = GPValue::get_DataType(type);
    if (auto multi = QueryAs<IGPMultiValueType>(*type))
        multi->putref_MemberDataType(memberType_.get());
    return hr;
}

// Null members count, so a list of one null member is not empty.
HRESULT GPMultiValue::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = members_.GetCount() == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPMultiValue::Empty()
{
    ReleaseMembers();
    return GPValue::Empty();
}

// Writes the members in list order as one text. With variableNames set, a member that is a
// variable appears by its name instead of the text of its value.
HRESULT GPMultiValue::TextForm(bool variableNames, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return Boundary([&]() -> HRESULT {
        multivalue::ItemWriter writer(static_cast<std::size_t>(members_.GetCount()));
        for (IGPValue* member : members_) {
            if (!member) {
                // A null member is written as an item without text, so the members after it keep
                // their positions.
                writer.Add(std::nullopt);
                continue;
            }
            // A string member's text is read where it is kept.
            if (const auto* string = variableNames ? nullptr : dynamic_cast<GPString*>(member)) {
                writer.Add(string->Text());
                continue;
            }
            BString memberText;
            // Members that are not variables fall through to their own text even when names are
            // wanted. If the name or text cannot be had, an empty text is written for that member.
            auto variable = variableNames ? QueryAs<IGPVariable>(member) : nullptr;
            if (variable)
                variable->get_Name(memberText.put());
            else
                member->GetAsText(memberText.put());
            writer.Add(memberText.view());
        }
        return writer.Take(text);
    });
}

HRESULT GPMultiValue::GetAsText(BSTR* text) { return TextForm(false, text); }

HRESULT GPMultiValue::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    // Declared outside the reading below so that it outlives it: the flag is put back after the
    // last member is made or the first one fails.
    MemberMaker maker(memberType_.get());
    RETURN_IF_FAILED(NewTextMessage(message));
    // Without a member type nothing can be made, so the list stays as it was and the caller gets
    // S_OK with a new message.
    if (!memberType_)
        return S_OK;
    const std::wstring_view whole = BstrView(text);
    const HRESULT hr = Boundary([&]() -> HRESULT {
        if (multivalue::TakesSeparatorReading(whole))
            return ReadSeparated(whole, *message, maker);
        return ReadQuoted(whole, *message, maker);
    });
    // MemberRefused leaves this status unreported, and a reading can also run out of memory
    // outside the making of a member, so it is reported here once for both.
    if (hr == E_OUTOFMEMORY)
        PutReadingStatus(*message, hr);
    return hr;
}

// The point from which a reading changes the list. The count is checked first, so a text with too
// many items leaves the old members standing; exactly kMaxMultiValueMembers items are still
// accepted.
HRESULT GPMultiValue::StartReading(std::size_t count, IGPMessage* message)
{
    if (count > static_cast<std::size_t>(kMaxMultiValueMembers)) {
        PutReadingStatus(message, E_INVALIDARG);
        return E_INVALIDARG;
    }
    Empty();
    // Marked even when no member follows, since the old members are gone by now.
    SetModified();
    return S_OK;
}

// Runs a reading's loop and decides what stays after a failure. Running out of memory drops every
// member made so far; another failure keeps them, so for a;b;c with a bad b the list ends up
// holding a alone.
template <class Making>
HRESULT GPMultiValue::MakeMembers(Making making)
{
    const HRESULT hr = Boundary(making);
    // The members made so far go, so that what is left can tell the caller.
    if (hr == E_OUTOFMEMORY)
        ReleaseMembers();
    return hr;
}

// Reads a text split at semicolons. Outer quotes are stripped before outer parentheses, so "(a;b)"
// in quotes comes down to a;b and gives two members.
HRESULT GPMultiValue::ReadSeparated(std::wstring_view text, IGPMessage* message, MemberMaker& maker)
{
    std::wstring stripped = GeoprocessingUtil::StripOuterChars(text, L'"', L'"');
    stripped = GeoprocessingUtil::StripOuterChars(stripped, L'(', L')');
    ComPtr<IGPParseString> tokens;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPParseString, tokens));
    RETURN_HR_IF_NULL(E_FAIL, tokens);
    // A text that is only # stands for no members at all. Next to other items the same sign is one
    // empty item: #;a gives two members, the first made as an empty item.
    const BString source(stripped == L"#" ? std::wstring_view() : std::wstring_view(stripped));
    // The parser reads from source, so the working copy can be given back before the members are
    // made.
    stripped = std::wstring();
    const BString separator(L";");
    // The tokens are counted first, so that a text of too many changes
    // nothing.
    std::size_t count = 0;
    RETURN_IF_FAILED(tokens->SetString(source.get(), separator.get()));
    for (BString token;; ++count) {
        RETURN_IF_FAILED(tokens->NextToken(token.put()));
        // An empty token marks the end of the text, both here and in the second pass.
        if (token.empty())
            break;
    }
    RETURN_IF_FAILED(StartReading(count, message));
    // Setting the string again takes the parser back to the first token after the counting pass.
    RETURN_IF_FAILED(tokens->SetString(source.get(), separator.get()));
    return MakeMembers([&]() -> HRESULT {
        for (;;) {
            BString token;
            RETURN_IF_FAILED(tokens->NextToken(token.put()));
            if (token.empty())
                return S_OK;
            ComPtr<IGPValue> member;
            const HRESULT made = maker.Make(token.str(), token.view() == L"#", member);
            // The maker's status goes back unchanged, unlike in ReadQuoted.
            if (FAILED(made))
                return MemberRefused(message, made);
            RETURN_IF_FAILED(Append(std::move(member)));
            // Called only once the member is in the list, because the flag it sets is meant for
            // the members after the first.
            maker.Appended();
        }
    });
}

// The other reading of SetAsText: the item reader does the splitting and gives its count up front,
// so no second pass is needed.
HRESULT GPMultiValue::ReadQuoted(std::wstring_view text, IGPMessage* message, MemberMaker& maker)
{
    multivalue::QuotedItems items(text);
    RETURN_IF_FAILED(StartReading(items.Count(), message));
    return MakeMembers([&]() -> HRESULT {
        for (multivalue::Item item; items.Next(item);) {
            ComPtr<IGPValue> member;
            const HRESULT made = maker.Make(item.text, item.empty, member);
            // Failures other than lack of memory are folded into E_FAIL. E_OUTOFMEMORY must pass
            // unchanged, since MakeMembers and SetAsText both act on it.
            if (FAILED(made))
                return MemberRefused(message, made == E_OUTOFMEMORY ? made : E_FAIL);
            RETURN_IF_FAILED(Append(std::move(member)));
            maker.Appended();
        }
        return S_OK;
    });
}

// --- IGPMultiValue ---------------------------------------------------------------

HRESULT GPMultiValue::get_Value(LONG index, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    // A valid index can still give a null value with S_OK, because the list may hold null members.
    RETURN_HR_IF(E_INVALIDARG, !InRange(index));
    *value = members_[index];
    if (*value)
        (*value)->AddRef();
    return S_OK;
}

// Null members are left out, so the enumerator can yield fewer values than get_Count reports. An
// empty list gives S_OK and no enumerator at all, which callers have to test for.
HRESULT GPMultiValue::GetValues(IEnumGPValue** values)
{
    CLEAR_OUT_OR_RETURN(values);
    if (members_.GetCount() == 0)
        return S_OK;
    return Boundary([&] {
        BaseArray<IGPValue*> present(members_.GetCount());
        for (IGPValue* member : members_)
            if (member && !present.Add(member))
                throw std::bad_alloc();
        return SimpleEnumerator<IEnumGPValue, IGPValue*>::Create(present, values);
    });
}

// Setting the type already held does not mark the list modified. Members already in the list are
// neither checked nor converted.
HRESULT GPMultiValue::putref_MemberDataType(IGPDataType* type)
{
    if (memberType_.get() == type)
        return S_OK;
    memberType_ = ComPtr<IGPDataType>(type);
    SetModified();
    return S_OK;
}

HRESULT GPMultiValue::get_MemberDataType(IGPDataType** type)
{
    RETURN_IF_NULL_OUT(type);
    return memberType_.copy_to(type);
}

HRESULT GPMultiValue::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = members_.GetCount();
    return S_OK;
}

// The index -1 asks InsertValue for the end of the list.
HRESULT GPMultiValue::AddValue(IGPValue* value) { return InsertValue(-1, value); }

// A negative index appends. With three members the indexes 0 to 3 are accepted, 3 also meaning the
// end, and 4 is refused. A null value is ignored with S_OK.
HRESULT GPMultiValue::InsertValue(LONG index, IGPValue* value)
{
    if (!value)
        return S_OK;
    RETURN_HR_IF(E_INVALIDARG, index > members_.GetCount());
    RETURN_HR_IF(E_OUTOFMEMORY, !members_.InsertAt(value, index < 0 ? -1 : index));
    // The list's own reference is taken only after the pointer is in, so a failed insertion leaves
    // the value's count alone.
    value->AddRef();
    SetModified();
    return S_OK;
}

// Removes the first match only. Members are compared by pointer and then by object identity, since
// one object can be reached through different interface pointers. A null value matches the first
// null member, and no match gives E_FAIL.
HRESULT GPMultiValue::RemoveValue(IGPValue* value)
{
    for (LONG i = 0; i < members_.GetCount(); ++i) {
        IGPValue* member = members_[i];
        if (member == value || (member && value && IsSameObject(member, value)))
            return Remove(i);
    }
    return E_FAIL;
}

HRESULT GPMultiValue::Remove(LONG index)
{
    RETURN_HR_IF(E_INVALIDARG, !InRange(index));
    // Takes over the list's reference and lets it go at the end of the call, after the list no
    // longer points to the member.
    ComPtr<IGPValue> removed = ComPtr<IGPValue>::attach(members_[index]);
    // A failed move to a smaller block leaves the removal standing.
    (void)members_.RemoveAt(index);
    SetModified();
    return S_OK;
}

// A null value is refused: removing the member and inserting nothing would
// drop the member without a word.
HRESULT GPMultiValue::ReplaceValue(LONG index, IGPValue* value)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    RETURN_HR_IF(E_INVALIDARG, !InRange(index));
    RETURN_IF_FAILED(Remove(index));
    // The same index stays valid after the removal. Replacing index 2 of three members leaves two,
    // and InsertValue takes 2 as the end of the list.
    return InsertValue(index, value);
}

// --- IGPValueTable -----------------------------------------------------------------

HRESULT GPMultiValue::get_DataTypeCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = memberType_ ? 1 : 0;
    return S_OK;
}

// The column argument is ignored here and in GetValue and SetValue, as a list has no more than one
// column.
HRESULT GPMultiValue::get_DataType(LONG, IGPDataType** type) { return get_MemberDataType(type); }
HRESULT GPMultiValue::AddDataType(IGPDataType* type) { return putref_MemberDataType(type); }
// Only the type goes; the members stay in the list.
HRESULT GPMultiValue::RemoveDataType(LONG) { return putref_MemberDataType(nullptr); }
HRESULT GPMultiValue::get_RecordCount(LONG* count) { return get_Count(count); }
HRESULT GPMultiValue::GetValue(LONG row, LONG, IGPValue** value) { return get_Value(row, value); }
HRESULT GPMultiValue::SetValue(LONG row, LONG, IGPValue* value) { return ReplaceValue(row, value); }

// The record's first element as a value; an element that is no value is
// none.
HRESULT GPMultiValue::RecordValue(IArray* record, ComPtr<IGPValue>& value)
{
    RETURN_HR_IF_NULL(E_POINTER, record);
    ComPtr<IUnknown> element;
    RETURN_IF_FAILED(record->get_Element(0, element.put()));
    value = QueryAs<IGPValue>(element.get());
    return S_OK;
}

// A record whose first element is no value yields null, which AddValue ignores: the call succeeds
// and adds nothing. InsertRecord does the same.
HRESULT GPMultiValue::AddRecord(IArray* record)
{
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(RecordValue(record, value));
    return AddValue(value.get());
}

HRESULT GPMultiValue::InsertRecord(LONG index, IArray* record)
{
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(RecordValue(record, value));
    return InsertValue(index, value.get());
}

// Here a first element that is no value gives E_POINTER, because ReplaceValue refuses null, and
// the old member stays.
HRESULT GPMultiValue::ReplaceRecord(LONG index, IArray* record)
{
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(RecordValue(record, value));
    return ReplaceValue(index, value.get());
}

HRESULT GPMultiValue::RemoveRecord(LONG index) { return Remove(index); }

HRESULT GPMultiValue::GetRecord(LONG index, IArray** record)
{
    CLEAR_OUT_OR_RETURN(record);
    // For an empty list every index gives S_OK and no record. Once there are members, an index out
    // of range fails in get_Value.
    if (members_.GetCount() == 0)
        return S_OK;
    ComPtr<IArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
    ComPtr<IGPValue> member;
    RETURN_IF_FAILED(get_Value(index, member.put()));
    RETURN_IF_FAILED(made->Add(member.get()));
    *record = made.detach();
    return S_OK;
}

// --- IGPValueExpression --------------------------------------------------------------

HRESULT GPMultiValue::get_Resolved(VARIANT_BOOL* resolved)
{
    RETURN_IF_NULL_OUT(resolved);
    *resolved = resolved_;
    return S_OK;
}

HRESULT GPMultiValue::put_Resolved(VARIANT_BOOL resolved)
{
    resolved_ = resolved;
    return S_OK;
}

// Builds a second list with the same member type and the resolved members; this list is not
// changed.
HRESULT GPMultiValue::ResolveValue(IGPVariableManager* manager, IGPValue** resolved)
{
    CLEAR_OUT_OR_RETURN(resolved);
    ComPtr<IGPMultiValue> made;
    RETURN_HR_IF(E_UNEXPECTED, FAILED(OxCreateInstance(CLSID_GPMultiValue, made)) || !made);
    RETURN_IF_FAILED(made->putref_MemberDataType(memberType_.get()));
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    for (LONG i = 0; i < members_.GetCount(); ++i) {
        ComPtr<IGPValue> member;
        RETURN_IF_FAILED(get_Value(i, member.put()));
        ComPtr<IGPValue> replaced;
        // The status is passed over on purpose of the next line: a member for which nothing comes
        // back goes into the new list itself, shared and not cloned.
        resolver->ResolveValue(member.get(), manager, replaced.put());
        RETURN_IF_FAILED(made->AddValue(replaced ? replaced.get() : member.get()));
    }
    auto expression = made.query<IGPValueExpression>();
    RETURN_HR_IF_NULL(E_UNEXPECTED, expression);
    expression->put_Resolved(VARIANT_TRUE);
    return QueryTo<IGPValue>(made, resolved);
}

HRESULT GPMultiValue::GetVariableNames(IStringArray** names)
{
    return VariableNamesOfValue(static_cast<IGPValue*>(this), names);
}

// Gives S_OK with no array; the variables among the members are not gathered here.
HRESULT GPMultiValue::get_Variables(IArray** variables)
{
    CLEAR_OUT_OR_RETURN(variables);
    return S_OK;
}

// The array is not kept. The call's only effect is to mark the list resolved.
HRESULT GPMultiValue::putref_Variables(IArray*)
{
    resolved_ = VARIANT_TRUE;
    return S_OK;
}

// Without a manager nothing can be resolved, so variables are written by name; with one, the text
// of the resolved value is given.
HRESULT GPMultiValue::GetAsText(IGPVariableManager* manager, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    if (!manager)
        return TextForm(true, text);
    return ResolvedTextOfValue(static_cast<IGPValue*>(this), manager, text);
}

// --- IPersistStream ----------------------------------------------------------------------

HRESULT GPMultiValue::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    // Version 0 is accepted along with the current one.
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version < 0 || version > kStreamVersion);
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    // The stream holds the member type as its name object, which has to be opened to get the type
    // back. No name means no member type.
    ComPtr<IName> name;
    RETURN_FAIL_IF_FAILED(LoadObject(stream, name));
    if (name) {
        ComPtr<IUnknown> opened;
        RETURN_FAIL_IF_FAILED(name->Open(opened.put()));
        memberType_ = QueryAs<IGPDataType>(opened.get());
    } else {
        memberType_.reset();
    }
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamReadCount(stream, count, kOxStreamLeastObjectBytes));
    // The old members are kept until the count has been read. A failure in the loop below leaves
    // the members loaded up to there.
    ReleaseMembers();
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPValue> member;
        RETURN_FAIL_IF_FAILED(LoadObject(stream, member));
        // A null object read from the stream is appended as well, so positions survive a save and
        // a load.
        RETURN_IF_FAILED(Append(std::move(member)));
    }
    return LoadComplete();
}

HRESULT GPMultiValue::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    // Stays null without a member type and is written all the same, since Load expects an object
    // in this place.
    ComPtr<IName> name;
    if (memberType_)
        RETURN_FAIL_IF_FAILED(memberType_->get_FullName(name.put()));
    RETURN_FAIL_IF_FAILED(SaveObject(stream, name.get(), clearDirty));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(members_.GetCount())));
    // Null members are written too; skipping them would make the number of objects fall short of
    // the count above.
    for (IGPValue* member : members_)
        RETURN_FAIL_IF_FAILED(SaveObject(stream, member, clearDirty));
    return SaveComplete(clearDirty);
}

// --- IXMLSerialize ------------------------------------------------------------------------

HRESULT GPMultiValue::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        SetXmlType(data, Identity.name);
        // XML carries the type's plain name rather than a name object, so reading it back depends
        // on the host's list of types.
        if (memberType_) {
            BString typeName;
            memberType_->get_Name(typeName.put());
            XmlWriteBString(data, L"MemberDataType", std::move(typeName));
        }
        // No Values element is written for an empty list, and Deserialize takes its absence as an
        // empty list.
        if (members_.GetCount() == 0)
            return S_OK;
        ComPtr<IGPValueArray> values;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueArrayObject, values)) || !values);
        for (IGPValue* member : members_)
            RETURN_IF_FAILED(values->Add(member));
        XmlWriteObject(data, L"Values", values.get());
        return S_OK;
    });
}

HRESULT GPMultiValue::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return Boundary([&]() -> HRESULT {
        BString typeName;
        XmlReadBString(data, L"MemberDataType", typeName);
        // A missing name, or one the host does not resolve, keeps the member type the list already
        // has.
        if (!typeName.empty())
            if (auto type = HostDataType(typeName))
                memberType_ = std::move(type);
        ReleaseMembers();
        ComPtr<IUnknown> object;
        if (XmlReadObject(data, L"Values", L"GPValues", object) != S_OK)
            return S_OK;
        auto values = QueryAs<IGPValueArray>(object.get());
        LONG count = 0;
        if (!values || FAILED(values->get_Count(&count)))
            return S_OK;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPValue> member;
            // Null and unreadable elements are dropped here, so positions can shift, unlike in the
            // stream form.
            if (SUCCEEDED(values->get_Element(i, member.put())) && member)
                RETURN_IF_FAILED(Append(std::move(member)));
        }
        if (count > 0)
            SetModified();
        return S_OK;
    });
}

// --- IClone ---------------------------------------------------------------------------------

HRESULT GPMultiValue::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPMultiValue>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    if (IsSameObject(other.get(), static_cast<IGPMultiValue*>(this)))
        return S_OK; // releasing the members first would lose them
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(other->get_MemberDataType(type.put()));
    // The type object is shared with the source, not cloned.
    memberType_ = std::move(type);
    ReleaseMembers();
    LONG count = 0;
    RETURN_IF_FAILED(other->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPValue> member;
        RETURN_IF_FAILED(other->get_Value(i, member.put()));
        // A variable is shared by reference, so both lists go on referring to the same one. Other
        // members are cloned, and changing them in one list does not affect the other.
        if (QueryAs<IGPVariable>(member.get())) {
            RETURN_IF_FAILED(AddValue(member.get()));
            continue;
        }
        auto clone = QueryAs<IClone>(member.get());
        ComPtr<IClone> copy;
        RETURN_HR_IF(E_FAIL, !clone || FAILED(clone->Clone(copy.put())) || !copy);
        auto copied = QueryAs<IGPValue>(copy.get());
        RETURN_HR_IF_NULL(E_FAIL, copied);
        RETURN_IF_FAILED(AddValue(copied.get()));
    }
    // The base class's part is copied last, after the members have succeeded.
    return GPValue::Assign(source);
}

// Compares the member types, the counts, the members position by position and last the base
// class's part, stopping at the first difference. The order of members matters: a;b does not equal
// b;a. A difference is S_OK with VARIANT_FALSE, not a failure.
HRESULT GPMultiValue::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto theirs = QueryAs<IGPMultiValue>(other);
    if (!theirs)
        return S_OK;
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(theirs->get_MemberDataType(type.put()));
    bool same = false;
    RETURN_IF_FAILED(ClonesEqual(memberType_.get(), type.get(), same));
    if (!same)
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(theirs->get_Count(&count));
    // Must come before the loop, which uses the other list's count to index this one's members.
    if (count != members_.GetCount())
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPValue> member;
        RETURN_IF_FAILED(theirs->get_Value(i, member.put()));
        RETURN_IF_FAILED(ClonesEqual(members_[i], member.get(), same));
        if (!same)
            return S_OK;
    }
    return GPValue::IsEqual(other, equal);
}

HRESULT GPMultiValue::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_HR_IF_NULL(E_POINTER, other);
    return IsIdenticalObject(static_cast<IGPMultiValue*>(this), other, identical);
}

// --- GPMultiValueType ---------------------------------------------------------------------------

HRESULT GPMultiValueType::get_FullName(IName** name)
{
    // The name made here nests the member type's name, from which the type can be rebuilt when the
    // name is opened.
    CLEAR_OUT_OR_RETURN(name);
    ComPtr<IGPMultiValueDataTypeName> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMultiValueTypeName, made)) || !made);
    if (memberType_) {
        ComPtr<IName> memberName;
        memberType_->get_FullName(memberName.put());
        made->putref_MemberDataTypeName(QueryAs<IGPDataTypeName>(memberName.get()).get());
    }
    return QueryTo<IName>(made, name);
}

// Makes a list with this type's member type and has it read the text. The value is returned even
// when the text is refused, with S_FALSE: if the second of three items cannot be made, the caller
// gets a list holding the first. Only S_OK tells that the text was read whole.
HRESULT GPMultiValueType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPMultiValue> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMultiValue, made)) || !made);
    made->putref_MemberDataType(memberType_.get());
    auto created = made.query<IGPValue>();
    RETURN_HR_IF_NULL(E_FAIL, created);
    ComPtr<IGPMessage> message;
    const HRESULT read = created->SetAsText(text, message.put());
    VARIANT_BOOL error = VARIANT_FALSE;
    // An error can be on the message while the status is a success, so both are looked at.
    if (message)
        message->IsError(&error);
    *value = created.detach();
    return FAILED(read) || error ? S_FALSE : read;
}

HRESULT GPMultiValueType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_FAIL, memberType_);
    ComPtr<IGPDataType> tested(other);
    // Another multivalue type is judged by its member type, so a list fits when its members would.
    // A plain type is tested directly, which lets a single value stand for a list.
    if (auto multi = QueryAs<IGPMultiValueType>(other)) {
        tested.reset();
        multi->get_MemberDataType(tested.put());
    }
    return memberType_->ValidateDataType(tested.get(), message);
}

HRESULT GPMultiValueType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_FAIL, memberType_);
    ComPtr<IGPValue> unpacked;
    // The value may come wrapped, so it is unpacked to see whether a list is inside. The status
    // also serves as the result for a list without members.
    const HRESULT unpack = UnpackValue(value, unpacked.put());
    auto multi = QueryAs<IGPMultiValue>(unpacked.get());
    // Anything that is no list is checked as a single member, in the form in which it was given.
    if (!multi)
        return memberType_->ValidateValue(value, domain, message);
    ComPtr<IGPMessageList> list;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageListObject, list)) || !list);
    // The message list is handed out before the checks start, so the caller has the messages
    // gathered so far even when a member ends the loop early.
    RETURN_IF_FAILED(QueryTo<IGPMessage>(list, message));
    LONG count = 0;
    RETURN_IF_FAILED(multi->get_Count(&count));
    HRESULT last = unpack;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPValue> member;
        RETURN_IF_FAILED(multi->get_Value(i, member.put()));
        ComPtr<IGPMessage> memberMessage;
        last = memberType_->ValidateValue(member.get(), domain, memberMessage.put());
        if (memberMessage)
            list->AddMessage(memberMessage.get());
        // The first failing member ends the check, after its message has been added.
        if (FAILED(last))
            return last;
    }
    return last;
}

HRESULT GPMultiValueType::putref_MemberDataType(IGPDataType* type)
{
    if (memberType_.get() != type)
        memberType_ = ComPtr<IGPDataType>(type);
    return S_OK;
}

HRESULT GPMultiValueType::get_MemberDataType(IGPDataType** type)
{
    RETURN_IF_NULL_OUT(type);
    return memberType_.copy_to(type);
}

HRESULT GPMultiValueType::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = memberType_ ? 1 : 0;
    return S_OK;
}

HRESULT GPMultiValueType::get_DataType(LONG, IGPDataType** type) { return get_MemberDataType(type); }

HRESULT GPMultiValueType::get_Width(LONG, LONG* width)
{
    RETURN_IF_NULL_OUT(width);
    *width = 0;
    return S_OK;
}

HRESULT GPMultiValueType::get_DisplayName(LONG, BSTR* name)
{
    CLEAR_OUT_OR_RETURN(name);
    if (!memberType_)
        return CopyToBstr(L"", name);
    return memberType_->get_DisplayName(name);
}

// Replaces the member type, as there is room for one only. A null control leaves the control id
// from an earlier call in place.
HRESULT GPMultiValueType::AddDataType(IGPDataType* type, BSTR, LONG, IUID* control)
{
    const HRESULT hr = putref_MemberDataType(type);
    if (SUCCEEDED(hr) && control)
        if (auto info = QueryAs<IGPClassInfo>(control))
            info->GetGUID(&memberControl_, nullptr);
    return hr;
}

// The control id belongs to the member type and goes with it.
HRESULT GPMultiValueType::RemoveDataType(LONG)
{
    memberControl_ = GUID_NULL;
    return putref_MemberDataType(nullptr);
}

HRESULT GPMultiValueType::get_ControlCLSID(LONG, IUID** control)
{
    CLEAR_OUT_OR_RETURN(control);
    // GUID_NULL means that no control was given; the caller then gets S_OK and a null pointer.
    if (memberControl_ == GUID_NULL)
        return S_OK;
    ComPtr<IGPClassInfo> uid;
    if (FAILED(OxCreateInstance(CLSID_UID, uid)) || !uid || FAILED(uid->SetGUID(&memberControl_, 0)))
        return S_OK;
    QueryTo<IUID>(uid, control);
    return S_OK;
}

// The setting is ignored, and get_ReadOnly answers false for every column.
HRESULT GPMultiValueType::put_ReadOnly(LONG, VARIANT_BOOL) { return S_OK; }

HRESULT GPMultiValueType::get_ReadOnly(LONG, VARIANT_BOOL* readOnly)
{
    RETURN_IF_NULL_OUT(readOnly);
    *readOnly = VARIANT_FALSE;
    return S_OK;
}

// The member type is shared with the source and not cloned.
HRESULT GPMultiValueType::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPMultiValueType>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    ComPtr<IGPDataType> type;
    const HRESULT hr = other->get_MemberDataType(type.put());
    memberType_ = std::move(type);
    return hr;
}

HRESULT GPMultiValueType::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    RETURN_HR_IF_NULL(E_POINTER, other);
    *equal = VARIANT_FALSE;
    auto theirs = QueryAs<IGPMultiValueType>(other);
    if (!theirs)
        return S_OK;
    ComPtr<IGPDataType> type;
    RETURN_IF_FAILED(theirs->get_MemberDataType(type.put()));
    // Two types without a member type go on to the base class's comparison; if just one lacks it,
    // the answer is false with S_OK.
    if (!memberType_ || !type)
        return !memberType_ && !type ? GPDataType::IsEqual(other, equal) : S_OK;
    bool same = false;
    RETURN_IF_FAILED(ClonesEqual(memberType_.get(), type.get(), same));
    return same ? GPDataType::IsEqual(other, equal) : S_OK;
}

} // namespace kavo
