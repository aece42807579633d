// A creatable object with one property: whether a data layer is drawn as
// background. Nothing else in the library reads or writes it.
#pragma once

#include "server/Unknown.h"
#include "veltraxis/IDataLayerBackground.h"

namespace kavo {

inline constexpr CLSID CLSID_GPBackgroundObject = MakeGuid("{1BF3CB47-DB78-46C0-A894-4E2B0ECE03A9}");

class GPBackgroundObject : public Unknown, public IDataLayerBackground {
    KAVO_INTERFACES(GPBackgroundObject, IDataLayerBackground)
    KAVO_IDENTITY(&CLSID_GPBackgroundObject, L"GPBackgroundObject")

public:
    explicit GPBackgroundObject(IUnknown* outer) : Unknown(outer) {}

    HRESULT get_Background(VARIANT_BOOL* background) override;
    // Stores any 16-bit value as given.
    HRESULT put_Background(VARIANT_BOOL background) override;

protected:
    ~GPBackgroundObject() override = default;

private:
    VARIANT_BOOL background_ = VARIANT_FALSE;
};

} // namespace kavo
