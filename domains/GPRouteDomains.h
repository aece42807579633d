// The domains of linear-referencing and query-table dataset parameters:
// route feature classes (lines with measures), tables that can hold route
// events, and tables a virtual table can resolve to. None keeps anything
// of its own that is persisted; each keeps the thread's utilities object.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainPattern.h"
#include "toolrunner/HeldUtilities.h"
#include "veltraxis/IGPRouteDomains.h"
#include "veltraxis/IGxFilterInfo.h"

namespace kavo {

inline constexpr CLSID CLSID_GPRouteDomain = MakeGuid("{193FFF2F-C923-430B-879F-50BF65F61703}");
inline constexpr CLSID CLSID_GPRouteMeasureEventDomain = MakeGuid("{5B7D4CF9-95E0-4990-AD6E-D25EF89BAEA8}");
inline constexpr CLSID CLSID_GPVirtualTableDomain = MakeGuid("{BE355340-B5A9-4432-B2F4-497A50E05115}");

// A value that no virtual table resolves to; a feature class that is no
// route feature class; a value that is no table or table view for events.
inline constexpr LONG kNotAVirtualTableMessage = 793;
inline constexpr LONG kNotARouteFeatureClassMessage = 810;
inline constexpr LONG kRouteNotAFeatureClassMessage = 811;
inline constexpr LONG kNotAnEventTableMessage = 830;

class GPRouteDomain final : public MemberlessDomain<IGPRouteDomain>, public SaveFiltersAsOpen, public IGPRouteDomain {
    KAVO_INTERFACES(GPRouteDomain, IGPRouteDomain, IGxFilterInfo, IGPDomain, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPRouteDomain, L"GPRouteDomain"};
    explicit GPRouteDomain(IUnknown* outer) : MemberlessDomain(outer, Identity, 1) {}

    // A feature class of lines (shape type 3) with measures; a feature
    // layer whose data element is no feature class passes untested, and a
    // layer whose map member stands on route events is refused.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;
    // The route feature class filter alone.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

private:
    ~GPRouteDomain() override = default;
    HeldUtilities utilities_;
};

class GPRouteMeasureEventDomain final : public MemberlessDomain<IGPRouteMeasureEventDomain>,
                                        public SaveFiltersAsOpen,
                                        public IGPRouteMeasureEventDomain {
    KAVO_INTERFACES(GPRouteMeasureEventDomain, IGPRouteMeasureEventDomain, IGxFilterInfo, IGPDomain, IXMLSerialize,
                    IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPRouteMeasureEventDomain, L"GPRouteMeasureEventDomain"};
    explicit GPRouteMeasureEventDomain(IUnknown* outer) : MemberlessDomain(outer, Identity, 1) {}

    // Any table element at once; a table view whose table (after the
    // joins) is a feature class that does not stand on route events is
    // refused, as is a value that is neither.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;
    // The table filter alone.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

private:
    ~GPRouteMeasureEventDomain() override = default;
    HeldUtilities utilities_;
};

class GPVirtualTableDomain final : public MemberlessDomain<IGPVirtualTableDomain>, public IGPVirtualTableDomain {
    KAVO_INTERFACES(GPVirtualTableDomain, IGPVirtualTableDomain, IGPDomain, IXMLSerialize, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>)

public:
    static constexpr ClassIdentity Identity{&CLSID_GPVirtualTableDomain, L"GPVirtualTableDomain"};
    explicit GPVirtualTableDomain(IUnknown* outer) : MemberlessDomain(outer, Identity, 1) {}

    // A value the utilities object resolves to a table (directly, as a
    // standalone table or as a map member's table) that is not of the
    // excluded kind, or one that has only a report data source.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

private:
    ~GPVirtualTableDomain() override = default;
    HeldUtilities utilities_;
};

} // namespace kavo
