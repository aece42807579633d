// The geoprocessing core library's schema base, from which the table,
// feature class, container and raster schemas derive. It keeps the two
// flags of IGPSchema, the calling thread's utilities object and the dirty
// flag, writes and reads the part every schema stores, and supplies the
// derivation steps the schemas share. IUnknown's methods come from the
// class that derives from it.
//
// Stream part: a 16-bit version (1), then the clone-dependency and the
// generate-output-catalog-path flags as 16-bit booleans. XML part: the
// elements "CloneDependency" and "GenerateOutputCatalogPath", the type
// being the leaf's class name in c_xml_ns_kavo.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/stream.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "toolrunner/IGPSchema.h"
#include "toolrunner/PropertyAccess.h"
#include "veltraxis/IGPUtilities.h"

#include <array>

struct IGPValue;

class GPSchemaBase
    : public IGPSchema,
      public IClone,
      public platform::PersistentObject<IPersistStream, platform::GivenClass, platform::DirtyAnswer::Tracked>,
      public IXMLSerialize,
      public IDocumentVersionSupport {
public:
    GPSchemaBase(const GPSchemaBase&) = delete;
    GPSchemaBase& operator=(const GPSchemaBase&) = delete;

    // IGPSchema's flags.
    HRESULT get_CloneDependency(VARIANT_BOOL* clone) override;
    HRESULT put_CloneDependency(VARIANT_BOOL clone) override;
    HRESULT get_GenerateOutputCatalogPath(VARIANT_BOOL* generate) override;
    HRESULT put_GenerateOutputCatalogPath(VARIANT_BOOL generate) override;

    // IClone: a new object of the leaf's class that is assigned this one;
    // whether the other is this very object.
    HRESULT Clone(IClone** copy) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

    // IXMLSerialize: the base part alone, which is every schema's XML form.
    // Reading marks the schema changed.
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IDocumentVersionSupport: unsupported exactly where the schemas' save
    // table has no form; no replacement object (S_OK with none).
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    // The schemas' save table, by document version.
    static constexpr std::array<SaveVersionEntry, 4> kSaveVersions{-1, -1, -1, 1};
    static constexpr SHORT kStreamVersion = 1;

protected:
    // xmlTypeName: the leaf's class name, its XML type.
    GPSchemaBase(REFCLSID classId, const wchar_t* xmlTypeName) noexcept;
    virtual ~GPSchemaBase() = default;

    // The base part of the stream form.
    HRESULT SaveBase(IStream* stream);
    HRESULT LoadBase(IStream* stream);

    // A leaf's whole Save: nothing for a document with no form, else the
    // version and the base part, then saveMembers() (whose failure is
    // returned as it stands); clears the dirty flag when asked.
    template <class SaveMembers>
    HRESULT SaveSchema(IStream* stream, BOOL clearDirty, SaveMembers&& saveMembers)
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        const SaveVersionEntry version = SaveVersion(stream);
        if (version == -1)
            return S_OK;
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(version)));
        RETURN_FAIL_IF_FAILED(SaveBase(stream));
        RETURN_IF_FAILED(saveMembers());
        if (clearDirty)
            dirty_ = false;
        return S_OK;
    }
    // A leaf's whole Load: the version (1 to kStreamVersion) and the base
    // part, then loadMembers(); the schema is then unchanged.
    template <class LoadMembers>
    HRESULT LoadSchema(IStream* stream, LoadMembers&& loadMembers)
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
        RETURN_FAIL_IF_FAILED(LoadBase(stream));
        RETURN_IF_FAILED(loadMembers());
        dirty_ = false;
        return S_OK;
    }
    // The stream version the leaf writes for the stream's document, -1 for
    // none.
    static SaveVersionEntry SaveVersion(IStream* stream);
    // Copies and compares the flags of another schema.
    HRESULT AssignBase(IUnknown* source);
    // The first steps of a leaf's Assign: the source as the leaf's schema
    // interface (E_INVALIDARG when it answers none), then its flags copied.
    template <class Schema>
    HRESULT AssignFrom(IClone* source, ComPtr<Schema>& schema)
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        schema = QueryAs<Schema>(source);
        RETURN_HR_IF(E_INVALIDARG, !schema);
        return AssignBase(source);
    }
    bool EqualBase(IUnknown* other);

    // The output's value takes the contents of the first input's value
    // (both unpacked); where the output's value cannot take them, the
    // output gets a copy of the input's value instead.
    HRESULT UpdateDerivedOutputFromInput(IGPParameter* output, IGPValue* input);
    // The output element becomes a copy of the input element that keeps
    // the output's catalog path.
    HRESULT CloneTable(IUnknown* output, IUnknown* input, BSTR catalogPath);
    // Asks the utilities object for the output's default value (tool name
    // as suffix, option as the longest name) and puts it on the output.
    HRESULT GenerateDefaultOutputPath(BSTR toolName, IGPEnvironmentManager* environments, IGPParameter* output,
                                      IGPValue* input, BSTR extension, LONG option);
    // The inputs a derivation reads: the first two values the output
    // depends on and the first input parameter's dataset value.
    struct Inputs {
        ComPtr<IGPValue> first;
        ComPtr<IGPValue> second;
        ComPtr<IGPValue> firstDataset;
    };
    HRESULT CollectInputs(IArray* parameters, IGPParameter* output, Inputs& inputs);
    // Forms the output's path by the two flags: a derived output takes the
    // first input's when the path is generated or the output clones its
    // input; an output that is not derived gets a generated default path
    // (option as GenerateDefaultOutputPath takes it).
    HRESULT UpdateOutputPath(BSTR toolName, IGPParameter* output, IGPEnvironmentManager* environments,
                             const Inputs& inputs, LONG option);
    // The output parameter's unpacked value; none without one.
    HRESULT UnpackedValueOf(IGPParameter* parameter, ComPtr<IGPValue>& value);

    // A leaf's plain properties are read by ReadProperty; writing one marks
    // the schema changed.
    template <class T, class V>
    HRESULT WriteProperty(T& member, V value)
    {
        return ::WriteProperty(member, value, [this] { dirty_ = true; });
    }

    bool cloneDependency() const noexcept { return cloneDependency_ != VARIANT_FALSE; }
    bool generateOutputCatalogPath() const noexcept { return generateOutputCatalogPath_ != VARIANT_FALSE; }

    const wchar_t* xmlTypeName_;
    // The calling thread's utilities object; none when it cannot be made.
    ComPtr<IGPUtilities4> utilities_;
    VARIANT_BOOL cloneDependency_ = VARIANT_FALSE;
    VARIANT_BOOL generateOutputCatalogPath_ = VARIANT_FALSE;
};
