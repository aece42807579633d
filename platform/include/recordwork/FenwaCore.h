// The data access framework library's core queries.
#pragma once

namespace FenwaCore {

// Whether the process runs as the newer product line. This platform is the
// newer line, so the answer is true unless a test says otherwise.
bool IsRunningInVyn();

// Sets the answer of IsRunningInVyn for the whole process (tests).
void SetRunningInVynForTests(bool running);

} // namespace FenwaCore
