/*
 * Gives a container output its path and children, and copies, compares and streams the list of
 * additional children. On an update the first input is expanded if need be, the output's path is
 * formed, and a new child array is filled and put on the output in one step. Load and Assign also
 * fill a new array aside and swap it in last, so a failure on the way leaves the old list in
 * place. A null list counts as empty throughout.
 */
#include "fields/GPContainerSchema.h"

#include "elemfound/CoverageElements.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPValue.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "elemfound/IGPVariable.h"

#include <span>

namespace kavo {

namespace {

// A copy of every element of the list, asked for IDataElement, appended.
HRESULT AppendCopies(IArray* from, IArray* to, const wchar_t* underPath)
{
    // No list, or one whose count cannot be read, adds nothing and is no error; a failure on a
    // single element, by contrast, ends the call.
    LONG count = 0;
    if (!from || FAILED(from->get_Count(&count)))
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        RETURN_IF_FAILED(from->get_Element(i, item.put()));
        ComPtr<IDataElement> copy;
        // The path below is changed on the copy, so the schema's own additional children keep
        // their relative paths and can be joined again on the next update.
        RETURN_IF_FAILED(CopyOf(item.get(), copy.put(), CopyPolicy::Refuse));
        RETURN_HR_IF(E_FAIL, !copy);
        if (underPath) {
            BString childPath;
            RETURN_IF_FAILED(copy->get_CatalogPath(childPath.put()));
            std::wstring joined;
            // The join fails for a child path that would leave the parent. The error goes up
            // before the caller puts the new array on the output, so no partial list is seen
            // there.
            RETURN_HR_IF(E_INVALIDARG, !FileSystemPath(underPath).JoinBelow(childPath.view(), joined));
            BString joinedPath(joined);
            RETURN_IF_FAILED(copy->put_CatalogPath(joinedPath.get()));
        }
        RETURN_IF_FAILED(to->Add(copy.get()));
    }
    return S_OK;
}

} // namespace

HRESULT GPContainerSchema::get_AdditionalChildren(IArray** children)
{
    return ReadProperty(children, additionalChildren_);
}

HRESULT GPContainerSchema::putref_AdditionalChildren(IArray* children)
{
    return WriteProperty(additionalChildren_, children);
}

// Reads the children of the first input's data element where they have not been read yet. It is a
// best effort: an input that is missing, derived, cannot be unpacked or is no data element is left
// as it is with S_OK.
HRESULT GPContainerSchema::ExpandFirstInput(IGPValue* input)
{
    if (!input || !utilities_)
        return S_OK;
    VARIANT_BOOL derived = VARIANT_FALSE;
    if (auto variable = QueryAs<IGPVariable>(input); variable && SUCCEEDED(variable->get_Derived(&derived)) && derived)
        return S_OK;
    ComPtr<IGPValue> unpacked;
    if (FAILED(utilities_->UnpackGPValue(input, unpacked.put())))
        return S_OK;
    auto element = QueryAs<IDataElement>(unpacked.get());
    VARIANT_BOOL expanded = VARIANT_FALSE;
    // An element already marked as expanded is not read again, which avoids a second visit to the
    // data. If the flag cannot be read, the element counts as not expanded.
    if (!element || (SUCCEEDED(element->get_ChildrenExpanded(&expanded)) && expanded))
        return S_OK;
    ComPtr<IDEBrowseOptions> options;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DERetrievalOptions, options));
    // A folder is expanded one level deep, any other element two.
    RETURN_IF_FAILED(options->put_ExpandLevel(QueryAs<IDEFolder>(element.get()) ? 1 : 2));
    RETURN_IF_FAILED(options->put_RetrieveFullProperties(VARIANT_TRUE));
    BString path;
    RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
    ComPtr<IDataElement> fresh;
    // A path for which no element can be made is not an error; the input just stays unexpanded.
    if (FAILED(utilities_->MakeDataElement(path.get(), nullptr, options.get(), fresh.put())) || !fresh)
        return S_OK;
    ComPtr<IArray> children;
    RETURN_IF_FAILED(fresh->get_Children(children.put()));
    // The new children go into the unpacked element, which is then marked as expanded and stored
    // back into the input. The statuses of those last two steps are dropped, so they cannot fail
    // the update.
    RETURN_IF_FAILED(element->putref_Children(children.get()));
    (void)element->put_ChildrenExpanded(VARIANT_TRUE);
    (void)utilities_->SetValueOfElement(input, unpacked.get());
    return S_OK;
}

HRESULT GPContainerSchema::UpdateDerivedOutput(BSTR toolName, IGPParameter* output, IArray* parameters,
                                               IGPEnvironmentManager* environments)
{
    RETURN_HR_IF(E_POINTER, !output || !parameters);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(UnpackedValueOf(output, value));
        // The output is passed along with the parameters here. The inputs must be collected first,
        // as both the expansion and the path below work from them.
        Inputs inputs;
        RETURN_IF_FAILED(CollectInputs(parameters, output, inputs));
        RETURN_IF_FAILED(ExpandFirstInput(inputs.first.get()));
        // The unpacked output value selects the option handed to UpdateOutputPath: 12 for a
        // coverage, 28 for anything else.
        const LONG option = QueryAs<IDECoverage>(value.get()) ? 12 : 28;
        // A path that cannot be formed leaves the output's path as it is.
        (void)UpdateOutputPath(toolName, output, environments, inputs, option);

        // Read again because the path update may have changed the output's value; the rest must
        // work on its present state.
        RETURN_IF_FAILED(UnpackedValueOf(output, value));
        auto element = QueryAs<IDataElement>(value.get());
        if (!element)
            return S_OK;
        BString catalogPath;
        // Without a path there is nothing to place children under, so the output keeps the
        // children it has and S_FALSE tells the caller that they were not set.
        if (FAILED(element->get_CatalogPath(catalogPath.put())) || catalogPath.empty())
            return S_FALSE;

        ComPtr<IArray> children;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, children));
        // The array set at the end replaces the output's list, so children already on the output's
        // element survive only by being copied here. They keep their paths, as no parent path is
        // given. With two of them and one additional child the output ends with three, the
        // additional one last.
        if (cloneDependency()) {
            ComPtr<IArray> existing;
            RETURN_IF_FAILED(element->get_Children(existing.put()));
            RETURN_IF_FAILED(AppendCopies(existing.get(), children.get(), nullptr));
        }
        RETURN_IF_FAILED(AppendCopies(additionalChildren_.get(), children.get(), catalogPath.c_str()));
        return element->putref_Children(children.get());
    });
}

HRESULT GPContainerSchema::Save(IStream* stream, BOOL clearDirty)
{
    return SaveSchema(stream, clearDirty, [&]() -> HRESULT {
        LONG count = 0;
        // A missing list is written as a count of 0 and so loads back as an empty array, which
        // IsEqual still treats as equal to no list.
        if (additionalChildren_)
            RETURN_FAIL_IF_FAILED(additionalChildren_->get_Count(&count));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            RETURN_FAIL_IF_FAILED(additionalChildren_->get_Element(i, child.put()));
            RETURN_IF_FAILED(SaveObject(stream, child.get(), clearDirty));
        }
        return S_OK;
    });
}

HRESULT GPContainerSchema::Load(IStream* stream)
{
    return LoadSchema(stream, [&]() -> HRESULT {
        LONG count = 0;
        // A negative count cannot come from Save and is refused, rather than read as an empty list
        // that would leave the stream at a wrong position.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0);
        ComPtr<IArray> children;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, children));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IDataElement> child;
            // A stored child may be one of the platform's data element
            // classes only.
            RETURN_IF_FAILED(LoadObject(stream, std::span<const CLSID>(kPlatformElementClasses), child));
            RETURN_IF_FAILED(children->Add(child.get()));
        }
        // Reached only when every child has been read; until then the schema holds its former
        // list.
        additionalChildren_ = std::move(children);
        return S_OK;
    });
}

HRESULT GPContainerSchema::Assign(IClone* source)
{
    ComPtr<IGPContainerSchema> schema;
    RETURN_IF_FAILED(AssignFrom(source, schema));
    // The source is read through its interface, not its members, so it need not be an object of
    // this very class.
    ComPtr<IArray> sourceChildren;
    RETURN_IF_FAILED(schema->get_AdditionalChildren(sourceChildren.put()));
    ComPtr<IArray> children;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, children));
    LONG count = 0;
    if (sourceChildren)
        RETURN_IF_FAILED(sourceChildren->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        RETURN_IF_FAILED(sourceChildren->get_Element(i, item.put()));
        ComPtr<IGPValue> copy;
        RETURN_IF_FAILED(CopyOf(item.get(), copy.put(), CopyPolicy::Refuse));
        RETURN_IF_FAILED(children->Add(copy.get()));
    }
    additionalChildren_ = std::move(children);
    return S_OK;
}

HRESULT GPContainerSchema::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    // An object of another kind, or one whose list cannot be read, is simply not equal: the call
    // succeeds with VARIANT_FALSE already set.
    auto schema = QueryAs<IGPContainerSchema>(other);
    ComPtr<IArray> children;
    if (!schema || !EqualBase(other) || FAILED(schema->get_AdditionalChildren(children.put())))
        return S_OK;
    LONG own = 0, theirs = 0;
    if (additionalChildren_)
        RETURN_IF_FAILED(additionalChildren_->get_Count(&own));
    if (children)
        RETURN_IF_FAILED(children->get_Count(&theirs));
    if (own != theirs)
        return S_OK;
    // The lists are compared in order, so the same children in another order are not equal.
    // Neither pointer can be null in the loop, since it runs only when both counts are the same
    // and above 0.
    for (LONG i = 0; i < own; ++i) {
        ComPtr<IUnknown> a, b;
        RETURN_IF_FAILED(additionalChildren_->get_Element(i, a.put()));
        RETURN_IF_FAILED(children->get_Element(i, b.put()));
        if (!ClonesEqual(a.get(), b.get()))
            return S_OK;
    }
    *equal = VARIANT_TRUE;
    return S_OK;
}

} // namespace kavo
