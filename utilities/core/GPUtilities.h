// GPUtilities: the per-thread utilities object. Every face answers with its
// default bodies (E_NOTIMPL until the operation is built) except the
// operations built so far: values from text for data types that do not
// denote data, the value behind a variable, parameter or environment, the
// table elements of table paths and the pattern test of paths. It keeps one
// connection point, for its outgoing interface.
#pragma once

#include "server/ConnectionPoints.h"
#include "veltraxis/GPUtilitiesDefaults.h"

namespace kavo {

// The utilities object's outgoing interface.
inline constexpr IID IID_GPUtilitiesEvents = MakeGuid("{B7D4EF49-8FDD-4A67-88CD-B497E42D5969}");

class GPUtilities final : public ConnectionPointContainer,
                          public IGPUtilities4Defaults,
                          public IGPUtilitiesUIDefaults,
                          public IGPUtilitiesImplDefaults,
                          public IGPMessageManagerDefaults,
                          public IGPMessageManagerImplDefaults,
                          public IGPGraphUtilitiesDefaults,
                          public IGPMosaicDatasetUtilitiesDefaults,
                          public IGPRasterUtilitiesDefaults {
    KAVO_INTERFACES(GPUtilities, IConnectionPointContainer, IGPUtilities4, AnswerAs<IGPUtilities2Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities3Identifier, IGPUtilities4>, AnswerAs<IGPUtilities4Identifier, IGPUtilities4>,
                    IGPUtilitiesUI, IGPUtilitiesImpl, IGPMessageManager, IGPMessageManagerImpl, IGPGraphUtilities,
                    IGPMosaicDatasetUtilities, IGPRasterUtilities)
    KAVO_IDENTITY(&CLSID_GPUtilities, L"GPUtilities")

public:
    // std::bad_alloc when the connection-point list cannot be had.
    explicit GPUtilities(IUnknown* outer);

    // The value that a variable, parameter or environment carries,
    // following chains of them; any other value is itself. A null element
    // gives no value and S_OK; an element that is none of these, E_NOINTERFACE.
    HRESULT UnpackGPValue(IUnknown* element, IGPValue** value) override;

    // A value of the data type made from the text by the type's
    // CreateValue. Types that denote data (data elements, layers, table
    // views, maps, layouts, value tables of them) and a missing type need
    // the data element utilities and give E_NOTIMPL.
    HRESULT MakeDataElementFromValue(BSTR path, IGPDataType* type, LONG mode, IGPValue** value) override;

    // The table element of the table a catalog path names (a CSV or text
    // file, a dBASE table, a GeoPackage or file geodatabase table); a
    // relative path is taken from the current directory. Other kinds of data
    // need the data element utilities; a path that names no table gives the
    // failing status and no element.
    HRESULT MakeDataElement(BSTR path, IGPDataType* type, IDEBrowseOptions* options, IDataElement** element) override;

    // Whether a data type or value denotes data: value tables, record sets,
    // data elements, maps, layouts, layers and table views.
    HRESULT IsDataValue(IUnknown* object, VARIANT_BOOL* isData) override;
    // No layer files or server connections are known yet: none, and S_OK.
    HRESULT GetLayerFileOfValue(IUnknown* value, IUnknown** layerFile) override;
    HRESULT GetServerConnectionName(IUnknown* element, IName** name) override;
    // No project is open yet, so no path names a map member: S_FALSE and
    // none.
    HRESULT QueryMapMemberFromPath(BSTR path, IUnknown* unused, IGPLayer** layer) override;
    // No map layers stand behind layer values yet: none, and S_OK; E_POINTER
    // for no value.
    HRESULT GetDatasetOfLayerValue(IUnknown* value, IUnknown** dataset) override;
    // Whether the text matches the pattern as the data element utilities
    // match it: "*" any run, "^*" a star, without regard to case. S_OK and
    // true, or S_FALSE and false; a null out is allowed.
    HRESULT IsSamePathPrefix(BSTR pattern, BSTR path, VARIANT_BOOL* matches) override;

    // The calling thread's in-memory workspace "GPInMemoryWorkspace",
    // made under the connection name "in_memory" when it does not exist.
    HRESULT GetInMemoryWorkspace(IWorkspace** workspace) override;

    // The table element of a table's name object: catalog path
    // "<workspace path>\<table name>", the name, the fields and the
    // object-id field of the table it opens.
    HRESULT GetDataElementFromName(IName* name, IDataElement** element) override;

    // The map, layout or report of that name (letter case aside) in the
    // host's open project, as a new value with its name, path, the main
    // document-model thread and, for a map, its definition code, type and
    // viewing mode. S_FALSE and none for an empty name, a name the project
    // does not hold, or no open project.
    HRESULT GetMapCIMDefByName(BSTR name, IUnknown* unused, IGPMap** map) override;
    HRESULT GetLayoutCIMDef(BSTR name, IUnknown* unused, IGPLayout** layout) override;
    HRESULT GetReportCIMDef(BSTR name, IUnknown* unused, IGPReport** report) override;

private:
    ~GPUtilities() override = default;
};

} // namespace kavo
