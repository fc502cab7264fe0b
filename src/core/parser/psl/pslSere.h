// SERE rewriting: properties with SEREs and suffix implications turned into
// formulas built from propositions, next, until and eventually.
#ifndef QORVY_CORE_PARSER_PSL_PSLSERE_H
#define QORVY_CORE_PARSER_PSL_PSLSERE_H

#include "core/parser/psl/pslNode.h"

// The shared tree without SEREs. Unrolled repetitions and distributed
// disjunctions that would grow past a bound are reported as an error.
PslNode_ptr PslNode_remove_sere(TamrixEnv_ptr env, PslNode_ptr e);

// An upper estimate of the states an automaton of e has once its counted
// repetitions are unrolled: a count multiplies its operand's size (so
// nested counts multiply), other operators add their operands' sizes.
// Linear in the distinct nodes of e; saturates at infinity.
double psl_node_expansion_estimate(PslNode_ptr e);
// False, after an error naming `who` and e, when the estimate of e passes
// PSL_MAX_EXPANSION_STATES; the caller refuses e before unrolling anything.
bool psl_node_check_expansion(TamrixEnv_ptr env, PslNode_ptr e, const char *who);

PslNode_ptr psl_node_sere_remove_star_count(TamrixEnv_ptr env, PslNode_ptr e);
PslNode_ptr psl_node_sere_remove_star(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel,
                                      bool *modified);
PslNode_ptr psl_node_sere_remove_trailing_star(TamrixEnv_ptr env, PslNode_ptr e,
                                               bool *modified);
PslNode_ptr psl_node_sere_remove_plus(TamrixEnv_ptr env, PslNode_ptr e, bool toplevel);
PslNode_ptr psl_node_sere_remove_trailing_plus(TamrixEnv_ptr env, PslNode_ptr e);
PslNode_ptr psl_node_remove_suffix_implication(TamrixEnv_ptr env, PslNode_ptr e);
PslNode_ptr psl_node_sere_remove_ampersand(TamrixEnv_ptr env, PslNode_ptr e,
                                           bool *modified);
PslNode_ptr psl_node_sere_remove_2ampersand(TamrixEnv_ptr env, PslNode_ptr e,
                                            bool *modified);
PslNode_ptr psl_node_sere_remove_fusion(TamrixEnv_ptr env, PslNode_ptr e, bool *modified);
PslNode_ptr psl_node_sere_distrib_disj(TamrixEnv_ptr env, PslNode_ptr e, bool *modified);
PslNode_ptr psl_node_sere_remove_disj(TamrixEnv_ptr env, PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_fusion2ltl(TamrixEnv_ptr env, PslNode_ptr e,
                                            PslNode_ptr phi);
PslNode_ptr psl_node_insert_inside_holes(TamrixEnv_ptr env, PslNode_ptr e, PslNode_ptr to_be_inserted,
                                         bool *inserted);

PslNode_ptr psl_node_sere_get_leftmost(PslNode_ptr e);
PslNode_ptr psl_node_sere_get_rightmost(PslNode_ptr e);
bool psl_node_sere_is_concat_holes_free(PslNode_ptr e);
bool psl_node_sere_is_concat_fusion_holes_free(PslNode_ptr e);
bool psl_node_sere_is_concat_fusion(PslNode_ptr e);
bool psl_node_sere_is_disj(PslNode_ptr e);
bool psl_node_is_equal(PslNode_ptr e, PslNode_ptr f);

#endif
