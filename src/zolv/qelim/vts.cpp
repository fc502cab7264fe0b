// Virtual term substitution: bounds, test points and substitution into
// atoms through linear terms.
#include "zolv/qelim/vts.h"

#include <algorithm>

#include "zolv/env/environment.h"
#include "zolv/qelim/prepare.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/utils/configuration.h"

namespace zolv::existelim {

namespace {

// Eliminates variables by substituting test points for them, guided by models. The outer loop
// takes a model of the formula, derives a disjunct from it, adds that to the result and blocks it,
// until no model is left. For one model, atoms are solved for the variable and filed as bounds,
// eval_pivots picks the test point matching the model's value, and apply_subst_atom rewrites the
// atoms. A test point's kind is 0 for its term itself, 1 for plus infinity, 2 for minus infinity,
// 3 for just above the term and 4 for just below. A scope guard suspends type checking meanwhile.
struct TypecheckOff {
  explicit TypecheckOff(TermManager* m) : m(m), was(m->typechecking_enabled()) { m->enable_typechecking(false); }
  ~TypecheckOff() { m->enable_typechecking(was); }
  TermManager* m;
  bool was;
};

// Whether x occurs below the walked term.
class FindCb : public TermVisitorCallback {
 public:
  explicit FindCb(const Term* x) : x(x) {}
  int visit(const Term* t, bool pre) override
  {
    if (pre && t == x) {
      found = true;
      return TV_ABORT;
    }
    return TV_PROCESS;
  }
  const Term* x;
  bool found = false;
};

class GetSizeCb : public TermVisitorCallback {
 public:
  int visit(const Term*, bool pre) override
  {
    if (pre) ++size;
    return TV_PROCESS;
  }
  std::size_t size = 0;
};

std::size_t dag_size(const Term* t)
{
  GetSizeCb cb;
  TermVisitor<GetSizeCb> v(&cb);
  v.visit(t, true);
  return cb.size;
}

class BoundsVisitor : public TermVisitorCallback {
 public:
  BoundsVisitor(VtsExistElim* owner, TermManager* m, const Term* x, VtsExistElim::Bounds& b)
      : owner(owner), m(m), x(x), bounds(b)
  {
  }
  int visit(const Term* t, bool pre) override
  {
    if (!pre) return TV_PROCESS;
    bool neg = false;
    const Term* a = t;
    if (m->get_tag(a->get_symbol()) == SymbolTag::NOT) {
      a = a->get_child(0);
      neg = true;
    }
    if (owner->is_atom(a)) {
      owner->do_map_bounds(x, a, neg, bounds);
      // Skipping keeps an atom under a negation from being met again below it and filed a second
      // time without the sign.
      return TV_SKIP;
    }
    return TV_PROCESS;
  }
  VtsExistElim* owner;
  TermManager* m;
  const Term* x;
  VtsExistElim::Bounds& bounds;
};

class SubstVisitor : public TermVisitorCallback {
 public:
  SubstVisitor(VtsExistElim* owner, TermManager* m, const Term* x, const VtsExistElim::Value& v)
      : owner(owner), m(m), x(x), value(v)
  {
  }
  int visit(const Term* t, bool pre) override
  {
    if (pre) {
      if (!owner->is_atom(t)) return TV_PROCESS;
      FindCb cb(x);
      TermVisitor<FindCb> find(&cb);
      find.visit(t, true);
      // The atom is replaced as a whole, so its arguments are not walked. The map holds changed
      // terms; a term without an entry stands for itself.
      if (cb.found) map[t] = owner->apply_subst_atom(t, x, value);
      return TV_SKIP;
    }
    if (owner->is_atom(t)) return TV_PROCESS;
    if (const Term* r = get(t)) map[t] = r;
    return TV_PROCESS;
  }
  // t rebuilt when an argument changed, else null.
  const Term* get(const Term* t)
  {
    // Null for unchanged arguments lets the caller keep the original term instead of building an
    // equal one.
    bool changed = false;
    args.clear();
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      auto it = map.find(t->get_child(i));
      if (it != map.end()) {
        args.push_back(it->second);
        changed = true;
      } else {
        args.push_back(t->get_child(i));
      }
    }
    if (!changed) return nullptr;
    TypecheckOff off(m);
    return m->make_term(t->get_symbol(), args);
  }
  VtsExistElim* owner;
  TermManager* m;
  const Term* x;
  const VtsExistElim::Value& value;
  hsh::HashMap<const Term*, const Term*> map;
  std::vector<const Term*> args;
};

}  // namespace

// Repeated variables are dropped, while the order of first appearance is kept.
VtsExistElim::VtsExistElim(Environment* env, Logger*, const Term* formula, const std::vector<const Term*>& vars,
                           BoolSimplifier*)
    : env(env), mgr(env->get_term_manager()), formula(formula), mapper(env->get_term_manager())
{
  for (const Term* v : vars)
    if (this->vars.insert(v).second) var_order.push_back(v);
}

// Equalities over Booleans or other non-numeric types are not atoms here, so the visitors go on
// into their arguments.
bool VtsExistElim::is_atom(const Term* t) const
{
  const Symbol* s = t->get_symbol();
  if (mgr->get_tag(s) == SymbolTag::LEQ) return true;
  const DataType* type = nullptr;
  return mgr->is_equality(s, &type) && type && mgr->is_subtype(type, mgr->get_real_type());
}

bool VtsExistElim::occurs(const Term* x, const Term* t) const
{
  FindCb cb(x);
  TermVisitor<FindCb> find(&cb);
  find.visit(t, true);
  return cb.found;
}

const Term* VtsExistElim::to_nnf(const Term* f)
{
  NnfConverter nnf(mgr);
  return nnf(f);
}

void VtsExistElim::do_map_bounds(const Term* x, const Term* atom, bool negated, Bounds& bounds)
{
  if (!occurs(x, atom)) return;
  la::LinearTerm t = mapper.make_linear(atom, negated);
  check_products(t, x);
  if (t.eq_.empty()) return;
  int id = mapper.variable(x, true);
  if (id <= 0) return;
  QNumber a = t.eq_.get_coeff(id);
  // x can occur and still have coefficient zero, when it cancels out or sits inside an application
  // that the mapper reads as one unknown. Such an atom yields no bound.
  if (a == 0) return;
  // Scaling by 1 / -a gives x the coefficient -1, so the relation reads: bound op x. A negative
  // factor turns the comparison round. For 2x + y <= 6, f is -1/2 and the result is -x - y/2 >=
  // -3, that is 3 - y/2 >= x.
  QNumber f = (-a).inv();
  t.eq_.mult(f);
  t.constant_ *= f;
  if (f < QNumber(0l)) t.op_ = la::LinearTerm::flip_op(t.op_);
  auto file = [&](std::vector<la::LinearTerm>& list, int op) {
    list.push_back(t);
    list.back().op_ = op;
  };
  switch (t.op_) {
    case la::LinearTerm::LT: file(bounds.lower, la::LinearTerm::LT); break;
    // A non-strict bound is filed twice: its value is a candidate for x, and its open side covers
    // the points beyond it. A disequality files both open sides but not the value it excludes.
    case la::LinearTerm::LE:
      file(bounds.eqs, la::LinearTerm::EQ);
      file(bounds.lower, la::LinearTerm::LT);
      break;
    case la::LinearTerm::EQ: file(bounds.eqs, la::LinearTerm::EQ); break;
    case la::LinearTerm::NE:
      file(bounds.upper, la::LinearTerm::GT);
      file(bounds.lower, la::LinearTerm::LT);
      break;
    case la::LinearTerm::GE:
      file(bounds.eqs, la::LinearTerm::EQ);
      file(bounds.upper, la::LinearTerm::GT);
      break;
    case la::LinearTerm::GT: file(bounds.upper, la::LinearTerm::GT); break;
    default: break;
  }
}

void VtsExistElim::collect_bounds(const Term* x, const Term* f, Bounds& bounds)
{
  BoundsVisitor cb(this, mgr, x, bounds);
  TermVisitor<BoundsVisitor> v(&cb);
  v.visit(f, true);
}

// Expects a term scaled by do_map_bounds, with var at coefficient -1; leaving var out then gives
// the bound. For -x - y/2 with constant -3 the result is 3 + (-1/2) * y.
const Term* VtsExistElim::make_term(const la::LinearTerm& t, int var)
{
  TypecheckOff off(mgr);
  const Term* r = mgr->make_number(-t.constant_);
  for (const la::Equation::VarCoeff& e : t.eq_.coeffs())
    if (e.var != var) r = mgr->make_plus(r, mgr->make_times(mgr->make_number(e.coeff), mapper.term(e.var)));
  return r;
}

// A condition that does not reduce to the constant true counts as false, also when a constant
// without a model value keeps it from being decided.
bool VtsExistElim::holds(const Term* condition, Model& model)
{
  TypecheckOff off(mgr);
  const Term* r = mgr->substitute(condition, model, false, false);
  return mgr->get_tag(r->get_symbol()) == SymbolTag::TRUE;
}

VtsExistElim::Value VtsExistElim::eval_pivots(bool lower, const Term* x, const Term* val, const Bounds& bounds,
                                              Model& model)
{
  int id = mapper.variable(x, true);
  // If the model puts x exactly on a bound, that bound is the test point and the open sides are
  // not consulted. The pointer comparison relies on equal numbers being one term in the manager.
  for (const la::LinearTerm& e : bounds.eqs) {
    const Term* b = make_term(e, id);
    TypecheckOff off(mgr);
    if (mgr->substitute(b, model, false, false) == val) return {0, b};
  }
  const std::vector<la::LinearTerm>& list = lower ? bounds.lower : bounds.upper;
  std::vector<const Term*> valid;
  for (const la::LinearTerm& e : list) {
    const Term* b = make_term(e, id);
    // val > b (lower side) or b > val (upper side)
    const Term* c = lower ? mgr->make_not(mgr->make_leq(val, b)) : mgr->make_not(mgr->make_leq(b, val));
    if (holds(c, model)) valid.push_back(b);
  }
  // Looks for the bound closest to the model's value: the largest below it or the smallest above
  // it. With val = 5 and lower bounds 0, 2 and 7, the 7 is not valid, and 2 wins because 0 <= 2
  // and 2 <= 2, giving the point just above 2.
  for (const Term* ej : valid) {
    bool nearest = true;
    for (const Term* ek : valid) {
      const Term* c = lower ? mgr->make_leq(ek, ej) : mgr->make_leq(ej, ek);
      if (!holds(c, model)) {
        nearest = false;
        break;
      }
    }
    if (nearest) return {lower ? 3 : 4, ej};
  }
  // With no bound between the value and infinity on this side, the point moves out to minus
  // infinity for lower and plus infinity for upper.
  return {lower ? 2 : 1, nullptr};
}

void VtsExistElim::check_products(const la::LinearTerm& t, const Term* x)
{
  // The mapper reads a product of unknowns as one unknown; a product over
  // x cannot be substituted. (An application over x stays as it is.)
  for (const la::Equation::VarCoeff& e : t.eq_.coeffs()) {
    const Term* u = mapper.term(e.var);
    if (u && mgr->get_tag(u->get_symbol()) == SymbolTag::TIMES && occurs(x, u))
      throw la::LinearTermMapper::error("unsupported term: " + u->to_str());
  }
}

const Term* VtsExistElim::apply_subst_atom(const Term* atom, const Term* x, const Value& v)
{
  la::LinearTerm lt = mapper.make_linear(atom, false);
  check_products(lt, x);
  int b = mapper.variable(x, false);
  QNumber a;
  if (b > 0) {
    const auto& cs = lt.eq_.coeffs();
    // The binary search relies on the coefficients being sorted by variable id.
    auto it = std::lower_bound(cs.begin(), cs.end(), b,
                               [](const la::Equation::VarCoeff& e, int k) { return e.var < k; });
    if (it != cs.end() && it->var == b) a = it->coeff;
  }
  if (a == 0) return atom;
  TypecheckOff off(mgr);
  const Term* T = mgr->make_true();
  const Term* F = mgr->make_false();
  int c = lt.op_;
  bool pos = QNumber(0l) < a;
  bool negc = a < QNumber(0l);
  // The other unknowns move to the right, which leaves a * x compared with rhs.
  const Term* rhs = mgr->make_number(lt.constant_);
  for (const la::Equation::VarCoeff& e : lt.eq_.coeffs())
    if (e.var != b) rhs = mgr->make_plus(rhs, mgr->make_times(mgr->make_number(-e.coeff), mapper.term(e.var)));
  // The infinite points carry no term, so lhs is null for them; their cases below return constants
  // and must not call build.
  const Term* lhs = v.term ? mgr->make_times(mgr->make_number(a), v.term) : nullptr;
  auto build = [&](int op) -> const Term* {
    switch (op) {
      // Strict comparisons are written as a negated <=, so a result can begin with a negation.
      case la::LinearTerm::LT: return mgr->make_not(mgr->make_leq(rhs, lhs));
      case la::LinearTerm::LE: return mgr->make_leq(lhs, rhs);
      case la::LinearTerm::EQ: return mgr->make_equal(lhs, rhs);
      case la::LinearTerm::NE: return mgr->make_not(mgr->make_equal(lhs, rhs));
      case la::LinearTerm::GE: return mgr->make_leq(rhs, lhs);
      default: return mgr->make_not(mgr->make_leq(lhs, rhs));
    }
  };
  bool below = c == la::LinearTerm::LT || c == la::LinearTerm::LE;
  bool above = c == la::LinearTerm::GE || c == la::LinearTerm::GT;
  switch (v.kind) {
    case 0: return build(c);
    // At infinity the sign of a decides: for plus infinity, x < c fails and -x < c holds, whatever
    // the finite right side is.
    case 1:
      if (below) return negc ? T : F;
      if (above) return pos ? T : F;
      return c == la::LinearTerm::EQ ? F : T;
    case 2:
      if (below) return pos ? T : F;
      if (above) return negc ? T : F;
      return c == la::LinearTerm::EQ ? F : T;
    // The infinitesimal step decides the comparison where both sides are equal. Just above 1, x <=
    // 1 becomes 1 < 1 and fails, while x > 1 becomes 1 >= 1 and holds.
    case 3:
      if (below) return build(pos ? la::LinearTerm::LT : la::LinearTerm::LE);
      if (above) return build(negc ? la::LinearTerm::GT : la::LinearTerm::GE);
      return c == la::LinearTerm::EQ ? F : T;
    // The mirror image: just below 1, x < 1 becomes 1 <= 1 and holds. An equality fails at both
    // kinds of point, even if its sides match without the step.
    default:
      if (below) return build(negc ? la::LinearTerm::LT : la::LinearTerm::LE);
      if (above) return build(pos ? la::LinearTerm::GT : la::LinearTerm::GE);
      return c == la::LinearTerm::EQ ? F : T;
  }
}

const Term* VtsExistElim::apply_subst(const Term* f, const Term* x, const Value& v)
{
  SubstVisitor cb(this, mgr, x, v);
  TermVisitor<SubstVisitor> walk(&cb);
  walk.visit(f, true);
  auto it = cb.map.find(f);
  if (it != cb.map.end()) return it->second;
  if (const Term* r = cb.get(f)) return r;
  return f;
}

const Term* VtsExistElim::eval_bool(const Term* f, const Term* var, const Term* value)
{
  TermManager::TermMap m;
  m[var] = value;
  return mgr->substitute(f, m, false, false);
}

const Term* VtsExistElim::value_of(const Term* x, Model& model) const
{
  auto it = model.find(x);
  // An entry that maps x to itself counts as no value.
  if (it == model.end() || it->second == x)
    throw error("no value in the model for the variable to eliminate " + x->to_str());
  return it->second;
}

const Term* VtsExistElim::do_mb_elim(std::vector<const Term*>& vs, std::vector<std::pair<const Term*, bool>>& lits,
                                     Model& model)
{
  for (const Term* v : vs) {
    if (v->get_symbol()->get_output_type() == mgr->get_bool_type()) {
      // In a cube a Boolean variable is a literal of its own. The model must satisfy the cube, so
      // it gives the variable a fitting value and the literal can simply be dropped.
      lits.erase(std::remove_if(lits.begin(), lits.end(), [v](const auto& l) { return l.first == v; }), lits.end());
      continue;
    }
    Bounds bounds;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < lits.size(); ++i)
      if (occurs(v, lits[i].first)) {
        where.push_back(i);
        if (is_atom(lits[i].first)) do_map_bounds(v, lits[i].first, lits[i].second, bounds);
      }
    // Tested before value_of, so a variable that the cube does not mention needs no value in the
    // model.
    if (where.empty()) continue;
    const Term* val = value_of(v, model);
    // Works from the side with fewer bounds, the lower one on a tie.
    bool lower = bounds.lower.size() <= bounds.upper.size();
    Value p = eval_pivots(lower, v, val, bounds, model);
    for (std::size_t i : where) {
      if (!is_atom(lits[i].first)) continue;
      const Term* r = apply_subst_atom(lits[i].first, v, p);
      bool neg = lits[i].second;
      // Folds leading negations into the sign, so that is_atom recognises the entry when the next
      // variable is handled. Entries are replaced in place, which keeps the indices in where
      // valid.
      while (mgr->get_tag(r->get_symbol()) == SymbolTag::NOT) {
        r = r->get_child(0);
        neg = !neg;
      }
      lits[i] = {r, neg};
    }
  }
  const Term* res = mgr->make_true();
  for (const auto& [a, neg] : lits) res = mgr->make_and(res, neg ? mgr->make_not(a) : a);
  return res;
}

const Term* VtsExistElim::operator()(const Model& given)
{
  std::vector<const Term*> vs = var_order;
  // A copy, because the helpers take the model by non-const reference for substitute.
  Model model = given;
  const Term* f = to_nnf(formula);
  std::vector<const Term*> conjuncts;
  {
    hsh::HashSet<const Term*> seen;
    std::vector<const Term*> todo{f};
    while (!todo.empty()) {
      const Term* t = todo.back();
      todo.pop_back();
      if (!seen.insert(t).second) continue;
      if (mgr->get_tag(t->get_symbol()) == SymbolTag::AND) {
        // Pushed from last to first, so the conjuncts come out in their written order.
        for (std::uint64_t i = t->get_arity(); i-- > 0;) todo.push_back(t->get_child(i));
      } else {
        conjuncts.push_back(t);
      }
    }
  }
  std::vector<std::pair<const Term*, bool>> lits;
  // Holds while the conjuncts are plain literals. A disjunction or a Boolean constant among them
  // sends the whole formula down the general path.
  bool cube = true;
  for (const Term* c : conjuncts) {
    bool neg = false;
    while (mgr->get_tag(c->get_symbol()) == SymbolTag::NOT) {
      c = c->get_child(0);
      neg = !neg;
    }
    switch (mgr->get_tag(c->get_symbol())) {
      case SymbolTag::TRUE:
      case SymbolTag::FALSE:
      case SymbolTag::AND:
      case SymbolTag::OR:
      case SymbolTag::IFF: cube = false; break;
      default:
        if (c->get_symbol()->get_output_type() != mgr->get_bool_type()) cube = false;
    }
    if (!cube) break;
    lits.emplace_back(c, neg);
  }
  if (cube) {
    // Sorting by id makes the outcome independent of the order in which the variables were passed.
    std::sort(vs.begin(), vs.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
    return do_mb_elim(vs, lits, model);
  }
  // The general path: variables that occur first, then by larger id; the
  // order is fixed on the formula before any substitution.
  hsh::HashMap<const Term*, int> count;
  for (const Term* v : vs) count[v] = occurs(v, f) ? 1 : 0;
  std::sort(vs.begin(), vs.end(), [&count](const Term* a, const Term* b) {
    int ca = count[a], cb = count[b];
    if (ca != cb) return ca > cb;
    return a->get_id() > b->get_id();
  });
  for (const Term* v : vs) {
    // An earlier substitution can have removed v, and then no model value is required for it.
    if (!occurs(v, f)) continue;
    const Term* val = value_of(v, model);
    if (v->get_symbol()->get_output_type() == mgr->get_bool_type()) {
      f = eval_bool(f, v, val);
      continue;
    }
    Bounds bounds;
    collect_bounds(v, f, bounds);
    const Term* t1 = apply_subst(f, v, eval_pivots(true, v, val, bounds, model));
    const Term* t2 = apply_subst(f, v, eval_pivots(false, v, val, bounds, model));
    // Either side gives a test point for this model. The smaller formula is taken, since the
    // remaining variables are substituted into it; a tie goes to the lower side.
    f = dag_size(t2) < dag_size(t1) ? t2 : t1;
  }
  return f;
}

const Term* VtsExistElim::operator()()
{
  Configuration config;
  env->get_config().copy_to(&config);
  config.model_generation = true;
  // Uses the same term manager, so model values and disjuncts pass between the solver and the
  // substitution without copying.
  Environment e(&config, mgr);
  if (termination) e.set_termination_test(termination);
  e.assert_formula(formula);
  const Term* result = mgr->make_false();
  for (;;) {
    int r = e.check();
    // No model is left outside the disjuncts found so far. In the first round this means the
    // formula is unsatisfiable and the result stays false.
    if (r == 0) break;
    if (r != 1) throw error("virtual term substitution: the solver's answer is unknown");
    Model model;
    for (auto it = e.model_begin(); it != e.model_end(); ++it) model[it->first] = it->second;
    const Term* d = (*this)(model);
    result = mgr->make_or(result, d);
    // Progress depends on d being true in the model it came from. Take 0 < x and x < y with x
    // eliminated: a model such as x = 1, y = 2 leads to the point just above 0 and to a d
    // equivalent to 0 < y. With its negation asserted the next check finds no model, and the loop
    // ends.
    e.assert_formula(mgr->make_not(d));
  }
  return result;
}

}  // namespace zolv::existelim
