/*
 * Checks the three annotation domains: which feature classes each accepts, how layers lead to a
 * feature class, and how the domains copy, persist and offer browse filters. A check passes from
 * the domain to the utilities double, whose handler looks up the element and answers with a
 * dataset name. That name yields a factory's registered name, which the registry turns into a
 * class identifier. The fixture therefore writes the registry entries and installs the handler
 * before a test body runs.
 */
#include "domains/GPAnnoDomain.h"

#include "catalogui/GxDomainFilter.h"
#include "domains/GPCoverageDomains.h"
#include "com/registry.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPName.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "storefound/INames.h"
#include "support/DomainClasses.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueProbes.h"
#include "veltraxis/IDataElementDomain.h"
#include "veltraxis/IGPUtilities.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using teststreams::Bytes;

// The dataset name of a feature class: its workspace name knows the
// registered name of its factory.
class DatasetNameDouble final : public kavo::Unknown, public IName, public IDatasetName, public IWorkspaceName {
    KAVO_INTERFACES(DatasetNameDouble, IName, IDatasetName, IWorkspaceName)

public:
    explicit DatasetNameDouble(std::wstring progId) : Unknown(nullptr), progId_(std::move(progId)) {}

    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
    HRESULT Open(IUnknown**) override { return E_NOTIMPL; }
    // Hands out the object itself as the workspace name, so one double plays both parts of the
    // lookup.
    HRESULT get_WorkspaceName(IWorkspaceName** workspace) override
    {
        *workspace = static_cast<IWorkspaceName*>(this);
        // The out pointer carries a reference of its own, which the caller releases.
        AddRef();
        return S_OK;
    }
    // The one piece of information that the double supplies. Everything else answers E_NOTIMPL.
    HRESULT get_WorkspaceFactoryProgID(BSTR* progId) override { return CopyToBstr(progId_, progId); }
    // What the domain does not ask.
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
    HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
    HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_PathName(BSTR) override { return E_NOTIMPL; }
    HRESULT put_WorkspaceFactoryProgID(BSTR) override { return E_NOTIMPL; }
    HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }

private:
    ~DatasetNameDouble() override = default;
    std::wstring progId_;
};

// The factory classes' registered names, as the platform's registry holds
// them for the life of a test.
constexpr const wchar_t* kCoverageProgId = L"AnnoTest.CoverageFactory";
// Coverages have two factory classes, and the coverage domain has to accept annotation from either
// one.
constexpr const wchar_t* kCoverageAnnotationProgId = L"AnnoTest.CoverageAnnotationFactory";
constexpr const wchar_t* kDrawingProgId = L"AnnoTest.DrawingFactory";
constexpr const wchar_t* kDatabaseProgId = L"AnnoTest.DatabaseFactory";
// Never written to the registry, so looking up its class finds nothing.
constexpr const wchar_t* kUnregisteredProgId = L"AnnoTest.Unregistered";

// Writes the class identifier as the default value of the name's CLSID key, which is where the
// platform looks for it. A failed assertion here leaves only this function, and the calling
// constructor goes on.
void RegisterProgId(const wchar_t* progId, REFCLSID clsid)
{
    // The text of an identifier with its braces has 38 characters and a terminator, so 64 is
    // ample. The function returns 0 when the buffer is too small.
    wchar_t text[64];
    ASSERT_GT(StringFromGUID2(clsid, text, 64), 0);
    const std::wstring path = std::wstring(progId) + L"\\CLSID";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    // The size is in bytes and includes the terminator: 39 characters, or 78 bytes where wchar_t
    // has two.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                            static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t))));
    RegCloseKey(key);
}

class AnnoDomainTest : public ::testing::Test {
protected:
    AnnoDomainTest()
    {
        RegisterProgId(kCoverageProgId, kavo::kCoverageFactoryClass);
        RegisterProgId(kCoverageAnnotationProgId, kavo::kCoverageAnnotationFactoryClass);
        RegisterProgId(kDrawingProgId, kavo::kDrawingFactoryClass);
        // A factory class that is neither one of the coverage ones nor the drawing one.
        RegisterProgId(kDatabaseProgId, MakeGuid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}"));
        // Each feature class lives in the workspace that the test names.
        ScopedUtilitiesDoubles::OnGetServerConnectionName([this](IUnknown* element, IName** name) {
            *name = nullptr;
            // Looks the element up by its IUnknown, the one pointer that COM keeps the same for an
            // object whichever interface the caller holds. An element that is not found, or has a
            // null name, gets S_OK with a null dataset name.
            const auto found = workspaces_.find(QueryAs<IUnknown>(element).get());
            if (found != workspaces_.end() && found->second)
                *name = ComPtr<IName>::attach(new DatasetNameDouble(found->second)).detach();
            return S_OK;
        });
    }
    // Registry entries outlast the process, so each name the constructor wrote is removed. The
    // unregistered name was never written and is not in the list.
    ~AnnoDomainTest() override
    {
        for (const wchar_t* progId : {kCoverageProgId, kCoverageAnnotationProgId, kDrawingProgId, kDatabaseProgId})
            RegDeleteTreeW(HKEY_CLASSES_ROOT, progId);
    }

    // A feature class element of the feature type in a workspace of the
    // factory's registered name (null: no dataset can be opened).
    ComPtr<IGPValue> AnnotationClass(LONG featureType, const wchar_t* progId, unsigned moreFaces = 0)
    {
        auto element = FeatureClassElement(featureType, moreFaces);
        // The key is a bare address that holds no reference.
        workspaces_[QueryAs<IUnknown>(element.get()).get()] = progId;
        // Keeps the element alive until the fixture ends, so that its address in the map cannot be
        // taken over by another element.
        keep_.push_back(element);
        return element;
    }
    template <class Kind>
    static ComPtr<IGPDomain> NewDomain()
    {
        return New<Kind, IGPDomain>();
    }
    static HRESULT Check(IGPDomain* domain, IGPValue* value, LONG& code)
    {
        ComPtr<IGPMessage> message;
        const HRESULT hr = domain->CheckValue(value, message.put());
        // -1 means that no message was handed out. An accepted value is expected to give 0, so the
        // domain must hand out a message on success too.
        code = -1;
        if (message) {
            EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        }
        return hr;
    }

    ScopedDomainClasses domains_;
    ScopedUtilitiesDoubles utilities_;
    std::map<IUnknown*, const wchar_t*> workspaces_;
    std::vector<ComPtr<IGPValue>> keep_;
};

TEST_F(AnnoDomainTest, EachKindAcceptsItsOwnAnnotationOnly)
{
    // The geodatabase kind wants feature type 11, the coverage and drawing kinds want 12 and tell
    // each other apart by the workspace's factory.
    const auto gdb = AnnotationClass(11, kDatabaseProgId);
    const auto coverage = AnnotationClass(12, kCoverageProgId);
    const auto coverageToo = AnnotationClass(12, kCoverageAnnotationProgId);
    const auto drawing = AnnotationClass(12, kDrawingProgId);
    const auto simple = AnnotationClass(1, kDatabaseProgId);
    // The feature type is right, but without a dataset name even the geodatabase kind refuses it.
    const auto unopened = AnnotationClass(11, nullptr);
    // A registered name that names no class: none of the listed classes.
    const auto unregistered = AnnotationClass(11, kUnregisteredProgId);
    // Type 11 with an unknown factory still passes as geodatabase annotation, whereas type 12 is
    // refused by all three kinds because the other two need a factory they know.
    const auto unregisteredTwelve = AnnotationClass(12, kUnregisteredProgId);
    // Has the type and the factory of an accepted element. The additional raster catalog interface
    // alone makes it refused.
    const auto rasterCatalog = AnnotationClass(11, kDatabaseProgId, kRasterCatalogFace);
    const auto plain = PlainValue();
    const auto gdbKind = NewDomain<kavo::GPGdbAnnoDomain>();
    const auto covKind = NewDomain<kavo::GPCovAnnoDomain>();
    const auto cadKind = NewDomain<kavo::GPCadAnnoDomain>();
    // The rows hold bare pointers, so the elements above must stay in scope while the table is in
    // use.
    const struct {
        IGPValue* value;
        bool gdb, cov, cad;
    } cases[] = {
        {gdb.get(), true, false, false},
        {coverage.get(), false, true, false},
        {coverageToo.get(), false, true, false},
        {drawing.get(), false, false, true},
        {simple.get(), false, false, false},
        {unopened.get(), false, false, false},
        {unregistered.get(), true, false, false},
        {unregisteredTwelve.get(), false, false, false},
        {rasterCatalog.get(), false, false, false},
        {plain.get(), false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        for (const auto& [domain, accepted] :
             {std::pair{gdbKind.get(), c.gdb}, std::pair{covKind.get(), c.cov}, std::pair{cadKind.get(), c.cad}}) {
            LONG code = -1;
            // A refusal is S_FALSE with message code 795, not a failure status. Every row is put
            // to all three domains.
            EXPECT_EQ(accepted ? S_OK : S_FALSE, Check(domain, c.value, code)) << "case " << i;
            EXPECT_EQ(accepted ? 0 : 795, code) << "case " << i;
        }
    }
    EXPECT_EQ(E_POINTER, gdbKind->CheckValue(gdb.get(), nullptr));
}

TEST_F(AnnoDomainTest, LayersLeadToTheirFeatureClass)
{
    const auto annotation = AnnotationClass(11, kDatabaseProgId);
    const auto domain = NewDomain<kavo::GPGdbAnnoDomain>();

    ElementSpec layerSpec;
    // Needs both faces: the layer with the layer face alone, made below, is refused with 795.
    layerSpec.faces = kLayerFace | kFeatureLayerFace;
    layerSpec.dataElement = QueryAs<IUnknown>(annotation.get());
    const auto layer = MakeElement(layerSpec);
    // A feature layer whose data element is no feature class passes.
    ElementSpec tableLayerSpec;
    tableLayerSpec.faces = kLayerFace | kFeatureLayerFace;
    tableLayerSpec.dataElement = QueryAs<IUnknown>(Coverage({}).get());
    const auto tableLayer = MakeElement(tableLayerSpec);
    ElementSpec plainLayerSpec;
    plainLayerSpec.faces = kLayerFace;
    const auto plainLayer = MakeElement(plainLayerSpec);

    // A layer-holding element is brought up to date when it holds no
    // layer yet, with its extended properties.
    ElementSpec holderSpec;
    // Starts without a layer, which is what makes the check ask for a synchronization.
    holderSpec.faces = kDataElementFace | kLayerHolderFace;
    const auto holder = MakeElement(holderSpec);
    VARIANT_BOOL extended = VARIANT_FALSE;
    // Plays the synchronization by putting the layer into the element. The check then goes on from
    // the layer to its annotation class. The handler refers to locals of this test, so it must not
    // be called after the test ends.
    ScopedUtilitiesDoubles::OnSyncDataElement([&](IDataElement* element, IDERetrievalOptions* options) {
        EXPECT_EQ(S_OK, options->get_RetrieveExtendedProperties(&extended));
        SetHeldLayer(element, layer.get());
        return S_OK;
    });

    LONG code = -1;
    EXPECT_EQ(S_OK, Check(domain.get(), layer.get(), code));
    EXPECT_EQ(S_OK, Check(domain.get(), tableLayer.get(), code));
    EXPECT_EQ(0, code);
    EXPECT_EQ(S_FALSE, Check(domain.get(), plainLayer.get(), code));
    EXPECT_EQ(795, code);
    EXPECT_EQ(S_OK, Check(domain.get(), holder.get(), code));
    EXPECT_EQ(VARIANT_TRUE, extended);

    // Without the options object or the utilities object the check ends
    // with that creation's status.
    const auto emptyHolder = MakeElement(holderSpec);
    {
        // A fresh holder is needed, because the first one now has its layer and would not be
        // synchronized again. The block ends the refusal before the next one begins.
        ScopedClass refused(CLSID_DERetrievalOptions, ScopedClass::Refusing());
        EXPECT_EQ(E_OUTOFMEMORY, Check(domain.get(), emptyHolder.get(), code));
    }
    {
        ScopedClass refused(CLSID_GPUtilities, ScopedClass::Refusing());
        // Uses the annotation class directly: the utilities object is needed for the dataset name
        // even when no layer is involved.
        EXPECT_EQ(E_OUTOFMEMORY, Check(domain.get(), annotation.get(), code));
    }
}

TEST_F(AnnoDomainTest, KindsCompareEqualCopyNothingAndPersistAVersion)
{
    const auto gdb = NewDomain<kavo::GPGdbAnnoDomain>();
    const auto cad = NewDomain<kavo::GPCadAnnoDomain>();
    // Kinds with different class identifiers count as equal, since the comparison does not look at
    // which of the three it meets.
    EXPECT_TRUE(Equal(gdb.get(), cad.get()));
    ASSERT_EQ(S_OK, QueryAs<IClone>(gdb.get())->Assign(QueryAs<IClone>(cad.get()).get()));
    // S_OK from IsDirty means that there are changes to save, so the domain is dirty after an
    // assignment that brought no data. The class identifier read next shows that it has kept its
    // own kind.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(gdb.get())->IsDirty());
    CLSID clsid{};
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(gdb.get())->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GPGdbAnnoDomain, clsid);
    ComPtr<IClone> clone;
    // Unlike the comparison, a clone does keep the kind: the copy of a drawing domain is a drawing
    // domain.
    ASSERT_EQ(S_OK, QueryAs<IClone>(cad.get())->Clone(clone.put()));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(clone.get())->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GPCadAnnoDomain, clsid);

    // A domain from outside the annotation kinds is unequal without an error, but assigning from
    // it is refused.
    const auto other = New<kavo::GPCoverageDomain, IClone>();
    EXPECT_FALSE(Equal(gdb.get(), other.get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(gdb.get())->Assign(other.get()));

    // The whole stream form is a two-byte version of 0. A version of 1 and a stream without a
    // version both fail to load.
    EXPECT_EQ((Bytes{0, 0}), SavedBytes(cad.get()));
    EXPECT_EQ(S_OK, LoadFrom(cad.get(), Bytes{0, 0}));
    EXPECT_EQ(E_FAIL, LoadFrom(cad.get(), Bytes{1, 0}));
    EXPECT_EQ(E_FAIL, LoadFrom(cad.get(), Bytes{}));

    EXPECT_NE(std::wstring::npos, XmlOf(gdb.get(), L"Domain").find(L"typens:GPGdbAnnoDomain"));
    const std::wstring xml = XmlOf(cad.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"xsi:type=\"typens:GPCadAnnoDomain\""));
    // An element without children is written as a single self-closing tag, so a closing tag would
    // mean that content had been written.
    EXPECT_EQ(std::wstring::npos, xml.find(L"</Domain>")) << "no child element";
    EXPECT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), cad.get()));
    // Reading the XML form leaves the domain dirty, although the element carries no data.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(cad.get())->IsDirty());
}

TEST_F(AnnoDomainTest, BrowseFilterOpensTheKindsContainers)
{
    // The filter takes its name and its description from this data type, which is why both are
    // expected to be "Feature Class".
    ScopedClass type(CLSID_DEFeatureClassType, DataTypeNamed(L"Feature Class"));
    const auto containersOf = [](IGPDomain* domain) {
        ComPtr<IArray> filters;
        EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain)->get_OpenGxObjectFilters(filters.put()));
        std::vector<std::wstring> types;
        LONG count = 0;
        EXPECT_TRUE(filters);
        EXPECT_EQ(S_OK, filters->get_Count(&count));
        EXPECT_EQ(1, count);
        ComPtr<IUnknown> element;
        EXPECT_EQ(S_OK, filters->get_Element(0, element.put()));
        auto filter = QueryAs<IGxDomainFilter>(element.get());
        EXPECT_EQ(L"Feature Class", TextOf(filter.get(), &IGxDomainFilter::get_Name));
        EXPECT_EQ(L"Feature Class", TextOf(filter.get(), &IGxDomainFilter::get_Description));
        ComPtr<IGPDomain> shown;
        ComPtr<IGPDomain> containers;
        EXPECT_EQ(S_OK, filter->get_ObjectDomain(shown.put()));
        // The filter holds the domain it was asked from, not a clone of it.
        EXPECT_TRUE(IsSameObject(shown.get(), domain));
        // The second domain tells which containers the dialog may open on the way to an item. Its
        // type names are gathered in their listed order, and the expected lists depend on that
        // order.
        EXPECT_EQ(S_OK, filter->get_ContainerDomain(containers.put()));
        auto listed = QueryAs<IDataElementDomain>(containers.get());
        EXPECT_TRUE(listed);
        LONG typeCount = 0;
        EXPECT_EQ(S_OK, listed->get_TypeCount(&typeCount));
        for (LONG i = 0; i < typeCount; ++i) {
            BString name;
            EXPECT_EQ(S_OK, listed->get_TypeName(i, name.put()));
            types.push_back(name.str());
        }
        return types;
    };
    EXPECT_EQ((std::vector<std::wstring>{L"DEWorkspace", L"DEFeatureDataset"}),
              containersOf(NewDomain<kavo::GPGdbAnnoDomain>().get()));
    EXPECT_EQ((std::vector<std::wstring>{L"DECoverage", L"DEVPFCoverage"}),
              containersOf(NewDomain<kavo::GPCovAnnoDomain>().get()));
    EXPECT_EQ((std::vector<std::wstring>{L"DECadDrawingDataset"}),
              containersOf(NewDomain<kavo::GPCadAnnoDomain>().get()));

    // The save filters are the open ones; no filter class: none.
    const auto domain = NewDomain<kavo::GPCovAnnoDomain>();
    ComPtr<IArray> filters;
    ASSERT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain.get())->get_SaveGxObjectFilters(filters.put()));
    EXPECT_TRUE(filters);
    {
        ScopedClass refused(CLSID_GxDomainFilter, ScopedClass::Refusing());
        // The filter class is refused only after the domain was made. The call still succeeds and
        // hands out null, so a caller cannot rely on the status alone.
        ASSERT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain.get())->get_OpenGxObjectFilters(filters.put()));
        EXPECT_FALSE(filters);
    }
    // A domain made while the data element domain could not be: its filter
    // ends with that creation's status.
    ScopedClass refused(CLSID_DataElementDomain, ScopedClass::Refusing());
    // The refusal has to be in place before the domain is made, because the container domain is
    // created along with it. Making the domain succeeds all the same, and E_OUTOFMEMORY appears
    // only when a filter is asked for.
    const auto orphan = NewDomain<kavo::GPCovAnnoDomain>();
    EXPECT_EQ(E_OUTOFMEMORY, QueryAs<IGxFilterInfo>(orphan.get())->get_OpenGxObjectFilters(filters.put()));
    EXPECT_FALSE(filters);
}

// The comparison is case-sensitive, and the geodatabase kind is spelled with a small p, unlike the
// other two. These texts are not the XML type names, which differ for each kind.
TEST_F(AnnoDomainTest, ClassNamesOfTheKinds)
{
    EXPECT_STREQ(L"GpAnnoDomain", kavo::GPGdbAnnoDomain::Identity.ClassNameText());
    EXPECT_STREQ(L"GPAnnoDomain", kavo::GPCovAnnoDomain::Identity.ClassNameText());
    EXPECT_STREQ(L"GPAnnoDomain", kavo::GPCadAnnoDomain::Identity.ClassNameText());
}

} // namespace
