/*
 * Holds an ordered list of file extensions and judges file values against it. CheckValue and
 * GetAllowedChildren both unpack the value they are given and end in FileAllowed, which reads the
 * element's extension and hands it to ExtensionAllowed, so a single value and a container's
 * children follow the same rule. The same list picks the browse filters out of a fixed table, and
 * it is what the stream form, the XML form and the clone operations carry. Edits mark the domain
 * as changed, and a completed Load clears that mark.
 */
#include "domains/GPFileDomain.h"

#include "domains/WildcardPattern.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPUtilities.h"

#include <vector>

namespace kavo {
namespace {

// Save writes this number ahead of the extensions and Load passes it as the version it knows, so a
// new stream layout has to change both methods together with it.
constexpr SHORT kStreamVersion = 1;
// Serialize and Deserialize share this name; under another one, XML written before would no longer
// yield its extensions.
constexpr wchar_t kArrayElement[] = L"TypeArray";
// The one entry, exactly so written, that allows every file.
constexpr std::wstring_view kRawFileMode = L"rawfilemode";

// The host's browse-dialog filter of each extension, by the suffix of its
// identifier.
constexpr BrowseExtensionRow kFileFilters[] = {
    {L"3dd", {L"maps_3dd"}},
    {L"3ds", {L"3dsFiles"}},
    {L"rud", {L"rudFiles"}},
    {L"vmnd", {L"projects_vmnd"}},
    {L"vmnt", {L"project_templates_local"}},
    {L"avi", {L"video_files_avi"}},
    {L"ais", {L"ais_files"}},
    {L"bat", {L"bat_file"}},
    {L"cal", {L"cal_file"}},
    {L"cam", {L"cam_file"}},
    {L"clr", {L"clr_file"}},
    {L"cmd", {L"cmd_file"}},
    {L"com", {L"com_file"}},
    {L"csv", {L"textFiles_csv"}},
    {L"dae", {L"daeFiles"}},
    {L"dic", {L"dic_file"}},
    {L"dlpk", {L"dlModelFiles_Local"}},
    {L"dlpk_remote", {L"dlModelFiles_Remote"}},
    {L"dwg", {L"dwg_file"}},
    {L"eat", {L"eat_file"}},
    {L"ovk", {L"classifierDefinition"}},
    {L"ovk_remote", {L"classifierDefinition_remote"}},
    {L"ujm", {L"ImageClassificationSchema"}},
    {L"yrb", {L"dlModelFiles_Local"}},
    {L"emf", {L"emf_file"}},
    {L"whq", {L"SpectralLibraryFile"}},
    {L"kavoTasks", {L"taskFiles"}},
    {L"exe", {L"exe_file"}},
    {L"fbx", {L"fbx_file"}},
    {L"fdp", {L"fdp_file"}},
    {L"flt", {L"fltFiles"}},
    {L"fmw", {L"fmw_files"}},
    {L"gcpk", {L"packages_locator"}},
    {L"glb", {L"glb_file"}},
    {L"gltf", {L"gltf_file"}},
    {L"gml", {L"gml_file"}},
    {L"gpk", {L"packages_gp_gpk"}},
    {L"gpkx", {L"packages_gp_gpkx"}},
    {L"gpx", {L"gpx_file"}},
    {L"gsg", {L"gsg_file"}},
    {L"geojson", {L"geojson_file"}},
    {L"html", {L"html_file"}},
    {L"ifc", {L"ifc_file"}},
    {L"json", {L"json_file"}},
    {L"kml", {L"kml_filesOnly"}},
    {L"kmz", {L"kmz_files"}},
    {L"las", {L"las_file"}},
    {L"laz", {L"laz_file"}},
    {L"lpkx", {L"layers_lpkx"}},
    {L"lpk", {L"layers_lpk"}},
    {L"lxp", {L"lxp_file"}},
    {L"lyrx", {L"layers_lyrx"}},
    {L"zozu", {L"maps_file"}},
    {L"mov", {L"video_files_mov"}},
    {L"mpkx", {L"packages_map_mpkx_local"}},
    {L"mmpk", {L"packages_map_mmpk_local"}},
    {L"mpk", {L"packages_map_mpk"}},
    {L"mspk", {L"packages_map_mspk"}},
    {L"mxd", {L"maps_mxd"}},
    {L"nc", {L"netcdf"}},
    {L"nc4", {L"netcdf4"}},
    {L"obj", {L"obj_files"}},
    {L"osgb", {L"osgb_files"}},
    {L"pagx", {L"local_layouts_pagx"}},
    {L"parquet", {L"parquet_files"}},
    {L"pctd", {L"pointCloudTrainingDataset"}},
    {L"ppkx", {L"packages_project"}},
    {L"pdf", {L"pdf_files"}},
    {L"prj", {L"prjFile"}},
    {L"prsx", {L"presentations_prsx"}},
    {L"py", {L"py_files"}},
    {L"pyt", {L"toolboxes_pyt"}},
    {L"r", {L"r_file"}},
    {L"rbj", {L"batchjobs"}},
    {L"rfm", {L"rfm_files"}},
    {L"rft.xml", {L"RFT"}},
    {L"rmp", {L"rmp_file"}},
    {L"rpk", {L"packages_rule"}},
    {L"rptx", {L"reports_rptx"}},
    {L"rul", {L"rul_file"}},
    {L"sd", {L"sdFiles"}},
    {L"zor", {L"geodatabases_egdb"}},
    {L"skp", {L"skpFiles"}},
    {L"sli", {L"ENVI_SpectralLibraryFile"}},
    {L"slpk", {L"slpkFiles"}},
    {L"spk", {L"spkFiles"}},
    {L"style", {L"styleFilesLegacy"}},
    {L"stylx", {L"styleFilesNew"}},
    {L"svg", {L"svgFiles"}},
    {L"swm", {L"swm_files"}},
    {L"sxd", {L"maps_sxd"}},
    {L"tab", {L"textFiles_tab"}},
    {L"tbx", {L"toolboxes_tbxFile"}},
    {L"tpk", {L"packages_tile"}},
    {L"tpkx", {L"packages_tile"}},
    {L"txt", {L"textFiles_txt"}},
    {L"usdc", {L"usdc_file"}},
    {L"usdz", {L"usdz_file"}},
    {L"vtpk", {L"packages_vectorTile"}},
    {L"wcs", {L"wcsFiles"}},
    {L"wfs", {L"wfsFiles"}},
    {L"wld", {L"wldFiles"}},
    {L"wms", {L"wmsFiles"}},
    {L"wmts", {L"wmtsFiles"}},
    {L"wrl", {L"wrlFiles"}},
    {L"xml", {L"xmlFiles"}},
    {L"xls", {L"excel_files"}},
    {L"xlsx", {L"excel_files"}},
    {L"xsl", {L"xslt_files"}},
    {L"zip", {L"zip_files"}},
    {L"zlas", {L"zlas_file"}},
};
// Adding or dropping a row stops the build until this count is changed with it, so a row cannot
// get lost unnoticed.
static_assert(std::size(kFileFilters) == 111);

// Extensions without a filter add nothing, and no filters hand out no array.
constexpr BrowseExtensionTable kFileFilterTable{kFileFilters, UnlistedKey::AddsNothing, {}, false};

} // namespace

// The span views the static table itself, so callers may keep it without copying the rows.
std::span<const BrowseExtensionRow> FileBrowseFilterRows() noexcept { return kFileFilters; }

// ---------------------------------------------------------------------------
// The extension list

HRESULT GPFileDomain::get_ExtensionCount(LONG* count) { return extensions_.get_Count(count); }

HRESULT GPFileDomain::get_Extension(LONG index, BSTR* extension) { return extensions_.get_Item(index, extension); }

HRESULT GPFileDomain::AddExtension(BSTR extension)
{
    // The mark is set before the list is touched, so the domain counts as changed even when the
    // add fails or finds the extension already there.
    SetChanged();
    return extensions_.AddUnlessHeld(BstrView(extension));
}

HRESULT GPFileDomain::RemoveExtension(BSTR extension)
{
    // The caller gets S_OK and the domain counts as changed whether or not an entry matched.
    SetChanged();
    extensions_.RemoveFirst(BstrView(extension));
    return S_OK;
}

bool GPFileDomain::ExtensionAllowed(std::wstring_view extension) const
{
    // The two cases that allow everything are settled before the utilities object is made, so they
    // cost no object creation.
    if (extensions_.Empty())
        return true;
    // This comparison respects case and needs the entry to stand alone. With "rawfilemode" and
    // "txt" in the list, "rawfilemode" is treated as an ordinary extension and a "csv" file is not
    // let through by it.
    if (extensions_.Count() == 1 && extensions_.begin()->view() == kRawFileMode)
        return true;
    // One utilities object for the whole visit; without one, no entry
    // matches as a pattern.
    ComPtr<IGPUtilities4> utilities;
    // After the reset, a null pointer is the one sign the loop needs that no pattern can be
    // tested; equal entries and "*" still work.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)))
        utilities.reset();
    BString text(extension);
    for (const String& entry : extensions_) {
        // An entry "TXT" already allows "txt" here, so the call below is made only for entries
        // that are neither equal nor "*".
        if (entry.EqualsNoCase(extension) || entry.view() == L"*")
            return true;
        if (!utilities)
            continue;
        BString pattern(entry.view());
        VARIANT_BOOL matches = VARIANT_FALSE;
        // The entry goes in first, as the pattern, and the file's extension second. S_FALSE would
        // pass SUCCEEDED, so it is ruled out separately; a failed call counts as no match and the
        // next entry is tried.
        const HRESULT hr = utilities->IsSamePathPrefix(pattern.get(), text.get(), &matches);
        if (SUCCEEDED(hr) && hr != S_FALSE && matches)
            return true;
    }
    return false;
}

// The extension must be read before the list is asked, so an element whose extension cannot be
// read is refused even when the list is empty.
bool GPFileDomain::FileAllowed(IDataElement* file) const
{
    BString extension;
    return SUCCEEDED(file->GetExtension(extension.put())) && ExtensionAllowed(extension.view());
}

// Collects, in their order, the children that are files with an allowed extension. *children stays
// null when there are no children or none of them passes, so a caller has to test the pointer as
// well as the result.
HRESULT GPFileDomain::GetAllowedChildren(IGPValue* value, IArray** children)
{
    RETURN_HR_IF(E_POINTER, !value || !children);
    *children = nullptr;
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        // The result is kept because it is also the answer when nothing is found, which lets a
        // success code other than S_OK through to the caller.
        const HRESULT unpacking = UnpackValue(value, unpacked.put());
        RETURN_IF_FAILED(unpacking);
        auto element = QueryAs<IDataElement>(unpacked.get());
        RETURN_HR_IF_NULL(E_FAIL, element);
        ComPtr<IArray> all;
        RETURN_IF_FAILED(element->get_Children(all.put()));
        if (!all)
            return unpacking;
        ComPtr<IArray> allowed;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, allowed)) || !allowed);
        LONG count = 0;
        RETURN_IF_FAILED(all->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            // One child that cannot be read ends the whole call. *children is set only after the
            // loop, so the caller does not receive a partly filled array.
            RETURN_IF_FAILED(all->get_Element(i, child.put()));
            auto file = QueryAs<IDataElement>(child.get());
            // The null test comes first because FileAllowed calls through the pointer without
            // testing it. A child that is no file is left out whatever its extension.
            if (file && QueryAs<IDEFile>(child.get()) && FileAllowed(file.get()))
                RETURN_IF_FAILED(allowed->Add(child.get()));
        }
        // With three children and none allowed, kept is 0 and the new array is released here
        // instead of being handed out empty.
        LONG kept = 0;
        RETURN_IF_FAILED(allowed->get_Count(&kept));
        if (kept == 0)
            return unpacking;
        *children = allowed.detach();
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// IGPDomain

HRESULT GPFileDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
        ComPtr<IGPMessageCode> code;
        // The message is prepared before the value is judged, because both rejections below write
        // their code through it.
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        auto file = QueryAs<IDataElement>(unpacked.get());
        // This test precedes the one for emptiness, so an empty value that is not a file is still
        // refused.
        if (!file || !QueryAs<IDEFile>(unpacked.get()))
            return RejectValueWithoutArgument(code.get(), kNotAFileMessage);
        // An empty file value has no extension to judge and passes whatever the list holds. If
        // IsEmpty fails, the value is treated as filled and goes on to the extension test.
        VARIANT_BOOL empty = VARIANT_FALSE;
        if (SUCCEEDED(unpacked->IsEmpty(&empty)) && empty)
            return S_OK;
        if (FileAllowed(file.get()))
            return S_OK;
        return RejectValueWithoutArgument(code.get(), kExtensionNotAllowedMessage);
    });
}

// ---------------------------------------------------------------------------
// IGxFilterInfo

HRESULT GPFileDomain::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    return Boundary([&] {
        // The table's keys match without regard to case, so an entry finds
        // its row however it is written.
        std::vector<const wchar_t*> keys;
        // The keys only point into the entries' own text, so the list must stay unchanged until
        // the filters are built.
        for (const String& entry : extensions_)
            keys.push_back(entry.c_str());
        return BuildBrowseFilters<const wchar_t*>(kFileFilterTable, keys, filters);
    });
}

// ---------------------------------------------------------------------------
// Persistence

HRESULT GPFileDomain::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(extensions_.Write(stream));
    // Reached only after both writes succeeded, so a failed write leaves the changed mark alone.
    Saved(clearDirty);
    return S_OK;
}

HRESULT GPFileDomain::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kStreamVersion, version));
    // What the stream holds, duplicates too.
    RETURN_IF_FAILED(extensions_.Read(stream));
    // The list now matches the stream, so there is nothing to save; a load that fails earlier does
    // not get here.
    changed_ = false;
    return S_OK;
}

HRESULT GPFileDomain::Serialize(IXMLSerializeData* data)
{
    RETURN_IF_FAILED(SetDomainXmlType(data, Identity));
    return WriteStringArrayIfAny(data, kArrayElement, extensions_);
}

HRESULT GPFileDomain::Deserialize(IXMLSerializeData* data)
{
    RETURN_IF_NULL_OUT(data);
    SetChanged();
    // Emptied before reading, so the document replaces the old entries instead of adding to them.
    // They are gone even if the reading then fails.
    extensions_.Clear();
    // Each text goes through the same add as in AddExtension, whereas Load takes the stored list
    // as it is.
    return ReadStringArrayEach(data, kArrayElement,
                               [&](const std::wstring& text) { return extensions_.AddUnlessHeld(text); });
}

// ---------------------------------------------------------------------------
// IClone

HRESULT GPFileDomain::Assign(IClone* source)
{
    // Reads the source through its public count and item operations, so it needs no access to the
    // other object's list.
    RETURN_IF_FAILED(CopyTextsOf(source, &IGPFileDomain::get_ExtensionCount, &IGPFileDomain::get_Extension, extensions_));
    SetChanged();
    return S_OK;
}

HRESULT GPFileDomain::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    // How often an entry occurs matters: "txt, txt, csv" and "txt, csv, csv" are not equal,
    // although both lists name the same two extensions.
    return SameTextsAs(other, &IGPFileDomain::get_ExtensionCount, &IGPFileDomain::get_Extension, extensions_, equal);
}

} // namespace kavo
