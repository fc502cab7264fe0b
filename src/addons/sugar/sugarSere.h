// SERE rewriting into the normal form the SONF compilers and the SMT add-on
// read: counted repetitions unrolled, length-matching and non-length-matching
// conjunctions pushed onto Booleans, common first Booleans of disjunctions
// factored out; and the simplifying Boolean constructors of the SONF passes.
#ifndef QORVY_ADDONS_SUGAR_SUGARSERE_H
#define QORVY_ADDONS_SUGAR_SUGARSERE_H

// Equality through braces, the leftmost and rightmost braced Booleans and the
// compound tests are the PSL layer's (psl_node_is_equal, psl_node_sere_get_leftmost,
// psl_node_sere_get_rightmost, psl_node_sere_is_disj, psl_node_sere_is_ampersand).
#include "core/parser/psl/pslNode.h"
#include "core/parser/psl/pslSere.h"

// The fixpoint of the rewrite passes on sere (none for none); equal inputs
// give the same node. Needs the add-on's memo tables (SugarTamrix_Init).
node_ptr PSL_rewrite_sere(TamrixEnv_ptr env, node_ptr sere);
// One pass; sets *changed to 1 when a rule fired (callers clear it first).
node_ptr PSL_sere_rewrite_1(TamrixEnv_ptr env, node_ptr sere, int *changed);
// sere with every star of a positive count or a range unrolled (shared
// copies, so the size grows linearly with the count).
node_ptr psl_node_sere_remove_star_count(NodeMgr_ptr nm, node_ptr sere);

bool psl_sere_contain_empty(node_ptr sere);
// Whether sere matches no word at all, read from its form (a FALSE that every
// match must pass): true only when it cannot match; false may be either.
bool psl_sere_never_matches(node_ptr sere);
// The length of every word sere matches, -1 when not fixed.
int psl_sere_compute_length(TamrixEnv_ptr env, node_ptr sere);
node_ptr psl_node_sere_get_leftmost_prop_star(node_ptr sere);
int PSL_sere_rewrite_1_is_concat_fusion(node_ptr sere, int left_side);
int PSL_sere_rewrite_1_is_concat_fusion_prop_star(node_ptr sere, int left_side);
int PSL_sere_rewrite_1_is_concat_fusion_prop_plus(node_ptr sere, int left_side);
int PSL_sere_rewrite_1_get_op(node_ptr sere, node_ptr end, int left_side);
node_ptr psl_node_prune_date07(NodeMgr_ptr nm, node_ptr sere, node_ptr end, int left_side);

node_ptr Psl_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Psl_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Psl_make_not(NodeMgr_ptr nm, node_ptr a);
node_ptr Psl_make_imply(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Psl_make_imply_or_and(NodeMgr_ptr nm, int op, node_ptr a, node_ptr b);

#endif
