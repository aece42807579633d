// The foundation library's side-by-side installation helpers: which
// installation of the product the process runs from, and whether that
// installation keeps its registry settings under versioned keys.
#pragma once

#include <string>

namespace KAVOSxS {

struct Installation {
    std::wstring name;    // the installation's registry name
    std::wstring version; // its version text
};

// The installation the process runs from. This platform has no
// side-by-side installations: both texts are empty unless a test set them.
Installation GetCurrentInstallation();
// Whether the installation's registry keys carry only its name (true) or
// its name and version joined (false).
bool InstallUsesVersionedRegKeys();

// The folder the installation was installed to; empty unless the
// installation names one.
std::wstring GetCurrentInstallDir();
void SetCurrentInstallDir(std::wstring folder);

// The folder of the loaded module (shared object or program) that holds the
// address, without a trailing separator; empty when no module holds it.
std::wstring GetModuleFolder(const void* address);

// Makes the given installation the current one (tests); empty texts restore
// the default.
void SetCurrentInstallationForTests(std::wstring name, std::wstring version, bool versionedKeys);

} // namespace KAVOSxS
