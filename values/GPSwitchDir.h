// GPSwitchDir: makes a folder the process's current working directory for
// the length of a block and changes back to the previous one at its end.
// The working directory belongs to the whole process: while a guard is
// active every thread sees the changed directory.
#pragma once

#include "oxbase/String.h"

namespace kavo {

class GPSwitchDir {
public:
    // An empty folder, or a folder that cannot be made current, leaves the
    // directory as it is and the guard inert. When the current directory
    // cannot be read the folder is still made current, but the guard has
    // nothing to change back to.
    explicit GPSwitchDir(String folder) noexcept;
    virtual ~GPSwitchDir();
    GPSwitchDir(const GPSwitchDir&) = delete;
    GPSwitchDir& operator=(const GPSwitchDir&) = delete;

    // Changes back now; true when a directory was saved and the change
    // succeeded. The saved directory is forgotten either way, so a second
    // call (and the destructor) do nothing.
    bool ChangeBack() noexcept;

private:
    String saved_;
};

} // namespace kavo
