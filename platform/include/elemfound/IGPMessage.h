// The geoprocessing platform's messages: one message (a type, a number and
// a text) and the list of messages that checks of several members hand out;
// the message objects are made by class identifier. The numbered texts are
// the tool library's (toolrunner/GPMessage.h).
#pragma once

#include "com/unknown.h"

// Message types, in rising severity.
inline constexpr LONG GPMessageTypeInformative = 0;
inline constexpr LONG GPMessageTypeWarning = 50;
inline constexpr LONG GPMessageTypeError = 100;

inline constexpr CLSID CLSID_GPMessageObject = MakeGuid("{FD0BB2D3-6C4E-43AF-B084-A806A6C8E66E}");
inline constexpr CLSID CLSID_GPMessageListObject = MakeGuid("{6D59957C-EAD2-491B-963C-2C41FEB79C2F}");

struct IGPMessage : IUnknown {
    static constexpr IID iid = MakeGuid("{93D8ACCB-3A6E-4FA2-B283-197EE5D0E334}");
    virtual HRESULT put_Type(LONG type) = 0;
    virtual HRESULT get_Type(LONG* type) = 0;
    virtual HRESULT put_ErrorCode(LONG code) = 0;
    virtual HRESULT get_ErrorCode(LONG* code) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    // Whether the message reports an error (type 100 or above).
    virtual HRESULT IsError(VARIANT_BOOL* error) = 0;
    // Whether the message reports no problem (neither warning nor error).
    virtual HRESULT IsInformational(VARIANT_BOOL* informational) = 0;
    // Slot 11: whether the message, or any message of a list, is an error.
    virtual HRESULT get_HasErrors(VARIANT_BOOL* hasErrors) = 0;

protected:
    ~IGPMessage() = default;
};

// Numbered messages: the type, the number and the number's text from the
// platform's table, with its placeholders %1 and %2 filled in.
struct IGPMessageCode : IUnknown {
    static constexpr IID iid = MakeGuid("{ED4B67F0-B72B-42F7-B033-BD62C8ED163F}");
    virtual HRESULT SetCode(LONG type, LONG code) = 0;
    virtual HRESULT SetCodeWithArgument(LONG type, LONG code, BSTR argument) = 0;
    // Either argument may be null.
    virtual HRESULT SetCodeWithArguments(LONG type, LONG code, BSTR first, BSTR second) = 0;

protected:
    ~IGPMessageCode() = default;
};

// The list of messages, in the order they were added. Domains know it as
// IGPMessageList and fill it with message objects through AddMessage.
struct IGPMessages : IUnknown {
    static constexpr IID iid = MakeGuid("{0696AA9D-C26B-4A3E-89B7-3763EA11F16C}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // The message at index with a reference added; E_INVALIDARG outside.
    virtual HRESULT GetMessage(LONG index, IGPMessage** message) = 0;
    // Appends the message object itself (the list holds a reference).
    virtual HRESULT Add(IGPMessage* message) = 0;
    // Append new message objects: an informative text, a warning, an error
    // with its number.
    virtual HRESULT AddMessage(BSTR text) = 0;
    virtual HRESULT AddWarning(BSTR text) = 0;
    virtual HRESULT AddError(LONG code, BSTR text) = 0;
    // Puts the message in place of the one at index.
    virtual HRESULT Replace(LONG index, IGPMessage* message) = 0;
    virtual HRESULT Remove(LONG index) = 0;
    virtual HRESULT RemoveAll() = 0;

    // Appends the message object itself, as Add does.
    HRESULT AddMessage(IGPMessage* message) { return Add(message); }

protected:
    ~IGPMessages() = default;
};

using IGPMessageList = IGPMessages;
