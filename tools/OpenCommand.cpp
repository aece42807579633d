/*
 * Opens one thing by its path and prints what it is: RunOpen shows a map member with its
 * definition and data connection, RunOpenTable a standalone table with the size of its remembered
 * selection. Both take one non-empty path through OneText, make their utilities object, open the
 * dataset and treat success without an object as a failure. RunOpenTable reads the selection back
 * from the same object that opened the table, so the open has to come first.
 */
#include "OpenCommand.h"

#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPUtilities.h"
#include "viewfound/MapEngine.h"

#include <algorithm>
#include <string>

namespace host {

namespace {

std::string Text(const BString& text) { return Utf8FromWide(text.view()); }

// Failed reads do not stop the output; the three lines are printed with whatever could be read.
void PrintMember(IDataset* member, std::FILE* out)
{
    BString name, path, workspace, dataset;
    (void)member->get_Name(name.put());
    ComPtr<ICIMDefinition> definition;
    (void)GetMapMemberDefinition(member, definition.put());
    if (definition)
        (void)definition->get_URI(path.put());
    auto sourced = QueryAs<ICIMSourcedDefinition>(definition.get());
    ComPtr<ICIMDataSource> source;
    ComPtr<ICIMDataConnection> connection;
    // The comparison is with S_OK, so S_FALSE counts as having no source or connection.
    if (sourced && sourced->get_DataSource(source.put()) == S_OK && source &&
        source->get_DataConnection(connection.put()) == S_OK && connection) {
        (void)connection->get_WorkspacePath(workspace.put());
        (void)connection->get_Dataset(dataset.put());
    }
    // The third part of the connection line is either the separator or the word none. With a
    // connection it reads "workspace | dataset"; without one both strings are still empty, which
    // leaves "connection: none".
    std::fprintf(out, "name: %s\ndefinition: %s\nconnection: %s%s%s\n", Text(name).c_str(), Text(path).c_str(),
                 Text(workspace).c_str(), connection ? " | " : "none", Text(dataset).c_str());
}

bool OneText(std::span<const std::string_view> args, const char* command, std::wstring& text, std::FILE* err)
{
    if (args.size() == 1 && !args[0].empty() && WideFromUtf8(args[0], text))
        return true;
    std::fprintf(err, "error: %s takes one path of valid text\n", command);
    return false;
}

} // namespace

void PrintOpenUsage(std::FILE* err)
{
    std::fputs("  open PATH                                  the map member of a layer file or project path\n"
               "  open-table LOCATION                        a project's standalone table and its selection\n",
               err);
}

int RunOpen(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring text;
    if (!OneText(args, "open", text, err))
        return 2;
    ComPtr<IGPUtilities4> utilities;
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities) {
        std::fputs("error: the utilities object cannot be had\n", err);
        return 1;
    }
    BString path(text);
    ComPtr<IDataset> member;
    const HRESULT hr = utilities->OpenDatasetFromPath(path.get(), member.put());
    // A status of 0x00000000 in this message means that the call succeeded but gave no member.
    if (FAILED(hr) || !member) {
        std::fprintf(err, "error: nothing opens at the path (0x%08X)\n", static_cast<unsigned>(hr));
        return 1;
    }
    PrintMember(member.get(), out);
    return 0;
}

int RunOpenTable(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::wstring text;
    if (!OneText(args, "open-table", text, err))
        return 2;
    // This interface is kept because FindPathCacheEntry is called through it. IDEUtilities is
    // queried from the same object, so the open and the cache lookup work on one instance.
    ComPtr<IDEUtilitiesImpl> impl;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, impl)) || !impl) {
        std::fputs("error: the data element utilities cannot be had\n", err);
        return 1;
    }
    auto utilities = QueryAs<IDEUtilities>(impl.get());
    BString location(text);
    ComPtr<IDataset> table;
    const HRESULT hr = utilities ? utilities->OpenStandaloneTableFromLocation(location.get(), table.put()) : E_FAIL;
    if (FAILED(hr) || !table) {
        std::fprintf(err, "error: no standalone table opens at the location (0x%08X)\n", static_cast<unsigned>(hr));
        return 1;
    }
    // The selection was remembered under the location with "\" separators.
    std::replace(text.begin(), text.end(), L'/', L'\\');
    // The key is built after the replacement, so a location typed as a/b is opened as typed but
    // looked up as a\b.
    BString key(text), name;
    ComPtr<IUnknown> remembered;
    (void)impl->FindPathCacheEntry(key.get(), remembered.put());
    auto selection = QueryAs<IFIDSet>(remembered.get());
    LONGLONG count = 0;
    if (selection)
        (void)selection->get_Count(&count);
    (void)table->get_Name(name.put());
    // "none" means that no selection was remembered; 0 means that a set was found but its count is
    // zero or could not be read.
    std::fprintf(out, "name: %s\nselected: %s\n", Text(name).c_str(),
                 selection ? std::to_string(count).c_str() : "none");
    return 0;
}

} // namespace host
