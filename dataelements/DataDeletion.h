// Deleting and renaming the data behind a value: the codes the platform's
// own deletion answers that end it, the side files that go with a file, and
// the disconnection of the data layers that still use the data while a
// deletion is tried again.
#pragma once

#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/types.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/ITable.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <array>
#include <string_view>

namespace kavo {

// A dataset that belongs to a dataset of type 22 is neither deleted nor
// renamed.
inline constexpr HRESULT kPartOfType22NotDeleted = static_cast<HRESULT>(0x80043130);
inline constexpr HRESULT kPartOfType22NotRenamed = static_cast<HRESULT>(0x80040309);

// Whether the text is one of the list's, letter case aside.
template <std::size_t N>
bool OneOfNoCase(const std::array<std::wstring_view, N>& list, std::wstring_view text) noexcept
{
    for (std::wstring_view entry : list)
        if (EqualsNoCase(entry, text))
            return true;
    return false;
}

// The codes of the platform's dataset deletion that are final: no deletion
// on disk is tried after them.
bool IsFinalDeletionCode(HRESULT code) noexcept;

// ".lasd", ".las" and ".zlas" (any case); ".lasx" is none.
bool IsLasExtension(std::wstring_view extension) noexcept;

// The extensions of text tables, which are deleted and renamed as files.
bool IsTextTableExtension(std::wstring_view extension) noexcept;

// Deletes the side files of the file at path (always S_OK): path + ".xml",
// then, when the file has an extension, every regular file of its folder
// whose name begins with the file's name and a "." (as plain text, never a
// pattern; no folder, no link's target, no hidden entry), and for a ".las"
// file its ".lasx" and ".prj".
HRESULT DeleteSideFiles(std::wstring_view path);

// Whether the dataset is a member of a dataset of type 22 in its workspace.
bool IsPartOfType22Dataset(IDataset* dataset);

// A file name object of the path; none when it cannot be made.
ComPtr<IName> FileNameOfPath(std::wstring_view path);

// Whether a new name is one plain part of a path: not empty, no separator,
// no NUL, not "." or "..".
bool IsPlainFileName(std::wstring_view name) noexcept;

// Whether a path names a place that is never deleted or renamed as a whole:
// empty, a root, or holding a ".." part.
bool IsUnsafeDiskPath(std::wstring_view path) noexcept;

// The data layers that use the data of one deletion attempt, disconnected
// before the second attempt and put back after it.
class DataLayerDisconnect {
public:
    DataLayerDisconnect();
    DataLayerDisconnect(const DataLayerDisconnect&) = delete;
    DataLayerDisconnect& operator=(const DataLayerDisconnect&) = delete;

    // Chooses the object whose data layers are disconnected: the dataset
    // when a map shows it (or, for a raster attribute table "VAT_x", the
    // raster x), else the value. The status of the last failing lookup.
    HRESULT FindDataLayerSource(IGPValue* value);
    // Disconnects the source's data layers with the options in order.
    void Disconnect();
    // Puts the disconnected layers back and clears the data layer option.
    void RestoreDataLayers();

    IGPUtilitiesImpl* utilities() const noexcept { return utilitiesImpl_.get(); }

    // Members in the order the record keeps them.
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IGPUtilitiesImpl> utilitiesImpl_;
    ComPtr<IDEUtilitiesImpl> elementUtilities_;
    ComPtr<IUnknown> source_;
    LONG layerCount_ = -1;
    ComPtr<IArray> layers_;
    ComPtr<IStringArray> layerTexts_;
    VARIANT_BOOL options_[4] = {VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE};
    bool disconnectAttempted_ = false;
    bool keepLayerOption_ = true;

private:
    // Whether a map shows a layer or a standalone table of the name's path.
    bool MapShows(IName* name, HRESULT& status);
};

} // namespace kavo
