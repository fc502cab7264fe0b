// The scalar machine of a flat model. Its sections hold the whole machine:
// the hierarchy's own constraints, the variable-free ones and, variable by
// variable, each variable's constraints and assignments; the same parts are
// kept per variable for callers that want them one variable at a time. A
// conjunct repeated within one section is kept once.
#include "core/fsm/sexp/SexpFsm.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm_private.h"
#include "core/node/node.h"
#include "core/node/node_line.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Builds a machine by passing its parts through one RepeatFilter: first each variable's triple,
// then the variable-free triple, then the hierarchy's own sections. sexp_fsm_init conjoins them,
// writes them back into its private hierarchy and, if the option is on, inlines the sections. Each
// machine has its own table from variable to triple, but copies point at the same triples, counted
// by family_counter. SexpFsm_apply_synchronous_product gives the machine new triples and so takes
// it out of its family; sexp_fsm_deinit frees triples only for the last member.
TamrixEnv_ptr env_of(const SexpFsm_ptr self) { return SymbTable_get_environment(self->st); }

ExprMgr_ptr exprs_of(const SexpFsm_ptr self)
{
  return EXPR_MGR(TamrixEnv_get_value(env_of(self), ENV_EXPR_MANAGER));
}

NodeMgr_ptr nodes_of(const SexpFsm_ptr self)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
}

// The argument order is init, invar, trans, as in the record; the three are all node_ptr, so a
// swap would compile unnoticed. The triple owns only itself, not the expressions.
SexpFsmTriple *new_triple(node_ptr init, node_ptr invar, node_ptr trans)
{
  return new SexpFsmTriple{init, invar, trans};
}

// Conjunction with an empty side absent.
node_ptr conjoin(ExprMgr_ptr exprs, node_ptr a, node_ptr b)
{
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return ExprMgr_and(exprs, a, b);
}

// The componentwise conjunction; with one side missing a new triple of the
// other's expressions; with none, three TRUEs.
SexpFsmTriple *triple_product(ExprMgr_ptr exprs, const SexpFsmTriple *a, const SexpFsmTriple *b)
{
  if (a == nullptr && b == nullptr) {
    node_ptr t = ExprMgr_true(exprs);
    return new_triple(t, t, t);
  }
  if (a == nullptr) return new_triple(b->init, b->invar, b->trans);
  if (b == nullptr) return new_triple(a->init, a->invar, a->trans);
  return new_triple(conjoin(exprs, a->init, b->init), conjoin(exprs, a->invar, b->invar),
                    conjoin(exprs, a->trans, b->trans));
}

// The repeat filter: TRUE for an empty expression and for one already met
// in this section; an AND rebuilt as the simplifying conjunction of its
// filtered children (left first); anything else unchanged; every node
// visited is marked with the section afterwards. A node keeps the marks of
// every section it was met in (not only the latest), so a conjunct met in
// INVAR, then TRANS, then INVAR again is still kept once per section.
// Conjunctions are long chains, so the walk keeps its own stack.
class RepeatFilter {
 public:
  explicit RepeatFilter(ExprMgr_ptr exprs) : d_exprs(exprs), d_marks(new_assoc()) {}
  ~RepeatFilter() { free_assoc(d_marks); }
  RepeatFilter(const RepeatFilter &) = delete;
  RepeatFilter &operator=(const RepeatFilter &) = delete;

  // Post-order walk in three phases per AND node: 0 visits the left child, 1 the right child, 2
  // combines both results. For (a AND b) AND a the second a is already marked and turns into TRUE,
  // so the simplifying conjunction leaves a AND b. Repeats are found by node pointer, so equal
  // conjuncts count as one only when they are the same shared node.
  node_ptr run(node_ptr expr, int section)
  {
    struct Frame {
      node_ptr node;
      int phase;
    };
    std::vector<Frame> todo{{expr, 0}};
    std::vector<node_ptr> results;
    // One bit per section, so marks add up: a node met in INIT and TRANS holds 1 | 4 = 5, and 5 &
    // 2 = 0 still lets it through once in INVAR.
    const int bit = section == INIT ? 1 : section == INVAR ? 2 : 4;
    while (!todo.empty()) {
      Frame &f = todo.back();
      node_ptr n = f.node;
      if (f.phase == 0) {
        // The null test must come first: marks and node_get_type are meant for real nodes. Since a
        // marked AND is cut off here, a shared subtree is walked once per section.
        if (n == nullptr || (marks(n) & bit) != 0) {
          todo.pop_back();
          results.push_back(ExprMgr_true(d_exprs));
          continue;
        }
        if (node_get_type(n) != AND) {
          mark(n, bit);
          todo.pop_back();
          results.push_back(n);
          continue;
        }
        // The phase is set before push_back, which may move the vector's storage and leave f
        // dangling. n is a copy of the pointer and stays usable.
        f.phase = 1;
        todo.push_back({car(n), 0});
      }
      else if (f.phase == 1) {
        f.phase = 2;
        todo.push_back({cdr(n), 0});
      }
      else {
        // The left child was finished first, so its result lies below the right one on the stack.
        node_ptr right = results.back();
        results.pop_back();
        node_ptr left = results.back();
        results.pop_back();
        results.push_back(ExprMgr_and(d_exprs, left, right));
        mark(n, bit);
        todo.pop_back();
      }
    }
    // Each finished node leaves exactly one result, so one entry remains here, that of the root.
    return results.back();
  }

 private:
  // A node missing from the table reads as null, which converts to 0: no section met yet.
  int marks(node_ptr n) const { return NODE_TO_INT(static_cast<node_ptr>(find_assoc(d_marks, n))); }
  void mark(node_ptr n, int bit) { insert_assoc(d_marks, n, NODE_FROM_INT(marks(n) | bit)); }

  ExprMgr_ptr d_exprs;
  hash_ptr d_marks;
};

// init(v) := e, v := e or next(v) := e as an equality node, made at the
// assignment's line.
node_ptr assignment(SexpFsm_ptr self, node_ptr key, node_ptr rhs)
{
  NodeLineScope line(node_get_lineno(rhs));
  return NodeMgr_find_node(nodes_of(self), EQDEF, key, rhs);
}

// The key selects the section: init(v) for INIT, plain v for INVAR and next(v) for TRANS. A
// variable with neither constraint nor assignment under that key gets TRUE.
node_ptr var_part(SexpFsm_ptr self, node_ptr key)
{
  ExprMgr_ptr exprs = exprs_of(self);
  node_ptr part = ExprMgr_and_nil(exprs, ExprMgr_true(exprs), FlatHierarchy_lookup_constrains(self->hierarchy, key));
  node_ptr rhs = FlatHierarchy_lookup_assign(self->hierarchy, key);
  if (rhs != nullptr) part = ExprMgr_and_nil(exprs, part, assignment(self, key, rhs));
  return part;
}

enum st_retval delete_triple(void *key, void *value, void *arg)
{
  (void)key;
  (void)arg;
  delete static_cast<SexpFsmTriple *>(value);
  return ST_CONTINUE;
}

// Every variable of the set with its triple, in set order.
SexpFsmTriple *triple_of(const SexpFsm_ptr self, node_ptr var)
{
  // A single table lookup; null means the variable has no triple, which callers take as a variable
  // outside the machine.
  return static_cast<SexpFsmTriple *>(find_assoc(self->hash_var_fsm, var));
}

// Works on the merged sections only; the per-variable triples keep their expressions as they were
// before inlining. INVAR goes first because its facts are reused for TRANS.
void inline_sections(SexpFsm_ptr self)
{
  SexpInliner_ptr inliner = SexpInliner_create(self->st, 0);
  InlineRes_ptr invar = nullptr, init = nullptr, trans = nullptr;
  try {
    invar = SexpInliner_inline(inliner, FlatHierarchy_get_invar(self->hierarchy), nullptr);
    init = SexpInliner_inline(inliner, FlatHierarchy_get_init(self->hierarchy), nullptr);
    // Equalities learnt from INIT hold in initial states only. With x = 0 in INIT, rewriting x to
    // 0 in TRANS would be wrong for later states, so the inliner is emptied and given back just
    // the facts of INVAR.
    SexpInliner_clear_equivalences(inliner);
    SexpInliner_clear_invariants(inliner);
    SexpInliner_force_equivalences(inliner, InlineRes_get_equivalences(invar));
    SexpInliner_force_invariants(inliner, InlineRes_get_invariants(invar));
    trans = SexpInliner_inline(inliner, FlatHierarchy_get_trans(self->hierarchy), nullptr);
    // The sections are replaced only after all three calls have succeeded, so a failure while
    // inlining leaves the hierarchy's sections unchanged.
    FlatHierarchy_set_invar(self->hierarchy, InlineRes_get_result_unique(invar));
    FlatHierarchy_set_init(self->hierarchy, InlineRes_get_result_unique(init));
    FlatHierarchy_set_trans(self->hierarchy, InlineRes_get_result_unique(trans));
  }
  catch (...) {
    // Results not yet produced are still null and are skipped.
    for (InlineRes_ptr r : {invar, init, trans})
      if (r != nullptr) InlineRes_destroy(r);
    SexpInliner_destroy(inliner);
    throw;
  }
  for (InlineRes_ptr r : {invar, init, trans}) InlineRes_destroy(r);
  SexpInliner_destroy(inliner);
}

// The virtual destructor behind Object_destroy: sexp_fsm_deinit releases what the fields hold,
// then the record itself goes.
void sexp_fsm_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  SexpFsm_ptr self = SEXP_FSM(object);
  sexp_fsm_deinit(self);
  FREE(self);
}

Object_ptr sexp_fsm_copy(const Object_ptr object)
{
  SexpFsm_ptr copy = ALLOC(SexpFsm, 1);
  sexp_fsm_copy_aux(SEXP_FSM(object), copy);
  return OBJECT(copy);
}

}  // namespace

// The fields are given values before the try block so that sexp_fsm_deinit can run on a half-built
// machine; const_var_fsm is null until its triple exists, and deleting null does nothing.
void sexp_fsm_init(SexpFsm_ptr self, const FlatHierarchy_ptr hierarchy, const Set_t vars_set)
{
  object_init(OBJECT(self));
  OBJECT(self)->finalize = sexp_fsm_finalize;
  OBJECT(self)->copy = sexp_fsm_copy;
  self->st = FlatHierarchy_get_symb_table(hierarchy);
  self->hierarchy = FlatHierarchy_copy(hierarchy);
  self->vars_set = Set_Copy(vars_set);
  self->symbols = nullptr;
  self->hash_var_fsm = new_assoc();
  self->const_var_fsm = nullptr;
  // The counter lives on the heap because copies hold the same pointer. It starts at 1 for this
  // machine alone.
  self->family_counter = ALLOC(int, 1);
  *self->family_counter = 1;
  self->is_boolean = false;
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
  self->inlining = opt_symb_inlining(opts);

  // A failure below (an assignment or constraint that does not flatten)
  // leaves through the error manager: the half-built machine goes first.
  try {
    ExprMgr_ptr exprs = exprs_of(self);
    NodeMgr_ptr nodes = nodes_of(self);
    // One filter serves the whole build, so a conjunct seen in a variable's part is also dropped
    // from the later parts of the same section.
    RepeatFilter filter(exprs);
    SET_FOREACH(self->vars_set, it)
    {
      node_ptr v = Set_GetMember(self->vars_set, it);
      NodeLineScope line(tamrix_yylineno);
      node_ptr init = var_part(self, NodeMgr_find_node(nodes, SMALLINIT, v, nullptr));
      node_ptr invar = var_part(self, v);
      node_ptr trans = var_part(self, NodeMgr_find_node(nodes, NEXT, v, nullptr));
      // Variables are filtered in set order. A conjunct that two variables share within a section
      // stays with the first, and the second gets TRUE in its place.
      init = filter.run(init, INIT);
      invar = filter.run(invar, INVAR);
      trans = filter.run(trans, TRANS);
      SexpFsmTriple *old = triple_of(self, v);
      delete old;
      insert_assoc(self->hash_var_fsm, v, new_triple(init, invar, trans));
    }

    node_ptr t = ExprMgr_true(exprs);
    node_ptr c_invar = FlatHierarchy_lookup_constant_constrains(self->hierarchy, INVAR);
    node_ptr c_init = FlatHierarchy_lookup_constant_constrains(self->hierarchy, INIT);
    node_ptr c_trans = FlatHierarchy_lookup_constant_constrains(self->hierarchy, TRANS);
    // An absent variable-free constraint is replaced by TRUE, so the triple holds three real
    // expressions.
    c_invar = filter.run(c_invar != nullptr ? c_invar : t, INVAR);
    c_init = filter.run(c_init != nullptr ? c_init : t, INIT);
    c_trans = filter.run(c_trans != nullptr ? c_trans : t, TRANS);
    self->const_var_fsm = new_triple(c_init, c_invar, c_trans);

    // Filtered last, so whatever the triples already carry becomes TRUE here and returns through
    // the conjunctions below. This keeps a hierarchy taken from another machine, whose sections
    // are already merged, from having its conjuncts doubled.
    node_ptr init = filter.run(FlatHierarchy_get_init(self->hierarchy), INIT);
    node_ptr invar = filter.run(FlatHierarchy_get_invar(self->hierarchy), INVAR);
    node_ptr trans = filter.run(FlatHierarchy_get_trans(self->hierarchy), TRANS);

    init = conjoin(exprs, init, c_init);
    invar = conjoin(exprs, invar, c_invar);
    trans = conjoin(exprs, trans, c_trans);
    // Joins the filtered triples without filtering again, as repeats were removed when they were
    // made.
    SET_FOREACH(self->vars_set, it)
    {
      SexpFsmTriple *p = triple_of(self, Set_GetMember(self->vars_set, it));
      init = conjoin(exprs, init, p->init);
      invar = conjoin(exprs, invar, p->invar);
      trans = conjoin(exprs, trans, p->trans);
    }
    FlatHierarchy_set_init(self->hierarchy, init);
    FlatHierarchy_set_invar(self->hierarchy, invar);
    FlatHierarchy_set_trans(self->hierarchy, trans);

    if (self->inlining) inline_sections(self);
  }
  catch (...) {
    // Releases the fields but not the record, which stays with the code that allocated it.
    sexp_fsm_deinit(self);
    throw;
  }
}

// With a machine and two copies the counter is 3, and successive calls bring it to 2, 1 and 0;
// only the last call deletes the shared triples. The table, hierarchy, set and variable-free
// triple belong to each machine and go every time.
void sexp_fsm_deinit(SexpFsm_ptr self)
{
  *self->family_counter -= 1;
  delete self->const_var_fsm;
  self->const_var_fsm = nullptr;
  if (*self->family_counter == 0) {
    // Must run before free_assoc, as the table is the only way to reach the triples.
    assoc_foreach(self->hash_var_fsm, delete_triple, nullptr);
    FREE(self->family_counter);
  }
  self->family_counter = nullptr;
  free_assoc(self->hash_var_fsm);
  FlatHierarchy_destroy(self->hierarchy);
  Set_ReleaseSet(self->vars_set);
  if (self->symbols != nullptr) NodeList_destroy(self->symbols);
  self->symbols = nullptr;
  object_deinit(OBJECT(self));
}

// The source must be fully built, because its variable-free triple is read without a null test.
// The table is duplicated while its triples are shared, which the raised counter records. The
// symbol list is not copied; the copy builds its own on request.
void sexp_fsm_copy_aux(const SexpFsm_ptr self, SexpFsm_ptr copy)
{
  object_copy_aux(OBJECT(self), OBJECT(copy));
  copy->st = self->st;
  copy->hierarchy = FlatHierarchy_copy(self->hierarchy);
  copy->vars_set = Set_Copy(self->vars_set);
  copy->symbols = nullptr;
  copy->hash_var_fsm = copy_assoc(self->hash_var_fsm);
  copy->const_var_fsm =
      new_triple(self->const_var_fsm->init, self->const_var_fsm->invar, self->const_var_fsm->trans);
  copy->family_counter = self->family_counter;
  *copy->family_counter += 1;
  copy->inlining = self->inlining;
  copy->is_boolean = self->is_boolean;
}

SexpFsm_ptr SexpFsm_create(const FlatHierarchy_ptr hierarchy, const Set_t vars_set)
{
  SexpFsm_ptr self = ALLOC(SexpFsm, 1);
  try {
    sexp_fsm_init(self, hierarchy, vars_set);
  }
  catch (...) {
    // sexp_fsm_init has already released the fields in its own handler, so only the bare record is
    // freed; SexpFsm_destroy here would release them a second time.
    FREE(self);
    throw;
  }
  return self;
}

// Goes through the copy hook stored in the object, so the kind of machine decides which record is
// allocated.
SexpFsm_ptr SexpFsm_copy(const SexpFsm_ptr self) { return SEXP_FSM(Object_copy(OBJECT(self))); }

void SexpFsm_destroy(SexpFsm_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Sections are merged inside the hierarchy, while the triples are multiplied variable by variable.
// For a variable that only one machine has, the result is a new triple with that machine's
// expressions.
void SexpFsm_apply_synchronous_product(SexpFsm_ptr self, const SexpFsm_ptr other)
{
  ExprMgr_ptr exprs = exprs_of(self);
  // Whatever can fail (the lazy constraints of other's hierarchy) runs in
  // the merge, before the per-variable parts change: merge first.
  FlatHierarchy_mergeinto(self->hierarchy, other->hierarchy);

  self->vars_set = Set_Union(self->vars_set, other->vars_set);
  // The cached list names the old variables, so it is dropped and rebuilt on the next request.
  if (self->symbols != nullptr) NodeList_destroy(self->symbols);
  self->symbols = nullptr;

  SexpFsmTriple *c = triple_product(exprs, self->const_var_fsm, other->const_var_fsm);
  delete self->const_var_fsm;
  self->const_var_fsm = c;

  // Read once before the loop, since it decides both who may delete the old triples and whether
  // the machine must leave its family.
  const bool shared = *self->family_counter > 1;
  SET_FOREACH(self->vars_set, it)
  {
    node_ptr v = Set_GetMember(self->vars_set, it);
    SexpFsmTriple *mine = triple_of(self, v);
    SexpFsmTriple *p = triple_product(exprs, mine, triple_of(other, v));
    // Other family members may still point at a shared triple, so it is deleted only when this
    // machine is alone. The product has been taken by then, and mine may be null for a variable
    // new to this machine.
    if (!shared) delete mine;
    insert_assoc(self->hash_var_fsm, v, p);
  }
  // The loop ran over the united set, so the machine's entries now point at triples of its own. It
  // leaves the old family, say from 3 down to 2, and starts a new one at 1.
  if (shared) {
    *self->family_counter -= 1;
    self->family_counter = ALLOC(int, 1);
    *self->family_counter = 1;
  }
}

node_ptr SexpFsm_get_init(const SexpFsm_ptr self) { return FlatHierarchy_get_init(self->hierarchy); }
node_ptr SexpFsm_get_invar(const SexpFsm_ptr self) { return FlatHierarchy_get_invar(self->hierarchy); }
node_ptr SexpFsm_get_trans(const SexpFsm_ptr self) { return FlatHierarchy_get_trans(self->hierarchy); }
node_ptr SexpFsm_get_input(const SexpFsm_ptr self) { return FlatHierarchy_get_input(self->hierarchy); }
node_ptr SexpFsm_get_justice(const SexpFsm_ptr self) { return FlatHierarchy_get_justice(self->hierarchy); }
node_ptr SexpFsm_get_compassion(const SexpFsm_ptr self)
{
  return FlatHierarchy_get_compassion(self->hierarchy);
}
SymbTable_ptr SexpFsm_get_symb_table(const SexpFsm_ptr self) { return self->st; }
FlatHierarchy_ptr SexpFsm_get_hierarchy(const SexpFsm_ptr self) { return self->hierarchy; }
Set_t SexpFsm_get_vars(const SexpFsm_ptr self) { return self->vars_set; }
NodeList_ptr SexpFsm_get_vars_list(const SexpFsm_ptr self) { return Set_Set2List(self->vars_set); }
bool SexpFsm_is_boolean(const SexpFsm_ptr self) { return self->is_boolean; }

// The list is built once and kept, so a DEFINE added to the symbol table later does not show up
// until a product drops the list.
NodeList_ptr SexpFsm_get_symbols_list(const SexpFsm_ptr self)
{
  if (self->symbols != nullptr) return self->symbols;
  NodeList_ptr symbols = NodeList_create();
  SET_FOREACH(self->vars_set, it) NodeList_append(symbols, Set_GetMember(self->vars_set, it));
  SymbTableIterator iter;
  SymbTable_gen_iter(self->st, &iter, STT_DEFINE);
  for (; !SymbTable_iter_is_end(self->st, &iter); SymbTable_iter_next(self->st, &iter))
    NodeList_append(symbols, SymbTable_iter_get_symbol(self->st, &iter));
  // Stored only when complete. The const applies to the pointer and not to the record, so this
  // write is allowed.
  self->symbols = symbols;
  return symbols;
}

// Gives the part as filtered during the build: a conjunct shared with an earlier variable is found
// under that variable, and inlining has not been applied.
node_ptr SexpFsm_get_var_init(const SexpFsm_ptr self, node_ptr var_name)
{
  SexpFsmTriple *p = triple_of(self, var_name);
  return p != nullptr ? p->init : ExprMgr_true(exprs_of(self));
}

node_ptr SexpFsm_get_var_invar(const SexpFsm_ptr self, node_ptr var_name)
{
  SexpFsmTriple *p = triple_of(self, var_name);
  return p != nullptr ? p->invar : ExprMgr_true(exprs_of(self));
}

node_ptr SexpFsm_get_var_trans(const SexpFsm_ptr self, node_ptr var_name)
{
  SexpFsmTriple *p = triple_of(self, var_name);
  return p != nullptr ? p->trans : ExprMgr_true(exprs_of(self));
}

node_ptr SexpFsm_get_var_input(const SexpFsm_ptr self, node_ptr var_name)
{
  (void)var_name;
  return ExprMgr_true(exprs_of(self));
}

// Looks at the form of the expressions only: a section that is valid but not literally TRUE gives
// false. Any justice or compassion list gives false as well, even one whose entries are all TRUE.
bool SexpFsm_is_syntactically_universal(SexpFsm_ptr self)
{
  ExprMgr_ptr exprs = exprs_of(self);
  for (node_ptr section : {SexpFsm_get_init(self), SexpFsm_get_invar(self), SexpFsm_get_trans(self),
                           SexpFsm_get_input(self)}) {
    if (section != nullptr && !ExprMgr_is_true(exprs, section)) return false;
  }
  return SexpFsm_get_justice(self) == nullptr && SexpFsm_get_compassion(self) == nullptr;
}

// The test goes one way: variables of the set that the hierarchy does not know are accepted.
void SexpFsm_self_check(const SexpFsm_ptr self)
{
  FlatHierarchy_self_check(self->hierarchy);
  Set_t vars = FlatHierarchy_get_vars(self->hierarchy);
  SET_FOREACH(vars, it)
  {
    if (!Set_IsMember(self->vars_set, Set_GetMember(vars, it))) {
      ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                              "SexpFsm failed self-check.");
    }
  }
}
