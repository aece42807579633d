// The schema of a raster output: the rules by which its extent, cell size
// and integer flag are derived, the extent and cell size of its own that
// two of the rules use, and the format rule of a proposed output path.
#pragma once

#include "com/unknown.h"

struct IEnvelope;

struct IGPRasterSchema : IUnknown {
    static constexpr IID iid = MakeGuid("{D16B27A6-7B7D-446F-873B-B92D4040F499}");
    virtual HRESULT get_ExtentRule(LONG* rule) = 0;
    virtual HRESULT put_ExtentRule(LONG rule) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT putref_Extent(IEnvelope* extent) = 0;
    virtual HRESULT get_CellSizeRule(LONG* rule) = 0;
    virtual HRESULT put_CellSizeRule(LONG rule) = 0;
    virtual HRESULT get_CellSize(double* size) = 0;
    virtual HRESULT put_CellSize(double size) = 0;
    virtual HRESULT get_IntegerRule(LONG* rule) = 0;
    virtual HRESULT put_IntegerRule(LONG rule) = 0;
    virtual HRESULT get_FormatRule(LONG* rule) = 0;
    virtual HRESULT put_FormatRule(LONG rule) = 0;

protected:
    ~IGPRasterSchema() = default;
};
