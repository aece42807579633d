/*
 * Converts between connection objects, their serialized text and catalog paths that carry such
 * text behind a prefix. In one direction a text is read back into a connection, which is opened
 * and asked for the full name of its dataset. In the other, a connection is filled from its
 * string, factory kind and companion, then serialized and prefixed. Both makers of such paths,
 * from a workspace name and from an existing path, go through WorkspaceConnectionPath, which
 * filters the secret keys out of the string before it is stored.
 */
#include "dataelements/ConnectionTexts.h"

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "docmodel/DataConnection.h"
#include "docmodel/WorkspaceConnection.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "viewfound/Tavrin.h"

#include <algorithm>
#include <array>

namespace kavo {
namespace {

// The keys whose values a catalog path never holds.
constexpr std::array<std::wstring_view, 3> kSecretKeys = {L"PASSWORD", L"TOKEN", L"ENCRYPTED_PASSWORD"};

std::wstring_view TrimmedBlanks(std::wstring_view text)
{
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t'))
        text.remove_suffix(1);
    return text;
}

bool IsSecretPair(std::wstring_view pair)
{
    // Only the part before the first "=" is the key, and it is compared trimmed and without case,
    // so " Password =x" is a secret pair. A piece without "=" has no key and is kept.
    const std::size_t equals = pair.find(L'=');
    if (equals == std::wstring_view::npos)
        return false;
    const std::wstring_view key = TrimmedBlanks(pair.substr(0, equals));
    return std::any_of(kSecretKeys.begin(), kSecretKeys.end(),
                       [&](std::wstring_view secret) { return EqualsNoCase(key, secret); });
}

// The reader accepts more than one kind of object, so callers query the result for the face they
// need.
HRESULT ReadObject(std::wstring_view text, ComPtr<IUnknown>& object)
{
    ComPtr<IXmlTextSerializer> reader;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_XmlTextSerializer, reader));
    RETURN_HR_IF_NULL(E_FAIL, reader);
    return reader->ReadFromText(BString(text).get(), 0, 0, object.put());
}

// The full name of what a connection of that face, read from the text,
// opens to.
template <class Face, class Opened>
HRESULT NameOfConnectionText(std::wstring_view text, HRESULT (*open)(Face*, Opened**), IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    ComPtr<IUnknown> object;
    RETURN_IF_FAILED(ReadObject(text, object));
    // A text that reads well but holds another kind of object ends here with E_FAIL.
    const auto connection = object.query<Face>();
    RETURN_HR_IF_NULL(E_FAIL, connection);
    ComPtr<Opened> opened;
    RETURN_IF_FAILED(open(connection.get(), opened.put()));
    const auto dataset = opened.template query<IDataset>();
    RETURN_HR_IF_NULL(E_FAIL, dataset);
    return dataset->get_FullName(name);
}

} // namespace

HRESULT NameOfWorkspaceConnectionText(std::wstring_view text, IName** name)
{
    return NameOfConnectionText<ICIMWorkspaceConnection, IWorkspace>(text, &Tavrin::GetWorkspaceFromWorkspaceConn,
                                                                      name);
}

HRESULT NameOfDataConnectionText(std::wstring_view text, IName** name)
{
    return NameOfConnectionText<ICIMDataConnection, IUnknown>(text, &Tavrin::GetDatasetFromDataConnection, name);
}

// Drops whole pairs and keeps the others in order and spelling: "SERVER=a;PASSWORD=b;USER=c" gives
// "SERVER=a;USER=c".
std::wstring WithoutSecrets(std::wstring_view text)
{
    if (text.find(L'=') == std::wstring_view::npos)
        return std::wstring(text);
    std::wstring kept;
    // A flag is used rather than a test for empty kept text, because the first kept piece may
    // itself be empty: ";A=1" must keep its leading separator.
    bool first = true;
    // The end itself is still visited, so the empty piece after a final ";" is kept and "A=1;"
    // comes back unchanged. After the last piece, at is one past the size and the loop ends.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(L';', at), text.size());
        const std::wstring_view pair = text.substr(at, end - at);
        if (!IsSecretPair(pair)) {
            if (!first)
                kept += L';';
            kept += pair;
            first = false;
        }
        at = end + 1;
    }
    return kept;
}

// Builds a connection object, serializes it and puts the prefix before the text. The path is
// written only at the end, so a failure leaves the caller's text as it was.
HRESULT WorkspaceConnectionPath(std::wstring_view connectionText, LONG factoryKind, std::wstring_view companion,
                                std::wstring& path)
{
    ComPtr<ICIMWorkspaceConnection> connection;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMWorkspaceConnection, connection));
    RETURN_HR_IF_NULL(E_FAIL, connection);
    // If nothing remains after the filter, the connection string is left unset instead of being
    // set to an empty text.
    if (const std::wstring kept = WithoutSecrets(connectionText); !kept.empty())
        RETURN_IF_FAILED(connection->put_WorkspaceConnectionString(BString(kept).get()));
    RETURN_IF_FAILED(connection->put_WorkspaceFactory(factoryKind));
    if (!companion.empty())
        RETURN_IF_FAILED(connection->put_FactoryCompanion(BString(companion).get()));
    ComPtr<IXmlTextSerializer> writer;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_XmlTextSerializer, writer));
    RETURN_HR_IF_NULL(E_FAIL, writer);
    const auto serialized = connection.query<IXMLSerialize>();
    RETURN_HR_IF_NULL(E_FAIL, serialized);
    BString text;
    RETURN_IF_FAILED(writer->WriteToText(serialized.get(), nullptr, nullptr, text.put()));
    path = std::wstring(kWorkspaceConnectionPrefix) + text.str();
    return S_OK;
}

HRESULT WorkspaceConnectionPathOfName(IWorkspaceName* name, std::wstring& path)
{
    // The results of the three conversions are dropped on purpose of going on: a text that could
    // not be obtained stays empty, and only the building of the path decides the returned code.
    ComPtr<IUnknown> connection;
    (void)Tavrin::GetDataConnectionFromIName(QueryAs<IName>(name).get(), nullptr, connection.put());
    const auto data = connection.query<ICIMDataConnection>();
    BString text, type, companion;
    (void)Tavrin::GetWorkspaceConnectionFromDataConnection(data.get(), text.put());
    (void)Tavrin::GetWorkspaceFactoryTypeFromDataConnection(data.get(), type.put(), companion.put());
    return WorkspaceConnectionPath(text.view(), Tavrin::StringTokavoCIMWorkspaceFactory(type.get()), companion.view(),
                                   path);
}

std::wstring WorkspaceConnectionPathWithoutSecrets(std::wstring_view path)
{
    // The prefix may stand anywhere in the path and is matched with its exact case; a path without
    // it is returned as it is.
    const std::size_t at = path.find(kWorkspaceConnectionPrefix);
    if (at == std::wstring_view::npos)
        return std::wstring(path);
    ComPtr<IUnknown> object;
    const auto connection = SUCCEEDED(ReadObject(path.substr(at + kWorkspaceConnectionPrefix.size()), object))
                                ? object.query<ICIMWorkspaceConnection>()
                                : ComPtr<ICIMWorkspaceConnection>();
    BString text, companion;
    LONG kind = -1;
    std::wstring rewritten;
    // The parts are read out and handed to WorkspaceConnectionPath, whose filter does the
    // removing; the factory kind and companion pass through unchanged.
    if (!connection || FAILED(connection->get_WorkspaceConnectionString(text.put())) ||
        FAILED(connection->get_WorkspaceFactory(&kind)) || FAILED(connection->get_FactoryCompanion(companion.put())) ||
        FAILED(WorkspaceConnectionPath(text.view(), kind, companion.view(), rewritten)))
        return std::wstring(path);
    // The rewritten text already starts with the prefix, so only what stood before the prefix is
    // put in front.
    return std::wstring(path.substr(0, at)) + rewritten;
}

} // namespace kavo
