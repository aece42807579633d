/*
 * Keeps the sinks connected to an object's outgoing interfaces and hands them out by enumeration.
 * The container lists its points, each point lists its sinks under cookies, and enumerators walk a
 * point's live list by position rather than a copy. Therefore Unadvise only flags an entry while
 * an enumeration is open, and EndEnumeration removes the flagged ones when the last enumerator
 * goes.
 */
#include "server/ConnectionPoints.h"

#include <new>

namespace kavo {

// --- ConnectionPoint ---------------------------------------------------------

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID outgoing, DWORD firstCookie)
    : Unknown(nullptr), container_(container), outgoing_(outgoing), nextCookie_(firstCookie)
{
}

ConnectionPoint::~ConnectionPoint()
{
    // Every sink still listed goes, flagged or not.
    for (const SinkEntry& entry : sinks_)
        if (entry.sink)
            entry.sink->Release();
    sinks_.RemoveAll();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    RETURN_IF_NULL_OUT(iid);
    *iid = outgoing_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out)
{
    CLEAR_OUT_OR_RETURN(out);
    // Null once the container has been destroyed and has detached this point.
    RETURN_HR_IF_NULL(E_UNEXPECTED, container_);
    return QueryTo<IConnectionPointContainer>(container_, out);
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    RETURN_IF_NULL_OUT(cookie);
    *cookie = 0;
    RETURN_HR_IF_NULL(E_POINTER, sink);
    ComPtr<IUnknown> outgoing;
    // The pointer kept is the one the sink returns for the outgoing interface, not the one passed
    // in, so enumerators hand out that interface.
    if (FAILED(sink->QueryInterface(outgoing_, outgoing.put_void())) || !outgoing)
        return CONNECT_E_CANNOTCONNECT;
    // If the list cannot grow, outgoing still owns the reference and releases it, the caller's
    // cookie stays 0 and no cookie number is used up.
    if (!sinks_.Add(SinkEntry{outgoing.get(), nextCookie_, 0}))
        return E_OUTOFMEMORY;
    (void)outgoing.detach(); // the entry holds it now
    *cookie = nextCookie_++;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie)
{
    // Zero is what Advise leaves in the cookie on failure, so it names no connection; a point's
    // first cookie must therefore not be 0.
    RETURN_HR_IF(E_INVALIDARG, cookie == 0);
    for (int i = 0; i < sinks_.GetCount(); ++i) {
        SinkEntry& entry = sinks_[i];
        if (entry.cookie != cookie)
            continue;
        // Removing an entry now would shift the later ones under an open enumerator. With sinks A,
        // B, C and a position of 2, taking out A would move C to index 1, and Next would miss it.
        if (enumerations_ != 0) {
            entry.removed = 1;
            return S_OK;
        }
        // Out of the list before the release, which may call back into it.
        ComPtr<IUnknown> sink = ComPtr<IUnknown>::attach(entry.sink);
        sinks_.RemoveAt(i);
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** out)
{
    CLEAR_OUT_OR_RETURN(out);
    RETURN_HR_IF(OLE_E_NOCONNECTION, sinks_.GetCount() == 0);
    auto* enumerator = new (std::nothrow) CEnumConnections_(this, 0);
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, enumerator);
    // The query takes a reference of its own, so the one from creation is dropped either way; when
    // the query fails, that destroys the enumerator and ends its enumeration.
    const HRESULT hr = QueryTo<IEnumConnections>(enumerator, out);
    enumerator->Release();
    return hr;
}

void ConnectionPoint::EndEnumeration() noexcept
{
    if (--enumerations_ != 0)
        return;
    // The last enumeration is over: the sinks unadvised meanwhile go now.
    for (int i = 0; i < sinks_.GetCount();) {
        if (!sinks_[i].removed) {
            ++i;
            continue;
        }
        ComPtr<IUnknown> sink = ComPtr<IUnknown>::attach(sinks_[i].sink);
        // The index stays put, because the next entry slides into this place. The sink is released
        // at the end of the pass, when its entry is already out of the list.
        sinks_.RemoveAt(i);
    }
}

// --- CEnumConnections_ -------------------------------------------------------

CEnumConnections_::CEnumConnections_(ConnectionPoint* point, LONG position) noexcept
    : Unknown(nullptr), position_(position), point_(point)
{
    point_->BeginEnumeration();
}

CEnumConnections_::~CEnumConnections_() { point_->EndEnumeration(); }

// Returns the next entry that is not flagged and moves the position past it, or null at the end.
// The pointer leads into the point's list, so it must be used before the list can change.
ConnectionPoint::SinkEntry* CEnumConnections_::NextLiveEntry() noexcept
{
    BaseArray<ConnectionPoint::SinkEntry>& sinks = point_->sinks_;
    while (position_ < sinks.GetCount()) {
        ConnectionPoint::SinkEntry& entry = sinks[position_++];
        if (!entry.removed && entry.sink)
            return &entry;
    }
    return nullptr;
}

HRESULT CEnumConnections_::Next(ULONG count, CONNECTDATA* items, ULONG* fetched)
{
    // The caller may leave out the fetched count only when asking for at most one item, since the
    // result code alone then tells whether it came.
    RETURN_HR_IF(E_POINTER, !items || (!fetched && count > 1));
    if (fetched)
        *fetched = 0;
    if (count == 0)
        return S_OK;
    ULONG written = 0;
    while (written < count) {
        ConnectionPoint::SinkEntry* entry = NextLiveEntry();
        if (!entry)
            break;
        // The caller gets a reference with each item and has to release it, even when fewer came
        // than asked for: with three live sinks and a count of 5, three are written and the answer
        // is S_FALSE.
        entry->sink->AddRef();
        items[written++] = CONNECTDATA{entry->sink, entry->cookie};
    }
    if (fetched)
        *fetched = written;
    return written == count ? S_OK : S_FALSE;
}

HRESULT CEnumConnections_::Skip(ULONG count)
{
    for (ULONG passed = 0; passed < count; ++passed)
        if (!NextLiveEntry())
            return S_FALSE;
    return S_OK;
}

HRESULT CEnumConnections_::Reset()
{
    position_ = 0;
    return S_OK;
}

HRESULT CEnumConnections_::Clone(IEnumConnections** out)
{
    CLEAR_OUT_OR_RETURN(out);
    // The copy opens an enumeration of its own, so flagged sinks stay listed until both
    // enumerators are gone.
    auto* copy = new (std::nothrow) CEnumConnections_(point_.get(), position_);
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, copy);
    *out = copy;
    return S_OK;
}

// --- ConnectionPointContainer ------------------------------------------------

ConnectionPointContainer::ConnectionPointContainer(IUnknown* outer) : Unknown(outer) {}

ConnectionPointContainer::~ConnectionPointContainer()
{
    // Every point in the list was made by AddConnectionPoint; a point that a
    // client still holds outlives the container without a container.
    for (IConnectionPoint* point : points_) {
        // Detached before the release, because a point held elsewhere survives it and would
        // otherwise keep a pointer to a dead container.
        static_cast<ConnectionPoint*>(point)->DetachContainer();
        point->Release();
    }
    points_.RemoveAll();
}

HRESULT ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** out)
{
    CLEAR_OUT_OR_RETURN(out);
    RETURN_HR_IF(OLE_E_NOCONNECTION, points_.GetCount() == 0);
    return ConnectionPointEnumerator::Create(static_cast<IConnectionPointContainer*>(this), points_, out);
}

HRESULT ConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** out)
{
    CLEAR_OUT_OR_RETURN(out);
    // riid is matched against each point's outgoing interface, not against interfaces the point
    // implements; if two points share one, the first in the list is returned.
    for (IConnectionPoint* point : points_) {
        IID outgoing{};
        if (SUCCEEDED(point->GetConnectionInterface(&outgoing)) && outgoing == riid)
            return QueryTo<IConnectionPoint>(point, out);
    }
    return E_NOINTERFACE;
}

HRESULT ConnectionPointContainer::AddConnectionPoint(REFIID outgoing, DWORD firstCookie) noexcept
{
    return Boundary([&] {
        auto point = ComPtr<IConnectionPoint>::attach(
            new ConnectionPoint(static_cast<IConnectionPointContainer*>(this), outgoing, firstCookie));
        // When the list cannot grow, the smart pointer still owns the new point and destroys it on
        // return.
        RETURN_HR_IF(E_OUTOFMEMORY, !points_.Add(point.get()));
        (void)point.detach(); // the list holds it now
        return S_OK;
    });
}

} // namespace kavo
