// String lists: ComEnumBSTR, the creatable fillable list with its own
// enumerator (registered as "EnumBSTR"), and EnumBSTR, the plain enumerator
// over copies of a list of texts that objects such as the environment hand
// out.
#pragma once

#include "com/enum.h"
#include "server/BaseArray.h"
#include "server/Unknown.h"

namespace kavo {

inline constexpr CLSID CLSID_EnumBSTR = MakeGuid("{583CADF9-039F-4E85-A7C1-E234193A7151}");

class ComEnumBSTR : public Unknown, public IBStringArray, public IEnumBSTR {
    KAVO_INTERFACES(ComEnumBSTR, IBStringArray, IEnumBSTR)
    KAVO_IDENTITY(&CLSID_EnumBSTR, L"ComEnumBSTR", L"EnumBSTR")

public:
    // std::bad_alloc when the list cannot be had.
    explicit ComEnumBSTR(IUnknown* outer);

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Element(LONG index, BSTR* text) override;
    HRESULT Add(BSTR text) override;
    HRESULT Insert(LONG index, BSTR text) override;
    HRESULT Remove(LONG index) override;
    HRESULT RemoveAll() override;
    HRESULT put_Element(LONG index, BSTR text) override;

    HRESULT Next(BSTR* text) override;
    HRESULT Reset() override;

protected:
    ~ComEnumBSTR() override;

private:
    bool InRange(LONG index) const noexcept { return index >= 0 && index < strings_.GetCount(); }

    BaseArray<BSTR> strings_;
    LONG position_ = 0;
};

class EnumBSTR : public Unknown, public IEnumBSTR {
    KAVO_INTERFACES(EnumBSTR, IEnumBSTR)

public:
    // Copies every text; std::bad_alloc when a copy cannot be made.
    explicit EnumBSTR(const BaseArray<BSTR>& texts);

    // Makes an enumerator over copies of texts and hands it out with its
    // starting reference; E_OUTOFMEMORY when it cannot be made.
    static HRESULT Create(const BaseArray<BSTR>& texts, IEnumBSTR** out) noexcept;

    HRESULT Next(BSTR* text) override;
    HRESULT Reset() override;

protected:
    ~EnumBSTR() override;

private:
    LONG position_ = 0;
    BaseArray<BSTR> texts_;
};

} // namespace kavo
