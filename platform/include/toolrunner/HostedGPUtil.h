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

// A new input layer of a service. Fetching a service is not available on
// this platform: its Open answers E_NOTIMPL and the layer stays closed.
HRESULT NewHostedGPInputLayer(ComPtr<IRecordSetLayerMetaData>& layer);

// The record-set-specific members of a layer definition ("name",
// "geometryType", "objectIdField", "fields") copied into target.
HRESULT GetRecSetSpecificPropsFromDef(IJSONObject* definition, IJSONObject* target);

// The fields and object-id field a layer definition gives. This platform
// reads no field list from a definition: S_OK with none.
HRESULT GetFieldsFromLayerDef(IJSONObject* definition, IUnknown** fields, BSTR* objectIdField);

} // namespace HostedGPUtil
