// The machine builder: scalar machines from the flat hierarchy, BDD
// machines with a clustered transition relation from scalar machines.
#include "core/fsm/FsmBuilder.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/node/node_line.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/idlist/ParserIdList.h"
#include "core/trans/bdd/BddHold.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

// Turns a flat hierarchy into scalar or Boolean machines, and a scalar machine into a BDD machine.
// The first two go through from_parts, which works on a stripped copy of the hierarchy. For a BDD
// machine the transition expression is put together in the order given by order_vars, split at its
// ANDs into clusters by Clusterizer, and joined with the initial, invariant, input and fairness
// BDDs. FsmBuilder_clusterize_expr offers the splitting alone and first removes repeated nodes
// with the help of the builder's marks table.
struct FsmBuilder_TAG {
  INHERITS_FROM(EnvObject);
  // Nodes met by drop_repeats. The table is empty between calls, because a leftover mark would
  // turn the same node into TRUE in the next expression.
  hash_ptr marks;
};

namespace {

TamrixEnv_ptr env_of(const FsmBuilder_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }

// Installed as the finalize hook by FsmBuilder_create and reached through Object_destroy. The
// marks table goes before the base is taken down and the memory freed.
void fsm_builder_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  FsmBuilder_ptr self = FSM_BUILDER(object);
  free_assoc(self->marks);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

// Owns a cluster list: the list is destroyed with the guard unless release has handed it on.
// Copying is deleted because two guards would destroy the same list.
class ListGuard {
 public:
  explicit ListGuard(ClusterList_ptr l) : d_list(l) {}
  ~ListGuard()
  {
    if (d_list != nullptr) ClusterList_destroy(d_list);
  }
  ListGuard(const ListGuard &) = delete;
  ListGuard &operator=(const ListGuard &) = delete;
  ClusterList_ptr get() const { return d_list; }
  ClusterList_ptr release()
  {
    ClusterList_ptr l = d_list;
    d_list = nullptr;
    return l;
  }

 private:
  ClusterList_ptr d_list;
};

bool infinite_precision(SymbTable_ptr st, node_ptr var)
{
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return type != nullptr && (SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type));
}

// The machine's variables must all have finite domains, and no function
// may be declared.
// Memories have no Boolean encoding either: refused here, before a check
// meets them as an internal error.
bool memory_array(SymbTable_ptr st, node_ptr var)
{
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return type != nullptr && SymbType_is_memory(type);
}

// The variable tests cover the given set, while the function test asks the whole symbol table, so
// one declared function is refused whatever vars holds. The messages go through "%s" so that a
// percent sign in them is not read as a format.
void check_finite(TamrixEnv_ptr env, SymbTable_ptr st, Set_t vars, const char *infinite_msg, const char *uf_msg,
                  const char *array_msg)
{
  SET_FOREACH(vars, it)
  {
    if (infinite_precision(st, Set_GetMember(vars, it))) ErrorMgr_rpterr(errors_of(env), "%s", infinite_msg);
    if (memory_array(st, Set_GetMember(vars, it))) ErrorMgr_rpterr(errors_of(env), "%s", array_msg);
  }
  if (SymbTable_get_functions_num(st) > 0) ErrorMgr_rpterr(errors_of(env), "%s", uf_msg);
}

// The walk of clusterisation, with the BDDs already met (one reference
// each, released at the end).
class Clusterizer {
 public:
  // Members are initialised in the order of their declaration, so d_dd has to stay declared before
  // d_list, which is created from it.
  Clusterizer(TamrixEnv_ptr env, BddEnc_ptr enc)
      : d_env(env), d_enc(enc), d_dd(BddEnc_get_dd_manager(enc)), d_list(ClusterList_create(d_dd))
  {
  }
  ~Clusterizer()
  {
    for (bdd_ptr b : d_met) bdd_free(d_dd, b);
  }
  Clusterizer(const Clusterizer &) = delete;
  Clusterizer &operator=(const Clusterizer &) = delete;

  // Null gives an empty list. AND(TRUE, AND(p, p)) gives one cluster, for p: TRUE adds nothing
  // under an AND, and the second p has been met already. The list is released to the caller, so a
  // Clusterizer serves a single run.
  ClusterList_ptr run(node_ptr expr)
  {
    if (expr == nullptr) return d_list.release();
    // Conjunctions are long chains: an explicit stack, left child first.
    struct Item {
      node_ptr node;
      bool under_and;
    };
    std::vector<Item> todo{{expr, false}};
    while (!todo.empty()) {
      Item item = todo.back();
      todo.pop_back();
      node_ptr n = item.node;
      if (n == nullptr) continue;
      if (node_get_type(n) == AND) {
        // The right child is pushed first so that the left one is popped first and clusters come
        // out in written order.
        todo.push_back({cdr(n), true});
        todo.push_back({car(n), true});
        continue;
      }
      leaf(n, item.under_and);
    }
    // A conjunction whose conjuncts were all true or empty has left the list empty. It gets one
    // true cluster, unlike a null expression, which keeps the empty list.
    if (node_get_type(expr) == AND && ClusterList_length(d_list.get()) == 0) {
      BddHold t(d_dd, bdd_true(d_dd));
      Cluster_ptr c = Cluster_create(d_dd);
      Cluster_set_trans(c, d_dd, t.get());
      ClusterList_append_cluster(d_list.get(), c);
      if (opt_verbose_level_gt(opts_of(d_env), 2))
        Logger_log(logger_of(d_env), "FsmBuilder: created cluster for expression: True\n");
    }
    return d_list.release();
  }

 private:
  void leaf(node_ptr n, bool under_and)
  {
    NodeLineScope line(node_get_lineno(n));
    BddHold b(d_dd, BddEnc_expr_to_bdd(d_enc, n, nullptr));
    // Within one manager equal functions share one BDD, so this also catches conjuncts written
    // differently, such as p | q and q | p.
    if (d_met.count(b.get()) != 0) return;
    // TRUE as a conjunct restricts nothing and is skipped. When the whole expression is a single
    // true leaf, under_and is false and a cluster is made.
    if (!(bdd_is_true(d_dd, b.get()) && under_and)) {
      Cluster_ptr c = Cluster_create(d_dd);
      Cluster_set_trans(c, d_dd, b.get());
      ClusterList_append_cluster(d_list.get(), c);
      OptsHandler_ptr opts = opts_of(d_env);
      if (opt_verbose_level_gt(opts, 3)) {
        Logger_ptr logger = logger_of(d_env);
        Logger_log(logger, "FsmBuilder: created cluster for expression");
        if (opt_verbose_level_gt(opts, 5))
          Logger_nlog(logger, MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)), ": %N", n);
        Logger_log(logger, "\n");
      }
    }
    // The set takes over the holder's reference. This keeps the BDD alive, so its address cannot
    // be reused for another function during the walk.
    d_met.insert(b.take());
  }

  TamrixEnv_ptr d_env;
  BddEnc_ptr d_enc;
  DDMgr_ptr d_dd;
  ListGuard d_list;
  std::unordered_set<bdd_ptr> d_met;
};

// The expression with repeated sub-expressions replaced by TRUE: TRUE for
// an empty or marked node, an AND rebuilt from its walked children, any
// other node unchanged; every node marked after its children.
node_ptr drop_repeats(FsmBuilder_ptr self, node_ptr expr)
{
  ExprMgr_ptr exprs = exprs_of(env_of(self));
  struct Frame {
    node_ptr node;
    int phase;
  };
  // An explicit stack again, as conjunctions can be long. Phase 0 looks at a node, phase 1 has the
  // left result, phase 2 has both. For AND(a, AND(b, a)) the second a is already marked when it is
  // reached, so the inner node is rebuilt from b and TRUE.
  std::vector<Frame> todo{{expr, 0}};
  std::vector<node_ptr> results;
  while (!todo.empty()) {
    Frame &f = todo.back();
    node_ptr n = f.node;
    if (f.phase == 0) {
      if (n == nullptr || find_assoc(self->marks, n) != nullptr) {
        todo.pop_back();
        results.push_back(ExprMgr_true(exprs));
        continue;
      }
      if (node_get_type(n) != AND) {
        insert_assoc(self->marks, n, NODE_FROM_INT(1));
        todo.pop_back();
        results.push_back(n);
        continue;
      }
      // Written before the push, because push_back may move the frames and leave f dangling.
      f.phase = 1;
      todo.push_back({car(n), 0});
    }
    else if (f.phase == 1) {
      f.phase = 2;
      todo.push_back({cdr(n), 0});
    }
    else {
      // The right child was walked last, so its result is on top.
      node_ptr right = results.back();
      results.pop_back();
      node_ptr left = results.back();
      results.pop_back();
      results.push_back(ExprMgr_and(exprs, left, right));
      insert_assoc(self->marks, n, NODE_FROM_INT(1));
      todo.pop_back();
    }
  }
  return results.back();
}

// The variables of the machine in the order of the trans ordering file or
// of the BDD encoding; a new set.
Set_t order_vars(TamrixEnv_ptr env, BddEnc_ptr enc, SexpFsm_ptr fsm)
{
  OptsHandler_ptr opts = opts_of(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  if (opt_trans_order_file(opts)) {
    const char *name = get_trans_order_file(opts);
    if (opt_verbose_level_gt(opts, 1))
      Logger_log(logger_of(env), "Reading the trans variable ordering from file '%s'\n", name);
    FILE *file = std::fopen(name, "r");
    if (file == nullptr) {
      StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                            "While opening the specified trans ordering file:\n");
      ErrorMgr_error_file_not_found(errors_of(env), name);
    }
    ParserIdList_ptr parser = ParserIdList_create(env);
    // The error is caught here so that the stream and the parser are released before
    // ErrorMgr_tamrix_exit is called.
    const bool parsed = ErrorMgr_protect(errors_of(env), [&] { ParserIdList_parse_from_file(parser, file); });
    std::fclose(file);
    if (!parsed) {
      ParserIdList_destroy(parser);
      ErrorMgr_tamrix_exit(errors_of(env), 1);
    }
    Set_t result = nullptr;
    // The id list comes from the parser, so the parser is destroyed after the sorting and not
    // before.
    const bool sorted = ErrorMgr_protect(errors_of(env), [&] {
      result = Compile_make_sorted_vars_list_from_order(st, vars, ParserIdList_get_id_list(parser));
    });
    ParserIdList_destroy(parser);
    if (!sorted) ErrorMgr_tamrix_exit(errors_of(env), 1);
    return result;
  }
  if (opt_verbose_level_gt(opts, 1))
    Logger_log(logger_of(env), "Reading the trans variable ordering from the BDD encoder\n");
  // This list is the function's own to destroy, on success and on failure, hence the protected
  // call around the sorting.
  NodeList_ptr order = BddEnc_get_var_ordering(enc, false);
  Set_t result = nullptr;
  const bool sorted = ErrorMgr_protect(errors_of(env), [&] {
    result = Compile_make_sorted_vars_list_from_order(st, vars, order);
  });
  NodeList_destroy(order);
  if (!sorted) ErrorMgr_tamrix_exit(errors_of(env), 1);
  return result;
}

bdd_ptr section_bdd(BddEnc_ptr enc, node_ptr expr)
{
  // An absent section is no constraint, so it becomes TRUE. The callers put the result in a
  // BddHold in either case.
  if (expr == nullptr) return bdd_true(BddEnc_get_dd_manager(enc));
  return BddEnc_expr_to_bdd(enc, expr, nullptr);
}

}  // namespace

FsmBuilder_ptr FsmBuilder_create(TamrixEnv_ptr env)
{
  FsmBuilder_ptr self = ALLOC(struct FsmBuilder_TAG, 1);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = fsm_builder_finalize;
  self->marks = new_assoc();
  return self;
}

void FsmBuilder_destroy(FsmBuilder_ptr self) { Object_destroy(OBJECT(self), nullptr); }

namespace {

// The scalar sections come again from the per-variable parts, so the
// machine is made from a copy of the hierarchy without them (the tables
// are computed in the caller's hierarchy, once: computing them again would
// add every constraint a second time).
template <typename Make>
auto from_parts(FlatHierarchy_ptr flat_hierarchy, Make &&make)
{
  (void)FlatHierarchy_lookup_constant_constrains(flat_hierarchy, INIT);
  // Copied after the lookup above, whose result is dropped: it is called for the tables it
  // computes in the caller's hierarchy. The sections are then cleared in the copy alone.
  FlatHierarchy_ptr copy = FlatHierarchy_copy(flat_hierarchy);
  FlatHierarchy_set_init(copy, nullptr);
  FlatHierarchy_set_invar(copy, nullptr);
  FlatHierarchy_set_trans(copy, nullptr);
  FlatHierarchy_set_input(copy, nullptr);
  try {
    // The copy is destroyed on both paths, so a machine built by make must not go on using it.
    auto fsm = make(copy);
    FlatHierarchy_destroy(copy);
    return fsm;
  }
  catch (...) {
    FlatHierarchy_destroy(copy);
    throw;
  }
}

}  // namespace

SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(const FsmBuilder_ptr self, FlatHierarchy_ptr flat_hierarchy,
                                              const Set_t vars)
{
  (void)self;
  return from_parts(flat_hierarchy, [&](FlatHierarchy_ptr copy) { return SexpFsm_create(copy, vars); });
}

BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(const FsmBuilder_ptr self, FlatHierarchy_ptr flat_hierarchy,
                                                   const Set_t vars, BddEnc_ptr bdd_enc, SymbLayer_ptr det_layer)
{
  check_finite(env_of(self), FlatHierarchy_get_symb_table(flat_hierarchy), vars,
               "Impossible to build a boolean FSM with infinite precision variables",
               "Impossible to build a boolean FSM with uninterpreted functions",
               "Impossible to build a boolean FSM with word or integer arrays");
  return from_parts(flat_hierarchy, [&](FlatHierarchy_ptr copy) {
    return BoolSexpFsm_create(copy, vars, bdd_enc, det_layer);
  });
}

ClusterList_ptr FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc_ptr enc, node_ptr expr)
{
  // The table is shared by the calls on this builder, so it is emptied before the walk, after it
  // and on an error. Clusterizer does not need it, as it finds repeats by their BDDs.
  clear_assoc(self->marks);
  node_ptr unique = nullptr;
  try {
    unique = drop_repeats(self, expr);
  }
  catch (...) {
    clear_assoc(self->marks);
    throw;
  }
  clear_assoc(self->marks);
  return Clusterizer(env_of(self), enc).run(unique);
}

BddFsm_ptr FsmBuilder_create_bdd_fsm(const FsmBuilder_ptr self, BddEnc_ptr enc, const SexpFsm_ptr sexp_fsm,
                                     const TransType trans_type)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // The holders free the three cubes when this function returns, so the machine must not count on
  // these references.
  BddHold s(dd, BddEnc_get_state_vars_cube(enc));
  BddHold i(dd, BddEnc_get_input_vars_cube(enc));
  BddHold n(dd, BddEnc_get_next_state_vars_cube(enc));
  return FsmBuilder_create_bdd_fsm_of_vars(self, sexp_fsm, trans_type, enc, s.get(), i.get(), n.get());
}

BddFsm_ptr FsmBuilder_create_bdd_fsm_of_vars(const FsmBuilder_ptr self, const SexpFsm_ptr sexp_fsm,
                                             const TransType trans_type, BddEnc_ptr enc,
                                             bdd_ptr state_vars_cube, bdd_ptr input_vars_cube,
                                             bdd_ptr next_state_vars_cube)
{
  TamrixEnv_ptr env = env_of(self);
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = exprs_of(env);
  check_finite(env, st, SexpFsm_get_vars(sexp_fsm), "Impossible to build a BDD FSM with infinite precision variables",
               "Impossible to build a BDD FSM with uninterpreted functions",
               "Impossible to build a BDD FSM with word or integer arrays");

  // TRANS, then each variable's own transition part in the trans order:
  // conjuncts already in TRANS give BDDs already met and no new cluster.
  Set_t order = order_vars(env, enc, sexp_fsm);
  node_ptr expr = SexpFsm_get_trans(sexp_fsm);
  SET_FOREACH(order, it) expr = ExprMgr_and_nil(exprs, expr, SexpFsm_get_var_trans(sexp_fsm, Set_GetMember(order, it)));
  Set_ReleaseSet(order);

  BddTrans_ptr trans = nullptr;
  {
    // The guard's block ends once the transition relation is built. The clusters are destroyed
    // there, and trans has to stand without them.
    ListGuard clusters(Clusterizer(env, enc).run(expr));
    ClusterOptions_ptr options = ClusterOptions_create(opts_of(env));
    // The options are a plain pointer without a guard, so they are destroyed by hand on both
    // paths.
    try {
      trans = BddTrans_create(dd, clusters.get(), state_vars_cube, input_vars_cube, next_state_vars_cube,
                              trans_type, options);
    }
    catch (...) {
      ClusterOptions_destroy(options);
      throw;
    }
    ClusterOptions_destroy(options);
  }

  JusticeList_ptr justice = JusticeList_create(dd);
  CompassionList_ptr compassion = CompassionList_create(dd);
  BddFsm_ptr fsm = nullptr;
  try {
    for (node_ptr l = SexpFsm_get_justice(sexp_fsm); l != nullptr; l = cdr(l)) {
      BddHold p(dd, BddEnc_expr_to_bdd(enc, car(l), nullptr));
      JusticeList_append_p(justice, p.get());
    }
    // An element is a pair with p in its car and q in its cdr. Both BDDs are built before the
    // append, so a failure on q leaves no half pair in the list.
    for (node_ptr l = SexpFsm_get_compassion(sexp_fsm); l != nullptr; l = cdr(l)) {
      BddHold p(dd, BddEnc_expr_to_bdd(enc, car(car(l)), nullptr));
      BddHold q(dd, BddEnc_expr_to_bdd(enc, cdr(car(l)), nullptr));
      CompassionList_append_p_q(compassion, p.get(), q.get());
    }
    BddHold init(dd, section_bdd(enc, SexpFsm_get_init(sexp_fsm)));
    BddHold invar(dd, section_bdd(enc, SexpFsm_get_invar(sexp_fsm)));
    BddHold input(dd, section_bdd(enc, SexpFsm_get_input(sexp_fsm)));
    fsm = BddFsm_create(enc, init.get(), invar.get(), input.get(), trans, justice, compassion);
  }
  catch (...) {
    // Until BddFsm_create has returned, these three belong to this function. On success they are
    // left to the machine, so they are destroyed on the failing path alone.
    BddTrans_destroy(trans);
    FairnessList_destroy(justice);
    FairnessList_destroy(compassion);
    throw;
  }
  return fsm;
}
