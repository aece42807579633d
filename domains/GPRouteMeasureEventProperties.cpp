/*
 * Holds four texts that describe route events, turns them into and out of a single line of text,
 * and checks that the description is usable. Emptiness depends on the route field and the event
 * type alone, so the paths that change the texts recompute it after storing them, while changes to
 * a measure field leave it alone. The setters go through Store, which keeps this rule in one
 * place. The data type's validation reads the value through its interface and reports what is
 * missing as a message.
 */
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

// The two event type words, recognised without regard to case.
constexpr wchar_t kPointWord[] = L"Point";
constexpr wchar_t kLineWord[] = L"Line";

constexpr wchar_t kTextSeparator[] = L"; ";

bool IsLineEvent(const String& type) noexcept { return type.EqualsNoCase(kLineWord); }

bool IsEventWord(std::wstring_view text) noexcept
{
    // The whole piece must match: "LINE" is an event word, while "Lines" or " Line" with a leading
    // blank is not.
    const String word(text);
    return word.EqualsNoCase(kPointWord) || word.EqualsNoCase(kLineWord);
}

// The text cut at each separator, left to right: "; " where the text holds
// one, else a blank. A separator at the end starts no further piece.
std::vector<std::wstring_view> PiecesOf(std::wstring_view text)
{
    // One "; " anywhere makes it the separator for the whole text, so field names with blanks
    // survive: "Route ID; Point; M" gives three pieces, "RID Point M" also three. Two blanks in a
    // row give an empty piece between them.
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

// The flag is put back after SetModified, so marking a change does not decide emptiness; that is
// left to RecomputeEmpty.
void GPRouteMeasureEventProperties::MarkChanged() noexcept
{
    const SHORT empty = empty_;
    SetModified();
    empty_ = empty;
}

void GPRouteMeasureEventProperties::RecomputeEmpty() noexcept
{
    // Either text missing is enough: a route field "RID" with no event type is empty even when
    // both measure fields are filled.
    empty_ = routeField_.empty() || eventType_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
}

HRESULT GPRouteMeasureEventProperties::Store(String& member, BSTR text, bool recompute)
{
    RETURN_IF_FAILED(members::TakeIn(member, text));
    MarkChanged();
    if (recompute)
        RecomputeEmpty();
    return S_OK;
}

// A point event (or an event type that is neither word) needs the route and
// from-measure fields; a line event the to-measure field as well.
HRESULT GPRouteMeasureEventProperties::get_IsComplete(VARIANT_BOOL* complete)
{
    RETURN_IF_NULL_OUT(complete);
    // The event type itself is not required here, so route "RID" and from-measure "M" with no type
    // are complete although the value counts as empty.
    const bool named = !routeField_.empty() && !fromField_.empty();
    *complete = named && (!IsLineEvent(eventType_) || !toField_.empty()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPRouteMeasureEventProperties::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // Without an event type the text is empty whatever the other fields hold, so those fields do
    // not survive a trip through text.
    if (eventType_.empty())
        return CopyToBstr(L"", text);
    return Boundary([&] {
        std::wstring joined = routeField_.str() + kTextSeparator + eventType_.str() + kTextSeparator + fromField_.str();
        // A to-measure field left over on a point event is not written: "RID; Point; M" against
        // "RID; Line; FM; TM".
        if (IsLineEvent(eventType_))
            joined += kTextSeparator + toField_.str();
        return CopyToBstr(joined, text);
    });
}

HRESULT GPRouteMeasureEventProperties::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_FAILED(NewTextMessage(message));
    // Marked before the text is looked at, so an empty text also counts as a change.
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
            // Fewer than five pieces are left here, which keeps the index inside the four members.
            // An unknown event word is skipped but the pieces after it still count: "RID; Area;
            // FM" sets the route and from-measure fields and keeps the former type.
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
    RETURN_IF_FAILED(RecordValue::Load(stream));
    RecomputeEmpty();
    return S_OK;
}

// The members in order, each stored once read; a failing read ends the
// sequence with its status and leaves that member as it was.
HRESULT GPRouteMeasureEventProperties::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    // The base has just read the empty flag, and an empty value was written without its texts, so
    // there is nothing further to read.
    if (EmptyFlag())
        return S_OK;
    struct Member {
        String* target;
        const wchar_t* element;
        LONG occurrence;
    };
    // The occurrence counts children of the same name from 0. The three field names are therefore
    // 0, 1 and 2, and "Type" starts at 0 again; changing these numbers would swap fields in stored
    // documents.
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
    RETURN_IF_FAILED(members::CopyFrom(source, *this, Members()));
    RecomputeEmpty();
    // The base's part comes last, so the source's own emptiness stands over the one just
    // recomputed from the texts.
    return GPValue::Assign(source);
}

HRESULT GPRouteMeasureEventPropertiesType::ValidateValue(IGPValue* value, IGPDomain*, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPValue> inner;
    // The status is not looked at; a value that yields no properties object ends in the value
    // error message below.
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

    // The order decides which error is told. Type "Area" gives 831 even without a from-measure
    // field, "Line" without one gives the general value error, and "Line" with only the to-measure
    // field missing gives 832.
    LONG code = 0;
    if (!IsEventWord(type.view()))
        code = kMessageUnknownEventType;
    else if (from.view().empty())
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    else if (to.view().empty() && String(type.view()).EqualsNoCase(kLineWord))
        code = kMessageNoToMeasureField;

    // The verdict travels in the message: a value with code 831 or 832 still returns S_OK, and a
    // good value hands out a message with no error set.
    ComPtr<IGPMessage> made;
    RETURN_IF_FAILED(NewTextMessage(made.put()));
    if (code != 0)
        RETURN_IF_FAILED(SetMessageError(made.get(), code));
    *message = made.detach();
    return S_OK;
}

} // namespace kavo
