#include "server/CoclassTable.h"

#include "domains/GPCodedValueDomain.h"
#include "framework/GPDataTypeFactory.h"
#include "server/ComEnum.h"
#include "server/EnumBSTR.h"
#include "server/GPBackgroundObject.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPParseString.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"

#include <new>

namespace kavo {
namespace {

// The library's creatable classes, in their fixed order: the order in which
// the class-object index is built, singletons are visited and classes are
// registered. A class's row goes at its place once the class exists:
//   1 GPDataTypeFactory (singleton)  2-11 name objects and graph types
//   12-67 scalar values and types, XY/Z/M domains, multi-value
//   68-170 tables, layers, maps, rasters, key-value lists
//   171-203 domains and choice lists   204-212 parameter, schemas, variable,
//   environment, background object, tokenizer   213 GPUtilities (singleton)
//   214-216 enumerators   217-233 extent, rasters, record sets, data file, test
//   234 TaskAnalyzer   235-236 toolbox analyzers   237-266 tool analyzers
//   (252-257 also client tool analyzers)   267-269 tiles, feature solutions
//   270 DEUtilities (singleton)   271-277 catalog path parsers
//   278 GPCIMRepository   279 GPStaticLibsWrapper (singleton)
//   280-283 distributed worker objects
//   284 GPKnowledgeGraphUtilities (singleton)   285-286 knowledge graph layer
constexpr CoclassDescription kLibraryClasses[] = {
    SingletonRow<GPDataTypeFactory>(CLSID_GPDataTypeFactory, L"GPDataTypeFactory",
                                    CATID_GPDataTypeFactories), // 1
    ClassRow<GPBoolean>(CLSID_GPBoolean, L"GPBoolean"), // 12
    ClassRow<GPBooleanType>(CLSID_GPBooleanType, L"GPBooleanType"),
    ClassRow<GPLong>(CLSID_GPLong, L"GPLong"),
    ClassRow<GPLongType>(CLSID_GPLongType, L"GPLongType"),
    ClassRow<GPDouble>(CLSID_GPDouble, L"GPDouble"),
    ClassRow<GPDoubleType>(CLSID_GPDoubleType, L"GPDoubleType"),
    ClassRow<GPString>(CLSID_GPString, L"GPString"),
    ClassRow<GPStringType>(CLSID_GPStringType, L"GPStringType"),
    ClassRow<GPStringHidden>(CLSID_GPStringHidden, L"GPStringHidden"), // 20
    ClassRow<GPStringHiddenType>(CLSID_GPStringHiddenType, L"GPStringHiddenType"),
    ClassRow<GPCodedValueDomain>(CLSID_GPCodedValueDomain, L"GPCodedValueDomain"), // 171
    ClassRow<GPCodedValueDomainProperty>(CLSID_GPCodedValueDomainProperty,
                                         L"GPCodedValueDomainProperty"),
    ClassRow<GPBackgroundObject>(CLSID_GPBackgroundObject, L"GPBackgroundObject"), // 211
    ClassRow<GPParseString>(CLSID_GPParseString, L"GPParseString"),
    ClassRow<ComEnumBSTR>(CLSID_EnumBSTR, L"EnumBSTR"), // 214
    ClassRow<EnumGPName>(CLSID_EnumGPName, L"EnumGPName"),
    ClassRow<EnumGPEnvironment>(CLSID_EnumGPEnvironment, L"EnumGPEnvironment"),
    // end row
    {},
};

} // namespace

std::span<const CoclassDescription> LibraryClassDescriptions() noexcept
{
    return std::span<const CoclassDescription>(kLibraryClasses).first(std::size(kLibraryClasses) - 1);
}

CoclassTable::CoclassTable(std::span<const CoclassDescription> rows)
    : rows_(new CoclassRow[rows.size() + 1]{})
{
    try {
        for (const CoclassDescription& row : rows) {
            rows_[count_] = {row.clsid,
                             row.name,
                             row.makeFactory(),
                             {row.categories[0], row.categories[1], row.categories[2],
                              row.categories[3], row.categories[4]},
                             row.singleton,
                             row.extendedErrors,
                             row.threadingModel,
                             row.categoryEntry};
            ++count_;
        }
    } catch (...) {
        ReleaseRows();
        throw;
    }
}

CoclassTable::~CoclassTable() { ReleaseRows(); }

void CoclassTable::ReleaseRows() noexcept
{
    while (count_ > 0) {
        CoclassRow& row = rows_[--count_];
        if (row.factory)
            row.factory->Release();
        row = CoclassRow{};
    }
}

} // namespace kavo
