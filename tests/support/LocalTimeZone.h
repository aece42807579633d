// The process's local time zone set to a POSIX zone text ("UTC0",
// "CET-1": one hour east of UTC) for the guard's life, so that what a test
// expects of local times does not depend on the machine.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone)
    {
        if (const char* before = std::getenv("TZ"))
            previous_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};
