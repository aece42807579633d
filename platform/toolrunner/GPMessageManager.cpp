/*
 * Turns message numbers and up to four text arguments into formatted messages, and delivers them
 * in one of three forms: as plain text, as a message object that is filled in or added to a
 * caller's list, or as an entry in a queue kept per thread. The manager class packs its arguments
 * and passes them to the helpers above it, and it declares no data of its own. Because the queue
 * belongs to the thread, TakeAddedMessages sees just what was added on the thread that calls it.
 * The class is registered by a static initializer, so creation by its CLSID depends on that having
 * run.
 */
#include "toolrunner/GPMessageManager.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "oxbase/BString.h"
#include "toolrunner/GPMessage.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <array>
#include <span>

namespace {

// A null BSTR becomes an empty view. The view borrows the characters, so the BSTR must outlive it.
std::wstring_view View(BSTR text) { return {text ? text : L"", text ? SysStringLen(text) : 0}; }

std::vector<toolrunner::AddedMessage>& AddedMessages()
{
    thread_local std::vector<toolrunner::AddedMessage> messages;
    return messages;
}

HRESULT AddToThread(LONG type, LONG code, std::span<const std::wstring_view> arguments)
{
    return kavo::Boundary([&] {
        // The text is formatted when the message is added, so the arguments need not live beyond
        // this call.
        AddedMessages().push_back({type, code, FormatNumberedMessage(code, arguments)});
        return S_OK;
    });
}

HRESULT Fill(IGPMessage* message, LONG type, LONG code, std::span<const std::wstring_view> arguments)
{
    RETURN_HR_IF_NULL(E_POINTER, message);
    return kavo::Boundary([&]() -> HRESULT {
        // The properties are set one by one: if a later one fails, the caller's message keeps
        // those already set.
        RETURN_IF_FAILED(message->put_Type(type));
        RETURN_IF_FAILED(message->put_ErrorCode(code));
        return message->put_Description(BString(FormatNumberedMessage(code, arguments)).get());
    });
}

HRESULT AddToList(IGPMessages* messages, LONG type, LONG code, std::span<const std::wstring_view> arguments)
{
    RETURN_HR_IF_NULL(E_POINTER, messages);
    ComPtr<IGPMessage> message;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_GPMessageObject, nullptr, CLSCTX_INPROC_SERVER, IGPMessage::iid,
                                      message.put_void()));
    // The message joins the list only once it is completely filled, so a failure here leaves the
    // list as it was.
    RETURN_IF_FAILED(Fill(message.get(), type, code, arguments));
    return messages->Add(message.get());
}

HRESULT TextOf(LONG code, BSTR* text)
{
    RETURN_IF_NULL_OUT(text);
    return kavo::Boundary([&] { return BString(FormatNumberedMessage(code, {})).copy_to(text); });
}

VELTRAXIS_BEGIN_SLOT_DEFAULTS

class MessageManager final
    : public platform::PlatformObject<IGPMessageManagerDefaults, IGPMessageManagerImplDefaults> {
public:
    HRESULT GetMessage(LONG number, BSTR* text) override { return TextOf(number, text); }
    // The type has no effect on the text; the number alone selects it.
    HRESULT GetMessageOfType(LONG, LONG number, BSTR* text) override { return TextOf(number, text); }
    HRESULT MessageRequest05(LONG type, LONG code, IGPMessage* message) override
    {
        return Fill(message, type, code, {});
    }
    HRESULT MessageRequest06(LONG type, LONG code, BSTR text1, IGPMessages* messages) override
    {
        // The array must be a named local because the span passed on only points into it.
        const std::array arguments{View(text1)};
        return AddToList(messages, type, code, arguments);
    }
    HRESULT MessageRequest07(LONG type, LONG code, BSTR text1, BSTR text2, IGPMessages* messages) override
    {
        const std::array arguments{View(text1), View(text2)};
        return AddToList(messages, type, code, arguments);
    }
    HRESULT MessageRequest08(LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, IGPMessages* messages) override
    {
        const std::array arguments{View(text1), View(text2), View(text3)};
        return AddToList(messages, type, code, arguments);
    }
    HRESULT MessageRequest09(LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, BSTR text4,
                             IGPMessages* messages) override
    {
        const std::array arguments{View(text1), View(text2), View(text3), View(text4)};
        return AddToList(messages, type, code, arguments);
    }
    HRESULT AddMessageCode(LONG type, LONG code) override { return AddToThread(type, code, {}); }
    HRESULT MessageRequest16(LONG type, LONG code, BSTR text) override
    {
        const std::array arguments{View(text)};
        return AddToThread(type, code, arguments);
    }
    HRESULT MessageRequest18(LONG type, LONG code, BSTR text) override
    {
        const std::array arguments{View(text)};
        return AddToThread(type, code, arguments);
    }

private:
    ~MessageManager() override = default;
};

VELTRAXIS_END_SLOT_DEFAULTS

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPMessageManager, &platform::CreatePlatformObject<MessageManager>));

} // namespace

namespace toolrunner {

std::vector<AddedMessage> TakeAddedMessages()
{
    std::vector<AddedMessage> taken;
    // Swapping with an empty vector both hands over the messages and clears the queue, so a second
    // call with nothing added in between returns an empty vector.
    taken.swap(AddedMessages());
    return taken;
}

} // namespace toolrunner
