// GPTableView and GPTableViewType: the value of a table as the user sees
// it and its data type, thin leaves over the geoprocessing core library's
// table view bases (toolrunner/GPTableViewBase.h).
#pragma once

#include "server/Unknown.h"
#include "tables/TableClasses.h"
#include "tables/TableKinds.h"
#include "toolrunner/GPTableViewBase.h"
#include "values/DataType.h"

namespace kavo {

// The table views' interfaces, in their order, for the leaves' lists.
#define KAVO_TABLE_VIEW_INTERFACES                                                                 \
    IGPTableView, IGPTableView2, IGPTableViewImpl, IGPValue, IGPDescribe, IXMLSerialize, IClone,   \
        IPersistStream, AnswerAs<IPersist, IPersistStream>, IGPValueExpression

class GPTableView final : public Unknown, public GPTableViewBase {
    KAVO_INTERFACES(GPTableView, KAVO_TABLE_VIEW_INTERFACES)
    KAVO_IDENTITY(kGPTableViewIdentity)

public:
    explicit GPTableView(IUnknown* outer) : Unknown(outer), GPTableViewBase(*Identity.clsid, *Identity.dataTypeClass) {}

    // The type "GPTableView", then the base's body.
    HRESULT Serialize(IXMLSerializeData* data) override;

    using GPTableViewBase::get_DisplayName;
    using GPTableViewBase::GetAsText;

private:
    ~GPTableView() override = default;
};

class GPTableViewType final : public Unknown, public GPTableViewTypeBase, public IGPTableViewType {
    KAVO_INTERFACES(GPTableViewType, IGPTableViewType, IGxFilterInfo, IGPDataType, IClone)
    KAVO_IDENTITY(kGPTableViewTypeKind.identity)

public:
    explicit GPTableViewType(IUnknown* outer) : Unknown(outer) { FillDescriptor(descriptor_, kGPTableViewTypeKind); }

    // The table view of the document's standalone table of that name or
    // path; else the data element of this type for the path; else the
    // base's value of the text.
    HRESULT CreateValue(BSTR text, IGPValue** value) override;

private:
    ~GPTableViewType() override = default;
};

} // namespace kavo
