// What the row fuzz targets share: the utilities object, and an in-memory
// feature class holding a field of every type rows keep (polygons for its
// shape), made anew for each input.
#pragma once

#include "FuzzTarget.h"

#include "com/activation.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"
#include "utilities/core/GPUtilities.h"

#include <string>

namespace rowfuzzing {

// The field types after the object id and the shape, in field order.
inline constexpr LONG kAttributeTypes[] = {
    kavoFieldTypeSmallInteger, kavoFieldTypeInteger,    kavoFieldTypeSingle,     kavoFieldTypeDouble,
    kavoFieldTypeString,       kavoFieldTypeDate,       kavoFieldTypeBlob,       kavoFieldTypeGUID,
    kavoFieldTypeGlobalID,     kavoFieldTypeXML,        kavoFieldTypeBigInteger, kavoFieldTypeDateOnly,
    kavoFieldTypeTimeOnly,     kavoFieldTypeTimestampOffset,
};
inline constexpr LONG kFieldCount = 2 + static_cast<LONG>(std::size(kAttributeTypes));

// The utilities object, alive for the process.
inline IGPUtilities4* Utilities()
{
    static IGPUtilities4* utilities = [] {
        IClassFactory* factory = new kavo::SingletonClassFactory<kavo::GPUtilities>();
        CoRegisterPlatformClass(CLSID_GPUtilities, factory);
        factory->Release();
        IGPUtilities4* made = nullptr;
        FUZZ_CHECK(CoCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_INPROC_SERVER, IGPUtilities4::iid,
                                    reinterpret_cast<void**>(&made)) == S_OK);
        return made;
    }();
    return utilities;
}

inline ComPtr<IField> NewField(const wchar_t* name, LONG type)
{
    ComPtr<IFieldEdit> field;
    FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_Field, field)) && field);
    field->put_Name(BString(name).get());
    field->put_Type(type);
    if (type == kavoFieldTypeGeometry) {
        ComPtr<IGeometryDefEdit> definition;
        FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_GeometryDef, definition)) && definition);
        definition->put_GeometryType(kavoGeometryPolygon);
        field->putref_GeometryDef(definition.query<IGeometryDef>().get());
    }
    return field.query<IField>();
}

// A new feature class of every field type in the thread's in-memory
// workspace.
inline ComPtr<ITable> EveryTypeTable()
{
    static int made = 0;
    ComPtr<IWorkspace> workspace;
    FUZZ_CHECK(SUCCEEDED(Utilities()->GetInMemoryWorkspace(workspace.put())) && workspace);
    ComPtr<IFieldsEdit> fields;
    FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_Fields, fields)) && fields);
    fields->AddField(NewField(L"OBJECTID", kavoFieldTypeOID).get());
    fields->AddField(NewField(L"Shape", kavoFieldTypeGeometry).get());
    for (std::size_t i = 0; i < std::size(kAttributeTypes); ++i)
        fields->AddField(NewField((L"f" + std::to_wstring(i)).c_str(), kAttributeTypes[i]).get());
    ComPtr<IFeatureClass> featureClass;
    const std::wstring name = L"fuzzed" + std::to_wstring(++made);
    FUZZ_CHECK(SUCCEEDED(workspace.query<IFeatureWorkspace>()->CreateFeatureClass(
        BString(name).get(), fields.query<IFields>().get(), featureClass.put())));
    return featureClass.query<ITable>();
}

// Drops the table again, so that inputs do not pile tables up.
inline void Drop(ITable* table)
{
    if (auto dataset = QueryAs<IDataset>(table))
        dataset->Delete();
}

} // namespace rowfuzzing
