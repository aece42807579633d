// The geoprocessing core library's parameter base class: the whole state of
// a tool parameter, its getters and setters, copying and comparison, and
// its stream and XML forms. A parameter class derives from it, supplies
// IUnknown's methods, its class identifier (IPersist::GetClassID, which
// Clone also reads) and IClone::IsIdentical.
//
// Stream form, in order: a 16-bit version (1; newer versions are refused),
// name, display name (foundation strings), direction and parameter type
// (32-bit), the data type's name object (GetFullName; a null object without
// a data type), the dependency count (32-bit) and each dependency (string),
// the domain (object), enabled (16-bit boolean), the value (object), the
// control class identifier (16 bytes), the default environment name
// (string), the display order (32-bit), altered and has-been-validated
// (16-bit booleans), the category (string), the choice list (object),
// managed (16-bit boolean), the schema (object), the symbology layer
// (string), the chart definitions (a 32-bit count, -1 for none, then each
// object) and add-to-map (16-bit boolean). Objects are in the foundation
// object form.
//
// XML form: the type "GPParameter", one child per field in the same order:
// "Name", "DisplayName", "Direction", "ParameterType", "DataTypeName",
// "ParamDependencyArray" (ArrayOfString), "Domain", "Enabled", "Value",
// "ControlCLSID" (UID), "DefaultEnvironmentName", "DisplayOrder",
// "Altered", "HasBeenValidated", "Category", "ChoiceList", "Managed",
// "Schema", "SymbologyLayer", "ChartCIMs" (ArrayOfObject), "AddToMap".
// Objects that are not held are left out; reading starts from a new
// parameter's fields, so a missing child reads as the field's initial value.
#pragma once

#include "com/com_ptr.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/PersistentObject.h"
#include "toolrunner/IGPParameter.h"

#include <string>
#include <vector>

class GPParameterBase
    : public IGPParameter3,
      public IGPParameterEdit3,
      public IClone,
      public platform::PersistentObject<IPersistStream, platform::LeafClass, platform::DirtyAnswer::Tracked>,
      public IXMLSerialize {
public:
    GPParameterBase(const GPParameterBase&) = delete;
    GPParameterBase& operator=(const GPParameterBase&) = delete;

    // IGPParameter3. Texts are handed out as new copies, objects with a
    // reference added (null when none is held).
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_DisplayName(BSTR* name) override;
    HRESULT get_Direction(kavoGPParameterDirection* direction) override;
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT get_ParameterType(kavoGPParameterType* type) override;
    HRESULT get_ParameterDependencies(IEnumBSTR** dependencies) override;
    HRESULT get_Domain(IGPDomain** domain) override;
    HRESULT get_Enabled(VARIANT_BOOL* enabled) override;
    HRESULT get_Value(IGPValue** value) override;
    HRESULT get_ControlCLSID(IUID** control) override;
    HRESULT get_DefaultEnvironmentName(BSTR* name) override;
    HRESULT get_DisplayOrder(LONG* order) override;
    HRESULT get_Altered(VARIANT_BOOL* altered) override;
    HRESULT get_HasBeenValidated(VARIANT_BOOL* validated) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT get_ChoiceList(IGPChoiceList** choices) override;
    HRESULT get_Managed(VARIANT_BOOL* managed) override;
    HRESULT get_Schema(IGPSchema** schema) override;
    HRESULT get_SymbologyLayer(BSTR* layer) override;
    HRESULT get_ChartCIMs(IArray** charts) override;
    HRESULT get_AddToMap(VARIANT_BOOL* addToMap) override;

    // IGPParameterEdit3. Each setter that stores marks the parameter
    // changed; objects are kept by reference. A direction other than 0 and
    // 1, or a parameter type other than 0 to 2, gives E_INVALIDARG.
    HRESULT put_Name(BSTR name) override;
    HRESULT put_DisplayName(BSTR name) override;
    HRESULT put_Direction(kavoGPParameterDirection direction) override;
    HRESULT putref_DataType(IGPDataType* type) override;
    HRESULT put_ParameterType(kavoGPParameterType type) override;
    HRESULT put_ParameterDependencies(IEnumBSTR* dependencies) override;
    HRESULT putref_Domain(IGPDomain* domain) override;
    HRESULT put_Enabled(VARIANT_BOOL enabled) override;
    HRESULT putref_Value(IGPValue* value) override;
    HRESULT put_ControlCLSID(IUID* control) override;
    HRESULT put_DefaultEnvironmentName(BSTR name) override;
    HRESULT put_DisplayOrder(LONG order) override;
    HRESULT put_Altered(VARIANT_BOOL altered) override;
    HRESULT put_HasBeenValidated(VARIANT_BOOL validated) override;
    // An empty or null name is ignored; the same name may stand twice.
    HRESULT AddDependency(BSTR name) override;
    HRESULT put_Category(BSTR category) override;
    HRESULT putref_ChoiceList(IGPChoiceList* choices) override;
    HRESULT put_Managed(VARIANT_BOOL managed) override;
    HRESULT putref_Schema(IGPSchema* schema) override;
    HRESULT put_SymbologyLayer(BSTR layer) override;
    HRESULT put_ChartCIMs(IArray* charts) override;
    HRESULT put_AddToMap(VARIANT_BOOL addToMap) override;

    // IClone. Clone creates the parameter's class and lets it Assign.
    // Assign takes every field of another parameter (one of any class that
    // answers both chains): the value, domain, data type, schema and choice
    // list as copies (a value that is a model variable is shared), the chart
    // definitions as a new list of the same objects, the rest as they are.
    // IsEqual compares every stored field.
    HRESULT Clone(IClone** copy) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // IPersistStream: S_OK while changed; the size Save writes now. A
    // parameter whose Load or Save fails part-way stays changed.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

protected:
    GPParameterBase() noexcept;
    virtual ~GPParameterBase();

private:
    struct Fields {
        std::wstring name;
        std::wstring displayName;
        kavoGPParameterDirection direction = kavoGPParameterDirectionInput;
        kavoGPParameterType parameterType = kavoGPParameterTypeRequired;
        ComPtr<IGPDataType> dataType;
        std::vector<std::wstring> dependencies;
        ComPtr<IGPDomain> domain;
        VARIANT_BOOL enabled = VARIANT_TRUE;
        ComPtr<IGPValue> value;
        GUID control = GUID_NULL;
        std::wstring defaultEnvironmentName;
        LONG displayOrder = -1;
        VARIANT_BOOL altered = VARIANT_FALSE;
        VARIANT_BOOL hasBeenValidated = VARIANT_FALSE;
        std::wstring category;
        ComPtr<IGPChoiceList> choiceList;
        VARIANT_BOOL managed = VARIANT_FALSE;
        ComPtr<IGPSchema> schema;
        std::wstring symbologyLayer;
        ComPtr<IArray> chartCIMs;
        VARIANT_BOOL addToMap = VARIANT_TRUE;
    };

    HRESULT ReadFields(IStream* stream, Fields& read);
    HRESULT WriteFields(IStream* stream);
    HRESULT ReadFields(IXMLSerializeData* data, Fields& read);
    HRESULT WriteFields(IXMLSerializeData* data);
    HRESULT FieldsOf(IUnknown* source, Fields& read);
    HRESULT SameFields(const Fields& other, bool& same);
    HRESULT Changed(HRESULT hr) noexcept;

    Fields fields_;
};
