// The faces of the per-thread data element utilities object DEUtilities other
// than its public one (veltraxis/IDEUtilitiesMain.h), each declared from one
// slot list, and its class identifier.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"
#include "veltraxis/IDEUtilitiesMain.h"

// Lays out, as ordered slot lists, three of the interfaces that callers of one utilities object go
// through, then turns each list into an abstract interface at the end. The same lists also feed
// the default mixins in DEUtilitiesDefaults.h, so a line added here changes declaration and
// default together. Position in the list fixes the vtable slot; the declaring macros drop the
// written number. A line inserted before slot 15 would make a caller built earlier, asking for
// slot 16 (ResetCaches), land in PopCurrentWorkspace. Operations repeated across lists keep one
// signature, so a single override can serve several faces.
#define VELTRAXIS_IDEUTILITIESIMPL_SLOTS(SLOT, ANSWER, NULL_OUT) \
    ANSWER(3, ReservedImplCall, (), S_OK) \
    SLOT(4, GetCatalogPathFromDataset, (IUnknown* object, BSTR* path)) \
    SLOT(5, GetCatalogPathFromName, (IUnknown* name, BSTR* path)) \
    SLOT(6, GetNameFromPathForType, (BSTR path, IUnknown* ignored, IGPDataType* type, IName** name)) \
    SLOT(7, GetWorkspaceName, (BSTR path, IName** name)) \
    NULL_OUT(8, ReservedGetObject, (IUnknown* ignored1, IUnknown* ignored2, IUnknown* ignored3, IUnknown** object), object) \
    SLOT(9, get_OptionE, (VARIANT_BOOL* option)) \
    SLOT(10, putref_DataElementCache, (IUnknown* cache)) \
    SLOT(11, get_DataElementCache, (IUnknown** cache)) \
    SLOT(12, CatalogPathExists, (BSTR path, IGPDataType* type, VARIANT_BOOL* exists)) \
    SLOT(13, ResolveTablePath, (IWorkspace* workspace, ULONG datasetType, BSTR container, BSTR tableName, IArray** names)) \
    SLOT(14, PushCurrentWorkspace, ()) \
    SLOT(15, PopCurrentWorkspace, ()) \
    SLOT(16, ResetCaches, (ULONG level)) \
    SLOT(17, RefreshBlockSkipZORSchemaLockCheck, (VARIANT_BOOL keepUnlocked)) \
    SLOT(18, AddDatasetToCache, (BSTR path, IWorkspace* workspace)) \
    SLOT(19, FindCachedDataset, (BSTR path, IUnknown** object)) \
    SLOT(20, ReleaseCachedObject, (IUnknown* object)) \
    SLOT(21, RemoveCachedPath, (BSTR path)) \
    SLOT(22, CreateFeatureClassName, (BSTR path, IName** name)) \
    SLOT(23, CreateRasterDatasetName, (BSTR path, IName** name)) \
    SLOT(24, CreateDatasetName, (BSTR path, IName** name)) \
    SLOT(25, CreateTableName, (BSTR path, IName** name)) \
    SLOT(26, ToggleWorkspaceFactories, (VARIANT_BOOL enable)) \
    SLOT(27, putref_SpatialReference, (ISpatialReference* spatialReference)) \
    SLOT(28, get_SpatialReference, (ISpatialReference** spatialReference)) \
    SLOT(29, GetConnectionFileName, (BSTR path, BSTR* name)) \
    SLOT(30, GetConnectionFileRoot, (BSTR path, BSTR* root)) \
    SLOT(31, put_FallbackWorkspaceA, (BSTR path)) \
    SLOT(32, put_FallbackWorkspaceB, (BSTR path)) \
    SLOT(33, get_FallbackWorkspaceB, (BSTR* path)) \
    SLOT(34, put_FallbackWorkspaceC, (BSTR path)) \
    SLOT(35, get_FallbackWorkspaceC, (BSTR* path)) \
    SLOT(36, ParseCatalogPath, (BSTR path, IDEBrowseOptions* options, IGPDataType* type, IUnknown** result)) \
    SLOT(37, GetProjectMapMembers, (BSTR projectPath, IArray** members, IArray** definitions)) \
    SLOT(38, ClearDatasetCache, (LONG code)) \
    SLOT(39, CacheObjectOfName, (IName* name, IUnknown* object)) \
    ANSWER(40, ReservedImplCall2, (), S_OK) \
    ANSWER(41, ReservedImplCall3, (), S_OK) \
    SLOT(42, SyncCacheWithRepository, ()) \
    SLOT(43, get_OptionA, (VARIANT_BOOL* option)) \
    SLOT(44, put_OptionA, (VARIANT_BOOL option)) \
    SLOT(45, CopyHeldPropertySet, (IPropertySet* properties)) \
    SLOT(46, SetWorkspaceVersioningParameters, (IUnknown* object)) \
    SLOT(47, SetWorkspaceVersioningParametersFromConnect, (IUnknown* object)) \
    SLOT(48, DownloadURLToTempFile, (BSTR address, BSTR extension, BSTR* filePath)) \
    SLOT(49, ClearPathCache, ()) \
    SLOT(50, FindPathCacheEntry, (BSTR key, IUnknown** object)) \
    SLOT(51, ConvertLayerToMapMember, (IUnknown* object, IDataset** member)) \
    SLOT(52, HasFallbackWorkspaceA, (VARIANT_BOOL* has)) \
    SLOT(53, RemoveCacheByLocation, (BSTR path)) \
    SLOT(54, ClearCacheIfEnabled, ()) \
    SLOT(55, get_CachingEnabled, (VARIANT_BOOL* enabled, SHORT* second)) \
    SLOT(56, put_CachingEnabled, (VARIANT_BOOL enabled)) \
    SLOT(57, get_OptionB, (VARIANT_BOOL* option)) \
    SLOT(58, put_OptionB, (VARIANT_BOOL option)) \
    SLOT(59, get_CachingSuspended, (VARIANT_BOOL* suspended)) \
    SLOT(60, put_CachingSuspended, (VARIANT_BOOL suspended)) \
    SLOT(61, get_OptionC, (VARIANT_BOOL* option)) \
    SLOT(62, put_OptionC, (VARIANT_BOOL option)) \
    SLOT(63, RemoveHeldWorkspace, (IUnknown* object)) \
    SLOT(64, get_OptionD, (VARIANT_BOOL* option)) \
    SLOT(65, put_OptionD, (VARIANT_BOOL option)) \
    SLOT(66, put_RunGPOnlyInMainThread, (VARIANT_BOOL flag))

// Slots 3 to 12, 31 and 32 repeat operations of the IDEUtilitiesImpl list, and slots 13 to 30
// repeat those of IDEUtilities, at other positions: ResetCaches is slot 16 there and slot 8 here.
// Parameter types must stay identical in both lists. If one copy changes, an override written for
// the other still compiles, because it overrides that one, while the changed slot silently keeps
// its default and answers E_NOTIMPL. Parameter names are free to differ, except in a NULL_OUT
// line, where the last argument must name the out parameter that the default body clears.
#define VELTRAXIS_IDEUTILITIESIMPL2_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, GetCatalogPathFromDataset, (IUnknown* object, BSTR* path)) \
    SLOT(4, GetCatalogPathFromName, (IUnknown* name, BSTR* path)) \
    SLOT(5, GetWorkspaceName, (BSTR path, IName** name)) \
    SLOT(6, CatalogPathExists, (BSTR path, IGPDataType* type, VARIANT_BOOL* exists)) \
    SLOT(7, ResolveTablePath, (IWorkspace* workspace, ULONG datasetType, BSTR container, BSTR tableName, IArray** names)) \
    SLOT(8, ResetCaches, (ULONG level)) \
    SLOT(9, CreateFeatureClassName, (BSTR path, IName** name)) \
    SLOT(10, CreateRasterDatasetName, (BSTR path, IName** name)) \
    SLOT(11, CreateDatasetName, (BSTR path, IName** name)) \
    SLOT(12, CreateTableName, (BSTR path, IName** name)) \
    SLOT(13, CompareDataElementArrays, (IArray* first, IArray* second, VARIANT_BOOL* equal)) \
    SLOT(14, put_CurrentWorkspace, (BSTR path)) \
    SLOT(15, get_CurrentWorkspace, (BSTR* path)) \
    SLOT(16, MakeDataElement, (BSTR path, IDEBrowseOptions* options, IGPDataType* type, IDataElement** element)) \
    SLOT(17, GetDataElementFromName, (IName* name, IDataElement** element)) \
    SLOT(18, SyncDataElement, (IDataElement* element, IDEBrowseOptions* options)) \
    SLOT(19, OpenDatasetOfDataElement, (IDataElement* element, IDataset** dataset)) \
    SLOT(20, OpenDatasetFromPathCached, (BSTR path, IGPDataType* type, IDataset** dataset)) \
    SLOT(21, DeleteDataElement, (IGPValue* value)) \
    SLOT(22, RenameDataElement, (IGPValue* source, IGPValue* target)) \
    SLOT(23, CheckDataElementPair, (IGPValue* first, IGPValue* second)) \
    SLOT(24, ValueDataExists, (IGPValue* value, VARIANT_BOOL* exists)) \
    SLOT(25, MatchesWildcardPattern, (BSTR pattern, BSTR text, VARIANT_BOOL* matches)) \
    SLOT(26, GetServerConnectionName, (IDataElement* element, IName** name)) \
    SLOT(27, GetNameFromPath, (BSTR path, IGPDataType* type, IName** name)) \
    SLOT(28, GetFileOfPath, (BSTR path, BSTR* file)) \
    SLOT(29, GetParentOfPath, (BSTR path, BSTR* parent)) \
    SLOT(30, GetDataElementFromPathEx, (BSTR path, IDEBrowseOptions* options, IArray** elements)) \
    SLOT(31, putref_SpatialReference, (ISpatialReference* spatialReference)) \
    SLOT(32, get_SpatialReference, (ISpatialReference** spatialReference))

// The three reserved lines hold positions 5 to 7 so that GetServerConnectionName stays at slot 8;
// without them it would move up to slot 5 and callers would reach the wrong method. A SLOT default
// answers E_NOTIMPL too, but there it means not built yet, whereas for these ANSWER lines the
// status is the whole behaviour. Slot 8 has the signature of slot 23 of IDEUtilities and slot 26
// of IDEUtilitiesImpl2, so a class deriving from all three faces answers them with one override.
// The dataset type is a LONG here but a ULONG in ResolveTablePath.
#define VELTRAXIS_IWORKSPACEDATAELEMENTSEXTENSION_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, CreateDataElementForDatasetType, (LONG datasetType, IDataElement** element)) \
    SLOT(4, FillDataElementForDatasetType, (LONG datasetType, IUnknown* source, IUnknown* target)) \
    ANSWER(5, ReservedExtension1, (), E_NOTIMPL) \
    ANSWER(6, ReservedExtension2, (), E_NOTIMPL) \
    ANSWER(7, ReservedExtension3, (), E_NOTIMPL) \
    SLOT(8, GetServerConnectionName, (IDataElement* element, IName** name))

// Names the class, while the iid inside each face names an interface: a client uses this value to
// say which object it wants and an iid to say which face of it. The two kinds must not be swapped,
// although both are built by MakeGuid from the same text form. Being inline constexpr, the
// constant can sit in a header included by many sources and still be one definition. Code built
// with an earlier value would no longer name this class, so the text has to stay fixed once
// clients use it.
inline constexpr CLSID CLSID_DEUtilities = MakeGuid("{F0C2AA3E-B2F1-4208-9843-6A3C70A4680A}");

// The internal face.
VELTRAXIS_FACE(IDEUtilitiesImpl, "{0E32B973-EC2D-4856-A9B4-98F50F6263D6}", VELTRAXIS_IDEUTILITIESIMPL_SLOTS);

// Every slot is an operation of IDEUtilities or IDEUtilitiesImpl under the same
// name and parameter list, so the one override of that operation answers it.
VELTRAXIS_FACE(IDEUtilitiesImpl2, "{09BF424C-93BC-4BE0-A3CD-0B2E61E0383E}", VELTRAXIS_IDEUTILITIESIMPL2_SLOTS);

// Data elements by dataset type; slot 8 is IDEUtilities::GetServerConnectionName.
VELTRAXIS_FACE(IWorkspaceDataElementsExtension, "{52469F9D-77E1-459F-89D0-D400B2E2495D}", VELTRAXIS_IWORKSPACEDATAELEMENTSEXTENSION_SLOTS);
