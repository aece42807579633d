// The kinds of the scalar, unit, geometry, expression and domain values: their
// class identifiers, value identities and type records.
#pragma once

#include "server/ClassIdentity.h"
#include "values/DataType.h"
#include "veltraxis/GeometryValueInterfaces.h"
#include "veltraxis/IGPDataFile.h"
#include "veltraxis/IGPDate.h"
#include "veltraxis/IGPEncryptedString.h"
#include "veltraxis/IGPExpression.h"
#include "veltraxis/IGPRandomNumberGenerator.h"
#include "veltraxis/SpatialReferenceInterfaces.h"
#include "veltraxis/UnitInterfaces.h"

namespace kavo {

// COM finds a class by this identifier, so a value must not change once clients or stored
// documents use it. Being inline, each constant is a single object across all source files, which
// lets the records below hold its address; being constexpr, it is parsed at compile time. The
// constants have to stand above the identities and kinds that point to them.
inline constexpr CLSID CLSID_GPBoolean = MakeGuid("{66E9D559-5E0E-45B4-ADA8-D7C207BA6B49}");
inline constexpr CLSID CLSID_GPBooleanType = MakeGuid("{2C90766B-5023-4672-853C-54D4A658AFFE}");
inline constexpr CLSID CLSID_GPDate = MakeGuid("{BED6F22B-AD8E-440E-8DD5-B416396B6FD4}");
inline constexpr CLSID CLSID_GPDateType = MakeGuid("{753BD649-CAEC-4594-A2A0-3D11070AB800}");
inline constexpr CLSID CLSID_GPLong = MakeGuid("{30ED7F47-12D9-4C9B-BE8B-7A0AE386E574}");
inline constexpr CLSID CLSID_GPLongType = MakeGuid("{B680A910-7C41-4F40-A6E7-14B921265D86}");
inline constexpr CLSID CLSID_GPDouble = MakeGuid("{374C4574-5D6E-4D77-9A67-5489C6BBE932}");
inline constexpr CLSID CLSID_GPDoubleType = MakeGuid("{2F418EF4-0FB4-40DB-9780-B5EE3926143E}");
// Also used outside this header's records: the replacement bodies in ValueFrame.cpp create this
// class whenever a value is replaced by text.
inline constexpr CLSID CLSID_GPString = MakeGuid("{6A348533-B667-4A05-ABB0-0024110D17F0}");
inline constexpr CLSID CLSID_GPStringType = MakeGuid("{33292DAC-A6C4-40E3-89FA-F20FC4EC6EB9}");
inline constexpr CLSID CLSID_GPStringHidden = MakeGuid("{94CFEB8F-482E-4896-B3FC-5A727ED5DF74}");
inline constexpr CLSID CLSID_GPStringHiddenType = MakeGuid("{714A5D46-D45A-4745-B9AF-C9112D3C68A3}");
inline constexpr CLSID CLSID_GPEncryptedString = MakeGuid("{B76CD4DB-843B-4723-B174-A0833095F866}");
inline constexpr CLSID CLSID_GPEncryptedStringType = MakeGuid("{73C211E5-05CE-4FE9-9E97-E3BE55EEC797}");
inline constexpr CLSID CLSID_GPEnvelope = MakeGuid("{01A9676B-E251-4A40-8544-5E5B65E2983C}");
inline constexpr CLSID CLSID_GPEnvelopeType = MakeGuid("{537CE430-2F16-4E6B-862E-72304F451499}");
inline constexpr CLSID CLSID_GPSpatialReference = MakeGuid("{503307EA-4131-456B-9B9A-15989534BE4D}");
inline constexpr CLSID CLSID_GPSpatialReferenceType = MakeGuid("{B58872AC-834D-443C-B05A-E4CBDEA4E3A1}");
inline constexpr CLSID CLSID_GPPoint = MakeGuid("{A1E93082-BABE-4D44-8CE3-4637748EDDDD}");
inline constexpr CLSID CLSID_GPPointType = MakeGuid("{43CF63E5-CED0-4921-90C4-64283BA1E87C}");
inline constexpr CLSID CLSID_GPLine = MakeGuid("{435F80E4-6DB2-476B-B977-B06BFF52F978}");
inline constexpr CLSID CLSID_GPLineType = MakeGuid("{A34980AC-1341-497D-81A7-D2595A342F28}");
inline constexpr CLSID CLSID_GPPolygon = MakeGuid("{EC1B8F0B-DF38-4444-BE03-0116E09537DF}");
inline constexpr CLSID CLSID_GPPolygonType = MakeGuid("{213E3C7F-1CC9-4988-8F3F-A28740D1C6FB}");
inline constexpr CLSID CLSID_GPTimeUnit = MakeGuid("{4F5249B5-5190-45BE-AB45-02EF3829AFA5}");
inline constexpr CLSID CLSID_GPTimeUnitType = MakeGuid("{133C7DB7-D7BE-4ECB-94B1-E152DF7235CF}");
inline constexpr CLSID CLSID_GPLinearUnit = MakeGuid("{842DE5C7-80FB-4C41-8621-69DEAD3CC024}");
inline constexpr CLSID CLSID_GPLinearUnitType = MakeGuid("{6FCFE362-9E99-487E-867D-BBE96365AF8F}");
inline constexpr CLSID CLSID_GPArealUnit = MakeGuid("{62C28A96-B84E-49F8-ACF5-0B1B5A87EF08}");
inline constexpr CLSID CLSID_GPArealUnitType = MakeGuid("{9D28E204-B2AE-4576-B06B-91938B49732E}");
inline constexpr CLSID CLSID_GPRandomNumberGenerator = MakeGuid("{A5C6674B-BCA6-46C8-8205-B5B958EEAEB9}");
inline constexpr CLSID CLSID_GPRandomNumberGeneratorType = MakeGuid("{9639CDBB-49CE-45F7-BFC4-62103D450810}");
// The only type identifier here without a value identifier beside it. The record kGPTypeKind fills
// the gap with GPString's identity, so a change to that identity reaches GPType as well.
inline constexpr CLSID CLSID_GPType = MakeGuid("{69AED191-0644-4985-AF1E-F4C4374C4C70}");
inline constexpr CLSID CLSID_GPSQLExpression = MakeGuid("{F966FB74-EA71-41C7-A848-8D26A71DB91A}");
inline constexpr CLSID CLSID_GPSQLExpressionType = MakeGuid("{BA73590F-5F77-47AF-AA9D-69A1489F5020}");
inline constexpr CLSID CLSID_GPCalculatorExpression = MakeGuid("{952C38A0-4CEF-488A-8C99-7D19B6F74F91}");
inline constexpr CLSID CLSID_GPCalculatorExpressionType = MakeGuid("{958E65E6-79DF-4AEF-A8E2-AB3ACEACAE9A}");
inline constexpr CLSID CLSID_GPINFOExpression = MakeGuid("{32A265A6-78D2-49A5-A65B-572973A7B6A0}");
inline constexpr CLSID CLSID_GPINFOExpressionType = MakeGuid("{B5F37D3B-59A9-45DD-8F9C-C3D8BD226D79}");
inline constexpr CLSID CLSID_GPExtent = MakeGuid("{754F9CDC-EE51-412A-97EA-E573077C559F}");
inline constexpr CLSID CLSID_GPExtentType = MakeGuid("{A523C978-BE34-4E9E-9439-71F483F4538F}");
inline constexpr CLSID CLSID_GPCoordinateSystem = MakeGuid("{B3E1D7ED-A8D6-44A7-A911-817C361B574C}");
inline constexpr CLSID CLSID_GPCoordinateSystemType = MakeGuid("{7C9BDD1E-EAEB-4468-BC61-5572F460DCBC}");
// The domain identifiers are grouped as three values followed by three types, not as alternating
// pairs, so take care to match X/Y, Z and M when editing.
inline constexpr CLSID CLSID_GPXYDomain = MakeGuid("{9776287B-3D47-4DB7-801C-D679D7AA6872}");
inline constexpr CLSID CLSID_GPZDomain = MakeGuid("{44F4FE86-8870-4375-A9C2-96AEBB9DE3BC}");
inline constexpr CLSID CLSID_GPMDomain = MakeGuid("{84259B9E-73C9-462A-BEB1-3BB3051E593A}");
inline constexpr CLSID CLSID_GPXYDomainType = MakeGuid("{2CE48D8A-83E0-47B4-A979-636C46DB9C4B}");
inline constexpr CLSID CLSID_GPZDomainType = MakeGuid("{24B10698-DFC8-491D-BE10-ABE71C05EE71}");
inline constexpr CLSID CLSID_GPMDomainType = MakeGuid("{F8319703-04D0-4FA7-809D-62367E7AA8DE}");
// The three control identifiers name the dialog controls of the domain types, not value classes.
// They sit in the same position of the domain type records where most other records spell out a
// GUID.
inline constexpr CLSID kXYDomainControl = MakeGuid("{CE4954E4-A51A-4AF0-8D18-E4CD9F9BD529}");
inline constexpr CLSID kZDomainControl = MakeGuid("{E533017C-F13A-494E-87A6-DDCCD923E7AF}");
inline constexpr CLSID kMDomainControl = MakeGuid("{A340595F-C4C7-4E88-ACF0-076091691A9F}");
inline constexpr CLSID CLSID_GPVariant = MakeGuid("{5B82FF5E-3115-40E4-BAC8-E62105CA2811}");
inline constexpr CLSID CLSID_GPVariantType = MakeGuid("{099DDB6D-34D8-476A-B97F-8D41EA6D8602}");
inline constexpr CLSID CLSID_GPCellSizeXY = MakeGuid("{4EB9896A-27B8-4CC2-A0C2-55E40D2E928C}");
inline constexpr CLSID CLSID_GPCellSizeXYType = MakeGuid("{63DC53EE-FE9F-44AA-9802-CD4B99380B5B}");
inline constexpr CLSID CLSID_GPDataFile = MakeGuid("{763035E4-E5C9-4AAF-A60C-65C38ADDB5EF}");
inline constexpr CLSID CLSID_GPDataFileType = MakeGuid("{226BEB3F-98F2-4240-A9CE-3ED7F81DF106}");

// An identity ties a value class to its name and to the class of its data type. Only three fields
// are named; the rest keep their defaults. It points to the type's CLSID and not to the type's
// kind record, so the identities can be defined first and the kinds can then point back to them
// without a circular definition.
inline constexpr ClassIdentity kGPBooleanIdentity{
    .clsid = &CLSID_GPBoolean, .name = L"GPBoolean", .dataTypeClass = &CLSID_GPBooleanType};
inline constexpr ClassIdentity kGPDateIdentity{
    .clsid = &CLSID_GPDate, .name = L"GPDate", .dataTypeClass = &CLSID_GPDateType};
inline constexpr ClassIdentity kGPLongIdentity{
    .clsid = &CLSID_GPLong, .name = L"GPLong", .dataTypeClass = &CLSID_GPLongType};
inline constexpr ClassIdentity kGPDoubleIdentity{
    .clsid = &CLSID_GPDouble, .name = L"GPDouble", .dataTypeClass = &CLSID_GPDoubleType};
// Two type records share this identity: the one of GPStringType and the one of GPType.
inline constexpr ClassIdentity kGPStringIdentity{
    .clsid = &CLSID_GPString, .name = L"GPString", .dataTypeClass = &CLSID_GPStringType};
// The hidden string is a class of its own with its own type, not a flag on GPString, so changes to
// GPString's identity do not carry over.
inline constexpr ClassIdentity kGPStringHiddenIdentity{
    .clsid = &CLSID_GPStringHidden, .name = L"GPStringHidden", .dataTypeClass = &CLSID_GPStringHiddenType};
inline constexpr ClassIdentity kGPEncryptedStringIdentity{
    .clsid = &CLSID_GPEncryptedString, .name = L"GPEncryptedString",
    .dataTypeClass = &CLSID_GPEncryptedStringType};
inline constexpr ClassIdentity kGPEnvelopeIdentity{
    .clsid = &CLSID_GPEnvelope, .name = L"GPEnvelope", .dataTypeClass = &CLSID_GPEnvelopeType};
// Spatial reference and coordinate system have separate identities and types, even though their
// type records name the same dialog control.
inline constexpr ClassIdentity kGPSpatialReferenceIdentity{
    .clsid = &CLSID_GPSpatialReference, .name = L"GPSpatialReference",
    .dataTypeClass = &CLSID_GPSpatialReferenceType};
inline constexpr ClassIdentity kGPPointIdentity{
    .clsid = &CLSID_GPPoint, .name = L"GPPoint", .dataTypeClass = &CLSID_GPPointType};
inline constexpr ClassIdentity kGPLineIdentity{
    .clsid = &CLSID_GPLine, .name = L"GPLine", .dataTypeClass = &CLSID_GPLineType};
inline constexpr ClassIdentity kGPPolygonIdentity{
    .clsid = &CLSID_GPPolygon, .name = L"GPPolygon", .dataTypeClass = &CLSID_GPPolygonType};
inline constexpr ClassIdentity kGPTimeUnitIdentity{
    .clsid = &CLSID_GPTimeUnit, .name = L"GPTimeUnit", .dataTypeClass = &CLSID_GPTimeUnitType};
inline constexpr ClassIdentity kGPLinearUnitIdentity{
    .clsid = &CLSID_GPLinearUnit, .name = L"GPLinearUnit", .dataTypeClass = &CLSID_GPLinearUnitType};
inline constexpr ClassIdentity kGPArealUnitIdentity{
    .clsid = &CLSID_GPArealUnit, .name = L"GPArealUnit", .dataTypeClass = &CLSID_GPArealUnitType};
inline constexpr ClassIdentity kGPRandomNumberGeneratorIdentity{
    .clsid = &CLSID_GPRandomNumberGenerator, .name = L"GPRandomNumberGenerator",
    .dataTypeClass = &CLSID_GPRandomNumberGeneratorType};
inline constexpr ClassIdentity kGPSQLExpressionIdentity{
    .clsid = &CLSID_GPSQLExpression, .name = L"GPSQLExpression", .dataTypeClass = &CLSID_GPSQLExpressionType};
inline constexpr ClassIdentity kGPCalculatorExpressionIdentity{
    .clsid = &CLSID_GPCalculatorExpression, .name = L"GPCalculatorExpression",
    .dataTypeClass = &CLSID_GPCalculatorExpressionType};
inline constexpr ClassIdentity kGPINFOExpressionIdentity{
    .clsid = &CLSID_GPINFOExpression, .name = L"GPINFOExpression", .dataTypeClass = &CLSID_GPINFOExpressionType};
inline constexpr ClassIdentity kGPExtentIdentity{
    .clsid = &CLSID_GPExtent, .name = L"GPExtent", .dataTypeClass = &CLSID_GPExtentType};
inline constexpr ClassIdentity kGPCoordinateSystemIdentity{
    .clsid = &CLSID_GPCoordinateSystem, .name = L"GPCoordinateSystem",
    .dataTypeClass = &CLSID_GPCoordinateSystemType};
// Each domain identity has to pair with the type of the same letter. All the CLSID pointers have
// one type, so a mix-up between X/Y, Z and M would compile without a warning.
inline constexpr ClassIdentity kGPXYDomainIdentity{
    .clsid = &CLSID_GPXYDomain, .name = L"GPXYDomain", .dataTypeClass = &CLSID_GPXYDomainType};
inline constexpr ClassIdentity kGPZDomainIdentity{
    .clsid = &CLSID_GPZDomain, .name = L"GPZDomain", .dataTypeClass = &CLSID_GPZDomainType};
inline constexpr ClassIdentity kGPMDomainIdentity{
    .clsid = &CLSID_GPMDomain, .name = L"GPMDomain", .dataTypeClass = &CLSID_GPMDomainType};
inline constexpr ClassIdentity kGPVariantIdentity{
    .clsid = &CLSID_GPVariant, .name = L"GPVariant", .dataTypeClass = &CLSID_GPVariantType};
inline constexpr ClassIdentity kGPCellSizeXYIdentity{
    .clsid = &CLSID_GPCellSizeXY, .name = L"GPCellSizeXY", .dataTypeClass = &CLSID_GPCellSizeXYType};
inline constexpr ClassIdentity kGPDataFileIdentity{
    .clsid = &CLSID_GPDataFile, .name = L"GPDataFile", .dataTypeClass = &CLSID_GPDataFileType};

// A kind record is filled by position. The inner braces describe the type class itself; then come
// the identity of its value, three numbers, the dialog control, the type's interface and the
// value's interface. The first of the three numbers repeats the last one in the inner braces, here
// 4504 twice, and that holds for every record below, so change both together.
inline constexpr DataTypeKind kGPBooleanTypeKind{
    {&CLSID_GPBooleanType, L"GPBooleanType", nullptr, nullptr, 4504},
    &kGPBooleanIdentity, 4504, 4503, 4502,
    MakeGuid("{330553DC-A5FD-11D5-A682-0008C711C8C1}"), IGPBooleanType::iid, IGPBoolean::iid};

// The control GUID differs from GPBoolean's only in the end of its first group, E4 against DC, so
// compare the whole first group when copying between these records.
inline constexpr DataTypeKind kGPDateTypeKind{
    {&CLSID_GPDateType, L"GPDateType", nullptr, nullptr, 4521},
    &kGPDateIdentity, 4521, 4520, 4519,
    MakeGuid("{330553E4-A5FD-11D5-A682-0008C711C8C1}"), IGPDateType::iid, IGPDate::iid};

// The three numbers are not in a fixed order across the records: 4665, 4664, 4666 here, but 4504,
// 4503, 4502 for the boolean. They cannot be derived from the first one and have to be entered
// individually.
inline constexpr DataTypeKind kGPLongTypeKind{
    {&CLSID_GPLongType, L"GPLongType", nullptr, nullptr, 4665},
    &kGPLongIdentity, 4665, 4664, 4666,
    MakeGuid("{330553E2-A5FD-11D5-A682-0008C711C8C1}"), IGPLongType::iid, IGPLong::iid};

// The last two entries are the type's interface followed by the value's. Both are plain interface
// identifiers, so swapping them compiles but would have the type checked against the wrong
// interface.
inline constexpr DataTypeKind kGPDoubleTypeKind{
    {&CLSID_GPDoubleType, L"GPDoubleType", nullptr, nullptr, 4617},
    &kGPDoubleIdentity, 4617, 4616, 4618,
    MakeGuid("{330553E0-A5FD-11D5-A682-0008C711C8C1}"), IGPDoubleType::iid, IGPDouble::iid};

// This control GUID appears again in the line, polygon, variant and data file records. It is
// written out each time, so replacing the control for all of them means editing five places.
inline constexpr DataTypeKind kGPStringTypeKind{
    {&CLSID_GPStringType, L"GPStringType", nullptr, nullptr, 4690},
    &kGPStringIdentity, 4690, 4689, 4691,
    MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPStringType::iid, IGPString::iid};

// Has a control GUID of its own and does not share the plain string's, so the two types can be
// given different dialogs.
inline constexpr DataTypeKind kGPStringHiddenTypeKind{
    {&CLSID_GPStringHiddenType, L"GPStringHiddenType", nullptr, nullptr, 4741},
    &kGPStringHiddenIdentity, 4741, 4740, 4742,
    MakeGuid("{9CFEE873-8C35-4BFF-B216-70B496DF3E01}"), IGPStringHiddenType::iid, IGPStringHidden::iid};

// Follows the string pattern, but with its own control and its own pair of interfaces; a GPString
// does not become acceptable here by sharing a control or an identity.
inline constexpr DataTypeKind kGPEncryptedStringTypeKind{
    {&CLSID_GPEncryptedStringType, L"GPEncryptedStringType", nullptr, nullptr, 4729},
    &kGPEncryptedStringIdentity, 4729, 4728, 4727,
    MakeGuid("{DC4D873E-0CC3-4AA9-A41F-034A79FFA255}"), IGPEncryptedStringType::iid, IGPEncryptedString::iid};

// Envelope and extent are distinct types with different controls and interfaces, so a change here
// does not affect the extent record.
inline constexpr DataTypeKind kGPEnvelopeTypeKind{
    {&CLSID_GPEnvelopeType, L"GPEnvelopeType", nullptr, nullptr, 4621},
    &kGPEnvelopeIdentity, 4621, 4620, 4622,
    MakeGuid("{EE08B436-6DAB-4EF6-AF17-FD192693C7FE}"), IGPEnvelopeType::iid, IGPEnvelope::iid};

// The control GUID is the same as in the coordinate system record; the interfaces are what keep
// the two types apart.
inline constexpr DataTypeKind kGPSpatialReferenceTypeKind{
    {&CLSID_GPSpatialReferenceType, L"GPSpatialReferenceType", nullptr, nullptr, 4684},
    &kGPSpatialReferenceIdentity, 4684, 4683, 4685,
    MakeGuid("{FE028F5B-0E2B-4892-91A3-DCAEB9FAA5B0}"), IGPSpatialReferenceType::iid, IGPSpatialReference::iid};

// The point has its own control, while line and polygon use the one of the string type.
inline constexpr DataTypeKind kGPPointTypeKind{
    {&CLSID_GPPointType, L"GPPointType", nullptr, nullptr, 4673},
    &kGPPointIdentity, 4673, 4672, 4671,
    MakeGuid("{6F61DB8B-0006-4565-9E09-116505745E50}"), IGPPointType::iid, IGPPoint::iid};

// Shares only the control with the string type; the identity and both interfaces are the line's
// own.
inline constexpr DataTypeKind kGPLineTypeKind{
    {&CLSID_GPLineType, L"GPLineType", nullptr, nullptr, 4656},
    &kGPLineIdentity, 4656, 4655, 4657,
    MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPLineType::iid, IGPLine::iid};

// Differs from the line record in everything but the control GUID, so a copy between the two needs
// each other entry replaced.
inline constexpr DataTypeKind kGPPolygonTypeKind{
    {&CLSID_GPPolygonType, L"GPPolygonType", nullptr, nullptr, 4677},
    &kGPPolygonIdentity, 4677, 4676, 4678,
    MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPPolygonType::iid, IGPPolygon::iid};

// The time unit type has no dialog control of its own.
inline constexpr DataTypeKind kGPTimeUnitTypeKind{
    {&CLSID_GPTimeUnitType, L"GPTimeUnitType", nullptr, nullptr, 4744},
    &kGPTimeUnitIdentity, 4744, 4743, 4745,
    GUID_NULL, IGPTimeUnitType::iid, IGPTimeUnit::iid};

// Unlike the time unit, the linear unit has a dialog control. Its numbers run 4662, 4663, 4660,
// with a gap, so the third cannot be worked out from its neighbours.
inline constexpr DataTypeKind kGPLinearUnitTypeKind{
    {&CLSID_GPLinearUnitType, L"GPLinearUnitType", nullptr, nullptr, 4662},
    &kGPLinearUnitIdentity, 4662, 4663, 4660,
    MakeGuid("{0625243D-AA23-4CD5-97ED-C1D6C2C18008}"), IGPLinearUnitType::iid, IGPLinearUnit::iid};

// The areal unit does not reuse the linear unit's control or interfaces; the two unit types are
// independent records.
inline constexpr DataTypeKind kGPArealUnitTypeKind{
    {&CLSID_GPArealUnitType, L"GPArealUnitType", nullptr, nullptr, 4787},
    &kGPArealUnitIdentity, 4787, 4786, 4785,
    MakeGuid("{5F82A2CE-870E-4DB3-9642-06F553DA494C}"), IGPArealUnitType::iid, IGPArealUnit::iid};

// Both the type and the value interface are specific to the generator, in contrast to the general
// ones in the GPType record that follows.
inline constexpr DataTypeKind kGPRandomNumberGeneratorTypeKind{
    {&CLSID_GPRandomNumberGeneratorType, L"GPRandomNumberGeneratorType", nullptr, nullptr, 4766},
    &kGPRandomNumberGeneratorIdentity, 4766, 4765, 4767,
    MakeGuid("{108DA0D3-A7A1-4EA1-8251-777C9629E022}"), IGPRandomNumberGeneratorType::iid, IGPRandomNumberGenerator::iid};

// Its name is its own class name; its kind and value interfaces are the
// general ones, which every data type and every value answer, so the base's
// validation accepts everything.
inline constexpr DataTypeKind kGPTypeKind{
    {&CLSID_GPType, L"GPType", nullptr, nullptr, 4647},
    &kGPStringIdentity, 4647, 4646, 4648,
    MakeGuid("{330553E6-A5FD-11D5-A682-0008C711C8C1}"), IGPDataType::iid, IGPValue::iid, L"GPType"};

// SQL, calculator and INFO expressions each have their own control, identity and interfaces, so
// one kind of expression is not described by the record of another.
inline constexpr DataTypeKind kGPSQLExpressionTypeKind{
    {&CLSID_GPSQLExpressionType, L"GPSQLExpressionType", nullptr, nullptr, 4687},
    &kGPSQLExpressionIdentity, 4687, 4686, 4688,
    MakeGuid("{A8C053CF-C114-418C-B9D5-449FB1482EF6}"), IGPSQLExpressionType::iid, IGPSQLExpression::iid};

// The numbers ascend here, 4104, 4105, 4106, where the SQL record has 4687, 4686, 4688; keep the
// positions when editing.
inline constexpr DataTypeKind kGPCalculatorExpressionTypeKind{
    {&CLSID_GPCalculatorExpressionType, L"GPCalculatorExpressionType", nullptr, nullptr, 4104},
    &kGPCalculatorExpressionIdentity, 4104, 4105, 4106,
    MakeGuid("{CD56692A-4968-45D0-9D88-45E4946AB3DD}"), IGPCalculatorExpressionType::iid, IGPCalculatorExpression::iid};

// The last of the three expression records. Its value interface is IGPINFOExpression, matching the
// identity it points to; the two have to be changed together.
inline constexpr DataTypeKind kGPINFOExpressionTypeKind{
    {&CLSID_GPINFOExpressionType, L"GPINFOExpressionType", nullptr, nullptr, 4650},
    &kGPINFOExpressionIdentity, 4650, 4649, 4651,
    MakeGuid("{C99DBEED-9502-4020-8AB7-58C37EF539E1}"), IGPINFOExpressionType::iid, IGPINFOExpression::iid};

// The help file is the literal "SpatialDataTypes".
inline constexpr DataTypeKind kGPExtentTypeKind{
    {&CLSID_GPExtentType, L"GPExtentType", nullptr, nullptr, 4708},
    &kGPExtentIdentity, 4708, 4707, 4709,
    MakeGuid("{AD1931E6-1861-43F6-BA1E-49F7A168AA02}"), IGPExtentType::iid, IGPExtent::iid};

// Names the spatial reference's control but its own identity and interfaces. Changing the control
// for both types means changing the GUID in both records.
inline constexpr DataTypeKind kGPCoordinateSystemTypeKind{
    {&CLSID_GPCoordinateSystemType, L"GPCoordinateSystemType", nullptr, nullptr, 4726},
    &kGPCoordinateSystemIdentity, 4726, 4725, 4727,
    MakeGuid("{FE028F5B-0E2B-4892-91A3-DCAEB9FAA5B0}"), IGPCoordinateSystemType::iid, IGPCoordinateSystem::iid};

// The control is the named constant defined with the class identifiers, so it is changed there and
// not in this record.
inline constexpr DataTypeKind kGPXYDomainTypeKind{
    {&CLSID_GPXYDomainType, L"GPXYDomainType", nullptr, nullptr, 4715},
    &kGPXYDomainIdentity, 4715, 4716, 4714,
    kXYDomainControl, IGPXYDomainType::iid, IGPXYDomain::iid};

// The X/Y, Z and M letters have to agree in all the entries: type class, name, identity, control
// and both interfaces. One wrong letter still compiles.
inline constexpr DataTypeKind kGPZDomainTypeKind{
    {&CLSID_GPZDomainType, L"GPZDomainType", nullptr, nullptr, 4718},
    &kGPZDomainIdentity, 4718, 4717, 4719,
    kZDomainControl, IGPZDomainType::iid, IGPZDomain::iid};

// Completes the domain types; each of the three has a separate control, unlike the line and
// polygon types, which share one.
inline constexpr DataTypeKind kGPMDomainTypeKind{
    {&CLSID_GPMDomainType, L"GPMDomainType", nullptr, nullptr, 4723},
    &kGPMDomainIdentity, 4723, 4722, 4724,
    kMDomainControl, IGPMDomainType::iid, IGPMDomain::iid};

// Shares the string type's control. Its value interface is IGPVariant, not the general IGPValue
// that GPType uses, so this type is narrower than GPType.
inline constexpr DataTypeKind kGPVariantTypeKind{
    {&CLSID_GPVariantType, L"GPVariantType", nullptr, nullptr, 4768},
    &kGPVariantIdentity, 4768, 4769, 4767,
    MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPVariantType::iid, IGPVariant::iid};

// The value identity and the value interface both refer to GPCellSizeXY; the numbers descend from
// 4103 to 4101.
inline constexpr DataTypeKind kGPCellSizeXYTypeKind{
    {&CLSID_GPCellSizeXYType, L"GPCellSizeXYType", nullptr, nullptr, 4103},
    &kGPCellSizeXYIdentity, 4103, 4102, 4101,
    MakeGuid("{9562A8FD-9EC9-40AD-9A53-E887E5D0FCD9}"), IGPCellSizeXYType::iid, IGPCellSizeXY::iid};

// The fifth record with the string type's control GUID. A new type's record goes after its CLSIDs
// and its value identity, because it takes the addresses of both.
inline constexpr DataTypeKind kGPDataFileTypeKind{
    {&CLSID_GPDataFileType, L"GPDataFileType", nullptr, nullptr, 4795},
    &kGPDataFileIdentity, 4795, 4795, 4794,
    MakeGuid("{DA8EA072-AD53-11D5-A685-0008C711C8C1}"), IGPDataFileType::iid, IGPDataFile::iid};

} // namespace kavo
