// LTL simplification for the SONF compilers: bottom-up rewriting to a
// fixpoint with pure eventualities/universalities and syntactic implication,
// X/F/G moved across each other and across connectives, Boolean constants
// folded, conjunctions of equalities folded, and the split of a formula into
// initial condition, invariant, transition constraint and the LTL rest.
#ifndef QORVY_ADDONS_SUGAR_SUGARLTL_H
#define QORVY_ADDONS_SUGAR_SUGARLTL_H

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;

// The simplified formula (every node hash-consed). The symbol table gives
// the environment and the types of variables.
node_ptr LTL_rewrite_SB00_EH00(SymbTable_ptr st, node_ptr f);
// Folds conjunctions of equalities until a pass changes nothing; PSL
// nodes are only traversed.
node_ptr LTL_simplify_and_equal(SymbTable_ptr st, node_ptr f);
// Splits f; the four slots must be null or hold a formula on entry.
void LTL_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr *rest, node_ptr *init,
                             node_ptr *invar, node_ptr *trans);
// Splits a non-temporal formula into its invariant and transition conjuncts.
void Prop_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr *invar, node_ptr *trans);

// Simplifying constructors; *changed is set when they simplified.
node_ptr LTL_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b, char *changed, bool check_contradiction);
node_ptr LTL_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b, char *changed);
node_ptr LTL_make_not(NodeMgr_ptr nm, node_ptr a, char *changed);
// The negation of f pushed to the atoms.
node_ptr LTL_dual(NodeMgr_ptr nm, node_ptr f);
bool LTL_pef(node_ptr f);
bool LTL_puf(node_ptr f);
// Whether the rules prove that a implies b (answers are cached).
bool LTL_syntactically_implies(NodeMgr_ptr nm, node_ptr a, node_ptr b);
bool LTL_treecmp(node_ptr a, node_ptr b);
// X turned into NEXT inside Boolean connectives.
node_ptr LTL_rename_X_to_next(NodeMgr_ptr nm, node_ptr f);
// Empties the implication cache (its keys die with the node manager).
void LTL_implication_cache_clear(void);
// Called by the package's init and quit: the cache is emptied and the
// environment that reports errors is set or forgotten.
void LTL_rewrite_package_init(TamrixEnv_ptr env);
void LTL_rewrite_package_quit(TamrixEnv_ptr env);

#endif
