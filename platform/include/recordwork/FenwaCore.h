// The data access framework library's core queries: the product line, the
// framework's service registry, the main document-model thread, and whether
// the event log is on.
#pragma once

#include "com/unknown.h"

namespace FenwaCore {

// Whether the process runs as the newer product line. This platform is the
// newer line, so the answer is true unless a test says otherwise.
bool IsRunningInVyn();

// Sets the answer of IsRunningInVyn for the whole process (tests).
void SetRunningInVynForTests(bool running);

// The framework service registered under the identifier, with a reference
// added, or null. One table serves the whole process; the host fills it
// and tests install their doubles in it.
IUnknown* FindService(REFGUID service);
// Whether a service is registered under the identifier.
bool IsServiceLoaded(REFGUID service);
// Registers the service under the identifier, replacing (and releasing) an
// earlier one; null removes the entry. False when the table cannot grow.
bool RegisterService(REFGUID service, IUnknown* object);
// How many times FindService has been called in this process.
long ServiceLookupCount();

// The thread identifier of the main document-model thread, 0 while no
// thread serves as the main one.
DWORD GetMainCIMThreadID();
// Names the main document-model thread (0: none); the repository
// synchronisation calls it as a thread starts and stops serving.
void SetMainCIMThreadID(DWORD threadId);

} // namespace FenwaCore

namespace EventLog {

// Whether the event log records the framework's events: false unless set.
bool IsEnabled();
void SetEnabled(bool enabled);

} // namespace EventLog
