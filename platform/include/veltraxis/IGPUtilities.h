// The faces of the per-thread utilities object GPUtilities, each declared from
// one slot list. This header declares the class identifier and the public
// face and brings in every other face of the object.
// Slot numbers count IUnknown's three; veltraxis/FaceSlots.h tells how a list
// is read.
#pragma once

#include "veltraxis/FaceSlots.h"
#include "veltraxis/UtilitiesTypes.h"
#include "veltraxis/IGPGraphUtilities.h"
#include "veltraxis/IGPMessageManager.h"
#include "veltraxis/IGPMosaicDatasetUtilities.h"
#include "veltraxis/IGPUtilitiesExtra.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "veltraxis/IGPUtilitiesUI.h"

// Fixes the binary layout of the object's public face and the identifiers under which callers ask
// for it. The slot list is the single source: VELTRAXIS_FACE applies it to build IGPUtilities4,
// and IGPUtilities is an alias of that same type. A caller creates the object by
// CLSID_GPUtilities, asks for one of the four interface identifiers and then calls by slot, so
// list order and signatures are the contract. The three identifier structs hold only the further
// identifiers, which an interface list maps onto the same part. Including this header also brings
// in the object's other faces.
#define VELTRAXIS_IGPUTILITIES4_SLOTS(SLOT, ANSWER, NULL_OUT) \
    SLOT(3, ValidateParameters, (IArray* parameters, IArray* values, VARIANT_BOOL updateValues, VARIANT_BOOL acceptDerived, IUnknown* environments, IGPMessages** messages)) \
    SLOT(4, ValidateParameter, (IGPParameter3* parameter, IUnknown* element, VARIANT_BOOL updateValues, VARIANT_BOOL acceptDerived, IUnknown* environments, IGPMessage* message)) \
    SLOT(5, IsErrorMessage, (IUnknown* messages, LONG index, VARIANT_BOOL* isError)) \
    SLOT(6, CreateDefaultOutputValue, (IUnknown* environments, BSTR suffix, IGPParameter3* output, IGPValue* input, BSTR extension, LONG maxNameLength, IGPValue** value)) \
    SLOT(7, QualifyDataElementPath, (IGPValue* value)) \
    SLOT(8, QualifyCatalogPath, (BSTR path, BSTR* qualified)) \
    SLOT(9, GetUnqualifiedName, (IGPValue* value, BSTR* name)) \
    SLOT(10, put_CurrentWorkspace, (BSTR path)) \
    SLOT(11, get_CurrentWorkspace, (BSTR* path)) \
    SLOT(12, get_IgnoredObject, (IUnknown** object)) \
    SLOT(13, get_IgnoredFlag, (VARIANT_BOOL* flag)) \
    SLOT(14, put_IgnoredFlag, (VARIANT_BOOL flag)) \
    SLOT(15, MakeDataElement, (BSTR path, IGPDataType* type, IDEBrowseOptions* options, IDataElement** element)) \
    SLOT(16, GetDataElementFromName, (IName* name, IDataElement** element)) \
    SLOT(17, SyncDataElement, (IDataElement* element, IDEBrowseOptions* options)) \
    SLOT(18, MakeOutputDataElement, (BSTR name, IGPDataType* type, BSTR workspacePath, IDataElement** element)) \
    SLOT(19, MakeFeatureLayerValue, (BSTR path, IGPValue** value)) \
    SLOT(20, MakeRasterDataElement, (BSTR path, IRasterDataset** raster)) \
    SLOT(21, MakeDataElementOfType, (BSTR path, IFeatureDataset** dataset)) \
    SLOT(22, MakeTableDataElement, (BSTR path, ITable** table)) \
    SLOT(23, OpenDatasetOfKind1, (BSTR path, IDataset** dataset)) \
    SLOT(24, OpenDatasetOfKind2, (BSTR path, IDataset** dataset)) \
    SLOT(25, CreateFeatureClassName, (BSTR path, IName** name)) \
    SLOT(26, CreateRasterDatasetName, (BSTR path, IName** name)) \
    SLOT(27, CreateRasterCatalogName, (BSTR path, IName** name)) \
    SLOT(28, OpenDatasetFromDataElement, (BSTR path, IName** name)) \
    SLOT(29, GetServiceDataPath, (IUnknown* value, IDataset** dataset)) \
    SLOT(30, GetWorkspaceFromPath, (BSTR path, IDataset** workspace)) \
    ANSWER(31, Reserved31, (), E_NOTIMPL) \
    SLOT(32, ReservedDataElementCall, (IUnknown* argument)) \
    SLOT(33, ExportFeatureClass, (IDataElement* input, IDataElement* output)) \
    SLOT(34, Rename, (IGPValue* from, IGPValue* to, IArray* definitions, IStringArray* mapPaths)) \
    SLOT(35, CopyValueToOutput, (IGPValue* source, IGPValue* output)) \
    SLOT(36, ValueDataExistsNoCache, (IGPValue* value, VARIANT_BOOL* exists)) \
    SLOT(37, IsSamePathPrefix, (BSTR pattern, BSTR path, VARIANT_BOOL* matches)) \
    SLOT(38, GetServerConnectionName, (IUnknown* object, IName** name)) \
    SLOT(39, GetDataElementFromPath, (BSTR path, IName** name)) \
    SLOT(40, GetDataElementTypeless, (BSTR path, IUnknown** object)) \
    SLOT(41, HasField, (IUnknown* value, IField* field, VARIANT_BOOL* hasField)) \
    SLOT(42, FindField, (IUnknown* value, BSTR name, IField** field)) \
    SLOT(43, GetMapMemberFromPath, (BSTR path, IDataset** member)) \
    SLOT(44, GetMapMemberAndDatasetFromPath, (BSTR path, IDataset** member, IGPValue** layerValue)) \
    SLOT(45, GetMapMemberValues, (VARIANT_BOOL flag, IEnumGPValue** values)) \
    SLOT(46, QueryMapMemberFromPath, (BSTR path, IUnknown* unused, IGPLayer** layer)) \
    SLOT(47, FindEnvironment, (IArray* environments, BSTR name, IGPEnvironment** environment)) \
    SLOT(48, RegisterMapMemberOfValue, (IUnknown* value)) \
    SLOT(49, RegisterMapMemberOfDataset, (IUnknown* dataset, IUnknown* source, VARIANT_BOOL flag)) \
    SLOT(50, GetLayerValues, (IUnknown* member, IGPLayer** layer)) \
    SLOT(51, GetWorkspaceDataElement, (BSTR path, IName** workspaceName)) \
    SLOT(52, UnpackGPValue, (IUnknown* element, IGPValue** value)) \
    SLOT(53, GetRasterDataElementOfLayer, (IUnknown* value, IOpenedRaster** raster)) \
    SLOT(54, GetQueryFilterOfLayer, (IUnknown* value, IFeatureClass** featureClass, IQueryFilter** filter)) \
    SLOT(55, GetQueryFilterOfLayerEx, (IUnknown* value, ITable** table, IQueryFilter** filter)) \
    SLOT(56, GetDatasetOfLayerValue, (IUnknown* value, IUnknown** dataset)) \
    SLOT(57, GetDatasetOfLayerOrTable, (IUnknown* value, IDataset** dataset)) \
    SLOT(58, GetReportDataSource, (IUnknown* value, IUnknown** table)) \
    ANSWER(59, Reserved59, (), S_OK) \
    SLOT(60, AddStandaloneTable, (BSTR path, IDataset** member)) \
    SLOT(61, AddStandaloneTableEx, (BSTR path, IDataset** member, IGPTableView** tableView)) \
    SLOT(62, GetStandaloneTableValues, (VARIANT_BOOL flag, IEnumGPValue** values)) \
    SLOT(63, IsAutocompleteActive, (IUnknown* value, VARIANT_BOOL* answer)) \
    SLOT(64, AddTableViewToDocument, (BSTR path, IUnknown* second, IGPTableView** tableView)) \
    SLOT(65, RegisterMapMemberOfValue2, (IUnknown* value)) \
    SLOT(66, RegisterMapMemberOfDataset2, (IUnknown* dataset, IUnknown* source, VARIANT_BOOL flag)) \
    SLOT(67, GetTableViewOfStandaloneTable, (IUnknown* member, IUnknown** tableView)) \
    SLOT(68, GetFields, (IUnknown* value, IFields** fields)) \
    SLOT(69, get_OptionFlag8, (VARIANT_BOOL* flag)) \
    SLOT(70, GenerateSpatialReference, (IArray* inputs, ITable* table, double number, ISpatialReference** spatialReference, IEnvelope** extent, VARIANT_BOOL* mFlag, double* mMin, double* mMax, VARIANT_BOOL* zFlag, double* zMin, double* zMax)) \
    SLOT(71, GetSpatialGridSizes, (IGPEnvironmentManager* environments, IUnknown* reserved1, double grid1, double grid2, double grid3, IUnknown* reserved2, IUnknown* geometryDefinition)) \
    SLOT(72, IsDataValue, (IUnknown* object, VARIANT_BOOL* isData)) \
    SLOT(73, IsElementValueDerived, (IUnknown* element, VARIANT_BOOL* derived)) \
    ANSWER(74, Reserved74, (), S_OK) \
    SLOT(75, SetValueOfElement, (IUnknown* value, IUnknown* element)) \
    SLOT(76, MakeDataElementFromValue, (BSTR path, IGPDataType* type, LONG mode, IGPValue** value)) \
    SLOT(77, ValueDataExists, (IGPValue* value, VARIANT_BOOL check, VARIANT_BOOL* exists)) \
    SLOT(78, GetDataElementOfGPValue, (IDataElement* element, IUnknown** object)) \
    SLOT(79, UIRequestViaDEUtilities, (IUnknown* argument, IUnknown** result)) \
    SLOT(80, GetDataElementFromPathEx, (BSTR path, IDEBrowseOptions* options, IArray** elements)) \
    SLOT(81, GetStandaloneTableValuesEx, (VARIANT_BOOL flag, IEnumGPValue** values)) \
    SLOT(82, MakeLayerOrTableFromDataset, (IUnknown* input, IGPValue** value)) \
    SLOT(83, ResetGeneratedLayerNames, ()) \
    SLOT(84, RemoveDocumentLayerByName, (BSTR name)) \
    SLOT(85, RemoveDocumentTableByName, (BSTR name)) \
    SLOT(86, GetDatasetOfDataElement, (IGPValue* value, IUnknown** object)) \
    SLOT(87, GetOutputCoordinateSystem, (IGPEnvironmentManager* environments, ISpatialReference* input, IEnvelope* extent, double mMin, double mMax, double zMin, double zMax, IUnknown* location, ISpatialReference** result)) \
    SLOT(88, UnregisterMapMember, (IDataset* member)) \
    SLOT(89, UnregisterMapMemberAlt, (IDataset* member)) \
    SLOT(90, ValidateOutputName, (IGPParameter* parameter, IGPValue* value, IGPMessage* message, IUnknown* environments, VARIANT_BOOL* exists)) \
    SLOT(91, GetLayerFileOfValue, (IUnknown* value, IUnknown** object)) \
    SLOT(92, SaveMapLayersToLayerFile, (BSTR path, IDataset* member)) \
    NULL_OUT(93, Reserved93, (IUnknown** object), object) \
    SLOT(94, QueryHostObjectA, (IUnknown** object)) \
    SLOT(95, QueryHostObjectB, (IUnknown** object)) \
    SLOT(96, get_IsRunningInHostApplication, (VARIANT_BOOL* running)) \
    SLOT(97, GetLayerFileOfLayer, (IUnknown* value, IUnknown* option, IUnknown* templateLayer, IUnknown** dataset)) \
    SLOT(98, ForwardToHostUI20, (IUnknown** object)) \
    SLOT(99, StartServiceEditing, (IUnknown* workspaceEdit, SHORT mode, VARIANT_BOOL privateSession, const wchar_t* text)) \
    SLOT(100, FinishServiceEditingA, (IUnknown* workspaceEdit)) \
    SLOT(101, FinishServiceEditingB, (IUnknown* workspaceEdit)) \
    SLOT(102, putref_DataElementCache, (IUnknown* cache)) \
    SLOT(103, get_DataElementCache, (IUnknown** cache)) \
    SLOT(104, GetGeoTransformations, (IGPParameter* parameter, IUnknown* reserved, ISpatialReference* input, ISpatialReference* output, IGPMessage* message)) \
    SLOT(105, GetGeoTransformationsEx, (IGPValue* value, ISpatialReference* input, ISpatialReference* output, IGeoTransformation** transformation)) \
    SLOT(106, GetExtentOfValue, (IUnknown* value, LONG* kind, IEnvelope** extent)) \
    SLOT(107, GenerateOutputSpatialReference, (IGPEnvironmentManager* environments, ISpatialReference* input, ISpatialReference* outputCoordinateSystem, IEnvelope* extent, double mMin, double mMax, double zMin, double zMax, IUnknown* location, ISpatialReference** result)) \
    SLOT(108, CreateToolboxFromCategory, (BSTR familyName, BSTR folder, BSTR toolboxName)) \
    ANSWER(109, Reserved109, (), S_OK) \
    SLOT(110, MakeValueTableName, (IUnknown* value, BSTR proposed, BSTR* name)) \
    ANSWER(111, Reserved111, (), S_OK) \
    SLOT(112, GetInMemoryWorkspace, (IWorkspace** workspace)) \
    ANSWER(113, Reserved113, (), S_OK) \
    SLOT(114, GetLayerFileOfMapMember, (BSTR path, IUnknown** object)) \
    SLOT(115, PrepareEditSession, (IUnknown* object)) \
    SLOT(116, FinishEditSession, (VARIANT_BOOL discard)) \
    SLOT(117, RemoveDocumentMember, (IUnknown* value)) \
    ANSWER(118, Reserved118, (), E_NOTIMPL) \
    SLOT(119, IsMapInRepository, (BSTR projectPath, BSTR mapName)) \
    SLOT(120, LoadMapDocument, (BSTR path)) \
    SLOT(121, OpenDatasetFromPath, (BSTR path, IDataset** dataset)) \
    SLOT(122, OpenStandaloneTableFromLocation, (BSTR location, IDataset** table)) \
    SLOT(123, GetQueryFilterOfValue, (IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, ICursor** cursor)) \
    SLOT(124, GetQueryFilterOfValue2, (IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, ICursor** cursor)) \
    SLOT(125, GetSelectionSet, (IUnknown* value, IUnknown* area, ISelectionSet** selection)) \
    SLOT(126, GetFIDSetOfMember, (IUnknown* object, ISelectionSet* selection)) \
    SLOT(127, RefreshLayerSelection, (IUnknown* value, VARIANT_BOOL apply)) \
    SLOT(128, RefreshMapMemberRegistration, (IUnknown* object)) \
    SLOT(129, HasDefinitionSet, (IUnknown* value, VARIANT_BOOL* hasSet)) \
    SLOT(130, GetFIDSetOfValue, (IUnknown* value, IQueryFilter* filter, LONG method, VARIANT_BOOL invert, VARIANT_BOOL option, IFIDSet** fidSet)) \
    SLOT(131, GetDisplayTableOfMapMember, (IUnknown* member, IUnknown** table)) \
    SLOT(132, CreateRasterName, (BSTR path, VARIANT_BOOL flag, IName** name)) \
    SLOT(133, MakeDataElementEx, (BSTR path, IGPDataType* type, IDEBrowseOptions* options, VARIANT_BOOL flag, IDataElement** element)) \
    SLOT(134, GetSelectionSetOfMapMember, (IUnknown* value, IQueryFilter* filter, LONG method, VARIANT_BOOL invert, VARIANT_BOOL option, ISelectionSet** selection)) \
    SLOT(135, GetRowValueStorage, (IRow* row, void** storage)) \
    SLOT(136, CopyRowValues, (IRow* row, VARIANT** values)) \
    SLOT(137, SetRowValues, (IRow* row, LONG shapeField, VARIANT* values)) \
    SLOT(138, AllocRowValues, (IRow* row, VARIANT** values)) \
    SLOT(139, FreeRowValues, (IRow* row, VARIANT* values)) \
    SLOT(140, ReadRowBlock, (ICursor* cursor, LONG rowCount, VARIANT** block, LONG* rowsRead)) \
    SLOT(141, InsertRowBlock, (ICursor* insertCursor, IRowBuffer* buffer, LONG shapeField, VARIANT* block, LONG rowCount)) \
    SLOT(142, AllocRowBlock, (ICursor* cursor, LONG rowCount, VARIANT** block)) \
    SLOT(143, FreeRowBlock, (ICursor* cursor, VARIANT* block, LONG rowCount)) \
    SLOT(144, PackRowsToBytes, (ICursor* cursor, LONG rowCount, LONG* rowsPacked, VARIANT* bytes)) \
    SLOT(145, UnpackRowsFromBytes, (ICursor* insertCursor, IRowBuffer* buffer, LONG shapeField, VARIANT* bytes, LONG rowCount)) \
    SLOT(146, putref_UnpackFieldMap, (ILongArray* fieldMap)) \
    SLOT(147, GetWorkspaceFromPathEx, (BSTR path, IGPDataType* type, IDataset** workspace)) \
    SLOT(148, get_RowArray, (IArray** rows)) \
    SLOT(149, AddToRowArray, (IUnknown* object)) \
    SLOT(150, ClearRowArray, ()) \
    SLOT(151, CheckEditSession, (IUnknown* object, VARIANT_BOOL startOperation, const wchar_t* text, VARIANT_BOOL force, IUnknown** workspaceEdit, VARIANT_BOOL* servicePath, VARIANT_BOOL* alreadyEditing, VARIANT_BOOL* operationSuppressed, VARIANT_BOOL* sessionStarted, VARIANT_BOOL* operationStarted)) \
    SLOT(152, EndEditSession, (VARIANT_BOOL servicePath, VARIANT_BOOL operationSuppressed, VARIANT_BOOL operationStarted, VARIANT_BOOL discard, VARIANT_BOOL alreadyEditing, VARIANT_BOOL sessionStarted, IUnknown* workspaceEdit))

// This identifies the class to create, not an interface to query for, so it belongs in the class
// argument of a creation call and never in QueryInterface. Because the variable is constexpr,
// MakeGuid has to turn the text into a CLSID during compilation. The inline keyword lets any
// number of source files include this header and still share one definition. Registered or stored
// copies of the value must match it exactly, or creation by class identifier no longer finds the
// class.
inline constexpr CLSID CLSID_GPUtilities = MakeGuid("{59E42101-2F33-4B6D-8CEE-EED9D98D1957}");

// The public face. IGPUtilities, IGPUtilities2, IGPUtilities3 and
// IGPUtilities4 are one face with all 150 methods: the object answers the
// four identifiers below with the same pointer. Its own identifier is the
// first, that of IGPUtilities.
VELTRAXIS_FACE(IGPUtilities4, "{32F06B8F-A395-4F4E-B24F-52BBEF06A036}", VELTRAXIS_IGPUTILITIES4_SLOTS);

using IGPUtilities = IGPUtilities4;

// The other three identifiers of the chain, for interface lists that answer
// them with the IGPUtilities4 part (AnswerAs<IGPUtilities2Identifier, IGPUtilities4>).
struct IGPUtilities2Identifier {
    // A pointer obtained under this identifier has the full IGPUtilities4 layout, slots 3 to 152,
    // and not a shorter table. The value must stay different from the other identifiers, since it
    // is the only thing that tells the requests apart. As a static constexpr member it is
    // implicitly inline and needs no definition in a source file.
    static constexpr IID iid = MakeGuid("{D57E3B9B-5481-4F28-9F31-F0B8756B53B9}");
};
// This type is a label for use as a template argument: it has no base class, no virtual method and
// no data in its instances. An interface pointer must never be cast to it; the type to call
// through is IGPUtilities4. The label is needed because a face type has only one identifier of its
// own, so a further identifier for the same part needs a type of its own to carry it.
struct IGPUtilities3Identifier {
    // Clients compare this value bit for bit when they query, so it is as fixed as the slot order.
    // An interface list without an entry for it would leave such a query to end in E_NOINTERFACE,
    // although the object has the very methods asked for.
    static constexpr IID iid = MakeGuid("{EAFC0938-C62E-43D5-B9CA-CB0045155860}");
};
// The name is easy to confuse with the face IGPUtilities4. The face was declared with the
// identifier beginning 32F06B8F, the first of the chain, while this label carries the one
// beginning BF7053F9. Code that derives the identifier from the face type therefore asks for the
// first, and only code that names this label asks for the fourth. Both requests are meant to end
// at the same pointer, so the mix-up shows only where identifiers themselves are compared, listed
// or logged.
struct IGPUtilities4Identifier {
    // Giving this value to the face in place of its own would change what the face type stands
    // for, and the first identifier would then need a label and an interface list entry to stay
    // reachable. The four values belong together: when an interface list is changed, check that
    // the face's own identifier and all three labels are still answered.
    static constexpr IID iid = MakeGuid("{BF7053F9-A5A4-4128-A85F-7459B1DD46CD}");
};
