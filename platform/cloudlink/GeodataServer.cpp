/*
 * Reads the path of a geodata workspace from a connection file and hands out workspace names that
 * point to it. Initialisation must succeed first, because a name can't be made until a workspace
 * path is stored. Each request builds a new inner workspace name and wraps it with the caller's
 * qualifier and optional property, which are added only when the connection properties are read.
 * Path rules are applied once, while the file is parsed, and later calls rely on them.
 */
#include "cloudlink/GeodataServer.h"

#include "cloudlink/ConnectionXml.h"
#include "cloudlink/ServerConnections.h"
#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/bstr.h"
#include "com/casefold.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/WorkspaceKinds.h"

#include <string>
#include <utility>

namespace {

// The ending alone decides the kind, in either case, so roads.GDB counts as a file geodatabase.
// Null means an unsupported kind, and GeodataWorkspacePath uses that to refuse the path.
const wchar_t* ProgIdOfWorkspace(std::wstring_view path) noexcept
{
    if (kavo::EndsWithNoCase(path, L".gdb"))
        return storefound::Info(storefound::WorkspaceKind::FileGdb).progId;
    if (kavo::EndsWithNoCase(path, L".gpkg"))
        return storefound::Info(storefound::WorkspaceKind::GeoPackage).progId;
    return nullptr;
}

// A leading slash or backslash counts, and so does a colon in second place, as in C:\data. The
// size test keeps path[1] in range for a one-character path.
bool IsAbsolute(std::wstring_view path) noexcept
{
    return path.starts_with(L"/") || path.starts_with(L"\\") || (path.size() > 1 && path[1] == L':');
}

// The service's workspace name: a workspace name of the data access
// stand-in whose connection properties also hold the view it was asked for.
class QualifiedWorkspaceName final : public platform::PlatformObject<IWorkspaceName, IName> {
public:
    QualifiedWorkspaceName(ComPtr<IWorkspaceName> inner, std::wstring qualifier, std::wstring propertyName,
                           Variant value)
        : inner_(std::move(inner)), qualifier_(std::move(qualifier)), propertyName_(std::move(propertyName)),
          value_(std::move(value))
    {
    }

    HRESULT get_PathName(BSTR* path) override { return inner_->get_PathName(path); }
    HRESULT put_PathName(BSTR path) override { return inner_->put_PathName(path); }
    HRESULT put_WorkspaceFactoryProgID(BSTR progId) override { return inner_->put_WorkspaceFactoryProgID(progId); }
    HRESULT get_Category(BSTR* category) override { return inner_->get_Category(category); }
    HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override { return inner_->get_WorkspaceFactory(factory); }
    // Asks the inner name for its properties on each call and adds the extra values to that set.
    // The caller's pointer stays null until every step has succeeded, so a failed SetProperty
    // never hands out a half-filled set.
    HRESULT get_ConnectionProperties(IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IPropertySet> set;
            RETURN_IF_FAILED(inner_->get_ConnectionProperties(set.put()));
            RETURN_HR_IF(E_FAIL, !set);
            // Set even when the qualifier is empty, unlike the caller's own property below, which
            // is skipped when it has no name.
            RETURN_IF_FAILED(set->SetProperty(BString(L"QUALIFIER").get(), Variant::FromString(qualifier_).get()));
            if (!propertyName_.empty())
                RETURN_IF_FAILED(set->SetProperty(BString(propertyName_).get(), value_.get()));
            *properties = set.detach();
            return S_OK;
        });
    }
    HRESULT get_Type(LONG* type) override { return inner_->get_Type(type); }
    HRESULT get_WorkspaceFactoryProgID(BSTR* progId) override { return inner_->get_WorkspaceFactoryProgID(progId); }
    HRESULT put_Category(BSTR category) override { return inner_->put_Category(category); }

    HRESULT put_NameString(BSTR text) override { return Named()->put_NameString(text); }
    HRESULT get_NameString(BSTR* text) override { return Named()->get_NameString(text); }
    HRESULT Open(IUnknown** object) override { return Named()->Open(object); }

private:
    ~QualifiedWorkspaceName() override = default;
    // The IName methods go to the same inner object through its other interface, so a name string
    // put here acts on the object that the IWorkspaceName methods use.
    ComPtr<IName> Named() const { return inner_.query<IName>(); }

    ComPtr<IWorkspaceName> inner_;
    std::wstring qualifier_, propertyName_;
    Variant value_;
};

class GeodataServer final : public platform::PlatformObject<IGeodataServerInit, IGeodataServerViews> {
public:
    // Works on a local string and stores it last. If reading or parsing fails, the workspace from
    // an earlier successful call stays in use.
    HRESULT InitFromFile(BSTR path) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring_view file = BstrView(path);
            RETURN_HR_IF(E_INVALIDARG, !cloudlink::IsLocalFilePath(file));
            std::string bytes;
            RETURN_IF_FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(file), kMaxConnectionFileBytes, bytes));
            // The file's own path goes along because a relative workspace is resolved against the
            // folder of the connection file, not the current directory.
            std::wstring workspace = cloudlink::GeodataWorkspacePath(bytes, file);
            RETURN_HR_IF(E_INVALIDARG, workspace.empty());
            workspace_ = std::move(workspace);
            return S_OK;
        });
    }
    HRESULT GetQualifiedWorkspaceName(BSTR qualifier, BSTR propertyName, VARIANT propertyValue, IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        RETURN_HR_IF(E_FAIL, workspace_.empty());
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IWorkspaceName> inner;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_WorkspaceName, inner));
            RETURN_HR_IF(E_FAIL, !inner);
            // The ProgID can't be null here: workspace_ is only ever filled with a path that
            // GeodataWorkspacePath accepted, and that needs a known ending.
            RETURN_IF_FAILED(inner->put_WorkspaceFactoryProgID(BString(ProgIdOfWorkspace(workspace_)).get()));
            RETURN_IF_FAILED(inner->put_PathName(BString(workspace_).get()));
            // The attached pointer takes over the new object's first reference. If the query below
            // fails, its release destroys the wrapper and the inner name with it.
            auto made = ComPtr<IWorkspaceName>::attach(
                new QualifiedWorkspaceName(std::move(inner), std::wstring(BstrView(qualifier)),
                                           std::wstring(BstrView(propertyName)), Variant(propertyValue)));
            return QueryTo<IName>(made, name);
        });
    }

private:
    ~GeodataServer() override = default;
    std::wstring workspace_;
};

// Initialising this constant makes the registration call run when the module's statics are set up,
// before clients can create the class.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GeodataServer, &platform::CreatePlatformObject<GeodataServer>));

} // namespace

namespace cloudlink {

// Returns an empty string for every refusal, which InitFromFile turns into E_INVALIDARG. It
// doesn't check whether the workspace exists.
std::wstring GeodataWorkspacePath(std::string_view bytes, std::wstring_view connectionFile)
{
    Tree tree;
    if (FAILED(ParseConnectionXml(bytes, tree)))
        return {};
    std::wstring workspace = ChildText(tree, "GeodataService.Workspace");
    if (workspace.empty() || !IsLocalFilePath(workspace) || !ProgIdOfWorkspace(workspace))
        return {};
    if (IsAbsolute(workspace))
        return workspace;
    // Only relative paths reach this test. One with a parent step could climb out of the
    // connection file's folder, so it is refused.
    if (HasParentStep(workspace))
        return {};
    const std::size_t slash = connectionFile.find_last_of(L"\\/");
    if (slash == std::wstring_view::npos)
        return workspace;
    // The slash is kept by the + 1. For /data/conn/site.xml the last slash is at 10, so the first
    // 11 characters, /data/conn/, go before roads.gdb to give /data/conn/roads.gdb.
    return std::wstring(connectionFile.substr(0, slash + 1)) + workspace;
}

} // namespace cloudlink
