// The tableau builder. The formula is normalised to OR, NOT, U, S, X, Y
// over shared propositions, so that each subformula is one node and gets
// one name; the translation collects the module's sections, each entry
// once, and the module is assembled from them at the end.
#include "core/ltl/ltl2smv/ltl2smv.h"

#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

// An ordered list that holds each element once.
class UniqueList {
 public:
  // The set only answers membership; the vector fixes the order, so the module's text does not
  // depend on node addresses.
  void add(node_ptr e)
  {
    if (d_seen.insert(e).second) d_items.push_back(e);
  }
  const std::vector<node_ptr> &items() const { return d_items; }

 private:
  std::vector<node_ptr> d_items;
  std::set<node_ptr> d_seen;
};

// Translates one formula. build() normalises it, transform() turns the result into a state
// expression while filling the section lists, and build() then assembles the module from those
// lists. Names, memo tables and lists accumulate in the object, so each formula needs a new one.
// The tables are keyed by node address, which works because normalise() and share() give equal
// subformulas the same node.
class Tableau {
 public:
  Tableau(TamrixEnv_ptr env, unsigned int n, const char *const *names)
      : d_env(env),
        d_nodes(static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR))),
        d_exprs(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER))),
        d_errors(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER))),
        d_n(n)
  {
    // A null array or a null entry selects the default. A non-null array must have three entries,
    // and since only the pointers are kept, the strings must outlive this object.
    d_var_prefix = names != nullptr && names[0] != nullptr ? names[0] : "LTL_";
    d_var_suffix = names != nullptr && names[1] != nullptr ? names[1] : "_SPECF_";
    d_mod_prefix = names != nullptr && names[2] != nullptr ? names[2] : "ltl_spec_";
  }

  node_ptr build(node_ptr formula, bool single_justice);

 private:
  node_ptr normalise(node_ptr f);
  node_ptr share(node_ptr f);
  node_ptr transform(node_ptr f, bool positive);
  node_ptr name_of(node_ptr f, bool force);
  node_ptr fresh_name();
  // Returns the shared node for these operands, so equal results can be compared by address;
  // fresh() below makes a new node at each call and is used for the module's declarations.
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nodes, type, l, r); }
  static bool is_connective(int type);
  static bool complements(node_ptr a, node_ptr b);
  bool is_word(node_ptr e);
  node_ptr fresh(int type, node_ptr l, node_ptr r) { return NodeMgr_new_node(d_nodes, type, l, r); }
  node_ptr op_not(node_ptr a) { return ExprMgr_not(d_exprs, a); }
  node_ptr op_or(node_ptr a, node_ptr b) { return ExprMgr_or(d_exprs, a, b); }
  node_ptr op_and(node_ptr a, node_ptr b) { return ExprMgr_and(d_exprs, a, b); }
  node_ptr op_eq(node_ptr a, node_ptr b) { return ExprMgr_equal(d_exprs, a, b, nullptr); }
  node_ptr op_next(node_ptr a) { return ExprMgr_next(d_exprs, a, nullptr); }
  [[noreturn]] void unsupported(const char *step, node_ptr f)
  {
    ErrorMgr_internal_error(d_errors, "%s: unsupported operator (node type %d) in an LTL formula", step,
                            node_get_type(f));
  }

  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nodes;
  ExprMgr_ptr d_exprs;
  ErrorMgr_ptr d_errors;
  unsigned int d_n;
  const char *d_var_prefix;
  const char *d_var_suffix;
  const char *d_mod_prefix;
  int d_next_name = 0;

  UniqueList d_defines;  // EQDEF nodes
  UniqueList d_trans;
  UniqueList d_init;
  UniqueList d_justice;
  UniqueList d_vars;
  std::unordered_map<node_ptr, node_ptr> d_names;
  std::unordered_map<node_ptr, node_ptr> d_normal;
  // The polarity is part of the key because an until adds its justice constraint only when reached
  // positively; a subformula seen under both polarities must be visited twice.
  std::map<std::pair<node_ptr, bool>, node_ptr> d_done;
};


bool is_ctl_or_bounded(int type)
{
  switch (type) {
    case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU: case EBU: case ABU:
    case EBF: case EBG: case ABF: case ABG: case MINU: case MAXU: return true;
    default: return false;
  }
}

// Rebuilds a proposition bottom-up from shared nodes, so that two separately parsed copies of it
// become one node and are treated as one by the tables.
node_ptr Tableau::share(node_ptr f)
{
  if (f == nullptr) return nullptr;
  const int type = node_get_type(f);
  switch (type) {
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
    case FAILURE: return NodeMgr_find_atom(d_nodes, f);
    case DOT:
      if (car(f) == nullptr) return find(DOT, nullptr, share(cdr(f)));
      return find(DOT, share(car(f)), share(cdr(f)));
    case ARRAY:
    // The right child of a BIT is passed on as it is and not walked as an expression.
    case BIT: return find(type, share(car(f)), type == BIT ? cdr(f) : share(cdr(f)));
    case NOT:
    case UMINUS: {
      // A double negation goes away with both operators.
      node_ptr a = car(f);
      if (a != nullptr && node_get_type(a) == type) return share(car(a));
      return ExprMgr_resolve(d_exprs, nullptr, type, share(a), nullptr);
    }
    default: {
      node_ptr l = share(car(f)), r = share(cdr(f));
      // The constructors fold a & !a to FALSE (and a | !a, a xor !a to
      // TRUE, and a -> a to TRUE) without types; over words that is the
      // zero or all-ones word, and the tableau would no longer type-check.
      if (is_connective(type) && (complements(l, r) || (type == IMPLIES && l == r)) && is_word(l))
        return find(type, l, r);
      return ExprMgr_resolve(d_exprs, nullptr, type, l, r);
    }
  }
}

bool Tableau::is_connective(int type)
{
  switch (type) {
    case AND: case OR: case XOR: case XNOR: case IFF: case IMPLIES: return true;
    default: return false;
  }
}

// A purely structural test by address: one operand must be the NOT of the other. It relies on both
// having been through share().
bool Tableau::complements(node_ptr a, node_ptr b)
{
  return (a != nullptr && node_get_type(a) == NOT && car(a) == b) ||
         (b != nullptr && node_get_type(b) == NOT && car(b) == a);
}

// An expression for which the type checker gives no type counts as not a word.
bool Tableau::is_word(node_ptr e)
{
  SymbTable_ptr table = SYMB_TABLE(TamrixEnv_get_value(d_env, ENV_SYMB_TABLE));
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(table), e, nullptr);
  return t != nullptr && SymbType_is_word(t);
}

// Each formula node is normalised once, so a subformula used in several places costs one visit and
// comes back as the same node.
node_ptr Tableau::normalise(node_ptr f)
{
  auto memo = d_normal.find(f);
  if (memo != d_normal.end()) return memo->second;
  const int type = node_get_type(f);
  node_ptr r = nullptr;
  node_ptr truth = ExprMgr_true(d_exprs);
  switch (type) {
    case IMPLIES: r = op_or(op_not(normalise(car(f))), normalise(cdr(f))); break;
    case IFF:
    case XNOR: {
      node_ptr a = normalise(car(f)), b = normalise(cdr(f));
      // Either both hold or neither does: !(!a | !b) is a & b, and !(a | b) is !a & !b.
      r = op_or(op_not(op_or(op_not(a), op_not(b))), op_not(op_or(a, b)));
      break;
    }
    case XOR: {
      node_ptr a = normalise(car(f)), b = normalise(cdr(f));
      // One holds without the other: !(!a | b) is a & !b, and !(a | !b) is !a & b.
      r = op_or(op_not(op_or(op_not(a), b)), op_not(op_or(a, op_not(b))));
      break;
    }
    case AND: r = op_not(op_or(op_not(normalise(car(f))), op_not(normalise(cdr(f))))); break;
    case OR: r = op_or(normalise(car(f)), normalise(cdr(f))); break;
    case NOT: r = op_not(normalise(car(f))); break;
    case U:
    case S: r = find(type, normalise(car(f)), normalise(cdr(f))); break;
    case X:
    case Y: r = find(type, normalise(car(f)), nullptr); break;
    // G p becomes !(TRUE U !p) and F p becomes TRUE U p; H and O are the same with S in place of
    // U.
    case G: r = op_not(find(U, truth, op_not(normalise(car(f))))); break;
    case F: r = find(U, truth, normalise(car(f))); break;
    case H: r = op_not(find(S, truth, op_not(normalise(car(f))))); break;
    case O: r = find(S, truth, normalise(car(f))); break;
    // Z p is !Y !p. It differs from Y p only in the initial state, where Y is false and Z
    // therefore true.
    case Z: r = op_not(find(Y, op_not(normalise(car(f))), nullptr)); break;
    // p V q is !(!p U !q); p T q is !(!p S !q).
    case V: r = op_not(find(U, op_not(normalise(car(f))), op_not(normalise(cdr(f))))); break;
    case T: r = op_not(find(S, op_not(normalise(car(f))), op_not(normalise(cdr(f))))); break;
    default:
      // What remains is taken as a proposition and shared whole; branching-time, bounded and PSL
      // operators end in an error instead.
      if (is_ctl_or_bounded(type) || type >= PSL_CODE_BASE) unsupported("normalise_formula", f);
      r = share(f);
      break;
  }
  d_normal.emplace(f, r);
  return r;
}

node_ptr Tableau::fresh_name()
{
  char buf[100];
  // With the default affixes and specification number 3, the names run LTL_3_SPECF_0,
  // LTL_3_SPECF_1 and so on. The number keeps the specifications apart, the counter the
  // subformulas.
  std::snprintf(buf, sizeof(buf), "%s%u%s%d", d_var_prefix, d_n, d_var_suffix, d_next_name++);
  return sym_intern(d_env, buf);
}

// A node keeps the name it got first. The X node that an until makes over itself is the same node
// as an explicit X of that until, so both use one variable.
node_ptr Tableau::name_of(node_ptr f, bool force)
{
  auto it = d_names.find(f);
  if (it != d_names.end()) return it->second;
  switch (node_get_type(f)) {
    case OR:
    case NOT:
    case U:
    case S:
    case X:
    case Y: break;
    default:
      if (!force) return f;
      break;
  }
  node_ptr name = fresh_name();
  d_names.emplace(f, name);
  return name;
}

// Returns an expression over the current state that stands for f, and adds the variables, defines
// and constraints that give it this meaning. The positive flag flips at each NOT and affects only
// which justice constraints are added.
node_ptr Tableau::transform(node_ptr f, bool positive)
{
  auto key = std::make_pair(f, positive);
  auto memo = d_done.find(key);
  if (memo != d_done.end()) return memo->second;
  node_ptr result = nullptr;
  switch (node_get_type(f)) {
    case OR: {
      node_ptr a = transform(car(f), positive);
      result = op_or(a, transform(cdr(f), positive));
      break;
    }
    case NOT: result = op_not(transform(car(f), !positive)); break;
    case X: {
      // The new variable guesses now whether the operand will hold in the next state; the TRANS
      // constraint rules out the runs where the guess is wrong.
      node_ptr x = name_of(f, false);
      d_vars.add(x);
      d_trans.add(op_eq(op_next(transform(car(f), positive)), x));
      result = x;
      break;
    }
    case Y: {
      node_ptr y = name_of(f, false);
      d_vars.add(y);
      // The variable remembers whether the operand held one step ago. It starts false, as the
      // initial state has no predecessor.
      d_trans.add(op_eq(transform(car(f), positive), op_next(y)));
      d_init.add(op_eq(y, ExprMgr_false(d_exprs)));
      result = y;
      break;
    }
    case U:
    case S: {
      const bool until = node_get_type(f) == U;
      // Example: p U q as the whole formula of specification 0 names the until LTL_0_SPECF_0 and
      // its X LTL_0_SPECF_1. The define is LTL_0_SPECF_0 := q | (p & LTL_0_SPECF_1), the
      // transition is next(LTL_0_SPECF_0) = LTL_0_SPECF_1, and the justice is !LTL_0_SPECF_0 | q.
      node_ptr r = name_of(f, false);
      node_ptr q = name_of(find(until ? X : Y, f, nullptr), false);
      node_ptr a = transform(car(f), positive);
      node_ptr b = transform(cdr(f), positive);
      d_vars.add(q);
      d_defines.add(find(EQDEF, r, op_or(b, op_and(a, q))));
      if (until) {
        d_trans.add(op_eq(op_next(r), q));
        // The define and transition alone would accept a run that keeps p true and puts off q
        // forever; the justice constraint excludes it. Under a negation no such promise has to be
        // kept, so G p, which is !(TRUE U !p), adds none.
        if (positive) d_justice.add(op_or(op_not(r), b));
      }
      else {
        // For since, q holds the value r had one step ago. It starts false, which reduces r to its
        // right operand in the initial state.
        d_trans.add(op_eq(r, op_next(q)));
        d_init.add(op_eq(q, ExprMgr_false(d_exprs)));
      }
      result = r;
      break;
    }
    default:
      if (is_ctl_or_bounded(node_get_type(f))) unsupported("transform_ltl_expression", f);
      result = f;
      break;
  }
  d_done.emplace(key, result);
  return result;
}

node_ptr Tableau::build(node_ptr formula, bool single_justice)
{
  if (formula != nullptr) tamrix_yylineno = node_get_lineno(formula);
  node_ptr e = transform(normalise(formula), true);

  // Sections in the order they are listed in the module.
  std::vector<node_ptr> sections;
  std::vector<node_ptr> one_fairness;  // single-justice sections, newest first
  // Merges all justice constraints into one. Each gets a variable v that remembers whether it has
  // held since the last round, and f holds when every v does. Example: if j0 holds at step 0 and
  // j1 first at step 2, v0 is true from step 1 and v1 from step 3, so f holds at step 3.
  if (single_justice) {
    char buf[100];
    std::snprintf(buf, sizeof(buf), "%s%u%s_one_fairness", d_var_prefix, d_n, d_var_suffix);
    node_ptr f = sym_intern(d_env, buf);
    node_ptr all = ExprMgr_true(d_exprs);
    for (node_ptr j : d_justice.items()) {
      // The counter continues after the names transform() gave out, so these variables cannot
      // clash with them.
      node_ptr v = fresh_name();
      d_vars.add(v);
      one_fairness.push_back(fresh(INIT, op_not(v), nullptr));
      // When f holds, a round ends and v restarts from the current value of j alone; otherwise v
      // keeps what it has seen, as v | j.
      one_fairness.push_back(fresh(TRANS, ExprMgr_implies(d_exprs, f, ExprMgr_iff(d_exprs, j, op_next(v))), nullptr));
      one_fairness.push_back(fresh(
          TRANS, ExprMgr_implies(d_exprs, op_not(f), ExprMgr_iff(d_exprs, op_or(v, j), op_next(v))), nullptr));
      all = op_and(all, v);
    }
    // Without any justice constraint the conjunction is still TRUE, and the single fairness
    // condition holds in all states.
    d_defines.add(find(EQDEF, f, all));
    one_fairness.push_back(fresh(JUSTICE, f, nullptr));
  }

  node_ptr boolean = fresh(BOOLEAN, nullptr, nullptr);
  node_ptr var_list = nullptr;
  for (node_ptr v : d_vars.items()) var_list = NodeMgr_cons(d_nodes, fresh(COLON, v, boolean), var_list);
  sections.push_back(fresh(VAR, var_list, nullptr));
  node_ptr def_list = nullptr;
  for (node_ptr d : d_defines.items()) def_list = NodeMgr_cons(d_nodes, fresh(EQDEF, car(d), cdr(d)), def_list);
  sections.push_back(fresh(DEFINE, def_list, nullptr));
  for (size_t i = one_fairness.size(); i-- > 0;) sections.push_back(one_fairness[i]);
  // Ties the tableau to the formula: only runs whose first state satisfies the translated
  // expression remain.
  sections.push_back(fresh(INIT, e, nullptr));
  if (!single_justice) {
    const auto &js = d_justice.items();
    // The lists are read backwards here, and building the body reverses the sections once more, so
    // within a kind the body has them in the order they were found.
    for (size_t i = js.size(); i-- > 0;) sections.push_back(fresh(JUSTICE, js[i], nullptr));
  }
  for (size_t i = d_init.items().size(); i-- > 0;) sections.push_back(fresh(INIT, d_init.items()[i], nullptr));
  for (size_t i = d_trans.items().size(); i-- > 0;) sections.push_back(fresh(TRANS, d_trans.items()[i], nullptr));

  // The declarations read newest first, as the parser gives them.
  node_ptr body = nullptr;
  for (node_ptr s : sections) body = NodeMgr_cons(d_nodes, s, body);
  char buf[100];
  std::snprintf(buf, sizeof(buf), "%s%u", d_mod_prefix, d_n);
  return fresh(MODULE, fresh(MODTYPE, sym_intern(d_env, buf), nullptr), body);
}

}  // namespace

// The tableau lives for this call only, so name numbering starts at 0 each time and n must differ
// between modules used together.
node_ptr ltl2smv_core(TamrixEnv_ptr env, unsigned int n, node_ptr formula, bool single_justice,
                      const char *const *names)
{
  Tableau tableau(env, n, names);
  return tableau.build(formula, single_justice);
}

node_ptr ltl2smv(TamrixEnv_ptr env, unsigned int n, node_ptr formula)
{
  return ltl2smv_core(env, n, formula, false, nullptr);
}

node_ptr ltl2smv_single_justice(TamrixEnv_ptr env, unsigned int n, node_ptr formula)
{
  return ltl2smv_core(env, n, formula, true, nullptr);
}
