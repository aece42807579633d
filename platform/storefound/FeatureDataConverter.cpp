// The feature data converter: a new feature class filled with the features
// of another, record by record, the failures listed.
#include "storefound/IFeatureDataConverter.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/IName.h"
#include "oxbase/Variant.h"
#include "storefound/FeatureClassCreation.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ISelectionSet.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"

#include <string>
#include <vector>

namespace storefound {
namespace {

// Opens the source table and the output workspace from their names, makes a new feature class
// there and copies the rows one at a time. FeedsOf works out once which source position goes to
// which target position, and CopyRow applies that list to each row. A row that fails to copy is
// put into an InvalidObjects list and the loop carries on, while a failure to open, create, read
// or flush ends the conversion at once. The list reaches the caller only together with E_FAIL,
// after the flush.
class InvalidObject final : public platform::PlatformObject<IInvalidObjectInfo> {
public:
    InvalidObject(LONG id, std::wstring description) : id_(id), description_(std::move(description)) {}
    HRESULT get_InvalidObjectID(LONG* id) override
    {
        RETURN_IF_NULL_OUT(id);
        *id = id_;
        return S_OK;
    }
    HRESULT get_ErrorDescription(BSTR* description) override { return BString(description_).copy_to(description); }

private:
    ~InvalidObject() override = default;

    LONG id_;
    std::wstring description_;
};

class InvalidObjects final : public platform::PlatformObject<IEnumInvalidObject> {
public:
    void Add(LONG id, std::wstring description)
    {
        entries_.push_back(ComPtr<IInvalidObjectInfo>::attach(new InvalidObject(id, std::move(description))));
    }
    bool Empty() const { return entries_.empty(); }
    // The position belongs to the list itself, so all holders of one enumerator share it. At the
    // end the caller gets null and S_FALSE, and further calls give the same until Reset.
    HRESULT Next(IInvalidObjectInfo** info) override
    {
        CLEAR_OUT_OR_RETURN(info);
        if (next_ >= entries_.size())
            return S_FALSE;
        return entries_[next_++].copy_to(info);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~InvalidObjects() override = default;

    std::vector<ComPtr<IInvalidObjectInfo>> entries_;
    std::size_t next_ = 0;
};

// Goes from a name object to the thing it names: the name is asked for IName, opened, and the
// result asked for I. An object that is no name gives E_INVALIDARG; one that opens to another kind
// gives E_NOINTERFACE.
template <class I>
HRESULT OpenName(IUnknown* name, ComPtr<I>& opened)
{
    auto face = QueryAs<IName>(name);
    RETURN_HR_IF_NULL(E_INVALIDARG, face);
    ComPtr<IUnknown> object;
    RETURN_IF_FAILED(face->Open(object.put()));
    opened = QueryAs<I>(object.get());
    return opened ? S_OK : E_NOINTERFACE;
}

LONG TypeOf(IField* field)
{
    LONG type = -1;
    return field && SUCCEEDED(field->get_Type(&type)) ? type : -1;
}

// The output fields with the shape field's geometry definition replaced.
HRESULT FieldsWithGeometry(IFields* fields, IGeometryDef* definition, ComPtr<IFields>& result)
{
    // Without a definition the caller's own collection is passed on, not a copy.
    if (!definition) {
        result = ComPtr<IFields>(fields);
        return S_OK;
    }
    ComPtr<IFieldsEdit> edit;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid, edit.put_void()));
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        // Only geometry fields are copied first, because putref_GeometryDef would otherwise change
        // the caller's field. The others go into the new collection as the same objects, in the
        // same order.
        if (TypeOf(field.get()) == kavoFieldTypeGeometry) {
            ComPtr<IField> changed;
            RETURN_IF_FAILED(CopyOf(field.get(), changed, CopyPolicy::Refuse));
            auto changedEdit = changed.query<IFieldEdit>();
            RETURN_HR_IF_NULL(E_NOINTERFACE, changedEdit);
            RETURN_IF_FAILED(changedEdit->putref_GeometryDef(definition));
            field = changed;
        }
        RETURN_IF_FAILED(edit->AddField(field.get()));
    }
    result = edit.query<IFields>();
    return result ? S_OK : E_NOINTERFACE;
}

// Which input field feeds each editable output field: the field at the
// same position of the output fields the caller gave, found by its name in
// the created table.
struct Feed {
    LONG from;
    LONG to;
};

HRESULT FeedsOf(IFields* input, IFields* given, IFields* created, std::vector<Feed>& feeds)
{
    LONG count = 0;
    LONG inputCount = 0;
    RETURN_IF_FAILED(given->get_FieldCount(&count));
    RETURN_IF_FAILED(input->get_FieldCount(&inputCount));
    // i is a position in both lists, so pairing stops at the shorter one. If the third given field
    // is NAME and the created table has NAME at position 3, the feed is {2, 3}.
    for (LONG i = 0; i < count && i < inputCount; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(given->get_Field(i, field.put()));
        const LONG type = TypeOf(field.get());
        // The shape travels through the feature interfaces in CopyRow, and the object id is not
        // copied at all.
        if (type == kavoFieldTypeOID || type == kavoFieldTypeGeometry)
            continue;
        BString name;
        RETURN_IF_FAILED(field->get_Name(name.put()));
        // Stays -1 for a name the created table does not have; such a field is dropped without an
        // error.
        LONG to = -1;
        RETURN_IF_FAILED(created->FindField(name.get(), &to));
        if (to >= 0)
            feeds.push_back({i, to});
    }
    return S_OK;
}

class FeatureDataConverter final : public platform::PlatformObject<IFeatureDataConverter> {
public:
    HRESULT ConvertFeatureClass(IDatasetName* input, IQueryFilter* filter, ISelectionSet* selection,
                                IDatasetName* outputFeatureDataset, IFeatureClassName* output,
                                IGeometryDef* geometryDefinition, IFields* outputFields, BSTR, LONG, LONG,
                                IEnumInvalidObject** invalid) override
    {
        // Cleared before the argument checks, so every early return leaves the caller a null list.
        if (invalid)
            *invalid = nullptr;
        RETURN_HR_IF(E_POINTER, !input || !output || !outputFields);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<ITable> source;
            RETURN_IF_FAILED(OpenName(input, source));
            ComPtr<IFields> sourceFields;
            RETURN_IF_FAILED(source->get_Fields(sourceFields.put()));

            auto outputName = QueryAs<IDatasetName>(output);
            RETURN_HR_IF_NULL(E_INVALIDARG, outputName);
            BString name;
            RETURN_IF_FAILED(outputName->get_Name(name.put()));
            ComPtr<IWorkspaceName> workspaceName;
            RETURN_IF_FAILED(outputName->get_WorkspaceName(workspaceName.put()));
            ComPtr<IWorkspace> workspace;
            RETURN_IF_FAILED(OpenName(workspaceName.get(), workspace));
            BString featureDataset;
            if (outputFeatureDataset)
                RETURN_IF_FAILED(outputFeatureDataset->get_Name(featureDataset.put()));

            ComPtr<IFields> fields;
            RETURN_IF_FAILED(FieldsWithGeometry(outputFields, geometryDefinition, fields));
            ComPtr<IFeatureClass> made;
            RETURN_IF_FAILED(CreateFeatureClassIn(workspace.get(), featureDataset.get(), name.get(), fields.get(),
                                                  nullptr, made.put()));
            auto target = made.query<ITable>();
            RETURN_HR_IF_NULL(E_NOINTERFACE, target);
            // Positions are read back from the created table because they need not match
            // outputFields; the names tie the two together in FeedsOf.
            ComPtr<IFields> createdFields;
            RETURN_IF_FAILED(target->get_Fields(createdFields.put()));
            std::vector<Feed> feeds;
            RETURN_IF_FAILED(FeedsOf(sourceFields.get(), outputFields, createdFields.get(), feeds));

            ComPtr<ICursor> rows;
            if (selection)
                RETURN_IF_FAILED(selection->Search(filter, VARIANT_FALSE, rows.put()));
            else
                RETURN_IF_FAILED(source->Search(filter, VARIANT_FALSE, rows.put()));
            ComPtr<ICursor> inserter;
            RETURN_IF_FAILED(target->Insert(VARIANT_TRUE, inserter.put()));
            ComPtr<InvalidObjects> failed = ComPtr<InvalidObjects>::attach(new InvalidObjects);
            for (;;) {
                ComPtr<IRow> row;
                const HRESULT next = rows->NextRow(row.put());
                RETURN_IF_FAILED(next);
                if (next != S_OK || !row)
                    break;
                const HRESULT copied = CopyRow(row.get(), target.get(), inserter.get(), feeds);
                if (FAILED(copied)) {
                    // The status of get_OID is ignored, so -1 stands for an id that could not be
                    // read.
                    LONG id = -1;
                    (void)row->get_OID(&id);
                    failed->Add(id, L"Record " + std::to_wstring(id) + L" could not be copied (" +
                                        StatusText(copied) + L").\n");
                }
            }
            // Flushed before the verdict, so an error in writing pending rows is returned as
            // itself and not lost behind S_OK.
            RETURN_IF_FAILED(inserter->Flush());
            if (failed->Empty())
                return S_OK;
            if (invalid)
                *invalid = failed.detach();
            // The rows that did copy stay in the new class; E_FAIL says that at least one did not.
            return E_FAIL;
        });
    }

private:
    ~FeatureDataConverter() override = default;

    static std::wstring StatusText(HRESULT status)
    {
        wchar_t text[16];
        // The cast gives %X the unsigned value it expects: E_FAIL becomes 0x80004005, ten
        // characters plus the terminator in a buffer of 16.
        swprintf(text, 16, L"0x%08X", static_cast<unsigned>(status));
        return text;
    }

    // Fills a fresh buffer and inserts it last, so a value or shape that fails leaves no partial
    // row behind.
    static HRESULT CopyRow(IRow* row, ITable* target, ICursor* inserter, const std::vector<Feed>& feeds)
    {
        ComPtr<IRowBuffer> buffer;
        RETURN_IF_FAILED(target->CreateRowBuffer(buffer.put()));
        for (const Feed& feed : feeds) {
            Variant value;
            RETURN_IF_FAILED(row->get_Value(feed.from, value.put()));
            RETURN_IF_FAILED(buffer->put_Value(feed.to, value.get()));
        }
        // Without a feature interface on both row and buffer, only the plain values are inserted.
        // A null shape is likewise left unset.
        if (auto feature = QueryAs<IFeature>(row))
            if (auto featureBuffer = buffer.query<IFeatureBuffer>()) {
                ComPtr<IGeometry> shape;
                RETURN_IF_FAILED(feature->get_Shape(shape.put()));
                if (shape)
                    RETURN_IF_FAILED(featureBuffer->putref_Shape(shape.get()));
            }
        // InsertRow writes the new id here. It is not used, but the variant must be initialised
        // before the call and cleared after it, whether or not the insert worked.
        VARIANT id;
        VariantInit(&id);
        const HRESULT inserted = inserter->InsertRow(buffer.get(), &id);
        VariantClear(&id);
        return inserted;
    }
};

// Initialising this constant is what registers the class with the platform, before any caller can
// ask for it by its CLSID.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_FeatureDataConverter, &platform::CreatePlatformObject<FeatureDataConverter>));

} // namespace
} // namespace storefound
