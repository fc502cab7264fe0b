// The flat hierarchy: sections, lists, the variable set, and the lazily
// computed per-variable assignments and constraints; merging two models,
// ordering the assigned variables by their dependencies, and the type and
// consistency checks of the whole model.
#include "core/compile/FlatHierarchy.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/node/node_containers.h"
#include "core/node/node_line.h"

// Holds one flattened model and answers what a variable is assigned and which conjuncts mention
// it. The init, invar and trans sections are the source of the constraints: the first lookup
// splits them into conjuncts and records each under the variables it mentions, and a change
// through the setters or adders of these three makes the next lookup compute again. Assignments
// are inserted directly into the same table of pairs, from which the dependency order of the
// variables is derived. Merging joins sections, lists and pairs of two models, and the checks read
// the sections. The symbol table is borrowed and leads to the environment with its managers.
struct FlatHierarchy_TAG {
  SymbTable_ptr symb_table;
  // True once the constraint halves of the pairs and the constant table have been filled from
  // init, invar and trans.
  bool constraints_computed;
  // Taken from the environment at creation; the pairs are allocated from it and given back to it.
  NodeMgr_ptr node_mgr;
  // In the sections and lists null stands for empty.
  node_ptr init;
  node_ptr invar;
  node_ptr trans;
  node_ptr input;
  // A list of pairs (process context . body), unlike init, invar and trans, which are single
  // expressions.
  node_ptr assign;
  node_ptr justice;
  node_ptr compassion;
  node_ptr spec;
  node_ptr ltlspec;
  node_ptr invarspec;
  node_ptr pslspec;
  node_ptr compute;
  node_ptr preds;
  node_ptr mirrors;
  node_ptr property_patterns;
  Set_t vars;
  hash_ptr var_expr_associations;  // key -> owned pair (assignment . constraints)
  hash_ptr constants_associations;  // section kind -> conjunction
  hash_ptr property_names;          // name -> 1
  // Counts the changes of the sections, the variables and the
  // associations, so that what is computed from them can tell it is stale.
  unsigned long changes;
};

namespace {

// The managers are looked up through the symbol table on each call, so the hierarchy keeps no
// pointer to them apart from the node manager.
TamrixEnv_ptr env_of(const FlatHierarchy_ptr self) { return SymbTable_get_environment(self->symb_table); }
ExprMgr_ptr exprs_of(const FlatHierarchy_ptr self)
{
  return EXPR_MGR(TamrixEnv_get_value(env_of(self), ENV_EXPR_MANAGER));
}
ErrorMgr_ptr errors_of(const FlatHierarchy_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER));
}
OptsHandler_ptr opts_of(const FlatHierarchy_ptr self)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}
Logger_ptr logger_of(const FlatHierarchy_ptr self)
{
  return LOGGER(TamrixEnv_get_value(env_of(self), ENV_LOGGER));
}

// The kind is an integer packed into a node pointer. It serves as a key to compare and must not be
// dereferenced.
node_ptr kind_key(int kind) { return NODE_FROM_INT(kind); }

// The pair of key, made empty at the first request.
node_ptr pair_of(FlatHierarchy_ptr self, node_ptr key)
{
  node_ptr pair = static_cast<node_ptr>(find_assoc(self->var_expr_associations, key));
  if (pair == nullptr) {
    // A cell of its own, made with cons and not with find_node, because setcar and setcdr change
    // it in place and free_pair releases it. A node shared through find_node must not be treated
    // like this.
    pair = NodeMgr_cons(self->node_mgr, nullptr, nullptr);
    insert_assoc(self->var_expr_associations, key, pair);
  }
  return pair;
}

// What the lazy computation adds does not count as a change of the model.
void add_constraint(FlatHierarchy_ptr self, node_ptr key, node_ptr e)
{
  node_ptr pair = pair_of(self, key);
  // The new conjunct goes to the right of the old ones: adding a, b and c in turn gives (a & b) &
  // c. The pair's assignment is left alone.
  setcdr(pair, cdr(pair) == nullptr ? e : NodeMgr_find_node(self->node_mgr, AND, cdr(pair), e));
}

// Callback for emptying the table: it frees the pair cell, not the expressions hanging from it,
// and ST_DELETE has the entry removed so that no key keeps a freed pair.
enum st_retval free_pair(void *key, void *value, void *arg)
{
  (void)key;
  NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), static_cast<node_ptr>(value));
  return ST_DELETE;
}

// The constraints computed are those of the current sections.
void ensure_constraints(FlatHierarchy_ptr self)
{
  // Reached from the lookups of constraints. The flag makes repeated lookups cheap, since the
  // sections are walked again only after one of them changed.
  if (self->constraints_computed) return;
  if (opt_verbose_level_gt(opts_of(self), 1))
    Logger_log(logger_of(self), "Triggering postponed calculation of vars constrains\n");
  FlatHierarchy_calculate_vars_constrains(self);
}

// Used for log messages; calc_section has ruled out other kinds before, so the default branch
// means TRANS.
const char *kind_name(int kind)
{
  switch (kind) {
    case INIT: return "INIT";
    case INVAR: return "INVAR";
    default: return "TRANS";
  }
}

// The conjuncts of a section, each with the symbols it mentions.
void calc_section(FlatHierarchy_ptr self, node_ptr section, int kind)
{
  // Tested before the kind, so an absent section is no error whatever kind is given.
  if (section == nullptr) return;
  if (kind != INIT && kind != INVAR && kind != TRANS) {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env_of(self), ENV_STREAM_MANAGER)),
                          "flat_hierarchy_calc_var_const_recur: Unknown expr type\n");
    ErrorMgr_tamrix_exit(errors_of(self), 1);
  }
  const bool verbose = opt_verbose_level_gt(opts_of(self), 1);
  ExprMgr_ptr exprs = exprs_of(self);
  // Sections are long conjunctions: split them with a stack, car first.
  std::vector<node_ptr> todo{section};
  while (!todo.empty()) {
    // For (a & b) & c the conjuncts come out as a, b, c: the right side is pushed first and so
    // waits below the left one. Conjunctions nested under other operators are not split.
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    if (node_get_type(e) == AND) {
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    // Puts the line of the conjunct in force while it is analysed, since the section as a whole
    // spans many source lines.
    NodeLineScope line(node_get_lineno(e));
    Set_t deps = Formula_GetDependencies(self->symb_table, e, nullptr);
    // A conjunct without symbols has no variable to be recorded under. True is dropped; anything
    // else, false included, goes to the constant table under its section kind, since it would
    // otherwise be lost to the lookups.
    if (Set_IsEmpty(deps)) {
      if (verbose) {
        Logger_log(logger_of(self), "Constant expression found in a %s statement in", kind_name(kind));
        ErrorMgr_start_parsing_err(errors_of(self));
        Logger_nlog(logger_of(self), MASTER_PRINTER(TamrixEnv_get_value(env_of(self), ENV_WFF_PRINTER)),
                    " The expression is \"%N\"", e);
      }
      if (ExprMgr_is_true(exprs, e)) {
        if (verbose) Logger_log(logger_of(self), " (Skipped)\n");
      }
      else {
        FlatHierarchy_add_constant_constrains(self, e, kind);
        if (verbose) Logger_log(logger_of(self), "\n");
      }
    }
    SET_FOREACH(deps, it)
    {
      node_ptr v = Set_GetMember(deps, it);
      // The key tells the section apart: a conjunct mentioning x and y goes to init(x) and init(y)
      // from INIT, to x and y from INVAR, and to next(x) and next(y) from TRANS. Lookups must
      // build their keys the same way.
      node_ptr key = v;
      if (kind == INIT) key = NodeMgr_find_node(self->node_mgr, SMALLINIT, v, nullptr);
      else if (kind == TRANS) key = NodeMgr_find_node(self->node_mgr, NEXT, v, nullptr);
      // The whole conjunct is recorded under each of its symbols, so one that mentions three
      // variables appears in three pairs.
      add_constraint(self, key, e);
    }
    Set_ReleaseSet(deps);
  }
}

// A deterministic order of the keys of the associations (the hash walks
// them in address order): by printed name.
std::vector<node_ptr> sorted_keys(const FlatHierarchy_ptr self)
{
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env_of(self), ENV_WFF_PRINTER));
  std::vector<std::pair<std::string, node_ptr>> keys;
  st_generator *gen = st_init_gen(self->var_expr_associations);
  void *key;
  void *value;
  while (st_gen(gen, &key, &value)) {
    char *text = sprint_node(printer, static_cast<node_ptr>(key));
    // The text is copied into the string, so it can be freed at once.
    keys.emplace_back(text != nullptr ? text : "", static_cast<node_ptr>(key));
    FREE(text);
  }
  st_free_gen(gen);
  // Keys that print alike are told apart by their node type.
  std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
    if (a.first != b.first) return a.first < b.first;
    return node_get_type(a.second) < node_get_type(b.second);
  });
  std::vector<node_ptr> out;
  out.reserve(keys.size());
  for (auto &k : keys) out.push_back(k.second);
  return out;
}

}  // namespace

/* Construction and release ------------------------------------------------ */

FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st)
{
  FlatHierarchy_ptr self = ALLOC(struct FlatHierarchy_TAG, 1);
  // Borrowed: destroy does not release the table, so it must outlive the hierarchy.
  self->symb_table = st;
  self->constraints_computed = false;
  self->node_mgr = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_NODE_MGR));
  self->init = self->invar = self->trans = self->input = self->assign = nullptr;
  self->justice = self->compassion = self->spec = self->ltlspec = self->invarspec = nullptr;
  self->pslspec = self->compute = self->preds = self->mirrors = self->property_patterns = nullptr;
  self->vars = Set_MakeEmpty();
  self->var_expr_associations = new_assoc();
  self->constants_associations = new_assoc();
  self->property_names = new_assoc();
  self->changes = 0;
  return self;
}

// The assignments, the variables and the property lists start out empty; the caller adds them
// afterwards.
FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable_ptr st, node_ptr init, node_ptr invar,
                                                    node_ptr trans, node_ptr input,
                                                    node_ptr justice, node_ptr compassion)
{
  FlatHierarchy_ptr self = FlatHierarchy_create(st);
  FlatHierarchy_set_init(self, init);
  FlatHierarchy_set_invar(self, invar);
  FlatHierarchy_set_trans(self, trans);
  FlatHierarchy_set_input(self, input);
  FlatHierarchy_set_justice(self, justice);
  FlatHierarchy_set_compassion(self, compassion);
  return self;
}

// The expressions are shared with the original, while the variable set and the three tables are
// separate, so adding to one hierarchy does not show in the other.
FlatHierarchy_ptr FlatHierarchy_copy(const FlatHierarchy_ptr self)
{
  FlatHierarchy_ptr c = FlatHierarchy_create(self->symb_table);
  // Carried over along with the pairs and constants below: if they were computed for the original,
  // the copy need not compute them again.
  c->constraints_computed = self->constraints_computed;
  c->init = self->init;
  c->invar = self->invar;
  c->trans = self->trans;
  c->input = self->input;
  c->assign = self->assign;
  c->justice = self->justice;
  c->compassion = self->compassion;
  c->spec = self->spec;
  c->ltlspec = self->ltlspec;
  c->invarspec = self->invarspec;
  c->pslspec = self->pslspec;
  c->compute = self->compute;
  c->preds = self->preds;
  c->mirrors = self->mirrors;
  c->property_patterns = self->property_patterns;
  c->vars = Set_Copy(self->vars);
  st_generator *gen = st_init_gen(self->var_expr_associations);
  void *key;
  void *value;
  while (st_gen(gen, &key, &value)) {
    node_ptr pair = static_cast<node_ptr>(value);
    // A fresh cell for each pair. Sharing the cell would let an assignment made in one hierarchy
    // appear in the other, and both destroys would free it.
    insert_assoc(c->var_expr_associations, key, NodeMgr_cons(c->node_mgr, car(pair), cdr(pair)));
  }
  st_free_gen(gen);
  free_assoc(c->property_names);
  c->property_names = copy_assoc(self->property_names);
  free_assoc(c->constants_associations);
  c->constants_associations = copy_assoc(self->constants_associations);
  return c;
}

void FlatHierarchy_destroy(FlatHierarchy_ptr self)
{
  Set_ReleaseSet(self->vars);
  // The pairs must go before the table that leads to them. The sections are not freed here, as
  // their nodes may be in use elsewhere, for instance in a copy.
  clear_assoc_and_free_entries_arg(self->var_expr_associations, free_pair, self->node_mgr);
  free_assoc(self->var_expr_associations);
  free_assoc(self->constants_associations);
  free_assoc(self->property_names);
  FREE(self);
}

/* Accessors --------------------------------------------------------------- */

SymbTable_ptr FlatHierarchy_get_symb_table(const FlatHierarchy_ptr self) { return self->symb_table; }
// This also changes the environment that env_of finds, but not the node manager taken at creation,
// so the new table must belong to an environment with the same node manager.
void FlatHierarchy_set_symb_table(const FlatHierarchy_ptr self, SymbTable_ptr st) { self->symb_table = st; }
TamrixEnv_ptr FlatHierarchy_get_environment(const FlatHierarchy_ptr self) { return env_of(self); }
// A reader that derives something from the model can keep this number and compare it later; a
// different number means its result may be stale.
unsigned long FlatHierarchy_get_changes(const FlatHierarchy_ptr self) { return self->changes; }

node_ptr FlatHierarchy_get_init(const FlatHierarchy_ptr self) { return self->init; }
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n)
{
  // Setting the same node again changes nothing, so the computed constraints and the change count
  // stay valid. Nodes are compared by address.
  if (n != self->init) {
    self->constraints_computed = false;
    ++self->changes;
  }
  self->init = n;
}
node_ptr FlatHierarchy_get_invar(const FlatHierarchy_ptr self) { return self->invar; }
void FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n)
{
  if (n != self->invar) {
    self->constraints_computed = false;
    ++self->changes;
  }
  self->invar = n;
}
node_ptr FlatHierarchy_get_trans(const FlatHierarchy_ptr self) { return self->trans; }
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n)
{
  if (n != self->trans) {
    self->constraints_computed = false;
    ++self->changes;
  }
  self->trans = n;
}
node_ptr FlatHierarchy_get_input(const FlatHierarchy_ptr self) { return self->input; }
void FlatHierarchy_set_input(FlatHierarchy_ptr self, node_ptr n)
{
  // The constraints are computed from init, invar and trans alone, so their flag stays as it is;
  // the change is counted even for an equal node.
  self->input = n;
  ++self->changes;
}
node_ptr FlatHierarchy_get_assign(const FlatHierarchy_ptr self) { return self->assign; }
void FlatHierarchy_set_assign(FlatHierarchy_ptr self, node_ptr n)
{
  self->assign = n;
  ++self->changes;
}
node_ptr FlatHierarchy_get_justice(const FlatHierarchy_ptr self) { return self->justice; }
void FlatHierarchy_set_justice(FlatHierarchy_ptr self, node_ptr n)
{
  self->justice = n;
  ++self->changes;
}
node_ptr FlatHierarchy_get_compassion(const FlatHierarchy_ptr self) { return self->compassion; }
void FlatHierarchy_set_compassion(FlatHierarchy_ptr self, node_ptr n)
{
  self->compassion = n;
  ++self->changes;
}
node_ptr FlatHierarchy_get_spec(const FlatHierarchy_ptr self) { return self->spec; }
// The property lists, predicates and mirrors are set without counting a change, so
// FlatHierarchy_get_changes does not tell of them.
void FlatHierarchy_set_spec(FlatHierarchy_ptr self, node_ptr n) { self->spec = n; }
node_ptr FlatHierarchy_get_ltlspec(const FlatHierarchy_ptr self) { return self->ltlspec; }
void FlatHierarchy_set_ltlspec(FlatHierarchy_ptr self, node_ptr n) { self->ltlspec = n; }
node_ptr FlatHierarchy_get_invarspec(const FlatHierarchy_ptr self) { return self->invarspec; }
void FlatHierarchy_set_invarspec(FlatHierarchy_ptr self, node_ptr n) { self->invarspec = n; }
node_ptr FlatHierarchy_get_pslspec(const FlatHierarchy_ptr self) { return self->pslspec; }
void FlatHierarchy_set_pslspec(FlatHierarchy_ptr self, node_ptr n) { self->pslspec = n; }
node_ptr FlatHierarchy_get_compute(const FlatHierarchy_ptr self) { return self->compute; }
void FlatHierarchy_set_compute(FlatHierarchy_ptr self, node_ptr n) { self->compute = n; }
node_ptr FlatHierarchy_get_preds(const FlatHierarchy_ptr self) { return self->preds; }
void FlatHierarchy_set_pred(FlatHierarchy_ptr self, node_ptr n) { self->preds = n; }
node_ptr FlatHierarchy_get_mirrors(const FlatHierarchy_ptr self) { return self->mirrors; }
void FlatHierarchy_set_mirror(FlatHierarchy_ptr self, node_ptr n) { self->mirrors = n; }
node_ptr FlatHierarchy_get_property_patterns(const FlatHierarchy_ptr self) { return self->property_patterns; }
void FlatHierarchy_set_property_patterns(FlatHierarchy_ptr self, node_ptr n) { self->property_patterns = n; }
// The set held by the hierarchy itself, not a copy: the caller must not release it.
Set_t FlatHierarchy_get_vars(const FlatHierarchy_ptr self) { return self->vars; }
hash_ptr FlatHierarchy_get_var_expr_associations(const FlatHierarchy_ptr self)
{
  return self->var_expr_associations;
}
// The hierarchy takes the table over: destroy frees it together with its pairs, so each value must
// be a cons cell owned by this table alone.
void FlatHierarchy_set_var_expr_associations(FlatHierarchy_ptr self, hash_ptr h)
{
  self->var_expr_associations = h;
  ++self->changes;
}
hash_ptr FlatHierarchy_get_constants_associations(const FlatHierarchy_ptr self)
{
  return self->constants_associations;
}
void FlatHierarchy_set_constants_associations(FlatHierarchy_ptr self, hash_ptr h)
{
  self->constants_associations = h;
  ++self->changes;
}

/* Adding ------------------------------------------------------------------- */

namespace {

void add_to_section(FlatHierarchy_ptr self, node_ptr *section, node_ptr e)
{
  node_ptr res = ExprMgr_and_nil(exprs_of(self), *section, e);
  // Adding an expression that leaves the section the same node, such as nothing at all, marks
  // nothing as stale.
  if (res != *section) {
    self->constraints_computed = false;
    ++self->changes;
  }
  *section = res;
}

}  // namespace

void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr e) { add_to_section(self, &self->init, e); }
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr e) { add_to_section(self, &self->invar, e); }
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr e) { add_to_section(self, &self->trans, e); }

void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr p)
{
  // Added at the front, so the list holds the newest entry first.
  self->preds = NodeMgr_cons(self->node_mgr, p, self->preds);
}
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr m)
{
  self->mirrors = NodeMgr_cons(self->node_mgr, m, self->mirrors);
}
void FlatHierarchy_add_property_pattern(FlatHierarchy_ptr self, node_ptr p)
{
  self->property_patterns = NodeMgr_cons(self->node_mgr, p, self->property_patterns);
}
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr v)
{
  // The set functions may hand back a different set, so the result has to be stored.
  self->vars = Set_AddMember(self->vars, v);
  ++self->changes;
}
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr v)
{
  // Just the set changes; assignments and constraints recorded for the variable remain in the
  // table.
  self->vars = Set_RemoveMember(self->vars, v);
  ++self->changes;
}

// Returns false when the name is already taken, which lets the caller report a duplicate.
bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name)
{
  if (find_assoc(self->property_names, name) != nullptr) return false;
  // The value 1 is a mere marker, but it must not be null: find_assoc answers null for a missing
  // name, and a null value would look the same.
  insert_assoc(self->property_names, name, NODE_FROM_INT(1));
  return true;
}

/* Assignments and constraints ---------------------------------------------- */

node_ptr FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr key, node_ptr rhs)
{
  ++self->changes;
  node_ptr pair = pair_of(self, key);
  // Replaces an earlier assignment of the same key and keeps the constraints in the other half of
  // the pair.
  setcar(pair, rhs);
  return pair;
}

// The key is x, init(x) or next(x). Null means that there is no pair or that the pair holds
// constraints but no assignment. Unlike the constraint lookups, this never starts the lazy
// computation, since assignments do not come from the sections.
node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr key)
{
  if (key != nullptr) {
    const int t = node_get_type(key);
    // A single bit cannot be assigned, whether it is named directly or under init or next; asking
    // for one is reported as an error.
    if (t == BIT_SELECTION ||
        ((t == SMALLINIT || t == NEXT) && car(key) != nullptr && node_get_type(car(key)) == BIT_SELECTION))
      error_bit_selection_assignment_not_supported(env_of(self), key);
  }
  node_ptr pair = static_cast<node_ptr>(find_assoc(self->var_expr_associations, key));
  return pair != nullptr ? car(pair) : nullptr;
}

// The public way to add a constraint counts as a change of the model; the lazy computation calls
// add_constraint directly so that a mere lookup does not make derived results look stale.
void FlatHierarchy_add_constrains(FlatHierarchy_ptr self, node_ptr key, node_ptr e)
{
  ++self->changes;
  add_constraint(self, key, e);
}

void FlatHierarchy_add_constant_constrains(FlatHierarchy_ptr self, node_ptr e, int kind)
{
  // One conjunction is kept for each section kind: after constants a and b from INVAR, the entry
  // of INVAR is their conjunction.
  node_ptr old = static_cast<node_ptr>(find_assoc(self->constants_associations, kind_key(kind)));
  node_ptr res = old == nullptr ? e : ExprMgr_and(exprs_of(self), old, e);
  if (res != nullptr) insert_assoc(self->constants_associations, kind_key(kind), res);
}

node_ptr FlatHierarchy_lookup_constrains(FlatHierarchy_ptr self, node_ptr key)
{
  // May walk all three sections and so may fail on an expression in them, even though the caller
  // merely asks about one key.
  ensure_constraints(self);
  node_ptr pair = static_cast<node_ptr>(find_assoc(self->var_expr_associations, key));
  return pair != nullptr ? cdr(pair) : nullptr;
}

node_ptr FlatHierarchy_lookup_constant_constrains(FlatHierarchy_ptr self, int kind)
{
  // The constants are found in the same walk as the constraints, hence the same trigger.
  ensure_constraints(self);
  return static_cast<node_ptr>(find_assoc(self->constants_associations, kind_key(kind)));
}

void FlatHierarchy_calculate_vars_constrains(FlatHierarchy_ptr self)
{
  const bool verbose = opt_verbose_level_gt(opts_of(self), 1);
  if (verbose) Logger_log(logger_of(self), "FlatHierarchy: calculating vars constrains...\n");
  calc_section(self, self->init, INIT);
  calc_section(self, self->invar, INVAR);
  calc_section(self, self->trans, TRANS);
  // Set last: if an error leaves the walk early, the flag stays false and the partial result is
  // not taken for complete.
  self->constraints_computed = true;
  if (verbose) Logger_log(logger_of(self), "FlatHierarchy: vars constrains calculated\n");
}

void FlatHierarchy_clear_var_expr_associations(FlatHierarchy_ptr self)
{
  ++self->changes;
  // Frees the pairs and keeps the table itself, ready for new entries. Pairs handed out earlier by
  // FlatHierarchy_insert_assign are no longer valid.
  clear_assoc_and_free_entries_arg(self->var_expr_associations, free_pair, self->node_mgr);
}

void FlatHierarchy_clear_constants_associations(FlatHierarchy_ptr self)
{
  ++self->changes;
  // The values are expressions and not cells owned by the table, so the entries are dropped
  // without freeing anything behind them.
  clear_assoc(self->constants_associations);
}

/* Whole hierarchies --------------------------------------------------------- */

void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, const FlatHierarchy_ptr other)
{
  // The lazy computation of the other's constraints may fail (an undefined
  // name, a circular define): run it before the receiver changes at all.
  ensure_constraints(other);

  ExprMgr_ptr exprs = exprs_of(self);
  NodeMgr_ptr nodes = self->node_mgr;
  // The sections are written directly below, without the setters that would count the change.
  ++self->changes;
  self->init = ExprMgr_and_nil(exprs, self->init, other->init);
  self->invar = ExprMgr_and_nil(exprs, self->invar, other->invar);
  self->trans = ExprMgr_and_nil(exprs, self->trans, other->trans);
  self->input = ExprMgr_and_nil(exprs, self->input, other->input);

  // Assignments by process context, in the order the other lists them.
  std::vector<node_ptr> contexts;
  // Each context of the other model maps to one body here. If it lists a context twice, with
  // bodies a and b, the entry becomes their conjunction.
  std::unordered_map<node_ptr, node_ptr> by_context;
  for (node_ptr l = other->assign; l != nullptr; l = cdr(l)) {
    node_ptr ctx = car(car(l));
    node_ptr a = cdr(car(l));
    // An absent or true body would add nothing to the assignments.
    if (a == nullptr || ExprMgr_is_true(exprs, a)) continue;
    auto it = by_context.find(ctx);
    if (it == by_context.end()) {
      contexts.push_back(ctx);
      by_context.emplace(ctx, a);
    }
    else {
      it->second = ExprMgr_and_nil(exprs, it->second, a);
    }
  }
  // The receiver's pairs may be shared with copies of it: merged pairs are
  // new cells in a new list, the old cells stay as they are.
  node_ptr merged = nullptr;
  for (node_ptr l = self->assign; l != nullptr; l = cdr(l)) {
    node_ptr pair = car(l);
    auto it = by_context.find(car(pair));
    if (it != by_context.end() && it->second != nullptr) {
      // With (ctx . a) in the receiver and b from the other model, the new pair is (ctx . a & b).
      pair = NodeMgr_cons(nodes, car(pair), ExprMgr_and_nil(exprs, cdr(pair), it->second));
      // Marks the body as used, so a second pair of the receiver with the same context does not
      // receive it again.
      it->second = nullptr;
    }
    merged = NodeMgr_cons(nodes, pair, merged);
  }
  // The walk put each pair in front of the one before it; reversing restores the receiver's order.
  self->assign = reverse(merged);
  for (node_ptr ctx : contexts)
    self->assign = NodeMgr_cons(nodes, NodeMgr_cons(nodes, ctx, by_context[ctx]), self->assign);

  // Constant conjuncts belong to no variable, so the walk over the variables below would not carry
  // them over.
  const int kinds[] = {INIT, INVAR, TRANS};
  for (int kind : kinds)
    FlatHierarchy_add_constant_constrains(self, FlatHierarchy_lookup_constant_constrains(other, kind), kind);

  self->justice = append_ns(nodes, self->justice, other->justice);
  self->compassion = append_ns(nodes, self->compassion, other->compassion);
  self->spec = append_ns(nodes, self->spec, other->spec);
  self->ltlspec = append_ns(nodes, self->ltlspec, other->ltlspec);
  self->invarspec = append_ns(nodes, self->invarspec, other->invarspec);
  self->pslspec = append_ns(nodes, self->pslspec, other->pslspec);
  self->compute = append_ns(nodes, self->compute, other->compute);
  self->preds = append_ns(nodes, self->preds, other->preds);
  self->mirrors = append_ns(nodes, self->mirrors, other->mirrors);
  self->property_patterns = append_ns(nodes, self->property_patterns, other->property_patterns);

  self->vars = Set_Union(self->vars, other->vars);

  SET_FOREACH(other->vars, it)
  {
    node_ptr v = Set_GetMember(other->vars, it);
    // The three keys under which a variable can have a pair: its plain value, its initial value
    // and its next value.
    node_ptr keys[] = {v, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(nodes, NEXT, v, nullptr)};
    for (node_ptr key : keys) {
      node_ptr pair = static_cast<node_ptr>(find_assoc(other->var_expr_associations, key));
      if (pair == nullptr) continue;
      // For a key assigned in both models the other's assignment replaces the receiver's, whereas
      // constraints are joined. Empty halves are passed over so that they do not wipe out an
      // assignment.
      if (car(pair) != nullptr) FlatHierarchy_insert_assign(self, key, car(pair));
      if (cdr(pair) != nullptr) FlatHierarchy_add_constrains(self, key, cdr(pair));
    }
  }

  // A name known to both models is simply entered again; no clash is reported here, unlike in
  // FlatHierarchy_add_property_name.
  st_generator *gen = st_init_gen(other->property_names);
  void *name;
  void *value;
  while (st_gen(gen, &name, &value)) insert_assoc(self->property_names, name, value);
  st_free_gen(gen);
}

// Puts each symbol before those that depend on it, as far as there is no cycle: with x := y and y
// := z and no constraints, z comes before y and y before x. The caller owns the list and, if
// out_deps is given, the table and the sets in it.
NodeList_ptr FlatHierarchy_get_ordered_vars(const FlatHierarchy_ptr self, hash_ptr *out_deps)
{
  NodeMgr_ptr nodes = self->node_mgr;
  MasterNormalizer_ptr normalizer =
      MASTER_NORMALIZER(TamrixEnv_get_value(env_of(self), ENV_NODE_NORMALIZER));
  Set_t graph = Set_MakeEmpty();
  // A dependency equal to its key gets an entry without members.
  std::unordered_map<node_ptr, Set_t> edges;
  // The order in which nodes enter the graph decides the order among independent variables, so the
  // keys are taken sorted to get the same result on each run.
  for (node_ptr key : sorted_keys(self)) {
    node_ptr pair = static_cast<node_ptr>(find_assoc(self->var_expr_associations, key));
    // init(x) and x share one node in the graph; next(x) keeps its own.
    node_ptr k = node_get_type(key) == SMALLINIT ? car(key) : key;
    const bool plain = node_get_type(k) != NEXT;
    node_ptr next_k = plain ? NodeMgr_find_node(nodes, NEXT, k, nullptr) : nullptr;
    graph = Set_AddMember(graph, k);
    if (plain) graph = Set_AddMember(graph, next_k);
    // Assignment and constraints are normalized together, so a symbol counts as a dependency
    // whichever half mentions it.
    node_ptr whole = MasterNormalizer_normalize_node(normalizer, pair);
    Set_t d = Formula_GetDependenciesByType(self->symb_table, whole, nullptr, 15, true);
    SET_FOREACH(d, it)
    {
      node_ptr m = Set_GetMember(d, it);
      graph = Set_AddMember(graph, m);
      // The entry is made before the test for k itself, so a symbol that depends on nothing but
      // itself still shows up in the table given out.
      Set_t &dependants = edges[m];
      if (m == k) continue;
      // The edge runs from the symbol used to the one using it: x := y puts x into the set of y,
      // and next(x) with it.
      dependants = Set_AddMember(dependants, k);
      if (plain) dependants = Set_AddMember(dependants, next_k);
    }
    Set_ReleaseSet(d);
  }

  // Depth-first from every node in order; a node goes in front of the list
  // once everything depending on it is in: an explicit stack, since chains
  // of assignments are as long as the model makes them.
  NodeList_ptr result = NodeList_create();
  std::unordered_set<node_ptr> visited;
  // One level of the walk: a node and the next of its dependants still to be looked at.
  struct Frame {
    node_ptr node;
    Set_Iterator_t next;
  };
  std::vector<Frame> stack;
  SET_FOREACH(graph, root_it)
  {
    node_ptr root = Set_GetMember(graph, root_it);
    // Nodes are marked when pushed, not when finished. Each is therefore listed once, and a cycle
    // ends where it meets a node already on the stack.
    if (!visited.insert(root).second) continue;
    // A node that nothing depends on starts at the end iterator and is placed in the list at once.
    auto first_dependant = [&](node_ptr n) {
      auto e = edges.find(n);
      return e == edges.end() ? Set_GetFirstIter(nullptr) : Set_GetFirstIter(e->second);
    };
    stack.push_back(Frame{root, first_dependant(root)});
    while (!stack.empty()) {
      Frame &top = stack.back();
      if (Set_IsEndIter(top.next)) {
        // All its dependants are in the list by now, so putting the node in front places it before
        // them.
        NodeList_prepend(result, top.node);
        stack.pop_back();
        continue;
      }
      node_ptr d = Set_GetMember(edges[top.node], top.next);
      // Advance before the push below: push_back may move the frames, after which top no longer
      // refers to a valid one.
      top.next = Set_GetNextIter(top.next);
      if (visited.insert(d).second) stack.push_back(Frame{d, first_dependant(d)});
    }
  }
  Set_ReleaseSet(graph);

  // symbol -> set of the keys depending on it (NULL: none)
  hash_ptr deps = out_deps != nullptr ? new_assoc() : nullptr;
  for (auto &e : edges) {
    // The sets pass to the caller's table without being copied, so they are released here only
    // when no table was asked for.
    if (deps != nullptr) insert_assoc(deps, e.first, e.second);
    else Set_ReleaseSet(e.second);
  }
  if (out_deps != nullptr) *out_deps = deps;
  return result;
}

void FlatHierarchy_type_check(FlatHierarchy_ptr self)
{
  TypeChecker_ptr checker = SymbTable_get_type_checker(self->symb_table);
  bool ok = true;
  NodeList_ptr layers = SymbTable_get_layers(self->symb_table);
  // Stops at the first layer that fails, and the expressions are then not checked at all.
  for (ListIter_ptr it = NodeList_get_first_iter(layers); ok && !ListIter_is_end(it); it = ListIter_get_next(it))
    ok = TypeChecker_check_layer(checker, SYMB_LAYER(NodeList_get_elem_at(layers, it)));

  node_ptr bodies = nullptr;
  // The checker gets the bodies without their process contexts. Consing turns the order round, and
  // the reverse below restores it.
  for (node_ptr l = self->assign; l != nullptr; l = cdr(l)) bodies = NodeMgr_cons(self->node_mgr, cdr(car(l)), bodies);
  bodies = reverse(bodies);
  if (ok)
    ok = TypeChecker_check_constrains(checker, self->init, self->trans, self->invar, bodies, self->justice,
                                      self->compassion);
  // The list cells are temporary and are freed before the error is raised, so both outcomes
  // release them. The bodies themselves still belong to the assignments.
  free_list(self->node_mgr, bodies);
  // A single report for the whole model, whether a layer or an expression failed.
  if (!ok) ErrorMgr_error_type_system_violation(errors_of(self));
}

void FlatHierarchy_self_check(const FlatHierarchy_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  // The variables of expr must all be in the set of the hierarchy. section is what the message
  // prints, expr is what is measured: for a property these are the whole list and one formula.
  auto check = [&](node_ptr section, node_ptr expr) {
    Set_t d = Formula_GetDependencies(self->symb_table, expr, nullptr);
    const bool contained = Set_Contains(self->vars, d);
    if (!contained) {
      StreamMgr_nprint_error(streams, printer, "The dependency set of expr\n%N\n", section);
      Set_PrintSet(printer, StreamMgr_get_error_stream(streams), d, nullptr, nullptr);
      StreamMgr_print_error(streams, "is not cointained in the set of vars of the flat hierarchy");
      Set_PrintSet(printer, StreamMgr_get_error_stream(streams), self->vars, nullptr, nullptr);
      // This branch counts on the internal error not returning: the set is released here, and the
      // release after the branch belongs to the passing case.
      Set_ReleaseSet(d);
      ErrorMgr_internal_error(errors_of(self), "FlatHierachy failed self-check.");
    }
    Set_ReleaseSet(d);
  };
  // These four are expressions as a whole, so the text printed and the formula checked are the
  // same.
  for (node_ptr s : {self->init, self->invar, self->trans, self->input}) check(s, s);
  // Assignments are kept per process: their bodies are what depends on
  // variables (the contexts are instance names).
  for (node_ptr l = self->assign; l != nullptr; l = cdr(l)) check(self->assign, cdr(car(l)));
  check(self->justice, self->justice);
  check(self->compassion, self->compassion);
  // Properties are kept with their names: their formulas are checked.
  for (node_ptr list : {self->spec, self->ltlspec, self->invarspec, self->compute})
    for (node_ptr l = list; l != nullptr; l = cdr(l))
      if (car(l) != nullptr) check(list, car(car(l)));
}
