// The geoprocessing core library's hosted-service helpers as the record set
// value calls them: service addresses and the input layer of a service.
//
// IRecordSetLayerMetaData slots: 3 Open (url, token, referer),
// 4 get_LayerDefinition, 5 get_PropertySet, 6 get_RecordsAvailable,
// 7 get_ResetFilter, 8 Query (filter, out record set, out filter).
#pragma once

#include "com/com_ptr.h"

#include <string>
#include <string_view>

struct IJSONObject;
struct IPropertySet;
struct IQueryFilter;
struct IRecordSet;

struct IRecordSetLayerMetaData : IUnknown {
    static constexpr IID iid = MakeGuid("{7B50CA80-0202-4BF0-A3FD-9663B2C6B01C}");
    virtual HRESULT Open(BSTR url, BSTR token, BSTR referer) = 0;
    virtual HRESULT get_LayerDefinition(IJSONObject** definition) = 0;
    virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;
    virtual HRESULT get_RecordsAvailable(VARIANT_BOOL* available) = 0;
    virtual HRESULT get_ResetFilter(VARIANT_BOOL* reset) = 0;
    virtual HRESULT Query(IQueryFilter* filter, IRecordSet** records, IQueryFilter** replacement) = 0;

protected:
    ~IRecordSetLayerMetaData() = default;
};

namespace HostedGPUtil {

// Parses a server service address "https://host/.../rest/services/<name>/
// <Type>/<layer>": S_OK with the service type's text (as written) when the
// address has a "/rest/services/" part followed by one of the accepted
// types (a blank-separated list, without regard to case); E_INVALIDARG
// otherwise.
HRESULT ParseRudServiceUrl(std::wstring_view url, std::wstring_view acceptedTypes, std::wstring& serviceType);

// A new input layer of a service. Open fetches the layer's definition,
// "<url>?f=json", and Query its records, "<url>/query?where=<the filter's
// where clause, else 1=1>&outFields=*&f=json", both through the download
// settings (toolrunner/Download.h), the token in a request header. The
// definition is a JSON object with "name", "geometryType", "objectIdField"
// and "fields"; the records are the record-set JSON form
// (storefound/RecordSetJSON.h), read into a new record set. Nothing is
// fetched before Open.
HRESULT NewHostedGPInputLayer(ComPtr<IRecordSetLayerMetaData>& layer);

// The record-set-specific members of a layer definition ("name",
// "geometryType", "hasZ", "hasM", "spatialReference", "objectIdField",
// "fields") become target's members, in place of what it held.
HRESULT GetRecSetSpecificPropsFromDef(IJSONObject* definition, IJSONObject* target);

// The fields (IFields), object-id field and shape field a layer definition
// gives: a definition naming its kind of shapes has a shape field of that
// kind, Z, M and spatial reference among its fields (see
// RecordSetFieldsFromJson). S_OK with none for a definition without
// "fields" or shapes; E_INVALIDARG for a field list not of the form.
HRESULT GetFieldsFromLayerDef(IJSONObject* definition, IUnknown** fields, BSTR* objectIdField,
                              BSTR* shapeField = nullptr);

} // namespace HostedGPUtil
