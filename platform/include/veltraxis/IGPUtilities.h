// The faces of the per-thread utilities object GPUtilities that other
// subsystems call. Only the operations called so far are declared; the slots
// before them are kept so that each stands at its published position
// (slot 3 is the first operation after IUnknown's three).
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

inline constexpr CLSID CLSID_GPUtilities = MakeGuid("{59E42101-2F33-4B6D-8CEE-EED9D98D1957}");

// The public face. The same face also answers {D57E3B9B-5481-4F28-9F31-F0B8756B53B9},
// {EAFC0938-C62E-43D5-B9CA-CB0045155860} and {BF7053F9-A5A4-4128-A85F-7459B1DD46CD};
// its operations are declared as their callers arrive.
struct IGPUtilities4 : IUnknown {
    static constexpr IID iid = MakeGuid("{32F06B8F-A395-4F4E-B24F-52BBEF06A036}");

protected:
    ~IGPUtilities4() = default;
};

// The internal face, used by the engine, the sibling libraries and this
// library's own classes.
struct IGPUtilitiesImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{8FA2F161-9BC9-42D8-B92A-909D89B7C03D}");

    VELTRAXIS_RESERVED_SLOT(CollectMatchingCIMDefs) // 3
    VELTRAXIS_RESERVED_SLOT(CopyDataset) // 4
    VELTRAXIS_RESERVED_SLOT(put_MatchingFlag) // 5
    VELTRAXIS_RESERVED_SLOT(get_MatchingFlag) // 6
    VELTRAXIS_RESERVED_SLOT(CreateFeatureClass) // 7
    VELTRAXIS_RESERVED_SLOT(RebuildSpatialIndex) // 8
    VELTRAXIS_RESERVED_SLOT(SaveMapLayersToLayerFileEx) // 9
    VELTRAXIS_RESERVED_SLOT(Unnamed10) // 10
    VELTRAXIS_RESERVED_SLOT(GetLayerValueDataset) // 11
    VELTRAXIS_RESERVED_SLOT(GetFields) // 12
    VELTRAXIS_RESERVED_SLOT(FindField) // 13
    VELTRAXIS_RESERVED_SLOT(GetChildDataElements) // 14
    VELTRAXIS_RESERVED_SLOT(GetDatasetDisplayName) // 15
    VELTRAXIS_RESERVED_SLOT(GetLayerDisplayInfo) // 16
    VELTRAXIS_RESERVED_SLOT(GetTableDisplayInfo) // 17
    VELTRAXIS_RESERVED_SLOT(GetDisplayInfoForPaths) // 18
    VELTRAXIS_RESERVED_SLOT(MakeFeatureRecordSetFromLayer) // 19
    VELTRAXIS_RESERVED_SLOT(GetMapMemberFromPathEx) // 20
    VELTRAXIS_RESERVED_SLOT(get_OptionFlag1) // 21
    VELTRAXIS_RESERVED_SLOT(put_OptionFlag1) // 22
    VELTRAXIS_RESERVED_SLOT(BuildQueryFilter) // 23
    VELTRAXIS_RESERVED_SLOT(BuildQueryFilter2) // 24
    VELTRAXIS_RESERVED_SLOT(SetRepository) // 25
    VELTRAXIS_RESERVED_SLOT(put_ContextPath) // 26
    VELTRAXIS_RESERVED_SLOT(put_ContextName) // 27
    VELTRAXIS_RESERVED_SLOT(GetRepository) // 28
    VELTRAXIS_RESERVED_SLOT(GetAppRepositoryPath) // 29
    VELTRAXIS_RESERVED_SLOT(GetAppRepositorySourcePath) // 30
    VELTRAXIS_RESERVED_SLOT(SetAppRepositoryPath) // 31
    VELTRAXIS_RESERVED_SLOT(ResetAppRepositoryProperties) // 32
    VELTRAXIS_RESERVED_SLOT(get_ContextPath) // 33
    VELTRAXIS_RESERVED_SLOT(GetInternalMapDefinition) // 34
    VELTRAXIS_RESERVED_SLOT(get_ContextName) // 35
    VELTRAXIS_RESERVED_SLOT(get_AppRepository) // 36
    VELTRAXIS_RESERVED_SLOT(AddCollectedObject) // 37
    VELTRAXIS_RESERVED_SLOT(RemoveCollectedObject) // 38
    VELTRAXIS_RESERVED_SLOT(get_CollectedObjects) // 39
    VELTRAXIS_RESERVED_SLOT(GetInternalCIMDef) // 40
    VELTRAXIS_RESERVED_SLOT(GetCIMDefFromCIMPath) // 41
    VELTRAXIS_RESERVED_SLOT(GetInternalCIMDefEx) // 42
    VELTRAXIS_RESERVED_SLOT(ActivateAppHost) // 43
    VELTRAXIS_RESERVED_SLOT(DisconnectDataLayer) // 44
    VELTRAXIS_RESERVED_SLOT(ReleaseDataLayer) // 45
    VELTRAXIS_RESERVED_SLOT(CleanUpDataLayers) // 46
    VELTRAXIS_RESERVED_SLOT(CloneMapMembersToRepository) // 47
    VELTRAXIS_RESERVED_SLOT(CloneStandaloneTablesToRepository) // 48
    VELTRAXIS_RESERVED_SLOT(IsGroupLayerDefinition) // 49
    VELTRAXIS_RESERVED_SLOT(NotifyAppRepository) // 50
    VELTRAXIS_RESERVED_SLOT(CloneRenderer) // 51
    VELTRAXIS_RESERVED_SLOT(ForwardToDataElementUtilitiesImpl37) // 52
    VELTRAXIS_RESERVED_SLOT(GetDatasetNameOfPath) // 53
    VELTRAXIS_RESERVED_SLOT(GetDatasetOfInternalCIMDef) // 54
    VELTRAXIS_RESERVED_SLOT(ApplyConsolidationChanges) // 55
    VELTRAXIS_RESERVED_SLOT(MakeMapValue) // 56
    VELTRAXIS_RESERVED_SLOT(GetMapCIMDef) // 57
    VELTRAXIS_RESERVED_SLOT(GetMapCIMDefByName) // 58
    VELTRAXIS_RESERVED_SLOT(ReplaceCIMDefinition) // 59
    VELTRAXIS_RESERVED_SLOT(ReplaceCIMDefinitionEx) // 60
    VELTRAXIS_RESERVED_SLOT(get_ReplaceFlag) // 61
    VELTRAXIS_RESERVED_SLOT(RemoveMapMembersOfWorkspace) // 62
    VELTRAXIS_RESERVED_SLOT(GetDisplayTableOfLayer) // 63
    VELTRAXIS_RESERVED_SLOT(GetMosaicFootprintLayer) // 64
    VELTRAXIS_RESERVED_SLOT(ReplaceLayerDataConnection) // 65
    VELTRAXIS_RESERVED_SLOT(Unnamed66) // 66
    VELTRAXIS_RESERVED_SLOT(GetValueData) // 67
    VELTRAXIS_RESERVED_SLOT(CheckBlockedTool) // 68
    VELTRAXIS_RESERVED_SLOT(ValidateScriptTool) // 69
    VELTRAXIS_RESERVED_SLOT(ValidateScriptToolSource) // 70
    VELTRAXIS_RESERVED_SLOT(CopyMemoryInputValues) // 71
    VELTRAXIS_RESERVED_SLOT(GetShapeAreaLengthFieldNames) // 72
    VELTRAXIS_RESERVED_SLOT(GetDisplayTableInfo) // 73
    VELTRAXIS_RESERVED_SLOT(put_OptionFlag8) // 74
    VELTRAXIS_RESERVED_SLOT(IsInputWorkspaceBeingEdited) // 75
    VELTRAXIS_RESERVED_SLOT(FindMatchingCIMDefs) // 76
    VELTRAXIS_RESERVED_SLOT(ReplaceWorkspaceConnections) // 77
    VELTRAXIS_RESERVED_SLOT(GetCIMDefsOfMaps) // 78
    VELTRAXIS_RESERVED_SLOT(MakeLayerValueWithSelection) // 79
    VELTRAXIS_RESERVED_SLOT(GetSelectionOfLayerValue) // 80
    VELTRAXIS_RESERVED_SLOT(GetLocatorsConnection) // 81
    VELTRAXIS_RESERVED_SLOT(RegisterMapMember) // 82
    VELTRAXIS_RESERVED_SLOT(RegisterMapMemberRecord) // 83
    VELTRAXIS_RESERVED_SLOT(RegisterMapMemberWithSelection) // 84
    VELTRAXIS_RESERVED_SLOT(UnregisterMapMember) // 85
    VELTRAXIS_RESERVED_SLOT(UnregisterMapMemberByKey) // 86
    VELTRAXIS_RESERVED_SLOT(MakeLayerReferenceProperties) // 87
    VELTRAXIS_RESERVED_SLOT(GetMapMemberRecordCount) // 88
    VELTRAXIS_RESERVED_SLOT(ParseLayerReferenceProperties) // 89
    VELTRAXIS_RESERVED_SLOT(UpdateMapMemberRecord) // 90
    VELTRAXIS_RESERVED_SLOT(UpdateMapMemberRecordFIDSet) // 91
    VELTRAXIS_RESERVED_SLOT(GetMapAndIDFromCIMPath) // 92
    VELTRAXIS_RESERVED_SLOT(GetCIMDefFromCIMPathNoUpdate) // 93
    VELTRAXIS_RESERVED_SLOT(SyncCIMDefinition) // 94
    VELTRAXIS_RESERVED_SLOT(DoThreadCapsule) // 95
    VELTRAXIS_RESERVED_SLOT(SetRepositoryByIndex) // 96
    VELTRAXIS_RESERVED_SLOT(FindFieldEx) // 97
    VELTRAXIS_RESERVED_SLOT(GetFieldsEx) // 98
    VELTRAXIS_RESERVED_SLOT(RemoveLayersOfOverwrittenOutputs) // 99
    VELTRAXIS_RESERVED_SLOT(RefreshLayersOfOutputs) // 100
    VELTRAXIS_RESERVED_SLOT(get_MapMemberCounter) // 101
    VELTRAXIS_RESERVED_SLOT(RemoveMapMemberRecordsOfThread) // 102
    VELTRAXIS_RESERVED_SLOT(RemoveMapMemberRecordsByName) // 103
    VELTRAXIS_RESERVED_SLOT(ConvertGPHistoryToResult) // 104
    VELTRAXIS_RESERVED_SLOT(ConvertResultToGPHistory) // 105
    VELTRAXIS_RESERVED_SLOT(GetResultOfGPHistoryItem) // 106
    VELTRAXIS_RESERVED_SLOT(GetGPHistoryData) // 107
    VELTRAXIS_RESERVED_SLOT(AddDataToMap) // 108
    VELTRAXIS_RESERVED_SLOT(AddResultToGPHistory) // 109
    VELTRAXIS_RESERVED_SLOT(CreateGroupLayer) // 110
    VELTRAXIS_RESERVED_SLOT(CreateGroupLayerEx) // 111
    VELTRAXIS_RESERVED_SLOT(GetGroupLayerMembers) // 112
    VELTRAXIS_RESERVED_SLOT(IsSchemaLockCheckSkipBlocked) // 113
    VELTRAXIS_RESERVED_SLOT(HasMatchingCIMDefs) // 114
    VELTRAXIS_RESERVED_SLOT(get_OptionFlag2) // 115
    VELTRAXIS_RESERVED_SLOT(put_OptionFlag2) // 116
    VELTRAXIS_RESERVED_SLOT(DisconnectWorkspace) // 117
    VELTRAXIS_RESERVED_SLOT(OpenResultPackageEx) // 118
    VELTRAXIS_RESERVED_SLOT(GetGeoTransformationsEnv) // 119
    VELTRAXIS_RESERVED_SLOT(get_OptionFlag3) // 120
    VELTRAXIS_RESERVED_SLOT(put_OptionFlag3) // 121
    VELTRAXIS_RESERVED_SLOT(RegisterCIMDefinition) // 122
    VELTRAXIS_RESERVED_SLOT(SyncCIMObjects) // 123
    VELTRAXIS_RESERVED_SLOT(GetServiceEnvelope) // 124
    VELTRAXIS_RESERVED_SLOT(CopyDataElementUtilitiesProperties) // 125
    VELTRAXIS_RESERVED_SLOT(SetVirtualRepository) // 126
    VELTRAXIS_RESERVED_SLOT(ReadEmbeddedScriptStream) // 127
    VELTRAXIS_RESERVED_SLOT(HasEmbeddedScriptPassword) // 128
    VELTRAXIS_RESERVED_SLOT(ReadEmbeddedScriptInfo) // 129
    VELTRAXIS_RESERVED_SLOT(ExportEmbeddedScript) // 130
    VELTRAXIS_RESERVED_SLOT(StoreEmbeddedScript) // 131
    VELTRAXIS_RESERVED_SLOT(NotifyServiceOfAppRepository) // 132
    VELTRAXIS_RESERVED_SLOT(put_OptionFlag4) // 133
    VELTRAXIS_RESERVED_SLOT(get_OptionFlag4) // 134
    VELTRAXIS_RESERVED_SLOT(GetToolChanges) // 135
    VELTRAXIS_RESERVED_SLOT(RefreshFeatureDataset) // 136
    VELTRAXIS_RESERVED_SLOT(GetDisplayTableOfMember) // 137
    VELTRAXIS_RESERVED_SLOT(IsSchemaLockPolicyTool) // 138
    VELTRAXIS_RESERVED_SLOT(SetGPEnvironmentProjectByPath) // 139
    VELTRAXIS_RESERVED_SLOT(UnsetGPEnvironmentProject) // 140
    VELTRAXIS_RESERVED_SLOT(ResetEditSessionState) // 141
    VELTRAXIS_RESERVED_SLOT(GetDefinitionSet) // 142
    VELTRAXIS_RESERVED_SLOT(ForwardToServiceA) // 143
    VELTRAXIS_RESERVED_SLOT(get_EditSessionFlag) // 144
    VELTRAXIS_RESERVED_SLOT(put_EditSessionFlag) // 145
    VELTRAXIS_RESERVED_SLOT(SetWorkspaceVersioningParameters) // 146
    VELTRAXIS_RESERVED_SLOT(UnregisterFromWorkspace) // 147
    VELTRAXIS_RESERVED_SLOT(BuildQueryFilterFromSelection) // 148
    VELTRAXIS_RESERVED_SLOT(BuildQueryFilterFromSelection2) // 149
    VELTRAXIS_RESERVED_SLOT(MakeLayoutValue) // 150
    VELTRAXIS_RESERVED_SLOT(GetLayoutCIMDefEx) // 151
    VELTRAXIS_RESERVED_SLOT(GetLayoutCIMDef) // 152
    VELTRAXIS_RESERVED_SLOT(GetCIMDefNameAndPath) // 153
    VELTRAXIS_RESERVED_SLOT(GetVirtualRepository) // 154
    VELTRAXIS_RESERVED_SLOT(GetMemoryWorkspace) // 155
    VELTRAXIS_RESERVED_SLOT(Unnamed156) // 156
    VELTRAXIS_RESERVED_SLOT(CreateRasterClassBreaks) // 157
    VELTRAXIS_RESERVED_SLOT(get_OptionFlag5) // 158
    VELTRAXIS_RESERVED_SLOT(put_OptionFlag5) // 159
    VELTRAXIS_RESERVED_SLOT(GetFederatedServerName) // 160
    VELTRAXIS_RESERVED_SLOT(RefreshWorkspaceExtensionCache) // 161
    VELTRAXIS_RESERVED_SLOT(put_OptionFlag6) // 162
    VELTRAXIS_RESERVED_SLOT(get_OptionFlag6) // 163
    VELTRAXIS_RESERVED_SLOT(OpenResultPackage) // 164
    VELTRAXIS_RESERVED_SLOT(HasDisplayTableSelection) // 165
    VELTRAXIS_RESERVED_SLOT(MakeReportValue) // 166
    VELTRAXIS_RESERVED_SLOT(GetReportCIMDefEx) // 167
    VELTRAXIS_RESERVED_SLOT(GetReportCIMDef) // 168
    VELTRAXIS_RESERVED_SLOT(GetElevationSourceLayers) // 169
    VELTRAXIS_RESERVED_SLOT(DisconnectMapMembersOfWorkspaces) // 170
    VELTRAXIS_RESERVED_SLOT(MakeFeatureServiceConnectionString) // 171
    VELTRAXIS_RESERVED_SLOT(GetServiceExtent) // 172
    VELTRAXIS_RESERVED_SLOT(CreateCIMDefFromValue) // 173
    VELTRAXIS_RESERVED_SLOT(ReservedArrayCall) // 174
    VELTRAXIS_RESERVED_SLOT(Unnamed175) // 175
    VELTRAXIS_RESERVED_SLOT(Unnamed176) // 176
    VELTRAXIS_RESERVED_SLOT(AddObjectToArray) // 177
    VELTRAXIS_RESERVED_SLOT(GetCIMDefOfValue) // 178
    VELTRAXIS_RESERVED_SLOT(GetMatchingCIMDefsEx) // 179
    VELTRAXIS_RESERVED_SLOT(BuildTimeFilter) // 180
    VELTRAXIS_RESERVED_SLOT(FormatFieldList) // 181
    VELTRAXIS_RESERVED_SLOT(RefreshBDCWorkspace) // 182
    VELTRAXIS_RESERVED_SLOT(AddDataToMapEx) // 183
    VELTRAXIS_RESERVED_SLOT(CheckValueData) // 184
    VELTRAXIS_RESERVED_SLOT(put_TimestampFlag) // 185
    VELTRAXIS_RESERVED_SLOT(GetTimestampString) // 186
    VELTRAXIS_RESERVED_SLOT(UpdateTimestamp) // 187
    VELTRAXIS_RESERVED_SLOT(ClearTimestamp) // 188
    VELTRAXIS_RESERVED_SLOT(FindMapMembersOfDataset) // 189
    VELTRAXIS_RESERVED_SLOT(ReleaseCachedServices) // 190
    VELTRAXIS_RESERVED_SLOT(CreateResultArrays) // 191
    VELTRAXIS_RESERVED_SLOT(UpdateCIMObjects) // 192
    VELTRAXIS_RESERVED_SLOT(FindMatchingCIMDefsEx) // 193
    VELTRAXIS_RESERVED_SLOT(GetMatchingCIMDefsExEx) // 194
    VELTRAXIS_RESERVED_SLOT(CopyMemoryValue) // 195
    VELTRAXIS_RESERVED_SLOT(GetArrowTableWorkspace) // 196
    VELTRAXIS_RESERVED_SLOT(Unnamed197) // 197
    VELTRAXIS_RESERVED_SLOT(RemoveMapMemberRecordsByThread) // 198
    VELTRAXIS_RESERVED_SLOT(GetLayerDataTypes) // 199
    VELTRAXIS_RESERVED_SLOT(get_LayerDataTypeCache) // 200
    VELTRAXIS_RESERVED_SLOT(put_DataElementOptions) // 201
    // Slot 202: the first option word set through put_DataElementOptions.
    virtual HRESULT get_DataElementOptionA(VARIANT_BOOL* option) = 0;
    VELTRAXIS_RESERVED_SLOT(GetOutputLayerFileProperty) // 203
    VELTRAXIS_RESERVED_SLOT(EnterNesting) // 204
    VELTRAXIS_RESERVED_SLOT(get_NestingLevel) // 205
    VELTRAXIS_RESERVED_SLOT(GetMapMemberNames) // 206
    VELTRAXIS_RESERVED_SLOT(GetDatasetOfMapMember) // 207
    VELTRAXIS_RESERVED_SLOT(put_DataLayerOption) // 208
    VELTRAXIS_RESERVED_SLOT(GetMapDefinitionIDs) // 209
    VELTRAXIS_RESERVED_SLOT(ResetDataElementCaches) // 210
    VELTRAXIS_RESERVED_SLOT(CloneValueTableData) // 211
    VELTRAXIS_RESERVED_SLOT(SyncFieldDescriptions) // 212
    VELTRAXIS_RESERVED_SLOT(GetMapDefinitionIDsOfService) // 213
    VELTRAXIS_RESERVED_SLOT(GetProjectDefaults) // 214
    VELTRAXIS_RESERVED_SLOT(GetMetadataOfMapMember) // 215
    VELTRAXIS_RESERVED_SLOT(MakeDataElementFromValueEx) // 216
    VELTRAXIS_RESERVED_SLOT(put_DataElementOptionB) // 217
    // Slot 218: the option word set through put_DataElementOptionB.
    virtual HRESULT get_DataElementOptionB(VARIANT_BOOL* option) = 0;

protected:
    ~IGPUtilitiesImpl() = default;
};
