// PSL text of the automata add-on: the printer whose texts are the atoms of
// automaton labels (and appear in dumps and generated modules), parsing a PSL
// text back into a tree, and the Boolean formula of an edge label.
#ifndef QORVY_ADDONS_SUGAR_SUGARPSL_H
#define QORVY_ADDONS_SUGAR_SUGARPSL_H

#include "addons/sugar/sugarAutomaton.h"

typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct Set_TAG *Set_t;
typedef struct ls_list ls_list;
typedef ls_list *lsList;

// The text of node (released by the caller with free), or none for none. A
// node code that no parser makes is reported and stops the program (status 4).
char *psl_node_sprint_expr(TamrixEnv_ptr env, node_ptr node);
// The symbol of a relational, arithmetic or set operator, blank-surrounded
// when spaced (released with free).
char *psl_sprint_op(StreamMgr_ptr streams, int op, bool spaced);
// Appends the text of an identifier to *text_ref (made with malloc).
void psl_node_sprint_id_recur(char **text_ref, node_ptr node);
// The keyword text of an extended next operator, ending with a blank.
const char *psl_sprint_next_op(StreamMgr_ptr streams, int op);
// The PSL tree of text, or none when it does not parse (the parser reports
// why). Must not run while another PSL parse is in progress.
node_ptr psl_get_formula_from_string(TamrixEnv_ptr env, const char *text);
// The core conjunction of the label's literals (shared nodes); none for an
// empty label or an atom text that does not parse.
node_ptr get_formula_from_label(TamrixEnv_ptr env, SugarCube label);
// The symbols formula depends on (no context).
Set_t extract_atoms(SymbTable_ptr symb_table, node_ptr formula);
// 1 when item is an element of list (identity), else 0.
int lsElementOf(lsList list, void *item);

#endif
