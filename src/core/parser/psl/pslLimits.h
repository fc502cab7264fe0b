// Bounds on the size of what the PSL conversions unroll, so that a large
// count or range is reported instead of exhausting memory or the stack.
#ifndef QORVY_CORE_PARSER_PSL_PSLLIMITS_H
#define QORVY_CORE_PARSER_PSL_PSLLIMITS_H

// Most copies a count, a range or a replicator value set unrolls into.
#define PSL_MAX_UNROLL 4096
#define PSL_MAX_UNROLL_TEXT "4096"
// Most nodes the SERE rewriting of one property builds.
#define PSL_MAX_REWRITE_STEPS 250000L
// Most automaton states the estimate of psl_node_check_expansion lets the
// count-unrolling translators build for one property.
#define PSL_MAX_EXPANSION_STATES 1000000.0
#define PSL_MAX_EXPANSION_STATES_TEXT "1000000"

#endif
