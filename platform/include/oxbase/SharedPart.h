// A part of an object that its copies share until one of them changes it.
#pragma once

#include <memory>

namespace platform {

// Reads see the shared part; Edit hands out the holder's own (a copy when
// another holder shares it). A part never given reads as T's default.
template <class T>
class SharedPart {
public:
    SharedPart() = default;
    explicit SharedPart(std::shared_ptr<T> part) noexcept : part_(std::move(part)) {}

    const T& operator*() const noexcept { return part_ ? *part_ : Empty(); }
    const T* operator->() const noexcept { return &**this; }
    T& Edit()
    {
        if (!part_ || part_.use_count() > 1)
            part_ = std::make_shared<T>(**this);
        return *part_;
    }
    // Whether two holders share one part.
    bool SharesWith(const SharedPart& other) const noexcept { return part_ && part_ == other.part_; }

private:
    static const T& Empty() noexcept
    {
        static const T empty;
        return empty;
    }
    std::shared_ptr<T> part_;
};

} // namespace platform
