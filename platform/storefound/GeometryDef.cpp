// The geometry definition of a shape field.
#include "GeometryDef.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/StreamHelpers.h"

#include <array>
#include <cmath>
#include <string>

namespace storefound {
namespace {

// Holds a shape field's kind, Z and M flags, spatial reference and up to three grid sizes in one
// COM object, with free functions to make, copy, compare, write and read it. The object keeps a
// text beside the spatial reference, and that text is what gets compared and streamed.
// putref_SpatialReference exports the text from the reference, while TakeRead accepts one that was
// already read or copied. Reading runs from the stream through GeometryDefOfText to NewGeometryDef
// and then TakeRead. Grid sizes travel with a copy but take no part in comparison or in the stream
// form.
VARIANT_BOOL Flag(VARIANT_BOOL value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT ExportText(ISpatialReference* spatialReference, std::wstring& text)
{
    return SpatialReferenceText(spatialReference, text);
}

class GeometryDef final : public platform::PlatformObject<IGeometryDef, IGeometryDefEdit, IClone> {
public:
    // IGeometryDef
    HRESULT get_GeometryType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = type_;
        return S_OK;
    }
    HRESULT get_HasZ(VARIANT_BOOL* hasZ) override
    {
        RETURN_IF_NULL_OUT(hasZ);
        *hasZ = hasZ_;
        return S_OK;
    }
    HRESULT get_HasM(VARIANT_BOOL* hasM) override
    {
        RETURN_IF_NULL_OUT(hasM);
        *hasM = hasM_;
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        return spatialReference_.copy_to(spatialReference);
    }

    HRESULT get_GridCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = gridCount_;
        return S_OK;
    }
    HRESULT get_GridSize(LONG index, double* size) override
    {
        RETURN_IF_NULL_OUT(size);
        // Only slots below gridCount_ can be read: with a count of 2, indexes 0 and 1 answer and 2
        // is refused, although the array has three slots.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= gridCount_);
        *size = grids_[static_cast<std::size_t>(index)];
        return S_OK;
    }

    // IGeometryDefEdit
    HRESULT put_GridCount(LONG count) override
    {
        // The upper bound is the size of grids_, so checking an index against gridCount_ is enough
        // to stay inside the array.
        RETURN_HR_IF(E_INVALIDARG, count < 0 || count > kMaxGrids);
        gridCount_ = count;
        // Sizes below the new count stay; those past it are zeroed. Lowering the count from 3 to 1
        // and raising it again therefore shows 0 in slots 1 and 2, not the old sizes.
        for (LONG i = count; i < kMaxGrids; ++i)
            grids_[static_cast<std::size_t>(i)] = 0;
        return S_OK;
    }
    HRESULT put_GridSize(LONG index, double size) override
    {
        // The count has to be set first: a new definition has a count of 0 and refuses every
        // index. NaN, infinities and negative sizes are refused too, while 0 is accepted.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= gridCount_ || !std::isfinite(size) || size < 0);
        grids_[static_cast<std::size_t>(index)] = size;
        return S_OK;
    }
    HRESULT put_GeometryType(LONG type) override
    {
        type_ = type;
        return S_OK;
    }
    HRESULT put_HasZ(VARIANT_BOOL hasZ) override
    {
        // Any nonzero value is folded to VARIANT_TRUE, so a caller's 1 reads back as -1.
        hasZ_ = Flag(hasZ);
        return S_OK;
    }
    HRESULT put_HasM(VARIANT_BOOL hasM) override
    {
        hasM_ = Flag(hasM);
        return S_OK;
    }
    // Exports the text at once, so it is the text the reference had when it was set. A later
    // change to the reference object does not reach text_.
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            spatialReference_ = ComPtr<ISpatialReference>(spatialReference);
            return ExportText(spatialReference_.get(), text_);
        });
    }

    // The spatial reference's text as it was taken: stored forms read back
    // as they were written, whatever a text's second reading exports.
    const std::wstring& Text() const noexcept { return text_; }
    // Sets both parts without a new export, so a text that was read stays as it was worded.
    // Without a reference the text is dropped to empty.
    void TakeRead(ComPtr<ISpatialReference> reference, std::wstring text)
    {
        spatialReference_ = std::move(reference);
        // Tests the member, because the parameter has just been moved from.
        text_ = spatialReference_ ? std::move(text) : std::wstring();
    }

    // IClone: the copy shares the spatial reference, which no one changes
    // through a definition.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        ComPtr<IGeometryDef> made;
        // CopyGeometryDef recognises this class and takes the kept text, so the clone does not
        // export its reference again.
        RETURN_IF_FAILED(CopyGeometryDef(this, made));
        return made.query_to<IClone>(copy);
    }
    HRESULT Assign(IClone* source) override
    {
        // The source may be any implementation, since it is used only through IGeometryDef.
        auto other = QueryAs<IGeometryDef>(source);
        RETURN_HR_IF(E_INVALIDARG, !other);
        LONG type = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        ComPtr<ISpatialReference> reference;
        // All four values are read into locals before a member changes, so a getter that fails
        // leaves this definition as it was.
        RETURN_IF_FAILED(other->get_GeometryType(&type));
        RETURN_IF_FAILED(other->get_HasZ(&hasZ));
        RETURN_IF_FAILED(other->get_HasM(&hasM));
        RETURN_IF_FAILED(other->get_SpatialReference(reference.put()));
        type_ = type;
        hasZ_ = Flag(hasZ);
        hasM_ = Flag(hasM);
        spatialReference_ = std::move(reference);
        CopyGrids(other.get());
        return S_OK;
    }
    // Takes the other definition's grids (none when it tells none).
    void CopyGrids(IGeometryDef* other)
    {
        LONG count = 0;
        // A source that cannot tell its count, or tells one outside 0 to 3, is taken as having no
        // grids; the copy itself does not fail.
        if (FAILED(other->get_GridCount(&count)) || count < 0 || count > kMaxGrids)
            count = 0;
        gridCount_ = count;
        for (LONG i = 0; i < kMaxGrids; ++i) {
            double size = 0;
            // A slot that cannot be read becomes 0 without lowering the count: with a count of 2
            // and a failing slot 1, the result is the first size, 0 and 0.
            grids_[static_cast<std::size_t>(i)] = i < count && SUCCEEDED(other->get_GridSize(i, &size)) ? size : 0;
        }
    }
    // An object without IGeometryDef is compared as null, and as this side is not null the answer
    // is VARIANT_FALSE with S_OK, not an error.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = SameGeometryDef(this, QueryAs<IGeometryDef>(other).get()) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Asks whether both are the same object, not whether their contents match, so a fresh clone
    // answers VARIANT_FALSE.
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    // Private, so outside code can neither put a definition on the stack nor delete it through
    // this type.
    ~GeometryDef() override = default;

    LONG type_ = 0;
    VARIANT_BOOL hasZ_ = VARIANT_FALSE;
    VARIANT_BOOL hasM_ = VARIANT_FALSE;
    // Both the size of grids_ and the limit that put_GridCount and CopyGrids hold the count to.
    static constexpr LONG kMaxGrids = 3;

    ComPtr<ISpatialReference> spatialReference_;
    // DefinitionText returns this directly, without asking the reference again.
    std::wstring text_;
    // Stays between 0 and kMaxGrids, and the slots of grids_ at or past it hold 0.
    LONG gridCount_ = 0;
    std::array<double, kMaxGrids> grids_{};
};

// The initialiser registers the class's creator under its CLSID as a side effect of static
// initialisation.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GeometryDef, &platform::CreatePlatformObject<GeometryDef>));

} // namespace

// The text of a definition's spatial reference: the one it keeps when it is
// one of these, else its spatial reference's export.
HRESULT DefinitionText(IGeometryDef* definition, std::wstring& text)
{
    // Another implementation fails the cast and takes the export path below. The definition must
    // not be null: the cast would give null for it, and the next step would call through it.
    if (auto* own = dynamic_cast<GeometryDef*>(definition)) {
        text = own->Text();
        return S_OK;
    }
    ComPtr<ISpatialReference> reference;
    RETURN_IF_FAILED(definition->get_SpatialReference(reference.put()));
    return SpatialReferenceText(reference.get(), text);
}

HRESULT GeometryDefOfText(LONG type, VARIANT_BOOL hasZ, VARIANT_BOOL hasM, std::wstring text,
                          ComPtr<IGeometryDef>& geometryDef)
{
    return kavo::Boundary([&]() -> HRESULT {
        // A text that names no spatial reference leaves the shapes' unknown.
        ComPtr<ISpatialReference> reference;
        // The failure is not passed on, so a stored definition with an unreadable text still loads
        // with its kind and flags. TakeRead then drops the text as well.
        if (FAILED(SpatialReferenceOfText(text, reference)))
            reference.reset();
        // The reference is not passed here, because the setter would export its text afresh;
        // TakeRead sets the given one instead.
        RETURN_IF_FAILED(NewGeometryDef(type, hasZ, hasM, nullptr, geometryDef));
        // The downcast holds because NewGeometryDef makes a GeometryDef whenever it succeeds.
        static_cast<GeometryDef*>(geometryDef.get())->TakeRead(std::move(reference), std::move(text));
        return S_OK;
    });
}

// Fills the object through its own setters, so the flags are normalised and the text is exported.
// The caller's pointer is set last, and the grid count stays 0.
HRESULT NewGeometryDef(LONG type, VARIANT_BOOL hasZ, VARIANT_BOOL hasM, ISpatialReference* spatialReference,
                       ComPtr<IGeometryDef>& geometryDef)
{
    return kavo::Boundary([&]() -> HRESULT {
        auto made = ComPtr<GeometryDef>::attach(new GeometryDef);
        made->put_GeometryType(type);
        made->put_HasZ(hasZ);
        made->put_HasM(hasM);
        made->putref_SpatialReference(spatialReference);
        geometryDef = ComPtr<IGeometryDef>(static_cast<IGeometryDef*>(made.get()));
        return S_OK;
    });
}

HRESULT CopyGeometryDef(IGeometryDef* source, ComPtr<IGeometryDef>& copy)
{
    // Emptied before anything can fail, so an error from a getter leaves no earlier definition
    // behind. The source must not rely on this pointer to stay alive.
    copy.reset();
    if (!source)
        return S_OK;
    LONG type = 0;
    VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
    ComPtr<ISpatialReference> reference;
    RETURN_IF_FAILED(source->get_GeometryType(&type));
    RETURN_IF_FAILED(source->get_HasZ(&hasZ));
    RETURN_IF_FAILED(source->get_HasM(&hasM));
    RETURN_IF_FAILED(source->get_SpatialReference(reference.put()));
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        RETURN_IF_FAILED(DefinitionText(source, text));
        RETURN_IF_FAILED(NewGeometryDef(type, hasZ, hasM, nullptr, copy));
        auto* made = static_cast<GeometryDef*>(copy.get());
        made->TakeRead(std::move(reference), std::move(text));
        // Grids are not among NewGeometryDef's arguments, so they are brought over separately.
        made->CopyGrids(source);
        return S_OK;
    });
}

// Answers S_OK even when the export fails, so a caller cannot tell a reference without a text from
// one whose export failed: both give an empty text.
HRESULT SpatialReferenceText(ISpatialReference* spatialReference, std::wstring& text)
{
    text.clear();
    auto exporter = QueryAs<ISpatialReferenceText>(spatialReference);
    if (!exporter)
        return S_OK;
    BString written;
    LONG count = 0;
    if (SUCCEEDED(exporter->ExportToText(written.put(), &count)))
        text = written.view();
    return S_OK;
}

HRESULT SpatialReferenceOfText(const std::wstring& text, ComPtr<ISpatialReference>& spatialReference)
{
    // Success does not mean that there is a reference, as an empty text gives S_OK and null.
    // Callers have to test the pointer.
    spatialReference.reset();
    if (text.empty())
        return S_OK;
    ComPtr<ISpatialReferenceFactory> factory;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_SpatialReferenceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      ISpatialReferenceFactory::iid, factory.put_void()));
    return factory->CreateFromText(BString(text).get(), spatialReference.put(), nullptr);
}

bool SameGeometryDef(IGeometryDef* a, IGeometryDef* b)
{
    // Two nulls are alike; a null and a definition are not.
    if (!a || !b)
        return !a && !b;
    LONG typeA = 0, typeB = 0;
    VARIANT_BOOL zA = 0, zB = 0, mA = 0, mB = 0;
    ComPtr<ISpatialReference> refA, refB;
    // A getter that fails on either side makes the two count as different.
    if (FAILED(a->get_GeometryType(&typeA)) || FAILED(b->get_GeometryType(&typeB)) || FAILED(a->get_HasZ(&zA)) ||
        FAILED(b->get_HasZ(&zB)) || FAILED(a->get_HasM(&mA)) || FAILED(b->get_HasM(&mB)) ||
        FAILED(a->get_SpatialReference(refA.put())) || FAILED(b->get_SpatialReference(refB.put())))
        return false;
    std::wstring textA, textB;
    DefinitionText(a, textA);
    DefinitionText(b, textB);
    // Both sides' flags are folded, because another implementation may answer 1 where this one
    // answers -1.
    return typeA == typeB && Flag(zA) == Flag(zB) && Flag(mA) == Flag(mB) && textA == textB;
}

HRESULT WriteGeometryDef(IStream* stream, IGeometryDef* geometryDef)
{
    LONG type = 0;
    VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
    ComPtr<ISpatialReference> reference;
    // The definition is fully read, its text included, before the first write, so a failing getter
    // leaves nothing in the stream. A failing write can still leave part of a record.
    RETURN_IF_FAILED(geometryDef->get_GeometryType(&type));
    RETURN_IF_FAILED(geometryDef->get_HasZ(&hasZ));
    RETURN_IF_FAILED(geometryDef->get_HasM(&hasM));
    RETURN_IF_FAILED(geometryDef->get_SpatialReference(reference.put()));
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        RETURN_IF_FAILED(DefinitionText(geometryDef, text));
        RETURN_IF_FAILED(OxStreamWrite(stream, type));
        // Each flag goes out as 16 bits, -1 or 0. ReadGeometryDef relies on these widths and on
        // the order kind, Z, M, text.
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(Flag(hasZ))));
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(Flag(hasM))));
        return OxStreamWriteText(stream, text);
    });
}

HRESULT ReadGeometryDef(IStream* stream, ComPtr<IGeometryDef>& geometryDef)
{
    return kavo::Boundary([&]() -> HRESULT {
        LONG type = 0;
        SHORT hasZ = 0, hasM = 0;
        std::wstring text;
        // The tests stop at the first failing read, and whatever its code was, the caller gets
        // E_FAIL.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, type)) || FAILED(OxStreamRead(stream, hasZ)) ||
                                 FAILED(OxStreamRead(stream, hasM)) || FAILED(OxStreamReadText(stream, text)));
        // Any nonzero stored value counts as set, not just -1.
        return GeometryDefOfText(type, hasZ ? VARIANT_TRUE : VARIANT_FALSE, hasM ? VARIANT_TRUE : VARIANT_FALSE,
                                 std::move(text), geometryDef);
    });
}

} // namespace storefound
