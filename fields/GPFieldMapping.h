// The field mapping value: the ordered field maps of a tool's output, the
// tables they were built from and the options of the default builder, with
// its text form, its stream and XML forms, its copies; and its data type.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "elemfound/IDETable.h"
#include "fields/FieldKinds.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "toolrunner/IGPValueExpression.h"
#include "values/DataType.h"
#include "veltraxis/IGPFieldMapping.h"
#include "veltraxis/IGPToolTip.h"
#include "viewfound/Tavrin.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct IArray;
struct IFieldChecker;
struct IGPUtilities4;

namespace kavo {

// An item of the text that cannot be read.
inline constexpr LONG kUnreadableFieldMapMessage = 801;

class GPFieldMapping final : public Unknown,
                             public GPValue,
                             public IGPFieldMapping,
                             public IGPFieldMappingImpl,
                             public IDocumentVersionSupport,
                             public IGPValueExpression,
                             public IGPToolTip {
    KAVO_INTERFACES(GPFieldMapping, IGPValue, IGPDescribe, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IGPFieldMapping, IGPFieldMappingImpl,
                    IDocumentVersionSupport, IGPValueExpression, IGPToolTip)
    KAVO_IDENTITY(kGPFieldMappingIdentity)

    // The tables a text names, while SetAsText reads it.
    struct ParseState {
        std::unordered_map<std::wstring, ComPtr<IDEGdbTable7>> index;
        std::vector<ComPtr<IDEGdbTable7>> tables;
    };

    VARIANT_BOOL fixedFieldMaps_ = VARIANT_FALSE;
    VARIANT_BOOL secondOption_ = VARIANT_FALSE;
    VARIANT_BOOL qualifyNames_ = VARIANT_TRUE;
    VARIANT_BOOL cleared_ = VARIANT_FALSE;
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IArray> tables_;
    ComPtr<IFieldChecker> fieldChecker_;
    ComPtr<IDEGdbTable7> targetTable_;
    std::vector<ComPtr<IGPFieldMap>> fieldMaps_;
    std::unique_ptr<ParseState> parse_;
    VARIANT_BOOL edited_ = VARIANT_FALSE;
    LONG mappingMode_ = 0;

public:
    explicit GPFieldMapping(IUnknown* outer);

    // IGPValue: empty without field maps. The text is the maps' texts
    // joined by ";": output name, alias in double quotes, the editable,
    // nullable and required flags, length, type, precision and scale
    // (blank-separated), then merge rule, join delimiter ("#" for none) and
    // per input entry table path, field name, start and end (all
    // comma-separated). A piece that would break the split is written in
    // double quotes.
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IGPFieldMapping
    HRESULT UpdateTables(IArray* tables, IUnknown* outputWorkspace) override;
    HRESULT get_OutputFields(IFields** fields) override;
    HRESULT RemoveAll() override;
    HRESULT get_FieldMapCount(LONG* count) override;
    HRESULT GetFieldMap(LONG index, IGPFieldMap** fieldMap) override;
    HRESULT ReplaceFieldMap(LONG index, IGPFieldMap* fieldMap) override;
    HRESULT AddFieldMap(IGPFieldMap* fieldMap) override;
    HRESULT FindFieldMapIndex(BSTR name, LONG* index) override;
    HRESULT RemoveFieldMap(LONG index) override;
    HRESULT Initialize(LONG mode, IUnknown* targetTable, IArray* tables) override;

    // IGPFieldMappingImpl
    HRESULT Rebuild() override;
    HRESULT RemoveEmptyFieldMaps() override;
    HRESULT Reserved() override;
    HRESULT GetTableCopies(IArray** tables) override;
    HRESULT putref_Tables(IArray* tables) override;
    HRESULT get_FixedFieldMaps(VARIANT_BOOL* fixed) override;
    HRESULT put_FixedFieldMaps(VARIANT_BOOL fixed) override;
    HRESULT get_SecondOption(VARIANT_BOOL* option) override;
    HRESULT put_SecondOption(VARIANT_BOOL option) override;
    HRESULT get_TargetTable(IDEGdbTable7** table) override;
    HRESULT putref_TargetTable(IDEGdbTable7* table) override;
    HRESULT get_QualifyNames(VARIANT_BOOL* qualify) override;
    HRESULT put_QualifyNames(VARIANT_BOOL qualify) override;
    HRESULT get_Cleared(VARIANT_BOOL* cleared) override;
    HRESULT put_Cleared(VARIANT_BOOL cleared) override;
    HRESULT get_Edited(VARIANT_BOOL* edited) override;

    // IDocumentVersionSupport: every version of 0 or more; no replacement.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // IGPValueExpression: always resolved, without variables.
    HRESULT get_Resolved(VARIANT_BOOL* resolved) override;
    HRESULT put_Resolved(VARIANT_BOOL resolved) override;
    HRESULT ResolveValue(IGPVariableManager* manager, IGPValue** resolved) override;
    HRESULT GetVariableNames(IStringArray** names) override;
    HRESULT get_Variables(IArray** variables) override;
    HRESULT putref_Variables(IArray* variables) override;
    HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) override;

    // IGPToolTip: the maps' texts joined by line feeds.
    HRESULT get_ToolTip(BSTR* toolTip) override;

    // Stream form: version, the base's part, the field maps, the tables,
    // from version 2 the target table, from version 3 the edited flag.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // XML form: type "GPFieldMapping", the base's part and the text as
    // "Value".
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: copies are clones of the field maps and the tables; equal
    // mappings have equal field maps in order and equal target tables.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPFieldMapping() override = default;

    bool Holds(LONG index) const noexcept
    {
        return index >= 0 && static_cast<std::size_t>(index) < fieldMaps_.size();
    }
    HRESULT PrintMaps(const wchar_t* separator, BSTR* text);
    HRESULT ReadText(std::wstring_view text, std::vector<ComPtr<IGPFieldMap>>& maps);
    HRESULT ParseFieldMap(std::wstring_view item, ComPtr<IGPFieldMap>& map);
    HRESULT ResolveTable(const std::wstring& path, ComPtr<IDEGdbTable7>& table);
    HRESULT TableFromUtilities(const std::wstring& path, ComPtr<IDEGdbTable7>& table);
    HRESULT CorrectOutputFields();
    HRESULT SyncTablesFromFieldMaps();
    HRESULT AddDefaultFieldMaps(IArray* added);
    HRESULT TableElementOf(IUnknown* element, ComPtr<IDEGdbTable7>& table);
    HRESULT EnsureTables();
    // The base's empty flag, which its stream and XML parts carry, says
    // whether the mapping holds field maps.
    void FollowMaps() noexcept { empty_ = fieldMaps_.empty() ? VARIANT_TRUE : VARIANT_FALSE; }
    // Target-table mode: one map per field of the target, as the open map
    // shows it when it does.
    HRESULT AddTargetFieldMaps(IDEGdbTable7* target);
    std::vector<Tavrin::FieldInfoEntry> DisplayedFields(IDEGdbTable7* table);
};

} // namespace kavo
