// The rows of the static-library facade, in its interface's order: one
// line per method, from which come the facade interface's declaration,
// the facade's adapters, the sibling libraries' stand-ins (each in its
// library's folder) and the tests' table. The list only names; it includes
// nothing, so any folder may read it.
//
//   ROW(Method, folder, stand, Ns, Function, Result, (library parameters),
//       Form, (method parameters), (arguments))
//
// folder: the platform folder of the library; stand: Rec (a recording
// stand-in made from the row), Own (the folder's own function, which does
// the work or records by hand) or None (no library function). The library
// function is Ns::Function(library parameters) -> Result. Form names the
// adapter of the facade (StaticLibsForms.h): Pass, Void, YesNo, FlagOut,
// ValueOut, TextOut, ObjectOut, ... or Algo, written by hand. The
// arguments are what the form hands on: for a form with an out-argument
// that out first, then the library's arguments, each either a method
// parameter, a fixed value or one of the forms' argument adapters (Ask,
// AskOr, AskElseNull, Nonzero, OnlyTrue, NotNull, Check, ClearOut, Deref,
// Str, TextSlot, FlagSlot).
#pragma once

// Calls the caller's ROW macro once per facade method, with nothing between the calls, so ROW must
// supply its own separators and terminators. Row order is the interface's method order, so
// inserting, removing or moving a row shifts the methods after it; the Reserved rows hold such
// places. Parentheses keep each parameter or argument list one macro argument despite its commas.
// ROW must accept an empty Ns, as for FileExists, and empty arguments, as in the Algo rows.
// Tavrin_IsFunctionRaster shows the argument order: FlagOut receives (isFunction, path), the out
// first, then the library's path. Lines are spliced, so a line comment inside would swallow the
// following rows.
#define VELTRAXIS_STATIC_LIBS_ROWS(ROW)                                                            \
    ROW(FenwaCore_FindService, recordwork, Own, FenwaCore, FindService, HRESULT, (REFGUID, void**), Pass,             \
        (REFGUID service, void** object), (service, object))                                                           \
    ROW(ServiceUtilities_ReadJSONFile, cloudlink, Own, ServiceUtilities, ReadJSONFile, IJSONObject*, (const wchar_t*), \
        ObjectResultReleasing, (BSTR path, IJSONObject** object), (object, path))                                      \
    ROW(ServiceUtilities_GetTileCountCapFromRegistry, cloudlink, Rec, ServiceUtilities, GetTileCountCapFromRegistry,    \
        bool, (LONGLONG*), YesNo, (LONGLONG * cap), (cap))                                                             \
    ROW(ServiceUtilities_CapTileCount, cloudlink, Rec, ServiceUtilities, CapTileCount, bool,                             \
        (ISVCManifest*, IUnknown*, LONGLONG, bool, bool*, double*, double*), YesNo,                                    \
        (IUnknown * manifest, IUnknown* configuration, LONGLONG count, VARIANT_BOOL cap),                              \
        (Ask<ISVCManifest>(manifest), configuration, count, OnlyTrue(cap), (bool*)nullptr, (double*)nullptr,           \
         (double*)nullptr))                                                                                            \
    ROW(CMSDCreator_Analyze, viewfound, Own, CMSDCreator, Analyze, HRESULT, (IUnknown**), Algo,                        \
        (IUnknown * mapDocument, IUnknown* manifest, IUnknown* connectionName, IUnknown** results), ())                \
    ROW(CMSDCreator_Convert, viewfound, Own, CMSDCreator, Convert, HRESULT, (IUnknown**), Algo,                        \
        (IUnknown * mapDocument, IUnknown* manifest, IUnknown* connectionName, IUnknown** results), ())                \
    ROW(PublishingUtils_ApplyDefaultCacheSettings, viewfound, Own, PublishingUtils, GetDefaultInitialCache, HRESULT,    \
        (IUnknown*, IEnvelope*, LONG, bool, IUnknown**), Algo,                                                         \
        (IUnknown * manifest, IUnknown* map, IUnknown* tileCacheInfo, IEnvelope* extent), ())                          \
    ROW(Tavrin_GetDataConnectionFromDataset, viewfound, Rec, Tavrin, GetDataConnectionFromDataset, HRESULT,            \
        (IUnknown*, IArray*, IUnknown**), ObjectOut, (IUnknown * dataset, IArray* array, IUnknown** connection),       \
        (connection, dataset, array, OutSlot()))                                                                       \
    ROW(Tavrin_PutDataConnectionInDataElement, viewfound, Rec, Tavrin, PutDataConnectionInDataElement, HRESULT,        \
        (ICIMDefinition*, ICIMDataConnection*), Pass, (IUnknown * definition, IUnknown* connection),                   \
        (Ask<ICIMDefinition>(definition), Ask<ICIMDataConnection>(connection)))                                        \
    ROW(Tavrin_IsLayerValid, viewfound, Rec, Tavrin, IsLayerValid, HRESULT, (ICIMDefinition*, SHORT*), ValidFlag,      \
        (IUnknown * layer), (Ask<ICIMDefinition>(layer)))                                                  \
    ROW(Tavrin_IsFunctionRaster, viewfound, Rec, Tavrin, IsFunctionRaster, bool, (const wchar_t*), FlagOut,            \
        (BSTR path, VARIANT_BOOL* isFunction), (isFunction, path))                                                     \
    ROW(Tavrin_IsDataConnectionValid, viewfound, Rec, Tavrin, IsDataConnectionValid, HRESULT,                          \
        (ICIMDataConnection*, SHORT*), ValidFlag, (IUnknown * connection),                                            \
        (Ask<ICIMDataConnection>(connection)))                                                             \
    ROW(GeoprocessingUtil_GetDataConnectionFromDataElement, toolrunner, Rec, GeoprocessingUtil,                        \
        GetDataConnectionFromDataElement, HRESULT, (ICIMDefinition*, IUnknown**), ObjectOutDataConnection,             \
        (IUnknown * element, IUnknown** connection), (connection, Ask<ICIMDefinition>(element), OutSlot()))            \
    ROW(Tavrin_PopulateDataConnectionFromIName, viewfound, Rec, Tavrin, PopulateDataConnectionFromIName, HRESULT,      \
        (IUnknown*, ICIMStandardDataConnection*), Pass, (IUnknown * name, IUnknown* connection),                       \
        (name, Ask<ICIMStandardDataConnection>(connection)))                                                           \
    ROW(Tavrin_GetDatasetFromDataConnection, viewfound, Own, Tavrin, GetDatasetFromDataConnection, HRESULT,            \
        (ICIMDataConnection*, IUnknown**), Pass, (IUnknown * connection, IUnknown** dataset),                          \
        (Ask<ICIMDataConnection>(connection), dataset))                                                                \
    ROW(Tavrin_GetWorkspaceFromDataConn, viewfound, Own, Tavrin, GetWorkspaceFromDataConn, HRESULT,                    \
        (ICIMDataConnection*, IUnknown**), Pass, (IUnknown * connection, IUnknown** workspace),                        \
        (Ask<ICIMDataConnection>(connection), workspace))                                                              \
    ROW(Tavrin_GetDatasetNameFromDataConnection, viewfound, Own, Tavrin, GetDatasetNameFromDataConnection, HRESULT,    \
        (ICIMDataConnection*, wchar_t**), Pass, (IUnknown * connection, BSTR* name),                                   \
        (Ask<ICIMDataConnection>(connection), name))                                                                   \
    ROW(Tavrin_GetDisplayTableFromLayer, viewfound, Own, Tavrin, GetDisplayTableFromLayer, HRESULT,                    \
        (ICIMDefinition*, ICIMDisplayTableDefinition**), ObjectOutKept, (IUnknown * layer, IUnknown** displayTable),  \
        (displayTable, Check(displayTable, E_POINTER), Check(layer, E_POINTER), AskElseNull<ICIMDefinition>(layer),    \
         TypedOutSlot<ICIMDisplayTableDefinition>()))                                                                  \
    ROW(Tavrin_CreateLayersJSONFile, viewfound, Rec, Tavrin, CreateLayersJSONFile, HRESULT,                            \
        (int, IArray*, const wchar_t*, IPropertySet*), Pass,                                                           \
        (int kind, IArray* layers, BSTR path, IPropertySet* properties), (kind, layers, path, properties))             \
    ROW(Tavrin_Is12OrNewerJSONDocument, viewfound, Rec, Tavrin, Is12OrNewerJSONDocument, bool, (const wchar_t*),       \
        FlagOut, (BSTR path, VARIANT_BOOL* newer), (newer, path))                                                      \
    ROW(Tavrin_IsSDOrPackageFile, viewfound, Rec, Tavrin, IsSDOrPackageFile, bool, (const wchar_t*), FlagOut,          \
        (BSTR path, VARIANT_BOOL* isPackage), (isPackage, path))                                                       \
    ROW(Tavrin_GetPortalItemUrl, viewfound, Rec, Tavrin, GetPortalItemUrl, bool, (bool, const wchar_t*, wchar_t**),    \
        AnswerStatus, (VARIANT_BOOL secure, BSTR item, BSTR* url), (OnlyTrue(secure), item, url))                      \
    ROW(Tavrin_GetPortalItemMetadata, viewfound, Rec, Tavrin, GetPortalItemMetadata, HRESULT,                          \
        (IYatServerObjectAdmin*, CItemInfoValue*, bool, wchar_t**, wchar_t**), Algo,                                   \
        (IUnknown * admin, IUnknown* item, VARIANT_BOOL flag, BSTR* first, BSTR* second), ())                          \
    ROW(Tavrin_GetJSONDocMetadata, viewfound, Rec, Tavrin, GetJSONDocMetadata, HRESULT,                                \
        (const wchar_t*, IPropertySet**), Pass, (BSTR path, IPropertySet** metadata), (path, metadata))                \
    ROW(Tavrin_SetJSONDocMetadata, viewfound, Rec, Tavrin, SetJSONDocMetadata, HRESULT,                                \
        (const wchar_t*, IPropertySet*), Pass, (BSTR path, IPropertySet* metadata), (path, metadata))                  \
    ROW(Tavrin_ReadMetadataFromFile, viewfound, Rec, Tavrin, ReadMetadataFromFile, HRESULT,                            \
        (const wchar_t*, IPropertySet**), Pass, (BSTR path, IPropertySet** metadata), (path, metadata))                \
    ROW(Tavrin_SaveMetadataToFile, viewfound, Rec, Tavrin, SaveMetadataToFile, HRESULT,                                \
        (const wchar_t*, IPropertySet*), Pass, (BSTR path, IPropertySet* metadata), (path, metadata))                  \
    ROW(Tavrin_CreateDataConnectionFromURL, viewfound, Rec, Tavrin, CreateDataConnectionFromURL, HRESULT,              \
        (const wchar_t*, ICIMDataConnection**), Handover, (BSTR url, ICIMDataConnection** connection),                 \
        (connection, url, TypedOutSlot<ICIMDataConnection>()))                                                         \
    ROW(Tavrin_JSON2ItemInfoValue, viewfound, Rec, Tavrin, JSON2ItemInfoValue, HRESULT,                                \
        (IJSONObject*, const wchar_t*, CItemInfoValue*), Algo, (IJSONObject * json, BSTR text, IUnknown** item), ())   \
    ROW(Tavrin_GetPropertyValue, viewfound, Rec, Tavrin, GetPropertyValue, HRESULT,                                    \
        (const CItemInfoValue*, const wchar_t*, wchar_t**), Algo, (IUnknown * item, BSTR name, BSTR* value), ())       \
    ROW(Tavrin_CIMConnectionToServerConnection, viewfound, Rec, Tavrin, CIMConnectionToServerConnection, HRESULT,      \
        (ICIMInternetServerConnection*, ICIMProjectServerConnection*, const wchar_t*, IUnknown**), Pass,               \
        (IUnknown * internet, IUnknown* project, BSTR name, IUnknown** connection),                                    \
        (AskOr<ICIMInternetServerConnection>(internet, E_INVALIDARG),                                                  \
         AskOr<ICIMProjectServerConnection>(project, E_INVALIDARG), name, NotNull(connection, E_INVALIDARG)))          \
    ROW(Tavrin_GetMetadataFromDataConnection, viewfound, Rec, Tavrin, GetMetadataFromDataConnection, HRESULT,          \
        (ICIMDataConnection*, const wchar_t*, IPropertySet**), Pass,                                                   \
        (IUnknown * connection, BSTR name, IPropertySet** metadata),                                                   \
        (AskOr<ICIMDataConnection>(connection, E_INVALIDARG), name, NotNull(metadata, E_INVALIDARG)))                  \
    ROW(Tavrin_GetMetadataString, viewfound, Rec, Tavrin, GetMetadataString, HRESULT,                                  \
        (IPropertySet*, bool, bool, wchar_t**, wchar_t**), Pass,                                                       \
        (IPropertySet * metadata, VARIANT_BOOL flag, BSTR* first, BSTR* second),                                       \
        (metadata, OnlyTrue(flag), false, first, second))                                                              \
    ROW(Tavrin_RetrieveMetadataStringData, viewfound, Rec, Tavrin, RetrieveMetadataStringData, HRESULT,                \
        (VARIANT&, wchar_t**), Pass, (VARIANT * value, BSTR* text), (Deref(value), text))                              \
    ROW(Tavrin_RetrieveMetadataSafeArrayData, viewfound, Rec, Tavrin, RetrieveMetadataSafeArrayData, HRESULT,          \
        (VARIANT&, IStringArray**), Pass, (VARIANT * value, IStringArray** texts), (Deref(value), texts))              \
    ROW(Tavrin_SaveMetadataStringArrayData, viewfound, Rec, Tavrin, SaveMetadataStringArrayData, HRESULT,              \
        (IPropertySet*, const wchar_t*, IStringArray*), Pass,                                                          \
        (IPropertySet * metadata, BSTR name, IStringArray* texts), (metadata, name, texts))                            \
    ROW(Tavrin_SaveThumbnailToMetadata, viewfound, Rec, Tavrin, SaveThumbnailToMetadata, HRESULT,                      \
        (IPropertySet*, IUnknown*), Pass, (IPropertySet * metadata, IUnknown* thumbnail), (metadata, thumbnail))       \
    ROW(Tavrin_ImportMetadata, viewfound, Rec, Tavrin, ImportMetadata, HRESULT,                                        \
        (IPropertySet*, IPropertySet*, LONG, const wchar_t*, wchar_t**), Pass,                                         \
        (IPropertySet * target, IPropertySet* source, LONG option, BSTR name, BSTR* message),                          \
        (target, source, option, name, message))                                                                       \
    ROW(Tavrin_ExportMetadata, viewfound, Rec, Tavrin, ExportMetadata, HRESULT,                                        \
        (IPropertySet*, const wchar_t*, LONG, LONG, const wchar_t*), Pass,                                             \
        (IPropertySet * metadata, BSTR path, LONG option, LONG removal, BSTR name),                                    \
        (metadata, path, option, removal, name))                                                                       \
    ROW(Tavrin_SaveMetadataAsXML, viewfound, Rec, Tavrin, SaveMetadataAsXML, HRESULT,                                  \
        (IPropertySet*, const wchar_t*, LONG), Pass, (IPropertySet * metadata, BSTR path, LONG option),                \
        (metadata, path, option))                                                                                      \
    ROW(Tavrin_SaveMetadataAsUsingCustomXSLT, viewfound, Rec, Tavrin, SaveMetadataAsUsingCustomXSLT, HRESULT,          \
        (IPropertySet*, const wchar_t*, const wchar_t*), Pass,                                                         \
        (IPropertySet * metadata, BSTR stylesheet, BSTR path), (metadata, stylesheet, path))                           \
    ROW(Tavrin_UpgradeMetadata, viewfound, Rec, Tavrin, UpgradeMetadata, HRESULT, (IPropertySet*, LONG, wchar_t**),    \
        Pass, (IPropertySet * metadata, LONG option, BSTR* message), (metadata, option, message))                      \
    ROW(Tavrin_DeleteMetadataContent, viewfound, Rec, Tavrin, DeleteMetadataContent, HRESULT,                          \
        (IPropertySet*, LONG, wchar_t**), Pass, (IPropertySet * metadata, LONG option, BSTR* message),                 \
        (metadata, option, message))                                                                                   \
    ROW(Tavrin_GetAdminSettings, viewfound, Rec, Tavrin, GetAdminSettings, HRESULT,                                    \
        (const wchar_t*, SHORT*, VARIANT*), Pass, (BSTR name, SHORT* kind, VARIANT* value), (name, kind, value))       \
    ROW(Tavrin_GetFields, viewfound, Rec, Tavrin, GetFields, HRESULT, (IUnknown*, IUnknown**), Pass,                   \
        (IUnknown * dataset, IUnknown** fields), (dataset, ClearOut(fields)))                                          \
    ROW(Tavrin_GetTableFromNetCDFStandardDataConnection, viewfound, Rec, Tavrin,                                       \
        GetTableFromNetCDFStandardDataConnection, HRESULT, (ICIMNetCDFStandardDataConnection*, IUnknown**),           \
        ObjectOutKept, (IUnknown * connection, IUnknown** table),                                                      \
        (table, Check(table, E_POINTER), Check(connection, E_POINTER),                                                 \
         AskElseNull<ICIMNetCDFStandardDataConnection>(connection), OutSlot()))                                        \
    ROW(TavrinURLResourceConverter_GetDataURLFromFile, viewfound, Rec, TavrinURLResourceConverter, GetDataURLFromFile, \
        HRESULT, (const wchar_t*, wchar_t**, WKSPoint*), Pass, (BSTR path, BSTR* url),                                 \
        (path, url, (WKSPoint*)nullptr))                                                                               \
    ROW(Tavrin_GetWorkspaceConnectionFromDataConnection, viewfound, Own, Tavrin,                                       \
        GetWorkspaceConnectionFromDataConnection, HRESULT, (ICIMDataConnection*, wchar_t**), Pass,                    \
        (IUnknown * connection, BSTR* workspace), (Ask<ICIMDataConnection>(connection), workspace))                    \
    ROW(Tavrin_PutWorkspaceConnectionInDataConnection, viewfound, Rec, Tavrin,                                         \
        PutWorkspaceConnectionInDataConnection, HRESULT, (ICIMDataConnection*, const wchar_t*), Pass,                 \
        (IUnknown * connection, BSTR workspace), (Ask<ICIMDataConnection>(connection), workspace))                     \
    ROW(Tavrin_PutWorkspaceFactoryTypeInDataConnection, viewfound, Rec, Tavrin,                                        \
        PutWorkspaceFactoryTypeInDataConnection, HRESULT, (ICIMDataConnection*, const wchar_t*, const wchar_t*),      \
        Pass, (IUnknown * connection, BSTR factory, BSTR kind), (Ask<ICIMDataConnection>(connection), factory, kind))  \
    ROW(Tavrin_PutDatasetNameInDataConnection, viewfound, Rec, Tavrin, PutDatasetNameInDataConnection, HRESULT,        \
        (ICIMDataConnection*, const wchar_t*, SHORT), Pass, (IUnknown * connection, BSTR name, SHORT kind),            \
        (Ask<ICIMDataConnection>(connection), name, kind))                                                             \
    ROW(AnnoUtil_IsVynAnno, viewfound, Rec, AnnoUtil, IsVynAnno, bool, (IUnknown*), FlagOut,                           \
        (IUnknown * featureClass, VARIANT_BOOL* isVyn), (isVyn, featureClass))                                         \
    ROW(AnnoUtil_PrepareQueryFilterForSyncAttributes, viewfound, Rec, AnnoUtil, PrepareQueryFilterForSyncAttributes,   \
        void, (IUnknown*, IUnknown*), Void, (IUnknown * table, IUnknown* filter), (table, filter))                     \
    ROW(ServiceUtilities_GetHostedServerObjectAdmin, cloudlink, Rec, ServiceUtilities, GetHostedServerObjectAdmin,     \
        HRESULT, (IUnknown**), HandoverAlways, (IUnknown * *admin), (admin, TypedOutSlot<IUnknown>()))                 \
    ROW(RepositorySync_GetRepository, viewfound, Own, RepositorySync, GetRepository, HRESULT, (LONG, IUnknown**),      \
        ObjectOutKept, (LONG identifier, IUnknown** repository), (repository, identifier, OutSlot()))                  \
    ROW(RepositorySync_IsMainThread, viewfound, Own, RepositorySync, IsMainThread, bool, (), YesNo, (), ())            \
    ROW(RepositorySync_GetMainCIMThreadID, viewfound, Own, RepositorySync, GetMainThreadId, DWORD, (), ValueOut,        \
        (ULONG * threadId), (threadId))                                                                                \
    ROW(RepositoryUtil_GetArchiveFolderFromRepositoryPath, viewfound, Rec, RepositoryUtil,                             \
        GetArchiveFolderFromRepositoryPath, void, (const wchar_t*, wchar_t**), Void, (BSTR path, BSTR* folder),       \
        (path, folder))                                                                                                \
    ROW(RepositoryUtil_CollectBinaryReferenceCIMPaths, viewfound, Rec, RepositoryUtil, CollectBinaryReferenceCIMPaths, \
        HRESULT, (ICIMRepository*, IArray*, IStringArray**), AnySuccessOk,                                             \
        (IUnknown * repository, IArray* definitions, IStringArray** paths),                                            \
        (AskOr<ICIMRepository>(repository, E_INVALIDARG), definitions, NotNull(paths, E_INVALIDARG)))                  \
    ROW(RepositoryUtil_RunTranslators, viewfound, Rec, RepositoryUtil, RunTranslators, void,                           \
        (IJSONObject*, IPropertySet*), Void, (IJSONObject * json, IPropertySet* properties),                           \
        (NotNull(json, E_INVALIDARG), NotNull(properties, E_INVALIDARG)))                                              \
    ROW(LookupUnitCode, tierwork, Own, , LookupUnitCode, LONG, (ISpatialReference*), ValueOut,                 \
        (ISpatialReference * spatialReference, LONG* units), (units, spatialReference))                                \
    ROW(CreateGpDescribeData, toolrunner, Own, toolrunner, NewGpDescribeData, IGpDescribeData*, (IUnknown*), Algo,     \
        (IUnknown * object, IGpDescribeData** described), ())                                                          \
    ROW(CreateGpEnumList, toolrunner, Own, toolrunner, NewGpEnumList, IGpEnumList*, (IEnumBSTR*), Algo,                \
        (IEnumBSTR * texts, IGpEnumList** list), ())                                                                   \
    ROW(CreateGpEnumObject, toolrunner, Own, toolrunner, NewGpEnumObject, IGpEnumObject*, (), Algo,                    \
        (IGpEnumObject * *list), ())                                                                                   \
    ROW(GeoprocessingUtil_CreateDirectory, toolrunner, Own, GeoprocessingUtil, CreateDirectoryW, HRESULT, (String),    \
        Pass, (BSTR path), (Str(path)))                                                                                \
    ROW(GeoprocessingUtil_CreateGeometryFromDispatch, toolrunner, Rec, GeoprocessingUtil, CreateGeometryFromDispatch,  \
        HRESULT, (LONG, SHORT, SHORT, ISpatialReference*, double, IUnknown*, IUnknown**, SHORT), Pass,                 \
        (LONG geometryType, SHORT hasZ, SHORT hasM, ISpatialReference* spatialReference, double tolerance,             \
         IUnknown* dispatch, IUnknown** geometry, SHORT flags),                                                        \
        (geometryType, hasZ, hasM, spatialReference, tolerance, dispatch, geometry, flags))                            \
    ROW(GeoprocessingUtil_GetDefaultMyToolboxesPath, toolrunner, Rec, GeoprocessingUtil, GetDefaultMyToolboxesPath,    \
        void, (String&), TextOut, (BSTR * path), (path, TextSlot()))                                                   \
    ROW(GeoprocessingUtil_GetGeoprocessingScriptsPath, toolrunner, Rec, GeoprocessingUtil, GetGeoprocessingScriptsPath,\
        void, (String&), TextOut, (BSTR * path), (path, TextSlot()))                                                   \
    ROW(GeoprocessingUtil_GetMyToolboxesPathFromRegistry, toolrunner, Rec, GeoprocessingUtil,                          \
        GetMyToolboxesPathFromRegistry, void, (String&), TextOut, (BSTR * path), (path, TextSlot()))                   \
    ROW(GeoprocessingUtil_GetMyToolboxesPath, toolrunner, Own, GeoprocessingUtil, GetMyToolboxesPathFromRegistry,      \
        void, (String&), TextOut, (BSTR * path), (path, TextSlot()))                                                   \
    ROW(GeoprocessingUtil_StandardizeCatalogPath, toolrunner, Own, GeoprocessingUtil, StandardizeCatalogPath, void,    \
        (String, String&, bool), TextOut, (BSTR path, VARIANT_BOOL absolute, BSTR* standard),                          \
        (standard, Str(path), TextSlot(), Nonzero(absolute)))                                                          \
    ROW(GeoprocessingUtil_GetWorkspaceConnectionInfo, toolrunner, Rec, GeoprocessingUtil, GetWorkspaceConnectionInfo,  \
        HRESULT, (IUnknown*, String&, String&, String&, String&, String&, bool*), Algo,                                \
        (IUnknown * workspace, BSTR* first, BSTR* second, BSTR* third, BSTR* fourth, BSTR* fifth,                      \
         VARIANT_BOOL* flag),                                                                                          \
        ())                                                                                                            \
    ROW(GeoprocessingUtil_GetWorkspaceConnectionInfoEx, toolrunner, Rec, GeoprocessingUtil,                            \
        GetWorkspaceConnectionInfoEx, HRESULT, (IPropertySet*, String&, String&, String&, String&, String&, bool*),    \
        Algo,                                                                                                          \
        (IPropertySet * properties, BSTR* first, BSTR* second, BSTR* third, BSTR* fourth, BSTR* fifth,                 \
         VARIANT_BOOL* flag),                                                                                          \
        ())                                                                                                            \
    ROW(GeoprocessingUtil_IsExpressionDataType, toolrunner, Rec, GeoprocessingUtil, IsExpressionDataType, bool,        \
        (IGPDataType*), YesNo, (IGPDataType * dataType), (dataType))                                                   \
    ROW(GeoprocessingUtil_IsFieldDataType, toolrunner, Own, GeoprocessingUtil, IsFieldDataType, bool, (IGPDataType*),  \
        YesNo, (IGPDataType * dataType), (dataType))                                                                   \
    ROW(GeoprocessingUtil_LocalizeDomain, toolrunner, Rec, GeoprocessingUtil, LocalizeDomain, HRESULT,                 \
        (IUnknown*, IUnknown*, IUnknown**), Pass, (IUnknown * domain, IUnknown* localized, IUnknown** result),         \
        (domain, localized, result))                                                                                   \
    ROW(GeoprocessingUtil_OpenTool, toolrunner, Rec, GeoprocessingUtil, OpenTool, HRESULT,                             \
        (IGeoProcessorImpl*, IArray*, const wchar_t*, IUnknown**), ObjectOut,                                          \
        (IUnknown * geoprocessor, IArray* toolboxes, BSTR name, IUnknown** tool),                                      \
        (tool, Ask<IGeoProcessorImpl>(geoprocessor), toolboxes, name, OutSlot()))                                      \
    ROW(GeoprocessingUtil_SaveMetadataFile, toolrunner, Rec, GeoprocessingUtil, SaveMetadataFile, HRESULT,             \
        (const wchar_t*, IPropertySet*), Pass, (BSTR path, IPropertySet* metadata), (path, metadata))                  \
    ROW(GeoprocessingUtil_UnpackGeoprocessingResult, toolrunner, Own, GeoprocessingUtil, UnpackGeoprocessingResult,    \
        HRESULT, (const wchar_t*, IArray**, IArray**, IArray**), Pass,                                                 \
        (BSTR path, IArray** first, IArray** second, IArray** third), (path, first, second, third))                    \
    ROW(GeoprocessingUtil_IsVisibleTool, toolrunner, Rec, GeoprocessingUtil, IsVisibleTool, bool, (IUnknown*), YesNo,  \
        (IUnknown * tool), (tool))                                                                                     \
    ROW(GeoprocessingUtil_StringFromVariantDate, toolrunner, Rec, GeoprocessingUtil, StringFromVariantDate, String,    \
        (double), TextOut, (double date, BSTR* text), (text, date))                                                    \
    ROW(GPCoreUtils_DecodeFeatureLayer, toolrunner, Rec, GPCoreUtils, DecodeFeatureLayer, HRESULT,                     \
        (IUnknown*, IUnknown*, IUnknown**, IUnknown**), Pass,                                                          \
        (IUnknown * utilities, IUnknown* value, IUnknown** featureClass, IUnknown** fieldInfo),                        \
        (utilities, value, featureClass, fieldInfo))                                                                   \
    ROW(GPCoreUtils_GetSearchCursor, toolrunner, Rec, GPCoreUtils, GetSearchCursor, HRESULT,                           \
        (IUnknown*, IUnknown*, IUnknown*, const wchar_t*, SHORT, ISpatialReference*, IUnknown*, IEnvelope*,            \
         IUnknown**),                                                                                                  \
        Pass,                                                                                                          \
        (IUnknown * utilities, IUnknown* value, IUnknown* featureClass, BSTR where, SHORT recycling,                   \
         ISpatialReference* spatialReference, IUnknown* environments, IEnvelope* extent, IUnknown** cursor),           \
        (utilities, value, featureClass, where, recycling, spatialReference, environments, extent, cursor))            \
    ROW(GPFunctionBase_DeleteOutput, toolrunner, Rec, GPFunctionBase, DeleteOutput, HRESULT,                           \
        (IUnknown*, SHORT, IUnknown*, IUnknown*), Pass,                                                                \
        (IUnknown * element, SHORT kind, IUnknown* utilities, IUnknown* messages),                                     \
        (element, kind, utilities, messages))                                                                          \
    ROW(GPFunctionBase_GetOutputSpatialRef, toolrunner, Own, GPFunctionBase, GetOutputSpatialRef, ISpatialReference*,  \
        (IUnknown*, SHORT*), ObjectResultReleasing,                                                                    \
        (IUnknown * environments, SHORT* kind, ISpatialReference** spatialReference),                                  \
        (spatialReference, environments, kind))                                                                        \
    ROW(GPFunctionBase_IsGeometryValid, toolrunner, Rec, GPFunctionBase, IsGeometryValid, bool, (IUnknown*), YesNo,    \
        (IUnknown * geometry), (geometry))                                                                             \
    ROW(GPFunctionBase_PackGPValue, toolrunner, Rec, GPFunctionBase, PackGPValue, HRESULT, (IUnknown*, IUnknown*),     \
        Pass, (IUnknown * value, IUnknown* packed), (value, packed))                                                   \
    ROW(GPFunctionBase_UnpackGPValue, toolrunner, Own, GPFunctionBase, UnpackGPValue, HRESULT,                         \
        (IUnknown*, IUnknown**, bool*), PassFlagOut, (IUnknown * packed, IUnknown** value, VARIANT_BOOL* flag),        \
        (flag, packed, value, FlagSlot()))                                                                             \
    ROW(RasterUtil_GetAbsolutePath, gridfound, Rec, RasterUtil, GetAbsolutePath, String,                               \
        (const wchar_t*, const wchar_t*), TextOut, (BSTR folder, BSTR path, BSTR* absolute), (absolute, folder, path)) \
    ROW(RasterUtil_GetRasterFunctionsHome, gridfound, Rec, RasterUtil, GetRasterFunctionsHome, String, (), TextOut,    \
        (BSTR * folder), (folder))                                                                                     \
    ROW(SerializeXform, gridfound, Rec, gridfound, SerializeXform, HRESULT,                                            \
        (IStream*, const wchar_t*, IUnknown*, SHORT, const wchar_t*), Pass,                                            \
        (IStream * stream, BSTR name, IUnknown* transform, SHORT flags, BSTR path),                                    \
        (stream, name, transform, flags, path))                                                                        \
    ROW(DeserializeXform, gridfound, Rec, gridfound, DeserializeXform, HRESULT, (IStream*, IUnknown**), Pass,          \
        (IStream * stream, IUnknown** transform), (stream, transform))                                                 \
    ROW(GetTimeStamp, gridfound, Rec, gridfound, GetTimeStamp, HRESULT, (const wchar_t*, SHORT, double*), Pass,        \
        (BSTR path, SHORT kind, double* stamp), (path, kind, stamp))                                                   \
    ROW(InitializeSpatialDomain, gridfound, Rec, gridfound, InitializeSpatialDomain, HRESULT,                          \
        (ISpatialReference*, IEnvelope*), Pass, (ISpatialReference * spatialReference, IEnvelope* extent),             \
        (spatialReference, extent))                                                                                    \
    ROW(RasterUtil_LoadErrorString, gridfound, Rec, RasterUtil, LoadErrorString, String, (LONG, bool), TextOut,        \
        (LONG code, BSTR* text), (text, code, false))                                                                  \
    ROW(RasterUtil_LoadString, gridfound, Rec, RasterUtil, LoadStringW, String, (UINT), TextOut,                       \
        (UINT identifier, BSTR* text), (text, identifier))                                                             \
    ROW(ConvertUnits, oxbase, Own, , ConvertUnits, double, (double, kavoUnits, kavoUnits), ValueOut,             \
        (double value, LONG from, LONG to, double* converted), (converted, value, from, to))                           \
    ROW(ConvertArea, oxbase, Own, , ConvertArea, double, (double, kavoAreaUnits, kavoAreaUnits), ValueOut,       \
        (double value, LONG from, LONG to, double* converted), (converted, value, from, to))                           \
    ROW(FileExists, oxbase, Own, , FileExists, int, (const wchar_t*), ExactlyOne, (BSTR path), (path))           \
    ROW(KAVOSxS_GetCurrentInstallDir, oxbase, Own, KAVOSxS, GetCurrentInstallDir, std::wstring, (), TextOut,           \
        (BSTR * folder), (folder))                                                                                     \
    ROW(KAVOSxS_GetCurrentInstallation, oxbase, Own, KAVOSxS, GetCurrentInstallation, KAVOSxS::Installation, (), Algo, \
        (BSTR * name, BSTR* version, BSTR* folder), ())                                                                \
    ROW(KAVOSxS_GetSPBuildInformation, oxbase, Rec, KAVOSxS, GetSPBuildInformation, bool,                              \
        (int*, int*, std::wstring*), Algo, (int* servicePack, int* build, BSTR* text), ())                             \
    ROW(KAVOSxS_GetCurrentBuildInformation, oxbase, Rec, KAVOSxS, GetCurrentBuildInformation, bool,                    \
        (int*, float*, int*), YesNo, (int* build, float* version, int* servicePack), (build, version, servicePack))    \
    ROW(KAVOSxS_GetCurrentInstallResourcesDir, oxbase, Rec, KAVOSxS, GetCurrentInstallResourcesDir, std::wstring, (),  \
        Algo, (BSTR * folder), ())                                                                                     \
    ROW(AttributeRuleUtil_GetRequiredFieldsForAttributeRules, storefound, Rec, AttributeRuleUtil,                      \
        GetRequiredFieldsForAttributeRules, HRESULT, (IUnknown*, IStringArray**), Pass,                                \
        (IUnknown * table, IStringArray** fields), (table, fields))                                                    \
    ROW(Reserved1, none, None, none, none, void, (), Reserved, (), ())                                                 \
    ROW(Reserved2, none, None, none, none, void, (), Reserved, (), ())                                                 \
    ROW(Reserved3, none, None, none, none, void, (), Reserved, (), ())                                                 \
    ROW(GPServerUtil_GetRudServerConnectionName, cloudlink, Own, GPServerUtil, GetRudServerConnectionName, HRESULT,   \
        (const wchar_t*, IUnknown**), Pass, (BSTR path, IUnknown** connectionName), (path, connectionName))            \
    ROW(GPServerUtil_GetServerEnvironment, toolrunner, Rec, GPServerUtil, GetServerEnvironment, HRESULT, (IUnknown**), \
        Pass, (IUnknown * *environment), (environment))                                                                \
    ROW(GPServerUtil_GetSRFromRecordSet, toolrunner, Rec, GPServerUtil, GetSRFromRecordSet, HRESULT,                   \
        (IUnknown*, ISpatialReference**), Pass, (IUnknown * recordSet, ISpatialReference** spatialReference),          \
        (recordSet, spatialReference))                                                                                 \
    ROW(GPServerUtil_ContainsGPKeyValueType, toolrunner, Rec, GPServerUtil, ContainsGPKeyValueType, bool,              \
        (IGPDataType*), TrueOrFail, (IGPDataType * dataType), (dataType))                                              \
    ROW(RepositorySync_ExecuteAll, viewfound, Own, RepositorySync, InternalExecuteAll, HRESULT, (), Algo,              \
        (BYTE * callback, BYTE* context), ())                                                                          \
    ROW(RepositorySync_ExecuteMain, viewfound, Own, RepositorySync, InternalExecuteMain, HRESULT, (), Algo,            \
        (BYTE * callback, BYTE* context), ())                                                                          \
    ROW(Tavrin_ApplySymbolColor, viewfound, Rec, Tavrin, ApplySymbolColor, void,                                       \
        (ICIMSymbol*, ICIMColor*, bool, bool, bool), Void,                                                             \
        (IUnknown * symbol, IUnknown* color, VARIANT_BOOL fill, VARIANT_BOOL outline, VARIANT_BOOL keepAlpha),         \
        (AskElseNull<ICIMSymbol>(symbol), AskElseNull<ICIMColor>(color), Nonzero(fill), Nonzero(outline),              \
         Nonzero(keepAlpha)))                                                                                          \
    ROW(Tavrin_ApplySymbolRotation, viewfound, Rec, Tavrin, ApplySymbolRotation, void, (ICIMSymbol*, double), Void,    \
        (IUnknown * symbol, double rotation), (AskElseNull<ICIMSymbol>(symbol), rotation))                             \
    ROW(Tavrin_ApplySymbolSize, viewfound, Rec, Tavrin, ApplySymbolSize, void, (ICIMSymbol*, double, bool), Void,      \
        (IUnknown * symbol, double size, VARIANT_BOOL scaled), (AskElseNull<ICIMSymbol>(symbol), size, Nonzero(scaled)))\
    ROW(Tavrin_ApplyStrokeSize, viewfound, Rec, Tavrin, ApplyStrokeSize, void, (ICIMSymbol*, double), Void,            \
        (IUnknown * symbol, double size), (AskElseNull<ICIMSymbol>(symbol), size))                                     \
    ROW(Tavrin_ConvertCIMColor2ColorSpaceType, viewfound, Rec, Tavrin, ConvertCIMColor2ColorSpaceType, void,           \
        (LONG, ICIMColor*, IUnknown**, const wchar_t*, const wchar_t*), Void,                                          \
        (LONG colorSpace, IUnknown* color, IUnknown** converted),                                                      \
        (colorSpace, AskElseNull<ICIMColor>(color), converted, (const wchar_t*)nullptr, (const wchar_t*)nullptr))      \
    ROW(Tavrin_CreateRGBColor, viewfound, Rec, Tavrin, CreateRGBColor, IUnknown*, (double, double, double, double),    \
        ObjectResult, (double red, double green, double blue, double alpha, IUnknown** color),                         \
        (color, red, green, blue, alpha))                                                                              \
    ROW(Tavrin_GetSymbolColor, viewfound, Rec, Tavrin, GetSymbolColor, IUnknown*, (ICIMSymbol*, bool, bool, bool, bool),\
        ObjectResultReleasing,                                                                                         \
        (IUnknown * symbol, VARIANT_BOOL fill, VARIANT_BOOL outline, VARIANT_BOOL first, IUnknown** color),            \
        (color, AskElseNull<ICIMSymbol>(symbol), Nonzero(fill), Nonzero(outline), Nonzero(first), false))              \
    ROW(Tavrin_GetSymbolSize, viewfound, Rec, Tavrin, GetSymbolSize, double, (ICIMSymbol*, bool), ValueOut,            \
        (IUnknown * symbol, double* size), (size, AskElseNull<ICIMSymbol>(symbol), false))                             \
    ROW(Tavrin_GetSymbolRotation, viewfound, Rec, Tavrin, GetSymbolRotation, double, (ICIMSymbol*), ValueOut,          \
        (IUnknown * symbol, double* rotation), (rotation, AskElseNull<ICIMSymbol>(symbol)))                            \
    ROW(Tavrin_GetStrokeSize, viewfound, Rec, Tavrin, GetStrokeSize, double, (ICIMSymbol*), ValueOut,                  \
        (IUnknown * symbol, double* size), (size, AskElseNull<ICIMSymbol>(symbol)))                                    \
    ROW(Tavrin_BuildWorkspaceConnectionForDisplay, viewfound, Rec, Tavrin, BuildWorkspaceConnectionForDisplay, HRESULT,\
        (ICIMDataConnection*, wchar_t**, SHORT), Pass, (IUnknown * connection, BSTR* text, SHORT kind),                \
        (Ask<ICIMDataConnection>(connection), text, kind))                                                             \
    ROW(Tavrin_GetWorkspaceFactoryTypeFromDataConnection, viewfound, Own, Tavrin,                                      \
        GetWorkspaceFactoryTypeFromDataConnection, HRESULT, (ICIMDataConnection*, wchar_t**, wchar_t**), Pass,        \
        (IUnknown * connection, BSTR* factory, BSTR* kind), (Ask<ICIMDataConnection>(connection), factory, kind))      \
    ROW(Tavrin_GetParentDatasetNameFromDataConnection, viewfound, Own, Tavrin, GetParentDatasetNameFromDataConnection, \
        HRESULT, (ICIMDataConnection*, wchar_t**), Pass, (IUnknown * connection, BSTR* name),                          \
        (Ask<ICIMDataConnection>(connection), name))                                                                   \
    ROW(Tavrin_GetInternalNumberFormat, viewfound, Rec, Tavrin, GetInternalNumberFormat, HRESULT,                      \
        (ICIMNumberFormat*, IUnknown**), HandoverOrFail, (IUnknown * format, IUnknown** numberFormat),                 \
        (numberFormat, Ask<ICIMNumberFormat>(format), TypedOutSlot<IUnknown>()))                                       \
    ROW(PrintServiceUtil_CleanupMemoryWorkspaces, viewfound, Rec, PrintServiceUtil, CleanupMemoryWorkspaces, void, (), \
        Void, (), ())                                                                                                  \
    ROW(PrintServiceUtil_SetupThreadLocalServerEnvironment, viewfound, Rec, PrintServiceUtil,                          \
        SetupThreadLocalServerEnvironment, void, (IPropertySet*), Void, (IPropertySet * properties), (properties))     \
    ROW(PrintServiceUtil_GetPrintServiceTempPath, viewfound, Rec, PrintServiceUtil, GetPrintServiceTempPath, void,     \
        (wchar_t**), Void, (BSTR * path), (path))                                                                      \
    ROW(LayerUtil_GetByReferenceSublayers, viewfound, Rec, LayerUtil, GetByReferenceSublayers, IStringArray*,          \
        (ICIMLayerDefinition*), ObjectResult, (IUnknown * layer, IStringArray** names),                                \
        (names, AskElseNull<ICIMLayerDefinition>(layer)))                                                              \
    ROW(LayerUtil_FlattenCIMSubLayers, viewfound, Own, LayerUtil, Flatten, std::vector<ComPtr<IUnknown>>,              \
        (IArrayOfCIMSubLayerBase*), Algo, (IUnknown * sublayers, IArray* flattened), ())                               \
    ROW(LayerUtil_FlattenMELayers, viewfound, Own, LayerUtil, Flatten, std::vector<ComPtr<IUnknown>>, (IMELayer*),     \
        Algo, (IUnknown * layer, IArray* flattened), ())                                                               \
    ROW(LayerUtil_FindOwningMap, viewfound, Rec, LayerUtil, FindOwningMap, ICIMMapDefinition*,                         \
        (const wchar_t*, ICIMRepository*, bool), ObjectResult,                                                         \
        (BSTR path, IUnknown* repository, ICIMMapDefinition** map),                                                    \
        (map, Check(map, E_INVALIDARG), path, AskOr<ICIMRepository>(repository, E_INVALIDARG), true))                  \
    ROW(LayerUtil_ForEachCIMStandaloneTable, viewfound, Own, LayerUtil, ForEachStandaloneTable, void,                  \
        (ICIMStandaloneTableContainer*, StaticLibsTableCallback, void*), Void,                                         \
        (IUnknown * container, StaticLibsTableCallback callback, void* argument),                                      \
        (AskElseNull<ICIMStandaloneTableContainer>(container), NotNull(callback, E_POINTER), argument))                \
    ROW(LayerUtil_ForEachMEStandaloneTable, viewfound, Own, LayerUtil, ForEachStandaloneTable, void,                   \
        (IMEStandaloneTableContainer*, StaticLibsTableCallback, void*), Void,                                          \
        (IUnknown * container, StaticLibsTableCallback callback, void* argument),                                      \
        (AskElseNull<IMEStandaloneTableContainer>(container), NotNull(callback, E_POINTER), argument))                 \
    ROW(FeatureLayerUtil_CreateFeatureRenderer, viewfound, Rec, FeatureLayerUtil, CreateFeatureRenderer, IUnknown*,    \
        (IUnknown*, IPropertySet*, ICIMMap*, ICIMLayerDefinition*, SHORT, LONG, LONG, LONG, double, IUnknown*, LONG),  \
        ObjectResult,                                                                                                  \
        (IUnknown * featureClass, IPropertySet* properties, IUnknown* map, IUnknown* layer, SHORT kind,                \
         LONG basemap, LONG mapType, LONG sceneLayerType, double scale, IUnknown* time, LONG timeRelation,             \
         IUnknown** renderer),                                                                                         \
        (renderer, featureClass, properties, AskElseNull<ICIMMap>(map), AskElseNull<ICIMLayerDefinition>(layer), kind, \
         basemap, mapType, sceneLayerType, scale, time, timeRelation))                                                 \
    ROW(LayerUtil_GetSceneLayerType, viewfound, Rec, LayerUtil, GetSceneLayerType, LONG, (IMELayer*), ValueOut,        \
        (IUnknown * layer, LONG* type), (type, AskElseNull<IMELayer>(layer)))                                          \
    ROW(LayerUtil_GetLayerElevationType, viewfound, Rec, LayerUtil, GetLayerElevationType, LONG, (IMELayer*, IMEMap*), \
        ValueOut, (IUnknown * layer, IUnknown* map, LONG* type),                                                       \
        (type, AskElseNull<IMELayer>(layer), AskElseNull<IMEMap>(map)))                                                \
    ROW(GPFunctionBase_GetAOI, toolrunner, Rec, GPFunctionBase, GetAOI, IEnvelope*, (IUnknown*, ISpatialReference*),   \
        Algo, (IUnknown * environments, ISpatialReference* spatialReference, IEnvelope** extent), ())                  \
    ROW(GPFunctionBase_GetAOIType, toolrunner, Rec, GPFunctionBase, GetAOIType, LONG, (IUnknown*), ValueOut,           \
        (IUnknown * environments, LONG* type), (type, environments))                                                   \
    ROW(GPFunctionBase_GetParallelProcessingFactor, toolrunner, Rec, GPFunctionBase, GetParallelProcessingFactor,      \
        double, (IUnknown*), ValueOut, (IUnknown * environments, double* factor), (factor, environments))              \
    ROW(GPFunctionBase_GetStringEnv, toolrunner, Rec, GPFunctionBase, GetStringEnv, String,                            \
        (IUnknown*, const wchar_t*), TextOut, (IUnknown * environments, BSTR name, BSTR* value),                       \
        (value, environments, name))                                                                                   \
    ROW(GPFunctionBase_GetCONFIGKeyword, toolrunner, Rec, GPFunctionBase, GetCONFIGKeyword, String, (IUnknown*),       \
        TextOut, (IUnknown * environments, BSTR* keyword), (keyword, environments))                                    \
    ROW(GPFunctionBase_GetOverwriteOutputs, toolrunner, Rec, GPFunctionBase, GetOverwriteOutputs, SHORT, (IUnknown*),  \
        ValueOut, (IUnknown * environments, SHORT* overwrite), (overwrite, environments))                              \
    ROW(GetTableSearchCursor, toolrunner, Rec, toolrunner, GetTableSearchCursor, HRESULT,                              \
        (IUnknown*, IUnknown*, IUnknown*, SHORT, IUnknown**), Pass,                                                    \
        (IUnknown * table, IUnknown* filter, IUnknown* selection, SHORT recycling, IUnknown** cursor),                 \
        (table, filter, selection, recycling, cursor))                                                                 \
    ROW(GetStepProgressor, toolrunner, Rec, toolrunner, GetStepProgressor, HRESULT, (IUnknown*, LONG, IUnknown**),     \
        Pass, (IUnknown * cancel, LONG steps, IUnknown** progressor), (cancel, steps, progressor))                     \
    ROW(CloudlinkXI_GetHostedServer, cloudlink, Rec, CloudlinkXI, GetHostedServer, bool,                               \
        (const wchar_t*, const wchar_t*, void*, LONG*, IUnknown**), YesNo,                                             \
        (BSTR portal, BSTR kind, void* window, LONG* status, IUnknown** connectionName),                               \
        (portal, kind, window, status, connectionName))                                                                \
    ROW(RasterErrorMessage, gridfound, Rec, gridfound, RasterErrorMessage, HRESULT, (LONG, wchar_t**), Pass,           \
        (LONG code, BSTR* message), (code, message))                                                                   \
    ROW(ForwardToOnDemandHelper, none, None, none, none, void, (), Algo, (IUnknown * argument, IUnknown** result), ())\
    ROW(ChartsUtil_GetFieldAliases, viewfound, Rec, ChartsUtil, GetFieldAliases, HRESULT,                              \
        (IUnknown*, IStringArray*, IStringArray**), Pass,                                                              \
        (IUnknown * dataset, IStringArray* fields, IStringArray** aliases), (dataset, fields, aliases))                \
    ROW(UpdateQueryFilterByAOI, toolrunner, Rec, toolrunner, UpdateQueryFilterByAOI, HRESULT,                          \
        (IUnknown*, IUnknown*, IUnknown*, IUnknown**), Pass,                                                           \
        (IUnknown * featureClass, IUnknown* filter, IUnknown* environments, IUnknown** updated),                       \
        (featureClass, filter, environments, updated))                                                                 \
    ROW(Tavrin_CombineWhereClause, viewfound, Rec, Tavrin, CombineWhereClause, void,                                   \
        (const wchar_t*, const wchar_t*, wchar_t**), Void, (BSTR first, BSTR second, BSTR* combined),                  \
        (first, second, combined))                                                                                     \
    ROW(RasterUtil_IsNetCDF, gridfound, Own, RasterUtil, IsNetCDF, int, (const wchar_t*), ExactlyOne, (BSTR path),     \
        (NotNull(path, E_INVALIDARG)))                                                                                 \
    ROW(RasterUtil_StringToTimeUnits, gridfound, Rec, RasterUtil, StringToTimeUnits, LONG, (const wchar_t*), ValueOut, \
        (BSTR text, LONG* units), (units, NotNull(text, E_INVALIDARG)))                                                \
    ROW(RasterUtil_LoadRasterFunction, gridfound, Rec, RasterUtil, LoadRasterFunction, HRESULT,                        \
        (const wchar_t*, IUnknown**, IUnknown**), Pass, (BSTR path, IUnknown** function, IUnknown** arguments),        \
        (Check(function, E_POINTER), Check(arguments, E_POINTER), NotNull(path, E_INVALIDARG), function, arguments))   \
    ROW(CreateMultidimensionalDataset, gridfound, Rec, gridfound, CreateMultidimensionalDataset, HRESULT,              \
        (const wchar_t*, IStringArray*, IPropertySet*, IUnknown**), Pass,                                              \
        (BSTR path, IStringArray* variables, IPropertySet* properties, IUnknown** dataset),                            \
        (Check(dataset, E_POINTER), NotNull(path, E_INVALIDARG), variables, properties, dataset))                      \
    ROW(StringToDimensionValue, gridfound, Rec, gridfound, StringToDimensionValue, HRESULT,                            \
        (const wchar_t*, const wchar_t*, double&), Pass, (BSTR text, BSTR dimension, double* value),                   \
        (text, dimension, Deref(value)))                                                                               \
    ROW(TimeToString, gridfound, Rec, gridfound, TimeToString, String, (double), TextOut, (double time, BSTR* text),   \
        (text, time))                                                                                                  \
    ROW(GPCoreUtils_ConvertRasterDatasetToRasterDataset, toolrunner, Rec, GPCoreUtils,                                 \
        ConvertRasterDatasetToRasterDataset, HRESULT,                                                                  \
        (IUnknown*, const wchar_t*, IUnknown*, IUnknown*, const wchar_t*, IUnknown**, LONG, const wchar_t*,            \
         const wchar_t*, IGenerateRasterHelper*, IUnknown*, IUnknown*, const wchar_t*),                                \
        Pass,                                                                                                          \
        (IUnknown * utilities, BSTR name, IUnknown* raster, IUnknown* environments, BSTR format,                       \
         IUnknown** dataset, LONG kind, BSTR keyword, BSTR compression, IUnknown* helper, IUnknown* messages,           \
         IUnknown* cancel),                                                                                            \
        (utilities, name, raster, environments, format, dataset, kind, keyword, compression,                           \
         AskElseNull<IGenerateRasterHelper>(helper), messages, cancel, (const wchar_t*)nullptr))                       \
    ROW(StringToTime, gridfound, Rec, gridfound, StringToTime, HRESULT, (const wchar_t*, IUnknown**), Pass,            \
        (BSTR text, IUnknown** time), (text, time))                                                                    \
    ROW(RasterUtil_GetTimeConversionFactor, gridfound, Rec, RasterUtil, GetTimeConversionFactor, HRESULT,              \
        (const wchar_t*, const wchar_t*, double*), Pass, (BSTR from, BSTR to, double* factor), (from, to, factor))     \
    ROW(RasterUtil_IsImageServiceURL, gridfound, Own, RasterUtil, IsImageServiceURL, int, (const wchar_t*),           \
        AnswerStatus, (BSTR url), (url))                                                                               \
    ROW(CameraUtil_QueryGPSLocation, gridfound, Rec, CameraUtil, QueryGPSLocation, HRESULT,                            \
        (IUnknown*, double&, double&, double&, bool*, bool*, bool*), Algo,                                             \
        (IUnknown * dataset, double* x, double* y, double* z, VARIANT_BOOL* hasX, VARIANT_BOOL* hasY,                  \
         VARIANT_BOOL* hasZ),                                                                                          \
        ())                                                                                                            \
    ROW(CameraUtil_QueryEXIFMetadata, gridfound, Rec, CameraUtil, QueryEXIFMetadata, HRESULT,                          \
        (IUnknown*, IPropertySet**), Pass, (IUnknown * dataset, IPropertySet** metadata), (dataset, metadata))         \
    ROW(ViewerSync_FullResumeOpenBracket, viewfound, Rec, ViewerSync, FullResumeOpenBracket, HRESULT, (), Pass, (), ())\
    ROW(ViewerSync_FullResumeCloseBracket, viewfound, Rec, ViewerSync, FullResumeCloseBracket, HRESULT, (), Pass, (),  \
        ())                                                                                                            \
    ROW(PrintServiceUtil_ConvertWebMapToTerrixProject, viewfound, Own, PrintServiceUtil, ConvertWebMapToTerrixProject, \
        HRESULT,                                                                                                       \
        (const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, ConvertWebMapResult*), Algo,  \
        (BSTR webMap, BSTR templatePath, BSTR projectPath, BSTR format, BSTR options,                                  \
         StaticLibsWebMapResult* result),                                                                              \
        ())                                                                                                            \
    ROW(PrintServiceUtil_DownloadPortalItemIfNecessary, viewfound, Own, PrintServiceUtil,                              \
        DownloadPortalItemIfNecessary, HRESULT, (const wchar_t*, wchar_t**, ConvertWebMapResult*), Algo,               \
        (BSTR item, BSTR* path, StaticLibsWebMapResult* result), ())                                                   \
    ROW(GPServerUtil2_GetRecordSetFromURLJSON, toolrunner, Rec, GPServerUtil2, GetRecordSetFromURLJSON, HRESULT,       \
        (IJSONObject*, ComPtr<IGPRecordSet2>&), Algo, (IJSONObject * json, IUnknown** recordSet), ())                  \
    ROW(GPCoreUtils_GetSelectionSet, toolrunner, Rec, GPCoreUtils, GetSelectionSet, HRESULT,                           \
        (IUnknown*, IUnknown*, IUnknown*, IUnknown**), Pass,                                                           \
        (IUnknown * utilities, IUnknown* value, IUnknown* table, IUnknown** selection),                                \
        (utilities, value, table, selection))                                                                          \
    ROW(RasterUtil_IsCRF, gridfound, Own, RasterUtil, IsCRF, bool, (const wchar_t*), YesNo, (BSTR path),               \
        (NotNull(path, E_INVALIDARG)))                                                                                 \
    ROW(GPCoreUtils_DeriveRasterFormat, toolrunner, Rec, GPCoreUtils, DeriveRasterFormat, HRESULT,                     \
        (const wchar_t*, wchar_t**), Pass, (BSTR path, BSTR* format), (path, format))                                  \
    ROW(Tavrin_GetReportDataSourceInfo, viewfound, Own, Tavrin, GetReportDataSourceInfo,                               \
        StaticLibsDatasetAndTable, (ICIMRepository*, ICIMReportDataSource*), Algo,                                     \
        (IUnknown * repository, IUnknown* source, IUnknown** dataset, IUnknown** table), ())                           \
    ROW(RasterUtil_ConstructRecordSetFromJSON, gridfound, Rec, RasterUtil, ConstructRecordSetFromJSON, HRESULT,        \
        (const wchar_t*, IUnknown**), Pass, (BSTR json, IUnknown** recordSet), (json, recordSet))                      \
    ROW(QueryDatasetPaths, gridfound, Rec, gridfound, QueryDatasetPaths, HRESULT, (IUnknown*, IStringArray*, LONG),    \
        Pass, (IUnknown * dataset, IStringArray* paths, LONG kind), (dataset, paths, kind))                            \
    ROW(RasterUtil_RemoveGeodataXform, gridfound, Rec, RasterUtil, RemoveGeodataXform, HRESULT,                        \
        (IUnknown*, IUnknown**), Pass, (IUnknown * raster, IUnknown** transform), (raster, transform))                 \
    ROW(RadarUtil_RemoveGeodataXform, echowork, Rec, RadarUtil, RemoveGeodataXform, HRESULT,                          \
        (IUnknown*, ISpatialReference*, IUnknown**, IUnknown**), Pass,                                                 \
        (IUnknown * raster, ISpatialReference* spatialReference, IUnknown** transform, IUnknown** result),             \
        (raster, spatialReference, transform, result))                                                                 \
    ROW(JSONDeserializerPlotwerk_CreateCIMObjectFromJSON, viewfound, Own, JSONDeserializerPlotwerk,                    \
        CreateCIMObjectFromJSON, IUnknown*, (IJSONObject*), Algo, (IJSONObject * json, IUnknown** object), ())         \
    ROW(PortalHelper_GetServerToken, cloudlink, Rec, PortalHelper, GetServerToken, HRESULT,                            \
        (IRESTParameters*, wchar_t**, wchar_t**), Pass, (IUnknown * parameters, BSTR* token, BSTR* server),            \
        (AskElseNull<IRESTParameters>(parameters), token, server))                                                     \
    ROW(PortalHelper_GetPrivateOwningSystemUrl, cloudlink, Rec, PortalHelper, GetPrivateOwningSystemUrl, HRESULT,      \
        (wchar_t**), Pass, (BSTR * url), (url))                                                                        \
    ROW(DatumTransformUtil_Needs3DTransformAndNoneCompatible, viewfound, Rec, DatumTransformUtil,                      \
        Needs3DTransformAndNoneCompatible, bool,                                                                       \
        (ISpatialReference*, ISpatialReference*, IArrayOfCompositeHVDatumTransformation*), AnswerStatus,               \
        (ISpatialReference * from, ISpatialReference* to, IUnknown* transformations),                                  \
        (from, to, AskElseNull<IArrayOfCompositeHVDatumTransformation>(transformations)))                              \
    ROW(GeodesyUtil_FindGeoTransform, viewfound, Rec, GeodesyUtil, FindGeoTransform, IUnknown*,                        \
        (IArrayOfCIMDatumTransform*, ISpatialReference*, ISpatialReference*, LONG&), Algo,                             \
        (IUnknown * transforms, ISpatialReference* from, ISpatialReference* to, LONG* direction,                       \
         IUnknown** transformation),                                                                                   \
        ())                                                                                                            \
    ROW(ChartsUtil_ApplyTheme, viewfound, Rec, ChartsUtil, ApplyTheme, HRESULT, (const wchar_t*, ICIMChart*), Pass,    \
        (BSTR theme, IUnknown* chart), (theme, Ask<ICIMChart>(chart)))                                                 \
    ROW(ChartsUtil_ApplyThemeFromPath, viewfound, Rec, ChartsUtil, ApplyThemeFromPath, HRESULT,                        \
        (const wchar_t*, ICIMChart*), Pass, (BSTR path, IUnknown* chart), (path, Ask<ICIMChart>(chart)))               \
    ROW(RasterUtil_GetCloudStorage, gridfound, Rec, RasterUtil, GetCloudStorage, HRESULT,                              \
        (const wchar_t*, IUnknown**, wchar_t**, wchar_t**), Algo,                                                      \
        (BSTR path, IUnknown** storage, BSTR* container, BSTR* folder), ())                                            \
    ROW(GraphicUtil_SetGeometry, viewfound, Rec, GraphicUtil, SetGeometry, void, (ICIMGraphic*, IUnknown*), Void,      \
        (IUnknown * graphic, IUnknown* geometry),                                                                      \
        (AskOr<ICIMGraphic>(graphic, E_INVALIDARG), NotNull(geometry, E_INVALIDARG)))                                  \
    ROW(RasterUtil_IsCloudStorage, gridfound, Own, RasterUtil, IsCloudStorage, bool, (const wchar_t*), YesNo,         \
        (BSTR path), (NotNull(path, E_INVALIDARG)))                                                                    \
    ROW(IsDatasetURL, gridfound, Own, gridfound, IsDatasetURL, int, (wchar_t*), NonzeroOk, (BSTR url),                 \
        (NotNull(url, E_INVALIDARG)))                                                                                  \
    ROW(RasterUtil_IsScientificRasterDatasetFast, gridfound, Rec, RasterUtil, IsScientificRasterDatasetFast, bool,     \
        (const wchar_t*), YesNo, (BSTR path), (NotNull(path, E_INVALIDARG)))                                           \
    ROW(RasterUtil_ValidateCloudConnection, gridfound, Rec, RasterUtil, ValidateCloudConnection, bool,                 \
        (IRasterCloudStorage*, const wchar_t*, bool, bool, bool, bool, bool, IStringArray**), YesNo,                   \
        (IUnknown * storage, BSTR path, VARIANT_BOOL read, VARIANT_BOOL write, VARIANT_BOOL list,                      \
         VARIANT_BOOL remove, VARIANT_BOOL quick, IStringArray** messages),                                            \
        (Ask<IRasterCloudStorage>(storage), path, OnlyTrue(read), OnlyTrue(write), OnlyTrue(list), OnlyTrue(remove),   \
         OnlyTrue(quick), NotNull(messages, E_POINTER)))                                                               \
    ROW(Convert, gridfound, Rec, gridfound, Convert, HRESULT, (IUnknown*, IUnknown*, LONG), Pass,                      \
        (IUnknown * from, IUnknown* to, LONG kind),                                                                    \
        (NotNull(from, E_INVALIDARG), NotNull(to, E_INVALIDARG), kind))                                                \
    ROW(ServiceUtilities_GetHostedServerURLBehindPortal, cloudlink, Rec, ServiceUtilities,                             \
        GetHostedServerURLBehindPortal, HRESULT, (const wchar_t*, const wchar_t*, wchar_t**, wchar_t**), Pass,        \
        (BSTR portal, BSTR kind, BSTR* url, BSTR* server), (portal, kind, url, server))                                \
    ROW(ServiceUtilities_GetInvalidCharsInName, cloudlink, Rec, ServiceUtilities, GetInvalidCharsInName, String,       \
        (String&, ULONG, wchar_t), TextOutIfAny, (BSTR name, ULONG kind, BSTR* invalid),                               \
        (invalid, Str(name), kind, L'\0'))                                                                             \
    ROW(ServiceUtilities_GetSharingInfoFileNameFromDraftFileName, cloudlink, Rec, ServiceUtilities,                    \
        GetSharingInfoFileNameFromDraftFileName, bool, (const wchar_t*, String&), TextOutOnTrue,                       \
        (BSTR draft, BSTR* sharingInfo), (sharingInfo, draft, TextSlot()))                                             \
    ROW(ServiceUtilities_IsValidItemID, cloudlink, Rec, ServiceUtilities, IsValidItemID, bool, (const wchar_t*),       \
        FlagOut, (BSTR item, VARIANT_BOOL* valid), (valid, item))                                                      \
    ROW(ServiceUtilities_IsWebItemIDExisted, cloudlink, Rec, ServiceUtilities, IsWebItemIDExisted, bool,               \
        (const wchar_t*, const wchar_t*, const wchar_t*), FlagOut,                                                     \
        (BSTR portal, BSTR item, BSTR kind, VARIANT_BOOL* exists), (exists, portal, item, kind))                       \
    ROW(ServiceUtilities_LargerThanVersion, cloudlink, Rec, ServiceUtilities, LargerThanVersion, bool,                 \
        (const wchar_t*, const wchar_t*), FlagOut, (BSTR version, BSTR than, VARIANT_BOOL* larger),                    \
        (larger, version, than))                                                                                       \
    ROW(AnalyzerHelper_Is3DObjectLayer, viewfound, Rec, AnalyzerHelper, Is3DObjectLayer, bool, (IMELayer*, LONG*),     \
        Algo, (IUnknown * layer, LONG* kind, VARIANT_BOOL* is3D), ())                                                  \
    ROW(AnalyzerHelper_IsBuildingLayer, viewfound, Rec, AnalyzerHelper, IsBuildingLayer, bool,                         \
        (IMEMap*, IMELayer*, wchar_t**), Algo, (IUnknown * map, IUnknown* layer, BSTR* name, VARIANT_BOOL* isBuilding),\
        ())                                                                                                            \
    ROW(NotebookServerUtils_InitNotebook, oxbase, Rec, NotebookServerUtils, InitNotebook, bool, (std::wstring),        \
        TrueOrFail, (BSTR text), (UpToNul(text, E_FAIL)))                                                              \
    ROW(RasterUtil_SaveRasterFunction, gridfound, Rec, RasterUtil, SaveRasterFunction, HRESULT,                        \
        (IUnknown*, const wchar_t*, const wchar_t*), Pass, (IUnknown * function, BSTR path, BSTR name),                \
        (Check(path, E_INVALIDARG), Check(name, E_INVALIDARG), NotNull(function, E_POINTER), path, name))              \
    ROW(ForwardPointerPair, none, None, none, none, void, (), Algo, (void* first, void* second), ())                  \
    ROW(RasterUtil_GetMensurationCapabilities, gridfound, Rec, RasterUtil, GetMensurationCapabilities, HRESULT,        \
        (IUnknown*, IStringArray**), Pass, (IUnknown * dataset, IStringArray** capabilities),                          \
        (NotNull(dataset, E_INVALIDARG), NotNull(capabilities, E_POINTER)))                                            \
    ROW(RasterUtil_CreateSTACJSON, gridfound, Rec, RasterUtil, CreateSTACJSON, HRESULT, (IUnknown*, wchar_t**), Pass,  \
        (IUnknown * dataset, BSTR* json), (NotNull(dataset, E_INVALIDARG), json))                                      \
    ROW(RasterUtil_QueryDataSRS, gridfound, Rec, RasterUtil, QueryDataSRS, HRESULT,                                    \
        (const wchar_t*, const wchar_t*, ISpatialReference**), Pass,                                                   \
        (BSTR path, BSTR variable, ISpatialReference** spatialReference),                                              \
        (NotNull(path, E_INVALIDARG), NotNull(variable, E_INVALIDARG), NotNull(spatialReference, E_POINTER)))          \
    ROW(RasterUtil_CreateSTACConnectionFile, gridfound, Rec, RasterUtil, CreateSTACConnectionFile, HRESULT,            \
        (const wchar_t*, const wchar_t*, IStringArray*, const wchar_t*, IPropertySet*, IPropertySet*), Pass,           \
        (BSTR path, BSTR name, IStringArray* items, BSTR credentials, IPropertySet* properties,                        \
         IPropertySet* options),                                                                                       \
        (NotNull(path, E_INVALIDARG), NotNull(name, E_INVALIDARG), items, credentials, properties, options))
