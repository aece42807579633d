// Counts the live heap bytes of the benchmark program: the program stands
// in for the C allocator's entry points (every library it loads allocates
// through them) and, while a window is open, adds each block's usable size
// when it is made and takes it off when it is freed, keeping the highest
// sum. A build with a sanitizer keeps the sanitizer's allocator and counts
// nothing.
#pragma once

#include <cstdint>

namespace bench {

// Whether this build counts live bytes.
bool CountsLiveBytes() noexcept;

// The bytes made and not freed since the window opened (blocks freed that
// were made before it count against it), and the highest that sum reached.
// One window at a time.
class LiveBytesWindow {
public:
    LiveBytesWindow() noexcept;
    ~LiveBytesWindow();
    LiveBytesWindow(const LiveBytesWindow&) = delete;
    LiveBytesWindow& operator=(const LiveBytesWindow&) = delete;

    std::int64_t Live() const noexcept;
    std::int64_t Peak() const noexcept;
};

} // namespace bench
