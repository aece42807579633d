// One field map of a field mapping: an output field, the rule that merges
// its input fields' values, a join delimiter, and the input entries (a
// table, a field of it, start and end positions, a table number).
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPValue.h"
#include "elemfound/IDETable.h"
#include "server/ClassIdentity.h"
#include "server/Unknown.h"
#include "oxbase/String.h"
#include "veltraxis/IGPFieldMapping.h"

#include <vector>

struct IDataElement;

namespace kavo {

inline constexpr CLSID CLSID_GPFieldMap = MakeGuid("{DECF43A7-578A-48CA-BCA2-4B11148E2009}");

// Blob fields take and feed only Blob fields; Geometry fields feed none.
inline constexpr HRESULT kIncompatibleFieldType = static_cast<HRESULT>(0x80040655);

// The table element classes a stored mapping or field map may hold.
inline constexpr CLSID kTableElementClasses[] = {CLSID_DETable, CLSID_DEFeatureClass, CLSID_DELightTable};

inline constexpr LONG kTextFieldType = 4;
inline constexpr LONG kDateFieldType = 5;
inline constexpr LONG kGeometryFieldType = 7;
inline constexpr LONG kBlobFieldType = 8;

// The positions an input field of type Text with the length keeps: an end
// of -1 is the last character and a start of -1 the first; then an end of
// 0 or less becomes 254, and one at or beyond the length the last
// character.
void FitTextPositions(LONG length, LONG& start, LONG& end) noexcept;

class GPFieldMap final : public Unknown,
                         public IXMLSerialize,
                         public IClone,
                         public IPersistStream,
                         public IGPFieldMap,
                         public IGPFieldMapImpl,
                         public IDocumentVersionSupport {
    KAVO_INTERFACES(GPFieldMap, IXMLSerialize, IClone, IPersistStream, AnswerAs<IPersist, IPersistStream>,
                    IGPFieldMap, IGPFieldMapImpl, IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPFieldMap, L"GPFieldMap")

    struct InputEntry {
        ComPtr<IField> field;
        ComPtr<IDEGdbTable7> table;
        LONG start = -1;
        LONG end = -1;
        LONG tableNumber = 0;
    };

    ComPtr<IField> outputField_;
    LONG mergeRule_ = 0;
    String joinDelimiter_;
    std::vector<InputEntry> entries_;

public:
    explicit GPFieldMap(IUnknown* outer) : Unknown(outer) {}

    // IGPFieldMap
    HRESULT RemoveAll() override;
    HRESULT get_FieldCount(LONG* count) override;
    HRESULT GetInputFields(IFields** fields) override;
    HRESULT get_OutputField(IField** field) override;
    HRESULT putref_OutputField(IField* field) override;
    HRESULT get_MergeRule(LONG* rule) override;
    HRESULT put_MergeRule(LONG rule) override;
    HRESULT get_JoinDelimiter(BSTR* delimiter) override;
    HRESULT put_JoinDelimiter(BSTR delimiter) override;
    // A copy of the field is added; a Text field's unset end becomes its
    // length minus 1, an end of 0 or less 254, an end past the length the
    // length minus 1, an unset start 0.
    HRESULT AddInputField(IDEGdbTable7* table, IField* field, LONG start, LONG end) override;
    HRESULT FindInputField(IDEGdbTable7* table, BSTR fieldName, LONG* index) override;
    HRESULT RemoveInputField(LONG index) override;
    HRESULT GetField(LONG index, IField** field) override;
    HRESULT GetInputTable(LONG index, IDEGdbTable7** table) override;
    HRESULT GetStartEndPosition(LONG index, LONG* start, LONG* end) override;
    HRESULT SetStartEndPosition(LONG index, LONG start, LONG end) override;
    HRESULT GetTableNumber(LONG index, LONG* number) override;
    HRESULT SetTableNumber(LONG index, LONG number) override;

    // IGPFieldMapImpl
    HRESULT SwapInputFields(LONG index, LONG otherIndex) override;

    // IDocumentVersionSupport: every version of 0 or more; no replacement.
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // Stream form: version (1 for the older line's documents up to their
    // third version, else 2), merge rule, join delimiter, output field, the
    // entry count, then per entry its field, its table (a light copy unless
    // the table is stored whole), start and end; version 11 forms also carry
    // the table number, which is read but never written.
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // No XML form of its own: it travels in its mapping's text.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IClone: equal maps have the same merge rule, join delimiter, an equal
    // output field and, entry by entry, equal fields, the same table
    // (catalog path) and the same positions; table numbers do not count.
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

private:
    ~GPFieldMap() override = default;
    bool Holds(LONG index) const noexcept { return index >= 0 && static_cast<std::size_t>(index) < entries_.size(); }
};

// The catalog path of a table element; empty when it has none.
std::wstring CatalogPathOf(IUnknown* table);
// Whether two catalog paths name one table: equal without regard to case,
// "/" and "\" alike.
bool SameCatalogPath(std::wstring_view a, std::wstring_view b) noexcept;
// A copy of a field through IClone; a missing field, like one without
// IClone, is refused (E_NOINTERFACE).
HRESULT CopyField(IField* field, ComPtr<IField>& copy);
// The check a map passes before it enters a mapping.
HRESULT ValidateFieldMap(IGPFieldMap* map);

} // namespace kavo
