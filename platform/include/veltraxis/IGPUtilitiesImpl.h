// The utilities object's internal face, used by the engine, the sibling
// libraries and this library's own classes.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"

// Fixes the layout of the object's internal face, through which library code reaches map members,
// repositories, layer definitions, tool checks and the object's settings. The list is data for the
// preprocessor, and VELTRAXIS_FACE below turns it into the type IGPUtilitiesImpl. Many slots work
// in groups: one call hands out lists, flags or an index that a later call takes back, and the put
// and get slots expose settings that live in the object between calls. Callers and the object must
// be built against the same list, because a call is bound to a slot position and not to a name.
#define VELTRAXIS_IGPUTILITIESIMPL_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, CollectMatchingCIMDefs, (IUnknown* object, VARIANT_BOOL second, IArray** definitions, IStringArray** names)) \
    SLOT(4, CopyDataset, (IGPValue* source, VARIANT_BOOL applyOutputEnvironments, BSTR targetPath)) \
    SLOT(5, put_MatchingFlag, (VARIANT_BOOL flag)) \
    SLOT(6, get_MatchingFlag, (VARIANT_BOOL* flag)) \
    SLOT(7, CreateFeatureClass, (BSTR outputPath, BSTR option, IEnvelope* extent, IUnknown* spatialReferenceSource, IGPEnvironmentManager* environments, IFields* fields, IFeatureClass** featureClass)) \
    SLOT(8, RebuildSpatialIndex, (IUnknown* value)) \
    SLOT(9, SaveMapLayersToLayerFileEx, (BSTR path, IDataset* member, kavoTerrixVersion version, VARIANT_BOOL useRelativePath)) \
    ANSWER(10, Reserved10, (), E_NOTIMPL) \
    SLOT(11, GetLayerValueDataset, (IUnknown* value, VARIANT_BOOL wantTable, IUnknown** result)) \
    SLOT(12, GetFields, (IGPValue* value, IFields** fields)) \
    SLOT(13, FindField, (IGPValue* value, BSTR name, IField** field)) \
    SLOT(14, GetChildDataElements, (IDataElement* element, IDataElementArray** children)) \
    SLOT(15, GetDatasetDisplayName, (IUnknown* object, BSTR* name)) \
    SLOT(16, GetLayerDisplayInfo, (BSTR name, IUnknown** object, IGPLayer** layer)) \
    SLOT(17, GetTableDisplayInfo, (BSTR name, IDataset** member, IUnknown** tableView)) \
    SLOT(18, GetDisplayInfoForPaths, (BSTR text, BSTR prefix, IUnknown* object, IUnknown** result, IUnknown** second)) \
    SLOT(19, MakeFeatureRecordSetFromLayer, (IUnknown* value, IGPDataType* type, IGPValue** recordSet)) \
    SLOT(20, GetMapMemberFromPathEx, (BSTR path, REFIID iid, IDataset** member, IGPValue** layerValue)) \
    SLOT(21, get_OptionFlag1, (VARIANT_BOOL* flag)) \
    SLOT(22, put_OptionFlag1, (VARIANT_BOOL flag)) \
    SLOT(23, BuildQueryFilter, (IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry, IStringArray* fields, ICursor** cursor)) \
    SLOT(24, BuildQueryFilter2, (IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry, IStringArray* fields, ICursor** cursor)) \
    SLOT(25, SetRepository, (IUnknown* repository, LONG id)) \
    SLOT(26, put_ContextPath, (BSTR path)) \
    SLOT(27, put_ContextName, (BSTR name)) \
    SLOT(28, GetRepository, (IUnknown** repository, LONG* index)) \
    SLOT(29, GetAppRepositoryPath, (BSTR* path)) \
    SLOT(30, GetAppRepositorySourcePath, (BSTR* path)) \
    SLOT(31, SetAppRepositoryPath, (BSTR projectPath)) \
    SLOT(32, ResetAppRepositoryProperties, ()) \
    SLOT(33, get_ContextPath, (BSTR* path)) \
    SLOT(34, GetInternalMapDefinition, (IUnknown** definition)) \
    SLOT(35, get_ContextName, (BSTR* name)) \
    SLOT(36, get_AppRepository, (IUnknown** repository)) \
    SLOT(37, AddCollectedObject, (IUnknown* object)) \
    SLOT(38, RemoveCollectedObject, (IUnknown* object)) \
    SLOT(39, get_CollectedObjects, (IArray** objects)) \
    SLOT(40, GetInternalCIMDef, (IUnknown* value, BSTR name, IUnknown** member)) \
    ANSWER(41, GetCIMDefFromCIMPath, (), E_NOTIMPL) \
    SLOT(42, GetInternalCIMDefEx, (IUnknown* dataset, IUnknown* repository, BSTR name, IUnknown** member)) \
    SLOT(43, ActivateAppHost, ()) \
    SLOT(44, DisconnectDataLayer, (IUnknown* data, VARIANT_BOOL dropCachedPaths, VARIANT_BOOL skipHostDisconnect, LONG* repositoryHint, IArray** definitions, IStringArray** mapPaths)) \
    SLOT(45, ReleaseDataLayer, (IUnknown* data, VARIANT_BOOL dropCachedPath, VARIANT_BOOL skip, LONG code, IArray* releaseDefinitions, IStringArray* releaseMapPaths)) \
    SLOT(46, CleanUpDataLayers, (LONG code)) \
    SLOT(47, CloneMapMembersToRepository, (IUnknown* member, IUnknown* repository, BSTR mapPath, BSTR name, IDataset** clone)) \
    SLOT(48, CloneStandaloneTablesToRepository, (IUnknown* member, IUnknown* repository, BSTR mapPath, IDataset** clone)) \
    ANSWER(49, IsGroupLayerDefinition, (), E_NOTIMPL) \
    SLOT(50, NotifyAppRepository, (IUnknown* argument)) \
    SLOT(51, CloneRenderer, (IUnknown* source, IUnknown* target)) \
    SLOT(52, ForwardToDataElementUtilitiesImpl37, (BSTR projectPath, IArray** members, IArray** definitions)) \
    SLOT(53, GetDatasetNameOfPath, (IGPValue* value, VARIANT_BOOL* exists, BSTR* path)) \
    SLOT(54, GetDatasetOfInternalCIMDef, (IUnknown* dataConnection, BSTR name, IUnknown** member)) \
    SLOT(55, ApplyConsolidationChanges, (IDataElement* workspace, IGPMessages* messages, IUnknown* cancelTracker)) \
    SLOT(56, MakeMapValue, (IUnknown* unused, IEnumGPValue** maps)) \
    SLOT(57, GetMapCIMDef, (BSTR mapName, IUnknown** object, IGPMap** map)) \
    SLOT(58, GetMapCIMDefByName, (BSTR mapName, IUnknown* unused, IGPMap** map)) \
    SLOT(59, ReplaceCIMDefinition, (IGPLayer* layer, IGPLayer** replaced)) \
    SLOT(60, ReplaceCIMDefinitionEx, (IGPTableView* tableView, IGPTableView** replaced)) \
    ANSWER(61, get_ReplaceFlag, (), E_NOTIMPL) \
    SLOT(62, RemoveMapMembersOfWorkspace, (BSTR workspacePath)) \
    SLOT(63, GetDisplayTableOfLayer, (IUnknown* value, IUnknown** relatedItems)) \
    SLOT(64, GetMosaicFootprintLayer, (IUnknown* value, VARIANT_BOOL* hasFootprint)) \
    SLOT(65, ReplaceLayerDataConnection, (IUnknown* value, IUnknown* newTable, IGPValue** result)) \
    ANSWER(66, Reserved66, (), S_OK) \
    SLOT(67, GetValueData, (IUnknown* value, ISelectionSet** data)) \
    SLOT(68, CheckBlockedTool, (IUnknown* item, BSTR scriptPath, IGPMessages** messages)) \
    SLOT(69, ValidateScriptTool, (IUnknown* item, IArray* records, VARIANT_BOOL includeSystemTools, VARIANT_BOOL revisitTools)) \
    SLOT(70, ValidateScriptToolSource, (BSTR scriptPath, IArray* records, VARIANT_BOOL includeSystemTools, VARIANT_BOOL revisitTools)) \
    SLOT(71, CopyMemoryInputValues, (IArray* parameters, IUnknown* values)) \
    ANSWER(72, GetShapeAreaLengthFieldNames, (), E_NOTIMPL) \
    SLOT(73, GetDisplayTableInfo, (IUnknown* value, IFields* fields)) \
    SLOT(74, put_OptionFlag8, (VARIANT_BOOL flag)) \
    SLOT(75, IsInputWorkspaceBeingEdited, (IUnknown* context, IArray* parameters, VARIANT_BOOL* beingEdited)) \
    SLOT(76, FindMatchingCIMDefs, (IUnknown* value, VARIANT_BOOL a, IArray** definitions, IStringArray** mapPaths)) \
    ANSWER(77, ReplaceWorkspaceConnections, (), E_NOTIMPL) \
    SLOT(78, GetCIMDefsOfMaps, (IUnknown* definition, IUnknown** member)) \
    SLOT(79, MakeLayerValueWithSelection, (IUnknown* object, IFIDSet** fidSet)) \
    SLOT(80, GetSelectionOfLayerValue, (IUnknown* value, IUnknown* unused)) \
    SLOT(81, GetLocatorsConnection, (IEnumGPValue** locators)) \
    SLOT(82, RegisterMapMember, (IUnknown* member, IFIDSet* fidSet)) \
    SLOT(83, RegisterMapMemberRecord, (IUnknown* member, LONG repId, LONG objId, BSTR mapPath, BSTR cimPath, BSTR name, IFIDSet* fidSet)) \
    SLOT(84, RegisterMapMemberWithSelection, (IPropertySet* layerReference)) \
    SLOT(85, UnregisterMapMember, (IUnknown* member)) \
    SLOT(86, UnregisterMapMemberByKey, (IPropertySet* layerReference)) \
    SLOT(87, MakeLayerReferenceProperties, (IUnknown* member, IPropertySet** layerReference)) \
    SLOT(88, GetMapMemberRecordCount, (LONG repId, LONG objId, BSTR mapPath, IPropertySet** layerReference)) \
    SLOT(89, ParseLayerReferenceProperties, (BSTR path, IPropertySet** layerReference)) \
    SLOT(90, UpdateMapMemberRecord, (IPropertySet* layerReference, IUnknown* member, IFIDSet* fidSet)) \
    SLOT(91, UpdateMapMemberRecordFIDSet, (IPropertySet* layerReference, IPropertySet* values)) \
    SLOT(92, GetMapAndIDFromCIMPath, (IUnknown* definition, LONG* repositoryIndex, BSTR* mapPath, LONG* memberId, BSTR* fullPath)) \
    SLOT(93, GetCIMDefFromCIMPathNoUpdate, (BSTR path, IUnknown** definition)) \
    SLOT(94, SyncCIMDefinition, (IUnknown* member, IUnknown** synced)) \
    SLOT(95, DoThreadCapsule, (BSTR command, IUnknown* capsule)) \
    SLOT(96, SetRepositoryByIndex, (LONG index)) \
    SLOT(97, FindFieldEx, (IGPValue* value, BSTR name, VARIANT_BOOL unqualified, LONG* index, IField** field)) \
    SLOT(98, GetFieldsEx, (IGPValue* value, IFields** fields, IUnknown** source)) \
    SLOT(99, RemoveLayersOfOverwrittenOutputs, (IUnknown* tool, LONG* pendingCount, IArray** definitions, IStringArray** mapPaths)) \
    SLOT(100, RefreshLayersOfOutputs, (IUnknown* tool, LONG code, IArray* definitions, IStringArray* mapPaths)) \
    SLOT(101, get_MapMemberCounter, (LONG* count)) \
    SLOT(102, RemoveMapMemberRecordsOfThread, (LONG count)) \
    SLOT(103, RemoveMapMemberRecordsByName, (BSTR name)) \
    SLOT(104, ConvertGPHistoryToResult, (BSTR historyPath, IGeoProcessorResult** result, LONGLONG* ticks)) \
    SLOT(105, ConvertResultToGPHistory, (IGeoProcessorResult* result, LONGLONG ticks, BSTR* historyPath)) \
    SLOT(106, GetResultOfGPHistoryItem, (BSTR title, IGeoProcessorResult** result)) \
    SLOT(107, GetGPHistoryData, (IStringArray** displayTexts, IStringArray** paths)) \
    SLOT(108, AddDataToMap, (BSTR path, BSTR name, BSTR* result)) \
    SLOT(109, AddResultToGPHistory, (IUnknown* subject, IUnknown** item)) \
    SLOT(110, CreateGroupLayer, (BSTR name, BSTR* text)) \
    SLOT(111, CreateGroupLayerEx, (BSTR name, VARIANT_BOOL flag, LONG count, BSTR* text)) \
    ANSWER(112, GetGroupLayerMembers, (), E_NOTIMPL) \
    SLOT(113, IsSchemaLockCheckSkipBlocked, (IUnknown* object)) \
    SLOT(114, HasMatchingCIMDefs, (IUnknown* value, VARIANT_BOOL* hasMatches)) \
    SLOT(115, get_OptionFlag2, (VARIANT_BOOL* flag)) \
    SLOT(116, put_OptionFlag2, (VARIANT_BOOL flag)) \
    SLOT(117, DisconnectWorkspace, (IUnknown* object)) \
    SLOT(118, OpenResultPackageEx, (const wchar_t* path, LONG* resultCount, LONG* layerCount, LONG* tableCount)) \
    SLOT(119, GetGeoTransformationsEnv, (IGPEnvironmentManager* environments, IStringArray** names)) \
    SLOT(120, get_OptionFlag3, (VARIANT_BOOL* flag)) \
    SLOT(121, put_OptionFlag3, (VARIANT_BOOL flag)) \
    SLOT(122, RegisterCIMDefinition, (IUnknown* definition, IFIDSet* fidSet, IDataset** member)) \
    SLOT(123, SyncCIMObjects, (IArray* definitions, IStringArray* mapPaths)) \
    SLOT(124, GetServiceEnvelope, (BSTR key, IEnvelope** envelope)) \
    SLOT(125, CopyDataElementUtilitiesProperties, (IPropertySet* properties)) \
    SLOT(126, SetVirtualRepository, (IUnknown* repository, BSTR path)) \
    SLOT(127, ReadEmbeddedScriptStream, (BSTR path, BSTR* script)) \
    SLOT(128, HasEmbeddedScriptPassword, (BSTR path, VARIANT_BOOL* protectedFile)) \
    SLOT(129, ReadEmbeddedScriptInfo, (BSTR path, BSTR* computerName, BSTR* userName)) \
    SLOT(130, ExportEmbeddedScript, (BSTR path, const wchar_t* password)) \
    SLOT(131, StoreEmbeddedScript, (BSTR path, const wchar_t* password)) \
    SLOT(132, NotifyServiceOfAppRepository, ()) \
    SLOT(133, put_OptionFlag4, (VARIANT_BOOL flag)) \
    SLOT(134, get_OptionFlag4, (VARIANT_BOOL* flag)) \
    SLOT(135, GetToolChanges, (BSTR request, IStringArray** newTools, IStringArray** removedTools, IArray** parameterChanges, IArray** modifiedParameters, IStringArray** newDataTypes)) \
    SLOT(136, RefreshFeatureDataset, (IUnknown* object)) \
    SLOT(137, GetDisplayTableOfMember, (IUnknown* value, VARIANT_BOOL* updates)) \
    SLOT(138, IsSchemaLockPolicyTool, (IUnknown* tool, VARIANT_BOOL* answer)) \
    SLOT(139, SetGPEnvironmentProjectByPath, (BSTR path, VARIANT_BOOL mainThread, IStringArray** addedItems, BSTR* previousWorkspace)) \
    SLOT(140, UnsetGPEnvironmentProject, (VARIANT_BOOL mainThread, IStringArray* items, BSTR workspace)) \
    SLOT(141, ResetEditSessionState, ()) \
    SLOT(142, GetDefinitionSet, (BSTR path, ISelectionSet** definitionSet)) \
    SLOT(143, ForwardToServiceA, (LONG value, IUnknown* first, IUnknown* second)) \
    SLOT(144, get_EditSessionFlag, (VARIANT_BOOL* flag)) \
    SLOT(145, put_EditSessionFlag, (VARIANT_BOOL flag)) \
    SLOT(146, SetWorkspaceVersioningParameters, (IUnknown* object)) \
    SLOT(147, UnregisterFromWorkspace, (IUnknown* dataset)) \
    SLOT(148, BuildQueryFilterFromSelection, (IUnknown* value, ISelectionSet* selection, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry, IStringArray* fields, ICursor** cursor)) \
    SLOT(149, BuildQueryFilterFromSelection2, (IUnknown* value, ISelectionSet* selection, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry, IStringArray* fields, ICursor** cursor)) \
    SLOT(150, MakeLayoutValue, (IUnknown* unused, IEnumGPValue** layouts)) \
    SLOT(151, GetLayoutCIMDefEx, (BSTR layoutName, IUnknown** object, IGPLayout** layout)) \
    SLOT(152, GetLayoutCIMDef, (BSTR layoutName, IUnknown* unused, IGPLayout** layout)) \
    ANSWER(153, GetCIMDefNameAndPath, (), E_NOTIMPL) \
    SLOT(154, GetVirtualRepository, (IUnknown** repository, BSTR* path)) \
    SLOT(155, GetMemoryWorkspace, (IWorkspace** workspace)) \
    ANSWER(156, Reserved156, (), S_OK) \
    SLOT(157, CreateRasterClassBreaks, (IUnknown* layer)) \
    SLOT(158, get_OptionFlag5, (VARIANT_BOOL* flag)) \
    SLOT(159, put_OptionFlag5, (VARIANT_BOOL flag)) \
    SLOT(160, GetFederatedServerName, (IName** name)) \
    SLOT(161, RefreshWorkspaceExtensionCache, (BSTR path)) \
    SLOT(162, put_OptionFlag6, (VARIANT_BOOL flag)) \
    SLOT(163, get_OptionFlag6, (VARIANT_BOOL* flag)) \
    SLOT(164, OpenResultPackage, (const wchar_t* path)) \
    ANSWER(165, HasDisplayTableSelection, (), E_NOTIMPL) \
    SLOT(166, MakeReportValue, (IUnknown* unused, IEnumGPValue** reports)) \
    SLOT(167, GetReportCIMDefEx, (BSTR reportName, IUnknown** object, IGPReport** report)) \
    SLOT(168, GetReportCIMDef, (BSTR reportName, IUnknown* unused, IGPReport** report)) \
    SLOT(169, GetElevationSourceLayers, (BSTR path, IGPElevationSurfaceLayer** layer)) \
    SLOT(170, DisconnectMapMembersOfWorkspaces, ()) \
    SLOT(171, MakeFeatureServiceConnectionString, (BSTR connectionA, BSTR connectionB, BSTR* connection)) \
    SLOT(172, GetServiceExtent, (BSTR key, IEnvelope** envelope)) \
    SLOT(173, CreateCIMDefFromValue, (IGPParameter3* parameter, ITable* table, IUnknown* member, IUnknown** definition, BSTR* startTime, BSTR* endTime, BSTR* timeFormat)) \
    SLOT(174, ReservedArrayCall, (IUnknown* unused1, IUnknown* unused2, IUnknown* unused3, IUnknown** first, IUnknown** second)) \
    ANSWER(175, Reserved175, (), S_OK) \
    ANSWER(176, Reserved176, (), S_OK) \
    SLOT(177, AddObjectToArray, (IUnknown* dataLayer, IArray* first, IUnknown* third, IArray* second)) \
    ANSWER(178, GetCIMDefOfValue, (), E_NOTIMPL) \
    SLOT(179, GetMatchingCIMDefsEx, (IUnknown* value, VARIANT_BOOL a, IArray** definitions, IStringArray** mapPaths, IArray** relatedDefinitions, IStringArray** relatedMapPaths)) \
    SLOT(180, BuildTimeFilter, (BSTR* text)) \
    SLOT(181, FormatFieldList, (IUnknown* list, IStringArray** labels)) \
    SLOT(182, RefreshBDCWorkspace, (BSTR path)) \
    SLOT(183, AddDataToMapEx, (BSTR path, BSTR name, LONG option, IPropertySet* properties, BSTR* result)) \
    SLOT(184, CheckValueData, (IUnknown* value, VARIANT_BOOL* flag)) \
    SLOT(185, put_TimestampFlag, (VARIANT_BOOL flag)) \
    SLOT(186, GetTimestampString, (BSTR* timestamp)) \
    SLOT(187, UpdateTimestamp, ()) \
    SLOT(188, ClearTimestamp, ()) \
    SLOT(189, FindMapMembersOfDataset, (IGPValue* value, IArray* definitions, IStringArray* mapPaths, IArray** first, IStringArray** firstMapPaths, IArray** second, IStringArray** secondMapPaths, IStringArray** relationshipClasses)) \
    SLOT(190, ReleaseCachedServices, ()) \
    SLOT(191, CreateResultArrays, (IArray* definitions, IStringArray* mapPaths)) \
    SLOT(192, UpdateCIMObjects, ()) \
    SLOT(193, FindMatchingCIMDefsEx, (IUnknown* value, VARIANT_BOOL a, VARIANT_BOOL b, IArray** definitions, IStringArray** mapPaths)) \
    SLOT(194, GetMatchingCIMDefsExEx, (IUnknown* value, VARIANT_BOOL a, VARIANT_BOOL b, IArray** definitions, IStringArray** mapPaths, IArray** relatedDefinitions, IStringArray** relatedMapPaths)) \
    SLOT(195, CopyMemoryValue, (IGPValue* value, BSTR workspacePath, IGPValue** copy)) \
    SLOT(196, GetArrowTableWorkspace, (IWorkspace** workspace)) \
    ANSWER(197, Reserved197, (), S_OK) \
    SLOT(198, RemoveMapMemberRecordsByThread, (BSTR name, LONG repId)) \
    SLOT(199, GetLayerDataTypes, (IUnknown* dataType)) \
    SLOT(200, get_LayerDataTypeCache, (IUnknown** cache)) \
    SLOT(201, put_DataElementOptions, (VARIANT_BOOL option)) \
    SLOT(202, get_DataElementOptionA, (VARIANT_BOOL* option)) \
    SLOT(203, GetOutputLayerFileProperty, (IUnknown* output, VARIANT_BOOL* hasLayerFile)) \
    SLOT(204, EnterNesting, (VARIANT_BOOL enter)) \
    SLOT(205, get_NestingLevel, (LONG* level)) \
    SLOT(206, GetMapMemberNames, (VARIANT_BOOL mode, IUnknown* value, VARIANT_BOOL* found, IArray** definitions, IStringArray** mapPaths)) \
    SLOT(207, GetDatasetOfMapMember, (IUnknown* object, BSTR* text)) \
    SLOT(208, put_DataLayerOption, (VARIANT_BOOL option)) \
    SLOT(209, GetMapDefinitionIDs, (LONG* id, IUnknown** mapDefinition)) \
    SLOT(210, ResetDataElementCaches, ()) \
    SLOT(211, CloneValueTableData, (IUnknown* value)) \
    SLOT(212, SyncFieldDescriptions, (IUnknown* object)) \
    SLOT(213, GetMapDefinitionIDsOfService, (IUnknown** service)) \
    SLOT(214, GetProjectDefaults, (wchar_t** first, wchar_t** second, wchar_t** third)) \
    SLOT(215, GetMetadataOfMapMember, (IUnknown* value, IPropertySet** metadata)) \
    SLOT(216, MakeDataElementFromValueEx, (BSTR path, IGPDataType* type, LONG mode, VARIANT_BOOL fallback, IGPValue** value)) \
    SLOT(217, put_DataElementOptionB, (VARIANT_BOOL option)) \
    SLOT(218, get_DataElementOptionB, (VARIANT_BOOL* option)) \
    SLOT(219, put_IntegerOption, (LONG option)) \
    SLOT(220, get_IntegerOption, (LONG* option)) \
    SLOT(221, AnalyzeToolForTarget, (IUnknown* item, BSTR scriptPath, kavoTerrixVersion targetRelease, IStringArray** toolsWithErrors, IStringArray** toolsWithWarnings, IStringArray** toolsWithoutFindings, IGPMessages** messages)) \
    SLOT(222, GetRenamedTools, (IGPTool* tool, IArray* parameters, BSTR releaseText, VARIANT_BOOL* isNewTool, VARIANT_BOOL* isRemovedTool, IStringArray** addedParameters, IStringArray** reserved, IArray** modifiedParameters, IStringArray** newDataTypes)) \
    SLOT(223, AnalyzeToolForSharing, (IGPToolbox* toolbox, const wchar_t* resultPath, kavoTerrixVersion release, VARIANT_BOOL desktop, VARIANT_BOOL tolerateRemovedTools, VARIANT_BOOL tolerateInvalidValues, VARIANT_BOOL force, IGPMessages* messages)) \
    SLOT(224, DisconnectDataLayerEx, (IUnknown* data, VARIANT_BOOL dropCachedPaths, VARIANT_BOOL skipHostDisconnect, VARIANT_BOOL matchRelated, VARIANT_BOOL keepRelationshipMatches, LONG* repositoryHint, IArray** definitions, IStringArray** mapPaths)) \
    SLOT(225, ReplaceWorkspaceConnectionsEx, (const wchar_t* from, const wchar_t* to, IArray* definitions, IStringArray* mapPaths)) \
    SLOT(226, ModifyProjectItem, (const wchar_t* from, const wchar_t* to, LONG mode)) \
    ANSWER(227, GetDatasetOfCIMDef, (), E_NOTIMPL) \
    SLOT(228, get_ScriptAnalysisFlag, (VARIANT_BOOL* flag)) \
    SLOT(229, put_ScriptAnalysisFlag, (VARIANT_BOOL flag)) \
    SLOT(230, CopyMemoryParameterValues, (IArray* parameters, IUnknown* values, VARIANT_BOOL inputsOnly)) \
    SLOT(231, get_OptionFlag7, (VARIANT_BOOL* flag)) \
    SLOT(232, put_OptionFlag7, (VARIANT_BOOL flag)) \
    SLOT(233, UNCShareExists, (BSTR path, VARIANT_BOOL* exists)) \
    SLOT(234, GetDefinitionSetOfMember, (IUnknown* repository, IUnknown* definition, ISelectionSet** definitionSet)) \
    SLOT(235, GetDefinitionSetOfMemberEx, (IUnknown* repository, IUnknown* definition, ISelectionSet* definitionSet)) \
    SLOT(236, GetCIMDefFromCIMPathNoAddToInternal, (BSTR path, IUnknown** definition)) \
    SLOT(237, CreateCIMDefInInternalMap, (IUnknown* dataset, IUnknown* repository, IUnknown* mapItem, const wchar_t* name, IUnknown** member)) \
    SLOT(238, CopyMemoryParameterValuesTo, (IArray* parameters, IUnknown* values, VARIANT_BOOL inputsOnly, BSTR workspacePath)) \
    SLOT(239, GetMosaicFootprintDisplayTable, (IUnknown* value, VARIANT_BOOL* hasFootprint)) \
    SLOT(240, putref_MessageSink, (IUnknown* sink)) \
    SLOT(241, get_MessageSink, (IUnknown** sink)) \
    SLOT(242, WriteDebugMessage, (BSTR text)) \
    SLOT(243, CheckBlockedToolEx, (IUnknown* item, BSTR scriptPath, VARIANT_BOOL asErrors, IGPMessages** messages)) \
    SLOT(244, AddToRecordCache, (IStringArray* texts)) \
    SLOT(245, ClearRecordCache, ()) \
    SLOT(246, get_ToolAnalysisFlag, (VARIANT_BOOL* flag)) \
    SLOT(247, put_ToolAnalysisFlag, (VARIANT_BOOL flag)) \
    SLOT(248, put_DataElementOptionC, (VARIANT_BOOL option)) \
    SLOT(249, get_IsHostSide, (VARIANT_BOOL* hostSide)) \
    ANSWER(250, GetMapMembersOfArrays, (), E_NOTIMPL) \
    SLOT(251, put_ThreadCapsuleFlagB, (VARIANT_BOOL flag)) \
    SLOT(252, put_RunGPOnlyInMainThread, (VARIANT_BOOL flag)) \
    SLOT(253, get_RunGPOnlyInMainThread, (VARIANT_BOOL* flag)) \
    SLOT(254, putref_EnvironmentManager, (IUnknown* environments)) \
    SLOT(255, get_EnvironmentManager, (IUnknown** environments)) \
    SLOT(256, ForwardToServiceB, (LONG value, IUnknown* first, IUnknown* second, IUnknown* third, IUnknown* fourth)) \
    SLOT(257, GetDataElementUtilities, (IDEUtilities** utilities)) \
    SLOT(258, GetService, (LONG kind, IUnknown** service)) \
    SLOT(259, GetWorkspaceOfCIMDefinition, (IUnknown* definition, IWorkspace** workspace)) \
    SLOT(260, put_ThreadCapsuleFlagA, (VARIANT_BOOL flag)) \
    SLOT(261, GetWorkspacesOfCIMDefinitions, (IArray* definitions, IArray** workspaces, IArray** itemLists)) \
    SLOT(262, HaveWorkspaceItemsChanged, (IArray* workspaces, IArray* itemLists, VARIANT_BOOL* changed)) \
    SLOT(263, AddNonExistDataPathname, (const wchar_t* path)) \
    SLOT(264, CheckNonExistDataPathname, (const wchar_t* path, VARIANT_BOOL* missing)) \
    SLOT(265, ClearNonExistDataPathname, ()) \
    SLOT(266, SetSkipMapObjNonExistData, (VARIANT_BOOL skip)) \
    SLOT(267, GetSkipMapObjNonExistData, (VARIANT_BOOL* skip)) \
    SLOT(268, GetMapAndIDFromCIMPathEx, (IUnknown* definition, LONG threadIndex, LONG* repositoryIndex, BSTR* mapPath, LONG* memberId, BSTR* fullPath)) \
    SLOT(269, GetMapCIMDefEx, (BSTR mapName, LONG repositoryIndex, BSTR repositoryPath, IUnknown** object, IGPMap** map)) \
    SLOT(270, GetLayerValuesEx, (IUnknown* member, LONG repositoryId, IGPLayer** layer)) \
    SLOT(271, GetTableViewOfStandaloneTableEx, (IUnknown* member, LONG threadIndex, IUnknown** tableView)) \
    SLOT(272, GetMapMemberOfValue, (IUnknown* value, LONG mode, IDataset** member)) \
    SLOT(273, RegisterRepositoryPath, (LONG index, BSTR path, IUnknown* repository)) \
    SLOT(274, GetRepositoryPathOfID, (LONG index, BSTR* path, IUnknown** repository)) \
    SLOT(275, RegisterThreadRepository, (LONG index, IUnknown* repository, BSTR name)) \
    SLOT(276, UnregisterThreadRepository, (LONG index)) \
    SLOT(277, GetRepositoryThreadNames, (LONG index, ILongArray** numbers, IStringArray** names, IArray** repositories)) \
    SLOT(278, CheckValueDataEx, (IUnknown* value, LONG index, VARIANT_BOOL* flag)) \
    SLOT(279, GetValueDataEx, (IUnknown* value, LONG index, ISelectionSet** data)) \
    SLOT(280, MakeLayerValueWithSelectionEx, (IUnknown* object, LONG repositoryIndex, IFIDSet** fidSet)) \
    SLOT(281, GetSelectionOfLayerValueEx, (IUnknown* value, LONG repositoryIndex)) \
    SLOT(282, GetFIDSet, (IUnknown* value, IUnknown* area, IFIDSet** fidSet)) \
    SLOT(283, GetLayerValueDatasetEx, (IUnknown* member, ILayerDataSource** source)) \
    SLOT(284, get_TopOutputLayerFlag, (VARIANT_BOOL* flag))

// The list macro is passed by name only. A function-like macro that is not followed by a
// parenthesis is not expanded, so VELTRAXIS_FACE receives the name and can apply the list with
// entry macros of its choice. The parameter types are looked up here and not at the #define: a
// type that a new slot uses, be it an interface, REFIID or kavoTerrixVersion, must be declared by
// the headers above before this line, or the error is reported here and not at the slot.
VELTRAXIS_FACE(IGPUtilitiesImpl, "{8FA2F161-9BC9-42D8-B92A-909D89B7C03D}", VELTRAXIS_IGPUTILITIESIMPL_SLOTS);
