// A workspace's SQL syntax: how its table names are qualified and parsed,
// and the words its SQL reserves; the database kind face and the connection
// details face that database workspaces answer. Every workspace of this core
// answers the syntax face; none of them is a database of a numbered kind or
// has connection details.
//
// | interface           | slot | operation                                   |
// |---------------------|------|---------------------------------------------|
// | ISQLSyntax          | 3    | QualifyTableName (database, owner, table)   |
// |                     | 4    | reserved                                    |
// |                     | 5    | ParseTableName (name, database, owner, table)|
// |                     | 6    | GetReservedWords                            |
// | IDatabaseKind       | 3    | get_DatabaseKind                            |
// | IConnectionDetails  | 3    | get_Database                                |
// |                     | 4    | get_User                                    |
#pragma once

#include "com/unknown.h"

struct IStringArray;

// The status of a name that the workspace's SQL cannot hold.
inline constexpr HRESULT STOREFOUND_E_INVALID_SQL_NAME = static_cast<HRESULT>(0x80040352u);

struct ISQLSyntax : IUnknown {
    static constexpr IID iid = MakeGuid("{18E2854E-EDC8-11D2-AAEF-00C04FA37849}");
    // The table's name as the workspace's SQL names it: the database and
    // owner are kept only where the workspace holds qualified names.
    virtual HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) = 0;
    VELTRAXIS_RESERVED_SLOT(SQLSyntax4)
    // A name split into its database, owner and table;
    // STOREFOUND_E_INVALID_SQL_NAME for a name the workspace cannot hold.
    virtual HRESULT ParseTableName(BSTR name, BSTR* database, BSTR* owner, BSTR* table) = 0;
    // A new list of the words the workspace's SQL reserves.
    virtual HRESULT GetReservedWords(IStringArray** words) = 0;

protected:
    ~ISQLSyntax() = default;
};

struct IDatabaseKind : IUnknown {
    static constexpr IID iid = MakeGuid("{6557F590-8A8E-4F2C-A910-4EAC2785F986}");
    virtual HRESULT get_DatabaseKind(LONG* kind) = 0;

protected:
    ~IDatabaseKind() = default;
};

struct IConnectionDetails : IUnknown {
    static constexpr IID iid = MakeGuid("{2808CAD6-E0FA-4478-BE5B-0E645A2BC7ED}");
    virtual HRESULT get_Database(BSTR* database) = 0;
    virtual HRESULT get_User(BSTR* user) = 0;

protected:
    ~IConnectionDetails() = default;
};
