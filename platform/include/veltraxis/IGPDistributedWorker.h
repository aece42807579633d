// The interfaces of the two distributed worker values: the arguments a
// worker is started with and the result it hands back, each kept as items
// of one property set.
#pragma once

#include "com/stream.h"
#include "com/unknown.h"
#include "oxbase/PropertySet.h"
#include "veltraxis/StatisticsHistogram.h"

// Declares the typed faces of the arguments and the result of a distributed worker, each paired
// with an Impl interface that exposes the property set behind it. The arguments name the worker
// class by CLSID and carry three grid ids with three dimensions. The result carries three grid ids
// too, but no dimensions, and adds a path, a stream, a document name and partial statistics.
// Callers reach an Impl face through QueryInterface, since neither interface derives from the
// other.
struct IGPDistributedWorkerArguments : IUnknown {
    static constexpr IID iid = MakeGuid("{2FFE86E8-EC8A-4646-BD4E-53113FC8BA81}");
    virtual HRESULT put_WorkerCLSID(GUID clsid) = 0;
    virtual HRESULT get_WorkerCLSID(GUID* clsid) = 0;
    virtual HRESULT get_GridId1(LONG* id) = 0;
    virtual HRESULT put_GridId1(LONG id) = 0;
    virtual HRESULT get_GridId2(LONG* id) = 0;
    virtual HRESULT put_GridId2(LONG id) = 0;
    virtual HRESULT get_GridId3(LONG* id) = 0;
    virtual HRESULT put_GridId3(LONG id) = 0;
    virtual HRESULT get_GridDim1(LONG* dimension) = 0;
    virtual HRESULT put_GridDim1(LONG dimension) = 0;
    virtual HRESULT get_GridDim2(LONG* dimension) = 0;
    virtual HRESULT put_GridDim2(LONG dimension) = 0;
    virtual HRESULT get_GridDim3(LONG* dimension) = 0;
    virtual HRESULT put_GridDim3(LONG dimension) = 0;
    virtual HRESULT get_CouchDBName(BSTR* name) = 0;
    virtual HRESULT put_CouchDBName(BSTR name) = 0;
    virtual HRESULT get_TryGetColocatedDataset(VARIANT_BOOL* tryIt) = 0;
    virtual HRESULT put_TryGetColocatedDataset(VARIANT_BOOL tryIt) = 0;

protected:
    ~IGPDistributedWorkerArguments() = default;
};

// Kept apart from the typed interface, so code that needs only single arguments does not depend on
// IPropertySet.
struct IGPDistributedWorkerArgumentsImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{7D05A3CD-96E0-44D6-88FB-AD085211A197}");
    // The held property set itself.
    virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;

protected:
    ~IGPDistributedWorkerArgumentsImpl() = default;
};

struct IGPDistributedWorkerResult : IUnknown {
    static constexpr IID iid = MakeGuid("{8EFBCB74-3C3A-40C1-8413-1A241E9612B5}");
    virtual HRESULT get_GridId1(LONG* id) = 0;
    virtual HRESULT put_GridId1(LONG id) = 0;
    virtual HRESULT get_GridId2(LONG* id) = 0;
    virtual HRESULT put_GridId2(LONG id) = 0;
    virtual HRESULT get_GridId3(LONG* id) = 0;
    virtual HRESULT put_GridId3(LONG id) = 0;
    virtual HRESULT get_UNCPath(BSTR* path) = 0;
    virtual HRESULT put_UNCPath(BSTR path) = 0;
    // The position belongs to the stream, not to the reference: a caller that has written 100
    // bytes and then calls put_Stream finds its own stream back at 0, and reads or writes through
    // either reference move it for both.
    virtual HRESULT get_Stream(IStream** stream) = 0;
    // Rewinds the stream to its start, then keeps it.
    virtual HRESULT put_Stream(IStream* stream) = 0;
    virtual HRESULT get_CouchDBDocName(BSTR* name) = 0;
    virtual HRESULT put_CouchDBDocName(BSTR name) = 0;
    virtual HRESULT get_PartialStatsHisto(IStatisticsHistogram** statistics) = 0;
    virtual HRESULT put_PartialStatsHisto(IStatisticsHistogram* statistics) = 0;

protected:
    ~IGPDistributedWorkerResult() = default;
};

// The counterpart of IGPDistributedWorkerArgumentsImpl, with an IID of its own so that a query
// tells a result from a set of arguments.
struct IGPDistributedWorkerResultImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{3BB51A36-98B9-426E-ABD0-5E0F3263C69A}");
    virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;

protected:
    ~IGPDistributedWorkerResultImpl() = default;
};
