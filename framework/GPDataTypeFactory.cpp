#include "framework/GPDataTypeFactory.h"

#include "com/casefold.h"
#include "framework/DataTypeDescriptors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "server/Enumerators.h"
#include "server/StringTable.h"

#include "com/activation.h"

#include <array>
#include <cstdint>
#include <cwchar>

namespace kavo {
namespace {

constexpr int kReservedSlots = 88;

// A character of a name as the row lookup compares it, folded as the tree's
// one comparison without regard to case folds it: the row names are ASCII,
// so another character counts only when it folds to an ASCII one (the
// Kelvin sign to "k"). kNoRowCharacter for one that matches no row's.
// Simple case folding changes only A-Z among ASCII characters, so those are
// folded here and only the others are asked of the full folding.
constexpr wchar_t kNoRowCharacter = 0xFFFF;

wchar_t FoldNameCharacter(wchar_t c) noexcept
{
    if (static_cast<std::uint32_t>(c) < 0x80)
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
    const wchar_t folded = FoldCase(c);
    return static_cast<std::uint32_t>(folded) < 0x80 ? folded : kNoRowCharacter;
}

// The descriptor rows by their case-folded names: an open-addressing table
// built once for the process. A lookup hashes the name's length and four of
// its characters folded, then compares the whole name with the rows of that
// hash only, folding it only when it is not written as the row writes it;
// it allocates nothing. Among rows whose names fold alike the first is kept.
class RowIndex {
public:
    static const RowIndex& Instance()
    {
        static const RowIndex index;
        return index;
    }

    // The row of the name (up to its first zero character), or -1.
    int Find(const wchar_t* name) const noexcept
    {
        const std::size_t length = std::wcslen(name);
        if (length > kLongestName)
            return -1;
        std::uint32_t hash = 0;
        if (!KeyHash(name, length, hash))
            return -1;
        for (std::size_t at = hash & kSlotMask;; at = (at + 1) & kSlotMask) {
            const Slot& slot = slots_[at];
            if (slot.row < 0)
                return -1;
            const auto row = static_cast<std::size_t>(slot.row);
            if (slot.hash == hash && slot.length == length && Matches(name, row, length))
                return slot.row;
        }
    }

private:
    static constexpr std::size_t kLongestName = 64;
    static constexpr std::size_t kSlots = 256; // at least twice the rows
    static constexpr std::size_t kSlotMask = kSlots - 1;
    static constexpr std::size_t kMaxRows = kSlots / 2;

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t length = 0;
        int row = -1;
    };
    using FoldedName = std::array<char, kLongestName>;

    RowIndex() noexcept
    {
        const auto rows = DataTypeDescriptors();
        for (std::size_t row = 0; row < rows.size() && row < kMaxRows; ++row) {
            const wchar_t* name = rows[row].name;
            if (Find(name) >= 0)
                continue;
            // A name no lookup could match (too long, or with a character
            // that folds to no ASCII one) is left out.
            const std::size_t length = std::wcslen(name);
            std::uint32_t hash = 0;
            if (length > kLongestName || !KeyHash(name, length, hash) || !Fold(name, length, foldedNames_[row]))
                continue;
            std::size_t at = hash & kSlotMask;
            while (slots_[at].row >= 0)
                at = (at + 1) & kSlotMask;
            slots_[at] = Slot{hash, static_cast<std::uint32_t>(length), static_cast<int>(row)};
        }
    }

    // The hash of the length and the first, third, middle and last
    // characters folded (any of them twice in a short name); false when one
    // of them matches no row's. These tell the rows' names apart.
    static bool KeyHash(const wchar_t* name, std::size_t length, std::uint32_t& hash) noexcept
    {
        if (length == 0)
            return false;
        const std::size_t last = length - 1;
        const wchar_t first = FoldNameCharacter(name[0]);
        const wchar_t third = FoldNameCharacter(name[last < 2 ? last : 2]);
        const wchar_t middle = FoldNameCharacter(name[length / 2]);
        const wchar_t end = FoldNameCharacter(name[last]);
        if (first == kNoRowCharacter || third == kNoRowCharacter || middle == kNoRowCharacter ||
            end == kNoRowCharacter)
            return false;
        std::uint32_t mixed = static_cast<std::uint32_t>(length);
        for (const wchar_t c : {first, third, middle, end})
            mixed = mixed * 131u + static_cast<std::uint32_t>(c);
        mixed ^= mixed >> 15;
        mixed *= 0x2C1B3C6Du;
        hash = mixed ^ (mixed >> 12);
        return true;
    }

    static bool Fold(const wchar_t* name, std::size_t length, FoldedName& folded) noexcept
    {
        for (std::size_t i = 0; i < length; ++i) {
            const wchar_t c = FoldNameCharacter(name[i]);
            if (c == kNoRowCharacter)
                return false;
            folded[i] = static_cast<char>(c);
        }
        return true;
    }

    // Whether the name equals the row's name of the same length without
    // regard to case: at once when it is written as the row writes it, else
    // folded (a character that matches no row's never equals a folded one).
    bool Matches(const wchar_t* name, std::size_t row, std::size_t length) const noexcept
    {
        if (std::wmemcmp(name, DataTypeDescriptors()[row].name, length) == 0)
            return true;
        const FoldedName& folded = foldedNames_[row];
        for (std::size_t i = 0; i < length; ++i)
            if (FoldNameCharacter(name[i]) != static_cast<wchar_t>(folded[i]))
                return false;
        return true;
    }

    std::array<Slot, kSlots> slots_{};
    std::array<FoldedName, kMaxRows> foldedNames_{};
};

// A row text from the string table for the name object.
HRESULT PutText(IGPName* name, HRESULT (IGPName::*put)(BSTR), LONG id)
{
    BString text(LoadResourceString(static_cast<UINT>(id)));
    return (name->*put)(text.get());
}

} // namespace

GPDataTypeFactory::GPDataTypeFactory(IUnknown* outer)
    : Unknown(outer), types_(kReservedSlots), notFound_(DataTypeDescriptors().size())
{
    for (std::size_t i = 0; i < DataTypeDescriptors().size(); ++i)
        types_.Add(nullptr);
    if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, utilities_)))
        utilitiesImpl_ = utilities_.query<IGPUtilitiesImpl>();
    if (SUCCEEDED(OxCreateInstance(CLSID_DEUtilities, dataElementUtilities_)))
        dataElementUtilitiesImpl_ = dataElementUtilities_.query<IDEUtilitiesImpl>();
}

GPDataTypeFactory::~GPDataTypeFactory()
{
    // The cached types go first; the utilities objects follow in reverse
    // order of their members.
    types_.ReleaseAndRemoveAll();
}

HRESULT GPDataTypeFactory::get_CLSID(IUID** clsid)
{
    CLEAR_OUT_OR_RETURN(clsid);
    ComPtr<IGPClassInfo> identifier;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_UID, identifier)) || !identifier);
    RETURN_IF_FAILED(identifier->SetGUID(&CLSID_GPDataTypeFactory, 0));
    return QueryTo<IUID>(identifier, clsid);
}

int GPDataTypeFactory::FindRow(BSTR name) noexcept
{
    return name ? RowIndex::Instance().Find(name) : -1;
}

HRESULT GPDataTypeFactory::GetDataType(BSTR name, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    const int row = FindRow(name);
    RETURN_HR_IF(E_FAIL, row < 0 || row >= types_.GetCount());
    if (!types_[row])
        RETURN_IF_FAILED(CreateType(static_cast<std::size_t>(row)));
    *type = types_[row];
    (*type)->AddRef();
    return S_OK;
}

HRESULT GPDataTypeFactory::CreateType(std::size_t row)
{
    // A class the platform could not find is asked for again only once its
    // classes may have changed.
    const ULONG generation = CoGetActivationGeneration();
    NotFound& notFound = notFound_[row];
    RETURN_HR_IF(E_FAIL, notFound.remembered && notFound.generation == generation);
    ComPtr<IUnknown> created;
    const HRESULT hr = OxCreateInstance(*DataTypeDescriptors()[row].typeClassId, created);
    if (hr == REGDB_E_CLASSNOTREG || hr == CLASS_E_CLASSNOTAVAILABLE)
        notFound = NotFound{true, generation};
    RETURN_FAIL_IF_FAILED(hr);
    ComPtr<IGPDataType> asType = created.query<IGPDataType>();
    RETURN_HR_IF_NULL(E_FAIL, asType);
    types_[static_cast<int>(row)] = asType.detach();
    return S_OK;
}

HRESULT GPDataTypeFactory::BuildName(const DataTypeDescriptor& row, IUnknown* factory, IGPName** typeName) noexcept
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> created;
        RETURN_FAIL_IF_FAILED(OxCreateInstance(*row.nameClassId, created));
        ComPtr<IGPName> name = created.query<IGPName>();
        RETURN_HR_IF_NULL(E_FAIL, name);
        // What the name object makes of the five settings is its own affair.
        BString typeNameText(row.name);
        name->put_Name(typeNameText.get());
        PutText(name.get(), &IGPName::put_DisplayName, row.displayNameId);
        PutText(name.get(), &IGPName::put_Description, row.descriptionId);
        PutText(name.get(), &IGPName::put_Category, row.categoryId);
        name->putref_Factory(factory);
        return QueryTo<IGPName>(name, typeName);
    });
}

HRESULT GPDataTypeFactory::GetDataTypeName(BSTR name, IGPName** typeName)
{
    CLEAR_OUT_OR_RETURN(typeName);
    const int row = FindRow(name);
    RETURN_HR_IF(E_FAIL, row < 0);
    return BuildName(DataTypeDescriptors()[static_cast<std::size_t>(row)], ControllingUnknown(), typeName);
}

HRESULT GPDataTypeFactory::GetDataTypeNames(IEnumGPName** names)
{
    CLEAR_OUT_OR_RETURN(names);
    return Boundary([&]() -> HRESULT {
        const auto rows = DataTypeDescriptors();
        BaseArray<IGPName*> built(static_cast<int>(rows.size()));
        // The local array's references go when it does, whatever happens.
        struct ReleaseAll {
            BaseArray<IGPName*>& items;
            ~ReleaseAll()
            {
                for (IGPName* item : items)
                    if (item)
                        item->Release();
            }
        } releaseAll{built};
        IUnknown* self = ControllingUnknown();
        for (const DataTypeDescriptor& row : rows) {
            ComPtr<IGPName> name;
            RETURN_IF_FAILED(BuildName(row, self, name.put()));
            built.Add(name.get());
            static_cast<void>(name.detach()); // the array holds it now
        }
        return SimpleEnumerator<IEnumGPName, IGPName*>::Create(built, names);
    });
}

} // namespace kavo
