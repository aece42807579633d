/*
 * Gives the utilities core its shared helpers for flags, folders, date texts, data layer entries
 * and project items. Most work through COM interfaces that an object may or may not answer, and
 * treat a missing one as an ordinary case with a quiet fallback. Date conversion reports its
 * failures as status codes, while delivering an entry drops them, having no status to return. The
 * install folder is the one piece of state kept between calls.
 */
#include "utilities/core/UtilitiesHelpers.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/locale.h"
#include "com/safearray.h"
#include "com/variant_convert.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ProjectItems.h"
#include "host/DataLayerEntries.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/KAVOSxS.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilities.h"

#include <string>

namespace kavo {
namespace {

// Dates beyond these are shown as "<?>"; dates before the first date the
// locale's calendar formats are converted as plain variants.
constexpr double kFirstShownDate = -657435.0;
// This bound is exclusive: 2958465.5 is still shown, 2958466.0 is not.
constexpr double kPastLastShownDate = 2958466.0;
constexpr double kFirstFormattedDate = -109205.0;
// Counted in characters with the terminating null; a longer date or time text makes the format
// call fail.
constexpr int kDateTextRoom = 100;

HRESULT ChangeToText(VARIANT* text, const VARIANT* value)
{
    return VariantChangeTypeEx(text, value, LOCALE_USER_DEFAULT, 0, VT_BSTR);
}

// The text must be an initialized variant, because its old content is cleared. The new string is
// made before that and detached into the variant, which then owns it.
HRESULT SetText(VARIANT* text, const std::wstring& value)
{
    BString made(value);
    RETURN_IF_FAILED(VariantClear(text));
    text->vt = VT_BSTR;
    text->bstrVal = made.detach();
    return S_OK;
}

// A one-element array of the type holding a copy of the value; null when
// it cannot be made.
struct SafeArrayOwner {
    explicit SafeArrayOwner(VARTYPE vt, const void* value) : array(SafeArrayCreateVector(vt, 0, 1))
    {
        const LONG index = 0;
        if (array && FAILED(SafeArrayPutElement(array, &index, value))) {
            // Setting null makes a failed copy look like a failed creation, so users need to test
            // only the array.
            SafeArrayDestroy(array);
            array = nullptr;
        }
    }
    ~SafeArrayOwner() { SafeArrayDestroy(array); }
    // A copy would destroy the same array a second time.
    SafeArrayOwner(const SafeArrayOwner&) = delete;
    SafeArrayOwner& operator=(const SafeArrayOwner&) = delete;

    SAFEARRAY* array;
};

} // namespace

// Reads the script analysis flag and turns it off for as long as the guard lives; the destructor
// puts the saved value back.
GPUtilitiesFlagGuard::GPUtilitiesFlagGuard() noexcept
{
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, nullptr, CLSCTX_ALL, IGPUtilitiesImpl::iid, utilities_.put_void())) ||
        !utilities_) {
        // With no object held, the destructor has nothing to restore and the guard does nothing.
        utilities_ = nullptr;
        return;
    }
    (void)utilities_->get_ScriptAnalysisFlag(&saved_);
    (void)utilities_->put_ScriptAnalysisFlag(VARIANT_FALSE);
}

GPUtilitiesFlagGuard::~GPUtilitiesFlagGuard()
{
    if (utilities_)
        (void)utilities_->put_ScriptAnalysisFlag(saved_);
}

// The alias is stored with a leading dot, "sa" as ".sa"; a null or empty alias stays empty and
// does not become a lone dot.
ToolboxAliasEntry::ToolboxAliasEntry(const wchar_t* displayName, const wchar_t* alias, LONG first, LONG second)
    : displayName(displayName), alias(alias && *alias ? String((L"." + std::wstring(alias)).c_str()) : String()), first(first),
      second(second)
{
}

void GetInstallDirectory(FileSystemPath& folder)
{
    // Worked out on the first call and kept for the life of the process; later calls copy the
    // result.
    static const FileSystemPath installed = [] {
        std::wstring found = KAVOSxS::GetCurrentInstallDir();
        if (found.empty()) {
            // The function's own address identifies the module whose folder is the fallback.
            found = KAVOSxS::GetModuleFolder(reinterpret_cast<const void*>(&GetInstallDirectory));
            // Cuts the last four characters: 20 become 16. The test matters because the size is
            // unsigned, and subtracting from a shorter text would wrap to a huge length.
            found.resize(found.size() > 4 ? found.size() - 4 : 0);
        }
        return FileSystemPath(found);
    }();
    folder = installed;
}

// Values that are not dates take the plain conversion. The date is read before the text is
// written, so both arguments may be the same variant.
HRESULT VariantDateToText(VARIANT* text, const VARIANT* value)
{
    RETURN_HR_IF(E_INVALIDARG, !text || !value);
    if (value->vt != VT_DATE)
        return ChangeToText(text, value);
    const double date = value->date;
    return Boundary([&]() -> HRESULT {
        if (date <= kFirstShownDate || date >= kPastLastShownDate)
            return SetText(text, L"<?>");
        if (date < kFirstFormattedDate)
            return ChangeToText(text, value);
        SYSTEMTIME time{};
        RETURN_HR_IF(E_FAIL, !VariantTimeToSystemTime(date, &time));
        wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
        RETURN_HR_IF(E_FAIL, GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) == 0);
        wchar_t buffer[kDateTextRoom] = {};
        RETURN_HR_IF(E_FAIL, GetDateFormatEx(locale, DATE_SHORTDATE, &time, nullptr, buffer, kDateTextRoom, nullptr) == 0);
        std::wstring result(buffer);
        // A time of midnight is left out: 2.0 gives the date alone, 2.5 the date, a space and the
        // time for noon.
        if (time.wHour != 0 || time.wMinute != 0 || time.wSecond != 0) {
            RETURN_HR_IF(E_FAIL, GetTimeFormatEx(locale, 0, &time, nullptr, buffer, kDateTextRoom) == 0);
            result += L' ';
            result += buffer;
        }
        return SetText(text, result);
    });
}

// An object of neither kind, or a call without a project, is delivered as a plain entry; otherwise
// the entry goes out as one-element arrays together with the object's member.
void DeliverDataLayerEntry(LONG id, IUnknown* object, BSTR first, BSTR second, IUnknown* target,
                           IDataLayerProject* project)
{
    if (!target)
        return;
    auto kindA = QueryAs<ICIMObject>(object);
    auto kindB = QueryAs<ICIMStandaloneTableDefinition>(object);
    auto entries = QueryAs<IDataLayerEntryTarget>(target);
    if ((!kindA && !kindB) || !project) {
        if (entries)
            (void)entries->DeliverEntry(id, first, second);
        return;
    }
    ComPtr<IUnknown> member;
    // The second lookup, with 1, runs only when the first fails or finds nothing.
    if (FAILED(project->GetMemberOfObject(object, 0, member.put())) || !member)
        (void)project->GetMemberOfObject(object, 1, member.put());
    IUnknown* memberPointer = member.get();
    const VARIANT_BOOL flag = VARIANT_TRUE;
    const SafeArrayOwner firsts(VT_BSTR, &first);
    const SafeArrayOwner seconds(VT_BSTR, &second);
    const SafeArrayOwner members(VT_UNKNOWN, &memberPointer);
    const SafeArrayOwner flags(VT_BOOL, &flag);
    // If one array could not be made, nothing is delivered. The arrays are destroyed on return, so
    // they are valid only during the call below.
    if (!entries || !firsts.array || !seconds.array || !members.array || !flags.array)
        return;
    // An object that answers both interfaces is delivered as the first kind.
    if (kindA)
        (void)entries->DeliverEntriesA(id, firsts.array, seconds.array, members.array, flags.array);
    else
        (void)entries->DeliverEntriesB(id, firsts.array, seconds.array, members.array);
}

bool AnswersInterface(IUnknown* object, REFIID iid) noexcept
{
    ComPtr<IUnknown> answer;
    // Success with a null pointer counts as no answer; the reference gained is released on return.
    return object && SUCCEEDED(object->QueryInterface(iid, answer.put_void())) && answer;
}

// S_FALSE means that the project or its list could not be reached; a list without a match gives
// S_OK and no items.
HRESULT ProjectItemsOfType(IUnknown* repository, std::wstring_view type, std::vector<ComPtr<IProjectItem>>& items)
{
    items.clear();
    auto cim = QueryAs<ICIMRepository>(repository);
    ComPtr<IUnknown> held;
    if (!cim || FAILED(cim->GetProject(held.put())) || !held)
        return S_FALSE;
    auto project = held.query<ICIMProjectItemList>();
    ComPtr<IArray> listed;
    if (!project || FAILED(project->GetProjectItems(listed.put())) || !listed)
        return S_FALSE;
    LONG count = 0;
    RETURN_IF_FAILED(listed->get_Count(&count));
    return Boundary([&] {
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> element;
            // An element that cannot be read is skipped, so one bad entry does not hide the
            // others.
            if (FAILED(listed->get_Element(index, element.put())))
                continue;
            auto item = element.query<IProjectItem>();
            if (item && EqualsNoCase(ProjectItemText(item.get(), &IProjectItem::get_Type).view(), type))
                items.push_back(std::move(item));
        }
        return S_OK;
    });
}

// The caller picks the getter by member pointer, so one function reads different texts. The item
// must not be null; a failed read gives an empty text.
BString ProjectItemText(IProjectItem* item, HRESULT (IProjectItem::*read)(BSTR*))
{
    BString text;
    if (FAILED((item->*read)(text.put())))
        text = BString();
    return text;
}

} // namespace kavo
