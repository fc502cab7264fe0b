// Fault-tree nodes: basic events and AND, PAND, OR and NULL gates with a
// chunked child list, canonical ordering, the XML and FaultTree+ writers,
// and tree probabilities from the Tridex task data.
#ifndef QORVY_ADDONS_SA_FT_FT_H
#define QORVY_ADDONS_SA_FT_FT_H

#include <string>

#include "core/dd/dd.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
struct TridexTaskInfo;

enum { FT_BASIC = 1, FT_AND = 2, FT_PAND = 3, FT_OR = 4, FT_NULL = 5 };

struct ft_list;
struct ft {
  TamrixEnv_ptr env = nullptr;
  std::string name;
  std::string description;
  std::string tamrix_node;
  std::string tamrix_value;
  int type = 0;
  double probability = -1.0;
  short page = 0;
  ft_list *children = nullptr;
};
typedef ft *ft_ptr;

// A chain of 20-node chunks; trees live until the process ends.
struct ft_list {
  ft_ptr nodes[20];
  int last = -1;
  ft_list *next = nullptr;
  // Read in the first chunk only: the element count, the last chunk, and the
  // chunk the latest access reached with its first position, so that
  // appending and walking a list in order take constant time per element.
  int size = 0;
  ft_list *tail = nullptr;
  ft_list *seen = nullptr;
  int seen_first = 0;
};

ft_ptr ft_init(TamrixEnv_ptr env);
// Releases every node and list made so far (package end).
void ft_release_all();
ft_ptr ft_make_leaf(TamrixEnv_ptr env, const char *name, const char *desc, const char *node, const char *value);
ft_ptr ft_make_and(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *children);
ft_ptr ft_make_or(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *children);
ft_ptr ft_make_pand(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *children);
ft_ptr ft_make_ng(TamrixEnv_ptr env, const char *name, const char *desc, ft_list *children);
ft_ptr ft_make_true_leaf(TamrixEnv_ptr env);
ft_ptr ft_make_false_leaf(TamrixEnv_ptr env);

const char *ft_type2string(int type);
bool ft_is_leaf(ft_ptr n);
bool ft_has_children(ft_ptr n);
void ft_add_child(ft_ptr n, ft_ptr child);

ft_list *ft_list_init();
void ft_list_cons(ft_ptr node, ft_list *list);
ft_ptr ft_list_get(ft_list *list, int i);
void ft_list_set_child(ft_list *list, int i, ft_ptr node);
int ft_list_get_size(ft_list *list);
bool ft_list_is_empty(ft_list *list);
int ft_list_find(ft_list *list, ft_ptr node);
int ft_list_concat(ft_list *src, ft_list *dst);

int ft_cmp(ft_ptr a, ft_ptr b);
void ft_order(ft_ptr tree);
bool ft_is_true_leaf(ft_ptr n);
bool ft_is_false_leaf(ft_ptr n);
bool ft_is_true(ft_ptr tree);
bool ft_is_false(ft_ptr tree);
ft_list *ft_get_leaves(ft_ptr tree);
ft_ptr ft_search_by_name(ft_ptr tree, const char *name);

// Writers. Each returns 0, or 1 after printing "Unable to open file" for a
// file that cannot be written.
int fault_tree2xml(TamrixEnv_ptr env, const std::string &prefix, ft_ptr tree);
// The OCAS form, written in OCAS mode: the same file and content.
int fault_tree2OCASxml(TamrixEnv_ptr env, const std::string &prefix, ft_ptr tree);
int fault_tree2FTPlus(TamrixEnv_ptr env, const TridexTaskInfo *task, const std::string &prefix, ft_ptr tree,
                      bool with_probabilities);
// Attribute text with tab, line ends, quote, "&", "<" and ">" as references.
std::string ft_xml_escape(const std::string &text);

// Probabilities. compute_ft_probability sets the nodes' probabilities (only
// the top's with top_only) and stores the tree's BDD in *out (the caller
// frees it). Returns the top probability, or -2.0 after a printed error.
// top, when given, is the function of the tree's top gate, known by its
// caller: the top's children are still evaluated, but not combined.
double compute_ft_probability(TamrixEnv_ptr env, const TridexTaskInfo *task, ft_ptr tree, bool top_only,
                              bool symbolic, bdd_ptr *out, bdd_ptr top = nullptr);
void Sa_print_ft_probability(TamrixEnv_ptr env, double probability);
double get_event_probability(TamrixEnv_ptr env, SymbTable_ptr st, const TridexTaskInfo *task, const char *var,
                             const char *value);
// Writes "<stem>.m" and "<stem>.py"; 0, or 1 after a printed error.
int dump_ft_bdd_symb_probability(TamrixEnv_ptr env, bdd_ptr f, const TridexTaskInfo *task, const std::string &stem);
// The FaultTree+ tables, ft.xml and, with a BDD, the symbolic files; 0, or
// 1 when any file could not be written.
int Sa_print_ft_other_formats(TamrixEnv_ptr env, const TridexTaskInfo *task, ft_ptr tree, bdd_ptr symbolic,
                              const std::string &prefix, bool probability);

#endif
