// The raster layer value's faces: its data type's marker, and the value's
// raster properties (a field and where clause of its attribute table, band
// count, integer flag, cell sizes, row and column counts, and an object the
// host attaches). IGPRasterLayer2 adds no operation: one method table
// serves both identifiers.
#pragma once

#include "veltraxis/ValueInterfaces.h"

struct IField;

VELTRAXIS_MARKER_INTERFACE(IGPRasterLayerType, "{B2297CCA-6E6D-4C7B-B20B-53F457FB85AC}")
// The data type of raster data of any kind; only asked for.
VELTRAXIS_MARKER_INTERFACE(IGPRasterKindType, "{4CE720E4-8F20-4F20-97E8-88F73539C4DC}")

struct IGPRasterLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{8BC8E8A5-7A92-49B1-94C7-27071607F544}");
    virtual HRESULT get_Field(IField** field) = 0;
    virtual HRESULT putref_Field(IField* field) = 0;
    virtual HRESULT get_WhereClause(BSTR* clause) = 0;
    virtual HRESULT put_WhereClause(BSTR clause) = 0;
    virtual HRESULT get_IsInteger(VARIANT_BOOL* integer) = 0;
    virtual HRESULT put_IsInteger(VARIANT_BOOL integer) = 0;
    virtual HRESULT get_BandCount(LONG* count) = 0;
    virtual HRESULT put_BandCount(LONG count) = 0;
    virtual HRESULT get_CellWidth(double* width) = 0;
    virtual HRESULT put_CellWidth(double width) = 0;
    virtual HRESULT get_CellHeight(double* height) = 0;
    virtual HRESULT put_CellHeight(double height) = 0;
    virtual HRESULT get_RowCount(LONG* rows) = 0;
    virtual HRESULT get_ColumnCount(LONG* columns) = 0;
    virtual HRESULT get_AttachedObject(IUnknown** object) = 0;
    virtual HRESULT putref_AttachedObject(IUnknown* object) = 0;

protected:
    ~IGPRasterLayer() = default;
};

struct IGPRasterLayer2 : IGPRasterLayer {
    static constexpr IID iid = MakeGuid("{9D08ED26-AB4C-45D5-9F4E-32677670F7A0}");

protected:
    ~IGPRasterLayer2() = default;
};
