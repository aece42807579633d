/*
 * Installs one ScopedClass per row. The destructor revokes the XML names first; the member vector
 * then restores the earlier class objects.
 */
#include "support/ScopedClassList.h"

#include "elemfound/XmlSerialize.h"

#include <gtest/gtest.h>

namespace kavo::testing {

ScopedClassList::ScopedClassList(std::span<const ListedClass> classes) : classes_(classes)
{
    for (const ListedClass& row : classes_) {
        installed_.push_back(std::make_unique<ScopedClass>(*row.identity->clsid, row.makeFactory()));
        if (row.xml) {
            EXPECT_EQ(S_OK, RegisterXmlType(row.identity->name, *row.identity->clsid));
        }
    }
}

ScopedClassList::~ScopedClassList()
{
    // The rows are read again through the span, so the caller's array must outlive this object.
    for (const ListedClass& row : classes_)
        if (row.xml)
            RevokeXmlType(row.identity->name);
}

} // namespace kavo::testing
