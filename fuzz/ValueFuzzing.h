// What the value fuzz targets share: the value classes they drive, picked
// by a byte of the input, a fixed starting value per class, and the
// readings of a value that the checks compare.
#pragma once

#include "FuzzTarget.h"
#include "LayerFuzzing.h"

#include "com/errors.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "toolrunner/GPMessage.h"
#include "com/activation.h"
#include "domains/GPRouteMeasureEventProperties.h"
#include "elemfound/WexData.h"
#include "framework/GPDistributedWorker.h"
#include "layers/GPMap.h"
#include "layers/GPRasterBuilder.h"
#include "layers/GPRasterData.h"
#include "layers/GPRasterDataLayer.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LegacyDescription.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "server/ClassFactory.h"
#include "tables/GPPairwiseWeightsTable.h"
#include "tables/GPFeatureRecordSetLayer.h"
#include "tables/GPGraph.h"
#include "tables/GPGraphDataTable.h"
#include "tables/GPTableView.h"
#include "framework/GPDataTypeFactory.h"
#include "tables/GPRecordSet.h"
#include "com/registry.h"
#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"
#include "toolrunner/Download.h"
#include "utilities/core/GPUtilities.h"
#include "values/ExpressionValue.h"
#include "values/GPArealUnit.h"
#include "values/GPBoolean.h"
#include "values/GPCellSizeXY.h"
#include "values/GPCoordinateSystem.h"
#include "values/GPDataFile.h"
#include "values/GPDate.h"
#include "values/GPDouble.h"
#include "values/GPEncryptedString.h"
#include "values/GPEnvelope.h"
#include "values/GPExtent.h"
#include "values/GPLinearUnit.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPPoint.h"
#include "values/GPRandomNumberGenerator.h"
#include "values/GPPointList.h"
#include "values/GPSpatialReference.h"
#include "values/GPXYDomain.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"
#include "values/GPTimeUnit.h"
#include "values/GPVariant.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace valuefuzzing {

#define VALUE_FUZZ_CHECK(condition) FUZZ_CHECK(condition)

using fuzztarget::SavedBytes;

enum class Kind {
    Boolean,
    String,
    StringHidden,
    Double,
    Long,
    LinearUnit,
    ArealUnit,
    TimeUnit,
    CoordinateSystem,
    SpatialReference,
    Date,
    Variant,
    EncryptedString,
    DataFile,
    Point,
    Line,
    Polygon,
    Envelope,
    Extent,
    CellSize,
    RouteMeasureEventProperties,
    WorkerArguments,
    WorkerResult,
    PairwiseWeightsTable,
    SQLExpression,
    CalculatorExpression,
    INFOExpression,
    RandomNumberGenerator,
    XYDomain,
    ZDomain,
    MDomain,
    RecordSet,
    Map,
    Layout,
    RasterData,
    RasterDataLayer,
    RasterBuilder,
    FeatureSet,
    Graph,
    GraphDataTable,
    // One kind per row of the layer kind table follows.
};
inline constexpr int kPlainKindCount = 40;
inline constexpr int kKindCount = kPlainKindCount + layerfuzzing::kLayerKindCount;

// The layer kinds, and the row of the layer kind table each stands for.
inline bool IsLayer(Kind kind) { return static_cast<int>(kind) >= kPlainKindCount; }
inline const kavo::LayerKind& LayerKindOf(Kind kind)
{
    return layerfuzzing::LayerKindAt(static_cast<int>(kind) - kPlainKindCount);
}
inline bool KeepsWhatItDoesNotWrite(Kind kind)
{
    return IsLayer(kind) && layerfuzzing::KeepsWhatItDoesNotWrite(LayerKindOf(kind));
}

// The project items, which look their text up in the project (none is
// open in the fuzz runs).
inline bool IsProjectItem(Kind kind) { return kind == Kind::Map || kind == Kind::Layout; }

// The values made of coordinates or sizes (doubles that may be NaN, which
// equals nothing) and the extent, whose reader's messages come from the
// support object.
inline bool IsGeometry(Kind kind)
{
    return kind == Kind::Point || kind == Kind::Line || kind == Kind::Polygon || kind == Kind::Envelope ||
           kind == Kind::Extent || kind == Kind::CellSize;
}

// The unit values: a number with a unit code.
inline bool IsUnit(Kind kind)
{
    return kind == Kind::LinearUnit || kind == Kind::ArealUnit || kind == Kind::TimeUnit;
}

// The coordinate domain values: a part of a held spatial reference.
inline bool IsCoordinateDomain(Kind kind)
{
    return kind == Kind::XYDomain || kind == Kind::ZDomain || kind == Kind::MDomain;
}

// The values that hold a spatial reference.
inline bool IsSpatialReference(Kind kind)
{
    return kind == Kind::CoordinateSystem || kind == Kind::SpatialReference || IsCoordinateDomain(kind);
}

// A unit value holding a number that is not finite: its text does not
// carry it back, and not a number is equal to nothing (numbers compare
// exactly).
inline bool HoldsNonFiniteNumber(IGPValue* value)
{
    double number = 0;
    auto linear = QueryAs<IGPLinearUnit>(value);
    auto areal = QueryAs<IGPArealUnit>(value);
    auto time = QueryAs<IGPTimeUnit>(value);
    if (linear)
        linear->get_Value(&number);
    else if (areal)
        areal->get_Value(&number);
    else if (time)
        time->get_Value(&number);
    return !std::isfinite(number);
}

// Downloads off, whatever the registry held.
inline void SwitchDownloadsOff()
{
    HKEY key = nullptr;
    VALUE_FUZZ_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, Download::kSettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &key, nullptr) == ERROR_SUCCESS);
    const DWORD off = 0;
    RegSetValueExW(key, L"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
    RegCloseKey(key);
}

// The tokenizer and the number classes the readers and replacements create
// by class identifier, as platform classes for the whole run.
inline void InstallClasses()
{
    static const bool installed = [] {
        IClassFactory* factories[] = {new kavo::ClassFactory<kavo::GPParseString>(),
                                      new kavo::ClassFactory<kavo::GPMap>(),
                                      new kavo::ClassFactory<kavo::GPLayout>(),
                                      new kavo::ClassFactory<kavo::GPDouble>(),
                                      new kavo::ClassFactory<kavo::GPLinearUnit>(),
                                      new kavo::ClassFactory<kavo::GPArealUnit>(),
                                      new kavo::ClassFactory<kavo::GPTimeUnit>(),
                                      new kavo::ClassFactory<kavo::GPPoint>(),
                                      new kavo::ClassFactory<kavo::GPEnvelope>(),
                                      new kavo::ClassFactory<kavo::GPExtent>(),
                                      new kavo::ClassFactory<kavo::GPCoordinateSystem>(),
                                      new kavo::ClassFactory<kavo::GPRasterData>(),
                                      new kavo::ClassFactory<kavo::GPRasterDataLayer>(),
                                      new kavo::ClassFactory<kavo::GPRasterBuilder>()};
        const CLSID* ids[] = {&CLSID_GPParseString,       &CLSID_GPMap,            &CLSID_GPLayout,
                              &kavo::CLSID_GPDouble,   &kavo::CLSID_GPLinearUnit,
                              &kavo::CLSID_GPArealUnit,    &kavo::CLSID_GPTimeUnit, &kavo::CLSID_GPPoint,
                              &kavo::CLSID_GPEnvelope,     &kavo::CLSID_GPExtent,   &kavo::CLSID_GPCoordinateSystem,
                              &kavo::CLSID_GPRasterData, &kavo::CLSID_GPRasterDataLayer,
                              &kavo::CLSID_GPRasterBuilder};
        for (std::size_t i = 0; i < std::size(factories); ++i) {
            CoRegisterPlatformClass(*ids[i], factories[i]);
            factories[i]->Release();
        }
        // A stored line or polygon names its points by XML type.
        RegisterXmlType(L"GPPoint", kavo::CLSID_GPPoint);
        // The record set reads record-set files as its own class, makes its
        // in-memory table through the thread's utilities object, and
        // downloads nothing: downloads are switched off for the run.
        IClassFactory* recordSets[] = {new kavo::ClassFactory<kavo::GPRecordSet>(),
                                       new kavo::ClassFactory<kavo::GPFeatureRecordSetLayer>(),
                                       new kavo::ClassFactory<kavo::GPDataFile>(),
                                       new kavo::SingletonClassFactory<kavo::GPUtilities>()};
        const CLSID* recordSetIds[] = {&kavo::CLSID_GPRecordSet, &kavo::CLSID_GPFeatureRecordSetLayer,
                                       &kavo::CLSID_GPDataFile, &CLSID_GPUtilities};
        for (std::size_t i = 0; i < std::size(recordSets); ++i) {
            CoRegisterPlatformClass(*recordSetIds[i], recordSets[i]);
            recordSets[i]->Release();
        }
        SwitchDownloadsOff();
        return true;
    }();
    (void)installed;
}

// The graph values, and what a graph data table makes its cells with: the
// data type factory and the types of the chart's fields; installed when a
// graph kind is first made, so that the other targets run as before.
inline void InstallGraphClasses()
{
    static const bool installed = [] {
        struct GraphRow {
            const CLSID* clsid;
            IClassFactory* factory;
            const wchar_t* xmlType;
        };
        const GraphRow graphs[] = {
            {&CLSID_GPGraph, new kavo::ClassFactory<kavo::GPGraph>(), L"GPGraph"},
            {&CLSID_GPGraphType, new kavo::ClassFactory<kavo::GPGraphType>(), nullptr},
            {&CLSID_GPGraphDataTable, new kavo::ClassFactory<kavo::GPGraphDataTable>(), nullptr},
            {&CLSID_GPGraphDataTableType, new kavo::ClassFactory<kavo::GPGraphDataTableType>(), nullptr},
            {&CLSID_GPGraphDataTableTypeName, new kavo::ClassFactory<kavo::GPGraphDataTableTypeName>(),
             L"GPGraphDataTableTypeName"},
            {&kavo::CLSID_GPString, new kavo::ClassFactory<kavo::GPString>(), L"GPString"},
            {&kavo::CLSID_GPStringType, new kavo::ClassFactory<kavo::GPStringType>(), nullptr},
            {&kavo::CLSID_GPTableView, new kavo::ClassFactory<kavo::GPTableView>(), L"GPTableView"},
            {&kavo::CLSID_GPTableViewType, new kavo::ClassFactory<kavo::GPTableViewType>(), nullptr},
            {&CLSID_GPDataTypeFactory, new kavo::SingletonClassFactory<kavo::GPDataTypeFactory>(), nullptr},
        };
        for (const GraphRow& row : graphs) {
            CoRegisterPlatformClass(*row.clsid, row.factory);
            row.factory->Release();
            if (row.xmlType)
                RegisterXmlType(row.xmlType, *row.clsid);
        }
        return true;
    }();
    (void)installed;
}

// The worker values are their property sets; what they read is compared by
// the form they write again, since the objects a set holds need not
// compare equal to their copies.
inline bool IsWorker(Kind kind) { return kind == Kind::WorkerArguments || kind == Kind::WorkerResult; }

inline Kind KindFromByte(std::uint8_t byte) { return static_cast<Kind>(byte % kKindCount); }

inline const wchar_t* XmlTypeName(Kind kind)
{
    if (IsLayer(kind))
        return LayerKindOf(kind).value.name;
    // The hidden string writes itself as a string.
    constexpr const wchar_t* names[kPlainKindCount] = {
        L"GPBoolean",    L"GPString",    L"GPString",   L"GPDouble",           L"GPLong",
        L"GPLinearUnit", L"GPArealUnit", L"GPTimeUnit", L"GPCoordinateSystem", L"GPSpatialReference",
        L"GPDate",       L"GPVariant",   L"GPEncryptedString", L"GPDataFile",
        L"GPPoint",      L"GPLine",      L"GPPolygon",  L"GPEnvelope",         L"GPExtent",
        L"GPCellSizeXY", L"GPRouteMeasureEventProperties", L"GPDistributedWorkerArguments",
        L"GPDistributedWorkerResult", L"GPPairwiseWeightsTable",
        L"GPSQLExpression", L"GPCalculatorExpression", L"GPINFOExpression", L"GPRandomNumberGenerator",
        L"GPXYDomain", L"GPZDomain", L"GPMDomain", L"GPRecordSet", L"GPMap", L"GPLayout", L"GPRasterData",
        L"GPRasterDataLayer", L"GPRasterBuilder", L"GPFeatureRecordSetLayer", L"GPGraph", L"GPDataTableBase"};
    return names[static_cast<int>(kind)];
}

template <class T>
ComPtr<IGPValue> Make()
{
    auto* object = new T(nullptr);
    ComPtr<IGPValue> value = QueryAs<IGPValue>(object->NonDelegatingUnknown());
    object->Release();
    return value;
}

// A new, empty value of the kind.
inline ComPtr<IGPValue> NewValue(Kind kind)
{
    InstallClasses();
    if (IsLayer(kind))
        return layerfuzzing::NewLayer(LayerKindOf(kind));
    switch (kind) {
    case Kind::Boolean:
        return Make<kavo::GPBoolean>();
    case Kind::String:
        return Make<kavo::GPString>();
    case Kind::StringHidden:
        return Make<kavo::GPStringHidden>();
    case Kind::Double:
        return Make<kavo::GPDouble>();
    case Kind::Long:
        return Make<kavo::GPLong>();
    case Kind::Date:
        return Make<kavo::GPDate>();
    case Kind::Variant:
        return Make<kavo::GPVariant>();
    case Kind::EncryptedString:
        return Make<kavo::GPEncryptedString>();
    case Kind::DataFile:
        return Make<kavo::GPDataFile>();
    case Kind::LinearUnit:
        return Make<kavo::GPLinearUnit>();
    case Kind::ArealUnit:
        return Make<kavo::GPArealUnit>();
    case Kind::TimeUnit:
        return Make<kavo::GPTimeUnit>();
    case Kind::CoordinateSystem:
        return Make<kavo::GPCoordinateSystem>();
    case Kind::SpatialReference:
        return Make<kavo::GPSpatialReference>();
    case Kind::Point:
        return Make<kavo::GPPoint>();
    case Kind::Line:
        return Make<kavo::GPLine>();
    case Kind::Polygon:
        return Make<kavo::GPPolygon>();
    case Kind::Envelope:
        return Make<kavo::GPEnvelope>();
    case Kind::Extent:
        return Make<kavo::GPExtent>();
    case Kind::CellSize:
        return Make<kavo::GPCellSizeXY>();
    case Kind::RouteMeasureEventProperties:
        return Make<kavo::GPRouteMeasureEventProperties>();
    case Kind::WorkerArguments:
        return Make<kavo::GPDistributedWorkerArguments>();
    case Kind::WorkerResult:
        return Make<kavo::GPDistributedWorkerResult>();
    case Kind::PairwiseWeightsTable:
        return Make<kavo::GPPairwiseWeightsTable>();
    case Kind::SQLExpression:
        return Make<kavo::GPSQLExpression>();
    case Kind::CalculatorExpression:
        return Make<kavo::GPCalculatorExpression>();
    case Kind::INFOExpression:
        return Make<kavo::GPINFOExpression>();
    case Kind::RandomNumberGenerator:
        return Make<kavo::GPRandomNumberGenerator>();
    case Kind::XYDomain:
        return Make<kavo::GPXYDomain>();
    case Kind::ZDomain:
        return Make<kavo::GPZDomain>();
    case Kind::MDomain:
        return Make<kavo::GPMDomain>();
    case Kind::RecordSet:
        return Make<kavo::GPRecordSet>();
    case Kind::Map:
        return Make<kavo::GPMap>();
    case Kind::Layout:
        return Make<kavo::GPLayout>();
    case Kind::RasterData:
        return Make<kavo::GPRasterData>();
    case Kind::RasterDataLayer:
        return Make<kavo::GPRasterDataLayer>();
    case Kind::RasterBuilder:
        return Make<kavo::GPRasterBuilder>();
    case Kind::FeatureSet:
        return Make<kavo::GPFeatureRecordSetLayer>();
    case Kind::Graph:
        InstallGraphClasses();
        return Make<kavo::GPGraph>();
    case Kind::GraphDataTable:
        InstallGraphClasses();
        return Make<kavo::GPGraphDataTable>();
    }
    std::abort();
}

inline ComPtr<IRecordSetJSONConverter> RecordSetConverter()
{
    ComPtr<IRecordSetJSONConverter> converter;
    VALUE_FUZZ_CHECK(CoCreateInstance(CLSID_RecordSetJSONConverter, nullptr, CLSCTX_INPROC_SERVER,
                                      IRecordSetJSONConverter::iid, converter.put_void()) == S_OK);
    return converter;
}

// The records of a text of the records' JSON form, which must read.
inline ComPtr<IRecordSet> RecordsOfJson(const wchar_t* json)
{
    ComPtr<IRecordSet> records;
    VALUE_FUZZ_CHECK(RecordSetConverter()->ReadRecordSet(BString(json).get(), records.put()) == S_OK);
    return records;
}

// Record sets in the records' JSON form, for seeds: every field type the
// form reads and those it leaves out, with values, nulls, a member that
// names no field, an object-id field of another name, and no records.
inline constexpr const wchar_t* kSampleRecordSets[] = {
    LR"({"fields":[{"name":"OBJECTID","type":"OID"},{"name":"Name","type":"String","alias":"Full name","length":20},)"
    LR"({"name":"Count","type":"Integer"},{"name":"Small","type":"SmallInteger"},{"name":"Big","type":"BigInteger"}],)"
    LR"("records":[{"OBJECTID":1,"Name":"Ann","Count":7,"Small":-2,"Big":9007199254740993},)"
    LR"({"OBJECTID":2,"Name":"Bj\u00f6rn","Count":null,"Other":true}]})",
    LR"({"fields":[{"name":"Ratio","type":"Single"},{"name":"Size","type":"Double"},{"name":"When","type":"Date"},)"
    LR"({"name":"Day","type":"DateOnly"},{"name":"Time","type":"TimeOnly"},{"name":"Stamp","type":"TimestampOffset"}],)"
    LR"("records":[{"Ratio":0.5,"Size":-1.25e10,"When":45000.25,"Day":45000,"Time":0.75,"Stamp":45000.5},{}]})",
    LR"({"fields":[{"name":"Key","type":"GUID"},{"name":"Global","type":"GlobalID"},{"name":"Doc","type":"XML"},)"
    LR"({"name":"Shape","type":"Geometry"},{"name":"Bytes","type":"Blob"},{"name":"Image","type":"Raster"}],)"
    LR"("records":[{"Key":"{9A2E1D43-5B7C-4F10-8E6A-0C1B2D3E4F50}","Doc":"<a/>"}]})",
    LR"({"objectIdFieldName":"FID","fields":[{"name":"FID","type":"OID"},{"name":"Note","type":"String"}]})",
    LR"({"fields":[],"records":[]})",
    LR"j({"geometryType":3,"hasM":true,"spatialReference":"GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",)j"
    LR"j(SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",)j"
    LR"j("fields":[{"name":"OBJECTID","type":"OID"},{"name":"Shape","type":"Geometry"}],)j"
    LR"j("records":[{"OBJECTID":1,"geometry":"LINESTRING M (0 0 1,1 1 2)"},{"OBJECTID":2,"geometry":null},)j"
    LR"j({"OBJECTID":3,"geometry":"LINESTRING EMPTY"}]})j",
};

// A new value of the kind holding a fixed value, set through its own
// interface.
inline ComPtr<IGPValue> NewStartingValue(Kind kind)
{
    if (IsLayer(kind)) {
        InstallClasses();
        return layerfuzzing::NewStartingLayer(LayerKindOf(kind));
    }
    ComPtr<IGPValue> value = NewValue(kind);
    HRESULT hr = E_FAIL;
    switch (kind) {
    case Kind::Boolean:
        hr = QueryAs<IGPBoolean>(value.get())->put_Value(VARIANT_TRUE);
        break;
    case Kind::String:
    case Kind::StringHidden:
    case Kind::SQLExpression:
    case Kind::CalculatorExpression:
    case Kind::INFOExpression: {
        BString text(L"old text");
        hr = QueryAs<IGPString>(value.get())->put_Value(text.get());
        break;
    }
    case Kind::Double:
        hr = QueryAs<IGPDouble>(value.get())->put_Value(-1.5);
        break;
    case Kind::Long:
        hr = QueryAs<IGPLong>(value.get())->put_Int64Value(0x123456789LL);
        break;
    case Kind::Date:
        hr = QueryAs<IGPDate>(value.get())->put_Value(Variant::FromDate(45000.25).get());
        break;
    case Kind::Variant:
        hr = QueryAs<IGPVariant>(value.get())->put_Value(Variant::FromString(L"old text").get());
        break;
    case Kind::EncryptedString: {
        // Stored as it stands: no key is needed to hold an enciphered text.
        BString text(L"0002a1b2c3");
        hr = QueryAs<IGPEncryptedString>(value.get())->put_EncryptedValue(text.get());
        break;
    }
    case Kind::DataFile: {
        ComPtr<IWexData> data;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_WexData, data) == S_OK);
        BString name(L"old data");
        const BYTE bytes[] = {1, 2, 3};
        VALUE_FUZZ_CHECK(data->put_Name(name.get()) == S_OK && data->SetBytes(3, bytes) == S_OK);
        hr = QueryAs<IGPDataFile>(value.get())->putref_Data(data.get());
        break;
    }
    case Kind::LinearUnit:
    case Kind::ArealUnit:
    case Kind::TimeUnit: {
        // The three unit interfaces share their layout; each is asked for.
        BString text(L"2.5 Hectares");
        ComPtr<IGPMessage> message;
        if (kind != Kind::ArealUnit)
            text = BString(L"2.5 Days");
        hr = value->SetAsText(text.get(), message.put());
        if (kind == Kind::LinearUnit)
            hr = QueryAs<IGPLinearUnit>(value.get())->put_Value(2.5);
        break;
    }
    case Kind::CoordinateSystem:
    case Kind::SpatialReference: {
        ComPtr<ISpatialReferenceFactory> factory;
        ComPtr<ISpatialReference> sr;
        hr = OxCreateInstance(CLSID_SpatialReferenceFactory, factory);
        if (SUCCEEDED(hr))
            hr = factory->CreateFromCode(32633, sr.put());
        if (SUCCEEDED(hr))
            hr = QueryAs<IGPCoordinateSystem>(value.get())->putref_SpatialReference(sr.get());
        break;
    }
    case Kind::Point:
        hr = QueryAs<IGPPoint>(value.get())->PutCoords(1.5, -2);
        break;
    case Kind::Line:
    case Kind::Polygon: {
        // The two list interfaces share their layout.
        auto line = QueryAs<IGPLine>(value.get());
        auto polygon = QueryAs<IGPPolygon>(value.get());
        hr = line ? line->AddPointCoords(1, 2) : polygon->AddPointCoords(1, 2);
        break;
    }
    case Kind::Envelope:
        hr = QueryAs<IGPEnvelope>(value.get())->PutCoords(0, 0, 100, 50);
        break;
    case Kind::Extent:
        hr = QueryAs<IGPExtent>(value.get())->SetExtent(kavoGPExtentMaxOf, nullptr, nullptr);
        break;
    case Kind::CellSize:
        hr = QueryAs<IGPCellSizeXY>(value.get())->put_X(30);
        break;
    case Kind::RouteMeasureEventProperties: {
        ComPtr<IGPMessage> message;
        BString text(L"RID; Line; FM; TM");
        hr = value->SetAsText(text.get(), message.put());
        break;
    }
    case Kind::WorkerArguments: {
        auto arguments = QueryAs<IGPDistributedWorkerArguments>(value.get());
        BString name(L"old database");
        hr = SUCCEEDED(arguments->put_GridId1(3)) ? arguments->put_CouchDBName(name.get()) : E_FAIL;
        break;
    }
    case Kind::WorkerResult: {
        auto result = QueryAs<IGPDistributedWorkerResult>(value.get());
        ComPtr<IStream> stream;
        const BYTE bytes[] = {1, 2, 3};
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes, 3, stream.put()) == S_OK);
        hr = SUCCEEDED(result->put_GridId2(5)) ? result->put_Stream(stream.get()) : E_FAIL;
        break;
    }
    case Kind::XYDomain:
        hr = QueryAs<IGPXYDomain>(value.get())->SetXYDomain(0, 1000, 0, 2000);
        break;
    case Kind::ZDomain:
        hr = QueryAs<IGPZDomain>(value.get())->SetZDomain(-100, 5000);
        break;
    case Kind::MDomain:
        hr = QueryAs<IGPMDomain>(value.get())->SetMDomain(0, 10);
        break;
    case Kind::PairwiseWeightsTable: {
        ComPtr<IGPMessage> message;
        BString text(L"Variables A B 3; A C 5; B C 1/2; Weights A 0.5; B 0.3; C 0.2");
        hr = value->SetAsText(text.get(), message.put());
        break;
    }
    case Kind::RandomNumberGenerator:
        hr = QueryAs<IGPRandomNumberGenerator>(value.get())->SetSeed(42, 2);
        break;
    case Kind::Map: {
        auto map = QueryAs<IGPMap>(value.get());
        BString name(L"old map");
        BString path(L"CIMPATH=map/old.json");
        hr = SUCCEEDED(map->put_NameString(name.get())) && SUCCEEDED(map->put_Path(path.get())) &&
                     SUCCEEDED(map->put_CIMThreadID(2)) && SUCCEEDED(map->put_DefinitionCode(5)) &&
                     SUCCEEDED(map->put_ViewingMode(kavoCIMMapViewingModeSceneGlobal))
                 ? map->put_MapType(kavoCIMMapTypeScene)
                 : E_FAIL;
        break;
    }
    case Kind::Layout: {
        auto layout = QueryAs<IGPLayout>(value.get());
        BString name(L"old layout");
        BString path(L"CIMPATH=layout/old.json");
        hr = SUCCEEDED(layout->put_NameString(name.get())) && SUCCEEDED(layout->put_Path(path.get()))
                 ? layout->put_CIMThreadID(2)
                 : E_FAIL;
        break;
    }
    case Kind::RecordSet:
    case Kind::FeatureSet:
        hr = QueryAs<IGPRecordSet2>(value.get())
                 ->putref_RecordSet(RecordsOfJson(LR"({"fields":[{"name":"OBJECTID","type":"OID"},)"
                                                  LR"({"name":"Name","type":"String","length":20}],)"
                                                  LR"("records":[{"Name":"old"}]})")
                                        .get());
        break;
    case Kind::RasterData: {
        ComPtr<IGDSData> data;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_WexData, data) == S_OK);
        const BYTE bytes[] = {0x49, 0x49, 0x2A, 0};
        VALUE_FUZZ_CHECK(data->SetBytes(4, bytes) == S_OK);
        BString format(L"img");
        hr = QueryAs<IGPRasterData>(value.get())->putref_Data(data.get());
        if (SUCCEEDED(hr))
            hr = QueryAs<IGPRasterData>(value.get())->put_Format(format.get());
        break;
    }
    case Kind::RasterDataLayer: {
        ComPtr<IGDSData> data;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_WexData, data) == S_OK);
        const BYTE bytes[] = {0x49, 0x49, 0x2A, 0};
        VALUE_FUZZ_CHECK(data->SetBytes(4, bytes) == S_OK);
        ComPtr<ICIMLayerDefinition> definition;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_CIMLayerDefinition, definition) == S_OK);
        VALUE_FUZZ_CHECK(definition->put_Name(BString(L"old").get()) == S_OK);
        hr = QueryAs<IGPRasterData>(value.get())->putref_Data(data.get());
        if (SUCCEEDED(hr))
            hr = QueryAs<IGPLayerDescription>(value.get())->putref_LayerDescription(definition.get());
        break;
    }
    case Kind::RasterBuilder: {
        ComPtr<IGPMessage> message;
        hr = value->SetAsText(BString(L"GTiff").get(), message.put());
        break;
    }
    case Kind::Graph: {
        auto graph = QueryAs<IGPGraph>(value.get());
        hr = SUCCEEDED(graph->put_NameString(BString(L"old chart").get()))
                 ? graph->putref_DataTable(QueryAs<IGPGraphDataTable>(NewStartingValue(Kind::GraphDataTable).get()).get())
                 : E_FAIL;
        break;
    }
    case Kind::GraphDataTable: {
        // No data source opens in the runs: the series' data is a name.
        ComPtr<IGPMessage> message;
        hr = value->SetAsText(BString(L"series=line data=old.csv x=POP y=AREA label=old").get(), message.put());
        if (SUCCEEDED(hr))
            hr = QueryAs<IGPDataTable>(value.get())->SetValue(0, 0, NewStartingValue(Kind::String).get());
        break;
    }
    }
    VALUE_FUZZ_CHECK(hr == S_OK);
    return value;
}

// The statuses a value's XML reading may answer: success, an unreadable
// member, a text that is no XML, and memory; and the status of an object
// member's read that a reader passes on: a type name that names no class.
inline bool DocumentedXmlStatus(HRESULT hr)
{
    return hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_OUTOFMEMORY || hr == REGDB_E_CLASSNOTREG;
}

inline bool IsEmptyValue(IGPValue* value)
{
    VARIANT_BOOL empty = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(value->IsEmpty(&empty) == S_OK);
    return empty != VARIANT_FALSE;
}

// Same contents and the same emptiness.
inline bool SameValue(IGPValue* a, IGPValue* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal != VARIANT_FALSE && IsEmptyValue(a) == IsEmptyValue(b);
}

// False for a value that holds a not-a-number somewhere (a layer's extent or
// area of interest, a geometry's coordinates), as NaN equals nothing: such a
// value is not equal even to itself and its copies are compared by what
// they store.
inline bool EqualsItself(IGPValue* value) { return SameValue(value, value); }

// An infinity, which the double's text form writes as not-a-number.
inline bool IsInfiniteDouble(IGPValue* value)
{
    auto number = QueryAs<IGPDouble>(value);
    double read = 0.0;
    return number && number->get_Value(&read) == S_OK && std::isinf(read);
}

inline bool IsNaNDouble(IGPValue* value)
{
    auto number = QueryAs<IGPDouble>(value);
    double read = 0.0;
    return number && number->get_Value(&read) == S_OK && std::isnan(read);
}

// The text that reads the value back: the text form, or for the hidden
// string (whose text form is a mask) its escaped value.
inline BString ReadableText(Kind kind, IGPValue* value)
{
    BString text;
    if (kind == Kind::StringHidden)
        VALUE_FUZZ_CHECK(QueryAs<IGPString>(value)->get_Value(text.put()) == S_OK);
    else
        VALUE_FUZZ_CHECK(value->GetAsText(text.put()) == S_OK);
    return text;
}

// Whether a fresh value of the kind reads the value's text back to the
// same value without complaint. A date's text is to the second, so the
// date read back need only print the same text.
inline bool ReadsBack(Kind kind, IGPValue* value)
{
    const BString text = ReadableText(kind, value);
    ComPtr<IGPValue> again = NewValue(kind);
    ComPtr<IGPMessage> message;
    if (again->SetAsText(text.get(), message.put()) != S_OK)
        return false;
    LONG code = 0;
    if (message && (message->get_ErrorCode(&code) != S_OK || code != 0))
        return false;
    // A date's text is to the second, and a route's leaves out the
    // to-measure field that a point event keeps.
    if (kind == Kind::Date || kind == Kind::RouteMeasureEventProperties)
        return ReadableText(kind, again.get()).view() == text.view();
    if (SameValue(value, again.get()))
        return true;
    // An infinity reads back as not-a-number, as its text says.
    return kind == Kind::Double && IsInfiniteDouble(value) && IsNaNDouble(again.get());
}

// Texts that values of a kind read, for seeds beside the starting value.
struct SampleText {
    Kind kind;
    const wchar_t* text;
};
inline constexpr SampleText kSampleTexts[] = {
    {Kind::Boolean, L"false"},
    {Kind::String, L"two 'quoted' words"},
    {Kind::Double, L"-1.5e-300"},
    {Kind::Long, L"-2147483648"},
    {Kind::LinearUnit, L"12.5 Kilometers"},
    {Kind::ArealUnit, L"3 SquareMiles"},
    {Kind::TimeUnit, L"1.5 Hours"},
    {Kind::Date, L"12/31/1999 11:59:59 PM"},
    {Kind::Point, L"1.5 -2"},
    {Kind::Line, L"0 0;1 1;2 0"},
    {Kind::Polygon, L"0 0;0 1;1 1;0 0"},
    {Kind::Envelope, L"-10 -5 100 50"},
    {Kind::Extent, L"MINOF"},
    {Kind::Extent, L"0 0 10 20"},
    {Kind::CellSize, L"30 40"},
    {Kind::RouteMeasureEventProperties, L"RID; Point; MEAS"},
    {Kind::SQLExpression, L"\"NAME\" = 'x' AND \"COUNT\" > 2"},
    {Kind::CalculatorExpression, L"!SHAPE.AREA! * 2"},
    {Kind::RandomNumberGenerator, L"7 MERSENNE_TWISTER"},
    {Kind::XYDomain, L"-100 -200 1000 2000"},
    {Kind::ZDomain, L"0 10"},
    {Kind::PairwiseWeightsTable, L"Variables A B 2; Weights A 0.6; B 0.4"},
    {Kind::RasterBuilder, L"HFA"},
    {Kind::RasterBuilder, L"Raster Dataset"},
    {Kind::Graph, L"Population chart"},
    {Kind::GraphDataTable, L""},
};

// Values of the kind for seeds: a new one, the starting value, and those
// read from the kind's sample texts, where its reader takes them.
inline std::vector<ComPtr<IGPValue>> SampleValues(Kind kind)
{
    std::vector<ComPtr<IGPValue>> values{NewValue(kind), NewStartingValue(kind)};
    for (const SampleText& sample : kSampleTexts) {
        if (sample.kind != kind)
            continue;
        ComPtr<IGPValue> value = NewValue(kind);
        ComPtr<IGPMessage> message;
        LONG code = 0;
        if (value->SetAsText(BString(sample.text).get(), message.put()) == S_OK &&
            (!message || (message->get_ErrorCode(&code) == S_OK && code == 0)))
            values.push_back(std::move(value));
    }
    return values;
}

// The words of the values' stored and XML forms: their type names and the
// members their elements hold.
inline void AddXmlWords(fuzztarget::Seeds& seeds, fuzztarget::Text form)
{
    for (int kind = 0; kind < kKindCount; ++kind)
        seeds.Words(form, {XmlTypeName(static_cast<Kind>(kind))});
    seeds.Words(form, {L"xsi:type=\"typens:", L"<IsEmpty>", L"</IsEmpty>", L"<Value>", L"</Value>", L"true",
                       L"false", L"xsi:nil=\"true\"", L"&amp;", L"&#xD;", L"<![CDATA["});
}

// The class identifiers that the values' stored forms hold for the objects
// they nest.
inline void AddStoredWords(fuzztarget::Seeds& seeds)
{
    for (const CLSID& clsid : kSpatialReferenceClasses)
        seeds.Word(clsid);
    for (const CLSID& clsid : {kavo::CLSID_GPPoint, CLSID_WexData, CLSID_RecordSet, CLSID_QueryFilter, CLSID_Fields,
                               CLSID_Field, CLSID_PropertySet, CLSID_RasterBuilder, CLSID_CIMLayerDefinition,
                               CLSID_CIMDataConnection, CLSID_LegacyDrawingDescription, CLSID_LegacyDrawingPart,
                               CLSID_LegacyPartList, CLSID_LegacyTextHolder})
        seeds.Word(clsid);
}

// Bytes as wide text: pairs of bytes as UTF-16 code units, so that every
// character of the basic plane, separators and blanks come up.
inline std::wstring WideFromBytes(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    return text;
}

// Bytes as characters one for one, so that markup comes up often.
inline std::wstring CharactersFromBytes(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    return text;
}

// An element named elementName of the XML type typeName in the platform's
// type namespace, around the content as it stands.
inline std::wstring XmlElementAround(const wchar_t* elementName, const wchar_t* typeName, const std::wstring& content)
{
    std::wstring xml = L"<";
    xml += elementName;
    xml += L" xmlns:xsi=\"";
    xml += c_xml_ns_xsi;
    xml += L"\" xmlns:xs=\"";
    xml += c_xml_ns_xs;
    xml += L"\" xmlns:typens=\"";
    xml += c_xml_ns_kavo;
    xml += L"\" xsi:type=\"typens:";
    xml += typeName;
    xml += L"\">";
    xml += content;
    xml += L"</";
    xml += elementName;
    xml += L">";
    return xml;
}

// The state a pairwise weights table's last reading left ("ErrorState").
inline LONG PairwiseState(IGPValue* value)
{
    ComPtr<IPropertySet> properties;
    VALUE_FUZZ_CHECK(QueryAs<IGPPairwiseWeightsTable>(value)->GetErrorProperties(properties.put()) == S_OK);
    Variant state;
    VALUE_FUZZ_CHECK(properties->GetProperty(BString(L"ErrorState").get(), state.put()) == S_OK);
    VALUE_FUZZ_CHECK(state.get().vt == VT_I2);
    return state.get().iVal;
}

// Names read from the fuzzer's text must not lead to the files of the
// folder the run started in, nor to workspace settings: the readings run
// in a new, empty working folder of their own.
inline void EnterEmptyFolder()
{
    static char folder[] = "/tmp/veltraxis-fuzz-XXXXXX";
    static const bool entered = [] {
        VALUE_FUZZ_CHECK(::mkdtemp(folder) != nullptr);
        VALUE_FUZZ_CHECK(::chdir(folder) == 0);
        // The folder goes when the run ends, as empty as it was made.
        std::atexit([] { ::rmdir(folder); });
        return true;
    }();
    (void)entered;
}

} // namespace valuefuzzing
