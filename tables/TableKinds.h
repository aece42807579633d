// The kinds of the table, record set, feature set, report, graph and pairwise
// weights values: their class identifiers, value identities and type records.
#pragma once

#include "framework/DataTypeClassIds.h"
#include "server/ClassIdentity.h"
#include "tables/TableClasses.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "values/DataType.h"
#include "veltraxis/IGPFeatureRecordSet.h"
#include "veltraxis/IGPGraph.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/IGPPairwiseWeightsTable.h"
#include "veltraxis/IGPRecordSet.h"
#include "veltraxis/IGPReport.h"

namespace kavo {

// Describes the value classes of the tables, record sets, reports, graphs and lists in three
// layers, each built from the one before: class identifiers, then an identity for each value
// class, then a kind for each data type. A kind points to its value's identity, and the identity
// points to the identifiers of both the value and its data type, so one kind leads to the whole
// pair. The links are addresses of inline constexpr objects: these exist once in the program and
// need no start-up code, but an identifier or identity must be declared above the record that
// points to it.
inline constexpr CLSID CLSID_GPReport = MakeGuid("{6EA1215B-122D-4452-8769-7BC5714DC6E3}");
inline constexpr CLSID CLSID_GPReportType = MakeGuid("{6FA1B206-53DC-41D7-8343-710FC877E1B7}");
inline constexpr CLSID CLSID_GPRecordSet = MakeGuid("{38DB67C2-EBC1-461A-8729-011BB7DBAF0C}");
inline constexpr CLSID CLSID_GPRecordSetType = MakeGuid("{8E899C4E-B519-4ADD-AE4F-A16DF1E16075}");
// Only the value's identifier is declared here. That of GPFeatureRecordSetLayerType, used by the
// identity and the kind below, comes in through the includes, as do both identifiers of GPGraph
// and of GPGraphDataTable.
inline constexpr CLSID CLSID_GPFeatureRecordSetLayer = MakeGuid("{1CE6115F-A472-49A1-A228-88F601B3134E}");
inline constexpr CLSID CLSID_GPPairwiseWeightsTable = MakeGuid("{1B462D35-0A97-4C27-BB35-151FA032A9F0}");
inline constexpr CLSID CLSID_GPPairwiseWeightsTableType = MakeGuid("{BAF4DFFA-12DD-4BA2-90ED-29B6304A2629}");
inline constexpr CLSID CLSID_GPMultiValue = MakeGuid("{6A34BC94-06B2-481B-B104-6663C4A344EF}");
inline constexpr CLSID CLSID_GPMultiValueType = MakeGuid("{E798AAA9-F35B-48A1-8380-83165F8B1CB8}");
inline constexpr CLSID CLSID_GPValueTable = MakeGuid("{98A7A0CD-3282-44CD-90B7-4F39CDB85B84}");
inline constexpr CLSID CLSID_GPValueTableType = MakeGuid("{50E9D14F-745A-490A-BFE3-F79A19AA3E22}");
inline constexpr CLSID CLSID_GPSubtypeTable = MakeGuid("{3CAF50A4-F909-4289-8C3A-0128E94332A2}");
inline constexpr CLSID CLSID_GPSubtypeTableType = MakeGuid("{6E12CC7A-F218-457F-B913-307BDEAE23E0}");

// An identity runs from the value to its data type, so dataTypeClass must name the same class as
// the first entry of the matching kind below; nothing here makes the compiler check that. The name
// is a string of its own, equal to the identifier without its CLSID_ prefix, and does not follow
// when the constant is renamed.
inline constexpr ClassIdentity kGPReportIdentity{
    .clsid = &CLSID_GPReport, .name = L"GPReport", .dataTypeClass = &CLSID_GPReportType};
// Both identifiers come from TableClasses.h, because other folders create these two classes as
// well; a second definition here would clash with them.
inline constexpr ClassIdentity kGPTableViewIdentity{
    .clsid = &CLSID_GPTableView, .name = L"GPTableView", .dataTypeClass = &CLSID_GPTableViewType};
inline constexpr ClassIdentity kGPRecordSetIdentity{
    .clsid = &CLSID_GPRecordSet, .name = L"GPRecordSet", .dataTypeClass = &CLSID_GPRecordSetType};
inline constexpr ClassIdentity kGPFeatureRecordSetLayerIdentity{
    .clsid = &CLSID_GPFeatureRecordSetLayer, .name = L"GPFeatureRecordSetLayer",
    .dataTypeClass = &CLSID_GPFeatureRecordSetLayerType};
inline constexpr ClassIdentity kGPGraphDataTableIdentity{
    .clsid = &CLSID_GPGraphDataTable, .name = L"GPGraphDataTable", .dataTypeClass = &CLSID_GPGraphDataTableType};
inline constexpr ClassIdentity kGPGraphIdentity{
    .clsid = &CLSID_GPGraph, .name = L"GPGraph", .dataTypeClass = &CLSID_GPGraphType};
inline constexpr ClassIdentity kGPPairwiseWeightsTableIdentity{
    .clsid = &CLSID_GPPairwiseWeightsTable, .name = L"GPPairwiseWeightsTable",
    .dataTypeClass = &CLSID_GPPairwiseWeightsTableType};
inline constexpr ClassIdentity kGPMultiValueIdentity{
    .clsid = &CLSID_GPMultiValue, .name = L"GPMultiValue", .dataTypeClass = &CLSID_GPMultiValueType};
inline constexpr ClassIdentity kGPValueTableIdentity{
    .clsid = &CLSID_GPValueTable, .name = L"GPValueTable", .dataTypeClass = &CLSID_GPValueTableType};
inline constexpr ClassIdentity kGPSubtypeTableIdentity{
    .clsid = &CLSID_GPSubtypeTable, .name = L"GPSubtypeTable", .dataTypeClass = &CLSID_GPSubtypeTableType};

// The kinds are filled by position, so entries of the same type can be swapped without a compile
// error. The inner braces describe the data type's own class, and their last number is repeated as
// the first number after the identity, 4837 here; change both together. The interface identifiers
// end the record, the data type's before the value's.
inline constexpr DataTypeKind kGPReportTypeKind{
    {&CLSID_GPReportType, L"GPReportType", nullptr, nullptr, 4837},
    &kGPReportIdentity, 4837, 4836, 4838,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPReportType::iid, IGPReport::iid};

inline constexpr DataTypeKind kGPTableViewTypeKind{
    {&CLSID_GPTableViewType, L"GPTableViewType", nullptr, nullptr, 4693},
    &kGPTableViewIdentity, 4693, 4692, 4694,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPTableViewType::iid, IGPTableView::iid};

// The three numbers after the identity keep no fixed spacing: 4779, 4780, 4777 here against 4837,
// 4836, 4838 for the report. Those of a new kind cannot be worked out from its first one.
inline constexpr DataTypeKind kGPRecordSetTypeKind{
    {&CLSID_GPRecordSetType, L"GPRecordSetType", nullptr, nullptr, 4779},
    &kGPRecordSetIdentity, 4779, 4780, 4777,
    MakeGuid("{D6D9B0AB-9339-4895-B69C-00CD49ECC7AE}"), IGPRecordSetType::iid, IGPRecordSet::iid};

inline constexpr DataTypeKind kGPFeatureRecordSetLayerTypeKind{
    {&CLSID_GPFeatureRecordSetLayerType, L"GPFeatureRecordSetLayerType", nullptr, nullptr, 4788},
    &kGPFeatureRecordSetLayerIdentity, 4788, 4790, 4785,
    MakeGuid("{E8AA3206-F056-41DB-9D7C-3514BD1B8B51}"), IGPFeatureRecordSetLayerType::iid,
    IGPFeatureRecordSetLayer::iid};

inline constexpr DataTypeKind kGPGraphDataTableTypeKind{
    {&CLSID_GPGraphDataTableType, L"GPGraphDataTableType", nullptr, nullptr, 4630},
    &kGPGraphDataTableIdentity, 4630, 4631, 4632,
    MakeGuid("{38485B56-4975-4917-AA61-C5958129B0C5}"), IGPGraphDataTableType::iid, IGPGraphDataTable::iid};

// The identifier built in place here is also the one in the report, table view and subtype table
// kinds, so it cannot be used to tell a kind apart; the other six kinds have one of their own.
inline constexpr DataTypeKind kGPGraphTypeKind{
    {&CLSID_GPGraphType, L"GPGraphType", nullptr, nullptr, 4701},
    &kGPGraphIdentity, 4701, 4700, 4704,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPGraphType::iid, IGPGraph::iid};

// The data type: the display name 4873 (the factory's row shows 4874), the
// help file "SpatialDataTypes", a fixed value-table description of four
// text columns "Test-0" .. and the value-support XML of a tool dialog.
inline constexpr DataTypeKind kGPPairwiseWeightsTableTypeKind{
    {&CLSID_GPPairwiseWeightsTableType, L"GPPairwiseWeightsTableType", nullptr, nullptr, 4874},
    &kGPPairwiseWeightsTableIdentity, 4874, 4875, 4876,
    MakeGuid("{83779165-54A4-45C4-88B8-1383F11F43CE}"), IGPPairwiseWeightsTableType::iid, IGPPairwiseWeightsTable::iid};

inline constexpr DataTypeKind kGPMultiValueTypeKind{
    {&CLSID_GPMultiValueType, L"GPMultiValueType", nullptr, nullptr, 4669},
    &kGPMultiValueIdentity, 4669, 4668, 4667,
    MakeGuid("{1BD455F0-CB33-11D5-A698-0008C711C8C1}"), IGPMultiValueType::iid, IGPMultiValue::iid};

inline constexpr DataTypeKind kGPValueTableTypeKind{
    {&CLSID_GPValueTableType, L"GPValueTableType", nullptr, nullptr, 4699},
    &kGPValueTableIdentity, 4699, 4698, 4697,
    MakeGuid("{ECC50417-8F28-4829-89E2-E7026BEBFBB7}"), IGPValueTableType::iid, IGPValueTable::iid};

// Here the second number equals the first, and the third, 4694, is also the table view's third. A
// lookup from such a number back to a kind would therefore not be unique.
inline constexpr DataTypeKind kGPSubtypeTableTypeKind{
    {&CLSID_GPSubtypeTableType, L"GPSubtypeTableType", nullptr, nullptr, 4869},
    &kGPSubtypeTableIdentity, 4869, 4869, 4694,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPSubtypeTableType::iid, IGPSubtypeTable::iid};

} // namespace kavo
