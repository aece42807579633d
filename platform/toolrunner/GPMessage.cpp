// The message object and the message list of the geoprocessing platform,
// and the platform's one table of numbered message texts.
#include "toolrunner/GPMessage.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The texts of numbered messages, by number. %1 and %2 stand for the
// message's arguments; a placeholder without an argument is left out with
// the blank before it.
struct NumberedText {
    // The number that callers pass as a message code; it is the key of the binary search, so it
    // must be unique in the table.
    LONG code;
    // Points to a string literal, so a text that a lookup returns stays valid for the whole run
    // and is never freed.
    const wchar_t* text;
};
// Entries stand in strictly rising order because the lookup is a binary search; a new entry goes
// at its place by number, not at the end. The order in which a text uses its placeholders is free,
// but %1 is always the first argument passed, so callers and text must agree on it.
constexpr NumberedText kNumberedTexts[] = {
    {110, L"%1 cannot be opened."},
    {229, L"%1 is not the address of a network data service."},
    {309, L"The value is not a field."},
    {354, L"The name contains characters that are not allowed."},
    {366, L"The scene layer is not of a layer type that the parameter accepts."},
    {373, L"A database connection file cannot be an output while connection files are not read."},
    {447, L"The name %1 may not begin with a number or, outside a file geodatabase, an underscore."},
    {725, L"%1: the dataset %2 already exists."},
    {726, L"The coverage name %1 is longer than 13 characters."},
    {728, L"The field %1 does not exist."},
    {730, L"The item %1 does not exist."},
    {731, L"The name %1 is longer than %2 characters, the longest its database allows."},
    {732, L"%1: the dataset %2 does not exist or is not supported."},
    {733, L"%1 is the same as the input %2."},
    {734, L"%1: the path of a coverage or INFO table may not hold a space."},
    {735, L"%1: a value is required."},
    {770, L"The scene layer's state is not one that the parameter accepts."},
    {793, L"The data element is not of a type that the parameter accepts."},
    {794, L"The value is not a data element."},
    {795, L"The value is not an annotation feature class of the required kind."},
    {796, L"The item does not meet the item requirements of the parameter."},
    {797, L"The value is not an INFO item."},
    {798, L"The areal unit is not known."},
    {799, L"The value does not begin with a number."},
    {800, L"The value is not a member of the list %1."},
    {801, L"The field mapping is not valid."},
    {803, L"None of the coverage's feature classes meets the feature class requirements of the parameter."},
    {804, L"The value is not a coverage."},
    {805, L"The feature class does not meet the feature class requirements of the parameter."},
    {806, L"The value is not a coverage feature class."},
    {808, L"The dataset does not meet the dataset requirements of the parameter."},
    {809, L"The value is not a dataset."},
    {810, L"The feature class is not a route feature class: it must be of lines with measures."},
    {811, L"The value is not a feature class."},
    {812, L"An entry of the field info is not valid."},
    {813, L"The value is not a field info."},
    {814, L"The file's extension is not one that the parameter accepts."},
    {815, L"The value is not a file."},
    {817, L"The linear unit is not known."},
    {818, L"A member of the list is not a valid value."},
    {821, L"The text names no known random number generator."},
    {822, L"The text names no known raster type."},
    {823, L"The service address cannot be loaded."},
    {826, L"The value is not a valid range of a minimum and a maximum."},
    {827, L"The value is not a valid date."},
    {828, L"The value is not a number."},
    {829, L"The value is not a valid envelope."},
    {830, L"The value is not a table or table view that can hold route events."},
    {831, L"The event type is neither Point nor Line."},
    {832, L"A line event needs a to-measure field."},
    {833, L"The value is not a valid line."},
    {834, L"The value is not a whole number."},
    {835, L"The value is not a valid point."},
    {836, L"The value is not a valid polygon."},
    {837, L"The workspace is not of a type that the parameter accepts."},
    {838, L"The value is not a workspace."},
    {854, L"The value is out of the range from %1 to %2."},
    {873, L"%1 could not make a name of %2."},
    {888, L"The value is not a valid %1."},
    {891, L"The value is not a number or a linear distance."},
    {892, L"The value is outside the limits of the parameter."},
    {893, L"The value is empty, and the parameter requires one."},
    {966, L"%1 is not a scene service layer."},
    {1665, L"The time does not begin with a number."},
    {1666, L"The time unit is not known."},
    {1689, L"The value is not a map."},
    {1690, L"The map is not of a type or viewing mode that the parameter accepts."},
    {2589, L"%1 is a reserved word."},
    {2852, L"%1: the dataset %2 already exists in the same geodatabase as %3."},
    {2982, L"The address %1 is not that of a network data service."},
    {2983, L"The network data service cannot be opened: %1."},
    {3069, L"The travel mode's units are not among those the parameter accepts."},
    {3070, L"The value is not a travel mode."},
    {3220, L"The data connection of the dataset cannot be established."},
    {3631, L"The Python toolbox %1 cannot be renamed to another format."},
    {3632, L"The toolbox %1 holds tools and cannot be renamed to another format."},
    {3911, L"The field type is not one of %1."},
    {3913, L"The field is one of the excluded fields %1."},
    {3914, L"The feature class's spatial index does not meet the requirement of the parameter."},
    {3915, L"The feature class's M values do not meet the requirement of the parameter."},
    {3916, L"The feature class's Z values do not meet the requirement of the parameter."},
    {3917, L"The geometry type is not one of %1."},
    {3918, L"The feature type is not one of %1."},
    {10382, L"The name begins with a character that the geodatabase does not allow."},
    {160627, L"The dataset is of a newer geodatabase release than this application supports."},
    {160946, L"The dataset cannot be edited in this workspace outside an edit session the workspace allows."},
};

// Runs at compile time, so a misplaced entry stops the build instead of making some numbers
// impossible to find at run time. Equal neighbours fail too, which rules out duplicate numbers.
constexpr bool SortedByCode()
{
    // Starts at 1 because each entry is compared with the one before it; checking neighbours is
    // enough to prove the order of the whole table.
    for (std::size_t i = 1; i < std::size(kNumberedTexts); ++i)
        if (kNumberedTexts[i - 1].code >= kNumberedTexts[i].code)
            return false;
    return true;
}
static_assert(SortedByCode(), "numbered texts are kept in rising order of their numbers");

// Returns null for a number the table does not hold, and the caller then has to build a text of
// its own.
const wchar_t* FindNumberedText(LONG code)
{
    const auto* end = std::end(kNumberedTexts);
    // The search gives the first entry whose number is not below the code, which need not be a
    // match: 727 lands on the entry for 728. A code above the last number gives the end, so the
    // end is tested before the entry is read.
    const auto* found = std::lower_bound(std::begin(kNumberedTexts), end, code,
                                         [](const NumberedText& entry, LONG c) { return entry.code < c; });
    return found != end && found->code == code ? found->text : nullptr;
}

// Declared ahead of the classes because the list creates message objects through it, while its
// body needs the complete message class.
HRESULT NewMessageObject(REFIID riid, void** ppv);

class GPMessageObject final : public platform::PlatformObject<IGPMessage, IGPMessageCode> {
public:
    // IGPMessage
    HRESULT put_Type(LONG type) override
    {
        type_ = type;
        return S_OK;
    }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = type_;
        return S_OK;
    }
    HRESULT put_ErrorCode(LONG code) override
    {
        code_ = code;
        return S_OK;
    }
    HRESULT get_ErrorCode(LONG* code) override
    {
        RETURN_IF_NULL_OUT(code);
        *code = code_;
        return S_OK;
    }
    HRESULT put_Description(BSTR description) override
    {
        // Copying the text can allocate and so throw; the boundary keeps the exception from
        // leaving a COM method.
        return kavo::Boundary([&] {
            description_ = BstrView(description);
            return S_OK;
        });
    }
    HRESULT get_Description(BSTR* description) override { return CopyToBstr(description_, description); }
    HRESULT IsError(VARIANT_BOOL* error) override
    {
        // Works by threshold, so types above the error value count as errors too. A warning
        // answers false both here and in IsInformational, so neither answer is the opposite of the
        // other.
        RETURN_IF_NULL_OUT(error);
        *error = type_ >= GPMessageTypeError ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsInformational(VARIANT_BOOL* informational) override
    {
        RETURN_IF_NULL_OUT(informational);
        *informational = type_ < GPMessageTypeWarning ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_HasErrors(VARIANT_BOOL* hasErrors) override { return IsError(hasErrors); }

    // IGPMessageCode
    HRESULT SetCode(LONG type, LONG code) override { return Set(type, code, {}); }
    HRESULT SetCodeWithArgument(LONG type, LONG code, BSTR argument) override
    {
        // The view borrows the caller's string, which is enough because Set has formatted the text
        // before it returns. One argument is always counted here, so %1 is treated as supplied.
        const std::wstring_view arguments[] = {BstrView(argument)};
        return Set(type, code, arguments);
    }
    HRESULT SetCodeWithArguments(LONG type, LONG code, BSTR first, BSTR second) override
    {
        const std::wstring_view arguments[] = {BstrView(first), BstrView(second)};
        // The count tells the formatter which placeholders have no argument. A null second string
        // gives 1, two nulls give 0, and a second string without a first still gives 2, so that it
        // keeps its place as %2.
        return Set(type, code, std::span<const std::wstring_view>(arguments, second ? 2 : first ? 1 : 0));
    }

private:
    // Private, so that outside code can neither delete the object nor put it on the stack; its
    // life is governed by its reference count.
    ~GPMessageObject() override = default;

    // Formats the text at once and stores only the result; the arguments are not kept, and setting
    // the number later through put_ErrorCode leaves the text as it was.
    HRESULT Set(LONG type, LONG code, std::span<const std::wstring_view> arguments)
    {
        return kavo::Boundary([&] {
            // Comes first because it is the step that can throw; on failure the type and number
            // still belong to the old text.
            description_ = FormatNumberedMessage(code, arguments);
            type_ = type;
            code_ = code;
            return S_OK;
        });
    }

    LONG type_ = GPMessageTypeInformative;
    LONG code_ = 0;
    std::wstring description_;
};

// A list of messages. As one message it reports the most severe of its
// members: their highest type, and the number and text of the first member
// of that type.
class GPMessageListObject final : public platform::PlatformObject<IGPMessages, IGPMessage> {
public:
    // IGPMessages
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(messages_.size());
        return S_OK;
    }
    HRESULT GetMessage(LONG index, IGPMessage** message) override
    {
        // The out pointer is cleared before the index is checked, so a caller with a bad index
        // gets null and not a stale pointer.
        CLEAR_OUT_OR_RETURN(message);
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        // Hands out the member itself, not a copy: a change made through it shows in the list and
        // in its next summary.
        return messages_[static_cast<std::size_t>(index)].copy_to(message);
    }
    HRESULT Add(IGPMessage* message) override
    {
        RETURN_HR_IF_NULL(E_POINTER, message);
        // A list is itself a message and could be passed to its own Add. As its own member it
        // would ask itself for its type without end, and its reference to itself would keep it
        // alive.
        RETURN_HR_IF(E_INVALIDARG, IsSameObject(message, static_cast<IGPMessages*>(this)));
        return kavo::Boundary([&] {
            messages_.emplace_back(message);
            return S_OK;
        });
    }
    HRESULT AddMessage(BSTR text) override { return AddNew(GPMessageTypeInformative, 0, text); }
    HRESULT AddWarning(BSTR text) override { return AddNew(GPMessageTypeWarning, 0, text); }
    HRESULT AddError(LONG code, BSTR text) override { return AddNew(GPMessageTypeError, code, text); }
    HRESULT Replace(LONG index, IGPMessage* message) override
    {
        RETURN_HR_IF_NULL(E_POINTER, message);
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        RETURN_HR_IF(E_INVALIDARG, IsSameObject(message, static_cast<IGPMessages*>(this)));
        // Overwrites a slot that already exists, so the vector does not grow; the old member's
        // reference is given up and the other indexes stay the same.
        messages_[static_cast<std::size_t>(index)] = ComPtr<IGPMessage>(message);
        return S_OK;
    }
    HRESULT Remove(LONG index) override
    {
        // Must come before the erase, which is undefined for a position outside the vector.
        // Members after the removed one move down by one index, so a caller removing several
        // should go from the highest index to the lowest.
        RETURN_HR_IF(E_INVALIDARG, !InRange(index));
        messages_.erase(messages_.begin() + index);
        return S_OK;
    }
    HRESULT RemoveAll() override
    {
        messages_.clear();
        return S_OK;
    }

    // IGPMessage: the list's summary. Its parts are its members'; the list
    // itself cannot be set.
    HRESULT put_Type(LONG) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = GPMessageTypeInformative;
        // The value set above stands when the list is empty or no member can tell its type.
        if (auto* worst = MostSevere())
            return worst->get_Type(type);
        return S_OK;
    }
    HRESULT put_ErrorCode(LONG) override { return E_NOTIMPL; }
    HRESULT get_ErrorCode(LONG* code) override
    {
        RETURN_IF_NULL_OUT(code);
        *code = 0;
        if (auto* worst = MostSevere())
            return worst->get_ErrorCode(code);
        return S_OK;
    }
    HRESULT put_Description(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Description(BSTR* description) override
    {
        CLEAR_OUT_OR_RETURN(description);
        if (auto* worst = MostSevere())
            return worst->get_Description(description);
        // An empty list succeeds with an empty text, in line with the informative type and number
        // 0 that it reports.
        return CopyToBstr(L"", description);
    }
    // Asks the members themselves instead of comparing types, so a member that is a list answers
    // for its own members. A member whose call fails is passed over, and an empty list has no
    // error.
    HRESULT IsError(VARIANT_BOOL* error) override
    {
        RETURN_IF_NULL_OUT(error);
        *error = VARIANT_FALSE;
        for (const auto& message : messages_) {
            VARIANT_BOOL member = VARIANT_FALSE;
            if (SUCCEEDED(message->IsError(&member)) && member) {
                *error = VARIANT_TRUE;
                break;
            }
        }
        return S_OK;
    }
    HRESULT IsInformational(VARIANT_BOOL* informational) override
    {
        RETURN_IF_NULL_OUT(informational);
        *informational = VARIANT_TRUE;
        // Here a failed call counts against the list, the reverse of IsError: the list is
        // informational only if every member says so. With one informative message and one
        // warning, both methods answer false; an empty list is informational.
        for (const auto& message : messages_) {
            VARIANT_BOOL member = VARIANT_TRUE;
            if (FAILED(message->IsInformational(&member)) || !member) {
                *informational = VARIANT_FALSE;
                break;
            }
        }
        return S_OK;
    }
    HRESULT get_HasErrors(VARIANT_BOOL* hasErrors) override { return IsError(hasErrors); }

private:
    ~GPMessageListObject() override = default;

    // Valid indexes run from 0 to the size less one, so an empty list refuses every index, 0
    // included.
    bool InRange(LONG index) const { return index >= 0 && static_cast<std::size_t>(index) < messages_.size(); }

    // Walks the list anew on each call, so the summary follows changes made to members after they
    // were added. The pointer returned is borrowed from the list and holds no reference of its
    // own; it is null if no member gave a type.
    IGPMessage* MostSevere() const
    {
        IGPMessage* worst = nullptr;
        LONG worstType = 0;
        for (const auto& message : messages_) {
            LONG type = 0;
            if (FAILED(message->get_Type(&type)))
                continue;
            // The first readable member is taken whatever its type, so the starting value of
            // worstType does not matter. The strict comparison keeps the earliest among equals:
            // for types 0, 50, 50 the result is the member at index 1.
            if (!worst || type > worstType) {
                worst = message.get();
                worstType = type;
            }
        }
        return worst;
    }

    // Fills the new message completely before it joins the list, so a failure on the way leaves
    // the list unchanged and the local pointer releases the message.
    HRESULT AddNew(LONG type, LONG code, BSTR text)
    {
        ComPtr<IGPMessage> message;
        RETURN_IF_FAILED(NewMessageObject(IGPMessage::iid, message.put_void()));
        // The results of these two calls are not checked because the message object's setters for
        // type and number only store a value and return S_OK; setting the text can fail and is
        // checked.
        message->put_Type(type);
        message->put_ErrorCode(code);
        RETURN_IF_FAILED(message->put_Description(text));
        return kavo::Boundary([&] {
            // Moving passes the local reference on to the list; growing the vector can throw,
            // hence the boundary.
            messages_.push_back(std::move(message));
            return S_OK;
        });
    }

    // Holds a reference to each member, in order of adding. The order matters beyond the indexes,
    // since it decides which of several equally severe members speaks for the list.
    std::vector<ComPtr<IGPMessage>> messages_;
};

HRESULT NewMessageObject(REFIID riid, void** ppv)
{
    return platform::CreatePlatformObject<GPMessageObject>(nullptr, riid, ppv);
}

// Makes both objects platform classes when the platform is loaded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPMessageObject, &platform::CreatePlatformObject<GPMessageObject>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPMessageListObject,
                                         &platform::CreatePlatformObject<GPMessageListObject>));

} // namespace

// Arguments are put in as they are and not scanned again, so a %2 inside an argument stays plain
// text. Arguments that a known text has no placeholder for are dropped.
std::wstring FormatNumberedMessage(LONG code, std::span<const std::wstring_view> arguments)
{
    const wchar_t* text = FindNumberedText(code);
    if (!text) {
        // A number without a text still yields something readable that keeps all arguments: code 5
        // with x and y gives "Message 5: x, y", and without arguments "Message 5".
        std::wstring generic = L"Message " + std::to_wstring(code);
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            generic += i == 0 ? L": " : L", ";
            generic += arguments[i];
        }
        return generic;
    }
    std::wstring out;
    for (const wchar_t* p = text; *p; ++p) {
        // Reading one character ahead is allowed because the text ends in a null: after a final
        // percent sign that null fails the digit test, and the sign is copied as it stands. One
        // digit is read, so %10 would mean %1 followed by a 0.
        if (p[0] == L'%' && p[1] >= L'1' && p[1] <= L'9') {
            const std::size_t n = static_cast<std::size_t>(p[1] - L'1');
            // Number 728 without arguments shows the other branch: the output so far ends in "The
            // field ", loses its blank, and becomes "The field does not exist." The test for empty
            // output is needed for texts that begin with a placeholder, as 725 does.
            if (n < arguments.size())
                out += arguments[n];
            else if (!out.empty() && out.back() == L' ')
                out.pop_back();
            // Steps onto the digit; the loop's own increment then passes it, so the digit is not
            // copied.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Turns any message into an error that carries the status as its number. The parts are set one by
// one and the first failure ends the work, leaving earlier parts set; a message list refuses at
// the first step with E_NOTIMPL.
HRESULT SetMessageStatus(IGPMessage* message, HRESULT status, const wchar_t* description)
{
    RETURN_HR_IF_NULL(E_POINTER, message);
    RETURN_IF_FAILED(message->put_Type(GPMessageTypeError));
    RETURN_IF_FAILED(message->put_ErrorCode(status));
    // The temporary string lives until the call has returned, so the message must take its own
    // copy, as the message object here does. Building the string lies inside the boundary because
    // it may throw.
    return kavo::Boundary([&] { return message->put_Description(BString(description).get()); });
}
