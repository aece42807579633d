// The validation of a tool's parameters: environment defaults, the rules
// that follow from dependencies (an output equal to an input, an emptied
// derived output, units taken from an input), the check of each value by
// its data type and domain with the existence and name tests of inputs and
// outputs, and the field checks; one message per parameter. Texts of values
// shown in messages have their secrets masked.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/stream.h"
#include "dataelements/CatalogPaths.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementTypes.h"
#include "geometry/ISpatialReference.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPName.h"
#include "elemfound/IDETable.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IGPValue.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceConnections.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/GeoprocessingDependencies.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueExpression.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/ParameterDataTypes.h"
#include "toolrunner/RasterSupport.h"
#include "utilities/core/MaskSecrets.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "values/ValueKinds.h"
#include "host/AppHost.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPCompositeDomain.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPFileDomain.h"
#include "veltraxis/IGPGraph.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPRecordSet.h"
#include "veltraxis/SpatialReferenceInterfaces.h"
#include "veltraxis/UnitInterfaces.h"
#include "veltraxis/ValueInterfaces.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// Message types as IGPMessage carries them. SetMessage is called here with kError; CopyMessage
// turns kError and kSoftError into kWarning when it is asked to soften.
constexpr LONG kError = 100;
constexpr LONG kWarning = 50;
// Errors that count as errors only where they are not softened.
constexpr LONG kSoftError = 102;

// Parameter types and directions as plain numbers, to compare with what ParameterTypeOf and
// DirectionOf return. A type that is neither kRequired nor kDerived may stay empty without a
// message.
constexpr LONG kRequired = 0;
constexpr LONG kDerived = 2;
constexpr LONG kInput = 0;
constexpr LONG kOutput = 1;

// Message codes. kNotInList is looked for in the answer of a data type's own check; the others are
// set by the checks below.
constexpr LONG kMissingDatabaseConnection = 373;
constexpr LONG kNotInList = 800;
constexpr LONG kDataMissing = 732;
constexpr LONG kSameAsInput = 733;
constexpr LONG kValueRequired = 735;
constexpr LONG kConnectionBroken = 3220;
constexpr LONG kNewerRelease = 160627;

// The codes after which a parameter's field values are still checked.
constexpr LONG kFieldCheckedCodes[] = {308, 3911, 3912, 3913};

// The answer of GetConnectionState that counts as a broken connection. The literal does not fit a
// signed 32-bit HRESULT, hence the cast.
constexpr HRESULT kConnectionFailed = static_cast<HRESULT>(0x80040227);

// Compared without regard to case with the default environment name of a parameter, see
// ApplyEnvironmentDefault.
constexpr wchar_t kOutputCoordinateSystem[] = L"outputCoordinateSystem";
// The parameter with this name may give a data type by its display name, see DataTypeNameAccepted.
constexpr wchar_t kDataTypeParameter[] = L"data_type";

// Kinds known by their identifiers only: field-like data types, and the
// text-like member type a string may be turned into a field for.
constexpr IID kFieldLikeType = MakeGuid("{82C365F0-7956-47EC-86F3-B8D628837712}");
constexpr IID kTextLikeType = MakeGuid("{A60642F3-A6CC-472C-AAED-1BD5C0248E1F}");
// The INFO item value.
constexpr IID kInfoItemValue = MakeGuid("{C95B22E0-A3C3-11D5-931C-0080C71A3226}");

// The texts that stand for an empty value: one double quote, two single or
// two double quotes.
constexpr std::wstring_view kEmptyTexts[] = {L"\"", L"''", L"\"\""};

// The output and environment settings of Z and M values.
struct ZMSetting {
    const wchar_t* environment;
    // A pointer to the setter, so that one loop can serve both settings.
    HRESULT (IDEGdbFeatureClass3::*put)(VARIANT_BOOL);
};
constexpr ZMSetting kZMSettings[] = {
    {L"outputZFlag", &IDEGdbFeatureClass3::put_HasZ},
    {L"outputMFlag", &IDEGdbFeatureClass3::put_HasM},
};

// The source data kinds whose broken connection gets its own message.
constexpr std::wstring_view kConnectionExtensions[] = {L".bdc", L".mfc"};

// Answers null for a missing array, a failed read and an element without the interface alike, so
// callers need to test the result only once.
template <class I>
ComPtr<I> ElementAt(IArray* array, LONG index)
{
    ComPtr<IUnknown> element;
    if (!array || FAILED(array->get_Element(index, element.put())))
        return {};
    return QueryAs<I>(element.get());
}

// A missing array or a failed read counts as zero elements, so loops over it do not run.
LONG CountOf(IArray* array)
{
    LONG count = 0;
    if (!array || FAILED(array->get_Count(&count)))
        return 0;
    return count;
}

// A missing value and a failed read give the same empty text as an empty value; callers that must
// tell them apart have to test the value first.
std::wstring TextOf(IGPValue* value)
{
    BString text;
    if (!value || FAILED(value->GetAsText(text.put())))
        return {};
    return std::wstring(text.view());
}

// A missing value, or one that fails to answer, counts as empty. That lets ValidateParameter
// report a required parameter without a value and one with an empty value by the same test.
bool IsEmptyValue(IGPValue* value)
{
    VARIANT_BOOL empty = VARIANT_TRUE;
    return !value || FAILED(value->IsEmpty(&empty)) || empty != VARIANT_FALSE;
}

bool IsRecordSet(IUnknown* value) { return AnswersInterface(value, IGPRecordSet::iid); }

// The result of the read is ignored: a getter that fails without writing leaves the parameter
// required, the strictest case.
LONG ParameterTypeOf(IGPParameter* parameter)
{
    kavoGPParameterType type = kavoGPParameterTypeRequired;
    (void)parameter->get_ParameterType(&type);
    return static_cast<LONG>(type);
}

// As with the type, a getter that fails without writing leaves the starting value, here an input.
LONG DirectionOf(IGPParameter* parameter)
{
    kavoGPParameterDirection direction = kavoGPParameterDirectionInput;
    (void)parameter->get_Direction(&direction);
    return static_cast<LONG>(direction);
}

// The parameter must not be null. A failed read counts as not altered, so defaults and units may
// then still be filled in.
bool IsAltered(IGPParameter3* parameter)
{
    VARIANT_BOOL altered = VARIANT_FALSE;
    return SUCCEEDED(parameter->get_Altered(&altered)) && altered != VARIANT_FALSE;
}

BString DisplayNameOf(IGPParameter* parameter)
{
    BString name;
    if (parameter)
        (void)parameter->get_DisplayName(name.put());
    return name;
}

// A missing message is no error, so the checks that stop at an error go on without one.
bool IsError(IGPMessage* message)
{
    VARIANT_BOOL error = VARIANT_FALSE;
    return message && SUCCEEDED(message->IsError(&error)) && error != VARIANT_FALSE;
}

// A missing message is not informational. ValueFitsDataType relies on this: there a success
// without a message does not count as fitting.
bool IsInformational(IGPMessage* message)
{
    VARIANT_BOOL informational = VARIANT_FALSE;
    return message && SUCCEEDED(message->IsInformational(&informational)) && informational != VARIANT_FALSE;
}

LONG CodeOf(IGPMessage* message)
{
    LONG code = 0;
    if (message)
        (void)message->get_ErrorCode(&code);
    return code;
}

// Sets the message's type and code with up to two arguments; the message
// may be missing.
void SetMessage(IGPMessage* message, LONG type, LONG code, const wchar_t* first = nullptr,
                const wchar_t* second = nullptr)
{
    auto coded = QueryAs<IGPMessageCode>(message);
    if (!coded)
        return;
    // The pointers, not the texts, choose the call: an empty but non-null text still counts as an
    // argument, and a second argument given alone goes out with an empty first one.
    BString one(first ? first : L"");
    BString two(second ? second : L"");
    if (second)
        (void)coded->SetCodeWithArguments(type, code, one.get(), two.get());
    else if (first)
        (void)coded->SetCodeWithArgument(type, code, one.get());
    else
        (void)coded->SetCode(type, code);
}

// Copies a message's type (an error softened to a warning when asked),
// code and description into another.
void CopyMessage(IGPMessage* from, IGPMessage* to, bool soften)
{
    if (!from || !to)
        return;
    LONG type = 0;
    LONG code = 0;
    BString description;
    (void)from->get_Type(&type);
    (void)from->get_ErrorCode(&code);
    (void)from->get_Description(description.put());
    // With soften set, types 100 and 102 become 50 while code and description stay as they were;
    // other types pass unchanged.
    if (soften && (type == kError || type == kSoftError))
        type = kWarning;
    (void)to->put_Type(type);
    (void)to->put_ErrorCode(code);
    (void)to->put_Description(description.get());
}

// The cells of a value table, rows first (each row's columns in order) or
// columns first; a cell that cannot be read is passed over, and visit
// answers false to stop.
enum class CellOrder { RowsFirst, ColumnsFirst };
// For 2 rows and 3 columns, RowsFirst goes (0,0), (0,1), (0,2), (1,0) and so on, ColumnsFirst
// (0,0), (1,0), (0,1), (1,1) and so on. The visitor gets row before column in both orders. It may
// replace cells while the walk runs, but the counts are read once at the start, so it must not add
// or remove rows.
template <class Visit>
void VisitCells(IGPValueTable* table, CellOrder order, Visit&& visit)
{
    // Both counts start at zero, so a count that cannot be read leaves nothing to visit.
    LONG rows = 0;
    LONG columns = 0;
    (void)table->get_RecordCount(&rows);
    (void)table->get_DataTypeCount(&columns);
    const bool rowsFirst = order == CellOrder::RowsFirst;
    for (LONG outer = 0; outer < (rowsFirst ? rows : columns); ++outer)
        for (LONG inner = 0; inner < (rowsFirst ? columns : rows); ++inner) {
            // Turns the loop counters back into row and column, whichever of them runs outside.
            const LONG row = rowsFirst ? outer : inner;
            const LONG column = rowsFirst ? inner : outer;
            ComPtr<IGPValue> cell;
            if (SUCCEEDED(table->GetValue(row, column, cell.put())) && cell && !visit(row, column, cell.get()))
                return;
        }
}

// The data types of a value table's columns, by index.
std::vector<ComPtr<IGPDataType>> ColumnTypes(IGPValueTable* table)
{
    LONG columns = 0;
    (void)table->get_DataTypeCount(&columns);
    // The clamp keeps a negative count from becoming a huge size. A type that cannot be read stays
    // null in its place, so an index still matches its column.
    std::vector<ComPtr<IGPDataType>> types(static_cast<std::size_t>(std::max<LONG>(columns, 0)));
    for (LONG c = 0; c < columns; ++c)
        (void)table->get_DataType(c, types[static_cast<std::size_t>(c)].put());
    return types;
}

// The member data type of a multivalue type, else the type itself.
ComPtr<IGPDataType> MemberTypeOf(IGPDataType* type)
{
    // A multivalue type whose member type cannot be read, or is null, is returned itself like a
    // plain type.
    ComPtr<IGPDataType> member;
    if (auto multi = QueryAs<IGPMultiValueType>(type); multi && SUCCEEDED(multi->get_MemberDataType(member.put())) &&
                                                       member)
        return member;
    return ComPtr<IGPDataType>(type);
}

bool IsFieldLike(IGPDataType* type)
{
    return GeoprocessingUtil::IsFieldDataType(type) || AnswersInterface(type, kFieldLikeType);
}

// The spatial reference of a geographic dataset value.
ComPtr<ISpatialReference> SpatialReferenceOf(IUnknown* value)
{
    auto dataset = QueryAs<IDEGeoDataset>(value);
    ComPtr<ISpatialReference> spatialReference;
    if (dataset)
        (void)dataset->get_SpatialReference(spatialReference.put());
    return spatialReference;
}

} // namespace

// The arrays run in parallel: parameters holds the definitions, and element i of values is either
// a parameter of its own or a bare value. For each index the steps run in a fixed order,
// environment default, dependency rules, ValidateParameter, field checks, units, because each
// works on the value the earlier ones left. Findings go into the messages; a failing result means
// that the check itself could not be done.
HRESULT GPUtilities::ValidateParameters(IArray* parameters, IArray* values, VARIANT_BOOL updateValues,
                                        VARIANT_BOOL acceptDerived, IUnknown* environments, IGPMessages** messages)
{
    CLEAR_OUT_OR_RETURN(messages);
    (void)EnsureAppHost();
    RETURN_HR_IF(E_UNEXPECTED, !parameters || !values);
    return Boundary([&]() -> HRESULT {
        const ScopedEnableInGPTContext context(true, environments);
        const LONG count = CountOf(parameters);

        ComPtr<IGPMessages> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageListObject, list));
        // Every index gets a blank message up front, so that GetMessage and Replace find a slot
        // for parameter i later, also when its definition is skipped.
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPMessage> message;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, message));
            RETURN_IF_FAILED(list->Add(message.get()));
        }

        // The host's check sees the blank list before the loop starts. Its result is dropped, so a
        // failure there does not stop the validation, and an error it leaves in a slot makes
        // CheckExistenceAndOutput return early for that parameter.
        if (auto check = services_.appHost.query<IGPAppHostParameterCheck>())
            (void)check->CheckParameters(parameters, values, environments, list.get(), updateValues, VARIANT_TRUE);

        // Either may be null. Without a manager no environment defaults are applied, and without
        // variables the field values are resolved with a null in their place.
        auto manager = QueryAs<IGPEnvironmentManager>(environments);
        auto variables = QueryAs<IGPVariableManager>(environments);
        bool hasOutput = false;
        for (LONG i = 0; i < count; ++i) {
            auto definition = ElementAt<IGPParameter3>(parameters, i);
            ComPtr<IUnknown> element;
            (void)values->get_Element(i, element.put());
            if (!definition)
                continue;
            auto own = QueryAs<IGPParameter3>(element.get());
            // The element's own parameter, where there is one, holds the current state such as the
            // altered flag and the domain; a bare value falls back to the definition.
            IGPParameter3* face = own ? own.get() : definition.get();
            // Remembers whether an output needs the overwrite pass after the loop; that pass skips
            // derived outputs, so they do not count here.
            if (DirectionOf(definition.get()) == kOutput && ParameterTypeOf(definition.get()) != kDerived)
                hasOutput = true;
            // Runs before ValidateParameter, so that a required parameter filled from an
            // environment is not reported as lacking a value.
            if (manager)
                ApplyEnvironmentDefault(definition.get(), face, element.get(), manager.get());

            ComPtr<IGPMessage> message;
            (void)list->GetMessage(i, message.put());
            ComPtr<IArray> dependencies;
            (void)GeoprocessingUtil::GetDependentParameters(values, definition.get(), dependencies.put());
            const bool dependent = dependencies && CountOf(dependencies.get()) > 0;
            // An output the user names must differ from its inputs, while a derived one is emptied
            // as soon as an input is empty. Bare values have no parameter of their own and skip
            // both rules.
            if (own && dependent && DirectionOf(face) == kOutput) {
                if (ParameterTypeOf(face) != kDerived)
                    CheckOutputIsNoInput(face, element.get(), dependencies.get(), message.get());
                else
                    EmptyDerivedOutput(element.get(), dependencies.get());
            }

            // DependencyField and RepairFieldValue read the dependencies from this member instead
            // of an argument. It is set just for the call and cleared after it, so that the next
            // parameter does not look up fields in the wrong table.
            validation_.currentDependencies = dependencies;
            (void)ValidateParameter(definition.get(), element.get(), updateValues, acceptDerived, environments,
                                    message.get());
            validation_.currentDependencies = nullptr;

            // Field values, unless the message already tells of another error.
            ComPtr<IGPValue> value;
            (void)UnpackGPValue(element.get(), value.put());
            // An error with one of the listed codes lets the field check go on, any other error
            // ends it. For example, code 3911 is still checked, while 735 for a missing value is
            // not.
            const bool fieldChecked =
                !IsError(message.get()) || std::find(std::begin(kFieldCheckedCodes), std::end(kFieldCheckedCodes),
                                                     CodeOf(message.get())) != std::end(kFieldCheckedCodes);
            if (value && fieldChecked)
                CheckFieldValues(definition.get(), element.get(), value.get(), parameters, values, message.get(),
                                 variables.get());
            if (message)
                (void)list->Replace(i, message.get());

            // Comes last and touches only units the user has not altered. The dependent flag also
            // ensures that dependencies is not null, which TakeUnitsFromInput does not test.
            if (updateValues != VARIANT_FALSE && dependent && !IsAltered(definition.get()) && value)
                TakeUnitsFromInput(value.get(), dependencies.get());
        }

        // Outputs that would overwrite one of the tool's inputs, unless a
        // message tells of an error already.
        if (!IsError(list.query<IGPMessage>().get()) && hasOutput)
            RETURN_IF_FAILED(RejectOverwrittenInputs(parameters, values, list.get()));
        return QueryTo<IGPMessages>(list, messages);
    });
}

// Fills a parameter from the environment named as its default. The name and the altered flag come
// from face, the data type from the definition, and the value is written into element.
void GPUtilities::ApplyEnvironmentDefault(IGPParameter3* definition, IGPParameter3* face, IUnknown* element,
                                          IGPEnvironmentManager* environments)
{
    BString name;
    // An altered parameter keeps its value even if that value is empty, so a user can clear a
    // default.
    if (FAILED(face->get_DefaultEnvironmentName(name.put())) || name.empty() || IsAltered(face))
        return;
    ComPtr<IGPValue> current;
    ComPtr<IGPEnvironment> environment;
    ComPtr<IGPValue> setting;
    // The current value must be readable and empty. The search must answer exactly S_OK; a success
    // such as S_FALSE counts as not found.
    if (FAILED(UnpackGPValue(element, current.put())) || !current || !IsEmptyValue(current.get()) ||
        environments->FindEnvironment(name.get(), environment.put()) != S_OK || !environment ||
        FAILED(environment->get_Value(setting.put())) || !setting)
        return;
    ComPtr<IGPDataType> type;
    (void)definition->get_DataType(type.put());
    if (EqualsNoCase(name.view(), kOutputCoordinateSystem) && QueryAs<IGPSpatialReferenceType>(type.get())) {
        // A spatial reference parameter gets the output coordinate system
        // the environments make, as a value of its own.
        ComPtr<ISpatialReference> spatialReference;
        ComPtr<IGPSpatialReference> made;
        // If any of these steps fails, setting still holds the environment's plain value and that
        // is written instead.
        if (SUCCEEDED(GetOutputCoordinateSystem(environments, nullptr, nullptr, -1.0, -1.0, -1.0, -1.0, nullptr,
                                                spatialReference.put())) &&
            SUCCEEDED(OxCreateInstance(CLSID_GPSpatialReference, made)) &&
            SUCCEEDED(made->putref_SpatialReference(spatialReference.get())))
            setting = made.query<IGPValue>();
    }
    // Tested again because the query above may have left setting null.
    if (setting)
        (void)SetValueOfElement(setting.get(), element);
}

void GPUtilities::CheckOutputIsNoInput(IGPParameter3* face, IUnknown* element, IArray* dependencies,
                                       IGPMessage* message)
{
    ComPtr<IGPValue> output;
    // Record sets are left out of the comparison, as they are in EmptyDerivedOutput.
    if (FAILED(UnpackGPValue(element, output.put())) || !output || IsRecordSet(output.get()))
        return;
    const std::wstring path = Backslashed(TextOf(output.get()));
    // Both texts go through Backslashed and are compared without regard to case. This compares the
    // texts as given; RejectOverwrittenInputs later compares the catalog paths of the data behind
    // the values.
    const auto samePath = [&](IGPValue* input) { return EqualsNoCase(Backslashed(TextOf(input)), path); };
    const LONG count = CountOf(dependencies);
    for (LONG k = 0; k < count; ++k) {
        auto dependency = ElementAt<IGPParameter>(dependencies, k);
        ComPtr<IGPValue> input;
        if (!dependency || FAILED(UnpackGPValue(dependency.get(), input.put())) || !input)
            continue;
        bool same = false;
        if (auto table = QueryAs<IGPValueTable>(input.get())) {
            // The rows' first column holds the inputs of a value table.
            LONG rows = 0;
            (void)table->get_RecordCount(&rows);
            // Stops at the first matching row, since one match is enough for the message.
            for (LONG r = 0; r < rows && !same; ++r) {
                ComPtr<IGPValue> cell;
                same = SUCCEEDED(table->GetValue(r, 0, cell.put())) && cell && samePath(cell.get());
            }
        } else {
            same = samePath(input.get());
        }
        // The output's name is the first argument and the input's the second. The first match ends
        // the search, because a parameter has one message.
        if (same) {
            SetMessage(message, kError, kSameAsInput, MaskSecrets(DisplayNameOf(face).view()).c_str(),
                       MaskSecrets(DisplayNameOf(dependency.get()).view()).c_str());
            return;
        }
    }
}

void GPUtilities::EmptyDerivedOutput(IUnknown* element, IArray* dependencies)
{
    ComPtr<IGPValue> output;
    if (FAILED(UnpackGPValue(element, output.put())) || !output || IsRecordSet(output.get()))
        return;
    const LONG count = CountOf(dependencies);
    // One empty dependency is enough to empty the output, so that it does not keep a result of
    // inputs that are gone. A dependency that cannot be unpacked is passed over, but one that
    // unpacks to no value counts as empty.
    for (LONG k = 0; k < count; ++k) {
        ComPtr<IUnknown> dependency;
        ComPtr<IGPValue> input;
        if (SUCCEEDED(dependencies->get_Element(k, dependency.put())) &&
            SUCCEEDED(UnpackGPValue(dependency.get(), input.put())) && IsEmptyValue(input.get())) {
            (void)output->Empty();
            return;
        }
    }
}

// Finds the value to check as a field: first the value behind the given one, if unpack is set,
// then what the output service makes of it. When neither gives anything else the given value
// itself comes back, so callers compare pointers to learn whether they must write the result back.
ComPtr<IGPValue> GPUtilities::ResolvedFieldValue(IGPValue* value, IUnknown* variables, bool unpack)
{
    ComPtr<IGPValue> behind;
    // If unpacking fails or gives nothing, the work goes on with the value as given.
    if (!unpack || FAILED(UnpackGPValue(value, behind.put())) || !behind)
        behind = ComPtr<IGPValue>(value);
    ComPtr<IGPValue> replaced;
    auto service = QueryAs<IGPOutputService>(state_.outputService.get());
    // The service may be absent, may fail or may have no replacement; the value found so far is
    // then the answer.
    if (service && SUCCEEDED(service->ResolveOutputValue(behind.get(), variables, replaced.put())) && replaced)
        return replaced;
    return behind;
}

// Takes value tables, multivalues and single fields apart and hands each field to CheckFieldValue.
// Table cells pass their column and the first cell of their row, which names the table to look in;
// the other two forms pass -1 and null.
void GPUtilities::CheckFieldValues(IGPParameter3* definition, IUnknown* element, IGPValue* value, IArray* parameters,
                                   IArray* values, IGPMessage* message, IUnknown* variables)
{
    // Called only inside the branches that need it, so values without fields do not pay for the
    // query.
    const auto derivedFlag = [&] {
        VARIANT_BOOL derived = VARIANT_FALSE;
        return SUCCEEDED(IsElementValueDerived(element, &derived)) && derived != VARIANT_FALSE;
    };
    if (auto table = QueryAs<IGPValueTable>(value)) {
        // Each field cell against the table its row's first cell names.
        const bool derived = derivedFlag();
        const auto columnTypes = ColumnTypes(table.get());
        VisitCells(table.get(), CellOrder::ColumnsFirst, [&](LONG r, LONG c, IGPValue* cell) {
            // ColumnTypes and VisitCells take the column count from the same table, so c is a
            // valid index here.
            IGPDataType* columnType = columnTypes[static_cast<std::size_t>(c)].get();
            if (!IsFieldLike(columnType))
                return true;
            auto field = ResolvedFieldValue(cell, variables, true);
            // A different pointer means that the cell was resolved to another value. It is written
            // back before the check, so the table holds what is checked.
            if (field.get() != cell)
                (void)table->SetValue(r, c, field.get());
            // A column that also takes strings has its cells resolved and written back, but not
            // checked as fields, because a plain text is allowed there.
            if (GeoprocessingUtil::IsStringDataType(columnType))
                return true;
            ComPtr<IGPValue> first;
            // The first cell is resolved for the lookup alone; this copy is not written back into
            // the table.
            if (SUCCEEDED(table->GetValue(r, 0, first.put())) && first)
                first = ResolvedFieldValue(first.get(), variables, true);
            (void)CheckFieldValue(definition, element, field.get(), derived, parameters, values, message, c,
                                  first.get());
            return true;
        });
    } else if (auto multi = QueryAs<IGPMultiValue>(value)) {
        ComPtr<IGPDataType> memberType;
        (void)multi->get_MemberDataType(memberType.put());
        // Tested once for the whole list, as the members share one data type.
        if (!IsFieldLike(memberType.get()))
            return;
        const bool derived = derivedFlag();
        LONG members = 0;
        (void)multi->get_Count(&members);
        for (LONG k = 0; k < members; ++k) {
            ComPtr<IGPValue> member;
            if (FAILED(multi->get_Value(k, member.put())) || !member)
                continue;
            auto field = ResolvedFieldValue(member.get(), variables, true);
            if (field.get() != member.get())
                (void)multi->ReplaceValue(k, field.get());
            // As with table columns, members of a type that also takes strings are resolved but
            // not checked.
            if (!GeoprocessingUtil::IsStringDataType(memberType.get()))
                (void)CheckFieldValue(definition, element, field.get(), derived, parameters, values, message, -1,
                                      nullptr);
        }
    } else if (QueryAs<IField>(value) || AnswersInterface(value, kInfoItemValue)) {
        const bool derived = derivedFlag();
        (void)CheckFieldValue(definition, element, ResolvedFieldValue(value, variables, false).get(), derived,
                              parameters, values, message, -1, nullptr);
    }
}

void GPUtilities::TakeUnitsFromInput(IGPValue* value, IArray* dependencies)
{
    auto linear = QueryAs<IGPLinearUnit>(value);
    auto areal = QueryAs<IGPArealUnit>(value);
    // Stays -1 for a value that is no unit or cannot be read, so the test below lets through only
    // a unit value that answers 0. Past that test either linear or areal is set, which the last
    // branch counts on.
    LONG units = -1;
    if (linear)
        (void)linear->get_Units(&units);
    else if (areal)
        (void)areal->get_Units(&units);
    if (units != 0)
        return;
    // The first dependency's dataset, or that of its first cell.
    ComPtr<IUnknown> first;
    ComPtr<IGPValue> input;
    (void)dependencies->get_Element(0, first.put());
    (void)UnpackGPValue(first.get(), input.put());
    auto spatialReference = SpatialReferenceOf(input.get());
    ComPtr<IGPValue> cell;
    ComPtr<IGPValue> behind;
    // The first cell is tried only if the input itself has no spatial reference. It is unpacked
    // first, since a cell may hold its dataset indirectly.
    if (auto table = QueryAs<IGPValueTable>(input.get()); !spatialReference && table &&
                                                          SUCCEEDED(table->GetValue(0, 0, cell.put())) && cell &&
                                                          SUCCEEDED(UnpackGPValue(cell.get(), behind.put())))
        spatialReference = SpatialReferenceOf(behind.get());
    if (!spatialReference)
        return;
    // The spatial reference gives a linear unit; a linear value takes it as it is, an areal value
    // the equivalent that GetEquivalentUnits finds.
    const LONG linearUnits = GetSpatialReferenceUnits(spatialReference.get());
    if (linear)
        (void)linear->put_Units(linearUnits);
    else
        (void)areal->put_Units(GeoprocessingUtil::GetEquivalentUnits(linearUnits));
}

// Works in two passes: the first gathers the data elements behind all inputs, the second compares
// the catalog path of each output's data element with them. This finds an overwritten input even
// where the parameters do not depend on each other, which CheckOutputIsNoInput cannot see.
HRESULT GPUtilities::RejectOverwrittenInputs(IArray* parameters, IArray* values, IGPMessages* messages)
{
    const LONG count = CountOf(parameters);
    const auto valueAt = [&](LONG i) {
        ComPtr<IUnknown> element;
        ComPtr<IGPValue> value;
        if (SUCCEEDED(values->get_Element(i, element.put())))
            (void)UnpackGPValue(element.get(), value.put());
        return value;
    };
    // Used on data types as well as on values; a null object or a failed query counts as no data.
    const auto isData = [&](IUnknown* object) {
        VARIANT_BOOL data = VARIANT_FALSE;
        return object && SUCCEEDED(IsDataValue(object, &data)) && data != VARIANT_FALSE;
    };

    // The data elements of the inputs.
    ComPtr<IArray> inputs;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, inputs));
    // Values without a data source are left out quietly, since they cannot be overwritten by path.
    const auto addSource = [&](IUnknown* value) {
        ComPtr<IUnknown> source;
        if (SUCCEEDED(GetReportDataSource(value, source.put())) && source)
            (void)inputs->Add(source.get());
    };
    for (LONG i = 0; i < count; ++i) {
        auto definition = ElementAt<IGPParameter3>(parameters, i);
        if (!definition || DirectionOf(definition.get()) != kInput)
            continue;
        auto value = valueAt(i);
        if (!value)
            continue;
        if (auto table = QueryAs<IGPValueTable>(value.get())) {
            // Decided once per column by its data type, then looked up by column index for each
            // cell.
            std::vector<bool> dataColumns;
            for (const auto& columnType : ColumnTypes(table.get()))
                dataColumns.push_back(isData(columnType.get()));
            VisitCells(table.get(), CellOrder::ColumnsFirst, [&](LONG, LONG c, IGPValue* cell) {
                if (dataColumns[static_cast<std::size_t>(c)])
                    addSource(cell);
                return true;
            });
            continue;
        }
        ComPtr<IGPDataType> type;
        (void)definition->get_DataType(type.put());
        // Both the declared type and the actual value must be data. A text given to a data
        // parameter, or data in a parameter of another type, adds nothing.
        if (isData(type.get()) && isData(value.get()))
            addSource(value.get());
    }
    const LONG inputCount = CountOf(inputs.get());

    // Each output whose data element is one of them, layers and layer files
    // aside.
    for (LONG i = 0; inputCount > 0 && i < count; ++i) {
        auto definition = ElementAt<IGPParameter3>(parameters, i);
        if (!definition || DirectionOf(definition.get()) != kOutput || ParameterTypeOf(definition.get()) == kDerived)
            continue;
        auto value = valueAt(i);
        // Layers and table views name a view of data rather than the data itself, so sharing a
        // source with an input is no overwrite.
        if (!value || QueryAs<IGPLayer>(value.get()) || QueryAs<IGPTableView>(value.get()))
            continue;
        const std::wstring extension = GPCatalogPath(TextOf(value.get())).GetExtension(true);
        if (EqualsNoCase(extension, L".lyr") || EqualsNoCase(extension, L".lyrx"))
            continue;
        ComPtr<IUnknown> source;
        BString sourcePath;
        // A source that is no data element has no catalog path to compare and is skipped by the
        // next test.
        auto dataElement = SUCCEEDED(GetReportDataSource(value.get(), source.put()))
                               ? QueryAs<IDataElement>(source.get())
                               : ComPtr<IDataElement>();
        if (!dataElement || FAILED(dataElement->get_CatalogPath(sourcePath.put())))
            continue;
        const std::wstring path = Backslashed(sourcePath.str());
        // Without this test an output with no path would match an input whose path is empty too.
        if (path.empty())
            continue;
        // There is no early end: if several inputs share the path, slot i is replaced again by a
        // message with the same text.
        for (LONG k = 0; k < inputCount; ++k) {
            auto input = ElementAt<IDataElement>(inputs.get(), k);
            BString inputPath;
            ComPtr<IGPMessage> overwrite;
            if (!input || FAILED(input->get_CatalogPath(inputPath.put())) ||
                !EqualsNoCase(Backslashed(inputPath.str()), path) ||
                FAILED(OxCreateInstance(CLSID_GPMessageObject, overwrite)))
                continue;
            // A fresh message takes the whole slot, whatever it held. The second argument is the
            // path here, where CheckOutputIsNoInput gives the input's display name.
            SetMessage(overwrite.get(), kError, kSameAsInput, DisplayNameOf(definition.get()).c_str(),
                       MaskSecrets(path).c_str());
            (void)messages->Replace(i, overwrite.get());
        }
    }
    return S_OK;
}

// Checks one parameter and writes the finding into message; a failing result means that the check
// could not be done. The order matters: missing value first, then repairs, then the data type and
// domain, and last existence and output name, which need a value of the right type.
HRESULT GPUtilities::ValidateParameter(IGPParameter3* parameter, IUnknown* element, VARIANT_BOOL updateValues,
                                       VARIANT_BOOL acceptDerived, IUnknown* environments, IGPMessage* message)
{
    RETURN_HR_IF(E_UNEXPECTED, !parameter || !element);
    return Boundary([&]() -> HRESULT {
        auto own = QueryAs<IGPParameter3>(element);
        IGPParameter3* face = own ? own.get() : parameter;

        ComPtr<IGPValue> value;
        (void)UnpackGPValue(element, value.put());
        if (updateValues != VARIANT_FALSE && (QueryAs<IGPLayer>(value.get()) || QueryAs<IGPTableView>(value.get()))) {
            // Brings the layer's or view's data element up to date.
            BString text;
            ComPtr<IGPDataType> type;
            ComPtr<IGPValue> made;
            (void)value->GetAsText(text.put());
            (void)value->get_DataType(type.put());
            (void)MakeDataElementFromValue(text.get(), type.get(), 0, made.put());
        }
        // Derived values are made by the tool, so neither an empty value nor a missing dataset is
        // an error for them.
        if (ParameterTypeOf(parameter) == kDerived)
            return S_OK;

        // An optional parameter with an empty value passes here and gets neither a domain nor an
        // existence check.
        if (IsEmptyValue(value.get()) && ParameterTypeOf(parameter) == kRequired) {
            SetMessage(message, kError, kValueRequired, DisplayNameOf(parameter).c_str());
            return S_OK;
        }
        if (!value)
            return S_OK;

        ComPtr<IGPDataType> type;
        if (FAILED(parameter->get_DataType(type.put())) || !type)
            return E_UNEXPECTED;
        ComPtr<IGPDomain> domain;
        // The domain stays null for an empty value, so that an optional parameter left blank is
        // not refused for missing from a list of allowed values.
        if (!IsEmptyValue(value.get()))
            (void)face->get_Domain(domain.put());

        // Field names of parameters that depend on a table.
        const bool fieldRule = (updateValues != VARIANT_FALSE || !facts_.hostSide) &&
                               GeoprocessingUtil::IsFieldDataType(type.get()) &&
                               (validation_.currentDependencies || QueryAs<IGPValueTableType>(type.get()));
        // May exchange value for a converted one or leave it null, as it is passed by reference;
        // that is why it is tested again below.
        if (fieldRule)
            RepairFieldValue(parameter, face, element, value);
        if (!value)
            return S_OK;

        // A file without an extension takes the first its domain lists.
        if (auto files = QueryAs<IGPFileDomain>(domain.get()); files && QueryAs<IDEFile>(value.get())) {
            GPCatalogPath path(TextOf(value.get()));
            LONG extensions = 0;
            BString first;
            // Done before ValidateValue, so that the domain sees the completed name. A path with
            // an extension of its own is left alone, even if the domain does not list it; judging
            // that is the job of the check below.
            if (path.GetExtension(true).empty() && SUCCEEDED(files->get_ExtensionCount(&extensions)) &&
                extensions > 0 && SUCCEEDED(files->get_Extension(0, first.put()))) {
                path.SetExtension(first.view());
                ComPtr<IGPMessage> dropped;
                (void)value->SetAsText(BString(path.str()).get(), dropped.put());
            }
        }

        BString name;
        (void)parameter->get_Name(name.put());
        ComPtr<IGPMessage> result;
        const HRESULT validated = type->ValidateValue(value.get(), domain.get(), result.put());

        // A data type given by its display name where its name is expected.
        if (validated == S_FALSE && result && CodeOf(result.get()) == kNotInList &&
            EqualsNoCase(name.view(), kDataTypeParameter) && DataTypeNameAccepted(TextOf(value.get()), domain.get()))
            result = nullptr;

        // Errors become warnings only for a derived value whose environments supply a service
        // property. An error of the data type check is softened this way; those set by
        // CheckExistenceAndOutput are not.
        bool soften = false;
        VARIANT_BOOL derived = VARIANT_FALSE;
        if (SUCCEEDED(IsElementValueDerived(element, &derived)) && derived != VARIANT_FALSE && environments) {
            ComPtr<IUnknown> property;
            if (auto provider = QueryAs<IHostServiceProvider>(environments);
                provider && SUCCEEDED(provider->GetService(property.put())) && property)
                soften = true;
        }

        // Warnings end the check here as errors do, so existence is not tested after them; an
        // informational message is dropped and the check goes on.
        if (result && !IsInformational(result.get())) {
            CopyMessage(result.get(), message, soften);
            return S_OK;
        }
        if (IsEmptyValue(value.get()))
            return S_OK;
        const bool derivedFlag = derived != VARIANT_FALSE;
        if (auto table = QueryAs<IGPValueTable>(value.get())) {
            HRESULT checked = S_OK;
            // The cells share one message. Once a cell has set an error, CheckExistenceAndOutput
            // returns at once for the rest, so the first error in row order is kept. A failing
            // result stops the walk and is passed on.
            VisitCells(table.get(), CellOrder::RowsFirst, [&](LONG, LONG, IGPValue* cell) {
                checked = CheckExistenceAndOutput(cell, parameter, message, acceptDerived, derivedFlag, updateValues,
                                                  environments);
                return SUCCEEDED(checked);
            });
            return FAILED(checked) ? checked : S_OK;
        }
        return CheckExistenceAndOutput(value.get(), parameter, message, acceptDerived, derivedFlag, updateValues,
                                       environments);
    });
}

// Brings field values in line with the tables they depend on, in two steps: refreshing the fields
// already in a value table, then turning refused texts into fields. value is unpacked anew after
// each change, so the caller checks what element holds now.
void GPUtilities::RepairFieldValue(IGPParameter3* parameter, IGPParameter3* face, IUnknown* element,
                                   ComPtr<IGPValue>& value)
{
    // The field names of a value table take the fields of each row's table.
    VARIANT_BOOL validated = VARIANT_FALSE;
    // The flag is tested first, so a parameter marked as validated is not refreshed again. It is
    // set only when a field was refreshed and this is not the desktop edition; there the refresh
    // is repeated at each validation.
    if ((FAILED(face->get_HasBeenValidated(&validated)) || validated == VARIANT_FALSE) &&
        RefreshField(value.get(), nullptr) && !facts_.desktopEdition) {
        if (auto edit = QueryAs<IGPParameterEdit3>(face))
            (void)edit->put_HasBeenValidated(VARIANT_TRUE);
    }

    // A text a member type of a composite refuses becomes a field of the
    // dependency's table.
    value = nullptr;
    (void)UnpackGPValue(element, value.put());
    ComPtr<IGPDataType> ownType;
    (void)parameter->get_DataType(ownType.put());
    auto memberType = MemberTypeOf(ownType.get());
    auto composite = QueryAs<IGPCompositeDataType>(memberType.get());
    ComPtr<IGPDomain> faceDomain;
    (void)face->get_Domain(faceDomain.put());
    auto domains = QueryAs<IGPCompositeDomain>(faceDomain.get());
    // Only a member type that takes both fields and strings is converted, and both the type and
    // the domain must be composite, because their members are read in pairs by index.
    if (composite && value && GeoprocessingUtil::IsFieldDataType(memberType.get()) &&
        GeoprocessingUtil::IsStringDataType(memberType.get()) && domains) {
        LONG members = 0;
        (void)composite->get_Count(&members);
        // One refusing member is enough. The loop goes on regardless, since the conversion below
        // uses the type and domain of the last member.
        bool refused = false;
        ComPtr<IGPDataType> lastType;
        ComPtr<IGPDomain> lastDomain;
        for (LONG k = 0; k < members; ++k) {
            // Both are cleared each time, so that a failed read does not leave the previous
            // member's type or domain behind. ValueFitsDataType takes a null type as fitting.
            lastType = nullptr;
            lastDomain = nullptr;
            (void)composite->get_DataType(k, lastType.put());
            (void)domains->get_Domain(k, lastDomain.put());
            if (!ValueFitsDataType(value.get(), lastType.get(), lastDomain.get()))
                refused = true;
        }
        if (refused && QueryAs<IGPValueTable>(value.get())) {
            ComPtr<IGPValue> converted;
            // The converted table is a copy; element changes only when it is set here as a whole.
            if (FieldFromName(value.get(), lastType.get(), lastDomain.get(), converted) &&
                SUCCEEDED(SetValueOfElement(converted.get(), element))) {
                value = nullptr;
                (void)UnpackGPValue(element, value.put());
            }
        } else if (refused && AnswersInterface(lastType.get(), kTextLikeType) &&
                   QueryAs<IGPString>(value.get())) {
            BString text;
            (void)value->GetAsText(text.put());
            // The null argument means that the table comes from currentDependencies alone; without
            // them no field is found and the text stays.
            if (auto field = DependencyField(nullptr, text.get());
                field && SUCCEEDED(SetValueOfElement(field.get(), element))) {
                value = nullptr;
                (void)UnpackGPValue(element, value.put());
            }
        }
    }
}

bool GPUtilities::ValueFitsDataType(IGPValue* value, IGPDataType* type, IGPDomain* domain)
{
    // With nothing to judge the value counts as fitting, so that a missing type does not start a
    // conversion.
    if (!value || !type)
        return true;
    if (auto table = QueryAs<IGPValueTable>(value)) {
        // A table fits as soon as one cell does: if the first cell is refused and the second
        // accepted, the walk stops there with true. A table without a readable cell does not fit.
        bool fits = false;
        VisitCells(table.get(), CellOrder::RowsFirst, [&](LONG, LONG, IGPValue* cell) {
            fits = ValueFitsDataType(cell, type, domain);
            return !fits;
        });
        return fits;
    }
    ComPtr<IGPMessage> message;
    // Success alone is not enough; the answer must also carry an informational message.
    return SUCCEEDED(type->ValidateValue(value, domain, message.put())) && IsInformational(message.get());
}

bool GPUtilities::FieldFromName(IGPValue* value, IGPDataType* type, IGPDomain* domain, ComPtr<IGPValue>& converted)
{
    if (!value || !type || !domain)
        return false;
    if (auto table = QueryAs<IGPValueTable>(value)) {
        // The work is done on a clone, so the caller's table stays unchanged if no cell can be
        // converted or the result cannot be set.
        auto clone = QueryAs<IClone>(value);
        ComPtr<IClone> copied;
        if (!clone || FAILED(clone->Clone(copied.put())))
            return false;
        auto copy = QueryAs<IGPValueTable>(copied.get());
        if (!copy)
            return false;
        bool changed = false;
        VisitCells(copy.get(), CellOrder::RowsFirst, [&](LONG r, LONG c, IGPValue* cell) {
            ComPtr<IGPValue> field;
            // Calls itself for the single cell. Cells that give no field keep their content, so a
            // table may end up partly converted.
            if (FieldFromName(cell, type, domain, field) && SUCCEEDED(copy->SetValue(r, c, field.get())))
                changed = true;
            return true;
        });
        if (changed)
            converted = QueryAs<IGPValue>(copy.get());
        return changed && converted;
    }
    // Only strings are converted, and only for the text-like member type; a value that is a field
    // already is left as it is.
    if (!AnswersInterface(type, kTextLikeType) || !QueryAs<IGPString>(value))
        return false;
    BString text;
    (void)value->GetAsText(text.put());
    auto field = DependencyField(nullptr, text.get());
    converted = QueryAs<IGPValue>(field.get());
    return static_cast<bool>(converted);
}

// Finds the field called name in the table behind a dependency. Returns null if any step fails, so
// callers need not know whether the table or the field was missing.
ComPtr<IField> GPUtilities::DependencyField(IGPValue* dependencyValue, BSTR name)
{
    ComPtr<IUnknown> dependency;
    // The first of the current dependencies wins over dependencyValue whenever they are set; the
    // argument serves value tables whose first column names the table.
    if (validation_.currentDependencies) {
        (void)validation_.currentDependencies->get_Element(0, dependency.put());
    } else if (dependencyValue) {
        dependency = ComPtr<IUnknown>(dependencyValue);
    }
    ComPtr<IGPValue> behind;
    ComPtr<IUnknown> table;
    if (!dependency || FAILED(UnpackGPValue(dependency.get(), behind.put())) || !behind ||
        FAILED(GetReportDataSource(behind.get(), table.put())) || !table)
        return {};
    ComPtr<IFields> fields;
    LONG index = -1;
    ComPtr<IField> field;
    // The name must be found in the data element's own field list; a negative index means that
    // there is no such field.
    if (auto element = QueryAs<IDETable>(table.get()); !element || FAILED(element->get_Fields(fields.put())) ||
                                                        !fields || FAILED(fields->FindField(name, &index)) ||
                                                        index < 0 || FAILED(fields->get_Field(index, field.put())))
        return {};
    return field;
}

// Replaces the content of a field value by that of the field with the same name in the
// dependency's table. For a value table it does so cell by cell and tells whether at least one
// field was found.
bool GPUtilities::RefreshField(IGPValue* value, IGPValue* dependencyValue)
{
    if (!value)
        return false;
    if (auto table = QueryAs<IGPValueTable>(value)) {
        bool any = false;
        VisitCells(table.get(), CellOrder::RowsFirst, [&](LONG r, LONG c, IGPValue* cell) {
            // The first cell of the row stands for its table. The first column goes through the
            // same call, but is refreshed only if it holds a field itself.
            ComPtr<IGPValue> first;
            (void)table->GetValue(r, 0, first.put());
            if (RefreshField(cell, first.get()))
                any = true;
            (void)table->SetValue(r, c, cell);
            return true;
        });
        return any;
    }
    // A single field given without a dependency is not refreshed, so the call from
    // RepairFieldValue with null has an effect on value tables alone.
    if (!QueryAs<IField>(value) || !dependencyValue)
        return false;
    BString text;
    (void)value->GetAsText(text.put());
    auto field = DependencyField(dependencyValue, text.get());
    if (!field)
        return false;
    if (FAILED(SetValueOfElement(field.get(), value))) {
        // Carries the field's persisted form over into the value when both
        // are of one class.
        auto from = QueryAs<IPersistStream>(field.get());
        auto to = QueryAs<IPersistStream>(value);
        ComPtr<IStream> stream;
        CLSID own{};
        // SaveObject's stream is read back in order: the class identifier, then a version number,
        // then the object's own data. Both leading parts must be consumed before Load, which
        // continues from that position.
        CLSID saved{};
        ULONG read = 0;
        DWORD version = 0;
        // Zero offset from the start: after saving, the stream stands at its end and must be
        // rewound before reading.
        LARGE_INTEGER start{};
        // The value loads the data only if its class equals the saved one, as another class would
        // read the bytes in a different layout. A failed step ends the chain and leaves the value
        // unloaded.
        if (from && to && SUCCEEDED(CreateMemoryStream(stream.put())) &&
            SUCCEEDED(SaveObject(stream.get(), field.get())) && SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) &&
            SUCCEEDED(stream->Read(&saved, sizeof saved, &read)) && read == sizeof saved &&
            SUCCEEDED(to->GetClassID(&own)) && own == saved &&
            SUCCEEDED(stream->Read(&version, sizeof version, &read)) && read == sizeof version)
            (void)to->Load(stream.get());
    }
    // Tells that a matching field was found; the outcome of the copy above is not part of the
    // answer.
    return true;
}

bool GPUtilities::DataTypeNameAccepted(const std::wstring& text, IGPDomain* domain)
{
    // Filled on first use and kept for later calls; if the host gives no names, the next call
    // tries again.
    if (validation_.dataTypeNames.empty()) {
        (void)EnsureAppHost();
        ComPtr<IEnumGPName> names;
        if (auto host = services_.appHost.query<IGPAppHost>(); host && SUCCEEDED(host->GetDataTypeNames(names.put())))
            for (ComPtr<IGPName> name; names && names->Next(name.put()) == S_OK && name; name = nullptr) {
                BString displayName;
                BString typeName;
                if (SUCCEEDED(name->get_DisplayName(displayName.put())) && SUCCEEDED(name->get_Name(typeName.put())))
                    validation_.dataTypeNames.emplace(std::wstring(displayName.view()), std::wstring(typeName.view()));
            }
    }
    if (!domain)
        return false;
    // Several data types may share a display name, so each type name listed under it is tried
    // until the domain takes one.
    const auto [first, last] = validation_.dataTypeNames.equal_range(text);
    for (auto entry = first; entry != last; ++entry) {
        // A new string value holds the type name for the domain's check, so the parameter's value
        // keeps the display name the user gave.
        ComPtr<IGPValue> candidate;
        ComPtr<IGPMessage> dropped;
        ComPtr<IGPMessage> answer;
        if (SUCCEEDED(OxCreateInstance(CLSID_GPString, candidate)) &&
            SUCCEEDED(candidate->SetAsText(BString(entry->second).get(), dropped.put())) &&
            domain->CheckValue(candidate.get(), answer.put()) == S_OK)
            return true;
    }
    return false;
}

// The last check of a single value or table cell: blank texts first, then for an input whether its
// data exists, for an output its settings and name. Values that are neither data nor a graph pass
// untouched. Unlike in SetMessage, the message must not be null here.
HRESULT GPUtilities::CheckExistenceAndOutput(IGPValue* value, IGPParameter3* definition, IGPMessage* message,
                                             VARIANT_BOOL acceptDerived, bool derived, VARIANT_BOOL updateValues,
                                             IUnknown* environments)
{
    RETURN_HR_IF(E_POINTER, !value || !definition || !message);
    // Keeps the first error and saves the costly existence tests once the parameter has failed.
    if (IsError(message))
        return S_OK;

    VARIANT_BOOL inlineNames = VARIANT_FALSE;
    (void)HasInlineVariables(value, &inlineNames);
    const bool inlineVariables = inlineNames == VARIANT_TRUE;
    const LONG parameterType = ParameterTypeOf(definition);
    const LONG direction = DirectionOf(definition);
    const BString displayName = DisplayNameOf(definition);
    ComPtr<IGPDataType> definitionType;
    (void)definition->get_DataType(definitionType.put());
    VARIANT_BOOL isData = VARIANT_FALSE;
    (void)IsDataValue(value, &isData);
    // Graphs are let through although they do not count as data values.
    if (isData == VARIANT_FALSE && !QueryAs<IGPGraph>(value))
        return S_OK;

    std::wstring text = TextOf(value);
    // A value that reads as two single quotes, for example, is emptied and then treated like a
    // blank one, so a required parameter gets the value-required message. Multivalues are left
    // alone.
    if (std::find(std::begin(kEmptyTexts), std::end(kEmptyTexts), text) != std::end(kEmptyTexts) &&
        !QueryAs<IGPMultiValue>(value)) {
        (void)value->Empty();
        text.clear();
    }
    if (text.empty()) {
        if (parameterType == kRequired)
            SetMessage(message, kError, kValueRequired, displayName.c_str());
        return S_OK;
    }
    if (!IsParseDBCONNEnabled() && direction == kOutput && ContainsNoCase(text, L".dbconn")) {
        SetMessage(message, kError, kMissingDatabaseConnection);
        return S_OK;
    }

    // The value whose release is tested below; it changes to the feature dataset if the folder's
    // path turns out to name one.
    ComPtr<IGPValue> checked(value);
    if (direction == kInput) {
        // The data of a derived input may not exist until an earlier step has run, so its absence
        // is accepted when the caller allows it.
        if (derived && acceptDerived != VARIANT_FALSE)
            return S_OK;
        VARIANT_BOOL exists = VARIANT_FALSE;
        (void)ValueDataExists(checked.get(), acceptDerived, &exists);
        ComPtr<IGPDataType> ownType;
        if (exists == VARIANT_FALSE && state_.valueBasedExistence && definitionType &&
            SUCCEEDED(value->get_DataType(ownType.put())) && QueryAs<IDEFolderType>(ownType.get())) {
            // A folder's path may name a feature dataset the definition takes.
            ComPtr<IGPDataType> datasetType;
            ComPtr<IGPMessage> accepted;
            ComPtr<IGPValue> made;
            VARIANT_BOOL madeExists = VARIANT_FALSE;
            // The definition must accept the feature dataset type, and the value made from the
            // same text must exist. Only then does it stand in for the folder; if a step fails,
            // the input is still reported as missing.
            if (SUCCEEDED(OxCreateInstance(CLSID_DEFeatureDatasetType, datasetType)) &&
                SUCCEEDED(definitionType->ValidateDataType(datasetType.get(), accepted.put())) &&
                (!accepted || IsInformational(accepted.get())) &&
                SUCCEEDED(datasetType->CreateValue(BString(text).get(), made.put())) && made &&
                SUCCEEDED(ValueDataExists(made.get(), acceptDerived, &madeExists)) && madeExists != VARIANT_FALSE) {
                exists = VARIANT_TRUE;
                checked = made;
            }
        }
        if (exists != VARIANT_FALSE) {
            // Data that exists may still come from a geodatabase release that is not supported,
            // which has a message of its own.
            if (!IsGeodatabaseReleaseSupported(this, checked.get()))
                SetMessage(message, kError, kNewerRelease);
            return S_OK;
        }
        for (std::wstring_view extension : kConnectionExtensions) {
            // The position serves to cut the path after the connection file: in
            // C:\data\sales.bdc\orders it is 13, and 13 + 4 characters give C:\data\sales.bdc.
            const std::size_t at = FindNoCase(text, extension);
            if (at == std::wstring::npos)
                continue;
            // The connection file the path goes through tells whether its
            // source cannot be reached.
            ComPtr<IWorkspaceFactory> factory;
            ComPtr<IWorkspace> workspace;
            VARIANT_BOOL standing = VARIANT_FALSE;
            if (SUCCEEDED(OxCreateInstance(CLSID_DataConnectionWorkspaceFactory, factory)) &&
                SUCCEEDED(factory->OpenFromFile(BString(text.substr(0, at + extension.size())).get(), 0,
                                                workspace.put()))) {
                auto refresh = QueryAs<IWorkspaceRefresh>(workspace.get());
                // The specific message needs both the failure code and a connection state that is
                // not false; otherwise the general message for missing data follows.
                if (refresh && refresh->GetConnectionState(&standing) == kConnectionFailed &&
                    standing != VARIANT_FALSE) {
                    SetMessage(message, kError, kConnectionBroken);
                    return S_OK;
                }
            }
            // Only the first extension found in the path is tried.
            break;
        }
        SetMessage(message, kError, kDataMissing, displayName.c_str(), MaskSecrets(text).c_str());
        return S_OK;
    }

    // The environments' Z and M settings are written into the output's description, so this needs
    // permission to update values and is left out for derived outputs.
    if (direction == kOutput && parameterType != kDerived && updateValues != VARIANT_FALSE && environments) {
        if (auto featureClass = QueryAs<IDEGdbFeatureClass3>(value)) {
            auto manager = QueryAs<IGPEnvironmentManager>(environments);
            for (const ZMSetting& setting : kZMSettings) {
                std::wstring flag;
                (void)GPFunctionBase::GetStringEnv(manager.get(), setting.environment, flag);
                // Any other text, including a blank setting, leaves the property as it is.
                if (EqualsNoCase(flag, L"ENABLED"))
                    (void)(featureClass.get()->*setting.put)(VARIANT_TRUE);
                else if (EqualsNoCase(flag, L"DISABLED"))
                    (void)(featureClass.get()->*setting.put)(VARIANT_FALSE);
            }
        }
    }
    // With inline variables the final name is not known until they are replaced, so the name test
    // is put off if the caller accepts derived values.
    if (direction == kOutput && (!inlineVariables || acceptDerived == VARIANT_FALSE)) {
        (void)QualifyDataElementPath(value);
        VARIANT_BOOL exists = VARIANT_FALSE;
        // Works on the path just qualified and writes its findings into message. On S_FALSE, with
        // updates allowed, no existing output and a value that is not empty, the path is qualified
        // once more; a failing result is passed to the caller.
        const HRESULT named = ValidateOutputName(definition, value, message, environments, &exists);
        RETURN_IF_FAILED(named);
        if (named == S_FALSE && updateValues != VARIANT_FALSE && exists == VARIANT_FALSE && !IsEmptyValue(value))
            (void)QualifyDataElementPath(value);
    }
    return S_OK;
}

} // namespace kavo
