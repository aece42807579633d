// The per-thread data type factory: a data type object, a name object or the
// list of all name objects for the names of the data type descriptor table.
#pragma once

#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "framework/FeatureClassParts.h"
#include "server/BaseArray.h"
#include "server/Unknown.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IDEUtilitiesMain.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "veltraxis/IGPLayerSupport.h"
#include "veltraxis/IGPUtilities.h"

#include <vector>

namespace kavo {

struct DataTypeDescriptor;

class GPDataTypeFactory final : public Unknown, public IGPDataTypeFactory, public IGPLayerSupport {
    KAVO_INTERFACES(GPDataTypeFactory, IGPDataTypeFactory, IGPLayerSupport)
    KAVO_IDENTITY(&CLSID_GPDataTypeFactory, L"GPDataTypeFactory")

    // The thread's utilities objects, for the layer support; empty when
    // they could not be had.
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IGPUtilitiesImpl> utilitiesImpl_;
    ComPtr<IDEUtilities> dataElementUtilities_;
    ComPtr<IDEUtilitiesImpl> dataElementUtilitiesImpl_;
    // One slot per descriptor row: the row's data type object once it has
    // been made on this thread (the array holds one reference each).
    BaseArray<IGPDataType*> types_;
    // One entry per descriptor row: whether the row's class could not be
    // found, and the platform's activation generation at that time.
    struct NotFound {
        bool remembered = false;
        ULONG generation = 0;
    };
    std::vector<NotFound> notFound_;
    // What the layer values over one feature class share.
    FeatureClassPartsCache layerParts_;
    // The element builder of the layer support, made at its first use: it
    // holds no state, so one serves every layer of the thread.
    ComPtr<IDataElementBuilder> elementBuilder_;

public:
    // The cache has room for 88 and holds 85 empty slots; the utilities
    // objects are asked for, and their absence is not an error.
    explicit GPDataTypeFactory(IUnknown* outer);

    HRESULT get_CLSID(IUID** clsid) override;
    HRESULT GetDataType(BSTR name, IGPDataType** type) override;
    HRESULT GetDataTypeName(BSTR name, IGPName** typeName) override;
    HRESULT GetDataTypeNames(IEnumGPName** names) override;

    // IGPLayerSupport (LayerClassification.cpp): E_UNEXPECTED without the
    // thread's utilities objects.
    HRESULT CreateLayerValue(IDataset* layer, IGPLayer** value) override;
    HRESULT ReservedLayerCall() override;

private:
    ~GPDataTypeFactory() override;

    // The index of the first row whose name equals name without regard to
    // case, or -1 (also for a null name).
    static int FindRow(BSTR name) noexcept;
    // Fills the row's cache slot with a new object of its type class;
    // E_FAIL when it cannot be had.
    HRESULT CreateType(std::size_t row);
    // A new name object for the row, naming factory as its factory.
    static HRESULT BuildName(const DataTypeDescriptor& row, IUnknown* factory, IGPName** typeName) noexcept;
};

} // namespace kavo
