// The workspace factory catalogue: every factory of the platform's
// category, the ordered list of those tried for paths without an extension
// of their own, the kind of each factory and the four maps from an
// extension to the factory that opens it.
#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "elemfound/IParseNameString.h"
#include "oxbase/BString.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"

#include <array>
#include <string_view>

namespace kavo {
namespace {

// Marks a kind whose rank comes from its factory's workspace type. The fixed ranks run from 0 to
// 101, so -1 cannot be mistaken for one. RankOfFactory does not hand it out: it reads the rank of
// the kinds in kFixedRankKinds, and their rows in kKinds all carry a fixed one.
constexpr LONG kRankByType = -1;

// Ties a kind's name to its factory's class identifier. The name is the key that joins the tables:
// kFixedRankKinds and kMapEntries refer to kinds by it, and factoryKinds_ is filled and searched
// with it, so a spelling changed here has to change there too.
struct KindRow {
    const wchar_t* name;
    GUID factory;
    // The fixed rank, or kRankByType.
    LONG rank;
};

// The known kinds, in the order a factory's class identifier is compared
// with them.
constexpr std::array<KindRow, 27> kKinds = {{
    {L"TextFile", MakeGuid("{72CE59EC-0BE8-11D4-AE03-00C04FA33A15}"), 7},
    {L"Shapefile", MakeGuid("{A06ADB96-D95C-11D1-AA81-00C04FA33A15}"), 0},
    {L"FileGDB", MakeGuid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}"), 1},
    {L"Access", MakeGuid("{DD48C96A-D92A-11D1-AA81-00C04FA33A15}"), 2},
    {L"ZOR", MakeGuid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}"), 3},
    {L"CAD", MakeGuid("{9E2C27CE-62C6-11D2-9AED-00C04FA33299}"), 4},
    {L"Raster", MakeGuid("{4C91D963-3390-11D2-8D25-0000F8780535}"), 5},
    {L"TIN", MakeGuid("{AD4E89D9-00A5-11D2-B1CA-00C04F8EDEFF}"), 6},
    {L"Geodatabase", MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}"), 8},
    {L"KnowledgeGraph", MakeGuid("{10BE8ACD-4B84-4958-9231-A9A8B92C2709}"), 9},
    {L"Dramiq", MakeGuid("{1D887452-D9F2-11D1-AA81-00C04FA33A15}"), 100},
    {L"PCCoverage", MakeGuid("{6DE812D2-9AB6-11D2-B0D7-0000F8780820}"), 101},
    {L"BDC", MakeGuid("{79A90AF6-5439-441E-98DA-036C846C12B3}"), kRankByType},
    {L"Sql", MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}"), kRankByType},
    {L"NetCDF", MakeGuid("{DF61A9E1-B8E2-498F-BDE5-98DE42E801F9}"), kRankByType},
    {L"Excel", MakeGuid("{30F6F271-852B-4EE8-BD2D-099F51D6B238}"), kRankByType},
    {L"OLE", MakeGuid("{59158055-3171-11D2-AA94-00C04FA37849}"), kRankByType},
    {L"Toolbox", MakeGuid("{E9231B31-2A34-4729-8DE2-12CF39674B1B}"), kRankByType},
    {L"BIM", MakeGuid("{77B1DE88-6251-48AE-83A1-8B157558DD19}"), kRankByType},
    {L"LAS", MakeGuid("{7AB01D9A-FDFE-4DFB-9209-86603EE9AEC6}"), kRankByType},
    {L"FeatureService", MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}"), kRankByType},
    {L"NITF", MakeGuid("{AE8E160A-E739-4999-8275-93532DEBAA50}"), kRankByType},
    {L"Quenlar", MakeGuid("{AEC034A2-A76D-451F-89EA-C083403E5CA2}"), kRankByType},
    {L"KML", MakeGuid("{BF47D6B8-D92D-415B-B5FD-9F09DCF29167}"), kRankByType},
    {L"NetworkAnalysis", MakeGuid("{54131ED1-D204-4212-9077-696BD6DA26C4}"), kRankByType},
    {L"NoSQL", MakeGuid("{15DEC9E1-AB97-4311-AFAE-F91B62B6D334}"), kRankByType},
    {L"FileKnowledgeGraph", MakeGuid("{FC7DB8DF-C92F-4019-AB3F-4C38186B8A6C}"), kRankByType},
}};

// Factories kept out of the ordered list unless revert parsing is on.
constexpr std::array<GUID, 24> kExcluded = {{
    MakeGuid("{894AF6A1-157A-47BA-BDEC-3CF98D4CCE74}"),
    MakeGuid("{34DAE34F-DBE2-409C-8F85-DDBB46138011}"),
    MakeGuid("{15DEC9E1-AB97-4311-AFAE-F91B62B6D334}"),
    MakeGuid("{71722AC5-9C91-4C50-B212-869351256438}"),
    MakeGuid("{0C595586-6092-417E-9B44-051535E5591C}"),
    MakeGuid("{E1AD5705-A644-4B78-9A37-F1CB0F478A48}"),
    MakeGuid("{1BBCB075-5517-40FA-995D-16D427570C0C}"),
    MakeGuid("{C81194E7-4DAA-418B-8C83-2942E65D2B8C}"),
    MakeGuid("{7F2BC55C-B902-43D0-A566-AA47EA9FDA2C}"),
    MakeGuid("{79A90AF6-5439-441E-98DA-036C846C12B3}"),
    MakeGuid("{DD48C96A-D92A-11D1-AA81-00C04FA33A15}"),
    MakeGuid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}"),
    MakeGuid("{D9B4FA40-D6D9-11D1-AA81-00C04FA33A15}"),
    MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}"),
    MakeGuid("{DF61A9E1-B8E2-498F-BDE5-98DE42E801F9}"),
    MakeGuid("{30F6F271-852B-4EE8-BD2D-099F51D6B238}"),
    MakeGuid("{59158055-3171-11D2-AA94-00C04FA37849}"),
    MakeGuid("{BF47D6B8-D92D-415B-B5FD-9F09DCF29167}"),
    MakeGuid("{77B1DE88-6251-48AE-83A1-8B157558DD19}"),
    MakeGuid("{AE8E160A-E739-4999-8275-93532DEBAA50}"),
    MakeGuid("{7AB01D9A-FDFE-4DFB-9209-86603EE9AEC6}"),
    MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}"),
    MakeGuid("{10BE8ACD-4B84-4958-9231-A9A8B92C2709}"),
    MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}"),
}};

// The twelve kinds of a fixed rank, in the order they are tested.
constexpr std::array<std::wstring_view, 12> kFixedRankKinds = {
    L"Shapefile", L"FileGDB", L"Access",      L"ZOR",            L"CAD",    L"Raster",
    L"TIN",       L"TextFile", L"Geodatabase", L"KnowledgeGraph", L"Dramiq", L"PCCoverage",
};

// Two factories without a kind, given by their text as written (the second
// in lower case), ranked after every kind.
constexpr const wchar_t* kRank200Factory = L"{CAE2F838-1FCA-4994-AF1A-4EBDF5471346}";
constexpr const wchar_t* kRank201Factory = L"{b27faf75-7524-4ed1-89ee-4f4f4c6147f1}";

// One extension of one kind in one of the four maps. The extensions are written in lower case with
// their dot, because GetNamesByExtensionOrService folds the case of an extension before it
// searches. The same extension may stand in two maps for different kinds: .dwg belongs to CAD
// among the dataset extensions and to BIM among the alternate ones.
struct MapEntry {
    const wchar_t* kind;
    DEUtilities::ExtensionMap map;
    const wchar_t* extension;
};

// The extension maps' entries, kind by kind in the order they are made.
constexpr MapEntry kMapEntries[] = {
    {L"Shapefile", DEUtilities::kDatasetExtensions, L".shp"},
    {L"Shapefile", DEUtilities::kDatasetExtensions, L".dbf"},
    {L"Shapefile", DEUtilities::kDatasetExtensions, L".nd"},
    {L"FileGDB", DEUtilities::kWorkspaceExtensions, L".gdb"},
    {L"Geodatabase", DEUtilities::kWorkspaceExtensions, L".geodatabase"},
    {L"ZOR", DEUtilities::kWorkspaceExtensions, L".zor"},
    {L"Sql", DEUtilities::kDatasetExtensions, L".gpkg"},
    {L"Sql", DEUtilities::kWorkspaceExtensions, L".sqlite"},
    {L"NoSQL", DEUtilities::kDatasetExtensions, L".dbconn"},
    {L"KML", DEUtilities::kDatasetExtensions, L".kml"},
    {L"KML", DEUtilities::kDatasetExtensions, L".kmz"},
    {L"KML", DEUtilities::kMemberExtensions, L".kml"},
    {L"KML", DEUtilities::kMemberExtensions, L".kmz"},
    {L"TextFile", DEUtilities::kDatasetExtensions, L".csv"},
    {L"TextFile", DEUtilities::kDatasetExtensions, L".tsv"},
    {L"TextFile", DEUtilities::kDatasetExtensions, L".psv"},
    {L"TextFile", DEUtilities::kDatasetExtensions, L".tab"},
    {L"TextFile", DEUtilities::kMemberExtensions, L".txt"},
    {L"TextFile", DEUtilities::kMemberExtensions, L".csv"},
    {L"TextFile", DEUtilities::kMemberExtensions, L".tsv"},
    {L"TextFile", DEUtilities::kMemberExtensions, L".psv"},
    {L"TextFile", DEUtilities::kMemberExtensions, L".tab"},
    {L"TextFile", DEUtilities::kMemberExtensions, L".asc"},
    {L"BIM", DEUtilities::kDatasetExtensions, L".rvt"},
    {L"BIM", DEUtilities::kDatasetExtensions, L".ifc"},
    {L"BIM", DEUtilities::kDatasetExtensions, L".ifczip"},
    {L"BIM", DEUtilities::kAlternateExtensions, L".dwg"},
    {L"BIM", DEUtilities::kAlternateExtensions, L".dgn"},
    {L"CAD", DEUtilities::kDatasetExtensions, L".dxf"},
    {L"CAD", DEUtilities::kDatasetExtensions, L".dwt"},
    {L"CAD", DEUtilities::kDatasetExtensions, L".dwg"},
    {L"CAD", DEUtilities::kDatasetExtensions, L".dgn"},
    {L"NetCDF", DEUtilities::kAlternateExtensions, L".nc"},
    {L"NITF", DEUtilities::kDatasetExtensions, L".ntf"},
    {L"NITF", DEUtilities::kDatasetExtensions, L".nitf"},
    {L"NITF", DEUtilities::kDatasetExtensions, L".nsf"},
    {L"NITF", DEUtilities::kDatasetExtensions, L".nsif"},
    {L"NITF", DEUtilities::kDatasetExtensions, L".r9"},
    {L"Excel", DEUtilities::kWorkspaceExtensions, L".xls"},
    {L"Excel", DEUtilities::kWorkspaceExtensions, L".xlsx"},
    {L"BDC", DEUtilities::kWorkspaceExtensions, L".bdc"},
    {L"BDC", DEUtilities::kWorkspaceExtensions, L".mfc"},
    {L"LAS", DEUtilities::kDatasetExtensions, L".lasd"},
    {L"LAS", DEUtilities::kDatasetExtensions, L".las"},
    {L"LAS", DEUtilities::kDatasetExtensions, L".zlas"},
    {L"LAS", DEUtilities::kWorkspaceExtensions, L".lasd"},
    {L"Toolbox", DEUtilities::kDatasetExtensions, L".tbx"},
    {L"Toolbox", DEUtilities::kDatasetExtensions, L".pyt"},
    {L"Toolbox", DEUtilities::kDatasetExtensions, L".quvt"},
    {L"OLE", DEUtilities::kWorkspaceExtensions, L".odc"},
    {L"Access", DEUtilities::kWorkspaceExtensions, L".mdb"},
    {L"FileKnowledgeGraph", DEUtilities::kDatasetExtensions, L".knowledgegraph"},
};

// The container dataset types the table search tries, in order.
constexpr LONG kContainerTypes[] = {4, 12, 16};

// Gives an empty pointer both when the object cannot be made and when it does not answer IArray,
// so callers need one null test.
ComPtr<IArray> NewArray()
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return {};
    return made.query<IArray>();
}

// The identifier is set through IGPClassInfo and the same object is then returned through its IUID
// face. A failure at any step gives an empty pointer, which SameClass takes as no match.
ComPtr<IUID> UidOf(const GUID& guid)
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_UID, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return {};
    auto info = made.query<IGPClassInfo>();
    if (!info || FAILED(info->SetGUID(&guid, 0)))
        return {};
    return made.query<IUID>();
}

// Unlike UidOf, this hands the identifier over as text through put_Value, so the object receives
// the spelling and letter case of the constant unchanged.
ComPtr<IUID> UidOfText(const wchar_t* text)
{
    ComPtr<IUID> uid;
    if (FAILED(OxCreateInstance(CLSID_UID, uid)) || !uid)
        return {};
    const Variant value = Variant::FromString(text);
    if (FAILED(uid->put_Value(value.get())))
        return {};
    return uid;
}

// Accepts null, so the result of FactoryAt can be passed straight in. An empty result means the
// class is unknown, and the callers then skip the factory or treat it as matching nothing.
ComPtr<IUID> ClassOf(IWorkspaceFactory* factory)
{
    ComPtr<IUID> uid;
    if (!factory || FAILED(factory->GetClassUID(uid.put())))
        return {};
    return uid;
}

// Whether the factory's class is the identifier: strict counts only
// VARIANT_TRUE, otherwise any nonzero answer.
bool SameClass(IUID* uid, const GUID& guid, bool strict)
{
    // A new UID object is made for each comparison, and any failure counts as a different class.
    // IsExcluded therefore keeps a factory whose class cannot be compared, and IndexFactories
    // gives it no kind.
    const ComPtr<IUID> other = UidOf(guid);
    VARIANT_BOOL equal = VARIANT_FALSE;
    if (!uid || !other || FAILED(uid->Compare(other.get(), &equal)))
        return false;
    // VARIANT_TRUE is -1, so an answer of 1 is a match for a loose comparison but not for a strict
    // one.
    return strict ? equal == VARIANT_TRUE : equal != VARIANT_FALSE;
}

// Compares strictly with each excluded identifier and stops at the first match. A factory that
// gives no class identifier is not excluded, since an empty uid matches nothing.
bool IsExcluded(IWorkspaceFactory* factory)
{
    const ComPtr<IUID> uid = ClassOf(factory);
    for (const GUID& excluded : kExcluded)
        if (SameClass(uid.get(), excluded, true))
            return true;
    return false;
}

// The comparison is exact, letter case included. The returned pointer refers to the constant
// table, so it stays valid for the life of the program; an unknown name gives nullptr.
const KindRow* KindOf(std::wstring_view name)
{
    for (const KindRow& row : kKinds)
        if (name == row.name)
            return &row;
    return nullptr;
}

// The caller gets a reference of its own, or an empty pointer when the list is null, the element
// cannot be read or it is no workspace factory.
ComPtr<IWorkspaceFactory> FactoryAt(IArray* list, LONG index)
{
    ComPtr<IUnknown> element;
    if (!list || FAILED(list->get_Element(index, element.put())) || !element)
        return {};
    return element.query<IWorkspaceFactory>();
}

// A null list, or one that fails to give its count, counts as empty, so loops bounded by this
// value simply do not run.
LONG CountOf(IArray* list)
{
    LONG count = 0;
    if (!list || FAILED(list->get_Count(&count)))
        return 0;
    return count;
}

} // namespace

// Uses the loose comparison, so any nonzero answer is a match. A null factory, or one without a
// class identifier, gives false.
bool FactoryHasClass(IWorkspaceFactory* factory, const GUID& clsid)
{
    const ComPtr<IUID> uid = ClassOf(factory);
    return SameClass(uid.get(), clsid, false);
}

// Gives the sort key for orderedFactoryList_, where a lower rank is tried earlier. The class
// identifier decides first, against the twelve fixed kinds and then the two factories known by
// text; the workspace type decides for the rest. An Excel factory reporting type 0, for example,
// matches none of those identifiers and gets 25, which puts it after KnowledgeGraph at 9 and
// before Dramiq at 100.
LONG DEUtilities::RankOfFactory(IWorkspaceFactory* factory)
{
    const ComPtr<IUID> uid = ClassOf(factory);
    if (uid) {
        for (std::wstring_view name : kFixedRankKinds) {
            // The row is used without a null test because every name in kFixedRankKinds has a row
            // in kKinds. A name added there needs its row as well.
            const KindRow* row = KindOf(name);
            if (SameClass(uid.get(), row->factory, true))
                return row->rank;
        }
        VARIANT_BOOL equal = VARIANT_FALSE;
        if (const ComPtr<IUID> other = UidOfText(kRank200Factory);
            other && SUCCEEDED(uid->Compare(other.get(), &equal)) && equal == VARIANT_TRUE)
            return 200;
        equal = VARIANT_FALSE;
        if (const ComPtr<IUID> other = UidOfText(kRank201Factory);
            other && SUCCEEDED(uid->Compare(other.get(), &equal)) && equal == VARIANT_TRUE)
            return 201;
    }
    // Type -1 stands for unknown and takes the default rank. It is set again after a failed call,
    // so a value written by that call does not count.
    LONG type = -1;
    if (!factory || FAILED(factory->get_WorkspaceType(&type)))
        type = -1;
    // These ranks fall into the gaps between the fixed ones: 25, 50 and 75 lie between 9 and 100,
    // and 125 lies after PCCoverage at 101 but before the two textual factories at 200 and 201.
    switch (type) {
    case 0:
        return 25;
    case 1:
        return 50;
    case 2:
        return 75;
    default:
        return 125;
    }
}

// Fills the two lists, the kind indices, the container types and the extension maps in one go. A
// factoryList_ that is already set marks the catalogue as loaded, so later calls return at once
// and the methods that need it can call this freely.
HRESULT DEUtilities::LoadFactoryCatalogue()
{
    if (factoryList_)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        // A kind whose factory left the category must not keep an index
        // into the new list, where it would name another factory.
        factoryKinds_.Clear();
        factoryList_ = NewArray();
        RETURN_HR_IF(E_FAIL, !factoryList_);
        orderedFactoryList_ = NewArray();
        RETURN_HR_IF(E_FAIL, !orderedFactoryList_);

        CategoryMgr category(CATID_WorkspaceFactories);
        for (ComPtr<IWorkspaceFactory> factory; category.CreateNext(factory) == S_OK && factory;) {
            // The factory joins the full list before any filter is applied. The indices in
            // factoryKinds_ point into this list, so it has to hold the factories that the ordered
            // list leaves out as well.
            factoryList_->Add(factory.get());
            // A factory that answers IParseNameString stays out of the ordered list even under
            // revert parsing; the kExcluded test below is the part that revertParsing_ switches
            // off.
            if (Answers(factory.get(), IParseNameString::iid))
                continue;
            if (revertParsing_ || !IsExcluded(factory.get()))
                orderedFactoryList_->Add(factory.get());
        }

        // Runs once both lists are filled and before BuildExtensionMaps, which finds its factories
        // through the kind indices recorded here.
        IndexFactories();
        containerTypes_.reset();
        // The array is filled before it is stored in the member. If it cannot be made,
        // containerTypes_ stays empty and the load still succeeds.
        if (ComPtr<ILongArray> types; SUCCEEDED(OxCreateInstance(CLSID_LongArray, types)) && types) {
            for (LONG type : kContainerTypes)
                types->Add(type);
            containerTypes_ = std::move(types);
        }
        BuildExtensionMaps();
        return S_OK;
    });
}

// Sorts orderedFactoryList_ by rank, then records for each kind the position of its factory in
// factoryList_. The full list is not reordered, so sorting does not disturb the recorded
// positions.
void DEUtilities::IndexFactories()
{
    const LONG count = CountOf(factoryList_.get());
    if (count == 0)
        return;

    // Passes of adjacent comparisons until one moves nothing: the larger
    // rank is carried forward, so equal ranks keep their order.
    IArray* ordered = orderedFactoryList_.get();
    const LONG orderedCount = CountOf(ordered);
    for (bool moved = orderedCount >= 2; moved;) {
        moved = false;
        // Carried is the rank of the element at i - 1, which saves asking for it again. With ranks
        // 5, 0, 2 the first pass moves 5 past 0 and then past 2, giving 0, 2, 5, and the second
        // pass moves nothing and ends the loop.
        LONG carried = RankOfFactory(FactoryAt(ordered, 0).get());
        for (LONG i = 1; i < orderedCount; ++i) {
            const LONG rank = RankOfFactory(FactoryAt(ordered, i).get());
            if (carried > rank) {
                // This pointer holds a reference to the factory while it is out of the list.
                // Removing position i - 1 slides its neighbour down into that place, so inserting
                // at i puts the factory directly behind it.
                ComPtr<IUnknown> element;
                if (FAILED(ordered->get_Element(i - 1, element.put())) || FAILED(ordered->Remove(i - 1)) ||
                    FAILED(ordered->Insert(i, element.get())))
                    return;
                moved = true;
            } else {
                carried = rank;
            }
        }
    }

    for (LONG j = 0; j < count; ++j) {
        const ComPtr<IUID> uid = ClassOf(FactoryAt(factoryList_.get(), j).get());
        if (!uid)
            continue;
        for (const KindRow& row : kKinds) {
            if (SameClass(uid.get(), row.factory, false)) {
                // The last factory of a kind wins.
                factoryKinds_.Set(row.name, j);
                break;
            }
        }
    }
}

// Resolves each entry's kind to its factory and adds the extension to the entry's map. Entries
// whose kind has no factory in the catalogue are skipped, so an extension found in a map has a
// factory behind it. Under revert parsing nothing is added, in line with
// GetNamesByExtensionOrService, which refuses to run then.
void DEUtilities::BuildExtensionMaps()
{
    if (revertParsing_)
        return;
    for (const MapEntry& entry : kMapEntries) {
        ComPtr<IWorkspaceFactory> factory(FactoryOfKind(entry.kind));
        if (!factory)
            continue;
        // An extension already in the map keeps its first factory.
        extensionMaps_[entry.map].emplace(entry.extension, std::move(factory));
    }
}

// Goes from the kind's name to its recorded index and from there to the factory in factoryList_.
// The result is nullptr for a kind without a factory; otherwise it is a borrowed pointer that the
// caller must not release.
IWorkspaceFactory* DEUtilities::FactoryOfKind(std::wstring_view kind)
{
    const LONG* index = factoryKinds_.Find(kind);
    if (!index)
        return nullptr;
    ComPtr<IWorkspaceFactory> factory = FactoryAt(factoryList_.get(), *index);
    // The list holds a reference of its own, so the pointer stays valid.
    return factory.get();
}

// Expects the extension as kMapEntries writes it, in lower case with its dot. The returned pointer
// is borrowed from the map, which keeps the reference, and nullptr means that this map has no
// factory for the extension.
IWorkspaceFactory* DEUtilities::FactoryForExtension(ExtensionMap map, const std::wstring& extension) const
{
    const auto found = extensionMaps_[map].find(extension);
    return found == extensionMaps_[map].end() ? nullptr : found->second.get();
}

HRESULT DEUtilities::ToggleWorkspaceFactories(VARIANT_BOOL enable)
{
    // With no catalogue loaded there is nothing to disable, so it is not built just for that.
    // Enabling does load it.
    if (enable == VARIANT_FALSE && !factoryList_)
        return S_OK;
    LoadFactoryCatalogue();
    RETURN_HR_IF(S_FALSE, !factoryList_);
    const LONG count = CountOf(factoryList_.get());
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        if (FAILED(factoryList_->get_Element(i, element.put())) || !element)
            continue;
        auto toggle = element.query<IWorkspaceFactoryToggle>();
        if (!toggle)
            continue;
        // The first failure ends the loop and is returned, and the factories before it stay
        // switched. Those without IWorkspaceFactoryToggle were passed over above and do not count
        // as failures.
        RETURN_IF_FAILED(enable == VARIANT_TRUE ? toggle->Enable() : toggle->Disable());
    }
    return S_OK;
}

} // namespace kavo
