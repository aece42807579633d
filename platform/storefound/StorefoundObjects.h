// How the geodatabase core's objects make one another: workspaces make
// tables, factories make workspaces, everything makes names.
#pragma once

#include "storefound/GdalSession.h"
#include "storefound/WorkspaceKinds.h"

#include "com/com_ptr.h"
#include "oxbase/Variant.h"
#include "storefound/IRecordSet.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/RasterWorkspace.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ISpatialReference;

namespace storefound {

// One layer of an open dataset and the workspace it belongs to.
struct LayerSource {
    DatasetRef dataset;
    void* layer = nullptr; // the OGR layer, owned by the dataset
    WorkspaceKind kind = WorkspaceKind::InMemory;
    ComPtr<IWorkspace> workspace;
    // A folder's table: the name of its file in the folder, with extension.
    std::wstring file;
};

// A table, or a feature class when the layer has a geometry column.
HRESULT MakeTable(LayerSource source, ITable** table);

// A transaction of the dataset behind a table of this core (E_INVALIDARG
// for another table): Begin gives S_FALSE when the dataset keeps none and
// E_FAIL when it refuses one; End commits or rolls back the open one.
HRESULT BeginTableTransaction(ITable* table);
HRESULT EndTableTransaction(ITable* table, bool commit);

// A workspace of a kind at a path (the name of an in-memory one). Folder
// kinds have no dataset; a workspace without path holds no tables and only
// serves its kind's naming rules.
HRESULT MakeWorkspace(WorkspaceKind kind, std::wstring path, DatasetRef dataset, IWorkspace** workspace);

HRESULT MakeWorkspaceName(WorkspaceKind kind, std::wstring_view path, IWorkspaceName** name);
// A dataset name of type kavoDTFeatureClass, kavoDTRasterDataset,
// kavoDTRasterBand or (any other) kavoDTTable.
HRESULT MakeDatasetName(LONG type, std::wstring_view name, IWorkspaceName* workspaceName, IDatasetName** datasetName);

// The kind of an object of this core (E_INVALIDARG for any other object):
// a workspace's, or the kind behind a table's workspace.
HRESULT KindOfWorkspace(IWorkspace* workspace, WorkspaceKind& kind);
// The words the SQL of the workspace's kind reserves (a file geodatabase's
// for any other workspace), and whether a name is one of them, letter case
// aside (SqlSyntax.cpp).
std::span<const std::wstring_view> ReservedWordsOf(IWorkspace* workspace);
bool IsReservedWord(IWorkspace* workspace, std::wstring_view name);

// The calling thread's memory workspace datasets of a memory kind, by name
// (without regard to case). Find gives ERROR_FILE_NOT_FOUND as an HRESULT;
// Create gives STOREFOUND_E_ALREADY_EXISTS for a name in use; Drop forgets
// the dataset and deletes its tables (S_FALSE when there is none).
HRESULT FindMemoryDataset(WorkspaceKind kind, std::wstring_view name, DatasetRef& dataset);
HRESULT CreateMemoryDataset(WorkspaceKind kind, std::wstring_view name, DatasetRef& dataset);
HRESULT DropMemoryDataset(WorkspaceKind kind, std::wstring_view name);

// The layer metadata item giving the field types OGR's own types do not
// tell apart: one line a field, its type code, a space and its name
// (global ids among the UUID texts, timestamps with offset among the
// date-times).
inline constexpr const char* kFieldKindsMetadata = "STOREFOUND_FIELD_KINDS";

// Object values of rows. ObjectValueBytes: the bytes of a shape or blob
// value (a stream's from its start, a memory blob's memory, a shape's ISO
// WKB); E_FAIL for any other value. BlobValueOf: a new memory blob of the
// bytes. ShapeValueOfWkb: a new shape of the kind the WKB holds, in the
// spatial reference; a geometry no shape kind holds stays its WKB in a
// stream. DateWithOffsetValue: a new date-with-offset object.
// DateAndOffsetOf: a date-with-offset object's date and offset, or any
// other value made a date, offset 0. PlainValue: the value as record sets
// keep it (shapes and blobs as streams of their bytes, a timestamp with
// offset as its date).
HRESULT ObjectValueBytes(const VARIANT& value, std::vector<BYTE>& bytes);
HRESULT BlobValueOf(const BYTE* bytes, std::size_t size, Variant& value);
HRESULT ShapeValueOfWkb(const BYTE* bytes, std::size_t size, ISpatialReference* spatialReference, Variant& value);
HRESULT DateWithOffsetValue(DATE date, SHORT offset, Variant& value);
HRESULT DateAndOffsetOf(const VARIANT& value, DATE& date, SHORT& offset);
HRESULT PlainValue(Variant& value);

// The memory rasters (storefound/MemoryRasters.h). Open gives the raster of
// a name in the memory workspace of a kind and name, held by the workspace
// object given (ERROR_FILE_NOT_FOUND as an HRESULT when there is none);
// Drop forgets every raster of a workspace. OpenRasterBand opens the band a
// band name ("raster\Band_2") names through a raster face.
HRESULT OpenMemoryRaster(WorkspaceKind kind, std::wstring_view workspaceName, std::wstring_view name,
                         IWorkspace* workspace, IUnknown** raster);
void DropMemoryRasters(WorkspaceKind kind, std::wstring_view workspaceName) noexcept;
HRESULT OpenRasterBand(IRasterWorkspace* rasters, std::wstring_view bandName, IUnknown** band);

// A record set holding fields and rows (one value per field, made the
// field's kind of value; E_INVALIDARG for a row that does not fit), without
// a table until one is asked for.
HRESULT MakeRecordSetSnapshot(IFields* fields, std::vector<std::vector<Variant>> rows, IRecordSet** records);

// Names as the field checker makes them. ValidName: made valid under a
// kind's rules (characters, a letter first where names are identifiers, the
// length; an empty name becomes emptyName), error set to the first problem
// met (a kavoFieldNameErrorType; none when the name stays). UniqueName: the
// name, or when it equals a used name without regard to case the first of
// name "_1", "_2", ... within the length that equals none; duplicated tells
// which of the two.
std::wstring ValidName(std::wstring_view name, LONG maxLength, bool identifiersOnly, const wchar_t* emptyName,
                       LONG& error);
std::wstring UniqueName(std::wstring_view name, LONG maxLength, const std::vector<std::wstring>& used,
                        bool* duplicated = nullptr);

// Whether a local file is a raster one of the local raster drivers reads
// (its path checked first, as every file GDAL opens).
bool IsLocalRasterFile(const std::wstring& path);

// What this core's fields list tells the tables that hold it: a number that
// changes whenever the list or one of its fields changes.
class FieldsGenerationSource {
public:
    virtual unsigned Generation() const noexcept = 0;

protected:
    ~FieldsGenerationSource() = default;
};

// The generation source of this core's fields; null for other fields. It
// lives as long as the fields object does.
const FieldsGenerationSource* GenerationSourceOf(IFields* fields) noexcept;

// The field type code of a column of an OGR layer.
LONG FieldTypeOfOgr(WorkspaceKind kind, int ogrType, int ogrSubType);

} // namespace storefound
