#pragma once
// NSPredicate: a query that a store builds and later answers. The stores define their own kinds;
// callers only hand them back.
#include "foundation/Ref.h"

class NSPredicate {
public:
    virtual ~NSPredicate() = default;
};
