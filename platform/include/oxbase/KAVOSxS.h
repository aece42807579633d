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

// Makes the given installation the current one (tests); empty texts restore
// the default.
void SetCurrentInstallationForTests(std::wstring name, std::wstring version, bool versionedKeys);

} // namespace KAVOSxS
