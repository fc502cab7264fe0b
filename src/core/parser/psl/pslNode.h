// PSL formulas as expression nodes: access, shape tests and constructors,
// the operator correspondence between grammar tokens, PSL codes and core
// codes, and the fragment classification of PSL trees.
#ifndef QORVY_CORE_PARSER_PSL_PSLNODE_H
#define QORVY_CORE_PARSER_PSL_PSLNODE_H

#include <cstdint>

#include "core/node/node.h"

// Gives PSL formulas a vocabulary of their own on top of the plain expression nodes: PslNode_ptr
// is the same pointer type as node_ptr, so a tree passes between the two views without conversion.
// A user first asks a shape test what a node is and then calls the matching getters, most of which
// follow child pointers without checking types. The constructors build nodes through the node
// manager, which shares them, so they must not be modified afterwards; private cons cells are the
// exception and can be relinked and freed. Operator conversion and fragment classification work on
// the same trees.
typedef node_ptr PslNode_ptr;
typedef int16_t PslOp;

// Core codes appear only as a target: no kind converts from them back to PSL codes or to tokens.
typedef enum PslConvKind_TAG {
  PSL_CONV_TOKEN_TO_PSL = 0,
  PSL_CONV_TOKEN_TO_CORE = 1,
  PSL_CONV_PSL_TO_CORE = 2,
  PSL_CONV_PSL_TO_PSL = 3,
  PSL_CONV_PSL_TO_TOKEN = 4
} PslConvKind;

PslNode_ptr PslNode_convert_from_node_ptr(node_ptr expr);
node_ptr PslNode_convert_to_node_ptr(PslNode_ptr expr);

// Maps op between the vocabularies; an unknown operator is an internal
// error, a PSL code without core counterpart gives -1 (PSL_CONV_PSL_TO_CORE).
PslOp psl_conv_op(TamrixEnv_ptr env, PslConvKind kind, PslOp op);

// ---- Access ---------------------------------------------------------------
PslOp psl_node_get_op(PslNode_ptr n);
PslNode_ptr psl_node_get_left(PslNode_ptr n);
PslNode_ptr psl_node_get_right(PslNode_ptr n);
// Private nodes only (cells of psl_node_make_cons_new).
void psl_node_set_left(PslNode_ptr n, PslNode_ptr l);
void psl_node_set_right(PslNode_ptr n, PslNode_ptr r);
// Valid only for NUMBER nodes; word numbers have types of their own and fail psl_node_is_number.
int psl_node_number_get_value(PslNode_ptr e);
PslNode_ptr psl_node_range_get_low(PslNode_ptr e);
PslNode_ptr psl_node_range_get_high(PslNode_ptr e);
PslNode_ptr psl_node_get_case_cond(PslNode_ptr e);
PslNode_ptr psl_node_get_case_then(PslNode_ptr e);
PslNode_ptr psl_node_get_case_next(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_cond(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_then(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_else(PslNode_ptr e);
PslNode_ptr psl_node_cons_get_element(PslNode_ptr e);
PslNode_ptr psl_node_cons_get_next(PslNode_ptr e);
// Call the replicator getters only on a node accepted by psl_node_is_replicator; a replicated
// property first has to be taken apart with psl_node_repl_prop_get_replicator.
PslNode_ptr psl_node_get_replicator_id(PslNode_ptr r);
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr r);
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr r);
PslNode_ptr psl_node_repl_prop_get_replicator(PslNode_ptr e);
PslNode_ptr psl_node_repl_prop_get_property(PslNode_ptr e);
PslOp psl_node_get_replicator_join_op(PslNode_ptr r);
// Premise and consequence hang under an inner node on the left, which leaves the right child free
// to carry strong or weak.
PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr e);
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr e);
// Null if the node has no right child or if the part itself was given as null; the two cases look
// alike to the caller.
PslNode_ptr psl_node_extended_next_get_when(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr e);
PslOp psl_node_sere_repeated_get_op(PslNode_ptr e);
PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr e);
PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr e);
// Null when the star carries no count; reads the same child as psl_node_sere_repeated_get_count.
PslNode_ptr psl_node_sere_star_get_count(PslNode_ptr e);
PslNode_ptr psl_node_sere_star_get_starred(PslNode_ptr e);
// Needs the bare compound node. The tests for or, ampersand and 2ampersand look through braces but
// these getters do not, so unwrap a braced compound first.
PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_propositional_get_expr(PslNode_ptr e);
// Accepts the concatenation bare or in one pair of braces and returns null for null. Test the
// shape beforehand, as for any other node its own left child is returned.
PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_leftmost(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_rightmost(PslNode_ptr e);

// ---- Shape tests ------------------------------------------------------------
bool psl_node_is_true(PslNode_ptr e);
bool psl_node_is_false(PslNode_ptr e);
bool psl_node_is_number(PslNode_ptr e);
bool psl_node_is_cons(PslNode_ptr e);
bool psl_node_is_range(PslNode_ptr e);
bool psl_node_is_word_number(PslNode_ptr e);
// This test and those above it in the group read the type directly and need a non-null node; of
// those below, psl_node_is_extended_next, psl_node_is_repl_prop and psl_node_is_num_equal do too.
bool psl_node_is_id(PslNode_ptr e);
bool psl_node_is_leaf(PslNode_ptr e);
bool psl_node_is_boolean_type(PslNode_ptr e);
bool psl_node_is_infinite(PslNode_ptr e);
bool psl_node_is_sere(PslNode_ptr e);
bool psl_node_is_serebrackets(PslNode_ptr e);
bool psl_node_sere_is_repeated(PslNode_ptr e);
bool psl_node_is_sere_compound_binary(PslNode_ptr e);
bool psl_node_sere_is_concat(PslNode_ptr e);
bool psl_node_sere_is_fusion(PslNode_ptr e);
bool psl_node_sere_is_or(PslNode_ptr e);
bool psl_node_sere_is_ampersand(PslNode_ptr e);
bool psl_node_sere_is_2ampersand(PslNode_ptr e);
bool psl_node_sere_is_star(PslNode_ptr e);
bool psl_node_sere_is_plus(PslNode_ptr e);
bool psl_node_sere_is_stareq(PslNode_ptr e);
bool psl_node_sere_is_starminusgt(PslNode_ptr e);
bool psl_node_sere_is_star_count(PslNode_ptr e);
bool psl_node_sere_is_star_count_zero(PslNode_ptr e);
bool psl_node_sere_is_standalone_star(PslNode_ptr e);
bool psl_node_sere_is_standalone_plus(PslNode_ptr e);
bool psl_node_is_suffix_implication(PslNode_ptr e);
bool psl_node_is_suffix_implication_strong(PslNode_ptr e);
bool psl_node_is_suffix_implication_weak(PslNode_ptr e);
bool psl_node_is_extended_next(PslNode_ptr e);
bool psl_node_is_replicator(PslNode_ptr e);
bool psl_node_is_repl_prop(PslNode_ptr e);
bool psl_node_is_case(PslNode_ptr e);
bool psl_node_is_ite(PslNode_ptr e);
bool psl_node_is_num_equal(PslNode_ptr a, PslNode_ptr b);

// ---- Constructors (shared nodes unless said otherwise) ------------------------
PslNode_ptr psl_new_node(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr left,
                         PslNode_ptr right);
// Between begin and end, every node psl_new_node makes is measured, and one
// nested deeper than bound calls too_deep (which does not return) before
// anything walks it. The PSL grammar measures what it builds this way.
void psl_node_depth_tracking_begin(int bound, void (*too_deep)(int bound));
void psl_node_depth_tracking_end(void);
PslNode_ptr psl_node_make_true(NodeMgr_ptr nodemgr);
PslNode_ptr psl_node_make_false(NodeMgr_ptr nodemgr);
PslNode_ptr psl_node_make_number(NodeMgr_ptr nodemgr, int value);
// A shared cell whose links must stay as they are; lists meant to be reversed in place or freed
// use psl_node_make_cons_new.
PslNode_ptr psl_node_make_cons(NodeMgr_ptr nodemgr, PslNode_ptr elem,
                               PslNode_ptr next);
// A private cell, released by its user with NodeMgr_free_node.
PslNode_ptr psl_node_make_cons_new(NodeMgr_ptr nodemgr, PslNode_ptr elem,
                                   PslNode_ptr next);
PslNode_ptr psl_node_make_case(NodeMgr_ptr nodemgr, PslNode_ptr cond,
                               PslNode_ptr then, PslNode_ptr next);
PslNode_ptr psl_node_make_failure(TamrixEnv_ptr env, const char *msg,
                                  int kind);
// The COLON holding when and condition is built even if both are null.
PslNode_ptr psl_node_make_extended_next(NodeMgr_ptr nodemgr, PslOp op,
                                        PslNode_ptr expr, PslNode_ptr when,
                                        PslNode_ptr condition);
PslNode_ptr psl_node_make_sere_propositional(NodeMgr_ptr nodemgr,
                                             PslNode_ptr expr);
PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr nodemgr, PslNode_ptr seq1,
                                      PslNode_ptr seq2);
// For the compound tests to recognize the result, op has to be OR, AND or PSL_OP_MATCH_AND; it is
// stored on an inner node.
PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr nodemgr, PslNode_ptr seq1,
                                        PslOp op, PslNode_ptr seq2);
PslNode_ptr psl_node_make_sere_2ampersand(NodeMgr_ptr nodemgr,
                                          PslNode_ptr seq1, PslNode_ptr seq2);
// The star gets no count, and a null seq gives the standalone star.
PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr nodemgr, PslNode_ptr seq);
PslNode_ptr PslNode_new_context(NodeMgr_ptr nodemgr, PslNode_ptr ctx,
                                PslNode_ptr node);

// ---- Other operations ---------------------------------------------------------
// A new private list of the values a replicator ranges over.
PslNode_ptr psl_node_get_replicator_normalized_value_set(TamrixEnv_ptr env,
                                                         PslNode_ptr rep);
// Handles names and the numbers that index them. Two distinct nodes of one same type outside ATOM,
// NUMBER, DOT and ARRAY are an internal error, while nodes of different types are simply unequal.
bool psl_node_is_id_equal(PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_context_to_main_context(NodeMgr_ptr nodemgr,
                                             PslNode_ptr context);
// The argument must be a concatenation. For two elements the result is the second alone, which
// need not be a concatenation.
PslNode_ptr psl_node_sere_concat_cut_leftmost(NodeMgr_ptr nodemgr,
                                              PslNode_ptr e);
PslNode_ptr psl_node_cons_reverse(PslNode_ptr e);

// ---- Fragment classification ------------------------------------------------
bool PslNode_is_propositional(PslNode_ptr expr);
bool PslNode_is_trans_propositional(PslNode_ptr expr);
bool PslNode_propositional_contains_next(PslNode_ptr expr);
bool PslNode_is_ltl(PslNode_ptr expr);
bool PslNode_is_obe(PslNode_ptr expr);
bool PslNode_is_handled_psl(TamrixEnv_ptr env, PslNode_ptr expr);
bool psl_node_is_propositional(PslNode_ptr expr, bool next_allowed);
bool psl_node_sere_is_propositional(PslNode_ptr e);
bool psl_node_is_propstar(PslNode_ptr e);
bool psl_node_is_star_free(PslNode_ptr e);
bool psl_node_is_emptystar_free(PslNode_ptr e);
bool psl_node_is_unbound_star_free(TamrixEnv_ptr env, PslNode_ptr e);
bool psl_node_is_handled_sere(TamrixEnv_ptr env, PslNode_ptr e,
                              bool no_star);
bool psl_node_is_handled_star(TamrixEnv_ptr env, PslNode_ptr e,
                              bool no_star);

#endif
