// A plain reference-counted test object whose count the test can read after
// the code under test has added and released references. It answers
// IUnknown and ITestEvents, unless told to refuse the latter.
#pragma once

#include "com/com.h"

struct ITestEvents : IUnknown {
    static constexpr IID iid = MakeGuid("{524CC2ED-9912-50EC-8858-FB69AF44DDF0}");
    virtual HRESULT Fired() = 0;

protected:
    ~ITestEvents() = default;
};

class CountedObject final : public ITestEvents {
public:
    explicit CountedObject(bool answersEvents = true) : answersEvents_(answersEvents) {}
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IUnknown::iid || (answersEvents_ && riid == ITestEvents::iid)) {
            *ppv = static_cast<ITestEvents*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    HRESULT Fired() override { return S_OK; }

    // References held by others; the test's own object lives on the stack.
    ULONG refs() const { return refs_; }

private:
    bool answersEvents_;
    ULONG refs_ = 0;
};
