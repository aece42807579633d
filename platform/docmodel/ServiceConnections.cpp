// The service connection and the project server connection: plain holders
// of the texts and numbers they are given.
#include "docmodel/ServiceConnections.h"

#include "com/PlatformObject.h"
#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/activation.h"

#include <string>

namespace {

// The new string is built in full before it moves into the field, so if the allocation throws, the
// field still holds its old text. The work runs inside Boundary because copying text can throw.
HRESULT Keep(std::wstring& field, BSTR text)
{
    return kavo::Boundary([&] {
        field = std::wstring(BstrView(text));
        return S_OK;
    });
}

// Takes the field by value and tests the out pointer before writing, so a null pointer yields
// E_POINTER and nothing is stored.
HRESULT Give(LONG field, LONG* out)
{
    RETURN_HR_IF_NULL(E_POINTER, out);
    *out = field;
    return S_OK;
}

// Also a data connection, as every document-model connection is; it names
// no local workspace or dataset.
class CIMRudServiceConnection final
    : public platform::PlatformObject<ICIMRudServiceConnection, ICIMDataConnection> {
public:
    // The temporary ComPtr takes a reference of its own and detach passes it to the caller, who
    // must release it; server_ keeps its separate reference.
    HRESULT get_ServerConnection(ICIMProjectServerConnection** connection) override
    {
        CLEAR_OUT_OR_RETURN(connection);
        *connection = ComPtr<ICIMProjectServerConnection>(server_).detach();
        // S_FALSE is still a success code, so a caller that tests only SUCCEEDED can go on with a
        // null connection. Test the pointer as well.
        return *connection ? S_OK : S_FALSE;
    }
    HRESULT putref_ServerConnection(ICIMProjectServerConnection* connection) override
    {
        // Shares the caller's object instead of copying its settings, so later changes to that
        // object show through here. Passing null drops the held connection, and the getter then
        // answers S_FALSE.
        server_ = ComPtr<ICIMProjectServerConnection>(connection);
        return S_OK;
    }
    HRESULT get_ServiceName(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT put_ServiceName(BSTR name) override { return Keep(name_, name); }
    HRESULT get_ServiceType(BSTR* type) override { return CopyToBstr(type_, type); }
    HRESULT put_ServiceType(BSTR type) override { return Keep(type_, type); }
    HRESULT get_URL(BSTR* address) override { return CopyToBstr(url_, address); }
    HRESULT put_URL(BSTR address) override { return Keep(url_, address); }

    HRESULT get_WorkspacePath(BSTR* path) override { return CopyToBstr(L"", path); }
    HRESULT get_Dataset(BSTR* name) override { return CopyToBstr(L"", name); }

private:
    ~CIMRudServiceConnection() override = default;

    ComPtr<ICIMProjectServerConnection> server_;
    std::wstring name_, type_, url_;
};

class CIMProjectServerConnection final
    : public platform::PlatformObject<ICIMProjectServerConnection, ICIMServerConnectionSettings> {
public:
    HRESULT get_URL(BSTR* address) override { return CopyToBstr(url_, address); }
    HRESULT put_URL(BSTR address) override { return Keep(url_, address); }
    HRESULT get_ConnectionType(LONG* type) override { return Give(type_, type); }
    HRESULT put_ConnectionType(LONG type) override
    {
        type_ = type;
        return S_OK;
    }
    HRESULT put_FirstNumber(LONG value) override
    {
        numbers_[0] = value;
        return S_OK;
    }
    HRESULT put_SecondNumber(LONG value) override
    {
        numbers_[1] = value;
        return S_OK;
    }
    HRESULT put_FirstText(BSTR text) override { return Keep(texts_[0], text); }
    HRESULT put_SecondText(BSTR text) override { return Keep(texts_[1], text); }
    HRESULT get_FirstNumber(LONG* value) override { return Give(numbers_[0], value); }
    HRESULT get_SecondNumber(LONG* value) override { return Give(numbers_[1], value); }
    HRESULT get_FirstText(BSTR* text) override { return CopyToBstr(texts_[0], text); }
    HRESULT get_SecondText(BSTR* text) override { return CopyToBstr(texts_[1], text); }

private:
    ~CIMProjectServerConnection() override = default;

    std::wstring url_;
    LONG type_ = 0;
    // Both entries need their own -1: with {-1} alone the second would start at 0. After
    // put_SecondNumber(7) on a new object the pair is -1 and 7, and get_FirstNumber returns S_OK
    // with -1.
    LONG numbers_[2] = {-1, -1};
    std::wstring texts_[2];
};

// Registration runs as this constant is initialised. The && stops at the first failure, so if the
// service connection fails to register, the project server connection is not attempted.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMRudServiceConnection,
                                         &platform::CreatePlatformObject<CIMRudServiceConnection>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CIMProjectServerConnection,
                                         &platform::CreatePlatformObject<CIMProjectServerConnection>));

} // namespace
