// Contract-based fault trees: each contract gets a failure output port
// (releasing its guarantee while permanently true) and a failure input
// port (releasing its assumption). The refinement's proof obligations,
// with those ports, give by their fault dependencies the formula of an
// intermediate event; walking them from a system contract gives its tree.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoFaultTree.h"
#include "addons/kesto/kestoImplementation.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/kesto/kestoRefinement.h"
#include "addons/sa/saLtl.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/node/node_contexts.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

#define KESTO_CURRENT_COMPONENT "ekestocurrentcomponent"

int kesto_is_failure_port(TamrixEnv_ptr, const char *text)
{
  if (text == nullptr) return 0;
  if (std::strstr(text, "FAILURE_O") != nullptr) return 1;
  if (std::strstr(text, "FAILURE_I") != nullptr) return 2;
  return 0;
}

namespace {

bool marked(TamrixEnv_ptr env, node_ptr n) { return kesto_is_failure_port(env, kesto_node_text(env, n).c_str()) != 0; }

// The atoms of a dotted name, in order (empty contexts skipped).
std::vector<node_ptr> atoms_of(node_ptr n)
{
  std::vector<node_ptr> out;
  std::vector<node_ptr> todo{n};
  while (!todo.empty()) {
    node_ptr x = todo.back();
    todo.pop_back();
    if (x == nullptr) continue;
    if (node_get_type(x) == DOT) {
      todo.push_back(cdr(x));
      todo.push_back(car(x));
    } else {
      out.push_back(x);
    }
  }
  return out;
}

// The left-nested chain of the atoms, the first one bare.
node_ptr chain(TamrixEnv_ptr env, const std::vector<node_ptr> &atoms)
{
  node_ptr r = nullptr;
  for (node_ptr a : atoms) r = r == nullptr ? a : kesto_find(env, DOT, r, a);
  return r;
}

bool is_identifier(node_ptr n) { return n != nullptr && (node_get_type(n) == ATOM || node_get_type(n) == DOT); }

bool is_leaf_constant(node_ptr n)
{
  if (n == nullptr) return true;
  switch (node_get_type(n)) {
    case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case FAILURE:
      return true;
    default: return false;
  }
}

// Every identifier of e replaced by f(identifier); other nodes rebuilt.
// Post-order with an explicit stack (formulas as long as their cut sets).
template <typename F>
node_ptr map_identifiers(TamrixEnv_ptr env, node_ptr e, F f)
{
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (n == nullptr || done.count(n) != 0) continue;
    if (is_identifier(n)) {
      done[n] = f(n);
      continue;
    }
    if (is_leaf_constant(n)) {
      done[n] = n;
      continue;
    }
    if (!expanded) {
      todo.push_back({n, true});
      todo.push_back({car(n), false});
      todo.push_back({cdr(n), false});
      continue;
    }
    node_ptr a = car(n) == nullptr ? nullptr : done.at(car(n));
    node_ptr b = cdr(n) == nullptr ? nullptr : done.at(cdr(n));
    done[n] = kesto_find(env, node_get_type(n), a, b);
  }
  return e == nullptr ? nullptr : done.at(e);
}

node_ptr expr_normalize(TamrixEnv_ptr env, node_ptr e)
{
  return map_identifiers(env, e, [&](node_ptr id) { return chain(env, atoms_of(id)); });
}

node_ptr expr_add_prefix(TamrixEnv_ptr env, node_ptr e, node_ptr ctx)
{
  const std::vector<node_ptr> prefix = atoms_of(ctx);
  return map_identifiers(env, e, [&](node_ptr id) {
    std::vector<node_ptr> a = prefix;
    for (node_ptr x : atoms_of(id)) a.push_back(x);
    return chain(env, a);
  });
}

// The failure port of an identifier: x gives "x-suffix", c.x gives
// c.(x-suffix), a[k] gives (a-suffix)[k].
node_ptr variable_add_fault(TamrixEnv_ptr env, node_ptr id, const char *suffix)
{
  if (id == nullptr) return kesto_atom(env, suffix);
  switch (node_get_type(id)) {
    case DOT: return kesto_find(env, DOT, car(id), variable_add_fault(env, cdr(id), suffix));
    case ARRAY: return kesto_find(env, ARRAY, variable_add_fault(env, car(id), suffix), cdr(id));
    default: return kesto_atom(env, (kesto_node_text(env, id) + "-" + suffix).c_str());
  }
}

node_ptr global(TamrixEnv_ptr env, node_ptr p) { return kesto_find(env, G, p, nullptr); }

// (not G p) -> f
node_ptr faulty(TamrixEnv_ptr env, node_ptr port, node_ptr f)
{
  ExprMgr_ptr e = kesto_exprs(env);
  return ExprMgr_implies(e, ExprMgr_not(e, global(env, port)), f);
}

// Declares a contract's failure ports in a component (the output one
// unless input_only), each once.
void extend_component(KestoComponent_ptr c, node_ptr name, bool input_only)
{
  TamrixEnv_ptr env = c->env;
  NodeMgr_ptr nm = kesto_nodes(env);
  node_ptr boolean = kesto_find(env, BOOLEAN, nullptr, nullptr);
  auto declare = [&](const char *suffix, int direction) {
    node_ptr port_name = kesto_atom(env, (kesto_node_text(env, name) + "-" + suffix).c_str());
    node_ptr port = NodeMgr_new_node(nm, KESTO_PORT, port_name, boolean);
    node_ptr norm = kesto_norm(env, port_name);
    // The table holds the name resolved in the empty context.
    if (!SymbTable_is_symbol_declared(c->symb_table, norm) &&
        !SymbTable_is_symbol_declared(c->symb_table, CompileFlatten_concat_contexts(env, nullptr, norm)))
      KestoComponent_declare_interface_var(
          c, NodeMgr_new_node(nm, KESTO_DIRECTED_PORT, NODE_FROM_INT(direction), port));
    if (!c->simple_symb_table.has(kesto_norm(env, port_name))) KestoComponent_declare_symbol(c, port);
  };
  if (!input_only) declare("FAILURE_O", KESTO_PORT_OUTPUT);
  declare("FAILURE_I", KESTO_PORT_INPUT);
}

// One refining sub-contract i.n, its formulas in the parent's names.
struct SubContract {
  node_ptr id;          // i.n
  node_ptr assumption;  // A
  node_ptr guarantee;   // A -> G
  node_ptr faulty_assumption;
  node_ptr faulty_guarantee;
  node_ptr output_port;  // i.(n-FAILURE_O)
  node_ptr input_port;
};

node_ptr async_translation(KestoSpec_ptr spec, KestoComponent_ptr c, node_ptr f)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  ExprMgr_ptr e = kesto_exprs(env);
  if (ExprMgr_is_false(e, f)) return f;
  node_ptr stutter = KestoComponent_get_stutter_var(c);
  node_ptr b = ExprMgr_false(e);
  for (node_ptr s : KestoComponent_get_sub_list(c))
    b = ExprMgr_or(e, b, ExprMgr_not(e, kesto_find(env, DOT, kesto_norm(env, car(s)), stutter)));
  f = ExprMgr_and(e, f, global(env, b));
  for (node_ptr s : KestoComponent_get_sub_list(c)) {
    KestoComponent_ptr sub = KestoSpec_get_component(spec, cdr(s));
    if (sub == nullptr) continue;
    f = ExprMgr_and(e, f,
                    KestoSpec_prefix_comp_vars(spec, sub, kesto_norm(env, car(s)), Kesto_compute_frame_condition(sub)));
  }
  return f;
}

struct Entry {
  KestoComponent_ptr component;
  node_ptr formula;
};

struct Run {
  KestoSpec_ptr spec;
  TamrixEnv_ptr env;
  int algorithm;
  int bound;
  KestoTable<Entry> table;  // normalised port -> entry
  std::map<std::pair<node_ptr, node_ptr>, node_ptr> cache;  // (type, local port) -> formula
  int total = 0;
  int done = 0;
};

double percent(const Run &r) { return r.total == 0 ? 0.0 : 100.0 * r.done / r.total; }

// The fault dependencies of one obligation of c: the obligation's
// variables as a free model, the obligation its LTL property, the
// dependencies by the BDD search (bdd, auto) or by parameter synthesis
// (bmc; ic3 with k-liveness). No model stays behind.
node_ptr fault_analysis(Run &r, KestoComponent_ptr c, node_ptr w)
{
  TamrixEnv_ptr env = r.env;
  ExprMgr_ptr e = kesto_exprs(env);
  Hreltl_ptr h = KestoSpec_build_hybrid_reltl(r.spec, c, w, true);
  if (Hreltl_ptr d = kesto_events_as_booleans(env, h); d != nullptr) {
    Hreltl_destroy(h);
    h = d;
  }
  NodeMgr_ptr nm = kesto_nodes(env);
  Hreltl_ptr model = Hreltl_create(env);
  struct Release {
    Hreltl_ptr a, b;
    TamrixEnv_ptr env;
    ~Release()
    {
      Hreltl_destroy(a);
      Hreltl_destroy(b);
      kesto_cmd_custom_reset(env);
    }
  } release{h, model, env};
  for (node_ptr l = reverse_ns(nm, Hreltl_get_state_vars(h)); l != nullptr; l = cdr(l))
    Hreltl_add_state_var(model, car(l), Hreltl_get_type(h, car(l)));
  for (node_ptr l = reverse_ns(nm, Hreltl_get_input_vars(h)); l != nullptr; l = cdr(l))
    Hreltl_add_input_var(model, car(l), Hreltl_get_type(h, car(l)));
  for (node_ptr l = reverse_ns(nm, Hreltl_get_frozen_vars(h)); l != nullptr; l = cdr(l))
    Hreltl_add_frozen_var(model, car(l), Hreltl_get_type(h, car(l)));
  Hreltl_copy_defines(model, h);
  node_ptr all = ExprMgr_true(e);
  for (node_ptr l = Hreltl_get_constraints(h); l != nullptr; l = cdr(l)) all = ExprMgr_and(e, all, car(l));
  Hreltl_add_constraint(model, all);
  const char *dir = std::getenv("TEMPDIR");
  std::string templ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kestoftXXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) Kesto_warning_or_error_message(env, false, "Error: no temporary file for the obligation\n");
  ::unlink(name.data());
  FILE *file = ::fdopen(fd, "w+");
  if (file == nullptr) {
    ::close(fd);
    Kesto_warning_or_error_message(env, false, "Error: no temporary file for the obligation\n");
  }
  struct Close {
    FILE *f;
    ~Close() { std::fclose(f); }
  } close{file};
  Hreltl_print(model, file);
  std::fflush(file);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (kesto_build_smv_model(env, path.c_str(), 3) != 0)
    Kesto_warning_or_error_message(env, false, "Error: the proof obligation cannot be built as a model\n");
  if (r.algorithm == 0 || r.algorithm == 6) {
    StreamMgr_ptr s = kesto_streams(env);
    FILE *sink = std::tmpfile();
    FILE *saved = sink != nullptr ? StreamMgr_reset_output_stream(s) : nullptr;
    if (sink != nullptr) StreamMgr_set_output_stream(s, sink);
    const char *go[] = {"go_zolv"};
    const int rc = Cmd_CommandExecuteArgv(env, 1, go);
    if (sink != nullptr) {
      (void)StreamMgr_reset_output_stream(s);
      StreamMgr_set_output_stream(s, saved);
      std::fclose(sink);
    }
    if (rc != 0) Kesto_warning_or_error_message(env, false, "Error: the proof obligation cannot be built as a model\n");
  }
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  Prop_ptr prop = PropDb_get_size(db) > 0 ? PropDb_get_last(db) : nullptr;
  if (prop == nullptr) Kesto_warning_or_error_message(env, false, "Error: the proof obligation was not read\n");
  SymbTable_ptr st = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
  node_ptr ltl = Compile_FlattenSexp(st, Prop_get_expr_core(prop), nullptr);
  (void)set_bmc_pb_length(kesto_opts(env), r.bound);
  node_ptr result;
  if (r.algorithm == 0) result = ComputeFaultsDeps_DPARAM(env, ltl, r.bound, st, false, kesto_is_failure_port);
  else if (r.algorithm == 6) result = ComputeFaultsDeps_DPARAM(env, ltl, r.bound, st, true, kesto_is_failure_port);
  else result = ComputeFaultsDeps_DBDD(env, ltl, st, kesto_is_failure_port);
  return expr_normalize(env, result);
}

// Through the cache: one analysis per component type and port.
node_ptr dependencies(Run &r, KestoComponent_ptr c, node_ptr local_port, node_ptr w)
{
  const auto key = std::make_pair(KestoComponent_get_name(c), local_port);
  auto it = r.cache.find(key);
  if (it != r.cache.end()) {
    StreamMgr_print_output(kesto_streams(r.env), "[]\n");
    return it->second;
  }
  node_ptr f = fault_analysis(r, c, w);
  r.cache[key] = f;
  return f;
}

void store(Run &r, KestoComponent_ptr c, node_ptr port, node_ptr formula)
{
  r.table.put(expr_normalize(r.env, port), Entry{c, expr_normalize(r.env, formula)});
}

// The sub-contracts of a refinement, with their failure ports declared in
// the sub-component types.
std::vector<SubContract> sub_contracts(Run &r, KestoComponent_ptr c, const std::vector<node_ptr> &entries)
{
  TamrixEnv_ptr env = r.env;
  std::vector<SubContract> out;
  for (node_ptr entry : entries) {
    node_ptr instance = kesto_norm(env, car(entry));
    node_ptr type = KestoComponent_get_sub_type_name(c, instance);
    if (type == nullptr)
      Kesto_warning_or_error_message(env, false, "Error: sub component not defined: %s\n",
                                     kesto_node_text(env, instance).c_str());
    KestoComponent_ptr sub = KestoSpec_get_component(r.spec, type);
    if (sub == nullptr)
      Kesto_warning_or_error_message(env, false, "Error: component type not defined: %s\n",
                                     kesto_node_text(env, type).c_str());
    node_ptr n = kesto_norm(env, cdr(entry));
    KestoContract_ptr d = KestoComponent_get_contract(sub, n);
    if (d == nullptr)
      Kesto_warning_or_error_message(env, false, "Error: contract not defined: %s\n", kesto_node_text(env, entry).c_str());
    extend_component(sub, n, false);
    node_ptr g = KestoContract_nnf_guarantee(d);
    node_ptr a = KestoContract_get_assumption(d);
    if (KestoComponent_is_async(c)) {
      g = kesto_rewrite_with_stuttering(c, g);
      a = kesto_rewrite_with_stuttering(c, a);
    }
    node_ptr po = variable_add_fault(env, n, "FAILURE_O");
    node_ptr pi = variable_add_fault(env, n, "FAILURE_I");
    auto prefix = [&](node_ptr f) { return KestoSpec_prefix_comp_vars(r.spec, sub, instance, f); };
    out.push_back(SubContract{kesto_find(env, DOT, instance, n), prefix(a), prefix(g), prefix(faulty(env, pi, a)),
                              prefix(faulty(env, po, g)), kesto_find(env, DOT, instance, po),
                              kesto_find(env, DOT, instance, pi)});
  }
  return out;
}

// Prints and substitutes the component's defines: the obligation as it is
// analysed.
node_ptr finish_obligation(Run &r, KestoComponent_ptr c, node_ptr o)
{
  TamrixEnv_ptr env = r.env;
  ExprMgr_ptr e = kesto_exprs(env);
  if (KestoComponent_is_async(c)) o = async_translation(r.spec, c, o);
  o = ExprMgr_and(e, o, KestoComponent_get_constraint(c));
  if (kesto_verbose(env, 1))
    StreamMgr_nprint_output(kesto_streams(env), kesto_printer(env), "\nProof obligation:\n%N\n", o);
  node_ptr w = KestoComponent_apply_define(c, o);
  if (kesto_verbose(env, 1))
    StreamMgr_nprint_output(kesto_streams(env), kesto_printer(env), "\nProof obligation: %N\n", w);
  return w;
}

void component_tree(Run &r, KestoComponent_ptr c, node_ptr ctx)
{
  TamrixEnv_ptr env = r.env;
  ExprMgr_ptr e = kesto_exprs(env);
  StreamMgr_ptr s = kesto_streams(env);
  MasterPrinter_ptr p = kesto_printer(env);
  TamrixEnv_set_value(env, KESTO_CURRENT_COMPONENT, KestoComponent_get_name(c));
  struct Remove {
    TamrixEnv_ptr env;
    ~Remove()
    {
      if (TamrixEnv_has_value(env, KESTO_CURRENT_COMPONENT)) TamrixEnv_remove_value(env, KESTO_CURRENT_COMPONENT);
    }
  } remove{env};
  bool refined = false;
  for (KestoContract_ptr k : KestoComponent_get_contract_list(c)) {
    node_ptr id = KestoContract_get_id(k);
    extend_component(c, id, true);
    StreamMgr_reset_indent_size(s);
    const std::vector<node_ptr> *entries = KestoComponent_get_contract_refinement(c, k);
    if (entries == nullptr) continue;
    if (!refined) StreamMgr_nprint_output(s, p, "\nChecking refinement of component: %N\n", KestoComponent_get_name(c));
    refined = true;
    StreamMgr_inc_indent_size(s);
    StreamMgr_nprint_output(s, p, "Checking \"CONTRACT %N REFINEDBY ", id);
    for (size_t i = 0; i < entries->size(); ++i)
      StreamMgr_nprint_output(s, p, i + 1 < entries->size() ? "%N, " : "%N;\"\n", (*entries)[i]);
    StreamMgr_inc_indent_size(s);
    const std::vector<SubContract> subs = sub_contracts(r, c, *entries);
    node_ptr pi = variable_add_fault(env, id, "FAILURE_I");
    node_ptr po = variable_add_fault(env, id, "FAILURE_O");
    node_ptr a_faulty = faulty(env, pi, KestoContract_get_assumption(k));
    // Implementation: the sub-contracts hold unless failed, the contract
    // is violated although its assumption holds unless failed.
    node_ptr pobl = ExprMgr_true(e);
    for (const SubContract &d : subs)
      pobl = ExprMgr_and(e, pobl, ExprMgr_or(e, ExprMgr_not(e, d.assumption), d.faulty_guarantee));
    node_ptr o = ExprMgr_and(
        e, pobl, ExprMgr_not(e, ExprMgr_or(e, KestoContract_get_guarantee(k), ExprMgr_not(e, a_faulty))));
    node_ptr w = finish_obligation(r, c, o);
    if (ExprMgr_is_true(e, w)) {
      StreamMgr_nprint_output(s, p, "Checking the correct implementation of \"%N\"... [NOT OK]\n", id);
    } else if (!ExprMgr_is_false(e, w)) {
      ++r.done;
      StreamMgr_nprint_output(s, p, "(%.2f%%) Local Faults Dependencies, component: %N ... ", percent(r),
                              KestoComponent_get_name(c));
      node_ptr f = dependencies(r, c, po, w);
      node_ptr port = expr_normalize(env, expr_add_prefix(env, po, ctx));
      node_ptr result = expr_normalize(env, expr_add_prefix(env, f, ctx));
      StreamMgr_nprint_output(s, p, "Result: %N := %N\n\n", port, result);
      store(r, c, port, result);
    }
    // Environment: the contract's assumption and the other sub-contracts
    // hold, this one's assumption is violated.
    StreamMgr_print_output(s, "Checking environment:\n\n");
    for (const SubContract &d : subs) {
      node_ptr ev = ExprMgr_true(e);
      for (const SubContract &o2 : subs)
        if (o2.id != d.id)
          ev = ExprMgr_and(e, ev, ExprMgr_or(e, ExprMgr_not(e, o2.faulty_assumption), o2.faulty_guarantee));
      ev = ExprMgr_and(e, ExprMgr_and(e, ev, a_faulty), ExprMgr_not(e, d.assumption));
      node_ptr we = finish_obligation(r, c, ev);
      node_ptr port = expr_normalize(env, expr_add_prefix(env, d.input_port, ctx));
      ++r.done;
      if (ExprMgr_is_true(e, we) || ExprMgr_is_false(e, we)) {
        const bool t = ExprMgr_is_true(e, we);
        StreamMgr_nprint_output(s, p, "(%.2f%%) Local Faults Dependencies, contract: %N\n", percent(r), d.id);
        StreamMgr_nprint_output(s, p, t ? "Result: %N := TRUE\n\n" : "Result: %N := FALSE\n\n", port);
        store(r, c, port, t ? ExprMgr_true(e) : ExprMgr_false(e));
        continue;
      }
      StreamMgr_nprint_output(s, p, "(%.2f%%) Local Faults Dependencies, contract: %N ... ", percent(r), d.id);
      node_ptr f = dependencies(r, c, d.input_port, we);
      node_ptr result = expr_normalize(env, expr_add_prefix(env, f, ctx));
      StreamMgr_nprint_output(s, p, "Result: %N := %N\n\n", port, result);
      store(r, c, port, result);
    }
    StreamMgr_reset_indent_size(s);
  }
  StreamMgr_reset_indent_size(s);
}

int count_obligations(KestoSpec_ptr spec, KestoComponent_ptr root)
{
  int n = 0;
  std::vector<KestoComponent_ptr> todo{root};
  size_t steps = 0;
  while (!todo.empty()) {
    KestoComponent_ptr c = todo.back();
    todo.pop_back();
    if (++steps > 10000000) break;  // a type containing itself; reported by the walk
    for (KestoContract_ptr k : KestoComponent_get_contract_list(c))
      if (const std::vector<node_ptr> *entries = KestoComponent_get_contract_refinement(c, k); entries != nullptr)
        n += (int)entries->size() + 1;
    for (node_ptr s : KestoComponent_get_sub_list(c))
      if (KestoComponent_ptr t = KestoSpec_get_component(spec, cdr(s)); t != nullptr) todo.push_back(t);
  }
  return n;
}

// ---- The tree --------------------------------------------------------------

// Identifiers left to right; with skip_negated, a negated identifier is
// not listed.
std::vector<node_ptr> leaves(node_ptr e, bool skip_negated)
{
  std::vector<node_ptr> out;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || is_leaf_constant(n)) continue;
    if (is_identifier(n)) {
      out.push_back(n);
      continue;
    }
    if (skip_negated && node_get_type(n) == NOT && is_identifier(car(n))) continue;
    todo.push_back(cdr(n));
    todo.push_back(car(n));
  }
  return out;
}

// The operands of a chain of OR, in order (none when e is no disjunction).
std::vector<node_ptr> or_operands(node_ptr e)
{
  std::vector<node_ptr> out;
  if (e == nullptr || node_get_type(e) != OR) return out;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n != nullptr && node_get_type(n) == OR) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    } else if (n != nullptr) {
      out.push_back(n);
    }
  }
  return out;
}

struct Tree {
  std::vector<node_ptr> gates;  // in discovery order
  std::unordered_map<node_ptr, node_ptr> formula;
  std::vector<node_ptr> events;
  std::unordered_set<node_ptr> event_set;
};

// Gates and basic faults from the top port. Each node is expanded once:
// ports that depend on each other in a cycle refer to the gate already
// found instead of expanding it again.
Tree compute_gates(TamrixEnv_ptr env, KestoTable<Entry> &table, node_ptr top)
{
  Tree t;
  std::deque<node_ptr> queue{top};
  std::unordered_set<node_ptr> expanded;
  while (!queue.empty()) {
    node_ptr port = queue.front();
    queue.pop_front();
    if (!expanded.insert(port).second) continue;
    Entry *en = table.find(port);
    node_ptr f = en != nullptr ? en->formula : nullptr;
    if (f != nullptr)
      for (node_ptr y : leaves(f, true)) queue.push_back(y);
    if (f != nullptr && node_get_type(f) != FALSE) {
      if (port == top || marked(env, port)) {
        t.gates.push_back(port);
        t.formula[port] = f;
      }
    } else if (marked(env, port) && t.event_set.insert(port).second) {
      t.events.push_back(port);
    }
  }
  return t;
}

void print_hft(TamrixEnv_ptr env, KestoTable<Entry> &table, node_ptr top)
{
  StreamMgr_ptr s = kesto_streams(env);
  MasterPrinter_ptr p = kesto_printer(env);
  Tree t = compute_gates(env, table, top);
  StreamMgr_print_output(s, "\n\n");
  for (node_ptr g : t.gates) StreamMgr_nprint_output(s, p, "Intermediate Event: %N := %N;\n", g, t.formula[g]);
  StreamMgr_print_output(s, "\n");
  for (node_ptr b : t.events) StreamMgr_nprint_output(s, p, "Basic Fault:        %N;\n", b);
}

// The FaultTree+ tables. Every gate is written once and every gate and
// event number is used once; a gate met again is referred to by its
// number. Both files are written whole or the command fails.
void print_hft_ftplus(TamrixEnv_ptr env, KestoTable<Entry> &table, const std::string &prefix, node_ptr top)
{
  StreamMgr_ptr s = kesto_streams(env);
  MasterPrinter_ptr p = kesto_printer(env);
  if (!table.has(top)) {
    // Without an entry there is no tree to write; said, not left silent.
    StreamMgr_nprint_output(s, p, "WARNING: %N not found\n", top);
    return;
  }
  Tree t = compute_gates(env, table, top);
  if (t.gates.size() > 2000) {
    StreamMgr_print_output(s, "\nSKIP GENERATION OF FT+\n");
    return;
  }
  auto operands = [&](node_ptr f) {
    std::vector<node_ptr> l = or_operands(f);
    return l.empty() ? leaves(f, false) : l;
  };
  size_t width = 1;
  for (node_ptr g : t.gates) {
    const std::vector<node_ptr> l = operands(t.formula[g]);
    width = std::max(width, l.size());
    for (node_ptr x : l) width = std::max(width, leaves(x, false).size());
  }
  std::string gates = "Name\tType\tDescription";
  for (size_t i = 0; i < width; ++i) gates += "\tInput  " + std::to_string(i) + " Type and Name";
  gates += "\tPage Flag\tNotes1\r\n";
  std::string events = "Name\tSymbol Type\tDescription\tFailure Model Type\tFailure Model Parameter 0\r\n";
  auto pad = [&](size_t used) { return std::string(used < width ? width - used : 0, '\t'); };
  const std::string tail = "\tOff\tTamrix-SA probability: 0\r\n";
  std::unordered_map<node_ptr, int> number{{top, 1}};
  int next = 1;
  std::deque<node_ptr> queue{top};
  auto is_event = [&](node_ptr x) { return t.event_set.count(expr_normalize(env, x)) != 0; };
  auto is_gate = [&](node_ptr x) { return t.formula.count(expr_normalize(env, x)) != 0; };
  auto gate_ref = [&](node_ptr x) {
    node_ptr y = expr_normalize(env, x);
    auto it = number.find(y);
    if (it != number.end()) return it->second;
    number[y] = ++next;
    queue.push_back(y);
    return next;
  };
  while (!queue.empty()) {
    node_ptr v = queue.front();
    queue.pop_front();
    const std::vector<node_ptr> l = operands(t.formula[v]);
    std::vector<std::pair<node_ptr, int>> new_events;
    std::string row = "G" + std::to_string(number[v]) + "\tOR\t" + kesto_node_text(env, v);
    std::vector<std::pair<node_ptr, int>> ands;
    for (node_ptr x : l) {
      if (is_event(x)) {
        new_events.push_back({x, ++next});
        row += "\tE:E" + std::to_string(next);
      } else {
        ands.push_back({x, ++next});
        row += "\tG:G" + std::to_string(next);
      }
    }
    gates += row + pad(l.size()) + tail;
    for (auto &[x, n] : ands) {
      const std::vector<node_ptr> ids = leaves(x, false);
      std::string a = "G" + std::to_string(n) + "\tAND\t";
      for (node_ptr y : ids) {
        if (is_gate(y)) {
          a += "\tG:G" + std::to_string(gate_ref(y));
        } else {
          new_events.push_back({y, ++next});
          a += "\tE:E" + std::to_string(next);
        }
      }
      gates += a + pad(ids.size()) + tail;
    }
    for (auto &[x, n] : new_events)
      events += "E" + std::to_string(n) + "\tBasic\t" + kesto_node_text(env, x) + "\tFixed\t" + std::to_string(n) + "\r\n";
  }
  for (const auto &[name, text] : {std::pair<std::string, const std::string &>{prefix + "events.txt", events},
                                   std::pair<std::string, const std::string &>{prefix + "gates.txt", gates}}) {
    FILE *f = std::fopen(name.c_str(), "wb");
    if (f == nullptr)
      Kesto_warning_or_error_message(env, false, "Error: file %s cannot be created: %s\n", name.c_str(),
                                     std::strerror(errno));
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok)
      Kesto_warning_or_error_message(env, false, "Error: file %s cannot be written\n", name.c_str());
  }
  StreamMgr_nprint_output(s, p, "FT+ generated: %N\n", top);
}

}  // namespace

void KestoFaultTree_print(TamrixEnv_ptr env, const std::vector<std::pair<node_ptr, node_ptr>> &table, node_ptr top,
                          const char *prefix)
{
  KestoTable<Entry> t;
  for (const auto &[port, formula] : table) t.put(expr_normalize(env, port), Entry{nullptr, expr_normalize(env, formula)});
  top = expr_normalize(env, top);
  print_hft(env, t, top);
  if (prefix != nullptr) print_hft_ftplus(env, t, prefix, top);
}

void KestoSpec_generate_fault_tree(KestoSpec_ptr original, int algorithm, int bound, const char *dir)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(original);
  StreamMgr_ptr s = kesto_streams(env);
  MasterPrinter_ptr p = kesto_printer(env);
  // The failure ports go into a copy only.
  KestoSpec_ptr spec = KestoSpec_copy(original);
  struct Destroy {
    KestoSpec_ptr spec;
    ~Destroy() { KestoSpec_destroy(spec); }
  } destroy{spec};
  (void)KestoSpec_reset_checked_components(spec);
  KestoComponent_ptr sys = KestoSpec_get_system(spec);
  if (sys == nullptr) Kesto_warning_or_error_message(env, false, "Error: the specification has no system component\n");
  Run r{spec, env, algorithm, bound, {}, {}, 0, 0};
  r.total = count_obligations(spec, sys);
  // Components in the order of the walk: a component, then its
  // sub-component instances in order, each with its instance path.
  std::vector<std::pair<KestoComponent_ptr, node_ptr>> todo{{sys, Kesto_get_atom_from_symbol(KestoComponent_get_name(sys))}};
  size_t depth_guard = 0;
  while (!todo.empty()) {
    auto [c, ctx] = todo.back();
    todo.pop_back();
    if (atoms_of(ctx).size() > 1000 || ++depth_guard > 1000000)
      Kesto_warning_or_error_message(env, false, "Error: the component hierarchy does not end\n");
    component_tree(r, c, ctx);
    KestoSpec_get_checked_components(spec).insert(KestoComponent_get_name(c));
    const std::vector<node_ptr> &subs = KestoComponent_get_sub_list(c);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      KestoComponent_ptr t = KestoSpec_get_component(spec, cdr(*it));
      if (t == nullptr)
        Kesto_warning_or_error_message(env, false, "Error: component type not defined: %s\n",
                                       kesto_node_text(env, cdr(*it)).c_str());
      todo.push_back({t, kesto_find(env, DOT, ctx, kesto_norm(env, car(*it)))});
    }
  }
  StreamMgr_reset_indent_size(s);
  node_ptr sys_name = Kesto_get_atom_from_symbol(KestoComponent_get_name(sys));
  for (KestoContract_ptr k : KestoComponent_get_contract_list(sys)) {
    node_ptr top = expr_normalize(
        env, variable_add_fault(env, kesto_find(env, DOT, sys_name, KestoContract_get_id(k)), "FAILURE_O"));
    StreamMgr_print_output(s, "\n---------------------------\n");
    StreamMgr_nprint_output(s, p, "RESULTS FOR CONTRACT: %N\n\n", top);
    StreamMgr_print_output(s, "\n---------------------------\n");
    StreamMgr_print_output(s, "-- Failures Dependencies --\n");
    StreamMgr_print_output(s, "---------------------------\n");
    print_hft(env, r.table, top);
    const std::string prefix = std::string(dir) + "/" + kesto_node_text(env, top) + "-";
    StreamMgr_print_output(s, "\n---------------------------\n");
    StreamMgr_print_output(s, "--     FT+ generation     --\n");
    StreamMgr_print_output(s, "---------------------------\n");
    print_hft_ftplus(env, r.table, prefix, top);
    StreamMgr_print_output(s, "\n---------------------------\n");
  }
  StreamMgr_reset_indent_size(s);
  StreamMgr_print_output(s, "\n---------------------------\n");
  StreamMgr_print_output(s, "--          END          --\n");
  StreamMgr_print_output(s, "---------------------------\n\n");
}
