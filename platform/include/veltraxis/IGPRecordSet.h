// The record set value's faces and its data type's marker.
//
// Slots (0-2 are IUnknown's):
//
// | interface        | slot  | operation                                  |
// |------------------|-------|--------------------------------------------|
// | IGPRecordSet2    | 3-4   | get_RecordSet, putref_RecordSet            |
// |                  | 5-6   | get_OIDFieldName, put_OIDFieldName         |
// |                  | 7-8   | get/put_ExceededTransferLimit              |
// |                  | 9-10  | SetURL, GetURL                             |
// |                  | 11-12 | get_QueryFilter, putref_QueryFilter        |
// |                  | 13    | get_HasURL                                 |
// | IGPRecordSetImpl | 3-4   | get_SourcePath, put_SourcePath             |
// |                  | 5     | get_InputLayer                             |
// |                  | 6-7   | get/putref_ServiceProperties               |
// |                  | 8     | SetURLWithDefinition                       |
// |                  | 9     | get_LayerDefinition                        |
// |                  | 10    | CopyToWorkspace                            |
// |                  | 11-12 | GetNote, SetNote                           |
#pragma once

#include "com/unknown.h"

// Declarations are enough here because the interfaces below use these types only through pointers;
// code that calls into one of them needs its full definition.
struct IRecordSet;
struct IQueryFilter;
struct IPropertySet;
struct IJSONObject;
struct IWorkspace;
struct IRecordSetLayerMetaData;

// Declaration order fixes the virtual table: the first method follows IUnknown's three at slot 3,
// and get_HasURL, ten further on, lands at 13. Reordering or inserting a method would send already
// built callers to the wrong one.
struct IGPRecordSet2 : IUnknown {
    static constexpr IID iid = MakeGuid("{2078F402-CEBC-48A8-9DD8-8957FB3F482D}");
    virtual HRESULT get_RecordSet(IRecordSet** records) = 0;
    virtual HRESULT putref_RecordSet(IRecordSet* records) = 0;
    virtual HRESULT get_OIDFieldName(BSTR* name) = 0;
    virtual HRESULT put_OIDFieldName(BSTR name) = 0;
    // A VARIANT_BOOL holds -1 for true and 0 for false, so test it against zero rather than
    // comparing it with 1.
    virtual HRESULT get_ExceededTransferLimit(VARIANT_BOOL* exceeded) = 0;
    virtual HRESULT put_ExceededTransferLimit(VARIANT_BOOL exceeded) = 0;
    virtual HRESULT SetURL(BSTR url, BSTR token, BSTR referer) = 0;
    // By COM convention the strings handed back belong to the caller, who frees each with
    // SysFreeString.
    virtual HRESULT GetURL(BSTR* url, BSTR* token, BSTR* referer) = 0;
    virtual HRESULT get_QueryFilter(IQueryFilter** filter) = 0;
    virtual HRESULT putref_QueryFilter(IQueryFilter* filter) = 0;
    virtual HRESULT get_HasURL(VARIANT_BOOL* hasURL) = 0;

protected:
    // Protected, so that deleting through an interface pointer does not compile and holders must
    // use Release; not virtual, so that it takes no slot in the table.
    ~IGPRecordSet2() = default;
};

// The older identifier, answered by the IGPRecordSet2 part.
struct IGPRecordSet {
    // This struct has no methods and no IUnknown base, so it serves only to carry the identifier;
    // a pointer obtained with it is called through IGPRecordSet2.
    static constexpr IID iid = MakeGuid("{23A1155C-92FB-4FCD-871C-A7FFB9B326AB}");
};

// A separate interface with its own table, so its slots start again at 3; reach it with
// QueryInterface, not by casting an IGPRecordSet2 pointer.
struct IGPRecordSetImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{C9844898-587F-4EC4-9DEF-0E06403827C4}");
    virtual HRESULT get_SourcePath(BSTR* path) = 0;
    virtual HRESULT put_SourcePath(BSTR path) = 0;
    virtual HRESULT get_InputLayer(IRecordSetLayerMetaData** layer) = 0;
    virtual HRESULT get_ServiceProperties(IPropertySet** properties) = 0;
    virtual HRESULT putref_ServiceProperties(IPropertySet* properties) = 0;
    // The definition goes in as a JSON object, whereas get_LayerDefinition hands one out as text.
    virtual HRESULT SetURLWithDefinition(BSTR url, BSTR token, BSTR referer, IJSONObject* definition) = 0;
    virtual HRESULT get_LayerDefinition(BSTR* definition) = 0;
    virtual HRESULT CopyToWorkspace(IWorkspace* workspace, BSTR name, BSTR* addedText) = 0;
    virtual HRESULT GetNote(BSTR* text, VARIANT_BOOL* flag) = 0;
    virtual HRESULT SetNote(BSTR text, VARIANT_BOOL flag) = 0;

protected:
    ~IGPRecordSetImpl() = default;
};

struct IGPRecordSetType : IUnknown {
    static constexpr IID iid = MakeGuid("{C3D97E1B-8397-476B-B51B-F20F4AF5F9D3}");

protected:
    ~IGPRecordSetType() = default;
};
