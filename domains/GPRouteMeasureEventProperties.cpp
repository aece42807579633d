#include "domains/GPRouteMeasureEventProperties.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavo {
namespace {

constexpr SHORT kStreamVersion = 1;
// Stored documents write all three field names under this one name.
constexpr wchar_t kFieldElement[] = L"FieldName";
constexpr wchar_t kTypeElement[] = L"Type";

// The two event type words, recognised without regard to case.
constexpr wchar_t kPointWord[] = L"Point";
constexpr wchar_t kLineWord[] = L"Line";

constexpr wchar_t kTextSeparator[] = L"; ";

bool IsLineEvent(const String& type) noexcept { return type.EqualsNoCase(kLineWord); }

bool IsEventWord(std::wstring_view text) noexcept
{
    const String word(text);
    return word.EqualsNoCase(kPointWord) || word.EqualsNoCase(kLineWord);
}

HRESULT StoreText(BSTR text, String& member)
{
    return Boundary([&] {
        member = String::FromBSTR(text);
        return S_OK;
    });
}

// The text cut at each separator, left to right: "; " where the text holds
// one, else a blank. A separator at the end starts no further piece.
std::vector<std::wstring_view> PiecesOf(std::wstring_view text)
{
    const std::wstring_view separator =
        text.find(kTextSeparator) != std::wstring_view::npos ? std::wstring_view(kTextSeparator) : L" ";
    std::vector<std::wstring_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t next = text.find(separator, start);
        if (next == std::wstring_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, next - start));
        start = next + separator.size();
    }
    return pieces;
}

} // namespace

void GPRouteMeasureEventProperties::MarkChanged() noexcept
{
    const SHORT empty = empty_;
    SetModified();
    empty_ = empty;
}

void GPRouteMeasureEventProperties::RecomputeEmpty() noexcept
{
    empty_ = routeField_.empty() || eventType_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
}

HRESULT GPRouteMeasureEventProperties::get_RouteIDFieldName(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return routeField_.CopyTo(name);
}

HRESULT GPRouteMeasureEventProperties::put_RouteIDFieldName(BSTR name)
{
    RETURN_IF_FAILED(StoreText(name, routeField_));
    MarkChanged();
    RecomputeEmpty();
    return S_OK;
}

HRESULT GPRouteMeasureEventProperties::get_EventType(BSTR* type)
{
    RETURN_IF_NULL_OUT(type);
    return eventType_.CopyTo(type);
}

HRESULT GPRouteMeasureEventProperties::put_EventType(BSTR type)
{
    RETURN_IF_FAILED(StoreText(type, eventType_));
    MarkChanged();
    RecomputeEmpty();
    return S_OK;
}

HRESULT GPRouteMeasureEventProperties::get_FromMeasureFieldName(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return fromField_.CopyTo(name);
}

HRESULT GPRouteMeasureEventProperties::put_FromMeasureFieldName(BSTR name)
{
    RETURN_IF_FAILED(StoreText(name, fromField_));
    MarkChanged();
    return S_OK;
}

HRESULT GPRouteMeasureEventProperties::get_ToMeasureFieldName(BSTR* name)
{
    RETURN_IF_NULL_OUT(name);
    return toField_.CopyTo(name);
}

HRESULT GPRouteMeasureEventProperties::put_ToMeasureFieldName(BSTR name)
{
    RETURN_IF_FAILED(StoreText(name, toField_));
    MarkChanged();
    return S_OK;
}

// A point event (or an event type that is neither word) needs the route and
// from-measure fields; a line event the to-measure field as well.
HRESULT GPRouteMeasureEventProperties::get_IsComplete(VARIANT_BOOL* complete)
{
    RETURN_IF_NULL_OUT(complete);
    const bool named = !routeField_.empty() && !fromField_.empty();
    *complete = named && (!IsLineEvent(eventType_) || !toField_.empty()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPRouteMeasureEventProperties::GetAsText(BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    *text = nullptr;
    if (eventType_.empty())
        return CopyToBstr(L"", text);
    return Boundary([&] {
        std::wstring joined = routeField_.str() + kTextSeparator + eventType_.str() + kTextSeparator + fromField_.str();
        if (IsLineEvent(eventType_))
            joined += kTextSeparator + toField_.str();
        return CopyToBstr(joined, text);
    });
}

HRESULT GPRouteMeasureEventProperties::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    MarkChanged();
    if (SysStringLen(text) == 0)
        return GPValue::Empty();
    return Boundary([&] {
        const std::vector<std::wstring_view> pieces = PiecesOf(BstrView(text));
        if (pieces.size() >= 5) {
            for (String* member : {&routeField_, &eventType_, &fromField_, &toField_})
                member->Empty();
        } else {
            String* const members[] = {&routeField_, &eventType_, &fromField_, &toField_};
            for (std::size_t i = 0; i < pieces.size(); ++i)
                if (members[i] != &eventType_ || IsEventWord(pieces[i]))
                    *members[i] = pieces[i];
        }
        RecomputeEmpty();
        return S_OK;
    });
}

HRESULT GPRouteMeasureEventProperties::Load(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    RETURN_HR_IF(E_FAIL, FAILED(GPValue::Load(stream)));
    for (String* member : {&routeField_, &eventType_, &fromField_, &toField_})
        RETURN_HR_IF(E_FAIL, FAILED(member->Read(stream)));
    RecomputeEmpty();
    return LoadComplete();
}

HRESULT GPRouteMeasureEventProperties::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_HR_IF(E_FAIL, FAILED(GPValue::Save(stream, clearDirty)));
    for (const String* member : {&routeField_, &eventType_, &fromField_, &toField_})
        RETURN_HR_IF(E_FAIL, FAILED(member->Write(stream)));
    return SaveComplete(clearDirty);
}

HRESULT GPRouteMeasureEventProperties::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    if (EmptyFlag())
        return S_OK;
    RETURN_IF_FAILED(XmlWriteString(data, kFieldElement, routeField_));
    RETURN_IF_FAILED(XmlWriteString(data, kTypeElement, eventType_));
    RETURN_IF_FAILED(XmlWriteString(data, kFieldElement, fromField_));
    return XmlWriteString(data, kFieldElement, toField_);
}

// The members in order, each stored once read; a failing read ends the
// sequence with its status and leaves that member as it was.
HRESULT GPRouteMeasureEventProperties::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return S_OK;
    struct Member {
        String* target;
        const wchar_t* element;
        LONG occurrence;
    };
    const Member members[] = {
        {&routeField_, kFieldElement, 0},
        {&eventType_, kTypeElement, 0},
        {&fromField_, kFieldElement, 1},
        {&toField_, kFieldElement, 2},
    };
    for (const Member& member : members) {
        String read;
        RETURN_IF_FAILED(XmlReadStringAt(data, member.element, member.occurrence, read));
        *member.target = std::move(read);
    }
    RecomputeEmpty();
    return S_OK;
}

HRESULT GPRouteMeasureEventProperties::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPRouteMeasureEventProperties>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    const auto getters = {&IGPRouteMeasureEventProperties::get_RouteIDFieldName,
                          &IGPRouteMeasureEventProperties::get_EventType,
                          &IGPRouteMeasureEventProperties::get_FromMeasureFieldName,
                          &IGPRouteMeasureEventProperties::get_ToMeasureFieldName};
    BString read[4];
    std::size_t i = 0;
    for (auto get : getters)
        RETURN_IF_FAILED((other.get()->*get)(read[i++].put()));
    RETURN_IF_FAILED(Boundary([&] {
        String* const members[] = {&routeField_, &eventType_, &fromField_, &toField_};
        for (std::size_t m = 0; m < std::size(members); ++m)
            *members[m] = String::FromBSTR(read[m].get());
        return S_OK;
    }));
    RecomputeEmpty();
    return GPValue::Assign(source);
}

HRESULT GPRouteMeasureEventProperties::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    auto properties = QueryAs<IGPRouteMeasureEventProperties>(other);
    if (!properties)
        return S_OK;
    const std::pair<HRESULT (IGPRouteMeasureEventProperties::*)(BSTR*), const String*> texts[] = {
        {&IGPRouteMeasureEventProperties::get_RouteIDFieldName, &routeField_},
        {&IGPRouteMeasureEventProperties::get_EventType, &eventType_},
        {&IGPRouteMeasureEventProperties::get_FromMeasureFieldName, &fromField_},
        {&IGPRouteMeasureEventProperties::get_ToMeasureFieldName, &toField_},
    };
    for (const auto& [get, own] : texts) {
        BString theirs;
        RETURN_IF_FAILED((properties.get()->*get)(theirs.put()));
        if (!own->EqualsNoCase(theirs.view()))
            return S_OK;
    }
    return GPValue::IsEqual(other, equal);
}

HRESULT GPRouteMeasureEventPropertiesType::ValidateValue(IGPValue* value, IGPDomain*, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    ComPtr<IGPValue> inner;
    UnpackValue(value, inner.put());
    auto properties = QueryAs<IGPRouteMeasureEventProperties>(inner.get());
    if (!properties)
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    BString route, type, from, to;
    RETURN_IF_FAILED(properties->get_RouteIDFieldName(route.put()));
    RETURN_IF_FAILED(properties->get_EventType(type.put()));
    RETURN_IF_FAILED(properties->get_FromMeasureFieldName(from.put()));
    RETURN_IF_FAILED(properties->get_ToMeasureFieldName(to.put()));
    if (route.view().empty() || type.view().empty())
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);

    LONG code = 0;
    if (!IsEventWord(type.view()))
        code = kMessageUnknownEventType;
    else if (from.view().empty())
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    else if (to.view().empty() && String(type.view()).EqualsNoCase(kLineWord))
        code = kMessageNoToMeasureField;

    ComPtr<IGPMessage> made;
    RETURN_IF_FAILED(NewTextMessage(made.put()));
    if (code != 0)
        RETURN_IF_FAILED(SetMessageError(made.get(), code));
    *message = made.detach();
    return S_OK;
}

} // namespace kavo
