/*
 * Creates a feature class from a path and a set of fields. The path is split into a workspace and
 * a class name, and a new field collection is built from the caller's, with an object identifier
 * field put in front if none is there and the spatial reference set on copies of the shape fields.
 * The class is created last, once the collection is complete and known to hold a shape field.
 */
#include "toolrunner/FeatureClassCreation.h"

#include "com/bstr.h"
#include "com/errors.h"
#include "elemfound/TableElement.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

namespace {

// Gives -1 for a null field or an unreadable type, so callers can compare the result without an
// error check of their own.
LONG TypeOf(IField* field)
{
    LONG type = -1;
    return field && SUCCEEDED(field->get_Type(&type)) ? type : -1;
}

// A copy of the shape field whose geometry is in the spatial reference.
HRESULT WithSpatialReference(IField* field, ISpatialReference* spatialReference, ComPtr<IField>& changed)
{
    // Both the field and its geometry definition are copied before any change, because the
    // originals still belong to the caller's collection.
    RETURN_IF_FAILED(CopyOf(field, changed, CopyPolicy::Refuse));
    ComPtr<IGeometryDef> definition;
    RETURN_HR_IF(E_INVALIDARG, FAILED(changed->get_GeometryDef(definition.put())) || !definition);
    ComPtr<IGeometryDef> edited;
    RETURN_IF_FAILED(CopyOf(definition.get(), edited, CopyPolicy::Refuse));
    auto definitionEdit = edited.query<IGeometryDefEdit>();
    auto fieldEdit = changed.query<IFieldEdit>();
    RETURN_HR_IF(E_NOINTERFACE, !definitionEdit || !fieldEdit);
    // The definition gets its spatial reference first and is then put into the copied field, so
    // the field receives a finished definition.
    RETURN_IF_FAILED(definitionEdit->putref_SpatialReference(spatialReference));
    return fieldEdit->putref_GeometryDef(edited.get());
}

HRESULT NewObjectIdField(const wchar_t* name, ComPtr<IField>& field)
{
    ComPtr<IFieldEdit> edit;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_Field, edit));
    RETURN_IF_FAILED(edit->put_Name(BString(name).get()));
    RETURN_IF_FAILED(edit->put_Type(kavoFieldTypeOID));
    field = edit.query<IField>();
    return field ? S_OK : E_NOINTERFACE;
}

} // namespace

HRESULT PerformCreateFeatureClass(BSTR path, BSTR, IUnknown*, IGPEnvironmentManager*, IUnknown*,
                                  IFeatureClass** featureClass, IFields* fields, ISpatialReference* spatialReference,
                                  IEnvelope*, const wchar_t* oidName, LONG)
{
    CLEAR_OUT_OR_RETURN(featureClass);
    // SysStringLen gives 0 for a null string too, so this refuses a null path as well as an empty
    // one.
    RETURN_HR_IF(E_INVALIDARG, SysStringLen(path) == 0 || !fields);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IWorkspace> workspace;
        BString name;
        RETURN_IF_FAILED(OpenWorkspaceOfPath(path, workspace.put(), name.put()));
        auto features = workspace.query<IFeatureWorkspace>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, features);

        ComPtr<IFieldsEdit> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, made));
        LONG count = 0;
        RETURN_IF_FAILED(fields->get_FieldCount(&count));
        bool hasObjectId = false;
        bool hasShape = false;
        // This first pass only looks for an object identifier, because a new one must be added
        // before the fields are copied over.
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            RETURN_IF_FAILED(fields->get_Field(i, field.put()));
            hasObjectId = hasObjectId || TypeOf(field.get()) == kavoFieldTypeOID;
        }
        // With the name "OBJECTID", the fields Shape and Name become OBJECTID, Shape, Name. If the
        // caller's fields already have an identifier, the given name is not used.
        if (!hasObjectId && oidName && *oidName) {
            ComPtr<IField> objectId;
            RETURN_IF_FAILED(NewObjectIdField(oidName, objectId));
            RETURN_IF_FAILED(made->AddField(objectId.get()));
        }
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            RETURN_IF_FAILED(fields->get_Field(i, field.put()));
            if (TypeOf(field.get()) == kavoFieldTypeGeometry) {
                hasShape = true;
                if (spatialReference) {
                    ComPtr<IField> changed;
                    RETURN_IF_FAILED(WithSpatialReference(field.get(), spatialReference, changed));
                    // From here on the changed copy takes the original's place, so the field order
                    // stays the same.
                    field = changed;
                }
            }
            RETURN_IF_FAILED(made->AddField(field.get()));
        }
        // A field set without a shape is refused before CreateFeatureClass is called, so nothing
        // is created for it.
        RETURN_HR_IF(E_INVALIDARG, !hasShape);
        return features->CreateFeatureClass(name.get(), made.query<IFields>().get(), featureClass);
    });
}
