// A property that came from a property pattern (DEFINE_PROPERTY): an
// ordinary property whose expression is the pattern compiled into LTL,
// printed as the pattern it was written as.
#ifndef QORVY_ADDONS_PATTERNS_PROPPATTERN_H
#define QORVY_ADDONS_PATTERNS_PROPPATTERN_H

#include "core/prop/Prop.h"

typedef struct PropPattern_TAG *PropPattern_ptr;
#define PROP_PATTERN(x) ((PropPattern_ptr)(x))

// A pattern property without a pattern; released with PropPattern_destroy
// (or Prop_destroy).
PropPattern_ptr PropPattern_create(TamrixEnv_ptr env);
// A pattern property holding the pattern (a pattern node, possibly inside a
// CONTEXT node); the pattern belongs to the node manager.
PropPattern_ptr PropPattern_create_partial(TamrixEnv_ptr env, node_ptr pattern);
void PropPattern_destroy(PropPattern_ptr self);
// The pattern node type (INITIALLY_HOLDS .. DELAY_EVENT), looking through a
// context; (unsigned)-1 without a pattern.
unsigned PropPattern_get_kind(const PropPattern_ptr self);
// The pattern as stored (with its context), or null.
node_ptr PropPattern_get_pattern(const PropPattern_ptr self);
// Compiles the pattern into the LTL expression of the property (in the
// pattern's context), which becomes an unchecked LTL property with index
// -1. An unknown kind, two delay events in ALWAYS_OCCURS_AFTER or a bound
// past the chain limit are reported through the error manager (no
// return). Returns 0.
int PropPattern_CompilePattern(PropPattern_ptr self);

// Longest chain of X steps one pattern bound may ask for.
#define PATTERN_MAX_CHAIN 100000

#endif
