/*
 * Works out what a tool's output looks like from its inputs: its fields, and its spatial
 * reference, extent and M and Z ranges. Fields are gathered table by table into one collection of
 * copies, which a field checker then validates, against the output's workspace when that can be
 * opened. The place of the inputs is found in a single pass that keeps the first spatial reference
 * met and unites the extents. Small helpers for transactions, cursors and paths stand beside
 * these. Nothing is kept between calls.
 */
#include "toolrunner/GPCoreUtils.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPName.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "storefound/IField.h"
#include "storefound/IFieldChecker.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/ITransactions.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"

#include <cmath>
#include <vector>

namespace GPCoreUtils {

namespace {

// The field collections in order of precedence: the input tables first, the second table last. An
// element that cannot be fetched, is no table element or gives no fields is left out without an
// error, so the result may be empty.
std::vector<ComPtr<IFields>> FieldsOfTables(IArray* inputTables, IUnknown* secondTable)
{
    std::vector<ComPtr<IUnknown>> tables;
    LONG count = 0;
    if (inputTables && SUCCEEDED(inputTables->get_Count(&count))) {
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> table;
            if (SUCCEEDED(inputTables->get_Element(i, table.put())))
                tables.push_back(std::move(table));
        }
    }
    tables.emplace_back(secondTable);
    std::vector<ComPtr<IFields>> result;
    for (const auto& table : tables) {
        ComPtr<IFields> fields;
        if (auto element = QueryAs<IDETable>(table.get()); element && SUCCEEDED(element->get_Fields(fields.put())) && fields)
            result.push_back(std::move(fields));
    }
    return result;
}

// A copy of the field appended to the collection.
HRESULT AppendCopy(IFieldsEdit* target, IField* field)
{
    // The output gets its own field objects, so that later changes to its fields do not reach the
    // input's.
    ComPtr<IField> copied;
    RETURN_IF_FAILED(CopyOf(field, copied, CopyPolicy::Refuse));
    return target->AddField(copied.get());
}

// Whether the field joins the output: an output holds one object-id and
// one shape field, the first of each that the inputs give.
bool Wanted(IField* field, LONG mode, LONG outputKind, bool& objectIdTaken, bool& shapeTaken)
{
    LONG type = -1;
    if (FAILED(field->get_Type(&type)))
        return false;
    // Points at the flag for the field's kind, or is null for ordinary fields, which have no limit
    // on their number here.
    bool* taken = type == kavoFieldTypeOID ? &objectIdTaken : type == kavoFieldTypeGeometry ? &shapeTaken : nullptr;
    if (taken && *taken)
        return false;
    // With kOnlyIdentifiers an object-id field passes for any output, a shape field only for a
    // feature class and other fields not at all.
    const bool wanted = mode != kOnlyIdentifiers || type == kavoFieldTypeOID ||
                        (type == kavoFieldTypeGeometry && outputKind == kFeatureClassOutput);
    // The flag is set only for a field that is let in; a shape field turned down for a table
    // output leaves shapeTaken as it was.
    if (wanted && taken)
        *taken = true;
    return wanted;
}

// The output's workspace, when its name can open it.
ComPtr<IWorkspace> OutputWorkspace(IDatasetName* outputName)
{
    ComPtr<IWorkspaceName> workspaceName;
    if (!outputName || FAILED(outputName->get_WorkspaceName(workspaceName.put())) || !workspaceName)
        return {};
    // A workspace name is opened through its IName side. Each failure on the way gives a null
    // pointer, which GenerateDEFields takes as having no workspace to validate against.
    auto name = QueryAs<IName>(workspaceName.get());
    ComPtr<IUnknown> opened;
    if (!name || FAILED(name->Open(opened.put())))
        return {};
    return QueryAs<IWorkspace>(opened.get());
}

} // namespace

// Merges the input fields by name, the first one winning: inputs with (OID, A, B) and (OID, B, C)
// give OID, A, B, C. The derived fields are what the checker hands back, not the merged collection
// itself, so names may differ from the inputs'.
HRESULT GenerateDEFields(IGPUtilities4*, IGPEnvironmentManager*, LONG mode, LONG, IUnknown*, IArray* inputTables,
                         IUnknown*, IUnknown* secondTable, IUnknown*, IDatasetName* outputName, IFields*,
                         IFields** derived, LONG outputKind)
{
    CLEAR_OUT_OR_RETURN(derived);
    ComPtr<IFieldsEdit> collected;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, collected));
    auto collectedFields = QueryAs<IFields>(collected.get());
    RETURN_HR_IF(E_FAIL, !collectedFields);
    bool identifiersTaken = false;
    bool objectIdTaken = false;
    bool shapeTaken = false;
    for (const auto& fields : FieldsOfTables(inputTables, secondTable)) {
        // For identifiers alone, the first table that gives a field is enough; tables before it
        // that gave none are passed over.
        if (mode == kOnlyIdentifiers && identifiersTaken)
            break;
        LONG count = 0;
        RETURN_IF_FAILED(fields->get_FieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            BString name;
            RETURN_IF_FAILED(fields->get_Field(i, field.put()));
            RETURN_IF_FAILED(field->get_Name(name.put()));
            LONG existing = -1;
            RETURN_IF_FAILED(collectedFields->FindField(name.get(), &existing));
            // The name test comes first, so a field dropped as a duplicate name never reaches
            // Wanted and does not use up the object-id or shape place.
            if (existing >= 0 || !Wanted(field.get(), mode, outputKind, objectIdTaken, shapeTaken))
                continue;
            RETURN_IF_FAILED(AppendCopy(collected.get(), field.get()));
            identifiersTaken = true;
        }
    }
    ComPtr<IFieldChecker> checker;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_FieldChecker, checker));
    if (auto workspace = OutputWorkspace(outputName))
        RETURN_IF_FAILED(checker->putref_ValidateWorkspace(workspace.get()));
    // The field errors are received because the call returns them, but they are not passed on; the
    // caller sees only the checker's result and the fields.
    ComPtr<IEnumFieldError> errors;
    return checker->Validate(collectedFields.get(), errors.put(), derived);
}

HRESULT CopyPropertySet(IPropertySet* from, IPropertySet* into) { return CopyPropertySetItems(from, into); }

namespace {

// The spatial reference and extent of an input: a data element's, or a
// dataset's.
void PlaceOf(IUnknown* input, ComPtr<ISpatialReference>& spatialReference, ComPtr<IEnvelope>& extent)
{
    // The data element is asked before the dataset. Results of the calls are not checked here:
    // GenerateSpRef tests the two pointers and does without whichever is null.
    if (const auto element = QueryAs<IDEGeoDataset>(input)) {
        element->get_SpatialReference(spatialReference.put());
        element->get_Extent(extent.put());
    } else if (const auto dataset = QueryAs<IGeoDataset>(input)) {
        dataset->get_SpatialReference(spatialReference.put());
        dataset->get_Extent(extent.put());
    }
}

// Widens (min, max) by a part's domain when the part has a precision.
void WidenRange(ISpatialReference* spatialReference, bool m, bool& has, double& min, double& max)
{
    // Without a precision the domain is not read, and the range and its flag stay as they were.
    VARIANT_BOOL precision = VARIANT_FALSE;
    if (FAILED(m ? spatialReference->HasMPrecision(&precision) : spatialReference->HasZPrecision(&precision)) ||
        !precision)
        return;
    double low = 0, high = 0;
    if (FAILED(m ? spatialReference->GetMDomain(&low, &high) : spatialReference->GetZDomain(&low, &high)))
        return;
    // The first domain replaces the -1 placeholders instead of being compared with them; otherwise
    // 0 to 100 would start out as -1 to 100. A second domain of -50 to 20 then widens 0 to 100 to
    // -50 to 100.
    min = has ? std::fmin(min, low) : low;
    max = has ? std::fmax(max, high) : high;
    has = true;
}

// Lets callers pass null for results they do not want.
template <class T>
void Hand(T* out, T value)
{
    if (out)
        *out = value;
}

} // namespace

// Needs at least one input, but an input that cannot be fetched or placed is passed over. S_OK
// with a null reference or extent therefore means that no input gave one.
HRESULT GenerateSpRef(bool, IArray* inputs, ITable*, double, ISpatialReference** spatialReference, IEnvelope** extent,
                      VARIANT_BOOL* mFlag, double* mMin, double* mMax, VARIANT_BOOL* zFlag, double* zMin, double* zMax)
{
    if (spatialReference)
        *spatialReference = nullptr;
    if (extent)
        *extent = nullptr;
    Hand(mFlag, VARIANT_FALSE);
    Hand(zFlag, VARIANT_FALSE);
    // -1 stands in both ends of a range that no input supplies; the flags, not the numbers, tell
    // whether a range is present.
    for (double* range : {mMin, mMax, zMin, zMax})
        Hand(range, -1.0);
    LONG count = 0;
    RETURN_HR_IF(E_INVALIDARG, !inputs || FAILED(inputs->get_Count(&count)) || count <= 0);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<ISpatialReference> first;
        ComPtr<IEnvelope> united;
        bool hasM = false, hasZ = false;
        double ranges[4] = {-1.0, -1.0, -1.0, -1.0};
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> input;
            if (FAILED(inputs->get_Element(i, input.put())) || !input)
                continue;
            ComPtr<ISpatialReference> own;
            ComPtr<IEnvelope> bounds;
            PlaceOf(input.get(), own, bounds);
            if (own && !first)
                first = own;
            // Ranges are widened before the extent is looked at, so an input without a usable
            // extent still counts towards M and Z.
            if (own) {
                WidenRange(own.get(), true, hasM, ranges[0], ranges[1]);
                WidenRange(own.get(), false, hasZ, ranges[2], ranges[3]);
            }
            if (!bounds)
                continue;
            // Project and Union change the envelope they are called on, so they work on a copy and
            // leave the input's own extent alone.
            ComPtr<IEnvelope> copy;
            if (FAILED(CopyOf(bounds.get(), copy)) || !copy)
                continue;
            // Extents in other systems are carried into the first one's.
            if (first && own && own.get() != first.get() && FAILED(copy->Project(first.get())))
                continue;
            if (!united)
                united = copy;
            else
                RETURN_IF_FAILED(united->Union(copy.get()));
        }
        if (spatialReference && first)
            RETURN_IF_FAILED(CopyOf(first.get(), spatialReference, CopyPolicy::Share));
        // The united envelope is given the first reference before it is handed over with its
        // ownership.
        if (extent && united) {
            if (first)
                united->putref_SpatialReference(first.get());
            *extent = united.detach();
        }
        Hand(mFlag, hasM ? VARIANT_TRUE : VARIANT_FALSE);
        Hand(zFlag, hasZ ? VARIANT_TRUE : VARIANT_FALSE);
        if (hasM) {
            Hand(mMin, ranges[0]);
            Hand(mMax, ranges[1]);
        }
        if (hasZ) {
            Hand(zMin, ranges[2]);
            Hand(zMax, ranges[3]);
        }
        return S_OK;
    });
}

// The output must offer ITable; otherwise the answer is E_INVALIDARG and the transaction stays
// null.
HRESULT CreateTransactionObject(IUnknown* output, ITransactionsObject** transaction)
{
    CLEAR_OUT_OR_RETURN(transaction);
    auto table = QueryAs<ITable>(output);
    RETURN_HR_IF_NULL(E_INVALIDARG, table);
    return storefound::CreateTransactionObject(table.get(), transaction);
}

HRESULT SetCursorBulkCopy(ICursor* cursor, VARIANT_BOOL)
{
    RETURN_HR_IF_NULL(E_POINTER, cursor);
    return S_OK;
}

// The path comes back as it was given, in a new string that the caller must free.
HRESULT ExpandMappedDrivePath(BSTR path, BSTR* expanded)
{
    CLEAR_OUT_OR_RETURN(expanded);
    return kavo::Boundary([&] { return BString(BstrView(path)).copy_to(expanded); });
}

// Answers that there is no path: S_FALSE with a null string. SUCCEEDED accepts S_FALSE, so callers
// must look at the string or the exact result.
HRESULT GetImageServiceDataPath(IName*, BSTR* path, bool)
{
    CLEAR_OUT_OR_RETURN(path);
    return S_FALSE;
}

} // namespace GPCoreUtils
