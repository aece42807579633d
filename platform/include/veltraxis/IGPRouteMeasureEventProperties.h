// The route measure event properties value's interface and its data type's
// marker: how the rows of an event table lie on routes (the route
// identifier field, the event type "Point" or "Line" and the measure
// fields).
#pragma once

#include "com/unknown.h"
#include "veltraxis/ValueInterfaces.h"

struct IGPRouteMeasureEventProperties : IUnknown {
    static constexpr IID iid = MakeGuid("{C9381003-455C-424E-A806-2ED4F293D25C}");
    virtual HRESULT get_RouteIDFieldName(BSTR* name) = 0;
    virtual HRESULT put_RouteIDFieldName(BSTR name) = 0;
    virtual HRESULT get_EventType(BSTR* type) = 0;
    virtual HRESULT put_EventType(BSTR type) = 0;
    virtual HRESULT get_FromMeasureFieldName(BSTR* name) = 0;
    virtual HRESULT put_FromMeasureFieldName(BSTR name) = 0;
    virtual HRESULT get_ToMeasureFieldName(BSTR* name) = 0;
    virtual HRESULT put_ToMeasureFieldName(BSTR name) = 0;
    // Whether the fields the event type needs are all named.
    virtual HRESULT get_IsComplete(VARIANT_BOOL* complete) = 0;

protected:
    ~IGPRouteMeasureEventProperties() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPRouteMeasureEventPropertiesType, "{6FB2F5F7-8024-4C83-91D6-CF804A14AED3}")
