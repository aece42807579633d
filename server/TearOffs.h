// Tear-off objects that an object hands out for ISupportErrorInfo and
// IClassID. Each holds one reference on its owner for its whole life and
// answers queries through the owner's lookup.
#pragma once

#include "server/Unknown.h"

namespace kavo {

template <class Interface>
class TearOff : public Interface {
public:
    explicit TearOff(Unknown* owner) noexcept : owner_(owner) { owner_->InternalAddRef(); }
    TearOff(const TearOff&) = delete;
    TearOff& operator=(const TearOff&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        return owner_->InternalQueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return static_cast<ULONG>(platform::AtomicIncrement(&refs_)); }
    ULONG Release() override
    {
        const LONG count = platform::AtomicDecrement(&refs_);
        if (count == 0) {
            Unknown* owner = owner_;
            delete this;
            owner->InternalRelease();
        }
        return static_cast<ULONG>(count);
    }

protected:
    virtual ~TearOff() = default;
    Unknown* owner() const noexcept { return owner_; }

private:
    Unknown* owner_;
    volatile LONG refs_ = 1;
};

class ErrorInfoImpl final : public TearOff<ISupportErrorInfo> {
public:
    using TearOff::TearOff;
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
};

class ClassIDImpl final : public TearOff<IClassID> {
public:
    using TearOff::TearOff;
    HRESULT GetCLSID(CLSID* clsid) override;
    HRESULT GetProgID(BSTR* progId) override;
};

} // namespace kavo
