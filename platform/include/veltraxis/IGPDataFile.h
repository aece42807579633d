// The data file value's interfaces and its data type's marker: a geodata
// service data object with the file, dataset name and data type that
// describe it.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ValueInterfaces.h"

struct IWexData;

struct IGPDataFile : IUnknown {
    static constexpr IID iid = MakeGuid("{B3397F01-2785-4CA3-9B30-283B88DE8AA0}");
    virtual HRESULT get_Data(IWexData** data) = 0;
    virtual HRESULT putref_Data(IWexData* data) = 0;
    virtual HRESULT get_File(BSTR* file) = 0;
    virtual HRESULT put_File(BSTR file) = 0;
    virtual HRESULT get_DatasetName(BSTR* name) = 0;
    virtual HRESULT put_DatasetName(BSTR name) = 0;
    virtual HRESULT get_DataType(BSTR* type) = 0;
    virtual HRESULT put_DataType(BSTR type) = 0;

protected:
    ~IGPDataFile() = default;
};

// Its one method is IGPDataFile::get_Data.
struct IGPDataFileImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{157E3539-2E65-4044-9A8F-5EE07F05EE94}");
    virtual HRESULT get_Data(IWexData** data) = 0;

protected:
    ~IGPDataFileImpl() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPDataFileType, "{8CA643A2-8081-42FE-ADCC-89D4256DCFE6}")
