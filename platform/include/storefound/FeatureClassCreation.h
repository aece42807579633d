// Creating a feature class with what the workspace's plain create leaves
// out: the feature dataset it goes in and the configuration keyword of its
// storage.
#pragma once

#include "com/unknown.h"

struct IFeatureClass;
struct IFields;
struct IWorkspace;

// As IFeatureWorkspace::CreateFeatureClass, inside the workspace's feature
// dataset of that name when one is given (only a file geodatabase holds
// them: E_INVALIDARG elsewhere, ERROR_FILE_NOT_FOUND as an HRESULT when it
// has none of that name), and stored with the configuration keyword when
// the workspace's GDAL driver offers it (a file geodatabase's "DEFAULTS",
// "MAX_FILE_SIZE_4GB", "MAX_FILE_SIZE_256TB", "TEXT_UTF16"). Any other
// keyword, and every keyword in the other kinds, is ignored: they keep no
// storage settings. E_INVALIDARG for a workspace of another core.
HRESULT CreateFeatureClassIn(IWorkspace* workspace, BSTR featureDataset, BSTR name, IFields* fields, BSTR keyword,
                             IFeatureClass** featureClass);
