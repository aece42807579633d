/*
 * Checks the data types that describe data elements: their names and marker interfaces, how they
 * compare and clone, which elements they accept, the browse filters they offer and the output
 * elements they create. Each test walks a table of cases whose rows hold a factory function, makes
 * a new type from it and queries that object for the interface under test. The three types form a
 * ladder from any element through datasets to geodatasets, and the flags in the shared table say
 * how far up each one stands. Tests that need classes created by id hold a scoped registration
 * while they run.
 */
#include "dataelements/types/DataElementTypes.h"

#include "tables/GPFeatureRecordSetLayer.h"
#include "tables/GPRecordSet.h"

#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "elemfound/IGPMessage.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/Unknown.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavo::testing;

// The registered name and the class name are separate because they differ for two of the types:
// DEDatasetType is implemented by COMDEDatasetType. The two flags serve twice, once for the marker
// interfaces a type exposes and once for the elements it refuses.
struct TypeCase {
    const wchar_t* name;
    ComPtr<IGPDataType> (*make)();
    const wchar_t* className;
    const wchar_t* displayName;
    bool dataset, geoDataset;
};

// Hides the concrete class behind one function signature, so types of different classes can sit in
// the same table as plain function pointers.
template <class T>
ComPtr<IGPDataType> Make()
{
    return New<T, IGPDataType>();
}

const TypeCase kTypes[] = {
    {L"DEType", &Make<kavo::DEType>, L"DEType", L"Data Element", false, false},
    {L"DEDatasetType", &Make<kavo::COMDEDatasetType>, L"COMDEDatasetType", L"Dataset", true, false},
    {L"DEGeoDatasetType", &Make<kavo::COMDEGeoDatasetType>, L"COMDEGeoDatasetType", L"Geodataset", true, true},
};

TEST(DataElementTypesTest, NamesAndMarkersTellTheThreeApart)
{
    for (const TypeCase& c : kTypes) {
        const auto type = c.make();
        BString name, display;
        ASSERT_EQ(S_OK, type->get_Name(name.put()));
        ASSERT_EQ(S_OK, type->get_DisplayName(display.put()));
        EXPECT_EQ(c.name, name.str());
        EXPECT_EQ(c.displayName, display.str());
        // The class name is reached by a static cast from the object's IUnknown, not by
        // QueryInterface. This is valid only while the IUnknown an object hands out is the base of
        // its IKAVOInternalUnknown.
        EXPECT_STREQ(c.className,
                     static_cast<IKAVOInternalUnknown*>(QueryAs<IUnknown>(type.get()).get())->GetClassNameW());
        EXPECT_TRUE(QueryAs<IDataElementType>(type.get())) << c.name;
        // A marker is present or absent through QueryInterface, so the pointer is reduced to a
        // bool. The geodataset type must answer to both markers, the dataset type to one and
        // DEType to neither.
        EXPECT_EQ(c.dataset, bool(QueryAs<IDEDatasetType>(type.get()))) << c.name;
        EXPECT_EQ(c.geoDataset, bool(QueryAs<IDEGeoDatasetType>(type.get()))) << c.name;
    }
}

TEST(DataElementTypesTest, IdenticalOnlyToItselfThroughAnyFace)
{
    // The registrations last as long as this array, so the types can be created by class id while
    // they are being cloned.
    ScopedClass types[] = {{kavo::CLSID_DEType, ScopedClass::Plain<kavo::DEType>()},
                           {kavo::CLSID_DEDatasetType, ScopedClass::Plain<kavo::COMDEDatasetType>()},
                           {kavo::CLSID_DEGeoDatasetType, ScopedClass::Plain<kavo::COMDEGeoDatasetType>()}};
    for (const TypeCase& c : kTypes) {
        const auto type = c.make();
        auto clone = QueryAs<IClone>(type.get());
        auto marker = QueryAs<IDataElementType>(type.get());
        VARIANT_BOOL identical = VARIANT_FALSE;
        // The second IClone is reached by way of the marker interface, so the comparison has to
        // recognise the same object whichever interface it came through.
        ASSERT_EQ(S_OK, clone->IsIdentical(QueryAs<IClone>(marker.get()).get(), &identical));
        EXPECT_EQ(VARIANT_TRUE, identical) << c.name;

        ComPtr<IClone> copy;
        ASSERT_EQ(S_OK, clone->Clone(copy.put()));
        // The variable holds VARIANT_TRUE from the check before, so the call must write
        // VARIANT_FALSE to pass. The copy is equal to the original but is a different object.
        ASSERT_EQ(S_OK, clone->IsIdentical(copy.get(), &identical));
        EXPECT_EQ(VARIANT_FALSE, identical) << c.name;
        EXPECT_TRUE(Equal(clone.get(), copy.get())) << c.name;
        EXPECT_EQ(E_POINTER, clone->IsIdentical(nullptr, &identical));
        EXPECT_EQ(E_POINTER, clone->IsIdentical(copy.get(), nullptr));
    }
}

// Whether the type takes the element as a value of its kind.
bool Takes(IGPDataType* type, IGPValue* value)
{
    ComPtr<IGPMessage> message;
    // The call returns S_OK for a refused value too. The verdict is in the message, which must
    // therefore be present even when the value is accepted.
    EXPECT_EQ(S_OK, type->ValidateValue(value, nullptr, message.put()));
    // Starts as an error, so a missing message or a failing IsError reads as a refusal and cannot
    // pass for acceptance.
    VARIANT_BOOL error = VARIANT_TRUE;
    EXPECT_TRUE(message && SUCCEEDED(message->IsError(&error)));
    return error == VARIANT_FALSE;
}

TEST(DataElementTypesTest, ValidatesElementsOfRealDataByKind)
{
    ScopedValueClasses classes;
    const SampleData& samples = Samples();
    const auto featureClass = ElementOfPath(samples.geoPackage + L"/points");
    const auto table = ElementOfPath(samples.geoPackage + L"/notes");
    ASSERT_TRUE(featureClass && table);
    ComPtr<IDataElement> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFile, file));
    // The file element points at the GeoPackage that holds the other two. It is still refused as a
    // dataset below, so the kind of element decides and not what its path contains.
    ASSERT_EQ(S_OK, file->put_CatalogPath(BString(samples.geoPackage).get()));
    const auto fileValue = QueryAs<IGPValue>(file.get());

    for (const TypeCase& c : kTypes) {
        const auto type = c.make();
        EXPECT_TRUE(Takes(type.get(), featureClass.get())) << c.name;
        // The table is refused by the geodataset type alone: there geoDataset is true and the
        // expectation becomes false. The file, on the next line, is refused by both dataset types.
        EXPECT_EQ(!c.geoDataset, Takes(type.get(), table.get())) << c.name;
        EXPECT_EQ(!c.dataset, Takes(type.get(), fileValue.get())) << c.name;

        // A new value is an element of the type's own value class.
        ComPtr<IGPValue> made;
        ASSERT_EQ(S_OK, type->CreateValue(nullptr, made.put())) << c.name;
        EXPECT_TRUE(Takes(type.get(), made.get())) << c.name;
    }
}

TEST(DataElementTypesTest, OfferTheirKindsFiltersForOpeningAndSaving)
{
    struct Case {
        ComPtr<IGPDataType> (*make)();
        LONG count;
        const wchar_t* first;
        bool tables;
    };
    // The lists get shorter as the type gets narrower, from 8 to 6 to 5. The geodataset type is
    // the one without a filter for tables.
    const Case cases[] = {
        {&Make<kavo::DEType>, 8, L"kavo_browseDialogFilters_folders", true},
        {&Make<kavo::COMDEDatasetType>, 6, L"kavo_browseDialogFilters_featureClasses_all", true},
        {&Make<kavo::COMDEGeoDatasetType>, 5, L"kavo_browseDialogFilters_featureClasses_all", false},
    };
    ScopedValueClasses classes;
    for (const Case& c : cases) {
        auto info = QueryAs<IGxFilterInfo>(c.make().get());
        ASSERT_TRUE(info);
        // Pointers to member functions let one body check both getters, so the filters for saving
        // must have the same count and the same first entry as those for opening.
        for (auto get : {&IGxFilterInfo::get_OpenGxObjectFilters, &IGxFilterInfo::get_SaveGxObjectFilters}) {
            ComPtr<IArray> filters;
            ASSERT_EQ(S_OK, (info.get()->*get)(filters.put()));
            ASSERT_TRUE(filters);
            LONG count = 0;
            ASSERT_EQ(S_OK, filters->get_Count(&count));
            EXPECT_EQ(c.count, count) << c.first;
            std::wstring texts;
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> element;
                ASSERT_EQ(S_OK, filters->get_Element(i, element.put()));
                BString text;
                ASSERT_EQ(S_OK, QueryAs<IGPValue>(element.get())->GetAsText(text.put()));
                if (i == 0) {
                    EXPECT_EQ(c.first, text.str());
                }
                // The semicolon closes each text, so the search for "_tables_all;" below matches
                // only where a filter name ends that way.
                texts += text.str() + L";";
            }
            EXPECT_EQ(c.tables, texts.find(L"_tables_all;") != std::wstring::npos) << texts;
        }
        EXPECT_EQ(E_POINTER, info->get_OpenGxObjectFilters(nullptr));
    }
}

TEST(DataElementTypesTest, OutputElementsAreOfTheTypesValueClassWithPathAndName)
{
    struct Case {
        ComPtr<IGPDataType> (*make)();
        const IID* face;
        const wchar_t* elementType;
    };
    // The record set types are included because they offer IDataElementType too. They create the
    // same kinds of element as the dataset and geodataset types.
    const Case cases[] = {
        {&Make<kavo::DEType>, &IDataElement::iid, L"DEFile"},
        {&Make<kavo::COMDEDatasetType>, &IDETable::iid, L"DETable"},
        {&Make<kavo::COMDEGeoDatasetType>, &IDEGeoDataset::iid, L"DEFeatureClass"},
        {&Make<kavo::GPRecordSetType>, &IDETable::iid, L"DETable"},
        {&Make<kavo::GPFeatureRecordSetLayerType>, &IDEGeoDataset::iid, L"DEFeatureClass"},
    };
    for (const Case& c : cases) {
        auto output = QueryAs<IDataElementType>(c.make().get());
        ASSERT_TRUE(output) << c.elementType;
        ComPtr<IDataElement> element;
        // With no name given, the element takes the last part of the path:
        // /data/out.gpkg/roads_out yields roads_out.
        ASSERT_EQ(S_OK, output->CreateOutputDataElement(BString(L"/data/out.gpkg/roads_out").get(), nullptr,
                                                        element.put()));
        ASSERT_TRUE(element);
        ComPtr<IUnknown> face;
        EXPECT_EQ(S_OK, element->QueryInterface(*c.face, face.put_void())) << c.elementType;
        BString type, path, name;
        ASSERT_EQ(S_OK, element->get_Type(type.put()));
        EXPECT_EQ(c.elementType, type.str());
        ASSERT_EQ(S_OK, element->get_CatalogPath(path.put()));
        EXPECT_EQ(L"/data/out.gpkg/roads_out", path.str());
        ASSERT_EQ(S_OK, element->get_Name(name.put()));
        EXPECT_EQ(L"roads_out", name.str()) << c.elementType;

        // A name that is given wins over the path, whose last part here is x.
        ASSERT_EQ(S_OK, output->CreateOutputDataElement(BString(L"/data/out.gpkg/x").get(), BString(L"given").get(),
                                                        element.put()));
        ASSERT_EQ(S_OK, element->get_Name(name.put()));
        EXPECT_EQ(L"given", name.str()) << c.elementType;

        // A raw pointer with a non-null dummy value shows that the failing call clears its output.
        // A ComPtr would try to release that value.
        IDataElement* none = reinterpret_cast<IDataElement*>(0x1);
        EXPECT_EQ(E_INVALIDARG, output->CreateOutputDataElement(BString(L"").get(), nullptr, &none));
        EXPECT_EQ(nullptr, none);
        EXPECT_EQ(E_POINTER, output->CreateOutputDataElement(BString(L"/a").get(), nullptr, nullptr));
    }
}

} // namespace
