// An output's name validated against the rules of where it is to be made:
// the geodatabase's name checker and SQL syntax, reserved words and name
// lengths (D), coverages and INFO tables (E), the characters of dataset
// names in databases (F) and of file names (G); then whether it exists
// already, here or elsewhere in its geodatabase (H). A validation works on
// a copy and never changes the caller's value; texts of values shown in
// messages have their secrets masked.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/RasterKinds.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFieldChecker.h"
#include "storefound/ISQLSyntax.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/GeodatabaseNames.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueExpression.h"
#include "toolrunner/ParseCatalogPath.h"
#include "utilities/core/MaskSecrets.h"
#include "values/DatasetCacheGuard.h"

#include <array>
#include <cwctype>
#include <span>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// ValidateOutputName gathers the resolved path and a private copy of the value in one
// OutputNameCheck and passes it through the steps in order, stopping at the first step that sets a
// message. CheckGeodatabaseName must run before CheckDatabaseName, because it opens the workspace
// and leaves its SQL syntax in the shared check for the later step. CheckVariableName serves only
// names that this syntax rejects and that hold a "%". Once the name has passed, CheckOutputExists
// looks for an existing dataset and decides between a warning, an error and silence.
constexpr LONG kError = 100;
constexpr LONG kWarning = 50;

// Numbers of the messages the steps set; those with arguments are filled in by the matching Set
// overload or by SetFormatted.
constexpr LONG kReservedName = 2589;
constexpr LONG kBadFirstCharacter = 10382;
constexpr LONG kInvalidName = 354;
constexpr LONG kNameTooLong = 731;
constexpr LONG kSpaceInCoverage = 734;
constexpr LONG kCoverageNameTooLong = 726;
constexpr LONG kBadStart = 447;
constexpr LONG kOutputExists = 725;
constexpr LONG kExistsElsewhere = 2852;

// Counted in UTF-8 bytes, not characters, so accented or non-Latin letters use up the limit
// sooner.
constexpr std::size_t kCoverageNameBytes = 13;

// The characters a dataset name in a database may not hold.
constexpr std::wstring_view kForbiddenInDatabase = L"~@#$^&*()-+=|\\,<>?/{}.!'[]:; \r\n";

// The raster formats whose existing outputs are not reported.
constexpr std::wstring_view kUnreportedFormats[] = {L"CACHE", L"CRF"};

// The longest name of a database kind (0: none) and workspace type; 0 for
// no limit.
struct NameLimit {
    // Matched against the kind the workspace reports through IDatabaseKind.
    LONG kind;
    LONG longest;
};
// A kind without a row here, such as 0 or 4, gets its limit from the workspace type instead.
constexpr NameLimit kKindLimits[] = {{1, 128}, {2, 128}, {3, 128}, {6, 128}, {7, 128}, {8, 128},
                                     {11, 128}, {5, 64},  {9, 127}, {10, 40}};

// The database kind takes precedence over the workspace type: kind 5 gives 64 whatever the type,
// while kind 0 with type 1 gives 160. A type of -1, used when the workspace does not tell its
// type, matches no case and so sets no limit.
LONG LongestName(LONG kind, LONG workspaceType)
{
    for (const NameLimit& limit : kKindLimits)
        if (limit.kind == kind)
            return limit.longest;
    if (workspaceType == 1 || workspaceType == 2)
        return 160;
    if (workspaceType == 0)
        return 255;
    return 0;
}

// The part must already be in folded form, since the search itself distinguishes case.
bool Holds(const std::wstring& folded, std::wstring_view part) { return folded.find(part) != std::wstring::npos; }

// Whether the first occurrence of the extension is followed by nothing, or
// by a "." (the start of "ext.").
bool FollowedByNothing(const std::wstring& folded, std::wstring_view extension)
{
    // Only the first occurrence counts: "c:/a.gdb" gives position 4 plus length 4, equal to the
    // size of 8, and so is true; "c:/a.gdb/b.gdb" is false although it ends with the extension.
    const std::size_t at = folded.find(extension);
    return at != std::wstring::npos && at + extension.size() == folded.size();
}
bool FirstStartsDotted(const std::wstring& folded, std::wstring_view extension)
{
    // True for "c:/a.gdb.old/roads", where the extension is only part of a longer folder name;
    // false for "c:/a.gdb/roads". The size test comes before the index, so a path ending in the
    // extension is not read past its end.
    const std::size_t at = folded.find(extension);
    return at != std::wstring::npos && at + extension.size() < folded.size() && folded[at + extension.size()] == L'.';
}

// A raster of a format whose existing outputs go unreported: a cache or a
// cloud raster format, told by its "Format" or its extension, that has a
// full name.
bool IsUnreportedRaster(IUnknown* raster)
{
    // Without a full name the raster counts as an ordinary one, and its existence is reported as
    // usual.
    auto element = QueryAs<IDataElementImpl>(raster);
    ComPtr<IName> fullName;
    if (!element || FAILED(element->get_FullName(fullName.put())) || !fullName)
        return false;
    // The raster's own "Format" answer is preferred; the extension is consulted only when that
    // answer is missing, empty or not a string.
    std::wstring format;
    if (auto describe = QueryAs<IGPDescribe>(raster)) {
        VARIANT answer;
        VariantInit(&answer);
        // The text is copied out before VariantClear releases the string that the variant owns.
        if (SUCCEEDED(describe->Describe(BString(L"Format").get(), &answer)) && answer.vt == VT_BSTR && answer.bstrVal)
            format.assign(answer.bstrVal, SysStringLen(answer.bstrVal));
        VariantClear(&answer);
    }
    if (format.empty())
        if (auto data = QueryAs<IDataElement>(raster)) {
            BString path;
            if (SUCCEEDED(data->get_CatalogPath(path.put())))
                format = GPCatalogPath(path.view()).GetExtension(false);
        }
    for (std::wstring_view unreported : kUnreportedFormats)
        if (EqualsNoCase(format, unreported))
            return true;
    return false;
}

bool IsDigitCharacter(wchar_t c) { return std::iswdigit(static_cast<std::wint_t>(c)) != 0; }

// A null value and a failed read both give an empty text, so callers cannot tell them from a value
// that is really empty.
std::wstring TextOf(IGPValue* value)
{
    BString text;
    if (!value || FAILED(value->GetAsText(text.put())))
        return {};
    return std::wstring(text.view());
}

// The table part of a name as the syntax parses it, with the status.
HRESULT ParseWith(ISQLSyntax* syntax, std::wstring_view name, std::wstring& table)
{
    // The table part is assigned even when the parse fails, so callers must look at the status
    // before relying on it. The database and owner parts are dropped.
    BString database, owner, part;
    const HRESULT status = syntax->ParseTableName(BString(name).get(), database.put(), owner.put(), part.put());
    table.assign(part.view());
    return status;
}

} // namespace

// One output's checks: what they share between the steps.
struct OutputNameCheck {
    // The message and the environments are borrowed from the caller of ValidateOutputName and are
    // valid only during that call; the ComPtr members hold their own references.
    IGPMessage* message = nullptr;
    IUnknown* environments = nullptr;
    // May be null when the state holds no output service; texts then stay unresolved and variables
    // unexpanded.
    ComPtr<IGPOutputService> service;
    std::wstring displayName;
    std::wstring path;   // P
    std::wstring folded; // P without regard to case
    // The object whose interfaces tell the kind of output; it is the caller's own value when no
    // copy could be made.
    ComPtr<IUnknown> copy;
    // The workspace and its syntax are filled in by step D alone. They stay null when that step is
    // skipped or finds no workspace, so later steps must test the syntax before using it.
    ComPtr<IWorkspace> workspace;
    ComPtr<ISQLSyntax> syntax;

    // The three overloads differ only in the number of arguments. A message object without
    // IGPMessageCode gives E_NOINTERFACE, but the steps discard this status and still end the
    // validation with S_OK.
    HRESULT Set(LONG type, LONG code) const
    {
        auto codes = QueryAs<IGPMessageCode>(message);
        return codes ? codes->SetCode(type, code) : E_NOINTERFACE;
    }
    HRESULT Set(LONG type, LONG code, std::wstring_view argument) const
    {
        auto codes = QueryAs<IGPMessageCode>(message);
        return codes ? codes->SetCodeWithArgument(type, code, BString(argument).get()) : E_NOINTERFACE;
    }
    HRESULT Set(LONG type, LONG code, std::wstring_view first, std::wstring_view second) const
    {
        auto codes = QueryAs<IGPMessageCode>(message);
        return codes ? codes->SetCodeWithArguments(type, code, BString(first).get(), BString(second).get())
                     : E_NOINTERFACE;
    }
    // A message built from its text and arguments, as an error.
    HRESULT SetFormatted(LONG code, std::span<const std::wstring_view> arguments) const
    {
        (void)message->put_Type(kError);
        (void)message->put_ErrorCode(code);
        // Only the status of the text is returned; failures to set the type or the code are
        // ignored.
        return message->put_Description(BString(FormatNumberedMessage(code, arguments)).get());
    }
    // Falls back to the given text when there is no service, when resolving fails or when it
    // yields a null string, so the result can always be used as a name or path.
    std::wstring Resolved(std::wstring_view text, LONG mode) const
    {
        BString out;
        if (service && SUCCEEDED(service->ResolveOutputText(BString(text).get(), environments, mode, out.put())) &&
            out.get())
            return std::wstring(out.view());
        return std::wstring(text);
    }
};

// S_OK means a naming rule was broken and the message says which; S_FALSE means the name passed
// and the existence step has run; a failure is a status from step D or from the boundary. The
// exists flag is set only by the existence step.
HRESULT GPUtilities::ValidateOutputName(IGPParameter* parameter, IGPValue* value, IGPMessage* message,
                                        IUnknown* environments, VARIANT_BOOL* exists)
{
    RETURN_HR_IF(E_INVALIDARG, !parameter || !value || !message || !environments);
    RETURN_HR_IF_NULL(E_POINTER, exists);
    *exists = VARIANT_FALSE;
    return Boundary([&]() -> HRESULT {
        OutputNameCheck check;
        check.message = message;
        check.environments = environments;
        check.service = QueryAs<IGPOutputService>(state_.outputService.get());
        BString display;
        if (SUCCEEDED(parameter->get_DisplayName(display.put())))
            check.displayName.assign(display.view());

        // A. The copy, its resolved text and its kind.
        ComPtr<IGPValue> copy;
        // A failed copy does not end the validation: the resolved text then serves as the path and
        // the caller's value is only read.
        if (FAILED(CopyOf(value, copy)))
            copy.reset();
        const std::wstring resolved = check.Resolved(TextOf(value), 0);
        if (copy) {
            ComPtr<IGPMessage> dropped;
            (void)copy->SetAsText(BString(resolved).get(), dropped.put());
            // The text is read back from the copy instead of reusing the resolved one, so the
            // checks see the path in the form the value itself gives it.
            check.path = TextOf(copy.get());
        } else {
            check.path = resolved;
        }
        check.copy = ComPtr<IUnknown>(copy ? static_cast<IUnknown*>(copy.get()) : static_cast<IUnknown*>(value));
        // The searches for extensions below use this form, so ".GDB" and ".gdb" are treated alike;
        // messages keep the spelling of the path.
        check.folded = FoldedText(check.path);
        const bool coverage = QueryAs<IDECoverage>(check.copy.get()) != nullptr;
        const bool infoTable = QueryAs<IDEInfoTable>(check.copy.get()) != nullptr;
        const bool file = QueryAs<IDEFile>(check.copy.get()) != nullptr;
        // A path that ends at the workspace names no dataset inside it, so steps D and F are both
        // skipped for it.
        const bool endsWithWorkspace = FollowedByNothing(check.folded, L".zor") ||
                                       FollowedByNothing(check.folded, L".wex") ||
                                       FollowedByNothing(check.folded, L".gdb") ||
                                       FollowedByNothing(check.folded, L".geodatabase");
        const GPCatalogPath catalogPath(check.path);
        const std::wstring fileName = catalogPath.GetFile();

        // D. A dataset in a geodatabase.
        const bool inGeodatabase = Holds(check.folded, L".zor") || Holds(check.folded, L".wex") ||
                                   Holds(check.folded, L".gdb") || Holds(check.folded, L".geodatabase");
        // "c:/a.gdb/roads" is checked here, "c:/a.gdb" is not. S_FALSE is the only answer that
        // lets the later steps run; a message or a failure ends the validation.
        if (inGeodatabase && !endsWithWorkspace) {
            const HRESULT named = CheckGeodatabaseName(check, copy ? copy.get() : value);
            if (named != S_FALSE)
                return named;
        }

        // E. Coverages and INFO tables.
        if (coverage || infoTable) {
            // The whole path is searched, so a space in a parent folder is reported as well as one
            // in the name.
            if (check.path.find(L' ') != std::wstring::npos) {
                (void)check.Set(kError, kSpaceInCoverage, MaskSecrets(check.path));
                return S_OK;
            }
            // Thirteen bytes still pass and fourteen do not; a name of seven letters of two bytes
            // each is already too long. INFO tables are exempt from this limit.
            if (coverage && Utf8FromWide(fileName).size() > kCoverageNameBytes) {
                (void)check.Set(kError, kCoverageNameTooLong, fileName);
                return S_OK;
            }
        }

        // F. A dataset in a database.
        const bool inDatabase = (Holds(check.folded, L".zor") && !FirstStartsDotted(check.folded, L".zor")) ||
                                Holds(check.folded, L".mdb") ||
                                (Holds(check.folded, L".gdb") && !FirstStartsDotted(check.folded, L".gdb")) ||
                                (Holds(check.folded, L".geodatabase") &&
                                 !FirstStartsDotted(check.folded, L".geodatabase")) ||
                                (Holds(check.folded, L".wex") && !FirstStartsDotted(check.folded, L".wex"));
        // This step uses the syntax that step D stored. For a path that holds only ".mdb" step D
        // has not run, so only the character tests apply.
        if (inDatabase && !endsWithWorkspace && CheckDatabaseName(check, catalogPath) == S_OK)
            return S_OK;

        // G. Files.
        if (file && FAILED(GeoprocessingUtil::TestFileSystemInvalidCharacters(check.path))) {
            (void)check.Set(kError, kInvalidName);
            return S_OK;
        }

        // H. Existence.
        CheckOutputExists(check, value, exists);
        // Answered even when the existence step has set a message, so S_FALSE speaks for the name
        // and not for an empty message.
        return S_FALSE;
    });
}

// Step D: S_OK with a message, S_FALSE to go on, a failure's status.
HRESULT GPUtilities::CheckGeodatabaseName(OutputNameCheck& check, IGPValue* copy)
{
    // A failure to get the unqualified name or to parse it ends the whole validation with that
    // status, whereas a workspace that cannot be found only skips the rest of this step.
    BString unqualified;
    RETURN_IF_FAILED(GetUnqualifiedName(copy, unqualified.put()));
    GeoprocessingUtil::CatalogPathParts parts;
    if (const LONG parsed = GeoprocessingUtil::ParseCatalogPath(unqualified.view(), parts); parsed != 0)
        return static_cast<HRESULT>(parsed);
    check.workspace = WorkspaceOfPath(unqualified.get());
    if (!check.workspace)
        return S_FALSE;
    std::wstring name = check.Resolved(parts.datasetName, -1);
    check.syntax = QueryAs<ISQLSyntax>(check.workspace.get());
    // The name is cut down to its table part, first by the workspace's own parser and then by the
    // general one. If both reject it, the name is checked whole.
    if (check.syntax) {
        std::wstring table;
        if (SUCCEEDED(ParseWith(check.syntax.get(), name, table))) {
            name = table;
        } else {
            std::wstring database, owner;
            if (SqlParse::ParseTableName(name, database, owner, table))
                name = table;
        }
    }

    ComPtr<IFieldChecker> checker;
    // The checker is given the workspace before it sees the name, so that it applies that
    // workspace's rules. If the checker cannot be created or bound, the test is left out and the
    // following ones still run.
    if (SUCCEEDED(OxCreateInstance(CLSID_FieldChecker, checker)) && checker &&
        SUCCEEDED(checker->putref_ValidateWorkspace(check.workspace.get()))) {
        BString corrected;
        LONG problem = 0;
        // The corrected name is not used: the output is reported, never renamed. Problems other
        // than 1 and 8 share the general message for invalid names.
        if (SUCCEEDED(checker->CheckTableName(BString(name).get(), corrected.put(), &problem)) && problem != 0) {
            if (problem == 1)
                (void)check.Set(kError, kReservedName, name);
            else if (problem == 8)
                (void)check.Set(kError, kBadFirstCharacter);
            else
                (void)check.Set(kError, kInvalidName);
            return S_OK;
        }
    }

    // With -1 the reserved words are skipped and the length limit depends on the database kind
    // alone.
    LONG workspaceType = -1;
    if (FAILED(check.workspace->get_Type(&workspaceType)))
        workspaceType = -1;
    ComPtr<IStringArray> words;
    if (check.syntax && (workspaceType == 1 || workspaceType == 2) &&
        SUCCEEDED(check.syntax->GetReservedWords(words.put())) && words) {
        // The words are compared with what follows the last dot of the path's last component, so
        // "db.owner.Select" is tested as "Select", without regard to case.
        const std::wstring pathFile = GPCatalogPath(check.path).GetFile();
        const std::size_t dot = pathFile.rfind(L'.');
        const std::wstring part = dot == std::wstring::npos ? pathFile : pathFile.substr(dot + 1);
        // Stays 0 when the count cannot be read, which skips the loop.
        LONG count = 0;
        (void)words->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            BString word;
            if (SUCCEEDED(words->get_Element(i, word.put())) && EqualsNoCase(word.view(), part)) {
                (void)check.Set(kError, kReservedName, part);
                return S_OK;
            }
        }
    }

    // Kind 0, also used when the workspace does not tell its kind, leaves the limit to the
    // workspace type.
    LONG kind = 0;
    if (auto kindFace = QueryAs<IDatabaseKind>(check.workspace.get()))
        if (FAILED(kindFace->get_DatabaseKind(&kind)))
            kind = 0;
    const LONG longest = LongestName(kind, workspaceType);
    const std::wstring unqualifiedFile = GPCatalogPath(unqualified.view()).GetFile();
    // A name exactly at the limit passes: with kind 10, 40 characters are accepted and 41 are
    // reported.
    if (longest > 0 && static_cast<LONG>(unqualifiedFile.size()) > longest) {
        // Kept in a variable because the argument array holds only views, which need the string
        // alive until the message is formatted.
        const std::wstring limit = std::to_wstring(longest);
        const std::array<std::wstring_view, 2> arguments{unqualifiedFile, limit};
        (void)check.SetFormatted(kNameTooLong, arguments);
        return S_OK;
    }
    return S_FALSE;
}

// Step F: S_OK with a message, S_FALSE when the name passes.
HRESULT GPUtilities::CheckDatabaseName(OutputNameCheck& check, const GPCatalogPath& catalogPath)
{
    // When the path's own extension is that of a workspace, the base name is tested instead, since
    // a remaining "." would fail the character test below.
    std::wstring name = catalogPath.GetFile();
    const std::wstring extension = FoldedText(catalogPath.GetExtension(true));
    for (std::wstring_view workspaceExtension : {L".zor", L".mdb", L".gdb", L".wex", L".geodatabase"})
        if (extension.find(workspaceExtension) != std::wstring::npos) {
            name = catalogPath.GetBaseName();
            break;
        }

    if (check.syntax) {
        std::wstring table;
        const HRESULT parsed = ParseWith(check.syntax.get(), name, table);
        // Only the status for an invalid SQL name counts as a rejection; with any other status the
        // table part replaces the name, even if it is empty, which is why the tests below guard
        // against an empty name. A rejected name gets a second chance only if it holds a "%", and
        // CheckVariableName may then shorten it.
        if (parsed != STOREFOUND_E_INVALID_SQL_NAME) {
            name = table;
        } else if (name.find(L'%') == std::wstring::npos) {
            (void)check.Set(kError, kInvalidName);
            return S_OK;
        } else if (CheckVariableName(check, name) == S_OK) {
            return S_OK;
        }
    }

    if (!name.empty() && IsDigitCharacter(name.front())) {
        (void)check.Set(kError, kBadStart, name);
        return S_OK;
    }
    // The "%" is not among these characters, so a name that still holds an inline variable can
    // pass.
    if (name.find_first_of(kForbiddenInDatabase) != std::wstring::npos) {
        (void)check.Set(kError, kInvalidName);
        return S_OK;
    }
    // A leading underscore is accepted whenever ".gdb" occurs anywhere in the path.
    if (!Holds(check.folded, L".gdb") && !name.empty() && name.front() == L'_') {
        (void)check.Set(kError, kBadStart, name);
        return S_OK;
    }
    return S_FALSE;
}

// A name with an inline variable that the syntax rejects: its expansion,
// else the name with the placeholder letter where the variable stands, must
// parse. S_OK with a message; S_FALSE with the name to test further.
HRESULT GPUtilities::CheckVariableName(OutputNameCheck& check, std::wstring& name)
{
    // Finds a variable that directly follows a qualifier, as in "gis.%name%"; its position decides
    // where the placeholder letter goes.
    const std::size_t variable = name.find(L".%");
    BString expanded;
    // An expansion equal to the name means nothing was replaced and counts as no expansion.
    const bool expands = check.service &&
                         SUCCEEDED(check.service->ExpandText(BString(name).get(), check.environments,
                                                             expanded.put())) &&
                         expanded.get() && !expanded.empty() && expanded.view() != name;
    if (expands) {
        std::wstring table;
        const HRESULT parsed = ParseWith(check.syntax.get(), expanded.view(), table);
        if (parsed == STOREFOUND_E_INVALID_SQL_NAME) {
            (void)check.Set(kError, kInvalidName);
            return S_OK;
        }
        // The expansion was not rejected, so the name goes on unchanged unless a qualifier has to
        // be split off. Only a good parse with a table part and a ".%" in the name leads on to the
        // placeholder, which finds the table part of the unexpanded name.
        if (!(SUCCEEDED(parsed) && !table.empty() && variable != std::wstring::npos))
            return S_FALSE;
    }
    // The letter gives the parser a valid first character: "gis.%name%" becomes "gis.t%name%", and
    // "%name%_x" becomes "t%name%_x".
    std::wstring placeholder = name;
    if (variable != std::wstring::npos)
        placeholder.insert(variable + 1, 1, L't');
    else
        placeholder.insert(placeholder.begin(), L't');
    std::wstring table;
    // The table part must begin with the inserted letter; otherwise the parser split the name
    // elsewhere and removing the first character would damage it.
    if (ParseWith(check.syntax.get(), placeholder, table) == STOREFOUND_E_INVALID_SQL_NAME || table.empty() ||
        table.front() != L't') {
        (void)check.Set(kError, kInvalidName);
        return S_OK;
    }
    // Takes the placeholder off again: a table part of "t%name%" gives "%name%", without its
    // qualifier, for the remaining tests in CheckDatabaseName.
    name = table.substr(1);
    return S_FALSE;
}

// Step H: an existing output is a warning when the environments allow
// replacing it, else an error; one that exists under another path of its
// geodatabase is always an error.
void GPUtilities::CheckOutputExists(OutputNameCheck& check, IGPValue* value, VARIANT_BOOL* exists)
{
    // Replacing is assumed when the environments do not offer the setting or fail to read it.
    bool replace = true;
    if (auto flag = QueryAs<IGPEnvironmentOverwrite>(check.environments)) {
        VARIANT_BOOL answer = VARIANT_TRUE;
        if (SUCCEEDED(flag->get_OverwriteOutput(&answer)))
            replace = answer != VARIANT_FALSE;
    }

    // One scope of dataset caching for both existence questions: a path the
    // first found to name nothing is not searched again by the second.
    const DatasetCacheGuard guard;
    // The flag belongs to the shared state, so it is turned off just for this question and then
    // put back to what it was.
    const bool savedFlag = state_.valueBasedExistence;
    state_.valueBasedExistence = false;
    VARIANT_BOOL found = VARIANT_FALSE;
    // A failed existence test counts as not found, which leads to the second question further
    // down.
    if (FAILED(ValueDataExists(value, VARIANT_FALSE, &found)))
        found = VARIANT_FALSE;
    state_.valueBasedExistence = savedFlag;

    const std::wstring shown = MaskSecrets(check.path);
    const std::wstring copyText = TextOf(QueryAs<IGPValue>(check.copy.get()).get());
    // Sets the exists flag whatever the overwrite setting says, because replacing the output at
    // this path would not remove a dataset of that name elsewhere.
    const auto reportElsewhere = [&](std::wstring_view where) {
        const std::wstring masked = MaskSecrets(where);
        const std::array<std::wstring_view, 3> arguments{check.displayName, shown, masked};
        (void)check.SetFormatted(kExistsElsewhere, arguments);
        *exists = VARIANT_TRUE;
    };
    // On failure the flag is cleared, but whatever path was received is still returned, so the
    // callers test the two separately.
    const auto datasetPath = [&](VARIANT_BOOL& there) {
        BString where;
        there = VARIANT_FALSE;
        if (FAILED(GetDatasetNameOfPath(value, &there, where.put())))
            there = VARIANT_FALSE;
        return std::wstring(where.view());
    };

    if (found != VARIANT_FALSE) {
        // Returns with neither a message nor the exists flag set.
        if (QueryAs<IDERasterDataset>(check.copy.get()) && IsUnreportedRaster(check.copy.get()))
            return;
        VARIANT_BOOL there = VARIANT_FALSE;
        const std::wstring where = datasetPath(there);
        // An empty path or the output's own path means the dataset found is the output itself,
        // which the overwrite setting then governs. The unmasked texts are compared, since masking
        // could make different paths look equal.
        if (!where.empty() && !EqualsNoCase(where, copyText)) {
            reportElsewhere(where);
            return;
        }
        // With replacing allowed the exists flag stays false, and the warning is the only trace of
        // the existing output.
        if (replace) {
            (void)check.Set(kWarning, kOutputExists, check.displayName, shown);
        } else {
            (void)check.Set(kError, kOutputExists, check.displayName, shown);
            *exists = VARIANT_TRUE;
        }
        return;
    }
    VARIANT_BOOL there = VARIANT_FALSE;
    const std::wstring where = datasetPath(there);
    // The value itself found nothing, but its dataset name may still be taken in the geodatabase;
    // only this flag decides that, not the path returned with it.
    if (there == VARIANT_FALSE)
        return;
    // Without a path to show, the plain message for an existing output is used, here as an error
    // even when replacing is allowed.
    if (!where.empty())
        reportElsewhere(where);
    else {
        (void)check.Set(kError, kOutputExists, check.displayName, shown);
        *exists = VARIANT_TRUE;
    }
}

} // namespace kavo
