// The library's classes that the benchmarks create, installed once as the
// platform's own classes so that creation by class identifier finds them
// without a registry.
#pragma once

namespace bench {

// The data type factory, the value classes and their data types.
void InstallLibraryClasses();

} // namespace bench
