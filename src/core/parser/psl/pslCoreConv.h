// PSL properties converted into core LTL or CTL: replicators expanded,
// SEREs removed and the PSL temporal operators translated.
#ifndef QORVY_CORE_PARSER_PSL_PSLCORECONV_H
#define QORVY_CORE_PARSER_PSL_PSLCORECONV_H

#include "core/parser/psl/pslNode.h"

// All results are shared nodes; the input is never modified. Unsupported
// properties, repeated replicator identifiers and bad next counts or ranges
// are reported through the error manager.
node_ptr PslNode_convert_psl_to_core(TamrixEnv_ptr env, PslNode_ptr expr);
PslNode_ptr PslNode_remove_forall_replicators(TamrixEnv_ptr env, PslNode_ptr expr);
PslNode_ptr PslNode_pslltl2ltl(TamrixEnv_ptr env, PslNode_ptr expr, PslConvKind type);
PslNode_ptr PslNode_pslobe2ctl(TamrixEnv_ptr env, PslNode_ptr expr, PslConvKind type);
PslNode_ptr PslNode_convert_id(TamrixEnv_ptr env, PslNode_ptr id, PslConvKind type);

// The expansion of one replicated property joined by op (AND or OR).
PslNode_ptr psl_node_expand_replicator(TamrixEnv_ptr env, PslNode_ptr rep, PslNode_ptr wff,
                                       PslOp op);
PslNode_ptr psl_node_subst_id(TamrixEnv_ptr env, PslNode_ptr expr, PslNode_ptr id,
                              PslNode_ptr v, bool is_top_level);
PslNode_ptr psl_node_expand_next_event(TamrixEnv_ptr env, PslOp op, PslNode_ptr f,
                                       PslNode_ptr b, PslConvKind type);

#endif
