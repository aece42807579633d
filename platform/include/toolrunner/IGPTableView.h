// The geoprocessing core library's table view value interface, as far as
// this tree calls it.
//
// Slots 3 to 27 (0-2 are IUnknown's), each getter before its setter:
// 3-4 name string, 5-6 data element table, 7-8 field info, 9-10 where
// clause, 11-12 layer id, 13-14 FID set, 15-16 map name, 17-21 reserved,
// 22-23 display name, 24-25 table definition, 26-27 table data connection.
// Only what is called is declared; the others are reserved.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct ICIMDefinition;

struct IGPTableView : IUnknown {
    static constexpr IID iid = MakeGuid("{54B87A95-1BD1-42B6-ADDF-6DAB68BA8F56}");
    VELTRAXIS_RESERVED_SLOT(TableView3)
    VELTRAXIS_RESERVED_SLOT(TableView4)
    VELTRAXIS_RESERVED_SLOT(TableView5)
    VELTRAXIS_RESERVED_SLOT(TableView6)
    VELTRAXIS_RESERVED_SLOT(TableView7)
    VELTRAXIS_RESERVED_SLOT(TableView8)
    VELTRAXIS_RESERVED_SLOT(TableView9)
    VELTRAXIS_RESERVED_SLOT(TableView10)
    VELTRAXIS_RESERVED_SLOT(TableView11)
    VELTRAXIS_RESERVED_SLOT(TableView12)
    VELTRAXIS_RESERVED_SLOT(TableView13)
    VELTRAXIS_RESERVED_SLOT(TableView14)
    VELTRAXIS_RESERVED_SLOT(TableView15)
    VELTRAXIS_RESERVED_SLOT(TableView16)
    VELTRAXIS_RESERVED_SLOT(TableView17)
    VELTRAXIS_RESERVED_SLOT(TableView18)
    VELTRAXIS_RESERVED_SLOT(TableView19)
    VELTRAXIS_RESERVED_SLOT(TableView20)
    VELTRAXIS_RESERVED_SLOT(TableView21)
    VELTRAXIS_RESERVED_SLOT(TableView22)
    VELTRAXIS_RESERVED_SLOT(TableView23)
    // The document-model definition the view holds; null when none.
    virtual HRESULT get_TableDefinition(ICIMDefinition** definition) = 0;

protected:
    ~IGPTableView() = default;
};
