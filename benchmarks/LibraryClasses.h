// The library's classes that the benchmarks create, installed once as the
// platform's own classes so that creation by class identifier finds them
// without a registry.
#pragma once

namespace bench {

// The data type factory, the value classes and their data types, the
// multivalue and the value table families.
void InstallLibraryClasses();

} // namespace bench
