// Layer documents, older layer files and projects whose data connections
// name the layers of a GeoPackage GDAL wrote (docmodel/LayerDocument.h).
#pragma once

#include <string>

namespace kavo::testing {

// A layer document whose top-level group "Transport" holds "Roads" (the
// GeoPackage's "parcels"), "Lanes" (a group holding another "Roads", the
// "solids") and "Minor", listed so that the subgroup comes between the two
// plain layers; beside it the layer "Rivers" and the table "Owners".
std::string TransportDocumentText(const std::wstring& geoPackage);
// A layer document of one layer "Minor" whose data source names a binary
// reference; held tells whether the document holds it.
std::string BinaryReferenceDocumentText(const std::wstring& geoPackage, bool held);
// An older layer file: the group "Old Group" with the layers "First" and
// "Second", or (table) the standalone table "Old Owners".
std::string OlderLayerFileText(const std::wstring& geoPackage, bool table);
// A project with the map "Main Map": the layer "Parcels" (one selected
// identifier), the group "Group" holding "Solids", the tables "Owners"
// (identifiers 1, 2 and 3 selected), "Empty" (an empty selection) and
// "Unread" (a selection reference whose identifiers cannot be read); and
// the map "Second Map" holding a layer "Parcels" too. With twin, the
// second map is named "Main Map" as well.
std::string CityMembersProjectText(const std::wstring& geoPackage, bool twin = false);

} // namespace kavo::testing
