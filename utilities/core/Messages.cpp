// The message faces: every call passes on, unchanged, to the platform's
// message manager, made on the first call and kept for the thread.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "toolrunner/GPMessageManager.h"
#include "utilities/core/CreateMember.h"

namespace kavo {
namespace {

// The call made on the face, or E_FAIL when there is none.
template <class Face, class Call>
HRESULT PassOn(Face* face, Call call)
{
    // The one place where a missing manager is handled. The methods below can therefore pass the
    // result of MessageManager() or MessageManagerImpl() straight in without testing it.
    RETURN_HR_IF(E_FAIL, !face);
    // Runs before PassOn returns, so the callers' lambdas can safely capture their arguments by
    // reference.
    return call(face);
}

} // namespace

// The pointer returned is borrowed: messages_.manager holds the reference, and callers must not
// release it.
IGPMessageManager* GPUtilities::MessageManager()
{
    // A failed creation leaves the member null, so the next call tries again instead of
    // remembering the failure.
    if (!messages_.manager)
        messages_.manager = CreateMember<IGPMessageManager>(CLSID_GPMessageManager);
    return messages_.manager.get();
}

// Gives the second interface of the same manager object, so both faces act on one set of messages.
// It is queried once and then kept.
IGPMessageManagerImpl* GPUtilities::MessageManagerImpl()
{
    IGPMessageManager* manager = MessageManager();
    // When the manager lacks this interface the kept pointer stays null. The MessageImplRequest
    // calls then answer E_FAIL while those on the first face go on working.
    if (!messages_.managerImpl && manager)
        (void)manager->QueryInterface(IGPMessageManagerImpl::iid, messages_.managerImpl.put_void());
    return messages_.managerImpl.get();
}

// The output pointer goes to the manager as it came. When there is no manager, *text is not
// written, so callers should look at the status first.
HRESULT GPUtilities::GetMessage(LONG number, BSTR* text)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->GetMessage(number, text); });
}

// Type comes before number. Both are LONG, so the compiler would not notice them swapped.
HRESULT GPUtilities::GetMessageOfType(LONG type, LONG number, BSTR* text)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->GetMessageOfType(type, number, text); });
}

// Takes a single IGPMessage, unlike the four calls after it, which take an IGPMessages collection.
HRESULT GPUtilities::MessageRequest05(LONG type, LONG code, IGPMessage* message)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest05(type, code, message); });
}

// This call and the next three differ only in carrying one, two, three or four texts, in order,
// between the code and the collection. They go to separate manager methods, so a new variant needs
// its own method on the interface too.
HRESULT GPUtilities::MessageRequest06(LONG type, LONG code, BSTR text1, IGPMessages* messages)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest06(type, code, text1, messages); });
}

HRESULT GPUtilities::MessageRequest07(LONG type, LONG code, BSTR text1, BSTR text2, IGPMessages* messages)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest07(type, code, text1, text2, messages); });
}

HRESULT GPUtilities::MessageRequest08(LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, IGPMessages* messages)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest08(type, code, text1, text2, text3, messages); });
}

HRESULT GPUtilities::MessageRequest09(LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, BSTR text4, IGPMessages* messages)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest09(type, code, text1, text2, text3, text4, messages); });
}

// Carries no arguments, so the manager's status is all the caller gets back. The same holds for
// the other requests here without parameters.
HRESULT GPUtilities::MessageRequest10()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest10(); });
}

HRESULT GPUtilities::MessageRequest11()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest11(); });
}

HRESULT GPUtilities::MessageRequest12()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest12(); });
}

HRESULT GPUtilities::MessageRequest13()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest13(); });
}

HRESULT GPUtilities::MessageRequest14()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest14(); });
}

// Type and code are both LONG and must keep this order down to the manager.
HRESULT GPUtilities::AddMessageCode(LONG type, LONG code)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->AddMessageCode(type, code); });
}

// The text is handed over without a copy and is not freed here; it stays the caller's.
HRESULT GPUtilities::MessageRequest16(LONG type, LONG code, BSTR text)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest16(type, code, text); });
}

HRESULT GPUtilities::MessageRequest17()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest17(); });
}

// Has the same parameters as MessageRequest16 but reaches a different manager method, so the
// compiler would not catch one being called in place of the other.
HRESULT GPUtilities::MessageRequest18(LONG type, LONG code, BSTR text)
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest18(type, code, text); });
}

HRESULT GPUtilities::MessageRequest19()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest19(); });
}

HRESULT GPUtilities::MessageRequest20()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest20(); });
}

HRESULT GPUtilities::MessageRequest21()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest21(); });
}

HRESULT GPUtilities::MessageRequest22()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest22(); });
}

HRESULT GPUtilities::MessageRequest23()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest23(); });
}

HRESULT GPUtilities::MessageRequest24()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest24(); });
}

HRESULT GPUtilities::MessageRequest25()
{
    return PassOn(MessageManager(), [&](IGPMessageManager* manager) { return manager->MessageRequest25(); });
}

// From here on the calls go through MessageManagerImpl(), so they need the manager's second
// interface as well as the manager. E_FAIL can mean that either one is absent, or come from the
// manager itself.
HRESULT GPUtilities::MessageImplRequest03()
{
    return PassOn(MessageManagerImpl(), [&](IGPMessageManagerImpl* manager) { return manager->MessageImplRequest03(); });
}

HRESULT GPUtilities::MessageImplRequest04()
{
    return PassOn(MessageManagerImpl(), [&](IGPMessageManagerImpl* manager) { return manager->MessageImplRequest04(); });
}

HRESULT GPUtilities::MessageImplRequest05()
{
    return PassOn(MessageManagerImpl(), [&](IGPMessageManagerImpl* manager) { return manager->MessageImplRequest05(); });
}

HRESULT GPUtilities::MessageImplRequest06()
{
    return PassOn(MessageManagerImpl(), [&](IGPMessageManagerImpl* manager) { return manager->MessageImplRequest06(); });
}

HRESULT GPUtilities::MessageImplRequest07()
{
    return PassOn(MessageManagerImpl(), [&](IGPMessageManagerImpl* manager) { return manager->MessageImplRequest07(); });
}

HRESULT GPUtilities::MessageImplRequest08()
{
    return PassOn(MessageManagerImpl(), [&](IGPMessageManagerImpl* manager) { return manager->MessageImplRequest08(); });
}

// Like the other calls on this face, it may be the first one made on the thread:
// MessageManagerImpl() then creates the manager and queries the interface before passing the call
// on.
HRESULT GPUtilities::MessageImplRequest09()
{
    return PassOn(MessageManagerImpl(), [&](IGPMessageManagerImpl* manager) { return manager->MessageImplRequest09(); });
}

} // namespace kavo
