// The field checker: names made valid for a workspace kind.
#include "StorefoundObjects.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "storefound/IFieldChecker.h"

#include <algorithm>
#include <string>
#include <vector>

namespace storefound {
namespace {

// Turns proposed field and table names into ones that fit the rules of a workspace kind, and says
// what was wrong with them. FixName runs ValidName, which repairs a name by itself, and then
// UniqueName, which numbers it if an earlier name already has it. Validate applies this to a whole
// field list and answers with renamed copies and an error list; ValidateTableName and
// CheckTableName handle one table name. The limits come from Rules(), which also sets the kind_
// that the table name methods read afterwards.
class FieldError final : public platform::PlatformObject<IFieldError> {
public:
    FieldError(LONG index, LONG error) : index_(index), error_(error) {}
    HRESULT get_FieldIndex(LONG* index) override
    {
        RETURN_IF_NULL_OUT(index);
        *index = index_;
        return S_OK;
    }
    HRESULT get_FieldError(LONG* error) override
    {
        RETURN_IF_NULL_OUT(error);
        *error = error_;
        return S_OK;
    }

private:
    ~FieldError() override = default;
    LONG index_;
    LONG error_;
};

class FieldErrors final : public platform::PlatformObject<IEnumFieldError> {
public:
    std::vector<ComPtr<IFieldError>>& errors() { return errors_; }
    HRESULT Next(IFieldError** error) override
    {
        CLEAR_OUT_OR_RETURN(error);
        if (next_ >= errors_.size())
            return S_FALSE;
        return errors_[next_++].copy_to(error);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~FieldErrors() override = default;
    std::vector<ComPtr<IFieldError>> errors_;
    std::size_t next_ = 0;
};

// Identifiers allow a set of characters, plain names forbid one: as a plain name Road-2 passes,
// while a/b does not.
bool IsNameCharacter(wchar_t c, bool identifiersOnly)
{
    if (identifiersOnly)
        return IsIdentifierCharacter(c);
    return !(c == L'/' || c == L'\\' || c == L'\'' || c == L'"' || c == L';' || c == L',' || c == L'`' ||
             IsControlCharacter(c));
}

// The first problem wins, so the order of the checks in ValidName decides which code is reported.
void Note(LONG& error, LONG problem)
{
    if (error == kavoNoFieldError)
        error = problem;
}

// The name made valid under the rules and unique among used.
std::wstring FixName(std::wstring_view name, LONG maxLength, bool identifiersOnly, const wchar_t* emptyName,
                     const std::vector<std::wstring>& used, LONG& error)
{
    std::wstring fixed = ValidName(name, maxLength, identifiersOnly, emptyName, error);
    bool duplicated = false;
    // Uniqueness is tested on the repaired name, since repairs can make two names alike: as plain
    // names a/b and a;b both become a_b, and the second turns into a_b_1. Its code stays
    // kavoInvalidCharacter, the first one noted.
    fixed = UniqueName(fixed, maxLength, used, &duplicated);
    if (duplicated)
        Note(error, kavoDuplicatedFieldName);
    return fixed;
}

} // namespace

// Repairs a name step by step, with error holding the first problem found. emptyName must have at
// least one character, because the identifier check reads the first character of whatever stands
// in for an empty name.
std::wstring ValidName(std::wstring_view name, LONG maxLength, bool identifiersOnly, const wchar_t* emptyName,
                       LONG& error)
{
    error = kavoNoFieldError;
    std::wstring fixed(name);
    if (fixed.empty()) {
        Note(error, kavoEmptyFieldName);
        fixed = emptyName;
    }
    if (identifiersOnly && !IsNameLetter(fixed.front())) {
        Note(error, kavoInvalidStartingCharacter);
        fixed.insert(fixed.begin(), L'F');
    }
    for (wchar_t& c : fixed)
        if (!IsNameCharacter(c, identifiersOnly)) {
            Note(error, kavoInvalidCharacter);
            c = L'_';
        }
    if (fixed.find(L"..") != std::wstring::npos) {
        Note(error, kavoInvalidCharacter);
        // One dot goes at a time until no pair is left: a..b becomes a_.b, and a...b becomes
        // a__.b.
        for (std::size_t at; (at = fixed.find(L"..")) != std::wstring::npos;)
            fixed[at] = L'_';
    }
    if (static_cast<LONG>(fixed.size()) > maxLength) {
        Note(error, kavoInvalidFieldNameLength);
        fixed.resize(static_cast<std::size_t>(maxLength));
    }
    return fixed;
}

// Compares without regard to case and returns a free name as it is; maxLength matters only for
// numbered ones. duplicated may be null.
std::wstring UniqueName(std::wstring_view name, LONG maxLength, const std::vector<std::wstring>& used, bool* duplicated)
{
    if (duplicated)
        *duplicated = false;
    auto taken = [&](std::wstring_view candidate) {
        for (const std::wstring& other : used)
            if (kavo::EqualsNoCase(other, candidate))
                return true;
        return false;
    };
    if (!taken(name))
        return std::wstring(name);
    if (duplicated)
        *duplicated = true;
    const std::size_t limit = static_cast<std::size_t>(std::max<LONG>(maxLength, 0));
    // Each number gives a different candidate and used is finite, so the loop ends after at most
    // one try more than used has names.
    for (unsigned n = 1;; ++n) {
        const std::wstring suffix = L"_" + std::to_wstring(n);
        // The name gives way to the suffix: with a limit of 10, Population becomes Populati_1 and,
        // at n = 10, Populat_10. The comparison guards the unsigned subtraction, which would wrap
        // for a suffix longer than the limit.
        std::wstring candidate =
            std::wstring(name.substr(0, std::min(name.size(), limit > suffix.size() ? limit - suffix.size() : 0))) +
            suffix;
        if (!taken(candidate))
            return candidate;
    }
}

namespace {

class FieldChecker final : public platform::PlatformObject<IFieldChecker> {
public:
    HRESULT putref_ValidateWorkspace(IWorkspace* workspace) override
    {
        workspace_ = ComPtr<IWorkspace>(workspace);
        return S_OK;
    }
    HRESULT get_ValidateWorkspace(IWorkspace** workspace) override { return workspace_.copy_to(workspace); }

    // Needs fixedFields; errors may be null. Without problems the caller still gets an enumerator,
    // an empty one.
    HRESULT Validate(IFields* fields, IEnumFieldError** errors, IFields** fixedFields) override
    {
        if (errors)
            *errors = nullptr;
        CLEAR_OUT_OR_RETURN(fixedFields);
        RETURN_IF_NULL_OUT(fields);
        const NameRules rules = Rules();
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IFieldsEdit> fixed;
            RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid,
                                              fixed.put_void()));
            ComPtr<FieldErrors> list = ComPtr<FieldErrors>::attach(new FieldErrors);
            LONG count = 0;
            RETURN_IF_FAILED(fields->get_FieldCount(&count));
            std::vector<std::wstring> used;
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IField> field;
                RETURN_IF_FAILED(fields->get_Field(i, field.put()));
                BString name;
                RETURN_IF_FAILED(field->get_Name(name.put()));
                LONG error = kavoNoFieldError;
                // used holds the repaired names so far, so the earlier field keeps its name: Name
                // followed by NAME gives NAME_1 and an error at index 1.
                std::wstring valid =
                    FixName(name.view(), rules.maxFieldName, rules.identifiersOnly, L"Field", used, error);
                ComPtr<IClone> clone = field.query<IClone>();
                RETURN_HR_IF(E_NOINTERFACE, !clone);
                ComPtr<IClone> copy;
                RETURN_IF_FAILED(clone->Clone(copy.put()));
                ComPtr<IFieldEdit> edit = copy.query<IFieldEdit>();
                RETURN_HR_IF(E_NOINTERFACE, !edit);
                RETURN_IF_FAILED(edit->put_Name(BString(valid).get()));
                if (error != kavoNoFieldError)
                    list->errors().push_back(ComPtr<IFieldError>::attach(new FieldError(i, error)));
                // valid is moved away here, so this must come after put_Name.
                used.push_back(std::move(valid));
                RETURN_IF_FAILED(fixed->AddField(copy.query<IField>().get()));
            }
            // The last step that can fail; errors is set after it, so it is filled only on
            // success.
            RETURN_IF_FAILED(QueryTo<IFields>(fixed, fixedFields));
            if (errors)
                *errors = list.detach();
            return S_OK;
        });
    }

    HRESULT ValidateTableName(BSTR name, BSTR* fixedName) override
    {
        CLEAR_OUT_OR_RETURN(fixedName);
        // Must come before kind_ is read below, since Rules() sets it from the present workspace.
        const NameRules rules = Rules();
        return kavo::Boundary([&]() -> HRESULT {
            LONG error = kavoNoFieldError;
            const std::wstring_view text(name ? name : L"", name ? SysStringLen(name) : 0);
            // Folder kinds name files: any plain name; databases identifiers.
            const bool identifiers = kind_ != WorkspaceKind::Shapefile && kind_ != WorkspaceKind::TextFile;
            // The used list is empty, so the name is never numbered; a clash with an existing
            // table is not looked for.
            const std::wstring valid = FixName(text, rules.maxTableName, identifiers, L"Table", {}, error);
            RETURN_IF_FAILED(BString(valid).copy_to(fixedName));
            return error == kavoNoFieldError ? S_OK : S_FALSE;
        });
    }

    HRESULT CheckTableName(BSTR name, BSTR* fixedName, LONG* problem) override
    {
        RETURN_IF_NULL_OUT(problem);
        *problem = kTableNameFine;
        const HRESULT status = ValidateTableName(name, fixedName);
        RETURN_IF_FAILED(status);
        const std::wstring_view text(name ? name : L"", name ? SysStringLen(name) : 0);
        // Tested before the status, so a reserved word is reported even where its form is valid.
        if (IsReservedWord(workspace_.get(), text)) {
            *problem = kTableNameReserved;
            return S_OK;
        }
        if (status == S_OK)
            return S_OK;
        const bool identifiers = kind_ != WorkspaceKind::Shapefile && kind_ != WorkspaceKind::TextFile;
        // ValidateTableName tells only that something was wrong, so the cause is looked for again
        // in the original text, in ValidName's order.
        if (text.empty())
            *problem = kavoEmptyFieldName;
        else if (identifiers && !IsNameLetter(text.front()))
            *problem = kTableNameBadStart;
        else if (std::any_of(text.begin(), text.end(), [&](wchar_t c) { return !IsNameCharacter(c, identifiers); }))
            *problem = kavoInvalidCharacter;
        else
            *problem = kavoInvalidFieldNameLength;
        return S_OK;
    }

private:
    static constexpr LONG kTableNameFine = 0;
    static constexpr LONG kTableNameReserved = 1;
    static constexpr LONG kTableNameBadStart = 8;

    ~FieldChecker() override = default;

    // The rules of the validate workspace's kind; a file geodatabase's when
    // there is none or it is no workspace of this core.
    NameRules Rules()
    {
        // Set back first, so the kind of an earlier workspace does not linger when KindOfWorkspace
        // fails.
        kind_ = WorkspaceKind::FileGdb;
        WorkspaceKind kind;
        if (workspace_ && SUCCEEDED(KindOfWorkspace(workspace_.get(), kind)))
            kind_ = kind;
        return Info(kind_).rules;
    }

    ComPtr<IWorkspace> workspace_;
    WorkspaceKind kind_ = WorkspaceKind::FileGdb;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_FieldChecker, &platform::CreatePlatformObject<FieldChecker>));

} // namespace
} // namespace storefound
