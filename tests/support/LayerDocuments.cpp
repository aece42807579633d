/*
 * Assembles JSON texts around the path of a GeoPackage, without opening or writing any file. Each
 * function joins fixed pieces with Connection, which ties a layer or table to one of the datasets
 * "parcels", "solids" and "owners".
 */
#include "support/LayerDocuments.h"

#include "com/utf8.h"

namespace kavo::testing {

namespace {

// Gives one member without a comma or the enclosing brace, so the text before it must end in a
// comma and the text after it must close the object. For "a.gpkg" and "owners" it is
// "dataConnection": {"workspace": "a.gpkg", "dataset": "owners"}.
std::string Connection(const std::wstring& geoPackage, const char* dataset)
{
    return std::string(R"("dataConnection": {"workspace": ")") + Utf8FromWide(geoPackage) + R"(", "dataset": ")" +
           dataset + R"("})";
}

} // namespace

// The definitions form a flat list, and the tree comes from the "layers" lists that refer to them
// by uri. The two layers named "Roads" differ in uri and dataset, so a test can tell which one a
// lookup found.
std::string TransportDocumentText(const std::wstring& geoPackage)
{
    return std::string(R"({"layers": ["CIMPATH=doc/transport.json", "CIMPATH=doc/rivers.json"],
 "tables": ["CIMPATH=doc/owners.json"],
 "layerDefinitions": [
  {"uri": "CIMPATH=doc/transport.json", "name": "Transport", "kind": "group",
   "layers": ["CIMPATH=doc/roads.json", "CIMPATH=doc/lanes.json", "CIMPATH=doc/minor.json"]},
  {"uri": "CIMPATH=doc/roads.json", "name": "Roads", )") +
           Connection(geoPackage, "parcels") + R"(},
  {"uri": "CIMPATH=doc/lanes.json", "name": "Lanes", "kind": "group", "layers": ["CIMPATH=doc/roads2.json"]},
  {"uri": "CIMPATH=doc/roads2.json", "name": "Roads", )" +
           Connection(geoPackage, "solids") + R"(},
  {"uri": "CIMPATH=doc/minor.json", "name": "Minor", )" +
           Connection(geoPackage, "parcels") + R"(},
  {"uri": "CIMPATH=doc/rivers.json", "name": "Rivers", )" +
           Connection(geoPackage, "solids") + R"(}],
 "tableDefinitions": [{"uri": "CIMPATH=doc/owners.json", "name": "Owners", )" +
           Connection(geoPackage, "owners") + R"(}]})";
}

// When the reference is not held, the list still has an entry under another uri, so a lookup
// misses by its key and not because the list is empty.
std::string BinaryReferenceDocumentText(const std::wstring& geoPackage, bool held)
{
    return std::string(R"({"layers": ["CIMPATH=doc/minor.json"],
 "layerDefinitions": [{"uri": "CIMPATH=doc/minor.json", "name": "Minor", "binaryReference": "CIMPATH=renderer/minor.dat", )") +
           Connection(geoPackage, "parcels") + R"(}],
 "binaryReferences": [{"uri": ")" +
           (held ? "CIMPATH=renderer/minor.dat" : "CIMPATH=renderer/other.dat") +
           R"(", "data": "minor renderer"}]})";
}

std::string OlderLayerFileText(const std::wstring& geoPackage, bool table)
{
    if (table)
        return R"({"table": {"name": "Old Owners", )" + Connection(geoPackage, "owners") + "}}";
    return R"({"layer": {"name": "Old Group", "kind": "group", "layers": [{"name": "First", )" +
           Connection(geoPackage, "parcels") + R"(}, {"name": "Second", )" + Connection(geoPackage, "solids") +
           "}]}}";
}

// The tables share the dataset "owners" and differ only in name and selection. With twin the
// second map keeps its own path, so the path still tells the two maps apart.
std::string CityMembersProjectText(const std::wstring& geoPackage, bool twin)
{
    return std::string(R"({"maps": [{"name": "Main Map", "path": "CIMPATH=map/main.json",
  "layers": [{"name": "Parcels", "selection": [4], )") +
           Connection(geoPackage, "parcels") + R"(},
             {"name": "Group", "kind": "group", "layers": [{"name": "Solids", )" +
           Connection(geoPackage, "solids") + R"(}]}],
  "tables": [{"name": "Owners", "selection": [1, 2, 3], )" +
           Connection(geoPackage, "owners") + R"(},
             {"name": "Empty", "selection": [], )" +
           Connection(geoPackage, "owners") + R"(},
             {"name": "Unread", "selectionSetURI": "CIMPATH=selection/unread", )" +
           Connection(geoPackage, "owners") + R"(}]},
 {"name": ")" + (twin ? "Main Map" : "Second Map") +
           R"(", "path": "CIMPATH=map/second.json", "layers": [{"name": "Parcels", )" +
           Connection(geoPackage, "solids") + "}]}]}";
}

} // namespace kavo::testing
