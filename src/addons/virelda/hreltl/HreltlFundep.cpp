// Functional-dependency and generated-constraint checks: both reduce to the
// satisfiability check, on a self-composition of the specification (two runs
// that agree so far and then differ in a control) or on the specification
// with one possibility condition added.
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"

namespace {

// Gathers the managers of one environment and the few node helpers both checks need. Equal nodes
// made by mk are the same pointer, which the maps keyed by node_ptr in this file rely on.
struct Env {
  TamrixEnv_ptr env;
  NodeMgr_ptr nm;
  MasterPrinter_ptr printer;
  Logger_ptr logger;
  StreamMgr_ptr streams;
  OptsHandler_ptr opts;
  explicit Env(TamrixEnv_ptr e)
      : env(e), nm((NodeMgr_ptr)TamrixEnv_get_value(e, ENV_NODE_MGR)),
        printer(MASTER_PRINTER(TamrixEnv_get_value(e, ENV_WFF_PRINTER))),
        logger((Logger_ptr)TamrixEnv_get_value(e, ENV_LOGGER)),
        streams((StreamMgr_ptr)TamrixEnv_get_value(e, ENV_STREAM_MANAGER)),
        opts(OPTS_HANDLER(TamrixEnv_get_value(e, ENV_OPTS_HANDLER)))
  {
  }
  node_ptr mk(int t, node_ptr l, node_ptr r) const { return NodeMgr_find_node(nm, t, l, r); }
  std::string text(node_ptr n) const
  {
    char *s = sprint_node(printer, n);
    // The printed string belongs to the caller and is freed here after copying; a null result
    // becomes the empty text.
    std::string r = s != nullptr ? s : "";
    std::free(s);
    return r;
  }
  node_ptr atom(const std::string &name) const
  {
    UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
    return mk(ATOM, (node_ptr)UStringMgr_find_string(strings, name.c_str()), nullptr);
  }
};

// Kinds whose fields are not child nodes: an ATOM holds a string and a NUMBER an integer, so a
// walk that followed car would treat them as node pointers.
bool is_leaf(int t)
{
  return t == ATOM || t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD ||
         t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP || t == FAILURE || t == TRUE ||
         t == FALSE;
}

// The expression with every name the map holds replaced; iterative, memoised.
node_ptr substitute(const Env &e, node_ptr root, const std::unordered_map<node_ptr, node_ptr> &map)
{
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (n == nullptr || done.count(n) != 0) continue;
    // The map is consulted before the kind of the node, so a compound name is replaced whole and
    // the replacement is not walked again.
    auto hit = map.find(n);
    if (hit != map.end()) {
      done[n] = hit->second;
      continue;
    }
    const int t = node_get_type(n);
    if (is_leaf(t)) {
      done[n] = n;
      continue;
    }
    if (!expanded) {
      // The node goes back below its operands and is met a second time, marked as expanded, when
      // their results are in done. The explicit stack keeps deep formulas from exhausting the call
      // stack.
      stack.push_back({n, true});
      stack.push_back({car(n), false});
      stack.push_back({cdr(n), false});
      continue;
    }
    node_ptr l = car(n) != nullptr ? done[car(n)] : nullptr;
    node_ptr r = cdr(n) != nullptr ? done[cdr(n)] : nullptr;
    done[n] = e.mk(t, l, r);
  }
  return root == nullptr ? nullptr : done[root];
}

// Splits a list of names at the commas, dropping blanks, tabs and empty entries: "a, b,,c" gives
// a, b and c, and "," gives an empty list.
std::vector<std::string> split(const char *text)
{
  std::vector<std::string> out;
  std::string cur;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else if (*p != ' ' && *p != '\t') {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// A valid specification holds on all paths, so it counts as consistent just like a satisfiable
// one.
bool consistent(Hreltl_ptr s)
{
  const HreltlStatus st = Hreltl_get_status(s);
  return st == HRELTL_STATUS_SAT || st == HRELTL_STATUS_VALID;
}

}  // namespace

// Builds two runs of the specification side by side and asks whether they can agree up to a moment
// where the events hold and then differ in a control. Such a pair shows that the events do not
// determine the controls. The result 0 means that the check was carried out, whatever the verdict;
// 1 means that it was not.
int hreltl_check_fundep(Hreltl_ptr spec, int bound, bool exact, const char *events,
                        const char *controls)
{
  Env e(Hreltl_get_environment(spec));
  if (events == nullptr || controls == nullptr) return 1;
  if (opt_verbose_level_gt(e.opts, 0))
    Logger_log(e.logger, "Updating specification with additional variables and constraints.\n");
  // All additions go to this copy, so the caller's specification stays as it was. From here on
  // every return has to destroy it.
  Hreltl_ptr work = Hreltl_copy(spec);
  // Copies in the order state, input, frozen; the map keeps that order.
  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  std::unordered_map<node_ptr, node_ptr> copy_of;
  auto copy_section = [&](node_ptr vars, void (*add)(Hreltl_ptr, node_ptr, node_ptr)) {
    std::vector<node_ptr> names;
    for (node_ptr l = vars; l != nullptr; l = cdr(l)) names.push_back(car(l));
    for (node_ptr v : names) {
      std::string name = e.text(v) + "_";
      // The new name must be free among variables and defines alike. x becomes x_, or x__ if x_ is
      // taken; the test looks at work, so names given to earlier copies are avoided too.
      while (Hreltl_get_type(work, e.atom(name)) != nullptr ||
             Hreltl_get_define_body(work, e.atom(name)) != nullptr)
        name += "_";
      node_ptr c = e.atom(name);
      add(work, c, Hreltl_get_type(spec, v));
      copy_of[v] = c;
      pairs.emplace_back(v, c);
    }
  };
  copy_section(Hreltl_get_state_vars(spec), Hreltl_add_state_var);
  copy_section(Hreltl_get_input_vars(spec), Hreltl_add_input_var);
  copy_section(Hreltl_get_frozen_vars(spec), Hreltl_add_frozen_var);
  // The second run obeys the same constraints, written over the copied variables; the originals
  // came into work with Hreltl_copy.
  for (node_ptr l = Hreltl_get_constraints(spec); l != nullptr; l = cdr(l))
    Hreltl_add_constraint(work, substitute(e, car(l), copy_of));

  node_ptr E = nullptr;
  for (const std::string &n : split(events)) {
    node_ptr v = e.atom(n);
    if (!Hreltl_is_variable(spec, v)) {
      StreamMgr_print_error(e.streams, "Wrong input: event variable %s does not exist.", n.c_str());
      Hreltl_destroy(work);
      return 1;
    }
    // Several events are joined by AND: the moment of interest is one where all of them hold.
    E = E == nullptr ? v : e.mk(AND, E, v);
  }
  node_ptr C = nullptr;
  for (const std::string &n : split(controls)) {
    node_ptr v = e.atom(n);
    if (!Hreltl_is_variable(spec, v)) {
      StreamMgr_print_error(e.streams, "Wrong input: control variable %s does not exist.", n.c_str());
      Hreltl_destroy(work);
      return 1;
    }
    // The controls are compared in the next state, since both runs are still equal in the present
    // one. One differing control is enough, hence the OR below: for c and d it is next(c) unlike
    // next(c_) or next(d) unlike next(d_).
    node_ptr differ = e.mk(NOT, e.mk(IFF, e.mk(NEXT, v, nullptr), e.mk(NEXT, copy_of[v], nullptr)),
                           nullptr);
    C = C == nullptr ? differ : e.mk(OR, C, differ);
  }
  // A list such as "," passes the null test at the top but names no variable, so it is caught
  // here.
  if (E == nullptr || C == nullptr) {
    Hreltl_destroy(work);
    return 1;
  }
  node_ptr Q = nullptr;
  for (const auto &p : pairs) {
    node_ptr eq = e.mk(EQUAL, p.first, p.second);
    Q = Q == nullptr ? eq : e.mk(AND, Q, eq);
  }
  if (Q == nullptr) Q = e.mk(TRUE, nullptr, nullptr);
  // Q says that the runs agree on all copied variables. Q U (Q & E & C) lets them agree step by
  // step until the events hold, with a control that differs one step later. As Q still holds at
  // that moment, the events hold in both runs.
  Hreltl_add_constraint(work, e.mk(U, Q, e.mk(AND, Q, e.mk(AND, E, C))));
  if (opt_verbose_level_gt(e.opts, 1)) {
    Logger_log(e.logger, "\nList of all constraints:\n");
    for (node_ptr l = Hreltl_get_constraints(work); l != nullptr; l = cdr(l))
      Logger_log(e.logger, "\nCONSTRAINT %s", e.text(car(l)).c_str());
    Logger_log(e.logger, "\n");
  }
  if (opt_verbose_level_gt(e.opts, 0))
    Logger_log(e.logger, "Checking satisfiability of a new specification\n");
  // The bound travels through the options, not through the call, and has to be set first.
  set_bmc_pb_length(e.opts, bound);
  const int rc = hreltl_check_satisfiability(e.env, work, exact, true, HRELTL_ALG_BMC, nullptr, false);
  // The status lives in work, so it is read before the copy is destroyed; rc is tested after that,
  // so the error path needs no cleanup.
  const bool differ = consistent(work);
  Hreltl_destroy(work);
  if (rc != 0) return 1;
  // A satisfying path is a pair of runs that disagree, so a positive status selects the text with
  // NOT.
  Logger_log(e.logger, differ ? "\n%s is NOT deterministically determined with %s\n"
                              : "\n%s is deterministically determined with %s\n",
             controls, events);
  return 0;
}

namespace {

// One candidate condition: the constraints or variables it came from, the number of the rule as
// printed, and the verdict. consistent is -1 until the check has run, then 1 or 0.
struct Generated {
  node_ptr formula;
  std::vector<node_ptr> origins;
  const char *rule;
  int consistent = -1;
};

// Collects the names in order of visit, with repetitions; the caller drops the ones it has already
// declared.
void collect_idents(node_ptr root, std::vector<node_ptr> &out)
{
  std::vector<node_ptr> todo{root};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const int t = node_get_type(n);
    if (t == ATOM) {
      out.push_back(n);
      continue;
    }
    if (is_leaf(t)) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
}

}  // namespace

// Derives possibility conditions from the specification and tests them one at a time. Rule 2 reads
// the constraints, rule 3 combines its results in pairs, and rule 1 looks at the variables alone.
// The return value tells whether the checks ran, so a condition that turns out inconsistent still
// gives 0.
int hreltl_check_gencon_sat(Hreltl_ptr spec, int bound, bool exact, FILE *table)
{
  Env e(Hreltl_get_environment(spec));
  // The generated list, front first; the index finds a formula met again.
  std::vector<Generated> front;  // kept in generation order, read backwards
  std::unordered_map<node_ptr, std::size_t> index;
  auto generate = [&](node_ptr f, const std::vector<node_ptr> &origins, const char *rule) {
    auto it = index.find(f);
    // A formula met again gains origins instead of a second entry: G (a -> b) and G (a -> c) both
    // yield F a, listed once with the two constraints behind it. The index stores positions, which
    // stay right when the vector grows.
    if (it != index.end()) {
      for (node_ptr o : origins) front[it->second].origins.push_back(o);
      return;
    }
    index[f] = front.size();
    front.push_back({f, origins, rule});
  };

  // Rule 2: the antecedents and until operands of the constraints.
  struct Item { node_ptr n; bool under_g; bool negated; };
  for (node_ptr l = Hreltl_get_constraints(spec); l != nullptr; l = cdr(l)) {
    node_ptr origin = car(l);
    std::vector<Item> todo{{origin, false, false}};
    while (!todo.empty()) {
      Item it = todo.back();
      todo.pop_back();
      node_ptr n = it.n;
      if (n == nullptr) continue;
      switch (node_get_type(n)) {
        case G: todo.push_back({car(n), true, it.negated}); break;
        case NOT: todo.push_back({car(n), it.under_g, !it.negated}); break;
        case AND: case OR:
          // The right operand is pushed first so that the left one is taken from the stack first.
          todo.push_back({cdr(n), it.under_g, it.negated});
          todo.push_back({car(n), it.under_g, it.negated});
          break;
        case IMPLIES:
          // Under a G that is not negated, the implication is of interest only if its antecedent
          // can occur, so F of the antecedent is generated.
          if (it.under_g && !it.negated) generate(e.mk(F, car(n), nullptr), {origin}, "2");
          todo.push_back({car(n), it.under_g, it.negated});
          break;
        case U:
          if (!it.negated) {
            // For p U q the condition is that p can fail at some time, F !p, and the walk goes on
            // into q. Under a negation it is F q instead, and the walk goes on into p.
            generate(e.mk(F, e.mk(NOT, car(n), nullptr), nullptr), {origin}, "2");
            todo.push_back({cdr(n), it.under_g, false});
          } else {
            generate(e.mk(F, cdr(n), nullptr), {origin}, "2");
            todo.push_back({car(n), it.under_g, true});
          }
          break;
        default: break;
      }
    }
  }

  // Rule 3: pairs of generated conditions that can hold together.
  std::vector<Generated> rule2(front.rbegin(), front.rend());
  std::vector<Generated> rule3;
  // Taking j above i visits each unordered pair once; four conditions make six checks.
  for (std::size_t i = 0; i < rule2.size(); ++i)
    for (std::size_t j = i + 1; j < rule2.size(); ++j) {
      // Rule 2 formulas all have the form F c, so car removes the F. F a and F b give a & b, which
      // asks for both at the same moment.
      node_ptr both = e.mk(AND, car(rule2[i].formula), car(rule2[j].formula));
      // The pair is tested in a small specification that holds just the variables it mentions and
      // none of the original constraints. Pairs that exclude each other by themselves are thus
      // dropped before the full check.
      Hreltl_ptr small = Hreltl_create(e.env);
      std::vector<node_ptr> ids;
      collect_idents(both, ids);
      for (node_ptr id : ids) {
        if (Hreltl_get_type(small, id) != nullptr || !Hreltl_is_variable(spec, id)) continue;
        using Add = void (*)(Hreltl_ptr, node_ptr, node_ptr);
        const std::pair<node_ptr, Add> sections[] = {
            {Hreltl_get_state_vars(spec), &Hreltl_add_state_var},
            {Hreltl_get_input_vars(spec), &Hreltl_add_input_var},
            {Hreltl_get_frozen_vars(spec), &Hreltl_add_frozen_var}};
        // The variable is looked up in the three sections so that it is declared in small as the
        // same kind, state, input or frozen, as in the original.
        for (const auto &[vars, add] : sections)
          for (node_ptr v = vars; v != nullptr; v = cdr(v))
            if (car(v) == id) add(small, id, Hreltl_get_type(spec, id));
      }
      Hreltl_add_constraint(small, both);
      set_bmc_pb_length(e.opts, bound);
      const int rc = hreltl_check_satisfiability(e.env, small, exact, true, HRELTL_ALG_BMC,
                                                 nullptr, false);
      const bool sat = consistent(small);
      Hreltl_destroy(small);
      if (rc != 0) return 1;
      if (!sat) continue;
      std::vector<node_ptr> origins = rule2[i].origins;
      origins.insert(origins.end(), rule2[j].origins.begin(), rule2[j].origins.end());
      rule3.push_back({e.mk(F, both, nullptr), origins, "3"});
    }

  // Rule 1: each Boolean can be true and false; continuous ones grow.
  std::vector<Generated> rule1;
  // For a Boolean b the conditions are F (b = TRUE) and F (b = FALSE). A continuous state variable
  // x gives G (x > 0), which asks for a run where x stays positive.
  node_ptr t = e.mk(TRUE, nullptr, nullptr), f = e.mk(FALSE, nullptr, nullptr);
  for (node_ptr vars : {Hreltl_get_input_vars(spec), Hreltl_get_state_vars(spec)}) {
    for (node_ptr value : {t, f})
      for (node_ptr v = vars; v != nullptr; v = cdr(v))
        if (node_get_type(Hreltl_get_type(spec, car(v))) == BOOLEAN)
          rule1.push_back({e.mk(F, e.mk(EQUAL, car(v), value), nullptr), {car(v)}, "1"});
  }
  for (node_ptr v = Hreltl_get_state_vars(spec); v != nullptr; v = cdr(v))
    if (node_get_type(Hreltl_get_type(spec, car(v))) == CONTINUOUS)
      rule1.push_back({e.mk(G, e.mk(GT, car(v), e.mk(NUMBER, NODE_FROM_INT(0), nullptr)), nullptr),
                       {car(v)}, "1"});

  // The final list: rule 1 (last added first), rule 3 in order, rule 2.
  std::vector<Generated> all(rule1.rbegin(), rule1.rend());
  all.insert(all.end(), rule3.begin(), rule3.end());
  all.insert(all.end(), rule2.begin(), rule2.end());
  auto origin_text = [&](const Generated &g) {
    std::string s;
    for (std::size_t k = 0; k < g.origins.size(); ++k)
      s += (k > 0 ? ", " : "") + e.text(g.origins[k]);
    return s;
  };
  for (Generated &g : all) {
    const std::string ft = e.text(g.formula);
    Logger_log(e.logger, "\nChecking: %s \nGenerated from: %s %s\n", ft.c_str(),
               origin_text(g).c_str(), g.rule);
    // Each condition is added to a fresh copy, so the verdict on one does not depend on those
    // tested before it.
    Hreltl_ptr work = Hreltl_copy(spec);
    Hreltl_add_constraint(work, g.formula);
    set_bmc_pb_length(e.opts, bound);
    const int rc = hreltl_check_satisfiability(e.env, work, exact, true, HRELTL_ALG_BMC, nullptr,
                                               false);
    const bool sat = consistent(work);
    Hreltl_destroy(work);
    if (rc != 0) return 1;
    g.consistent = sat ? 1 : 0;
    Logger_log(e.logger, sat ? "Result:%s is consistent with the specification \n"
                             : "Result:%s is NOT consistent with the specification \n",
               ft.c_str());
  }
  // The table is written after all checks have finished, so a check that fails on the way leaves
  // it without rows. The stream is flushed but not closed, as it belongs to the caller.
  if (table != nullptr) {
    std::fputs("CONSTRAINT ; GENERATED FROM ; RULE ; CONSISTENT\n", table);
    for (const Generated &g : all)
      std::fprintf(table, " %s ; %s ;  %s ; %s\n", e.text(g.formula).c_str(),
                   origin_text(g).c_str(), g.rule, g.consistent == 1 ? "yes" : "NO ");
    std::fflush(table);
  }
  return 0;
}
