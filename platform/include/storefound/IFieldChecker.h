// The field checker: makes field and table names valid for a workspace
// (characters, length, duplicates) and lists what it changed.
//
// Slots (0-2 are IUnknown's; each interface starts at 3):
//
// | interface       | slot | operation                                      |
// |-----------------|------|------------------------------------------------|
// | IFieldChecker   | 3    | putref_ValidateWorkspace                       |
// |                 | 4    | get_ValidateWorkspace                          |
// |                 | 5    | Validate (fields, out errors, out fixed)       |
// |                 | 6    | ValidateTableName (name, out fixed name)       |
// | IEnumFieldError | 3    | Next                                           |
// |                 | 4    | Reset                                          |
// | IFieldError     | 3    | get_FieldIndex                                 |
// |                 | 4    | get_FieldError (kavoFieldNameErrorType)        |
#pragma once

#include "com/unknown.h"
#include "storefound/IField.h"
#include "storefound/IWorkspace.h"

inline constexpr CLSID CLSID_FieldChecker = MakeGuid("{84CF806B-3E95-11D2-AAE0-00C04FA33C20}");

// What was wrong with a field's name (the first problem found).
enum kavoFieldNameErrorType : LONG {
    kavoNoFieldError = 0,
    kavoDuplicatedFieldName = 1,
    kavoInvalidCharacter = 2,
    kavoInvalidFieldNameLength = 3,
    kavoInvalidStartingCharacter = 4,
    kavoEmptyFieldName = 5,
};

struct IFieldError : IUnknown {
    static constexpr IID iid = MakeGuid("{BCE99070-675B-56AC-BF81-504D152A5D3E}");
    virtual HRESULT get_FieldIndex(LONG* index) = 0;
    virtual HRESULT get_FieldError(LONG* error) = 0;

protected:
    ~IFieldError() = default;
};

struct IEnumFieldError : IUnknown {
    static constexpr IID iid = MakeGuid("{E2DCFCDF-AFF4-59F1-8C36-27B487C3DA3C}");
    // S_FALSE and a null error after the last.
    virtual HRESULT Next(IFieldError** error) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumFieldError() = default;
};

// The rules are those of the validate workspace's kind: dBASE tables
// (shapefile and file-system workspaces) take names of up to 10 letters,
// digits and "_", starting with a letter; text tables up to 64 of any
// characters but separators and quotes; file geodatabases, GeoPackages and
// in-memory workspaces up to 64 letters, digits and "_", starting with a
// letter. Without a workspace the file geodatabase's rules hold. Names equal
// without regard to case are duplicates: the later one gets a suffix "_1",
// "_2", ... within the length. The object-id and shape fields keep their
// names unless they break the rules too.
struct IFieldChecker : IUnknown {
    static constexpr IID iid = MakeGuid("{7370629B-3E8F-11D2-AAE0-00C04FA33C20}");
    virtual HRESULT putref_ValidateWorkspace(IWorkspace* workspace) = 0;
    virtual HRESULT get_ValidateWorkspace(IWorkspace** workspace) = 0;
    // A new collection of copies of the fields with valid names, and the
    // list of the changes (one entry per changed field, in field order).
    // S_OK whether or not anything changed.
    virtual HRESULT Validate(IFields* fields, IEnumFieldError** errors, IFields** fixedFields) = 0;
    // The table name made valid by the same rules; S_FALSE when it changed.
    virtual HRESULT ValidateTableName(BSTR name, BSTR* fixedName) = 0;
    // The same, with the kind of the first problem found: 0 none, 1 a word
    // the workspace's SQL reserves, 8 a bad first character, 2 a bad
    // character, 3 too long, 5 empty. S_OK.
    virtual HRESULT CheckTableName(BSTR name, BSTR* fixedName, LONG* problem) = 0;

protected:
    ~IFieldChecker() = default;
};
