// generate_allocations: compares architecture variants (one model file
// each, its initial states the candidate allocations) by the requirement,
// cost and unreliability figures of their solutions and an objective, and
// writes the report allocations.txt.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/sa/saInt.h"
#include "addons/sa/utils/saUtils.h"
#include "core/cinit/TamrixCore.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/AddArray.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// The numbers matter: one_architecture treats 1 to 3 as the built-in objectives by a range test,
// and ALLOC_NONE as a plain listing with no optimum.
enum SaGenAllocType { ALLOC_NONE = 0, ALLOC_UNREL_SR = 1, ALLOC_UNREL_BR = 2, ALLOC_COST = 3, ALLOC_USER = 4 };

// There is no rejection here: any text other than the three keywords becomes ALLOC_USER and is
// parsed later as an expression, so a mistyped "costs" is looked up as a symbol rather than
// refused as an option value.
int SaGenAllocType_from_string(const std::string &t)
{
  if (t == "unrel_sr") return ALLOC_UNREL_SR;
  if (t == "unrel_br") return ALLOC_UNREL_BR;
  if (t == "cost") return ALLOC_COST;
  return ALLOC_USER;
}

// Defined for the three built-in objectives alone. ALLOC_NONE and ALLOC_USER have no fixed symbol
// and end in the unreachable-code error, so callers test the kind first.
const char *SaGenAllocType_to_string(int kind)
{
  switch (kind) {
  case ALLOC_UNREL_SR: return "prob_sr_word";
  case ALLOC_UNREL_BR: return "prob_br_word";
  case ALLOC_COST: return "cost_a";
  default: error_unreachable_code();
  }
  return nullptr;
}

bool has(const std::string &s, const char *p) { return s.find(p) != std::string::npos; }
// The classes are substring tests on the printed name, so the pieces may stand anywhere and in any
// order: "comp1_fr" is a requirement, "comp1_fr_type" and "comp1_fr_word" are not.
bool is_fr_symbol(const std::string &n) { return has(n, "comp") && has(n, "fr") && !has(n, "type") && !has(n, "word"); }
bool is_cost_symbol(const std::string &n) { return has(n, "comp") && has(n, "cost") && !has(n, "type"); }
bool is_cutset_symbol(const std::string &n) { return has(n, "cutset") && !has(n, "word"); }
bool is_unrel_sr_symbol(const std::string &n) { return has(n, "prob_sr_word") && !has(n, "max"); }
bool is_unrel_br_symbol(const std::string &n) { return has(n, "prob_br_word") && !has(n, "max"); }
// This can overlap with is_cost_symbol: "comp1_cost_a" satisfies both. The else-if chains test the
// component cost first, so such a name lands there and the allocation cost gets what is left.
bool is_cost_a_symbol(const std::string &n) { return has(n, "cost_a") && !has(n, "word"); }

// Handles borrowed from the environment for one architecture. They are fetched again after each
// "go", since the framework is reset between files, and must not be kept across that reset.
struct AllocRun {
  TamrixEnv_ptr env;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  SymbTable_ptr st;
  // Decimal scale of the unreliability words, taken from the model's MULT_FACTOR define: a word w
  // stands for w * 10^-mult.
  double mult = 0;
};

// The printed value of sym in the solution state; a word (one ADD per
// bit, least significant first) prints as an unsigned word constant.
bool value_text(AllocRun &r, node_ptr sym, bdd_ptr state, std::string *out)
{
  // One ADD per bit for a word, a single ADD for anything else. The state is turned into an ADD as
  // well so that the two can be combined below.
  AddArray_ptr arr = BddEnc_expr_to_addarray(r.enc, sym, nullptr);
  add_ptr s = bdd_to_add(r.dd, state);
  const int size = AddArray_get_size(arr);
  bool ok = true;
  unsigned long long word = 0;
  std::string leaf_text;
  for (int i = 0; i < size && ok; ++i) {
    // Limits the value function to the given state. As that state fixes the variables, a single
    // leaf remains and add_value can read it off.
    add_ptr v = add_if_then(r.dd, s, AddArray_get_n(arr, i));
    node_ptr leaf = add_value(r.dd, v);
    add_free(r.dd, v);
    // Without a leaf there is no value to print. Leaving by break rather than return lets the
    // shared clean-up below release s and the array.
    if (leaf == nullptr) {
      ok = false;
      break;
    }
    if (size == 1)
      leaf_text = sa_print_node(r.env, leaf);
    else if (node_get_type(leaf) == TRUE && i < 64)
      word |= 1ull << i;
  }
  add_free(r.dd, s);
  AddArray_destroy(r.dd, arr);
  if (!ok) return false;
  *out = size == 1 ? leaf_text : "0ud" + std::to_string(size) + "_" + std::to_string(word);
  return true;
}

// The number after the first "_"; false when the text has none.
bool after_underscore(const std::string &text, std::string *num)
{
  const size_t u = text.find('_');
  if (u == std::string::npos) return false;
  *num = text.substr(u + 1);
  return true;
}

// The figure of a symbol by its class, in the order requirement, cut set,
// component cost, allocation cost, unreliability; false when it has none.
bool figure(AllocRun &r, const std::string &name, const std::string &value, double *out)
{
  std::string num;
  // Requirements and cut sets hold the negated exponent, so a value of 9 means 10^-9.
  if (is_fr_symbol(name) || is_cutset_symbol(name)) {
    *out = std::pow(10.0, -std::strtod(value.c_str(), nullptr));
    return true;
  }
  if (is_cost_symbol(name) || is_cost_a_symbol(name)) {
    if (!after_underscore(value, &num)) return false;
    *out = std::strtod(num.c_str(), nullptr);
    return true;
  }
  // With mult = 9 the text "0ud32_25" gives 25 * 10^-9 = 2.5e-8.
  if (is_unrel_sr_symbol(name) || is_unrel_br_symbol(name)) {
    if (!after_underscore(value, &num)) return false;
    *out = std::strtod(num.c_str(), nullptr) * std::pow(10.0, -r.mult);
    return true;
  }
  return false;
}

// Iterative evaluation of the objective over +, -, *, / with numbers and
// symbols; a failure prints its message and sets *error.
double evaluate_node(AllocRun &r, node_ptr expr, bdd_ptr state, bool *error)
{
  StreamMgr_ptr streams = streams_of(r.env);
  // An operator node is visited twice: at stage 0 it schedules its operands, at stage 1 it
  // combines their results. The explicit stack keeps deep expressions from using up the call
  // stack.
  struct Frame {
    node_ptr n;
    int stage;
  };
  std::vector<Frame> stack{{expr, 0}};
  std::vector<double> values;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    node_ptr n = f.n;
    const int type = n == nullptr ? -1 : node_get_type(n);
    if (type == PLUS || type == MINUS || type == TIMES || type == DIVIDE) {
      if (f.stage == 0) {
        // Pushed in reverse: the left operand ends on top and is evaluated first, so at stage 1
        // the right operand is the last value. For a - b the values are [a, b], and b is popped
        // first.
        stack.push_back({n, 1});
        stack.push_back({cdr(n), 0});
        stack.push_back({car(n), 0});
        continue;
      }
      const double b = values.back();
      values.pop_back();
      const double a = values.back();
      values.pop_back();
      double v = 0;
      if (type == PLUS) v = a + b;
      else if (type == MINUS) v = a - b;
      else if (type == TIMES) v = a * b;
      else if (b == 0) {
        StreamMgr_print_error(streams, "\nError: division by zero while evaluating expression\n");
        *error = true;
      }
      else
        v = a / b;
      values.push_back(v);
      continue;
    }
    // A context without a name adds nothing to the symbol, so only its body is evaluated.
    if (type == CONTEXT && car(n) == nullptr) {
      stack.push_back({cdr(n), 0});
      continue;
    }
    if (type == NUMBER || type == NUMBER_REAL || type == NUMBER_EXP) {
      values.push_back(std::strtod(sa_print_node(r.env, n).c_str(), nullptr));
      continue;
    }
    if (type == ATOM || type == DOT) {
      std::string name = sa_print_node(r.env, n);
      // Lets a user expression use the same short words as the -p keywords. The mapping comes
      // before the lookup, as the model declares the long names.
      if (name == "unrel_sr") name = "prob_sr_word";
      else if (name == "unrel_br") name = "prob_br_word";
      else if (name == "cost") name = "cost_a";
      node_ptr sym = get_var_from_string(r.env, name.c_str());
      if (sym == nullptr || !SymbTable_is_symbol_declared(r.st, sym)) {
        StreamMgr_print_error(streams, "\nError: unresolved symbol while evaluating expression: %s\n", name.c_str());
        *error = true;
        values.push_back(0);
        continue;
      }
      std::string text;
      double v = 0;
      if (!value_text(r, sym, state, &text) || !figure(r, name, text, &v)) {
        // No class, or a value without "_": no figure to compute.
        StreamMgr_print_error(streams, "Error: no figure for symbol %s\n", name.c_str());
        *error = true;
      }
      values.push_back(v);
      continue;
    }
    // Also reached by a null node, whose type was set to -1 above.
    StreamMgr_print_error(streams, "\nError: unsupported operator while evaluating expression\n");
    *error = true;
    values.push_back(0);
  }
  return values.empty() ? 0 : values.back();
}

// The index is shared with the headings of my_print_set_of_states: 0 requirements, 1 component
// costs, 2 cut sets, 3 and 4 the two unreliabilities, 5 allocation cost. Change both together.
struct SymbolClasses {
  std::vector<node_ptr> cls[6];
};

SymbolClasses collect_symbols(AllocRun &r)
{
  SymbolClasses c;
  array_t *layers = SymbTable_get_class_layer_names(r.st, nullptr);
  NodeList_ptr syms = SymbTable_get_layers_sf_symbols(r.st, layers);
  for (ListIter_ptr it = NodeList_get_first_iter(syms); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr s = NodeList_get_elem_at(syms, it);
    // Single bits of a word are skipped; their names contain the word's name and would otherwise
    // be classed as figures of their own.
    if (node_get_type(s) == BIT) continue;
    const std::string n = sa_print_node(r.env, s);
    // The first match wins, so a symbol is listed under one heading at most.
    if (is_fr_symbol(n)) c.cls[0].push_back(s);
    else if (is_cost_symbol(n)) c.cls[1].push_back(s);
    else if (is_cutset_symbol(n)) c.cls[2].push_back(s);
    else if (is_unrel_sr_symbol(n)) c.cls[3].push_back(s);
    else if (is_unrel_br_symbol(n)) c.cls[4].push_back(s);
    else if (is_cost_a_symbol(n)) c.cls[5].push_back(s);
  }
  NodeList_destroy(syms);
  return c;
}

// Prints the figure as figure() would compute it, but keeps the model's own digits where it can: a
// requirement of 9 appears as "1e-9" and a cost of "0ud8_25" as "25". Unreliabilities need the
// scaling, so they go through figure().
void print_fun(AllocRun &r, FILE *out, node_ptr sym, bdd_ptr state)
{
  const std::string name = sa_print_node(r.env, sym);
  std::string value;
  if (!value_text(r, sym, state, &value)) value = "?";
  std::fprintf(out, "    %s = ", name.c_str());
  std::string num;
  if (is_fr_symbol(name) || is_cutset_symbol(name))
    std::fprintf(out, "1e-%s", value.c_str());
  else if (is_cost_symbol(name) || is_cost_a_symbol(name))
    std::fprintf(out, "%s", after_underscore(value, &num) ? num.c_str() : value.c_str());
  else {
    double v = 0;
    if (figure(r, name, value, &v))
      std::fprintf(out, "%e", v);
    else
      std::fprintf(out, "%s", value.c_str());
  }
  std::fprintf(out, "\n");
  std::fflush(out);
}

// Prints the solutions from "from" up to but not including "to". The heading uses the position in
// the full vector, so an optimal solution keeps the number it had in the complete list.
int my_print_set_of_states(AllocRun &r, const std::vector<bdd_ptr> &states, size_t from, size_t to, node_ptr objective,
                           FILE *out)
{
  static const char *const headings[] = {"Components Functional Requirements\n", "Components Costs\n",
                                         "Cut Sets Probability\n", "Unreliability (Safety Requirement)\n",
                                         "Unreliability (Basic)\n", "Allocation Cost\n"};
  SymbolClasses c = collect_symbols(r);
  for (size_t i = from; i < to; ++i) {
    double value = 0;
    // Evaluated before anything is printed, so a failing objective leaves no half-written solution
    // block in the report.
    if (objective != nullptr) {
      bool error = false;
      value = evaluate_node(r, objective, states[i], &error);
      if (error) return 1;
    }
    std::fprintf(out, "\n------- Solution %d ------\n", static_cast<int>(i + 1));
    for (int k = 0; k < 6; ++k) {
      std::fprintf(out, "%s", headings[k]);
      for (node_ptr s : c.cls[k]) print_fun(r, out, s, states[i]);
    }
    if (objective != nullptr) std::fprintf(out, "Optimization Function\n    opt_fun = %e\n", value);
    std::fprintf(out, "-------------------------\n");
  }
  return 0;
}

int usage_allocations(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: generate_allocations [-h] [-p opt_type] [-x \"prefix_string\"] in_file_1 ... in_file_n\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
  StreamMgr_print_error(s, "   -p opt_type \tComputes optimal allocation (possible values are \"unrel_sr\", \"unrel_br\", "
                           "\"cost\", \"<user_defined_expression>\")\n");
  StreamMgr_print_error(s, "   -x prefix \tPrefixes generated file names with \"prefix\"\n");
  return 1;
}

// One architecture: its solutions listed and, with an objective, its
// optimal ones; the run's optimum updated. Every BDD is released before
// the caller resets the framework.
struct AllocTotals {
  std::vector<double> best;
  std::vector<char> arch_opt;
  std::vector<std::string> names;
  bool overall_set = false;
  double overall = 0;
  size_t overall_at = 0;
};

int one_architecture(TamrixEnv_ptr env, FILE *out, size_t i, const std::string &file, int kind,
                     const std::string &user_text, AllocTotals &t)
{
  StreamMgr_ptr streams = streams_of(env);
  std::vector<double> &best = t.best;
  std::vector<char> &arch_opt = t.arch_opt;
  std::vector<std::string> &names = t.names;
  bool &overall_set = t.overall_set;
  double &overall = t.overall;
  size_t &overall_at = t.overall_at;
  AllocRun r{env, BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), nullptr,
             SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE))};
  r.dd = BddEnc_get_dd_manager(r.enc);
  // Text that does not start with a number converts to 0, which makes the scale factor 1.
  r.mult = std::strtod(get_define_body_string(env, r.st, "MULT_FACTOR").c_str(), nullptr);
  names[i] = get_define_body_string(env, r.st, "arch_name");
  BddFsm_ptr fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  bdd_ptr init = BddFsm_get_init(fsm);
  bdd_ptr cons = BddFsm_get_state_constraints(fsm);
  // A candidate allocation is an initial state that also meets the state constraints.
  bdd_ptr both = bdd_and(r.dd, init, cons);
  bdd_ptr sols = BddEnc_apply_state_frozen_input_vars_mask_bdd(r.enc, both);
  bdd_free(r.dd, both);
  bdd_free(r.dd, cons);
  bdd_free(r.dd, init);
  // Restricted to state and frozen variables: inputs are abstracted.
  bdd_ptr icube = BddEnc_get_input_vars_cube(r.enc);
  // Done before counting: otherwise the same allocation would be counted and listed once for every
  // input value that goes with it.
  bdd_ptr solutions = bdd_forsome(r.dd, sols, icube);
  bdd_free(r.dd, icube);
  bdd_free(r.dd, sols);
  const double count = BddEnc_count_states_of_bdd(r.enc, solutions);
  // Checked before the vector is allocated, as the count is a double that can grow far beyond what
  // can be enumerated.
  if (count > 1e6) {
    bdd_free(r.dd, solutions);
    StreamMgr_print_error(streams, "Error: more than 1000000 solutions in file %s\n", file.c_str());
    return 1;
  }
  std::vector<bdd_ptr> states(static_cast<size_t>(count), nullptr);
  if (!states.empty()) BddEnc_pick_all_terms_states(r.enc, solutions, states.data(), static_cast<int>(states.size()));
  bdd_free(r.dd, solutions);
  // Owns the picked states from here on, so the early returns below need no clean-up of their own.
  struct Free {
    DDMgr_ptr dd;
    std::vector<bdd_ptr> &s;
    ~Free()
    {
      for (bdd_ptr b : s)
        if (b != nullptr) bdd_free(dd, b);
    }
  } free_states{r.dd, states};

  node_ptr objective = nullptr;
  if (kind >= 1 && kind <= 3)
    objective = get_var_from_string(env, SaGenAllocType_to_string(kind));
  else if (kind == ALLOC_USER) {
    const char *words[] = {"generate_allocations", user_text.c_str()};
    node_ptr parsed = nullptr;
    int failed = 1;
    ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    // A parser error raised through the error manager ends up here as ran == false instead of
    // leaving the function, and is reported together with the ordinary failure status.
    const bool ran = ErrorMgr_protect(errors, [&] {
      failed = Parser_ReadCmdFromString(env, 2, words, "SIMPWFF ", ";\n", &parsed);
    });
    if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != SIMPWFF) {
      StreamMgr_print_error(streams, "\nInternal Parsing Error\n");
      return 1;
    }
    // The parsed text is wrapped in a SIMPWFF node; the expression is its first child.
    objective = car(parsed);
  }
  if (i > 0) std::fprintf(out, "\n");
  std::fprintf(out, "==================================================\n");
  std::fprintf(out, "              ARCHITECTURE %s\n", names[i].c_str());
  std::fprintf(out, "==================================================\n");
  std::fprintf(out, "\n=================\nLIST OF SOLUTIONS\n=================\n");
  if (states.empty()) std::fprintf(out, "NO SOLUTIONS FOUND\n");
  if (my_print_set_of_states(r, states, 0, states.size(), nullptr, out) != 0) {
    return 1;
  }
  if (objective != nullptr && !states.empty()) {
    std::vector<char> flag(states.size(), 0);
    size_t best_at = 0;
    int nr = 0;
    for (size_t j = 0; j < states.size(); ++j) {
      bool error = false;
      const double v = evaluate_node(r, objective, states[j], &error);
      if (error) {
        return 1;
      }
      // Flags of earlier solutions are not cleared when a better one turns up. For values 5, 3, 4,
      // 3 the flags are set at 0, 1 and 3, best_at is 1 and nr is 2; printing from best_at skips
      // the stale flag at 0.
      if (j == 0 || v < best[i]) {
        best[i] = v;
        best_at = j;
        nr = 1;
        flag[j] = 1;
      }
      else if (v == best[i]) {
        ++nr;
        flag[j] = 1;
      }
      // The same scheme across architectures. Ties are exact comparisons of doubles, so two
      // architectures share the optimum only if their figures evaluate to the identical value.
      if (!overall_set || v < overall) {
        overall_set = true;
        overall = v;
        overall_at = i;
        arch_opt[i] = 1;
      }
      else if (v == overall)
        arch_opt[i] = 1;
    }
    const char *kind_name = kind == ALLOC_UNREL_SR ? "unrel_sr"
                            : kind == ALLOC_UNREL_BR ? "unrel_br"
                            : kind == ALLOC_COST     ? "cost"
                                                     : "user_defined";
    std::fprintf(out, "\n=================\nOPTIMAL SOLUTIONS\n=================\n\n");
    std::fprintf(out, "NR SOLUTIONS = %d (opt_type = %s", nr, kind_name);
    if (kind == ALLOC_USER) std::fprintf(out, ", opt_expr = %s", user_text.c_str());
    std::fprintf(out, ")\n");
    for (size_t j = best_at; j < states.size(); ++j)
      if (flag[j] && my_print_set_of_states(r, states, j, j + 1, objective, out) != 0) {
        return 1;
      }
  }
  return 0;
}

// Each file goes through the same cycle: set it as the input, build the model with "go", evaluate
// it, reset. Only AllocTotals and the open report carry over from one file to the next, and the
// first failure ends the run with what was written so far left in the report.
int GenerateOptimizeAllocations(TamrixEnv_ptr env, const std::vector<std::string> &files, const std::string &prefix,
                                int kind, const std::string &user_text)
{
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  const char *saved_c = get_input_file(opts);
  const bool had_input = saved_c != nullptr;
  // Copied because the loop overwrites the input file option that the pointer was read from.
  const std::string saved = had_input ? saved_c : "";
  // Puts the caller's input file back on every way out, the failed fopen included. It holds a
  // reference to saved, which must therefore be declared before it.
  struct Restore {
    OptsHandler_ptr opts;
    bool had;
    const std::string &saved;
    ~Restore()
    {
      if (had)
        set_input_file(opts, saved.c_str());
      else
        reset_input_file(opts);
    }
  } restore{opts, had_input, saved};
  const std::string report = prefix + "allocations.txt";
  FILE *out = std::fopen(report.c_str(), "w");
  if (out == nullptr) {
    StreamMgr_print_error(streams, "Error: output file \"%s\" can not be opened for writing\n", report.c_str());
    return 1;
  }
  struct Close {
    FILE *f;
    ~Close() { std::fclose(f); }
  } close_out{out};
  // Drops whatever model the session had loaded, so that the first "go" starts from a reset
  // framework like the later ones.
  TamrixCore_reset(env);
  const size_t n = files.size();
  AllocTotals totals;
  totals.best.assign(n, 0);
  totals.arch_opt.assign(n, 0);
  totals.names.assign(n, "");
  for (size_t i = 0; i < n; ++i) {
    set_input_file(opts, files[i].c_str());
    if (Cmd_CommandExecute(env, "go") != 0) {
      StreamMgr_print_error(streams, "\nFile %s: model compilation error\n", files[i].c_str());
      TamrixCore_reset(env);
      return 1;
    }
    const int r = one_architecture(env, out, i, files[i], kind, user_text, totals);
    TamrixCore_reset(env);
    if (r != 0) return 1;
  }
  // overall_set stays false when no architecture has a solution, and the section is then left out.
  if (kind != ALLOC_NONE && totals.overall_set) {
    std::fprintf(out, "\n============================================================\n");
    std::fprintf(out, "                 OPTIMAL ARCHITECTURE(S)\n");
    std::fprintf(out, "============================================================\n\n");
    // Starts at the first architecture that reached the optimum. With optima 5, 3, 3 the flag of
    // the first is stale, overall_at is 1, and the second and third names are printed.
    for (size_t i = totals.overall_at; i < n; ++i)
      if (totals.arch_opt[i]) std::fprintf(out, "%s\n", totals.names[i].c_str());
  }
  std::fflush(out);
  return 0;
}

}  // namespace

int CommandOptimizeAllocation(TamrixEnv_ptr env, int argc, char **argv)
{
  int kind = ALLOC_NONE;
  std::string user_text, prefix;
  // The option scanner keeps its position in globals, so it must be rewound before each command's
  // arguments.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hp:x:")) != EOF) {
    if (c == 'p') {
      user_text = util_optarg;
      kind = SaGenAllocType_from_string(user_text);
    }
    else if (c == 'x')
      prefix = util_optarg;
    else
      return usage_allocations(env);
  }
  if (util_optind >= argc) return usage_allocations(env);
  if (CheckRuntimeOptions(env) != 0) return 1;
  std::vector<std::string> files(argv + util_optind, argv + argc);
  // Stays 1 unless the protected body runs to its end and stores its own result.
  int r = 1;
  if (!sa_run_protected(env, "GenerateOptimizeAllocations",
                        [&] { r = GenerateOptimizeAllocations(env, files, prefix, kind, user_text); }))
    return 1;
  return r;
}
