// Identity-keyed assoc tables grown at one entry per bin on average, for
// large tables looked up far more often than filled: every step along a
// chain is a cache miss at random addresses, and the default tables grow
// only at five. Iteration order differs from a default table's, so use
// them where nothing depends on the order of a walk.
#ifndef CORE_UTILS_ASSOC_SHORT_CHAINS_H
#define CORE_UTILS_ASSOC_SHORT_CHAINS_H

#include "core/utils/assoc.h"

/* Released with free_assoc; stops the program like new_assoc when it
   cannot be created. */
hash_ptr new_assoc_short_chains(int initial_size);

#endif
