/*
 * Makes a layer value from text through its data type and prints what the value's interfaces tell
 * of it. RunLayerValue creates the value, adds any children, prints the name, element, extent,
 * raster and table properties and validation, and then either stores and reloads it or stores it
 * for a given document version. RunLayerElement instead takes the data element out of such a layer
 * and validates that element against the layer type. The printing helpers ask the value for the
 * interface they need, so one path serves feature, raster and composite layers.
 */
#include "LayerJob.h"
#include "MainJob.h"
#include "TextInput.h"
#include "com/com.h"
#include "com/stream.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/DocumentVersionSupport.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/GPValue.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/RasterLayerInterfaces.h"

#include <vector>

namespace host {

namespace {

// A null element is an ordinary case, that of a layer whose text named no data, and gets its own
// line.
void PrintElement(std::FILE* out, IDataElement* element)
{
    if (!element) {
        std::fputs("element:   (none)\n", out);
        return;
    }
    BString path;
    BString kind;
    element->get_CatalogPath(path.put());
    element->get_Type(kind.put());
    Print(out, "element:   ", path.str() + L" (" + kind.str() + L")");
}

// A feature class element's shape and feature types, where it has them.
void PrintFeatureTypes(std::FILE* out, IUnknown* element)
{
    auto featureClass = QueryAs<IDEFeatureClass>(element);
    LONG shapeType = 0;
    LONG featureType = 0;
    // Prints only when both types can be read, so an element that is no feature class adds no
    // line.
    if (featureClass && SUCCEEDED(featureClass->get_ShapeType(&shapeType)) &&
        SUCCEEDED(featureClass->get_FeatureType(&featureType)))
        std::fprintf(out, "features:  shape type %ld, feature type %ld\n", static_cast<long>(shapeType),
                     static_cast<long>(featureType));
}

// What the table view face of a feature layer reads: its feature class,
// field info and where clause.
void PrintTableView(std::FILE* out, IGPValue* value)
{
    // Both faces are needed; any other kind of layer prints nothing here.
    auto feature = QueryAs<IGPFeatureLayer>(value);
    auto view = QueryAs<IGPTableView>(value);
    if (!feature || !view)
        return;
    ComPtr<IDataElement> featureClass;
    feature->get_DEFeatureClass(featureClass.put());
    if (featureClass) {
        BString path;
        featureClass->get_CatalogPath(path.put());
        Print(out, "class:     ", path.view());
        PrintFeatureTypes(out, featureClass.get());
    }
    ComPtr<IGPFieldInfo> fieldInfo;
    BString fields;
    view->get_FieldInfo(fieldInfo.put());
    // The field info is printed through its value interface, as text. No field info, one that is
    // no value and one whose text fails all end in "(none)".
    if (auto info = QueryAs<IGPValue>(fieldInfo.get()); info && SUCCEEDED(info->GetAsText(fields.put())))
        Print(out, "fields:    ", fields.view());
    else
        std::fputs("fields:    (none)\n", out);
    BString where;
    view->get_WhereClause(where.put());
    Print(out, "where:     ", where.view());
}

// Validation can fail in two ways: by the call's own status, or by a message that carries a
// problem while the call succeeds. The status is looked at first, and only an empty problem after
// a successful call counts as valid.
void PrintValidation(std::FILE* out, IGPDataType* type, IGPValue* value)
{
    ComPtr<IGPMessage> validation;
    const HRESULT validated = type->ValidateValue(value, nullptr, validation.put());
    const std::wstring problem = Problem(validation.get());
    if (FAILED(validated))
        std::fprintf(out, "validated: no (status 0x%08X)\n", static_cast<unsigned>(validated));
    else if (!problem.empty())
        Print(out, "validated: no, ", problem);
    else
        std::fputs("validated: yes\n", out);
}

void PrintExtent(std::FILE* out, IGPValue* value)
{
    ComPtr<IEnvelope> extent;
    auto dataset = QueryAs<IDEGeoDataset>(value);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // The tests run left to right, so the extent is queried only once it is known to exist. An
    // empty envelope pointer after a successful call counts as no extent.
    if (!dataset || FAILED(dataset->get_Extent(extent.put())) || !extent ||
        FAILED(extent->QueryCoords(&xMin, &yMin, &xMax, &yMax))) {
        std::fputs("extent:    (none)\n", out);
        return;
    }
    // Seventeen significant digits are enough to give back exactly the same double, so two outputs
    // can be compared without rounding getting in the way.
    std::fprintf(out, "extent:    %.17g %.17g %.17g %.17g\n", xMin, yMin, xMax, yMax);
}

// A raster layer's properties: band count, cell size, rows and columns,
// integer flag and the field chosen, if any.
void PrintRasterProperties(std::FILE* out, IGPValue* value)
{
    // Silent for a value that is no raster layer, since RunLayerValue calls this for all kinds.
    auto raster = QueryAs<IGPRasterLayer2>(value);
    if (!raster)
        return;
    LONG bands = 0, rows = 0, columns = 0;
    double width = 0, height = 0;
    VARIANT_BOOL integer = VARIANT_FALSE;
    raster->get_BandCount(&bands);
    raster->get_CellWidth(&width);
    raster->get_CellHeight(&height);
    raster->get_RowCount(&rows);
    raster->get_ColumnCount(&columns);
    raster->get_IsInteger(&integer);
    std::fprintf(out, "bands:     %ld\n", static_cast<long>(bands));
    std::fprintf(out, "cells:     %.17g wide, %.17g high\n", width, height);
    std::fprintf(out, "size:      %ld rows, %ld columns\n", static_cast<long>(rows), static_cast<long>(columns));
    std::fprintf(out, "integer:   %s\n", integer ? "yes" : "no");
    ComPtr<IField> field;
    BString fieldName;
    // The field is optional, so its line appears only when a field is set and its name can be
    // read.
    if (SUCCEEDED(raster->get_Field(field.put())) && field && SUCCEEDED(field->get_Name(fieldName.put())))
        Print(out, "field:     ", fieldName.view());
}

} // namespace

// Asks through one of two interfaces, which differ in how the replacement comes back: as an object
// or as a variant. The first one found decides; a value with neither is reported as supported at
// every version.
void PrintVersionSupport(std::FILE* out, IGPValue* value, kavoTerrixVersion version)
{
    VARIANT_BOOL supported = VARIANT_TRUE;
    if (auto support = QueryAs<IDocumentVersionSupport>(value)) {
        support->IsSupportedAtVersion(version, &supported);
        if (supported) {
            std::fputs("supported: yes\n", out);
            return;
        }
        ComPtr<IUnknown> replacement;
        support->ConvertToSupportedObject(version, replacement.put());
        // The replacement must be a value that can be read as text, or it counts as nothing
        // standing in.
        auto standIn = QueryAs<IGPValue>(replacement.get());
        BString text;
        if (!standIn || FAILED(standIn->GetAsText(text.put()))) {
            std::fputs("supported: no; nothing stands in\n", out);
            return;
        }
        ComPtr<IGPDataType> type;
        BString typeName;
        if (SUCCEEDED(standIn->get_DataType(type.put())) && type)
            type->get_Name(typeName.put());
        Print(out, "supported: no; in its place ", typeName.str() + L" \"" + text.str() + L"\"");
        return;
    }
    if (auto support = QueryAs<IDocumentVersionSupportGEN>(value)) {
        support->IsSupportedAtVersion(version, &supported);
        if (supported) {
            std::fputs("supported: yes\n", out);
            return;
        }
        Variant replacement;
        support->ConvertToSupportedObject(version, replacement.put());
        // Only a variant of type VT_NULL is told apart here; whatever else comes back is mentioned
        // but not described.
        std::fputs(replacement.get().vt == VT_NULL ? "supported: no; in its place null\n"
                                                   : "supported: no; something else stands in\n",
                   out);
        return;
    }
    std::fputs("supported: yes (at every version)\n", out);
}

// Saves the value to a memory stream marked with the document version, then prints the size and
// the leading version number. It answers kDone, or the code from Fail when the stream or the save
// fails.
int PrintStoredFor(std::FILE* out, std::FILE* err, IGPValue* value, kavoTerrixVersion version)
{
    ComPtr<IStream> stream;
    HRESULT hr = CreateMemoryStream(stream.put());
    // The version is put on the stream before Save, since what is written may depend on it.
    if (FAILED(hr) || FAILED(hr = OxStreamSetDocumentVersion(stream.get(), version)))
        return Fail(err, "no memory stream for the document version", hr);
    auto persist = QueryAs<IPersistStream>(value);
    // A value without IPersistStream leaves hr at the earlier success, so the message is given
    // E_NOINTERFACE in its place.
    if (!persist || FAILED(hr = persist->Save(stream.get(), TRUE)))
        return Fail(err, "the value cannot be stored", persist ? hr : E_NOINTERFACE);
    // STATFLAG_NONAME leaves the stream's name out, so there is no string to free.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const auto size = static_cast<unsigned long long>(stat.cbSize.QuadPart);
    std::fprintf(out, "stored:    %llu bytes for document version %ld\n", size, static_cast<long>(version));
    SHORT streamVersion = 0;
    // Saving leaves the position behind the written bytes, so it goes back to the start before
    // reading.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    // The first two bytes are read as a version number. A stream shorter than that prints its size
    // alone.
    if (size >= sizeof(streamVersion) && SUCCEEDED(OxStreamRead(stream.get(), streamVersion)))
        std::fprintf(out, "stream:    version %d\n", static_cast<int>(streamVersion));
    return kDone;
}

bool MakesLayers(IGPDataType* type) { return static_cast<bool>(QueryAs<IGPLayerType>(type)); }

bool IsDocumentVersionOption(std::string_view word) { return word == "--document-version"; }

// Accepts 0 and above: "0" passes, while "-1" and "abc" give the message and false.
bool ParseDocumentVersion(std::string_view text, long& version, std::FILE* err)
{
    if (ParseNumber(text, version) && version >= 0)
        return true;
    std::fprintf(err, "error: --document-version takes a document version, a whole number from 0: \"%.*s\"\n",
                 static_cast<int>(text.size()), text.data());
    return false;
}

namespace {

// The children of a composite layer, one line each: the text and the
// element's kind.
void PrintChildren(std::FILE* out, const char* label, IGPCompositeLayer* composite)
{
    LONG count = 0;
    composite->get_Count(&count);
    std::fprintf(out, "%s %ld\n", label, static_cast<long>(count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        BString text;
        // A child that cannot be fetched or is no value still gets its line, with empty text, so
        // the lines agree with the count printed above them.
        if (auto value = SUCCEEDED(composite->get_Layer(i, child.put())) ? QueryAs<IGPValue>(child.get()) : nullptr)
            value->GetAsText(text.put());
        ComPtr<IDataElement> element;
        BString kind;
        if (child && SUCCEEDED(child->get_DataElement(element.put())) && element)
            element->get_Type(kind.put());
        Print(out, "  child:   ", text.str() + (kind.empty() ? L"" : L" (" + kind.str() + L")"));
    }
}

// Adds a layer of each path: kDone, else the exit code after saying why.
int AddChildren(std::FILE* err, IGPValue* value, IGPDataType* childType, std::span<const std::wstring> children)
{
    // Asked once for the whole list, so a type that cannot hold children is refused as bad input
    // before any child is made.
    auto composite = QueryAs<IGPCompositeLayer>(value);
    if (!composite) {
        std::fputs("error: --child is for composite layer types\n", err);
        return kBadInput;
    }
    for (const std::wstring& path : children) {
        ComPtr<IGPValue> child;
        // The temporary BString lasts until the end of this statement, which covers the call that
        // reads it.
        HRESULT hr = childType->CreateValue(BString(path).get(), child.put());
        auto layer = SUCCEEDED(hr) ? QueryAs<IGPLayer>(child.get()) : nullptr;
        // The first child that fails ends the run. When a value was made but is no layer, hr still
        // says success, so E_FAIL is reported instead.
        if (!layer || FAILED(hr = composite->Add(layer.get())))
            return Fail(err, "the child layer cannot be made or added", FAILED(hr) ? hr : E_FAIL);
    }
    return kDone;
}

} // namespace

// childType is used only when there are children and must then be given. The order matters:
// children go in before anything is printed, so the extent, the validation and the stored form are
// those of the complete layer.
int RunLayerValue(IGPDataType* type, const std::wstring& text, std::optional<long> documentVersion,
                  IGPDataType* childType, std::span<const std::wstring> children, std::FILE* out, std::FILE* err)
{
    ComPtr<IGPValue> value;
    BString input(text);
    const HRESULT hr = type->CreateValue(input.get(), value.put());
    if (FAILED(hr) || !value)
        return Fail(err, "the data type made no layer", FAILED(hr) ? hr : E_FAIL);
    auto layer = QueryAs<IGPLayer>(value.get());
    if (!layer)
        return Fail(err, "the data type made no layer", E_NOINTERFACE);
    if (!children.empty()) {
        // Zero means that all children were added; anything else is the exit code to pass on.
        if (const int failed = AddChildren(err, value.get(), childType, children))
            return failed;
    }

    // A layer with a name and no element is one whose text named no map
    // member and no data: reading it kept the text as the name (S_FALSE).
    BString name;
    ComPtr<IDataElement> element;
    layer->get_NameString(name.put());
    layer->get_DataElement(element.put());
    Print(out, "name:      ", name.view());
    if (!name.empty() && !element)
        std::fputs("kept:      S_FALSE, the text names no map member and no data; it is the name\n", out);
    PrintElement(out, element.get());
    PrintExtent(out, value.get());
    PrintRasterProperties(out, value.get());
    PrintTableView(out, value.get());
    PrintValidation(out, type, value.get());
    auto composite = QueryAs<IGPCompositeLayer>(value.get());
    if (composite)
        PrintChildren(out, "children: ", composite.get());

    // Without a document version the value is stored and loaded again. A simple layer leaves that
    // to PrintReloaded; a composite one is reloaded here so that its children can be listed a
    // second time and compared with the list above.
    if (!documentVersion) {
        if (!composite)
            return PrintReloaded(out, err, value.get());
        ComPtr<IGPCompositeLayer> reloaded;
        if (const int failed = StoreAndReload(out, err, value.get(), reloaded))
            return failed;
        PrintChildren(out, "reloaded: ", reloaded.get());
        return kDone;
    }
    // With a document version nothing is reloaded: the output tells whether the layer is supported
    // at that version and what its stored form looks like.
    const auto version = static_cast<kavoTerrixVersion>(*documentVersion);
    PrintVersionSupport(out, value.get(), version);
    return PrintStoredFor(out, err, value.get(), version);
}

// The layer made from the path serves only to obtain the element; it is the element, as a value,
// that is validated against the layer type.
int RunLayerElement(IGPDataType* type, const std::wstring& path, std::FILE* out, std::FILE* err)
{
    // The type's own reading of the path gives the element it would hold.
    ComPtr<IGPValue> made;
    BString input(path);
    ComPtr<IDataElement> element;
    // A failed creation, a value that is no layer and a layer without an element all leave the
    // element null, and meet in the one message below.
    if (auto layer = SUCCEEDED(type->CreateValue(input.get(), made.put())) ? QueryAs<IGPLayer>(made.get()) : nullptr)
        layer->get_DataElement(element.put());
    auto value = QueryAs<IGPValue>(element.get());
    if (!value)
        return Fail(err, "no data element opens at the path", E_INVALIDARG);
    PrintElement(out, element.get());
    PrintFeatureTypes(out, element.get());
    PrintValidation(out, type, value.get());
    return kDone;
}

void PrintLayerJobUsage(std::FILE* err)
{
    std::fputs("  value <LayerType> <text> [--document-version N] [--child PATH]...\n"
               "        a layer value made by its type: the text names a map member, data (a path)\n"
               "        or is kept as the name; prints name, data element and extent; with\n"
               "        --document-version stores it for that document version and says what\n"
               "        stands in where the layer is unsupported; a feature layer also shows its\n"
               "        feature class, field info and where clause. Each --child adds a feature layer\n"
               "        of PATH to a composite layer, printed with the stored size and the reloaded\n"
               "        children.\n"
               "  value --element PATH --type <LayerType>\n"
               "        validates the data element of PATH as a value of the layer type.\n",
               err);
}

} // namespace host
