// Connection points: the base of objects that offer outgoing interfaces,
// the point that keeps the sinks of one outgoing interface, and the two
// enumerators over them. None is creatable by class identifier; the objects
// are apartment-threaded and take no locks.
#pragma once

#include "com/connection.h"
#include "server/BaseArray.h"
#include "server/Enumerators.h"
#include "server/Unknown.h"

namespace kavo {

class CEnumConnections_;

// The cookie of the first sink a point accepts, unless its owner says
// otherwise.
inline constexpr DWORD kFirstConnectionCookie = 100;

// Keeps the sinks clients attach to one outgoing interface. Sinks removed
// while an enumeration of the point is alive stay in the list, flagged, until
// the last enumerator on the point is gone, so no enumeration loses its place.
class ConnectionPoint : public Unknown, public IConnectionPoint {
    KAVO_INTERFACES(ConnectionPoint, IConnectionPoint)

public:
    // container is the owner's interface, held without a reference; the
    // first Advise hands out firstCookie. std::bad_alloc when the sink list
    // cannot be had.
    ConnectionPoint(IConnectionPointContainer* container, REFIID outgoing, DWORD firstCookie);

    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** out) override;

    // Called by the container as it goes: from then on the point has no
    // container to hand out.
    void DetachContainer() noexcept { container_ = nullptr; }

protected:
    ~ConnectionPoint() override;

private:
    friend class CEnumConnections_;

    struct SinkEntry {
        IUnknown* sink; // the sink's outgoing interface, counted
        DWORD cookie;
        LONG removed; // 1: unadvised during an enumeration, waiting for the purge
    };

    void BeginEnumeration() noexcept { ++enumerations_; }
    void EndEnumeration() noexcept;

    IConnectionPointContainer* container_;
    IID outgoing_;
    DWORD nextCookie_;
    BaseArray<SinkEntry> sinks_;
    LONG enumerations_ = 0;
};

// Walks the live sink list of a point, skipping flagged entries.
class CEnumConnections_ : public Unknown, public IEnumConnections {
    using EnumConnections = CEnumConnections_; // the class name it reports
    KAVO_INTERFACES(EnumConnections, IEnumConnections)

public:
    CEnumConnections_(ConnectionPoint* point, LONG position) noexcept;

    HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumConnections** out) override;

protected:
    ~CEnumConnections_() override;

private:
    // Moves past the next entry Next would hand out; null at the end.
    ConnectionPoint::SinkEntry* NextLiveEntry() noexcept;

    LONG position_;
    ComPtr<ConnectionPoint> point_;
};

// The enumerator of a container's connection points.
using ConnectionPointEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*>;

// Base of an object with outgoing interfaces: it keeps the object's
// connection points, each holding one reference, and answers
// IConnectionPointContainer. The owner adds its points at construction.
class ConnectionPointContainer : public Unknown, public IConnectionPointContainer {
    KAVO_INTERFACES(ConnectionPointContainer, IConnectionPointContainer)

public:
    // std::bad_alloc when the list cannot be had.
    explicit ConnectionPointContainer(IUnknown* outer);

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;

protected:
    ~ConnectionPointContainer() override;

    // Makes a point bound to this container for the outgoing interface and
    // keeps it in the list, which holds its only reference.
    HRESULT AddConnectionPoint(REFIID outgoing, DWORD firstCookie = kFirstConnectionCookie) noexcept;

private:
    BaseArray<IConnectionPoint*> points_;
};

} // namespace kavo
