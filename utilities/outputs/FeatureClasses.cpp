// Output feature classes: created with the output spatial reference, their
// spatial index built anew, and one feature class exported into another
// with names the output workspace takes.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "storefound/IFeatureDataConverter.h"
#include "storefound/IField.h"
#include "storefound/IFieldChecker.h"
#include "storefound/IIndexes.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/TableKinds.h"
#include "toolrunner/FeatureClassCreation.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPFunctionBase.h"
#include "veltraxis/IDEUtilities.h"

#include <string>

namespace kavo {
namespace {

// Creates feature classes in an output spatial reference, rebuilds the spatial index of a stored
// table, and exports one feature class into another. An export runs through dataset names: the
// input is opened and its name read, the output name is made from a path, ExportOutputFields
// derives the fields from the two names, and a converter does the copying. The field names are
// edited on a clone, first losing joined table prefixes, then the dataset's own qualified prefix,
// before the field checker fits them to the output workspace. Work that turns out not to apply,
// such as indexing a table without a shape field, ends in S_OK rather than an error.
constexpr wchar_t kErrorSource[] = L"Kavo GeoProcessor";
constexpr IID kErrorInterface = MakeGuid("{371DD95A-3B31-4BCB-8429-51C0B7D404EE}");
constexpr UINT kExportWarning = 4755;

// A null field and a failed read both give -1, so callers can compare the answer with a wanted
// type without checking the field first.
LONG TypeOf(IField* field)
{
    LONG type = -1;
    return field && SUCCEEDED(field->get_Type(&type)) ? type : -1;
}

// Hands the text to the thread's error information through the error
// object; its answer is the status.
HRESULT ReportError(HRESULT status, const std::wstring& text)
{
    ComPtr<IErrorInfoBuilder> builder;
    // Without the builder the text is lost but the status still reaches the caller, so a reporting
    // problem cannot hide the first failure.
    RETURN_HR_IF(status, FAILED(OxCreateInstance(CLSID_ErrorInfoBuilder, builder)) || !builder);
    return builder->RaiseError(status, 0, BString(kErrorSource).get(), kErrorInterface, BString(text).get());
}

// The spatial reference of a source object: a dataset's or a shape's.
ComPtr<ISpatialReference> SpatialReferenceOf(IUnknown* source)
{
    ComPtr<ISpatialReference> found;
    // The object is asked first whether it is a spatial reference itself; only then is it treated
    // as a dataset. When it is neither, or the dataset's read fails, the result is null.
    if (const auto reference = QueryAs<ISpatialReference>(source))
        return reference;
    if (const auto dataset = QueryAs<IGeoDataset>(source))
        (void)dataset->get_SpatialReference(found.put());
    return found;
}

// The name without the prefix, when the name begins with it (letter case
// aside) and something remains; the name itself otherwise.
std::wstring WithoutPrefix(std::wstring_view name, std::wstring_view prefix)
{
    // The strict size test keeps a field from ending up with an empty name. With the prefix
    // "roads.", "Roads.WIDTH" becomes "WIDTH", while a field called just "Roads." keeps its name.
    if (name.size() > prefix.size() && StartsWithNoCase(name, prefix))
        return std::wstring(name.substr(prefix.size()));
    return std::wstring(name);
}

// Gives each field the name that rename makes of its name; a name that
// stays is not written.
template <class Rename>
HRESULT RenameFields(IFields* fields, Rename&& rename)
{
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        BString name;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        RETURN_IF_FAILED(field->get_Name(name.put()));
        const std::wstring renamed = rename(name);
        // The comparison is exact, so a field that needs no new name is not required to support
        // editing.
        if (renamed == name.view())
            continue;
        // A failure here ends the run with the earlier fields already renamed, so the collection
        // passed in should be one that the caller can throw away.
        auto edit = field.query<IFieldEdit>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, edit);
        RETURN_IF_FAILED(edit->put_Name(BString(renamed).get()));
    }
    return S_OK;
}

// A joined table's field names lose the dataset name of the table that
// holds each field, joined by "." or else ":".
HRESULT StripJoinedPrefixes(IUnknown* table, IFields* fields)
{
    // Either kind of join counts, but the table must also be able to tell which table holds a
    // field. Lacking one or the other, the names stay as they are and the export goes on.
    const bool joined = QueryAs<IJoinedTable>(table) || QueryAs<IJoinedMemoryTable>(table);
    const auto holders = QueryAs<IJoinedFieldTables>(table);
    if (!joined || !holders)
        return S_OK;
    // The prefix is looked up for each field anew, because the fields of a join come from
    // different tables. "Roads.WIDTH" held by Roads becomes "WIDTH", and "Owners.NAME" held by
    // Owners becomes "NAME".
    return RenameFields(fields, [&](const BString& name) {
        ComPtr<IUnknown> holder;
        BString holderName;
        const auto dataset = SUCCEEDED(holders->TableOfField(name.get(), holder.put()))
                                 ? QueryAs<IDataset>(holder.get())
                                 : nullptr;
        const std::wstring_view text = name.view();
        // A field whose holder or holder name cannot be read keeps its full name; one such field
        // does not stop the others.
        if (!dataset || FAILED(dataset->get_Name(holderName.put())))
            return std::wstring(text);
        std::wstring stripped = WithoutPrefix(text, holderName.str() + L".");
        // The ":" form is tried only when the "." form changed nothing, so at most one prefix is
        // taken off here.
        return stripped != text ? stripped : WithoutPrefix(text, holderName.str() + L":");
    });
}

// A qualified input's field names lose its dataset name and ".".
HRESULT StripQualifiedPrefixes(IDataset* dataset, IFields* fields)
{
    BString qualified;
    if (!dataset || FAILED(dataset->get_Name(qualified.put())))
        return S_OK;
    const std::wstring_view text = qualified.view();
    // Only a dataset name with a point after its first character counts as qualified. The whole
    // name then forms the prefix, not just the part before the point: for "gdb.Roads" the prefix
    // is "gdb.Roads.", which turns "gdb.Roads.WIDTH" into "WIDTH".
    const std::size_t point = text.find(L'.');
    if (point == std::wstring_view::npos || point == 0)
        return S_OK;
    const std::wstring prefix = std::wstring(text) + L".";
    return RenameFields(fields, [&](const BString& name) { return WithoutPrefix(name.view(), prefix); });
}

// Opens the object a name stands for and asks it for the wanted interface. Null covers an object
// that is no name, a failed opening and a missing interface alike, so callers cannot tell these
// apart.
template <class I>
ComPtr<I> OpenedAs(IUnknown* name)
{
    const auto opener = QueryAs<IName>(name);
    ComPtr<IUnknown> opened;
    if (!opener || FAILED(opener->Open(opened.put())) || !opened)
        return nullptr;
    return QueryAs<I>(opened.get());
}

} // namespace

HRESULT GPUtilities::CreateFeatureClass(BSTR outputPath, BSTR option, IEnvelope* extent,
                                        IUnknown* spatialReferenceSource, IGPEnvironmentManager* environments,
                                        IFields* fields, IFeatureClass** featureClass)
{
    CLEAR_OUT_OR_RETURN(featureClass);
    return Boundary([&]() -> HRESULT {
        SHORT kind = 0;
        // The reference returned by the call is taken over by attach, which is why it is not
        // wrapped in the ordinary way.
        auto spatialReference =
            ComPtr<ISpatialReference>::attach(GPFunctionBase::GetOutputSpatialRef(environments, &kind));
        // The environment's output spatial reference wins; the source object is consulted only
        // when the environment gives none. If both fail to give one, the class is created with a
        // null reference.
        if (!spatialReference && spatialReferenceSource)
            spatialReference = SpatialReferenceOf(spatialReferenceSource);
        ComPtr<IGPUtilities4> self(static_cast<IGPUtilities4*>(this));
        return PerformCreateFeatureClass(outputPath, option, self.get(), environments, nullptr, featureClass, fields,
                                         spatialReference.get(), extent, L"OBJECTID", 0);
    });
}

HRESULT GPUtilities::RebuildSpatialIndex(IUnknown* value)
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IFeatureClass> found;
        RETURN_IF_FAILED(GetQueryFilterOfLayer(value, found.put(), nullptr));
        return RebuildSpatialIndexOfTable(found.get());
    });
}

// Replaces the index on the shape field in three stages: find the table and its geometry field,
// delete the first index that spans that kind of field alone, then add a new one. Anything that is
// not a feature class in a workspace is left alone with S_OK.
HRESULT GPUtilities::RebuildSpatialIndexOfTable(IUnknown* found)
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> table(found);
        if (const auto joined = QueryAs<IJoinedTable>(table.get())) {
            ComPtr<IUnknown> source;
            RETURN_IF_FAILED(joined->get_SourceTable(source.put()));
            // From here on the fields and indexes are those of the source table, since the join
            // itself is only a view over it.
            table = source;
        }
        const auto featureClass = QueryAs<IFeatureClass>(table.get());
        const auto dataset = QueryAs<IDataset>(table.get());
        const auto attributes = QueryAs<ITable>(table.get());
        ComPtr<IWorkspace> workspace;
        if (!featureClass || !dataset || !attributes || FAILED(dataset->get_Workspace(workspace.put())) ||
            !workspace)
            return S_OK;

        BString shapeName;
        ComPtr<IFields> fields;
        LONG shapeIndex = -1;
        ComPtr<IField> shape;
        RETURN_IF_FAILED(featureClass->get_ShapeFieldName(shapeName.put()));
        RETURN_IF_FAILED(attributes->get_Fields(fields.put()));
        RETURN_IF_FAILED(fields->FindField(shapeName.get(), &shapeIndex));
        // The field is looked up by name and then checked for its type, so a shape name that leads
        // to no field, or to one of another type, ends the work quietly.
        if (shapeIndex < 0 || FAILED(fields->get_Field(shapeIndex, shape.put())) ||
            TypeOf(shape.get()) != kavoFieldTypeGeometry)
            return S_OK;

        const auto indexing = QueryAs<ITableIndexes>(table.get());
        RETURN_HR_IF_NULL(E_NOINTERFACE, indexing);
        // The index of the shape field alone goes; one spanning more
        // fields stays.
        ComPtr<IIndexes> indexes;
        // The count stays 0 when the table gives no index collection, which skips the loop and
        // goes straight to adding the index.
        LONG count = 0;
        RETURN_IF_FAILED(indexing->get_Indexes(indexes.put()));
        if (indexes)
            RETURN_IF_FAILED(indexes->get_IndexCount(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IIndex> index;
            ComPtr<IFields> spanned;
            LONG spannedCount = 0;
            ComPtr<IField> first;
            // An index that cannot be read is passed over instead of failing the rebuild. The two
            // count tests together let through exactly one spanned field, and TypeOf turns down a
            // null one.
            if (FAILED(indexes->get_Index(i, index.put())) || !index || FAILED(index->get_Fields(spanned.put())) ||
                !spanned || FAILED(spanned->get_FieldCount(&spannedCount)) || spannedCount >= 2 ||
                spannedCount < 1 || FAILED(spanned->get_Field(0, first.put())) ||
                TypeOf(first.get()) != kavoFieldTypeGeometry)
                continue;
            RETURN_IF_FAILED(indexing->DeleteIndex(index.get()));
            // Stopping after the first deletion also means the positions in the collection are not
            // used once an index is gone.
            break;
        }

        ComPtr<IFieldsEdit> spanned;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, spanned));
        RETURN_IF_FAILED(spanned->AddField(shape.get()));
        ComPtr<IIndexEdit> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Index, made));
        RETURN_IF_FAILED(made->putref_Fields(spanned.query<IFields>().get()));
        const HRESULT added = indexing->AddIndex(made.query<IIndex>().get());
        // An index already in place serves the purpose, so this answer becomes success. The
        // thread's error information is cleared as well, or a later caller could read an error
        // that no longer matters.
        if (added == STOREFOUND_E_INDEX_EXISTS) {
            SetErrorInfo(0, nullptr);
            return S_OK;
        }
        return added;
    });
}

// Gives the fields the output should have, made from the input's fields with their prefixes
// removed and their names checked for the output workspace. Both arguments are names of datasets,
// not the opened datasets.
HRESULT GPUtilities::ExportOutputFields(IUnknown* inputName, IUnknown* outputName, IFields** fields)
{
    CLEAR_OUT_OR_RETURN(fields);
    RETURN_HR_IF(E_FAIL, !inputName || !outputName);
    return Boundary([&]() -> HRESULT {
        ComPtr<IFieldChecker> checker;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_FieldChecker, checker)) || !checker);
        const auto table = OpenedAs<ITable>(inputName);
        RETURN_HR_IF_NULL(E_FAIL, table);
        ComPtr<IFields> own;
        RETURN_IF_FAILED(table->get_Fields(own.put()));
        ComPtr<IFields> cloned;
        // The renaming below writes into the field objects, so it has to work on a copy to leave
        // the opened table's own fields untouched.
        RETURN_IF_FAILED(CopyOf(own.get(), cloned, CopyPolicy::Refuse));
        RETURN_IF_FAILED(StripJoinedPrefixes(table.get(), cloned.get()));
        RETURN_IF_FAILED(StripQualifiedPrefixes(QueryAs<IDataset>(table.get()).get(), cloned.get()));

        ComPtr<IWorkspace> outputWorkspace;
        // The workspace is reached through the output's name, so the output feature class itself
        // is not opened and need not exist yet. If any step fails, the checker is given a null
        // workspace.
        if (const auto name = QueryAs<IDatasetName>(outputName)) {
            ComPtr<IWorkspaceName> workspaceName;
            if (SUCCEEDED(name->get_WorkspaceName(workspaceName.put())) && workspaceName)
                outputWorkspace = OpenedAs<IWorkspace>(workspaceName.get());
        }
        RETURN_IF_FAILED(checker->putref_ValidateWorkspace(outputWorkspace.get()));
        // The field errors are received but not looked at; the caller gets only the checked fields
        // and the status.
        ComPtr<IEnumFieldError> errors;
        return checker->Validate(cloned.get(), errors.put(), fields);
    });
}

HRESULT GPUtilities::ExportFeatureClass(IDataElement* input, IDataElement* output)
{
    RETURN_HR_IF(E_POINTER, !input || !output);
    return Boundary([&]() -> HRESULT {
        // When a host user interface is available it carries out the whole export, and its answer
        // is final; the steps below run only without it.
        if (EnsureHostUI())
            return services_.hostUI->ExportFeatureClass(input, output);
        BString inputPath;
        BString outputPath;
        RETURN_IF_FAILED(input->get_CatalogPath(inputPath.put()));
        RETURN_IF_FAILED(output->get_CatalogPath(outputPath.put()));

        ComPtr<IFeatureDataset> opened;
        RETURN_IF_FAILED(MakeDataElementOfType(inputPath.get(), opened.put()));
        const auto featureClass = QueryAs<IFeatureClass>(opened.get());
        const auto table = QueryAs<ITable>(opened.get());
        RETURN_HR_IF(E_FAIL, !featureClass || !table);
        BString shapeName;
        ComPtr<IFields> fields;
        LONG shapeIndex = -1;
        ComPtr<IField> shape;
        ComPtr<IGeometryDef> geometry;
        RETURN_IF_FAILED(featureClass->get_ShapeFieldName(shapeName.put()));
        RETURN_IF_FAILED(table->get_Fields(fields.put()));
        // The geometry definition is optional. A failure at any of these steps leaves it null, and
        // the converter is called with that null instead of the export being given up.
        if (SUCCEEDED(fields->FindField(shapeName.get(), &shapeIndex)) && shapeIndex >= 0 &&
            SUCCEEDED(fields->get_Field(shapeIndex, shape.put())) && shape)
            (void)shape->get_GeometryDef(geometry.put());

        ComPtr<IName> inputFullName;
        const auto inputDataset = QueryAs<IDataset>(opened.get());
        if (inputDataset)
            (void)inputDataset->get_FullName(inputFullName.put());
        // Both ExportOutputFields and the converter take the input by name, so an input that
        // cannot supply a dataset name cannot be exported.
        const auto inputName = QueryAs<IDatasetName>(inputFullName.get());
        RETURN_HR_IF_NULL(E_FAIL, inputName);

        ComPtr<IName> outputName;
        RETURN_IF_FAILED(CreateFeatureClassName(outputPath.get(), outputName.put()));
        const auto outputClassName = QueryAs<IFeatureClassName>(outputName.get());
        // Stays null when the output name gives no feature dataset, and is handed to the converter
        // in that state.
        ComPtr<IDatasetName> outputFeatureDataset;
        if (outputClassName)
            (void)outputClassName->get_FeatureDatasetName(outputFeatureDataset.put());

        ComPtr<IFeatureDataConverter> converter;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_FeatureDataConverter, converter)) || !converter);
        ComPtr<IFields> outputFields;
        RETURN_IF_FAILED(ExportOutputFields(inputName.get(), outputName.get(), outputFields.put()));
        ComPtr<IEnumInvalidObject> failed;
        const HRESULT converted =
            converter->ConvertFeatureClass(inputName.get(), nullptr, nullptr, outputFeatureDataset.get(),
                                           outputClassName.get(), geometry.get(), outputFields.get(), nullptr, 0, 0,
                                           failed.put());
        // The list of rejected objects is read only after a failed conversion. A conversion that
        // succeeds returns at once, even if the list has entries.
        if (SUCCEEDED(converted) || !failed)
            return converted;
        std::wstring text(LoadResourceString(kExportWarning));
        for (;;) {
            ComPtr<IInvalidObjectInfo> entry;
            // Anything but S_OK ends the listing, as does a null entry. S_FALSE, the usual end of
            // a COM enumeration, counts as success, so a test with SUCCEEDED would not be enough.
            if (failed->Next(entry.put()) != S_OK || !entry)
                break;
            BString description;
            // Descriptions are appended directly after the heading and each other, with no
            // separator; an entry without a readable description adds nothing.
            if (SUCCEEDED(entry->get_ErrorDescription(description.put())))
                text += description.view();
        }
        return ReportError(converted, text);
    });
}

} // namespace kavo
