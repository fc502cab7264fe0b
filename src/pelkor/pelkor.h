/* The exported functions of the AIG verification library: a prover handle
 * that takes an AIGER record, options by name, a search-bound callback and
 * initial clauses, proves one property at a time and hands out witnesses,
 * statistics and the option help as arrays of the C allocator.
 *
 * C linkage and plain C types. Results: pelkor_prove gives 0 holds,
 * 1 violated, 2 undecided, -1 error; the other int functions 0 or -1.
 *
 * Witness: [loop step, only for a lasso] then each cube's AIGER literals
 * ended by 0, then a final 0.
 *   A trace step keeps the literals of variables up to the record's
 *   largest index and leaves the others (the library's own) out; a step
 *   with none written is the single literal 1 (the step fixes nothing).
 *   An invariant (the result was 0 or 2) is a list of clauses over the
 *   record's variables only: a clause that names a variable of the
 *   library's own (a liveness monitor flag or counter stage, a shadow
 *   latch) would lose its meaning when that literal is left out, so such
 *   an invariant is not given at all and pelkor_witness returns NULL, the
 *   answer for "no witness". Hence in an invariant the single literal 1 is
 *   always the empty clause (the invariant false, for a model without
 *   initial states), never a clause whose literals were left out.
 * Statistics: name, value, ..., NULL. Both, and the option help, are
 * released with pelkor_free. */
#ifndef QORVY_PELKOR_PELKOR_H
#define QORVY_PELKOR_PELKOR_H

#include <stdint.h>

#include "aiger/aiger.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pelkor_handle pelkor_handle;

typedef void (*pelkor_search_bound_fn)(int32_t bound, void *user);

pelkor_handle *pelkor_new(void);
int pelkor_init(pelkor_handle *h, aiger *record);
int pelkor_setopt(pelkor_handle *h, const char *name, const char *value);
/* Owned by the handle until its next pelkor_getopt or pelkor_delete. */
const char *pelkor_getopt(pelkor_handle *h, const char *name);
int pelkor_set_search_bound_callback(pelkor_handle *h, pelkor_search_bound_fn fn, void *user);
int pelkor_set_initial_clauses(pelkor_handle *h, const int32_t *list);
int pelkor_prove(pelkor_handle *h, uint32_t prop_index);
int32_t *pelkor_witness(pelkor_handle *h);
char **pelkor_stats(pelkor_handle *h);
char *pelkor_opthelp(pelkor_handle *h);
void pelkor_delete(pelkor_handle *h);
void pelkor_free(void *p);

#ifdef __cplusplus
}
#endif

#endif
