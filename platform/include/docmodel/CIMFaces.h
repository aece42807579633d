// Document-model interfaces that the sibling libraries' functions take and
// that callers hand over as plain interface pointers: the functions only
// ask an object for them, so they name a kind and carry no operation here.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "storefound/WorkspaceVersioning.h"

// The standard data connection is the connection to local data that
// storefound declares.
using ICIMStandardDataConnection = IStandardDataConnection;

VELTRAXIS_MARKER_INTERFACE(ICIMNetCDFStandardDataConnection, "{09202DF8-3C82-51AA-90A0-EF31BBF02C4F}")
VELTRAXIS_MARKER_INTERFACE(ICIMInternetServerConnection, "{9A9BF672-A8AF-5B9E-8479-D02374EF67CD}")
VELTRAXIS_MARKER_INTERFACE(ICIMSymbol, "{FE814804-E10F-5730-9395-515FB9A77ABC}")
VELTRAXIS_MARKER_INTERFACE(ICIMColor, "{76FEF065-6A6A-5E0D-B458-EA6A88FA5A3D}")
VELTRAXIS_MARKER_INTERFACE(ICIMNumberFormat, "{ABE7A5A8-3CA5-5D38-AFD4-33E171A73264}")
VELTRAXIS_MARKER_INTERFACE(IArrayOfCIMSubLayerBase, "{21D16DB2-3734-55A2-9E3A-6F844A695568}")
VELTRAXIS_MARKER_INTERFACE(ICIMChart, "{1160961B-F5E5-5A50-A356-00926A1A92B3}")
VELTRAXIS_MARKER_INTERFACE(ICIMGraphic, "{1274143C-6D42-5CC9-87AB-65507E965038}")
VELTRAXIS_MARKER_INTERFACE(ICIMReportDataSource, "{AFEC955D-BEF2-5A47-AF82-E206CC0D552A}")
VELTRAXIS_MARKER_INTERFACE(IArrayOfCIMDatumTransform, "{654357C4-865D-54CE-89BD-3C08D7DD8322}")

struct IStringArray;

// The standalone tables a definition holds, by document-model path. A
// definition that holds none answers E_NOTIMPL.
struct ICIMStandaloneTableContainer : IUnknown {
    static constexpr IID iid = MakeGuid("{FC3C526A-F2D0-54BC-A18D-0596333880A8}");
    virtual HRESULT get_StandaloneTables(IStringArray** paths)
    {
        if (paths)
            *paths = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT put_StandaloneTables(IStringArray*) { return E_NOTIMPL; }

protected:
    ~ICIMStandaloneTableContainer() = default;
};

// A server connection of the project: the server's address and the kind of
// connection (a connection file's "CONNECTIONTYPE", 0 when it has none).
// Class: docmodel/ServiceConnections.h.
struct ICIMProjectServerConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{8F450EEF-2E30-43FC-9441-3CD572EC9F13}");
    virtual HRESULT get_URL(BSTR* address) = 0;
    virtual HRESULT put_URL(BSTR address) = 0;
    virtual HRESULT get_ConnectionType(LONG* type) = 0;
    virtual HRESULT put_ConnectionType(LONG type) = 0;

protected:
    ~ICIMProjectServerConnection() = default;
};
