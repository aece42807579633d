// GPStaticLibsWrapper: the per-thread static-library facade. Each method
// of IGPStaticLibsWrapper adapts one sibling-library function, as its row
// in com/StaticLibsRows.h says; the object keeps nothing but the on-demand
// helper it creates on first use. It stays in-process (no proxy is
// registered): any holder can run its own function on the document-model
// threads through RepositorySync_ExecuteAll and RepositorySync_ExecuteMain.
#pragma once

#include "server/Unknown.h"
#include "veltraxis/IGPStaticLibsWrapper.h"

namespace kavo {

class GPStaticLibsWrapper final : public Unknown, public IGPStaticLibsWrapper {
    KAVO_INTERFACES(GPStaticLibsWrapper, IGPStaticLibsWrapper)
    KAVO_IDENTITY(&CLSID_GPStaticLibsWrapper, L"GPStaticLibsWrapper")

public:
    explicit GPStaticLibsWrapper(IUnknown* outer) : Unknown(outer) {}

#define VELTRAXIS_DECLARE_STATIC_LIBS_OVERRIDE(method, folder, stand, ns, function, result, parameters, form,    \
                                               declared, arguments)                                           \
    HRESULT method declared override;
    VELTRAXIS_STATIC_LIBS_ROWS(VELTRAXIS_DECLARE_STATIC_LIBS_OVERRIDE)
#undef VELTRAXIS_DECLARE_STATIC_LIBS_OVERRIDE

private:
    ~GPStaticLibsWrapper() override = default;

    // CMSDCreator_Analyze and CMSDCreator_Convert.
    HRESULT RunCreator(IUnknown* mapDocument, IUnknown* manifest, IUnknown* connectionName, IUnknown** results,
                       bool convert);
    // RepositorySync_ExecuteAll and RepositorySync_ExecuteMain.
    static HRESULT RunCallback(BYTE* callback, BYTE* context, bool everyThread);

    ComPtr<IGPOnDemandHelper> helper_;
};

} // namespace kavo
