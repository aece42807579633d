// The services and host objects the utilities object finds on first use:
// the framework's services, the thread's data element utilities, the host
// UI object and the application host.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "dataelements/DEUtilities.h"
#include "host/AppHost.h"
#include "recordwork/FenwaCore.h"
#include "toolrunner/GPAppHost.h"
#include "utilities/core/CreateMember.h"
#include "veltraxis/IDEUtilities.h"

namespace kavo {
namespace {

// The framework services of kinds 1 to 5; each identifier is also the
// interface callers talk to the service through.
constexpr GUID kFrameworkServices[] = {
    MakeGuid("{920D225F-423F-4B7A-97BF-5B18E5848859}"),
    MakeGuid("{A70454B7-7294-4BD6-9341-EF40B1A3D542}"), // document service
    MakeGuid("{70511CCA-FD44-48E7-B274-EC4970C3E582}"), // project service
    MakeGuid("{87A23C00-EFF6-41FC-80EF-9220521FB6D9}"), // selection service
    MakeGuid("{52940071-8E8A-4540-9B6A-548C29BB501D}"), // workspace service
};
// Counts from zero, as the services_.framework slots do, so GetService reaches the same service as
// kind 2.
constexpr int kDocumentService = 1;


} // namespace

// Both facts recorded here are read later by UsedDataElementUtilitiesImpl. A failed creation
// leaves them as they were, so an earlier success still counts as use.
ComPtr<IDEUtilities> GPUtilities::DataElementUtilities()
{
    auto utilities = CreateMember<IDEUtilities>(CLSID_DEUtilities);
    if (utilities) {
        services_.dataElementUtilitiesUsed = true;
        services_.dataElementUtilitiesOwn = DEUtilitiesLiveOnThread();
    }
    return utilities;
}

// Lets a caller reach the utilities only after an earlier DataElementUtilities call has succeeded,
// so that merely asking does not bring them into being.
ComPtr<IDEUtilitiesImpl> GPUtilities::UsedDataElementUtilitiesImpl()
{
    if (!services_.dataElementUtilitiesUsed)
        return {};
    // If the thread had live utilities when they were recorded but has none now, going on would
    // call CreateMember again, so the answer is null.
    if (services_.dataElementUtilitiesOwn && !DEUtilitiesLiveOnThread())
        return {};
    return DataElementUtilitiesImpl();
}

ComPtr<IDEUtilitiesImpl> GPUtilities::DataElementUtilitiesImpl()
{
    ComPtr<IDEUtilities> utilities = DataElementUtilities();
    return utilities ? utilities.query<IDEUtilitiesImpl>() : ComPtr<IDEUtilitiesImpl>();
}

// Takes the index counted from zero and does not check it, so callers must keep it within the
// table. A service that is not found leaves its slot empty, and the next call looks for it again.
void GPUtilities::FindFrameworkService(int kind)
{
    ComPtr<IUnknown>& member = services_.framework[kind];
    if (member)
        return;
    // attach takes over the reference that FindService returns, without adding another.
    ComPtr<IUnknown> found = ComPtr<IUnknown>::attach(FenwaCore::FindService(kFrameworkServices[kind]));
    if (found)
        (void)found->QueryInterface(IUnknown::iid, member.put_void());
}

HRESULT GPUtilities::GetService(LONG kind, IUnknown** service)
{
    CLEAR_OUT_OR_RETURN(service);
    // Kinds count from one: 1 and 5 pass and become slots 0 and 4, while 0 and 6 end here with
    // E_FAIL before the table is indexed.
    RETURN_HR_IF(E_FAIL, kind < 1 || kind > static_cast<LONG>(std::size(kFrameworkServices)));
    FindFrameworkService(kind - 1);
    const ComPtr<IUnknown>& member = services_.framework[kind - 1];
    RETURN_HR_IF(E_FAIL, !member);
    return QueryTo<IUnknown>(member.get(), service);
}

HRESULT GPUtilities::GetDataElementUtilities(IDEUtilities** utilities)
{
    RETURN_IF_NULL_OUT(utilities);
    ComPtr<IDEUtilities> held = DataElementUtilities();
    RETURN_HR_IF(E_FAIL, !held);
    return QueryTo<IDEUtilities>(held.get(), utilities);
}

// Success is remembered by the held pointer and failure by hostUITried, so after one failed
// creation later calls return false without trying again.
bool GPUtilities::EnsureHostUI()
{
    if (services_.hostUI)
        return true;
    if (services_.hostUITried)
        return false;
    services_.hostUI = CreateMember<IGPUtilitiesUI>(CLSID_HostUI);
    if (services_.hostUI)
        return true;
    services_.hostUITried = true;
    return false;
}

// True means that this very call obtained the host; a host already held gives false. The callers
// below therefore ignore the result and look at services_.appHost. A failed attempt is not
// remembered and is repeated on the next call.
bool GPUtilities::EnsureAppHost()
{
    if (services_.appHost)
        return false;
    auto factory = CreateMember<IAppHostFactory>(CLSID_AppHostFactory);
    // Only the desktop edition's main thread keeps the factory.
    if (factory && facts_.mainThread && facts_.desktopEdition && services_.appHostFactory.get() != factory.get())
        services_.appHostFactory = ComPtr<IUnknown>(factory.get());
    if (factory)
        (void)factory->GetAppHost(services_.appHost.put());
    return static_cast<bool>(services_.appHost);
}

HRESULT GPUtilities::ForwardToAppHost(IUnknown* argument)
{
    (void)EnsureAppHost();
    auto host = services_.appHost.query<IAppHostBridge>();
    RETURN_HR_IF(E_POINTER, !host);
    return host->Forward(argument);
}

HRESULT GPUtilities::ActivateAppHost()
{
    (void)EnsureAppHost();
    auto host = services_.appHost.query<IAppHostBridge>();
    RETURN_HR_IF(E_POINTER, !host);
    return host->Activate();
}

// Having no host is reported as S_FALSE, which SUCCEEDED accepts, so callers must test the
// returned pointer as well.
HRESULT GPUtilities::GetAppHostInterface(IUnknown** host)
{
    RETURN_IF_NULL_OUT(host);
    (void)EnsureAppHost();
    *host = nullptr;
    RETURN_HR_IF(S_FALSE, !services_.appHost);
    return services_.appHost->QueryInterface(IAppHostBridge::iid, reinterpret_cast<void**>(host));
}

HRESULT GPUtilities::QueryHostObjectA(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return S_FALSE;
}

HRESULT GPUtilities::QueryHostObjectB(IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return S_FALSE;
}

// Passes on the service's own result; a missing service gives S_FALSE rather than an error.
HRESULT GPUtilities::ForwardToServiceA(LONG value, IUnknown* first, IUnknown* second)
{
    RETURN_HR_IF(E_POINTER, !first || !second);
    FindFrameworkService(kDocumentService);
    auto service = services_.framework[kDocumentService].query<IGPDocumentService>();
    RETURN_HR_IF(S_FALSE, !service);
    return service->ForwardA(value, first, second);
}

// Unlike ForwardToServiceA, this accepts null objects and drops the service's result, so S_OK says
// only that the service was there to be called.
HRESULT GPUtilities::ForwardToServiceB(LONG value, IUnknown* first, IUnknown* second, IUnknown* third,
                                       IUnknown* fourth)
{
    FindFrameworkService(kDocumentService);
    auto service = services_.framework[kDocumentService].query<IGPDocumentService>();
    RETURN_HR_IF(S_FALSE, !service);
    (void)service->ForwardB(value, first, second, third, fourth);
    return S_OK;
}

} // namespace kavo
