/*
 * Derives a feature class output from its inputs: geometry type, feature type, extent, fields and
 * object identifier, each by a rule the schema holds. UpdateDerivedOutput has the base prepare the
 * output table, then DeriveFeatureClass surveys the tables of the first input, and the Chosen
 * methods turn the survey and the rules into values. Setting a feature type, geometry type or
 * extent also switches its rule to the stored value. Save and Load must keep the same order of
 * members, and Load and Assign change this class's members only after all reads and copies have
 * succeeded.
 */
#include "fields/GPFeatureSchema.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/IDETable.h"
#include "oxbase/CloneHelpers.h"
#include "fields/SchemaFields.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "storefound/StorefoundTypes.h"
#include "toolrunner/GPCoreUtils.h"

#include <algorithm>
#include <array>

namespace kavo {

namespace {

// The order of geometry types by dimension: points and multipoints, then
// polylines, then polygons; other types have none.
int Dimension(LONG geometryType) noexcept
{
    switch (geometryType) {
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        // A type without a dimension sorts below all others, which Survey::Add relies on when it
        // compares.
        return -1;
    }
}

ComPtr<IEnvelope> ExtentOf(IUnknown* element)
{
    auto dataset = QueryAs<IDEGeoDataset>(element);
    ComPtr<IEnvelope> extent;
    // An element without an extent, or one that fails to give it, yields null and takes no part in
    // the survey.
    if (!dataset || FAILED(dataset->get_Extent(extent.put())))
        return {};
    return extent;
}

HRESULT AppendDoubleField(IFields* derived, const std::wstring& name)
{
    BString fieldName(name);
    LONG existing = -1;
    RETURN_IF_FAILED(derived->FindField(fieldName.get(), &existing));
    // A field of that name is kept as it is, whatever its type, so no second one is added when the
    // input's fields already brought it along.
    if (existing >= 0)
        return S_OK;
    ComPtr<IFieldEdit> field;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_Field, field));
    RETURN_IF_FAILED(field->put_Name(fieldName.get()));
    RETURN_IF_FAILED(field->put_Type(kavoFieldTypeDouble));
    // The geodatabase keeps these fields itself: required, not editable.
    RETURN_IF_FAILED(field->put_Required(VARIANT_TRUE));
    RETURN_IF_FAILED(field->put_Editable(VARIANT_FALSE));
    auto edit = QueryAs<IFieldsEdit>(derived);
    auto added = QueryAs<IField>(field.get());
    RETURN_HR_IF(E_NOINTERFACE, !edit || !added);
    return edit->AddField(added.get());
}

// Whether the output's workspace is a shapefile folder, which keeps no
// length or area fields.
bool IsShapefileWorkspace(IDatasetName* name)
{
    ComPtr<IWorkspaceName> workspace;
    BString progId;
    // A workspace that cannot be determined counts as no shapefile folder, so the output gets the
    // length and area fields.
    if (FAILED(name->get_WorkspaceName(workspace.put())) || !workspace ||
        FAILED(workspace->get_WorkspaceFactoryProgID(progId.put())))
        return false;
    // The name is looked for anywhere in the ProgID, so a library prefix or a version suffix does
    // not matter.
    return progId.view().find(L"ShapefileWorkspaceFactory") != std::wstring_view::npos;
}

} // namespace

// What the survey of the inputs found.
struct GPFeatureSchema::Survey {
    // For inputs of types 4, 1 and 3 in this order, first is 4, lower is 1 and upper is 4. All
    // three stay 0 when no input is a feature class.
    LONG firstGeometryType = 0;
    LONG lowerGeometryType = 0;
    LONG upperGeometryType = 0;
    LONG firstFeatureType = 1;
    // This one refers to the input's own extent, while the next two are copies that grow or shrink
    // as further inputs are added.
    ComPtr<IEnvelope> firstExtent;
    ComPtr<IEnvelope> unionExtent;
    ComPtr<IEnvelope> intersectionExtent;
    std::wstring objectIdName;
    bool foundFeatureClass = false;

    HRESULT Add(IUnknown* element)
    {
        if (auto extent = ExtentOf(element)) {
            if (!firstExtent) {
                firstExtent = extent;
                // Two separate copies are needed: the calls below change their first argument in
                // place and would otherwise alter the input's extent and each other's result.
                RETURN_IF_FAILED(CopyOf(extent.get(), unionExtent.put(), CopyPolicy::Refuse));
                RETURN_IF_FAILED(CopyOf(extent.get(), intersectionExtent.put(), CopyPolicy::Refuse));
            } else {
                RETURN_IF_FAILED(UnionInto(unionExtent.get(), extent.get()));
                RETURN_IF_FAILED(IntersectInto(intersectionExtent.get(), extent.get()));
            }
        }
        if (auto featureClass = QueryAs<IDEGdbFeatureClass3>(element)) {
            // These values stand when a getter fails; type 0 has no dimension and so does not
            // disturb the lower and upper types of earlier inputs.
            LONG shapeType = 0;
            LONG featureType = 1;
            (void)featureClass->get_ShapeType(&shapeType);
            (void)featureClass->get_FeatureType(&featureType);
            if (!foundFeatureClass) {
                foundFeatureClass = true;
                firstFeatureType = featureType;
                // The first feature class sets all three, even if its type has no dimension. The
                // branches below therefore have to replace such a type as soon as one with a
                // dimension comes.
                firstGeometryType = lowerGeometryType = upperGeometryType = shapeType;
            } else if (Dimension(shapeType) >= 0) {
                // Lower: the first type of least dimension; upper: the first of
                // greatest.
                if (Dimension(lowerGeometryType) < 0 || Dimension(shapeType) < Dimension(lowerGeometryType))
                    lowerGeometryType = shapeType;
                // After type 4, a type 1 leaves upper at 4, as 0 is not above 2. A type without a
                // dimension, at -1, loses here to any that has one. On equal dimension the earlier
                // type stays, so a multipoint does not displace a point.
                if (Dimension(shapeType) > Dimension(upperGeometryType))
                    upperGeometryType = shapeType;
            }
        }
        // The first input that has an object identifier field names it; later ones are not asked.
        if (objectIdName.empty())
            objectIdName = ObjectIdFieldName(element);
        return S_OK;
    }
};

HRESULT GPFeatureSchema::get_FeatureTypeRule(LONG* rule) { return ReadProperty(rule, featureTypeRule_); }
HRESULT GPFeatureSchema::put_FeatureTypeRule(LONG rule) { return WriteProperty(featureTypeRule_, rule); }
HRESULT GPFeatureSchema::get_FeatureType(LONG* type) { return ReadProperty(type, featureType_); }
HRESULT GPFeatureSchema::put_FeatureType(LONG type)
{
    // Rule 1 makes ChosenFeatureType answer the stored type. A caller that wants another rule has
    // to set it after the type, or it is overwritten here.
    featureTypeRule_ = 1;
    return WriteProperty(featureType_, type);
}
HRESULT GPFeatureSchema::get_GeometryTypeRule(LONG* rule) { return ReadProperty(rule, geometryTypeRule_); }
HRESULT GPFeatureSchema::put_GeometryTypeRule(LONG rule) { return WriteProperty(geometryTypeRule_, rule); }
HRESULT GPFeatureSchema::get_GeometryType(LONG* type) { return ReadProperty(type, geometryType_); }
HRESULT GPFeatureSchema::put_GeometryType(LONG type)
{
    // Rule 3 falls to the default case of ChosenGeometryType, which answers the stored type; as
    // with the feature type, this overwrites a rule set earlier.
    geometryTypeRule_ = 3;
    return WriteProperty(geometryType_, type);
}
HRESULT GPFeatureSchema::get_ExtentRule(LONG* rule) { return ReadProperty(rule, extentRule_); }
HRESULT GPFeatureSchema::put_ExtentRule(LONG rule) { return WriteProperty(extentRule_, rule); }
HRESULT GPFeatureSchema::get_Extent(IEnvelope** extent) { return ReadProperty(extent, extent_); }
HRESULT GPFeatureSchema::putref_Extent(IEnvelope* extent)
{
    // Rule 4 selects the stored extent. It is set for a null extent too, in which case
    // ChosenExtent gives null and the output's extent is left alone.
    extentRule_ = 4;
    return WriteProperty(extent_, extent);
}

HRESULT GPFeatureSchema::UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                             IGPEnvironmentManager* environments)
{
    RETURN_HR_IF(E_POINTER, !output || !parameters);
    return Boundary([&]() -> HRESULT {
        Inputs inputs;
        ComPtr<IUnknown> table;
        LONG mode = 0;
        // Fills inputs, table and mode, which the derivation below builds on.
        RETURN_IF_FAILED(PrepareOutputTable(toolName, output, parameters, environments, inputs, table, mode));
        // An output that is a plain table is finished after the base's preparation; the rest
        // applies to feature classes.
        if (!QueryAs<IDEGdbFeatureClass3>(table.get()))
            return S_OK;
        return DeriveFeatureClass(environments, inputs, table.get(), mode);
    });
}

LONG GPFeatureSchema::ChosenGeometryType(const Survey& survey) const noexcept
{
    // The rules 0, 1 or 4, and 2 read the survey; rule 3 and unknown values give the stored type.
    switch (geometryTypeRule_) {
    case 0:
        return survey.firstGeometryType;
    case 1:
    case 4:
        return survey.lowerGeometryType;
    case 2:
        return survey.upperGeometryType;
    case -1:
        // When the output clones its input, DeriveFeatureClass does not write this type, but still
        // uses it to decide on the length and area fields.
        return cloneDependency() ? geometryType_ : survey.lowerGeometryType;
    default:
        return geometryType_;
    }
}

IEnvelope* GPFeatureSchema::ChosenExtent(const Survey& survey) const noexcept
{
    // The result is a borrowed pointer, owned by the survey or by this schema. The caller must
    // copy it before handing it on and must not keep it beyond the survey's life.
    switch (extentRule_) {
    case 0:
        return survey.firstExtent.get();
    case 1:
        return survey.intersectionExtent.get();
    case 2:
    case 3:
        return survey.unionExtent.get();
    case 4:
        return extent_.get();
    case -1:
        // Null tells the caller to leave the extent alone, so a cloning output keeps the one it
        // already has; without cloning, no rule means the union of the inputs.
        return cloneDependency() ? nullptr : survey.unionExtent.get();
    default:
        return nullptr;
    }
}

LONG GPFeatureSchema::ChosenFeatureType(const Survey& survey) const noexcept
{
    // Rules 2 and -1 both give type 1 whatever the inputs are; rule 1, which put_FeatureType sets,
    // reaches the default and gives the stored type.
    switch (featureTypeRule_) {
    case 0:
        return survey.firstFeatureType;
    case 2:
    case -1:
        return 1;
    default:
        return featureType_;
    }
}

HRESULT GPFeatureSchema::DeriveFeatureClass(IGPEnvironmentManager* environments, const Inputs& inputs,
                                            IUnknown* output, LONG mode)
{
    auto outputClass = QueryAs<IDEGdbFeatureClass3>(output);
    auto outputTable = QueryAs<IDETable>(output);
    auto outputElement = QueryAs<IDataElement>(output);
    RETURN_HR_IF(E_NOINTERFACE, !outputClass || !outputTable || !outputElement);
    BString catalogPath;
    ComPtr<IFields> derived;
    // Any status other than S_OK ends the derivation, S_FALSE included, which a plain test for
    // failure would let through.
    if (const HRESULT begun = BeginDerive(output, outputTable.get(), outputElement.get(), inputs, catalogPath, derived);
        begun != S_OK)
        return begun;

    Survey survey;
    ComPtr<IArray> inputTables;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, inputTables));
    // Only the first input is surveyed, though it may stand for several tables. The second input's
    // table goes to GenerateFields and has no say in geometry type or extent.
    const auto tables = TablesOfInput(utilities_.get(), inputs.first.get());
    for (const auto& table : tables) {
        RETURN_IF_FAILED(survey.Add(table.get()));
        RETURN_IF_FAILED(inputTables->Add(table.get()));
    }
    // A borrowed pointer: it stays valid because tables lives to the end of this method.
    IUnknown* firstInputTable = tables.empty() ? nullptr : tables.front().get();
    auto secondTable = TableOfValue(utilities_.get(), inputs.second.get());

    ComPtr<IName> name;
    // A failure here is not returned at once. It is handed to GenerateFields, whose own status
    // replaces it and is returned at the very end, so that the output still gets its other
    // properties.
    HRESULT status = utilities_ ? utilities_->CreateFeatureClassName(catalogPath.get(), name.put()) : E_FAIL;
    auto datasetName = QueryAs<IDatasetName>(name.get());
    status = GenerateFields(environments, mode, inputTables.get(), secondTable.get(), datasetName.get(),
                            GPCoreUtils::kFeatureClassOutput, derived, status);

    // A copy, so that the shapefile case can work on the name while the survey stays as found;
    // SetObjectId below receives the outcome.
    std::wstring objectIdName = survey.objectIdName;
    if (QueryAs<IDEShapefileFeatureClass>(output))
        RETURN_IF_FAILED(NameObjectIdFid(derived.get(), objectIdName));

    const LONG geometryType = ChosenGeometryType(survey);
    if (IEnvelope* chosen = ChosenExtent(survey)) {
        ComPtr<IEnvelope> copy;
        // The output gets an extent of its own; sharing the object would let later changes to the
        // output reach an input or this schema.
        RETURN_IF_FAILED(CopyOf(chosen, copy.put(), CopyPolicy::Refuse));
        if (auto dataset = QueryAs<IDEGeoDataset>(output))
            RETURN_IF_FAILED(dataset->putref_Extent(copy.get()));
    }

    // Length and area fields of a line or polygon output in a geodatabase.
    BString shapeFieldName;
    // With a shape field named Shape, a polygon output (4) gets Shape_length and Shape_area, a
    // polyline output (3) only Shape_length. The shape field's name must be known, as the new
    // names are built from it. This has to come before PutDerivedFields, which hands the finished
    // fields to the table.
    if ((geometryType == 3 || geometryType == 4) && derived && datasetName &&
        SUCCEEDED(outputClass->get_ShapeFieldName(shapeFieldName.put())) && !shapeFieldName.empty() &&
        !IsShapefileWorkspace(datasetName.get())) {
        RETURN_IF_FAILED(AppendDoubleField(derived.get(), shapeFieldName.str() + L"_length"));
        if (geometryType == 4)
            RETURN_IF_FAILED(AppendDoubleField(derived.get(), shapeFieldName.str() + L"_area"));
    }

    RETURN_IF_FAILED(SetObjectId(outputTable.get(), objectIdName, mode, firstInputTable));

    // A cloning output without a rule of its own (-1) keeps the shape type it has. If either
    // condition is missing, the chosen type is written; the feature type below follows the same
    // pattern with its own rule.
    if (!cloneDependency() || geometryTypeRule_ != -1)
        RETURN_IF_FAILED(outputClass->put_ShapeType(geometryType));
    if (!cloneDependency() || featureTypeRule_ != -1)
        RETURN_IF_FAILED(outputClass->put_FeatureType(ChosenFeatureType(survey)));

    // In clone mode the shape field name and the Z and M flags follow the first input table. A
    // property the input cannot give is skipped, but one the output refuses ends the method with
    // that error.
    if (auto inputClass = QueryAs<IDEGdbFeatureClass3>(firstInputTable); mode == kCloneInputMode && inputClass) {
        BString inputShape;
        VARIANT_BOOL hasZ = VARIANT_FALSE;
        VARIANT_BOOL hasM = VARIANT_FALSE;
        if (SUCCEEDED(inputClass->get_ShapeFieldName(inputShape.put())))
            RETURN_IF_FAILED(outputClass->put_ShapeFieldName(inputShape.get()));
        if (SUCCEEDED(inputClass->get_HasZ(&hasZ)))
            RETURN_IF_FAILED(outputClass->put_HasZ(hasZ));
        if (SUCCEEDED(inputClass->get_HasM(&hasM)))
            RETURN_IF_FAILED(outputClass->put_HasM(hasM));
    }

    // Comes last, once the object identifier and the length and area fields have been dealt with.
    RETURN_IF_FAILED(PutDerivedFields(outputTable.get(), derived));
    // The status kept from GenerateFields: the call may report a failure although the properties
    // above were set.
    return status;
}

HRESULT GPFeatureSchema::Save(IStream* stream, BOOL clearDirty)
{
    return SaveSchema(stream, clearDirty, [&]() -> HRESULT {
        // The four values are written without tags, so their order is the format; Load assigns
        // them by position, from members[0] to members[3].
        for (LONG member : {featureTypeRule_, featureType_, geometryTypeRule_, geometryType_})
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, member));
        RETURN_FAIL_IF_FAILED(SaveFieldsPart(stream, clearDirty));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, extentRule_));
        RETURN_FAIL_IF_FAILED(SaveObject(stream, extent_.get(), clearDirty));
        return S_OK;
    });
}

HRESULT GPFeatureSchema::Load(IStream* stream)
{
    return LoadSchema(stream, [&]() -> HRESULT {
        // Everything is read into locals first, so a stream that breaks off midway does not leave
        // a mix of old and new values in this class's members.
        std::array<LONG, 4> members{};
        for (LONG& member : members)
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, member));
        LONG fieldsRule = -1;
        ComPtr<IFields> additional;
        RETURN_IF_FAILED(LoadFieldsPart(stream, fieldsRule, additional));
        LONG extentRule = -1;
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, extentRule));
        ComPtr<IEnvelope> extent;
        // Only an envelope is accepted as the stored extent; the list names the classes the stream
        // may create.
        RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_Envelope}, extent));
        // The members are set directly, not through the put methods: put_FeatureType would replace
        // a loaded rule of 0 by 1, and put_GeometryType and putref_Extent would change their rules
        // in the same way.
        featureTypeRule_ = members[0];
        featureType_ = members[1];
        geometryTypeRule_ = members[2];
        geometryType_ = members[3];
        fieldsRule_ = fieldsRule;
        additionalFields_ = std::move(additional);
        extentRule_ = extentRule;
        extent_ = std::move(extent);
        return S_OK;
    });
}

HRESULT GPFeatureSchema::Assign(IClone* source)
{
    ComPtr<IGPFeatureSchema> schema;
    RETURN_IF_FAILED(AssignFrom(source, schema));
    LONG featureTypeRule = -1, featureType = 1, geometryTypeRule = -1, geometryType = 0, fieldsRule = -1,
         extentRule = -1;
    ComPtr<IEnvelope> extent;
    RETURN_IF_FAILED(schema->get_FeatureTypeRule(&featureTypeRule));
    RETURN_IF_FAILED(schema->get_FeatureType(&featureType));
    RETURN_IF_FAILED(schema->get_GeometryTypeRule(&geometryTypeRule));
    RETURN_IF_FAILED(schema->get_GeometryType(&geometryType));
    RETURN_IF_FAILED(schema->get_ExtentRule(&extentRule));
    RETURN_IF_FAILED(schema->get_Extent(extent.put()));
    ComPtr<IFields> fieldsCopy;
    ComPtr<IEnvelope> extentCopy;
    // The fields and the extent are copied before any member below changes, since copying can
    // fail. From there on only plain assignments and moves are left.
    RETURN_IF_FAILED(CopyFieldsPart(schema.get(), fieldsRule, fieldsCopy));
    RETURN_IF_FAILED(CopyOf(extent.get(), extentCopy.put(), CopyPolicy::Refuse));
    featureTypeRule_ = featureTypeRule;
    featureType_ = featureType;
    geometryTypeRule_ = geometryTypeRule;
    geometryType_ = geometryType;
    fieldsRule_ = fieldsRule;
    extentRule_ = extentRule;
    additionalFields_ = std::move(fieldsCopy);
    extent_ = std::move(extentCopy);
    return S_OK;
}

HRESULT GPFeatureSchema::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto schema = QueryAs<IGPFeatureSchema>(other);
    if (!schema || !EqualBase(other) || !EqualFieldsPart(schema.get()))
        return S_OK;
    LONG featureTypeRule = 0, featureType = 0, geometryTypeRule = 0, geometryType = 0, extentRule = 0;
    ComPtr<IEnvelope> extent;
    // A getter that fails makes the schemas unequal, not the call a failure; the answer was set to
    // VARIANT_FALSE above.
    if (FAILED(schema->get_FeatureTypeRule(&featureTypeRule)) || FAILED(schema->get_FeatureType(&featureType)) ||
        FAILED(schema->get_GeometryTypeRule(&geometryTypeRule)) || FAILED(schema->get_GeometryType(&geometryType)) ||
        FAILED(schema->get_ExtentRule(&extentRule)) || FAILED(schema->get_Extent(extent.put())))
        return S_OK;
    // Stored values count even where the rule ignores them: two schemas with feature type rule 0
    // but different stored types are not equal. The extents are compared by content, not by
    // address.
    const bool same = featureTypeRule == featureTypeRule_ && featureType == featureType_ &&
                      geometryTypeRule == geometryTypeRule_ && geometryType == geometryType_ &&
                      extentRule == extentRule_ && ClonesEqual(extent_.get(), extent.get());
    *equal = same ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace kavo
