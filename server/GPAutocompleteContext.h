// The exported autocomplete scope guard. While a guard made with true lives,
// the calling thread is in an autocomplete context; IsActive tells any code
// on that thread whether it is. Guards nest: each one restores, when it ends,
// the value that was current when it was made. Constructor and destructor
// must run on the same thread.
#pragma once

class __attribute__((visibility("default"))) GPAutocompleteContext {
public:
    explicit GPAutocompleteContext(bool active);
    ~GPAutocompleteContext();
    GPAutocompleteContext(const GPAutocompleteContext&) = delete;
    // Takes over the value other restores; the thread's flag is not touched.
    GPAutocompleteContext& operator=(const GPAutocompleteContext& other);

    // The calling thread's flag; false on a thread where no guard set it.
    static bool IsActive();

private:
    bool saved_;
};

static_assert(sizeof(GPAutocompleteContext) == 1, "the exported guard is one byte");
