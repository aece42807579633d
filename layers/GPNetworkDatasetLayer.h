// The network dataset layer value and its data type, and the network data
// source type: a type without a value class of its own that takes network
// dataset layers, network dataset elements and strings, and turns a
// network data service's address into a network dataset element.
#pragma once

#include "layers/GPLayers.h"
#include "layers/LayerKinds.h"
#include "veltraxis/IGxFilterInfo.h"

namespace kavo {

// Its text names a map member of the kind, or is kept as the name string.
class GPNetworkDatasetLayer final : public LayerValue<kGPNetworkDatasetLayerKind, IGPNetworkDatasetLayer> {
public:
    using LayerValue::LayerValue;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

private:
    ~GPNetworkDatasetLayer() override = default;
    HeldUtilities utilities_;
};

using GPNetworkDatasetLayerType = LayerType<kGPNetworkDatasetLayerKind, IGPNetworkDatasetLayerType>;

inline constexpr ClassIdentity kGPNetworkDataSourceTypeIdentity{
    .clsid = &CLSID_GPNetworkDataSourceType, .name = L"GPNetworkDataSourceType", .displayResource = 4842};

// Holds a network dataset layer type and a string type from construction
// (each none when it cannot be made); without the one a call needs, or
// without the connector or service check, the call is E_UNEXPECTED.
class GPNetworkDataSourceType final : public Unknown,
                                      public GPDataType,
                                      public IGPNetworkDataSourceType,
                                      public IGxFilterInfo {
    KAVO_INTERFACES(GPNetworkDataSourceType, IGPDataType, IClone, IGPNetworkDataSourceType, IGxFilterInfo)
    KAVO_IDENTITY(kGPNetworkDataSourceTypeIdentity)

public:
    explicit GPNetworkDataSourceType(IUnknown* outer);

    // The held layer type's control.
    HRESULT get_ControlCLSID(IUID** clsid) override;
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;
    HRESULT get_SaveGxObjectFilters(IArray** filters) override;

private:
    ~GPNetworkDataSourceType() override = default;

    // The address a string or a flagged element stands for; false for a
    // value of neither kind.
    static bool AddressOf(IGPValue* value, BString& text);
    // The messages of an address: 229, 2982, 2983 or none.
    HRESULT ValidateAddress(BSTR address, IGPMessageCode& code, bool& valid);

    ComPtr<IGPDataType> layerType_;
    ComPtr<IGPDataType> stringType_;
};

} // namespace kavo
