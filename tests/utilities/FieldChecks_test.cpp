// Field names checked against the table their parameter depends on: a
// GeoPackage GDAL writes, doubles of joined tables, raster attribute tables
// and INFO tables; and the labels a field picker shows.
#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "domains/GPFieldDomain.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/TableElement.h"
#include "framework/GPParameter.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "server/ClassFactory.h"
#include "storefound/IField.h"
#include "support/ElementDoubles.h"
#include "support/FieldValues.h"
#include "support/GdalLayers.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/IGPParameter.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPString.h"
#include "values/ValueKinds.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPFieldDomain.h"
#include "veltraxis/INamedObjectList.h"
#include "veltraxis/ValueInterfaces.h"

#include <gdal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Registered by the fixture for each test, so that OxCreateInstance finds the strings, parameters
// and field domains that the tests create by class id.
const ListedClass kFieldClasses[] = {Listed<GPString>(), Listed<GPStringType>(false), Listed<GPParameter>(),
                                     Listed<GPFieldDomain>()};

struct FieldSpec {
    const wchar_t* name;
    // Empty stands for a field without an alias.
    const wchar_t* alias = L"";
};

// Sets name and alias but no type, since the checks and labels tested here go by names alone.
ComPtr<IField> MakeField(const FieldSpec& spec)
{
    ComPtr<IFieldEdit> field;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
    EXPECT_EQ(S_OK, field->put_Name(BString(spec.name).get()));
    EXPECT_EQ(S_OK, field->put_AliasName(BString(spec.alias).get()));
    return field.query<IField>();
}

// Keeps the order of the specs and makes a new field object for each.
ComPtr<IFields> MakeFields(const std::vector<FieldSpec>& specs)
{
    ComPtr<IFieldsEdit> fields;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Fields, fields));
    for (const FieldSpec& spec : specs) {
        EXPECT_EQ(S_OK, fields->AddField(MakeField(spec).get()));
    }
    return fields.query<IFields>();
}

// A table element at the path with the fields; a raster band's (whose
// attribute table the fields are) when asked.
ComPtr<IGPValue> TableAt(const std::wstring& path, const std::vector<FieldSpec>& fields, bool rasterBand = false)
{
    // The element only carries the path as text and the fields as an object. No file is opened, so
    // made-up paths such as C:\d\parcels will do.
    ElementSpec spec;
    spec.faces = kDataElementFace | kTableFace;
    spec.catalogPath = path;
    spec.fields = ComPtr<IUnknown>(MakeFields(fields).get());
    // The marker is all that sets a raster band apart from a table at the same path, which lets a
    // test switch the raster name forms on and off.
    if (rasterBand)
        spec.markers.push_back(IDERasterBand::iid);
    return MakeElement(std::move(spec));
}

// The entries a field picker hands over: names with their objects.
class NamedObjects final : public platform::PlatformObject<INamedObjectList> {
public:
    // The object may be null or something other than a field; the label test uses both.
    void Add(std::wstring name, ComPtr<IUnknown> object) { entries_.emplace_back(std::move(name), std::move(object)); }
    HRESULT get_Count(LONG* count) override
    {
        *count = static_cast<LONG>(entries_.size());
        return S_OK;
    }
    HRESULT get_Name(LONG index, BSTR* name) override
    {
        // at() throws on an index outside the list, so a caller that runs past the count makes the
        // test fail instead of reading stray memory.
        return CopyToBstr(entries_.at(static_cast<std::size_t>(index)).first, name);
    }
    HRESULT get_Object(LONG index, IUnknown** object) override
    {
        return entries_.at(static_cast<std::size_t>(index)).second.copy_to(object);
    }

private:
    std::vector<std::pair<std::wstring, ComPtr<IUnknown>>> entries_;
};

// Holds one GPUtilities object in two ways: by its interface, which owns it, and as the class
// itself, on which the checks are called.
class FieldChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities_));
        // A plain pointer without a reference; utilities_ keeps the object alive, so TearDown
        // clears this one first.
        object_ = dynamic_cast<GPUtilities*>(utilities_.get());
        ASSERT_NE(nullptr, object_);
    }
    void TearDown() override
    {
        object_ = nullptr;
        utilities_.reset();
        // Comes after the fixture's own reference is gone and lets go of what the thread still
        // keeps, so that nothing is carried into the next test.
        ReleaseThreadUtilities();
    }

    // Dependency and domain are set only when given. The tests use type 0 for a required and 1 for
    // an optional parameter.
    static ComPtr<IGPParameter3> Parameter(const wchar_t* name, LONG type, IGPValue* value,
                                           const wchar_t* dependency = nullptr, IGPDomain* domain = nullptr)
    {
        ComPtr<IGPParameterEdit3> edit;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPParameter, edit));
        EXPECT_EQ(S_OK, edit->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, edit->put_ParameterType(static_cast<kavoGPParameterType>(type)));
        EXPECT_EQ(S_OK, edit->putref_Value(value));
        if (dependency) {
            EXPECT_EQ(S_OK, edit->AddDependency(BString(dependency).get()));
        }
        if (domain) {
            EXPECT_EQ(S_OK, edit->putref_Domain(domain));
        }
        return edit.query<IGPParameter3>();
    }

    // The -1 defaults differ from code 0, which means no complaint, so a value that was never read
    // cannot pass for a success.
    struct Reported {
        LONG type = -1;
        LONG code = -1;
        std::wstring text;
    };
    // The field check of the name against the table a "table" parameter
    // holds.
    Reported Check(IGPValue* table, const std::wstring& name, bool derived = false, LONG parameterType = 0,
                   IGPDomain* domain = nullptr)
    {
        // The table parameter is called table while the field depends on TABLE, so each check also
        // relies on parameter names matching regardless of case.
        auto tableParameter = Parameter(L"table", 0, table);
        auto field = FieldNameValue(name);
        auto fieldParameter = Parameter(L"field", parameterType, field.get(), L"TABLE", domain);
        ComPtr<IArray> parameters;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, parameters));
        EXPECT_EQ(S_OK, parameters->Add(tableParameter.get()));
        EXPECT_EQ(S_OK, parameters->Add(fieldParameter.get()));
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
        // A missing field is no failure of the call: it returns S_OK and puts its finding into the
        // message, which is read back below.
        EXPECT_EQ(S_OK, object_->CheckFieldValue(fieldParameter.get(), fieldParameter.get(), field.get(), derived,
                                                 parameters.get(), parameters.get(), message.get(), -1, nullptr));
        Reported reported;
        BString text;
        EXPECT_EQ(S_OK, message->get_Type(&reported.type));
        EXPECT_EQ(S_OK, message->get_ErrorCode(&reported.code));
        EXPECT_EQ(S_OK, message->get_Description(text.put()));
        reported.text = text.str();
        return reported;
    }

    // Returns the labels in list order. When no array comes back the result is empty and the
    // failed expectation tells the two cases apart.
    std::vector<std::wstring> Labels(IUnknown* list)
    {
        ComPtr<IStringArray> labels;
        EXPECT_EQ(S_OK, object_->FormatFieldList(list, labels.put()));
        std::vector<std::wstring> read;
        LONG count = 0;
        if (labels) {
            EXPECT_EQ(S_OK, labels->get_Count(&count));
        }
        for (LONG i = 0; i < count; ++i) {
            BString label;
            EXPECT_EQ(S_OK, labels->get_Element(i, label.put()));
            read.push_back(label.str());
        }
        return read;
    }

    // Members are destroyed from the last to the first, so the class registrations outlast the
    // utilities object made through them.
    ScopedUtilitiesSettings settings_;
    ScopedClassList classes_{kFieldClasses};
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass utilitiesClass_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    ComPtr<IGPUtilities4> utilities_;
    GPUtilities* object_ = nullptr;
};

// The last part of the path qualifies a table's fields: for C:\d\parcels the name POP also finds
// parcels.POP but not owners.POP. For a raster band the raster above it counts, so elev\Band_1
// finds VALUE as VAT_elev.VALUE and COUNT as elev.VAT:COUNT. Case is ignored throughout.
TEST_F(FieldChecksTest, FindsNamesInTheQualifiedFormsOfJoinedAndRasterAttributeTables)
{
    const struct {
        const char* what;
        std::wstring path;
        std::vector<FieldSpec> fields;
        bool rasterBand;
        std::wstring name;
        LONG code; // 0: found
    } cases[] = {
        {"a plain name", L"C:\\d\\parcels", {{L"POP"}}, false, L"pop", 0},
        {"a joined table's name", L"C:\\d\\parcels", {{L"owners.ID"}, {L"parcels.POP"}}, false, L"POP", 0},
        {"a qualified name as given", L"C:\\d\\parcels", {{L"owners.ID"}}, false, L"owners.ID", 0},
        {"a name qualified by another table", L"C:\\d\\parcels", {{L"owners.POP"}}, false, L"POP", 728},
        {"a joined table's file name", L"C:\\j\\WKSP=1\\parcels.dbf", {{L"parcels.dbf.POP"}}, false, L"POP", 0},
        {"an alias", L"C:\\d\\parcels", {{L"AREA_SQM", L"Area"}}, false, L"AREA", 0},
        {"VAT_ of the raster", L"C:\\r\\elev\\Band_1", {{L"VAT_elev.VALUE"}}, true, L"VALUE", 0},
        {".VAT: of the raster", L"C:\\r\\elev\\Band_1", {{L"elev.VAT:COUNT"}}, true, L"COUNT", 0},
        {"the raster after RD=", L"C:\\r\\RD=elev\\Band_1", {{L"VAT_elev.VALUE"}}, true, L"VALUE", 0},
        {"VAT forms only of rasters", L"C:\\r\\elev\\Band_1", {{L"VAT_elev.VALUE"}}, false, L"VALUE", 728},
        {"a missing name", L"C:\\d\\parcels", {{L"POP"}}, false, L"AREA", 728},
    };
    for (const auto& c : cases) {
        const Reported reported = Check(TableAt(c.path, c.fields, c.rasterBand).get(), c.name);
        EXPECT_EQ(c.code, reported.code) << c.what;
        // A missing field is reported as an error, type 100, with the name exactly as it was asked
        // for and not in one of the qualified forms tried.
        if (c.code == 728) {
            EXPECT_EQ(100, reported.type) << c.what;
            EXPECT_EQ(L"The field " + c.name + L" does not exist.", reported.text) << c.what;
        }
    }
}

// Three things soften the answer to a missing field: derived data turns the error into a warning,
// a domain that lists the name lets it pass, and an optional parameter accepts an empty name.
TEST_F(FieldChecksTest, AMissingFieldIsAWarningOfDerivedDataAndPassesWhenTheDomainListsIt)
{
    auto table = TableAt(L"C:\\d\\parcels", {{L"POP"}});
    // The same missing AREA that gives type 100 otherwise gives 50 once the data is marked as
    // derived.
    EXPECT_EQ(50, Check(table.get(), L"AREA", true).type);
    ComPtr<IGPFieldDomain> domain;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFieldDomain, domain));
    // The table has only POP. Shape_Area passes through the domain, whatever its case, while
    // Shape_Length stands in neither and stays missing.
    ASSERT_EQ(S_OK, domain->AddKeyField(BString(L"Shape_Area").get()));
    EXPECT_EQ(0, Check(table.get(), L"SHAPE_AREA", false, 0, domain.query<IGPDomain>().get()).code);
    EXPECT_EQ(728, Check(table.get(), L"Shape_Length", false, 0, domain.query<IGPDomain>().get()).code);
    // An empty name: required 728, optional nothing.
    EXPECT_EQ(728, Check(table.get(), L"").code);
    // The 1 makes the parameter optional, the only difference from the required case above.
    EXPECT_EQ(0, Check(table.get(), L"", false, 1).code);
}

// An INFO table lists items instead of fields, and the value checked is an item element, not a
// field name.
TEST_F(FieldChecksTest, FindsItemsOfAnInfoTable)
{
    ElementSpec tableSpec;
    tableSpec.faces = kDataElementFace | kInfoTableFace;
    tableSpec.catalogPath = L"C:\\cov\\info\\parcels.pat";
    tableSpec.hasItems = true;
    tableSpec.items = {ComPtr<IUnknown>(InfoItem(L"AREA", 1).get())};
    auto table = MakeElement(std::move(tableSpec));
    // Does for items what Check does for fields, but reads back only the code.
    const auto check = [&](const std::wstring& name, LONG parameterType) {
        ElementSpec itemSpec;
        itemSpec.faces = kInfoItemFace;
        itemSpec.name = name;
        // Lets the item also answer as a string value, beside its face as an INFO item.
        itemSpec.markers = {IGPString::iid};
        auto item = MakeElement(std::move(itemSpec));
        auto tableParameter = Parameter(L"table", 0, table.get());
        auto itemParameter = Parameter(L"item", parameterType, item.get(), L"table");
        ComPtr<IArray> parameters;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, parameters));
        EXPECT_EQ(S_OK, parameters->Add(tableParameter.get()));
        EXPECT_EQ(S_OK, parameters->Add(itemParameter.get()));
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPMessageObject, message));
        EXPECT_EQ(S_OK, object_->CheckFieldValue(itemParameter.get(), itemParameter.get(), item.get(), false,
                                                 parameters.get(), parameters.get(), message.get(), -1, nullptr));
        LONG code = -1;
        EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        return code;
    };
    EXPECT_EQ(0, check(L"area", 0));
    EXPECT_EQ(728, check(L"PERIMETER", 0));
    // An empty item name has a code of its own, 730, where an empty field name of a table gives
    // 728. An optional parameter lets both pass.
    EXPECT_EQ(730, check(L"", 0));
    EXPECT_EQ(0, check(L"", 1));
}

TEST_F(FieldChecksTest, FindsFieldsOfAGeoPackageTable)
{
    const auto folder = std::filesystem::temp_directory_path() / "field-checks-gpkg";
    // The folder has the same name in each run, so what an interrupted run left behind is removed
    // first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The drivers have to be registered before a GeoPackage can be written.
    GDALAllRegister();
    WriteLayers("GPKG", (folder / "city.gpkg").string(), {{"parcels", wkbNone, {{"NAME", OFTString}, {"POP", OFTInteger}}, {}}});
    ComPtr<IDataElement> parcels;
    ASSERT_EQ(S_OK,
              CreateTableElement((platform::WideFromSystem(folder.native()) + L"/city.gpkg/parcels").c_str(),
                                 parcels.put()));
    // pop is looked up without regard to case and finds the column POP that GDAL wrote.
    EXPECT_EQ(0, Check(parcels.query<IGPValue>().get(), L"pop").code);
    // Qualifying a name with the right table does not help when the column itself is missing.
    EXPECT_EQ(728, Check(parcels.query<IGPValue>().get(), L"parcels.AREA").code);
    // The element is released before the folder it was read from is deleted.
    parcels.reset();
    std::filesystem::remove_all(folder);
}

// Aliases are compared without case, so Population and POPULATION count as shared and both get
// their field name in brackets. NAME and name have no alias, fall back on their names and clash in
// the same way. Eight entries give seven labels.
TEST_F(FieldChecksTest, LabelsTellSharedAliasesApartByTheirFieldNames)
{
    auto list = ComPtr<NamedObjects>::attach(new NamedObjects);
    list->Add(L"POP1", ComPtr<IUnknown>(MakeField({L"POP1", L"Population"}).get()));
    list->Add(L"POP2", ComPtr<IUnknown>(MakeField({L"POP2", L"POPULATION"}).get()));
    list->Add(L"AREA", ComPtr<IUnknown>(MakeField({L"AREA", L"Area"}).get()));
    list->Add(L"NAME", ComPtr<IUnknown>(MakeField({L"NAME"}).get()));
    list->Add(L"name", ComPtr<IUnknown>(MakeField({L"name"}).get()));
    // An entry without a name is left out altogether; its alias does not make the Area of the
    // field before it a shared one.
    list->Add(L"", ComPtr<IUnknown>(MakeField({L"HIDDEN", L"Area"}).get()));
    // With no field object to ask, the entry's own name is the label, and it gets no brackets
    // although it equals an alias above.
    list->Add(L"Population", nullptr);
    ComPtr<IUnknown> notAField;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPString, notAField));
    // An object that is not a field is treated like a missing one: the entry's name is shown.
    list->Add(L"Other", notAField);
    EXPECT_EQ((std::vector<std::wstring>{L"Population [POP1]", L"POPULATION [POP2]", L"Area", L"NAME [NAME]",
                                         L"name [name]", L"Population", L"Other"}),
              Labels(static_cast<INamedObjectList*>(list.get())));

    auto empty = ComPtr<NamedObjects>::attach(new NamedObjects);
    // An empty list is valid and gives no labels, unlike the null list and null output below,
    // which are refused with E_POINTER.
    EXPECT_TRUE(Labels(static_cast<INamedObjectList*>(empty.get())).empty());
    ComPtr<IStringArray> labels;
    EXPECT_EQ(E_POINTER, object_->FormatFieldList(nullptr, labels.put()));
    EXPECT_EQ(E_POINTER, object_->FormatFieldList(static_cast<INamedObjectList*>(list.get()), nullptr));
}

} // namespace
