// A finite automaton read out of a flattened SMV model written in the
// automaton style: an enumerated state variable `location` names the
// locations, init(location) the initial one, the define `final_locations`
// (location in {...}) the accepting ones, and TRANS a conjunction of
// location = v -> (disjunction of transitions), each transition holding one
// next(location) = w and guard conjuncts over the Boolean inputs.
#include "addons/automata/AutomataSmvBuilder.h"

#include <map>
#include <set>
#include <vector>

#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/Automaton.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

struct Builder {
  TamrixEnv_ptr env;
  AutomataManager_ptr manager;
  SymbTable_ptr st;
  NodeMgr_ptr nm;
  ErrorMgr_ptr em;
  OptsHandler_ptr opts;
  Logger_ptr logger;
  MasterNormalizer_ptr normalizer;
  node_ptr location;
  std::set<node_ptr> final_values;
  std::map<node_ptr, int> value_to_id;
  Automaton_ptr automaton = nullptr;

  void log(int above, const char *text)
  {
    if (opt_verbose_level_gt(opts, above)) Logger_log(logger, "%s", text);
  }
  void log_expr(int above, const char *format, node_ptr e)
  {
    if (opt_verbose_level_gt(opts, above))
      Logger_nlog(logger, (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER), format, e);
  }
  [[noreturn]] void fail(const char *message)
  {
    if (automaton != nullptr) {
      Automaton_destroy(automaton);
      automaton = nullptr;
    }
    ErrorMgr_internal_error(em, "%s", message);
  }
  node_ptr norm(node_ptr e) { return MasterNormalizer_normalize_node(normalizer, e); }

  // v when e (normalised) is an equality of lhs with a symbolic constant v,
  // on either side; else none.
  node_ptr equality_value(node_ptr e, node_ptr lhs)
  {
    e = norm(e);
    if (e == nullptr || node_get_type(e) != EQUAL) return nullptr;
    node_ptr l = car(e), r = cdr(e);
    auto constant = [&](node_ptr v) {
      return v != nullptr && (node_get_type(v) == ATOM || node_get_type(v) == DOT || node_get_type(v) == NUMBER) &&
                     SymbTable_is_symbol_constant(st, v)
                 ? v
                 : nullptr;
    };
    if (l == lhs) return constant(r);
    if (r == lhs) return constant(l);
    return nullptr;
  }

  // A guard conjunct depends on no current, next or frozen variable.
  bool is_guard(node_ptr e)
  {
    // Every symbol the conjunct depends on, defines looked through; a state
    // or frozen variable (also under next) makes it a constraint, not a guard.
    Set_t deps = Formula_GetDependencies(st, e, nullptr);
    bool none = true;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = (node_ptr)Set_GetMember(deps, it);
      if (SymbTable_is_symbol_state_var(st, v) || SymbTable_is_symbol_frozen_var(st, v)) none = false;
    }
    Set_ReleaseSet(deps);
    return none;
  }

  int location_of(node_ptr value)
  {
    auto it = value_to_id.find(value);
    if (it != value_to_id.end()) return it->second;
    const int id = AbstractAutomaton_new_location(manager, ABSTRACT_AUTOMATON(automaton),
                                                  final_values.count(value) != 0);
    value_to_id[value] = id;
    return id;
  }

  // The conjuncts (or disjuncts) of e, left to right.
  static std::vector<node_ptr> split(node_ptr e, int kind)
  {
    std::vector<node_ptr> out, stack{e};
    while (!stack.empty()) {
      node_ptr x = stack.back();
      stack.pop_back();
      if (x != nullptr && node_get_type(x) == kind) {
        stack.push_back(cdr(x));
        stack.push_back(car(x));
      } else if (x != nullptr) {
        out.push_back(x);
      }
    }
    return out;
  }

  void add_single_trans(int source, node_ptr disjunct)
  {
    node_ptr next_loc = NodeMgr_find_node(nm, NEXT, location, nullptr);
    std::vector<node_ptr> guards;
    // Search the conjunction tree: two targets under one conjunction are
    // refused, naming that conjunction. Iterative over the tree.
    struct Frame {
      node_ptr n;
      int stage;
      node_ptr left_target;
    };
    node_ptr target = nullptr;
    std::vector<Frame> stack{{disjunct, 0, nullptr}};
    std::vector<node_ptr> results;  // the target found in each finished subtree
    while (!stack.empty()) {
      Frame &f = stack.back();
      if (node_get_type(f.n) != AND) {
        node_ptr w = equality_value(f.n, next_loc);
        node_ptr found = nullptr;
        if (w != nullptr) found = w;
        else if (is_guard(f.n)) guards.push_back(f.n);
        stack.pop_back();
        results.push_back(found);
        continue;
      }
      if (f.stage == 0) {
        f.stage = 1;
        stack.push_back({car(f.n), 0, nullptr});
        continue;
      }
      if (f.stage == 1) {
        f.stage = 2;
        f.left_target = results.back();
        results.pop_back();
        stack.push_back({cdr(f.n), 0, nullptr});
        continue;
      }
      node_ptr right = results.back();
      results.pop_back();
      if (f.left_target != nullptr && right != nullptr) {
        log_expr(1, "Error in expression: %N\n", f.n);
        fail("automata_builder_get_next_location: found two next location expressions in the same transition!\n");
      }
      node_ptr found = f.left_target != nullptr ? f.left_target : right;
      stack.pop_back();
      results.push_back(found);
    }
    target = results.empty() ? nullptr : results.back();
    ExprMgr_ptr exprs = (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER);
    node_ptr guard = ExprMgr_true(exprs);
    for (auto it = guards.rbegin(); it != guards.rend(); ++it) guard = ExprMgr_and(exprs, guard, *it);
    if (target == nullptr) {
      log_expr(1, "Error in expression: %N\n", disjunct);
      fail("automata_builder_add_single_trans: next value for location in transition is not specified!\n");
    }
    Automaton_new_transition(manager, automaton, source, location_of(target), guard);
  }
};

}  // namespace

Automaton_ptr automata_builder_build_from_smv(AutomataManager_ptr manager, FlatHierarchy_ptr hierarchy,
                                              SymbTable_ptr st)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  Builder b{env,
            manager,
            st,
            (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR),
            (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER),
            OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)),
            (Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER),
            (MasterNormalizer_ptr)TamrixEnv_get_value(env, ENV_NODE_NORMALIZER),
            nullptr,
            {},
            {}};
  b.log(2, "Building automaton from internal hierarchy!\n");
  b.log(2, "Parsing state variable!\n");
  b.location = NodeMgr_find_node(b.nm, DOT, nullptr, sym_intern(env, "location"));
  if (!SymbTable_is_symbol_state_var(st, b.location))
    b.fail("The \"location\" variable is not declared!\nThe model must declare the variable location of enumerative "
           "type!\n");
  if (!SymbType_is_enum(SymbTable_get_var_type(st, b.location)))
    b.fail("The type of the state variable is not an enumeration!\n");
  b.log(2, "Read state variable\n");
  b.log(2, "Reading input variables\n");
  {
    SymbTableIterator iter;
    SymbTable_gen_iter(st, &iter, STT_INPUT_VAR);
    for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
      node_ptr v = SymbTable_iter_get_symbol(st, &iter);
      if (!SymbType_is_boolean(SymbTable_get_var_type(st, v))) {
        b.log_expr(1, "The variable %N is not boolean!\n", v);
        SymbTable_iter_release(st, &iter);
        b.fail("The type of an input variable is not boolean!\nAll IVAR must be of boolean type!\n");
      }
    }
  }
  b.log(2, "Reading initial location.\n");
  node_ptr init_value =
      FlatHierarchy_lookup_assign(hierarchy, NodeMgr_find_node(b.nm, SMALLINIT, b.location, nullptr));
  if (init_value == nullptr) b.fail("The ASSIGN INIT(location) assignment is missing!\n");
  b.log_expr(2, "Read initial location: %N\n", init_value);
  b.log(2, "Reading final location define.\n");
  node_ptr final_define = NodeMgr_find_node(b.nm, DOT, nullptr, sym_intern(env, "final_locations"));
  if (!SymbTable_is_symbol_define(st, final_define)) b.fail("The final locations of the automaton are not defined!");
  node_ptr body = SymbTable_get_define_flatten_body(st, final_define);
  if (body == nullptr || node_get_type(body) != SETIN) {
    b.log_expr(1, "Final locations define: %N\n", body);
    b.fail("The body of final locations define is not an IN expression!\n");
  }
  if (car(body) != b.location) {
    b.log_expr(1, "Final locations define: %N\n", body);
    b.fail("The IN expression of the final locations define is not the state variable of the automaton!\n");
  }
  for (std::vector<node_ptr> stack{cdr(body)}; !stack.empty();) {
    node_ptr x = stack.back();
    stack.pop_back();
    if (x != nullptr && node_get_type(x) == UNION) {
      stack.push_back(car(x));
      stack.push_back(cdr(x));
    } else if (x != nullptr) {
      b.final_values.insert(x);
    }
  }
  b.log(2, "Creating initial location.\n");
  b.automaton = b.final_values.count(init_value) != 0 ? Automaton_create_empty_word(manager)
                                                      : Automaton_create_empty(manager);
  b.value_to_id[init_value] = AutomataLoc_get_id(Automaton_get_unique_init_loc(b.automaton));
  b.log(2, "Creating transitions.\n");
  // Processed last first, as popped from the stack of conjuncts.
  std::vector<node_ptr> conjuncts = Builder::split(FlatHierarchy_get_trans(hierarchy), AND);
  for (auto it = conjuncts.rbegin(); it != conjuncts.rend(); ++it) {
    node_ptr c = *it;
    node_ptr v = node_get_type(c) == IMPLIES ? b.equality_value(car(c), b.location) : nullptr;
    if (v == nullptr) {
      b.log_expr(1, "Error in expression: %N\n", c);
      b.fail("Transition is not guarded by a location!\n");
    }
    const int source = b.location_of(v);
    std::vector<node_ptr> disjuncts = Builder::split(cdr(c), OR);
    for (auto d = disjuncts.rbegin(); d != disjuncts.rend(); ++d) b.add_single_trans(source, *d);
  }
  Automaton_ptr result = b.automaton;
  b.automaton = nullptr;
  return result;
}

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }

}  // namespace

int CommandAutomataReadSmvAutomaton(TamrixEnv_ptr env, int argc, char **argv)
{
  if (!cmp_struct_get_read_model(cmps) && Cmd_CommandExecute(env, "read_model") != 0) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && Cmd_CommandExecute(env, "flatten_hierarchy") != 0) return 1;
  StreamMgr_ptr streams = streams_of(env);
  bool print = false;
  util_getopt_reset();
  int c;
  bool bad = false;
  while ((c = util_getopt(argc, argv, "hp")) != EOF) {
    if (c == 'p') print = true;
    else bad = true;
  }
  if (bad || argc != util_optind) {
    StreamMgr_print_error(streams, "usage: read_smv_automaton [-h] [-p]");
    StreamMgr_print_error(streams, "  -h \t\t Prints the command usage.\n");
    StreamMgr_print_error(streams, "  -p \t\t Prints the generated automaton\n");
    return 1;
  }
  // Guards become BDD labels: without the variables' encoding there is none.
  if (!TamrixEnv_has_value(env, ENV_BDD_ENCODER) || TamrixEnv_get_value(env, ENV_BDD_ENCODER) == nullptr) {
    StreamMgr_print_error(streams,
                          "The variables must be built before. Use the \"encode_variables\" command.\n");
    return 1;
  }
  struct ManagerHold {
    AutomataManager_ptr m;
    ~ManagerHold() { AutomataManager_destroy(m); }
  } manager{AutomataManager_create(env)};
  struct AutHold {
    Automaton_ptr a = nullptr;
    ~AutHold()
    {
      if (a != nullptr) Automaton_destroy(a);
    }
  } aut;
  aut.a = automata_builder_build_from_smv(manager.m, (FlatHierarchy_ptr)TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY),
                                          (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  if (print) AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(aut.a), env, StreamMgr_get_output_stream(streams));
  return 0;
}
