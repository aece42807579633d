/*
 * Keeps two flags, clone dependency and generate output catalog path, and carries them through
 * properties, XML, streams, assignment and comparison. Readers fill local variables first, so a
 * failed load or assignment leaves both flags as they were. The rest fills in a tool's output
 * parameter: CollectInputs gathers input values, and UpdateOutputPath then uses the flags and the
 * parameter type to copy an input, build a default path or leave the output alone. Both ways rely
 * on the utilities object made in the constructor; copying an input still works without it,
 * building a default path does not.
 */
#include "toolrunner/GPSchemaBase.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GeoprocessingDependencies.h"
#include "toolrunner/IGPParameter.h"
#include "oxbase/ArrayObject.h"

namespace {

constexpr wchar_t kCloneDependencyElement[] = L"CloneDependency";
constexpr wchar_t kGenerateOutputCatalogPathElement[] = L"GenerateOutputCatalogPath";

// An element that cannot be found gives S_FALSE, which still counts as success, and leaves flag at
// whatever the caller put there. Only a failed read of an element that was found is reported as an
// error.
HRESULT ReadFlag(IXMLSerializeData* data, const wchar_t* element, VARIANT_BOOL& flag)
{
    BString name(element);
    LONG index = -1;
    if (data->FindElement(name.get(), &index) != S_OK)
        return S_FALSE;
    VARIANT_BOOL read = VARIANT_FALSE;
    RETURN_IF_FAILED(data->ReadBoolean(index, &read));
    // Any nonzero value is stored as VARIANT_TRUE, which is -1, so a 1 read here becomes -1.
    flag = read ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Reads one SHORT, the width SaveBase writes for each flag, and leaves flag untouched if the read
// fails.
HRESULT ReadStreamFlag(IStream* stream, VARIANT_BOOL& flag)
{
    SHORT read = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, read));
    flag = read ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace

GPSchemaBase::GPSchemaBase(REFCLSID classId, const wchar_t* xmlTypeName) noexcept
    : PersistentObject(classId), xmlTypeName_(xmlTypeName)
{
    // A constructor cannot return an HRESULT, so failure is kept as a null utilities_. Methods
    // that use the pointer have to test it first.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities_)))
        utilities_.reset();
}

HRESULT GPSchemaBase::get_CloneDependency(VARIANT_BOOL* clone)
{
    RETURN_IF_NULL_OUT(clone);
    *clone = cloneDependency_;
    return S_OK;
}

HRESULT GPSchemaBase::put_CloneDependency(VARIANT_BOOL clone)
{
    // The flag is normalised, so a caller that passes 1 reads back -1.
    cloneDependency_ = clone ? VARIANT_TRUE : VARIANT_FALSE;
    // Set even when the new value equals the old one.
    dirty_ = true;
    return S_OK;
}

HRESULT GPSchemaBase::get_GenerateOutputCatalogPath(VARIANT_BOOL* generate)
{
    RETURN_IF_NULL_OUT(generate);
    *generate = generateOutputCatalogPath_;
    return S_OK;
}

HRESULT GPSchemaBase::put_GenerateOutputCatalogPath(VARIANT_BOOL generate)
{
    generateOutputCatalogPath_ = generate ? VARIANT_TRUE : VARIANT_FALSE;
    dirty_ = true;
    return S_OK;
}

// Tests whether both pointers lead to the same object. Two separate schemas with equal flags are
// not identical; EqualBase compares the contents.
HRESULT GPSchemaBase::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    RETURN_HR_IF(E_POINTER, !other || !identical);
    *identical = IsSameObject(static_cast<IGPSchema*>(this), other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Creates the new object from classId_, the class id given to the constructor, and fills it
// through its own Assign. The caller receives it only once Assign has succeeded.
HRESULT GPSchemaBase::Clone(IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    ComPtr<IClone> created;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(classId_, created)) || !created);
    RETURN_FAIL_IF_FAILED(created->Assign(this));
    *copy = created.detach();
    return S_OK;
}

HRESULT GPSchemaBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        BString typeName(xmlTypeName_);
        BString typeNamespace(c_xml_ns_kavo);
        RETURN_IF_FAILED(data->SetTypeName(typeName.get()));
        RETURN_IF_FAILED(data->SetTypeNamespace(typeNamespace.get()));
        BString clone(kCloneDependencyElement);
        RETURN_IF_FAILED(data->AddBoolean(clone.get(), cloneDependency_));
        BString generate(kGenerateOutputCatalogPathElement);
        // The elements written here are looked up by the same two constants in Deserialize, so
        // writer and reader must keep sharing them.
        return data->AddBoolean(generate.get(), generateOutputCatalogPath_);
    });
}

HRESULT GPSchemaBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        // These starting values decide what a missing element means: ReadFlag leaves them alone,
        // so an absent flag loads as false and does not keep its earlier value.
        VARIANT_BOOL clone = VARIANT_FALSE;
        VARIANT_BOOL generate = VARIANT_FALSE;
        RETURN_FAIL_IF_FAILED(ReadFlag(data, kCloneDependencyElement, clone));
        RETURN_FAIL_IF_FAILED(ReadFlag(data, kGenerateOutputCatalogPathElement, generate));
        // Reached only when neither read failed, so the flags change together or not at all.
        cloneDependency_ = clone;
        generateOutputCatalogPath_ = generate;
        dirty_ = true;
        return S_OK;
    });
}

HRESULT GPSchemaBase::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    // A lookup result of -1 means that kSaveVersions has no entry for the requested version.
    RETURN_IF_NULL_OUT(supported);
    *supported = OxStreamGetSaveVersion(version, kSaveVersions) == -1 ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// Reports success without offering a replacement object, whatever version is asked for.
HRESULT GPSchemaBase::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    return S_OK;
}

// Uses the same table as IsSupportedAtVersion, but takes the version from the document that the
// stream belongs to.
SaveVersionEntry GPSchemaBase::SaveVersion(IStream* stream)
{
    return OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSaveVersions);
}

HRESULT GPSchemaBase::SaveBase(IStream* stream)
{
    // The layout is the version, then clone dependency, then generate output catalog path.
    // LoadBase reads by position, so both methods must change together.
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(cloneDependency_)));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(generateOutputCatalogPath_)));
    return S_OK;
}

HRESULT GPSchemaBase::LoadBase(IStream* stream)
{
    SHORT version = 0;
    RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
    VARIANT_BOOL clone = VARIANT_FALSE;
    VARIANT_BOOL generate = VARIANT_FALSE;
    // The second flag is not read if the first read fails, and either failure comes back as
    // E_FAIL.
    RETURN_HR_IF(E_FAIL, FAILED(ReadStreamFlag(stream, clone)) || FAILED(ReadStreamFlag(stream, generate)));
    cloneDependency_ = clone;
    generateOutputCatalogPath_ = generate;
    return S_OK;
}

// Reads the source through IGPSchema, so another class that implements the interface can be
// assigned from as well.
HRESULT GPSchemaBase::AssignBase(IUnknown* source)
{
    auto schema = QueryAs<IGPSchema>(source);
    RETURN_HR_IF(E_INVALIDARG, !schema);
    VARIANT_BOOL clone = VARIANT_FALSE;
    VARIANT_BOOL generate = VARIANT_FALSE;
    RETURN_IF_FAILED(schema->get_CloneDependency(&clone));
    RETURN_IF_FAILED(schema->get_GenerateOutputCatalogPath(&generate));
    // The source may be another implementation that returns a different nonzero value for true, so
    // the result is normalised again.
    cloneDependency_ = clone ? VARIANT_TRUE : VARIANT_FALSE;
    generateOutputCatalogPath_ = generate ? VARIANT_TRUE : VARIANT_FALSE;
    dirty_ = true;
    return S_OK;
}

bool GPSchemaBase::EqualBase(IUnknown* other)
{
    auto schema = QueryAs<IGPSchema>(other);
    VARIANT_BOOL clone = VARIANT_FALSE;
    VARIANT_BOOL generate = VARIANT_FALSE;
    // The negations compare truth and not raw values, so 1 and -1 count as equal. An object
    // without IGPSchema, or one whose getter fails, is unequal.
    return schema && SUCCEEDED(schema->get_CloneDependency(&clone)) &&
           SUCCEEDED(schema->get_GenerateOutputCatalogPath(&generate)) && !clone == !cloneDependency_ &&
           !generate == !generateOutputCatalogPath_;
}

// Success does not promise a value: a parameter that holds none gives S_OK with value left null.
HRESULT GPSchemaBase::UnpackedValueOf(IGPParameter* parameter, ComPtr<IGPValue>& value)
{
    value.reset();
    ComPtr<IGPValue> held;
    RETURN_IF_FAILED(parameter->get_Value(held.put()));
    if (!held)
        return S_OK;
    // Without the utilities object the value is handed back as it is held, still packed if it was
    // packed.
    if (!utilities_) {
        value = std::move(held);
        return S_OK;
    }
    return utilities_->UnpackGPValue(held.get(), value.put());
}

// First tries to assign the input into the value the output already holds, which keeps that object
// in place. If that cannot be done, the output receives a new clone. A null input is not an error
// and leaves the output unchanged.
HRESULT GPSchemaBase::UpdateDerivedOutputFromInput(IGPParameter* output, IGPValue* input)
{
    RETURN_HR_IF_NULL(E_POINTER, output);
    if (!input)
        return S_OK;
    ComPtr<IGPValue> source = ComPtr<IGPValue>(input);
    if (utilities_) {
        ComPtr<IGPValue> unpacked;
        // Unpacking is optional here: if it fails or yields nothing, source stays the input
        // itself.
        if (SUCCEEDED(utilities_->UnpackGPValue(input, unpacked.put())) && unpacked)
            source = std::move(unpacked);
    }
    auto sourceClone = QueryAs<IClone>(source.get());
    RETURN_HR_IF(E_NOINTERFACE, !sourceClone);
    ComPtr<IGPValue> target;
    RETURN_IF_FAILED(UnpackedValueOf(output, target));
    if (auto targetClone = QueryAs<IClone>(target.get()); targetClone && SUCCEEDED(targetClone->Assign(sourceClone.get())))
        return S_OK;
    // The output's value is of another kind: it becomes a copy of the input.
    auto edit = QueryAs<IGPParameterEdit>(output);
    RETURN_HR_IF(E_NOINTERFACE, !edit);
    ComPtr<IClone> copy;
    // The clone gives the output an object of its own, not a second reference to the input's
    // value.
    RETURN_IF_FAILED(sourceClone->Clone(copy.put()));
    auto copied = QueryAs<IGPValue>(copy.get());
    RETURN_HR_IF(E_FAIL, !copied);
    return edit->putref_Value(copied.get());
}

HRESULT GPSchemaBase::CloneTable(IUnknown* output, IUnknown* input, BSTR catalogPath)
{
    auto target = QueryAs<IClone>(output);
    auto source = QueryAs<IClone>(input);
    RETURN_HR_IF(E_INVALIDARG, !target || !source);
    RETURN_IF_FAILED(target->Assign(source.get()));
    auto element = QueryAs<IDataElement>(output);
    RETURN_HR_IF(E_NOINTERFACE, !element);
    // The path is set after Assign so that it replaces whatever path came over from the source.
    return element->put_CatalogPath(catalogPath);
}

HRESULT GPSchemaBase::GenerateDefaultOutputPath(BSTR toolName, IGPEnvironmentManager* environments,
                                                IGPParameter* output, IGPValue* input, BSTR extension, LONG option)
{
    RETURN_HR_IF_NULL(E_POINTER, output);
    // Unlike the copying methods, this one has no fallback, because the default value is built by
    // the utilities object.
    RETURN_HR_IF(E_FAIL, !utilities_);
    auto parameter = QueryAs<IGPParameter3>(output);
    auto edit = QueryAs<IGPParameterEdit>(output);
    RETURN_HR_IF(E_NOINTERFACE, !parameter || !edit);
    ComPtr<IGPValue> value;
    RETURN_IF_FAILED(utilities_->CreateDefaultOutputValue(reinterpret_cast<IUnknown*>(environments), toolName,
                                                          parameter.get(), input, extension, option, value.put()));
    // When no default value is produced, the output keeps the one it has and the call still
    // succeeds.
    if (!value)
        return S_OK;
    return edit->putref_Value(value.get());
}

// Takes the first two values the output depends on, and separately the first dataset input among
// all parameters. With one dependent value only first is set. An element that cannot be read, or
// is not an IGPValue, does not fail the call, so users of Inputs must expect null members.
HRESULT GPSchemaBase::CollectInputs(IArray* parameters, IGPParameter* output, Inputs& inputs)
{
    ComPtr<IArray> dependent;
    RETURN_IF_FAILED(GeoprocessingUtil::GetDependentValues(parameters, output, nullptr, nullptr, dependent.put()));
    LONG count = 0;
    RETURN_IF_FAILED(dependent->get_Count(&count));
    ComPtr<IUnknown> value;
    if (count > 0 && SUCCEEDED(dependent->get_Element(0, value.put())))
        inputs.first = QueryAs<IGPValue>(value.get());
    if (count > 1 && SUCCEEDED(dependent->get_Element(1, value.put())))
        inputs.second = QueryAs<IGPValue>(value.get());
    return GeoprocessingUtil::GetFirstDatasetInputValue(parameters, inputs.firstDataset.put());
}

HRESULT GPSchemaBase::UpdateOutputPath(BSTR toolName, IGPParameter* output, IGPEnvironmentManager* environments,
                                       const Inputs& inputs, LONG option)
{
    kavoGPParameterType type = kavoGPParameterTypeRequired;
    RETURN_IF_FAILED(output->get_ParameterType(&type));
    // A derived output with either flag set copies inputs.first. An output that is not derived
    // gets a default path, and only if the generate flag is set; clone dependency alone does
    // nothing for it.
    const bool derived = type == kavoGPParameterTypeDerived;
    if (derived && (generateOutputCatalogPath() || cloneDependency()))
        return UpdateDerivedOutputFromInput(output, inputs.first.get());
    if (!derived && generateOutputCatalogPath()) {
        BString noExtension(L"");
        return GenerateDefaultOutputPath(toolName, environments, output, inputs.firstDataset.get(),
                                         noExtension.get(), option);
    }
    return S_OK;
}
