// The model store: the engine's atom values and the theories' values go
// into an equality solver of its own, the rewrite stack is replayed newest
// first, unconstrained classes get fresh values, and terms are evaluated
// by rebuilding them from class representatives under the simplifier.
#include "zolv/env/modelstore.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/adhoccalculators.h"
#include "zolv/env/cnfgeneratorhelpers.h"
#include "zolv/preprocessing/freecoder.h"
#include "zolv/env/modelrootselector.h"
#include "zolv/preprocessing/rewritestack.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/rewriting/termsimpl.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/polaritychecker.h"
#include "zolv/theory/tmanagermodel.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/utils/ieeefloat.h"
#include "zolv/utils/lbool.h"
#include "zolv/utils/sort.h"

namespace zolv {

namespace {

// A read of an array value: the entry of the outermost write at an equal
// index, past writes at index values apart from it, else the constant
// array's default; nullptr where an index compares with neither. Distinct
// value terms are distinct values, except where one value has several terms:
// arrays, and floating-point NaNs (every NaN is one index).
const Term* read_of_array_value(const TermManager* m, const Term* a, const Term* j)
{
  while (m->get_tag(a->get_symbol()) == SymbolTag::ARRAY_WRITE) {
    const Term* i = a->get_child(1);
    if (i == j) return a->get_child(2);
    const DataType* it = i->get_symbol()->get_output_type();
    if (m->is_array_type(it, nullptr, nullptr)) return nullptr;
    if (!termsimpl::is_value(m, i, true) || !termsimpl::is_value(m, j, true)) return nullptr;
    unsigned long e, s;
    if (m->is_fp_type(it, &e, &s)) {
      QNumber bi, bj;
      if (!m->is_number(i->get_symbol(), &bi) || !m->is_number(j->get_symbol(), &bj)) return nullptr;
      const bool ni = IEEEFloat::from_bits(bi, IEEEFloat::format{e, s}).is_nan();
      const bool nj = IEEEFloat::from_bits(bj, IEEEFloat::format{e, s}).is_nan();
      if (ni && nj) return a->get_child(2);
    }
    a = a->get_child(0);
  }
  return m->get_tag(a->get_symbol()) == SymbolTag::ARRAY_CONST ? a->get_child(0) : nullptr;
}

// Appends a form of the array value a that equal arrays share: its
// default, then its entries by index, without the writes outer ones hide or
// those that hold the default. False where a is not of that shape (an index
// that is neither a number nor an abstract value, a floating-point index, a
// base that is no constant array, arrays nested past a depth); equal forms
// are always equal arrays.
bool append_array_form(const TermManager* m, const Term* a, std::vector<std::uintptr_t>* out, int depth = 0)
{
  if (depth > 64) return false;
  std::vector<std::pair<const Term*, const Term*>> entries;
  while (m->get_tag(a->get_symbol()) == SymbolTag::ARRAY_WRITE) {
    const Term* i = a->get_child(1);
    // Abstract values of an uninterpreted sort are apart as terms are, as
    // numbers are: arrays over them have forms too.
    const bool value = m->is_number(i->get_symbol(), nullptr) ||
                       (i->get_arity() == 0 && ModelRootSelector::is_abstract(i->get_symbol()));
    if (!value || m->is_fp_type(i->get_symbol()->get_output_type(), nullptr, nullptr) ||
        m->is_array_type(i->get_symbol()->get_output_type(), nullptr, nullptr))
      return false;
    entries.emplace_back(i, a->get_child(2));
    a = a->get_child(0);
  }
  if (m->get_tag(a->get_symbol()) != SymbolTag::ARRAY_CONST) return false;
  // Outermost first: the stable sort keeps the write that counts ahead.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& x, const auto& y) { return x.first->get_id() < y.first->get_id(); });
  auto element = [m, depth](const Term* e, std::vector<std::uintptr_t>* o) {
    if (m->is_array_type(e->get_symbol()->get_output_type(), nullptr, nullptr))
      return append_array_form(m, e, o, depth + 1);
    o->push_back(reinterpret_cast<std::uintptr_t>(e));
    return true;
  };
  std::vector<std::uintptr_t> dflt, entry;
  if (!element(a->get_child(0), &dflt)) return false;
  // The sort first: the Int 0 and the Real 0 are one number, and constant
  // arrays of them of two sorts have one form otherwise.
  out->push_back(reinterpret_cast<std::uintptr_t>(a->get_symbol()->get_output_type()));
  out->insert(out->end(), dflt.begin(), dflt.end());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (k > 0 && entries[k].first == entries[k - 1].first) continue;
    entry.clear();
    if (!element(entries[k].second, &entry)) return false;
    if (entry == dflt) continue;
    out->push_back(reinterpret_cast<std::uintptr_t>(entries[k].first));
    out->insert(out->end(), entry.begin(), entry.end());
  }
  out->push_back(1);
  return true;
}

// Folds the equality of two abstract values during evaluation.
class ModelTermSimplifier : public TermSimplifier {
 public:
  explicit ModelTermSimplifier(TermManager* m) : d_mgr(m), d_prev(m->get_simplifier()) { m->set_simplifier(this); }
  ~ModelTermSimplifier() override { d_mgr->set_simplifier(d_prev); }
  ModelTermSimplifier(const ModelTermSimplifier&) = delete;
  ModelTermSimplifier& operator=(const ModelTermSimplifier&) = delete;

  const Term* operator()(const Symbol* symbol, const std::vector<const Term*>& args) override
  {
    // Abstract values, and rounding modes, are equal when they are one.
    if (d_mgr->get_tag(symbol) == SymbolTag::EQ && args.size() == 2) {
      const Symbol* a = args[0]->get_symbol();
      const Symbol* b = args[1]->get_symbol();
      if ((ModelRootSelector::is_abstract(a) && ModelRootSelector::is_abstract(b)) ||
          (d_mgr->is_fprounding_constant(a) && d_mgr->is_fprounding_constant(b)))
        return a == b ? d_mgr->make_true() : d_mgr->make_false();
    }
    // A read the array solver never saw (one left only in the rewrite stack,
    // or a question's term no formula keeps) takes what the array holds
    // rather than a fresh value of its own.
    if (d_mgr->get_tag(symbol) == SymbolTag::ARRAY_READ && args.size() == 2)
      if (const Term* v = read_of_array_value(d_mgr, args[0], args[1])) return v;
    return d_prev ? (*d_prev)(symbol, args) : nullptr;
  }

 private:
  TermManager* d_mgr;
  TermSimplifier* d_prev;
};

// The store's simplifier with simplifications on, for one evaluation.
class SimplifierScope {
 public:
  SimplifierScope(TermManager* m, TermSimplifier* s)
      : d_mgr(m), d_prev(m->get_simplifier()), d_prev_on(m->simplifications_enabled())
  {
    m->set_simplifier(s);
    m->enable_simplifications(true);
  }
  ~SimplifierScope()
  {
    d_mgr->set_simplifier(d_prev);
    d_mgr->enable_simplifications(d_prev_on);
  }
  SimplifierScope(const SimplifierScope&) = delete;
  SimplifierScope& operator=(const SimplifierScope&) = delete;

 private:
  TermManager* d_mgr;
  TermSimplifier* d_prev;
  bool d_prev_on;
};

}  // namespace

// ---------------------------------------------------------------------------
// The store

ModelStore::ModelStore(TermManager* manager, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll,
                       TheoryManager* theories, PolarityChecker* polarity)
    : d_mgr(manager), d_stack(stack), d_coder(coder), d_dpll(dpll), d_theories(theories), d_polarity(polarity)
{
  d_simplifier = new StdTermSimplifier(manager);
  d_eq = new euf::Solver(manager);
  d_eq->set_deduction_level(0);
  d_selector = new ModelRootSelector(manager, d_eq);
  d_eq->set_root_selector(d_selector);
  d_logger = new Logger();
  register_ad_hoc_rules();
}

ModelStore::~ModelStore()
{
  for (auto& e : d_calculators) delete e.second;
  if (d_owns_logger) delete d_logger;
  delete d_eq;
  delete d_selector;
  delete d_simplifier;
}

void ModelStore::set_logger(Logger* logger)
{
  if (d_owns_logger) delete d_logger;
  d_logger = logger;
  d_owns_logger = false;
}

Logger& ModelStore::log(int level)
{
  return (*d_logger)("MODELSTORE") << loglevel(level) << "MODELSTORE - ";
}

void ModelStore::register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc)
{
  if (d_calculators.find(static_cast<int>(tag)) != d_calculators.end())
    throw Exception("AdHoc calculations for ") << SymbolTag::to_str(tag) << " already registered";
  d_calculators[static_cast<int>(tag)] = calc;
}

bool ModelStore::mentions_hidden(const Term* t) const
{
  if (!d_coder || !d_coder->has_free_children()) return false;
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    if (d_coder->is_hidden(x)) return true;
    for (std::uint64_t i = 0, n = x->get_arity(); i < n; ++i) stack.push_back(x->get_child(i));
  }
  return false;
}

const DataType* ModelStore::type_of(const Term* t) const { return t->get_symbol()->get_output_type(); }

bool ModelStore::is_bool_connective(const Term* t) const
{
  SymbolTag::tag tag = d_mgr->get_tag(t->get_symbol());
  return tag >= SymbolTag::TRUE && tag <= SymbolTag::IFF;
}

bool ModelStore::is_bool_constant(const Term* t) const
{
  return d_mgr->is_constant(t->get_symbol()) && type_of(t) == d_mgr->get_bool_type();
}

void ModelStore::tell(const Term* t)
{
  if (!d_eq->has_node(t)) d_eq->tell_atom(t);
}

void ModelStore::add_model_constraint(const Term* atom, bool value)
{
  tell(atom);
  if (!d_eq->push_constraint(atom, value) || !d_eq->check() || d_selector->joined_values()) {
    log(2) << "Contradicts the model: " << outshallowterm{d_mgr, atom} << " " << value << endlog;
    throw error("Invalid model");
  }
}

bool ModelStore::keeps_values_apart(const Term* atom)
{
  // Consistent for the equality solver and joins no two abstract values:
  // by congruence, a merge of two unvalued classes may do so.
  return d_eq->push_constraint(atom, true) && d_eq->check() && !d_selector->joined_values();
}

bool ModelStore::unmergeable_terms(const Term* a, const Term* b)
{
  const Term* e = make_interface_equality(d_mgr, a, b);
  if (e == d_mgr->make_true()) return false;
  if (e == d_mgr->make_false()) return true;
  d_eq->push_checkpoint();
  tell(e);
  bool ok = keeps_values_apart(e);
  d_eq->backtrack(1);
  d_selector->clear_joined_values();
  return !ok;
}

bool ModelStore::is_good_model_value(const Term* t) const
{
  if (!d_mgr->is_array_type(type_of(t), nullptr, nullptr)) return termsimpl::is_value(d_mgr, t, true);
  // Down the writes to a suffix already answered, then each suffix up:
  // asking every suffix of a chain costs its length once.
  std::vector<const Term*> path;
  const Term* a = t;
  bool ok;
  for (;;) {
    auto it = d_array_value_memo.find(a->get_id());
    if (it != d_array_value_memo.end()) {
      ok = it->second;
      break;
    }
    if (d_mgr->get_tag(a->get_symbol()) != SymbolTag::ARRAY_WRITE) {
      ok = termsimpl::is_value(d_mgr, a, true);
      d_array_value_memo[a->get_id()] = ok;
      break;
    }
    path.push_back(a);
    a = a->get_child(0);
  }
  for (std::size_t n = path.size(); n-- > 0;) {
    const Term* w = path[n];
    ok = ok && termsimpl::is_value(d_mgr, w->get_child(1), true) && termsimpl::is_value(d_mgr, w->get_child(2), true);
    d_array_value_memo[w->get_id()] = ok;
  }
  return ok;
}

const Term* ModelStore::make_number(int n, const DataType* type) { return make_number(QNumber(static_cast<long>(n)), type); }

const Term* ModelStore::make_number(const QNumber& n, const DataType* type)
{
  unsigned long w = 0, e = 0, s = 0;
  if (d_mgr->is_bv_type(type, &w)) return d_mgr->make_bv_number(n, w);
  if (d_mgr->is_fp_type(type, &e, &s)) return d_mgr->make_fp_bits_number(n, e, s);
  return d_mgr->make_number(n);
}

namespace {

bool is_numeric_type(const TermManager* m, const DataType* t)
{
  return t == m->get_int_type() || t == m->get_real_type() || m->is_bv_type(t, nullptr) ||
         m->is_fp_type(t, nullptr, nullptr);
}

}  // namespace

const Term* ModelStore::default_value(const DataType* type)
{
  if (type == d_mgr->get_bool_type()) return d_mgr->make_false();
  if (d_mgr->is_fprounding_type(type)) return d_mgr->make_fprounding_even();
  if (is_numeric_type(d_mgr, type)) return make_number(0, type);
  // Arrays and uninterpreted types: a model value of the type itself (a
  // constant array, an abstract value), fixed for the type.
  return get_abstract_model_value_of_type(type);
}

const Term* ModelStore::get_abstract_model_value(const Term* t) { return get_abstract_model_value_of_type(type_of(t)); }

// "@<k>", built by appending: GCC 12 at -O3 misreads "@" + std::to_string(k)
// as an oversized copy.
static std::string abstract_value_name(int k)
{
  std::string name = "@";
  name += std::to_string(k);
  return name;
}

const Term* ModelStore::get_abstract_model_value_of_type(const DataType* type)
{
  if (type == d_mgr->get_bool_type()) return d_mgr->make_true();
  if (d_mgr->is_fprounding_type(type)) return d_mgr->make_fprounding_even();
  if (is_numeric_type(d_mgr, type)) return make_number(0, type);
  auto hit = d_abstract_values.find(type);
  if (hit != d_abstract_values.end()) return hit->second;
  // Nested array types are built from the innermost element type out.
  std::vector<const DataType*> chain{type};
  const DataType* index = nullptr;
  const DataType* element = nullptr;
  while (d_mgr->is_array_type(chain.back(), &index, &element)) chain.push_back(element);
  const DataType* base = chain.back();
  const Term* v;
  if (base == d_mgr->get_bool_type() || d_mgr->is_fprounding_type(base) || is_numeric_type(d_mgr, base)) {
    v = base == d_mgr->get_bool_type() ? d_mgr->make_false() : default_value(base);
  } else {
    auto b = d_abstract_values.find(base);
    if (b != d_abstract_values.end()) {
      v = b->second;
    } else {
      for (int i = 0;; ++i) {
        std::string name = abstract_value_name(i);
        const Symbol* s = d_mgr->get_signature()->get_symbol(name);
        if (!s) s = d_mgr->make_symbol(name, base);
        if (s->get_output_type() == base && s->arity == 0) {
          v = d_mgr->make_constant(s);
          break;
        }
      }
      d_abstract_values[base] = v;
    }
  }
  for (std::size_t k = chain.size() - 1; k-- > 0;) {
    v = d_mgr->make_array_const(chain[k], v);
    d_abstract_values[chain[k]] = v;
  }
  return v;
}

void ModelStore::collect_terminals(const Term* t, int mode, bool preorder, hsh::HashSet<const Term*>& seen,
                                   std::vector<const Term*>& out)
{
  auto consider = [&](const Term* u) {
    const Symbol* s = u->get_symbol();
    SymbolTag::tag tag = d_mgr->get_tag(s);
    bool candidate = (tag == SymbolTag::UNKNOWN && (d_mgr->is_constant(s) || d_mgr->is_uninterpreted_function(s))) ||
                     ((tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE) &&
                      mode != 3);
    if (!candidate) return;
    bool is_bool = type_of(u) == d_mgr->get_bool_type();
    if (mode == 0 || mode == 3 || (mode == 1 && is_bool) || (mode == 2 && !is_bool)) out.push_back(u);
  };
  std::vector<std::pair<const Term*, bool>> stack{{t, false}};
  while (!stack.empty()) {
    auto [u, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      consider(u);
      continue;
    }
    if (!seen.insert(u).second) continue;
    if (preorder) consider(u);
    else stack.push_back({u, true});
    for (std::uint64_t i = u->get_arity(); i-- > 0;)
      if (seen.find(u->get_child(i)) == seen.end()) stack.push_back({u->get_child(i), false});
  }
}

void ModelStore::find_terminals()
{
  d_terminals.clear();
  d_bool_vars.clear();
  d_theory_terminals.clear();
  hsh::HashSet<const Term*> seen, seen_atoms;
  int mode = d_theories ? 3 : 1;
  for (const Term* f : d_formulas) collect_terminals(f, mode, true, seen, d_terminals);
  for (int i = 0, n = d_dpll->num_vars(); i < n; ++i) {
    if (!d_dpll->is_problem_var(i)) continue;
    const Term* a = d_dpll->get_proxy_term(i);
    if (!a || type_of(a) != d_mgr->get_bool_type() || is_bool_connective(a)) continue;
    // An atom only popped formulas used is decided freely, its terms'
    // definitions gone with them. A constant has no definition to lose.
    if (d_use_depths && static_cast<std::size_t>(i) < d_use_depths->size() &&
        (*d_use_depths)[static_cast<std::size_t>(i)] == DpllClauseSink::kDead && !d_mgr->is_constant(a->get_symbol()))
      continue;
    d_bool_vars.push_back(i);
    if (d_theories) collect_terminals(a, 2, true, seen_atoms, d_theory_terminals);
  }
}

void ModelStore::compute()
{
  d_computed = true;
  d_refused = false;
  d_refusal.clear();
  d_by_evaluation = false;
  d_evaluated.clear();
  d_fun_table.clear();
  d_argument_forms.clear();
  d_values.clear();
  d_norm_flush = true;
  try {
    find_terminals();
    bool arrays = false;
    for (const std::vector<const Term*>* list : {&d_terminals, &d_theory_terminals})
      for (const Term* t : *list) arrays = arrays || d_mgr->is_array_type(type_of(t), nullptr, nullptr);
    d_arrays = arrays;
    if (!arrays) {
      // Every model is evaluated against the formulas: the classes alone
      // miss what the theories' operators make of the leaves' values (a
      // constant a theory never valued takes a fresh value).
      compute_values();
      if (!substitutions_hold_by_evaluation() || !formulas_hold_by_evaluation()) refuse("Invalid model");
      d_by_evaluation = d_theories != nullptr;
      return;
    }
    // Array values come from the array solver's last complete check, which
    // may have ended before every read reached its array: a model that does
    // not satisfy the formulas is refused rather than handed out.
    try {
      compute_values();
      if (formulas_hold_by_evaluation()) {
        d_by_evaluation = true;
        return;
      }
    } catch (const error&) {
    }
    refuse("no model of the arrays could be built");
  } catch (const std::exception& e) {
    if (!d_refused) latch_refusal(e.what());
    throw;
  }
}

void ModelStore::latch_refusal(const std::string& msg)
{
  // What was computed before the refusal is part of no model: nothing of
  // it may be handed out, now or by a later question.
  if (!d_refused) {
    d_refused = true;
    d_refusal = msg;
  }
  d_evaluated.clear();
  d_fun_table.clear();
  d_argument_forms.clear();
  d_values.clear();
  d_iter_terms.clear();
  d_norm_flush = true;
}

void ModelStore::refuse(const std::string& msg)
{
  latch_refusal(msg);
  throw error(d_refusal);
}

void ModelStore::compute_values()
{
  SimplifierScope scope(d_mgr, d_simplifier);
  int C = 0;
  const Term* T = d_mgr->make_true();
  const Term* F = d_mgr->make_false();
  for (int i : d_bool_vars) {
    lbool val = d_dpll->get_model_value(i);
    if (val == l_Undef) continue;
    const Term* a = d_dpll->get_proxy_term(i);
    bool value = val == l_True;
    // Atoms of popped formulas over inputs freed since carry stale values.
    if (mentions_hidden(a)) continue;
    if (d_mgr->is_constant(a->get_symbol())) put_value(a, value ? T : F);
    log(4) << "DPLL MODEL: " << d_mgr->to_shallow_str_literal(a) << " " << outshallowterm{d_mgr, value ? T : F}
           << endlog;
    if (!d_theories) continue;
    if (!d_mgr->is_constant(a->get_symbol()) && d_polarity) {
      Polarity p = (*d_polarity)(a);
      if (p == POL_POSITIVE && !value) continue;
      if (p == POL_NEGATIVE) {
        if (!value) add_model_constraint(a, false);
        continue;
      }
    }
    add_model_constraint(a, value);
  }
  if (d_theories) {
    // A theory's value may name a freed input (a class representative),
    // whose value its parent's calculator chooses later: tied to it, a live
    // term would take that choice. Live terms of one such value are only
    // equal to each other.
    // So may a term of popped formulas only: the theory keeps it in its
    // classes, but the definitions that gave it its meaning (an ite's
    // branches) went with them, and valued through it a live term took a
    // value its parts contradict. Only shallow points keep such terms; a
    // deep pop takes them out of the theories, and there a value no live
    // formula names is a term a lemma made (an array witness's read).
    hsh::HashSet<const Term*> live;
    const bool popped_terms_kept = d_use_depths != nullptr;
    if (popped_terms_kept) {
      std::vector<const Term*> stack(d_formulas.begin(), d_formulas.end());
      for (int i : d_bool_vars) stack.push_back(d_dpll->get_proxy_term(i));
      while (!stack.empty()) {
        const Term* x = stack.back();
        stack.pop_back();
        if (!live.insert(x).second) continue;
        for (std::uint64_t i = 0, n = x->get_arity(); i < n; ++i) stack.push_back(x->get_child(i));
      }
    }
    // The terms of the atoms only popped formulas used. A term neither
    // live nor among them is one a lemma made (the index at which two
    // arrays differ, a read there), with no definition to have lost; nor
    // has a constant, unless preprocessing gave it one, nor a read or a
    // write or a constant array, whose value the array solver keeps to its
    // parts' values.
    hsh::HashSet<const Term*> dead, walked;
    if (popped_terms_kept) {
      hsh::HashSet<const Term*> defined;
      if (d_stack)
        for (RewriteStep* s : *d_stack)
          if (s->is_active()) defined.insert(s->src());
      std::vector<const Term*> stack;
      for (int i = 0, n = d_dpll->num_vars(); i < n; ++i) {
        const Term* a = d_dpll->get_proxy_term(i);
        if (a && static_cast<std::size_t>(i) < d_use_depths->size() &&
            (*d_use_depths)[static_cast<std::size_t>(i)] == DpllClauseSink::kDead)
          stack.push_back(a);
      }
      while (!stack.empty()) {
        const Term* x = stack.back();
        stack.pop_back();
        if (live.find(x) != live.end() || !walked.insert(x).second) continue;
        if (x->get_arity() == 0 && defined.find(x) == defined.end()) continue;
        const Symbol* s = x->get_symbol();
        if (!d_mgr->is_array_read(s, nullptr, nullptr) && !d_mgr->is_array_write(s, nullptr, nullptr) &&
            !d_mgr->is_array_const(s, nullptr, nullptr))
          dead.insert(x);
        for (std::uint64_t i = 0, n = x->get_arity(); i < n; ++i) stack.push_back(x->get_child(i));
      }
    }
    // Children first, by a stack of its own (a value's chain of writes can
    // be long).
    hsh::HashMap<const Term*, bool> made_memo;
    auto made_by_lemma = [&](const Term* t) {
      if (!popped_terms_kept) return false;
      std::vector<std::pair<const Term*, bool>> stack{{t, false}};
      while (!stack.empty()) {
        auto [x, expanded] = stack.back();
        stack.pop_back();
        if (made_memo.find(x) != made_memo.end()) continue;
        if (live.find(x) != live.end() || dead.find(x) != dead.end()) {
          made_memo[x] = live.find(x) != live.end();
          continue;
        }
        if (!expanded) {
          stack.push_back({x, true});
          for (std::uint64_t i = 0, n = x->get_arity(); i < n; ++i) stack.push_back({x->get_child(i), false});
          continue;
        }
        bool ok = !(d_coder && d_coder->is_hidden(x));
        for (std::uint64_t i = 0, n = x->get_arity(); ok && i < n; ++i) ok = made_memo[x->get_child(i)];
        made_memo[x] = ok;
      }
      return made_memo[t];
    };
    // The array solver's value of an array is a chain of writes it makes
    // over its base array: no formula names it, but at live indices and
    // elements it is the reads the formulas make, which the array's value
    // must keep.
    TManagerModelComputer* arrays = d_theories->get_model_computer();
    auto live_or_value = [&](const Term* x) { return made_by_lemma(x) || is_good_model_value(x); };
    // A chain stands on the solver's base value, on a constant array of
    // the formulas (one of popped formulas only has kept its meaning: it
    // has no definition to lose), or on a constant array of a live element
    // (an array of arrays over a constant array of a1).
    std::function<bool(const Term*)> live_chain;
    auto live_base = [&](const Term* a) {
      if (a == arrays->get_base_array_value(type_of(a))) return true;
      if (d_mgr->get_tag(a->get_symbol()) != SymbolTag::ARRAY_CONST) return false;
      if (made_by_lemma(a)) return true;
      const Term* e = a->get_child(0);
      return live_or_value(e) || live_chain(e);
    };
    live_chain = [&](const Term* a) {
      if (!arrays || !d_mgr->is_array_type(type_of(a), nullptr, nullptr)) return false;
      while (d_mgr->get_tag(a->get_symbol()) == SymbolTag::ARRAY_WRITE) {
        const Term* e = a->get_child(2);
        if (!live_or_value(a->get_child(1)) || !(live_or_value(e) || live_chain(e))) return false;
        a = a->get_child(0);
      }
      return live_base(a);
    };
    // A write of an element only popped formulas name (their read of the
    // same array) tells no live term anything: a live read there would be
    // of the element's class, and would have stood for it. Nor does one at
    // an index only they name, once no live terminal is of its class; nor
    // one of a freed input (a popped equality carried a freed array's read
    // over), whose value that array's calculator chooses later. The chain
    // goes without it, and the guard checks what that leaves.
    auto without_dead_writes = [&](const Term* a) -> const Term* {
      if (!arrays || !d_mgr->is_array_type(type_of(a), nullptr, nullptr)) return nullptr;
      std::vector<const Term*> kept;
      bool dropped = false;
      while (d_mgr->get_tag(a->get_symbol()) == SymbolTag::ARRAY_WRITE) {
        const Term* e = a->get_child(2);
        bool live_element = (live_or_value(e) || live_chain(e)) && !mentions_hidden(e);
        if ((!live_or_value(a->get_child(1)) || mentions_hidden(a->get_child(1))) && live_element) return nullptr;
        if (live_element) kept.push_back(a);
        else dropped = true;
        a = a->get_child(0);
      }
      if (!dropped || !live_base(a)) return nullptr;
      for (std::size_t k = kept.size(); k-- > 0;)
        a = d_mgr->make_array_write(a, kept[k]->get_child(1), kept[k]->get_child(2));
      return a;
    };
    // The theory's classes are named by their representatives, which may
    // be terms only popped formulas name (a read at a popped ite) or that
    // name a freed input, where a live terminal is of the class too: a
    // chain's index or element is named by such a terminal instead.
    std::vector<const Term*> theory_values(d_theory_terminals.size(), nullptr);
    hsh::HashMap<const Term*, const Term*> live_of_value;
    for (std::size_t k = 0; k < d_theory_terminals.size(); ++k) {
      const Term* t = d_theory_terminals[k];
      if (mentions_hidden(t)) continue;
      const Term* m = theory_values[k] = d_theories->get_model_value(t);
      if (popped_terms_kept && m != t && made_by_lemma(t)) live_of_value.insert({m, t});
    }
    auto with_live_parts = [&](const Term* a) -> const Term* {
      if (!arrays || !d_mgr->is_array_type(type_of(a), nullptr, nullptr)) return a;
      auto relive = [&](const Term* x) {
        if (live_or_value(x) && !mentions_hidden(x)) return x;
        auto it = live_of_value.find(x);
        return it == live_of_value.end() ? x : it->second;
      };
      std::vector<const Term*> writes;
      const Term* b = a;
      for (; d_mgr->get_tag(b->get_symbol()) == SymbolTag::ARRAY_WRITE; b = b->get_child(0)) writes.push_back(b);
      bool changed = false;
      for (std::size_t k = writes.size(); k-- > 0;) {
        const Term* i = relive(writes[k]->get_child(1));
        const Term* e = relive(writes[k]->get_child(2));
        changed = changed || i != writes[k]->get_child(1) || e != writes[k]->get_child(2);
        b = d_mgr->make_array_write(b, i, e);
      }
      return changed ? b : a;
    };
    hsh::HashMap<const Term*, const Term*> first_of_hidden;
    for (std::size_t k = 0; k < d_theory_terminals.size(); ++k) {
      const Term* t = d_theory_terminals[k];
      if (mentions_hidden(t)) continue;
      const Term* m = theory_values[k];
      if (popped_terms_kept && m != t && (mentions_hidden(m) || (!live_or_value(m) && !live_chain(m)))) {
        const Term* r = with_live_parts(m);
        const Term* w = nullptr;
        if (!mentions_hidden(r) && live_chain(r)) m = r;
        else if ((w = without_dead_writes(r)) && !mentions_hidden(w)) m = w;
      }
      if (m != t && (mentions_hidden(m) || (popped_terms_kept && !live_or_value(m) && !live_chain(m)))) {
        auto it = first_of_hidden.find(m);
        if (it == first_of_hidden.end()) {
          first_of_hidden[m] = t;
          m = t;
        } else {
          m = it->second;
        }
      }
      if (m == t) {
        if (!d_eq->has_node(t)) {
          log(4) << "Unassigned: " << outshallowterm{d_mgr, t} << endlog;
          tell(t);
        }
        continue;
      }
      const Term* e = make_interface_equality(d_mgr, t, m);
      log(4) << "THEORY MODEL: " << outshallowterm{d_mgr, e} << endlog;
      add_model_constraint(e, true);
    }
  }
  auto id_lt = [](const Term* a, const Term* b) { return a->id < b->id; };
  std::vector<const Term*> reps;
  d_eq->get_all_representatives(&reps);
  sort(reps, id_lt);
  for (const Term* r : reps) get_normalized(r);
  if (d_stack) {
    std::vector<ModelDefinition> defs;
    for (RewriteStep* s : *d_stack)
      if (s->is_active()) defs.push_back({s->src(), s->dst(), s->is_adhoc()});
    // Between the normalisations below, whatever may change a cached value
    // marks the cache stale.
    struct Keep {
      ModelStore* m;
      explicit Keep(ModelStore* s) : m(s) { m->d_norm_keep = m->d_norm_stale = true; }
      ~Keep()
      {
        m->d_norm_keep = false;
        m->d_norm_stale = true;
      }
    } keep(this);
    for (std::size_t k = defs.size(); k-- > 0;) {
      const Term* S = defs[k].src;
      const Term* D = defs[k].dst;
      bool s_bool = type_of(S) == d_mgr->get_bool_type();
      if (!d_theories && !s_bool) continue;
      if (defs[k].adhoc) {
        // The calculators and the free constants change the model.
        NormUnkept unkept(this);
        const Term* v = get_normalized(S);
        if (!is_good_model_value(v)) {
          int c = 0;
          assign_free_constants(S, &c);
          v = get_normalized(S);
        }
        if (get_normalized(D) == v) continue;
        auto calc = d_calculators.find(static_cast<int>(d_mgr->get_tag(D->get_symbol())));
        if (calc != d_calculators.end()) (*calc->second)(D, v);
        continue;
      }
      log(4) << "Working reversing top: " << outshallowterm{d_mgr, S} << " <== " << outshallowterm{d_mgr, D}
             << endlog;
      const Term* v = get_normalized(D);
      if (!s_bool || !is_bool_constant(S) || !is_good_model_value(v) ||
          d_norm_cache.find(S) != d_norm_cache.end())
        d_norm_stale = true;
      if (!s_bool) {
        if (!is_good_model_value(v)) v = assign_free_constants(v, &C);
        const Term* e = make_interface_equality(d_mgr, S, v);
        log(4) << "REWRITE: " << outshallowterm{d_mgr, e} << endlog;
        add_model_constraint(e, true);
      } else if (is_bool_constant(S)) {
        if (!is_good_model_value(v)) v = assign_free_constants(v, &C);
        put_value(S, v);
      } else if (d_theories) {
        log(4) << "REWRITE: " << outshallowterm{d_mgr, S} << " --> " << outshallowterm{d_mgr, v} << endlog;
        tell(S);
        if (v == T) add_model_constraint(S, true);
        else if (v == F) add_model_constraint(S, false);
      }
    }
  }
  if (!d_eq->check()) throw error("Invalid model");
  std::vector<const Term*> terminals = d_terminals;
  sort(terminals, id_lt);
  for (const Term* t : terminals) {
    const Term* v = get_normalized(t);
    bool bc = is_bool_constant(t);
    if (!bc) tell(t);
    if (bc && d_values.find(t) == d_values.end() && !is_good_model_value(v)) {
      v = assign_free_constants(v, &C);
      put_value(t, v);
    }
  }
  join_equal_array_arguments();
  d_eq->get_all_representatives(&reps);
  sort(reps, id_lt);
  for (const Term* r : reps) {
    const Term* v = get_normalized(r);
    if (!is_good_model_value(v)) C = set_abstract_model_value(v, C, true);
  }
  // Again over the fresh values: an argument whose chain had an entry
  // without a value had no form before.
  join_equal_array_arguments();
}

void ModelStore::join_equal_array_arguments()
{
  // Arrays a function takes are one class where their values are one
  // array, though written as different chains (a write back of what an
  // inner write put there), or the applications over them take values of
  // their own: g(store(a1, 1, a0[1])) apart from g(a0) with a1 = store(a0,
  // 1, 4). Only arguments of functions: elsewhere an array's value is read
  // at indices, which the chains agree on. A join the classes contradict
  // refuses the model.
  hsh::HashSet<const Term*> seen;
  std::map<std::vector<std::uintptr_t>, const Term*>& first_of_form = d_argument_forms;
  std::vector<std::uintptr_t> form;
  for (const std::vector<const Term*>* list : {&d_terminals, &d_theory_terminals})
    for (const Term* t : *list) {
      if (t->get_arity() == 0 || d_mgr->get_tag(t->get_symbol()) != SymbolTag::UNKNOWN ||
          !d_mgr->is_uninterpreted_function(t->get_symbol()))
        continue;
      for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
        const Term* a = t->get_child(i);
        if (!d_mgr->is_array_type(type_of(a), nullptr, nullptr) || mentions_hidden(a) || !seen.insert(a).second)
          continue;
        const Term* v = get_normalized(a);
        form.clear();
        if (!is_good_model_value(v) || !append_array_form(d_mgr, v, &form)) continue;
        auto [it, fresh] = first_of_form.insert({form, a});
        if (fresh || it->second == a) continue;
        log(4) << "ONE ARRAY VALUE: " << outshallowterm{d_mgr, it->second} << " " << outshallowterm{d_mgr, a} << endlog;
        add_model_constraint(make_interface_equality(d_mgr, it->second, a), true);
      }
    }
}

const Term* ModelStore::argument_of_form(const Term* v)
{
  std::vector<std::uintptr_t> form;
  if (!is_good_model_value(v) || !append_array_form(d_mgr, v, &form)) return nullptr;
  return d_argument_forms.insert({std::move(form), v}).first->second;
}

const Term* ModelStore::lookup(const Term* x)
{
  if (is_bool_connective(x) || is_bool_constant(x)) return x;
  tell(x);
  const Term* r = d_eq->get_representative(x);
  // An array class's representative may be a write into one of its own
  // members, which evaluates back into itself: a chain of values in the
  // class is what it stands for.
  if (!is_good_model_value(r) && d_mgr->is_array_type(type_of(r), nullptr, nullptr)) {
    std::vector<const Term*> members;
    d_eq->get_congruence_class(r, members);
    for (const Term* m : members)
      if (is_good_model_value(m)) return m;
  }
  return r;
}

const Term* ModelStore::get_normalized(const Term* t)
{
  ModelTermSimplifier mts(d_mgr);
  if (d_norm_flush) {
    d_norm_cache.clear();
    d_norm_pure.clear();
    d_norm_keys.clear();
    d_norm_arrays.clear();
    d_norm_flush = false;
  } else if (!d_norm_keep || d_norm_stale) {
    // Emptied of the last call's entries but those valued true or false
    // over Boolean connectives and constants: what may change since (the
    // equality store, values given to constants that had none) cannot
    // change them. In time proportional to the last call's work.
    const Term* tt = d_mgr->make_true();
    const Term* ff = d_mgr->make_false();
    for (const Term* k : d_norm_keys) {
      auto e = d_norm_cache.find(k);
      if (e == d_norm_cache.end()) continue;
      if ((e->second == tt || e->second == ff) && d_norm_pure.find(k) != d_norm_pure.end()) continue;
      if (d_mgr->is_array_type(type_of(k), nullptr, nullptr) && is_good_model_value(e->second)) {
        d_norm_arrays.push_back(k);
        continue;
      }
      d_norm_cache.erase(k);
      d_norm_pure.erase(k);
    }
    d_norm_keys.clear();
  }
  d_norm_stale = false;
  d_norm_stack.clear();
  hsh::HashSet<const Term*> open;
  const Term* T = d_mgr->make_true();
  const Term* F = d_mgr->make_false();
  d_norm_cache[T] = T;
  d_norm_cache[F] = F;
  d_norm_pure.insert(T);
  d_norm_pure.insert(F);
  log(4) << "get normalized: " << t->id << endlog;
  // Only walks over Boolean constants and connectives leave a cache that a
  // later call may reuse: other terms go through the equality store, which
  // their lookup may change, and a cycle's result depends on the order.
  auto note = [this](const Term* x) {
    if (!is_bool_connective(x) && !is_bool_constant(x)) d_norm_stale = true;
  };
  note(t);
  const Term* s = lookup(t);
  d_norm_stack.push_back(s);
  std::vector<const Term*> args;
  while (!d_norm_stack.empty()) {
    const Term* y = d_norm_stack.back();
    if (d_norm_cache.find(y) != d_norm_cache.end()) {
      d_norm_stack.pop_back();
      continue;
    }
    open.insert(y);
    args.clear();
    bool pushed = false;
    bool pure = is_bool_connective(y) || is_bool_constant(y);
    for (std::uint64_t i = 0, n = y->get_arity(); i < n; ++i) {
      const Term* child = y->get_child(i);
      note(child);
      const Term* a = lookup(child);
      auto c = d_norm_cache.find(a);
      if (c != d_norm_cache.end()) {
        pure = pure && a == child && d_norm_pure.find(a) != d_norm_pure.end();
        args.push_back(c->second);
      } else if (open.find(a) != open.end()) {
        pure = false;
        // The child's class is under evaluation (the walk came back into
        // it): a child of a scalar sort is evaluated by its own parts where
        // it has any, or ite(p, 3, i) joined to i + ite(p, 3, i) took a free
        // value that contradicted p and i. (An array class is a store chain
        // over its own members; evaluating those by their parts makes new
        // chains without end.)
        auto own = d_norm_cache.find(child);
        if (own != d_norm_cache.end()) {
          args.push_back(own->second);
        } else if (child != a && child->get_arity() > 0 && open.find(child) == open.end() &&
                   !d_mgr->is_array_type(type_of(child), nullptr, nullptr)) {
          d_norm_stack.push_back(child);
          pushed = true;
        } else {
          // A representative whose evaluation leads back into itself stands
          // for its own value.
          d_norm_stale = true;
          args.push_back(a);
        }
      } else {
        d_norm_stack.push_back(a);
        pushed = true;
      }
    }
    if (pushed) continue;
    log(4) << "normalizing: " << y->id << endlog;
    d_norm_stack.pop_back();
    if (is_bool_constant(y)) {
      auto v = d_values.find(y);
      d_norm_cache[y] = v != d_values.end() ? v->second : y;
      d_norm_keys.push_back(y);
      d_norm_pure.insert(y);
      continue;
    }
    // A function application at an array value no class holds (a chain
    // written in another order) is the application at the argument of
    // that value: built over the array's own term it took a value of its
    // own.
    if (y->get_arity() > 0 && d_mgr->get_tag(y->get_symbol()) == SymbolTag::UNKNOWN &&
        d_mgr->is_uninterpreted_function(y->get_symbol()))
      for (const Term*& a : args)
        if (d_mgr->is_array_type(type_of(a), nullptr, nullptr))
          if (const Term* u = argument_of_form(a)) a = u;
    const Term* z = y->get_arity() == 0 ? y : d_mgr->make_term(y->get_symbol(), args);
    note(z);
    z = lookup(z);
    if (z != y && type_of(z) != d_mgr->get_bool_type())
      add_model_constraint(make_interface_equality(d_mgr, y, z), true);
    d_norm_cache[y] = z;
    d_norm_keys.push_back(y);
    if (pure) d_norm_pure.insert(y);
  }
  return d_norm_cache.find(s)->second;
}

void ModelStore::settle(const Term* t, const Term* d)
{
  if (is_bool_constant(t)) return;
  if (type_of(t) == d_mgr->get_bool_type()) {
    add_model_constraint(t, d == d_mgr->make_true());
    return;
  }
  const Term* e = make_interface_equality(d_mgr, t, d);
  if (e != d_mgr->make_true()) add_model_constraint(e, true);
}

const Term* ModelStore::assign_free_constants(const Term* t, int* counter)
{
  // Assigns values between its normalisations.
  NormUnkept unkept(this);
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> terms;
  collect_terminals(t, 0, false, seen, terms);
  for (const Term* x : terms) {
    // A Boolean constant without a value takes its default here, before the
    // terms above it: an if-then-else on it then folds to a branch instead of
    // taking a free value of its own (which contradicted the condition's
    // value chosen later).
    if (is_bool_constant(x) && d_values.find(x) == d_values.end()) {
      const Term* n = get_normalized(x);
      if (!is_good_model_value(n)) {
        n = default_value(type_of(x));
        settle(x, n);
      }
      put_value(x, n);
      continue;
    }
    if (d_eq->has_node(x)) {
      const Term* r = get_normalized(d_eq->get_representative(x));
      if (!is_good_model_value(r)) {
        int k = set_abstract_model_value(r, counter ? *counter : 0, counter != nullptr);
        if (counter) *counter = k;
      }
      continue;
    }
    const Term* n = get_normalized(x);
    if (is_good_model_value(n)) {
      put_value(x, n);
      continue;
    }
    auto known = d_values.find(n);
    if (known != d_values.end()) {
      put_value(x, known->second);
      continue;
    }
    const Term* d = default_value(type_of(x));
    settle(n, d);
    put_value(n, d);
    put_value(x, d);
  }
  const Term* r = d_eq->has_node(t) ? d_eq->get_representative(t) : t;
  const Term* n = get_normalized(r);
  // An array whose class holds a store chain takes the chain's value.
  if (!is_good_model_value(n) && d_mgr->is_array_type(type_of(t), nullptr, nullptr) && d_eq->has_node(n)) {
    int k = set_abstract_model_value(n, counter ? *counter : 0, true);
    if (counter) *counter = k;
    n = get_normalized(r);
  }
  if (is_good_model_value(n)) {
    put_value(t, n);
    return n;
  }
  const Term* d = default_value(type_of(t));
  settle(n, d);
  put_value(n, d);
  put_value(t, d);
  return d;
}

int ModelStore::set_abstract_model_value(const Term* t, int c, bool fresh)
{
  const DataType* type = type_of(t);
  if (type == d_mgr->get_bool_type()) {
    if (t == d_mgr->make_true() || t == d_mgr->make_false()) return c;
    // An atom no formula decides (over classes valued apart, an equality
    // of two of them) may be false only: made true it joined classes the
    // model keeps apart.
    tell(t);
    d_eq->push_checkpoint();
    bool ok = keeps_values_apart(t);
    d_eq->backtrack(1);
    d_selector->clear_joined_values();
    add_model_constraint(t, ok);
    return c;
  }
  // A rounding mode takes one of the five modes (an abstract value would
  // leave the operations over it without a value).
  if (d_mgr->is_fprounding_type(type)) {
    const Term* N = nullptr;
    for (int i = 0; i < TermManager::num_fproundings; ++i) {
      const Term* m = d_mgr->make_fprounding(i);
      if (m == t) return c;
      if (!N && fresh && !d_eq->has_node(m)) N = m;
    }
    for (int i = 0; i < TermManager::num_fproundings; ++i) {
      const Term* m = d_mgr->make_fprounding(i);
      if (!N && !unmergeable_terms(m, t)) N = m;
    }
    if (!N) throw Exception("Impossible to assign a concrete model value to ") << t->to_shallow_str();
    add_model_constraint(make_interface_equality(d_mgr, t, N), true);
    return c;
  }
  if (is_numeric_type(d_mgr, type)) {
    if (d_mgr->is_number(t->get_symbol(), nullptr)) return c;
    const Term* N = nullptr;
    QNumber size;
    if (!fresh) {
      // Any value does here, but the counter runs over every type: past
      // a narrow type's values (a one-bit word) it takes 0.
      unsigned long w = 0, e = 0, s = 0;
      const unsigned long bits = d_mgr->is_bv_type(type, &w)            ? w
                                 : d_mgr->is_fp_type(type, &e, &s) ? e + s + 1
                                                                   : 64;
      N = make_number(bits < 32 && (static_cast<unsigned long>(c) >> bits) != 0 ? 0 : c, type);
    } else if (d_mgr->is_finite_domain_type(type, &size)) {
      long b = c;
      for (; QNumber(b) < size; ++b) {
        const Term* cand = make_number(QNumber(b), type);
        if (!d_eq->has_node(cand)) {
          N = cand;
          break;
        }
      }
      c = static_cast<int>(std::min<long>(b, INT32_MAX));
      for (long k = 0; !N && QNumber(k) < size; ++k) {
        const Term* cand = make_number(QNumber(k), type);
        if (!d_eq->has_node(cand) || !unmergeable_terms(cand, t)) N = cand;
      }
      if (!N) throw Exception("Impossible to assign a concrete model value to ") << t->to_shallow_str();
    } else {
      for (int b = c;; ++b) {
        const Term* cand = make_number(b, type);
        if (!d_eq->has_node(cand)) {
          N = cand;
          c = b;
          break;
        }
      }
    }
    add_model_constraint(make_interface_equality(d_mgr, t, N), true);
    return c;
  }
  const DataType* index = nullptr;
  const DataType* element = nullptr;
  if (d_mgr->is_array_type(type, &index, &element)) {
    // A store chain from the array solver: its indices, elements and
    // default get values, the entries stay.
    const Term* chain = nullptr;
    std::vector<const Term*> members{t};
    if (d_eq->has_node(t)) d_eq->get_congruence_class(t, members);
    // Only a chain standing on a constant array is a value: a write into
    // an array variable of the class says nothing of the other entries.
    for (const Term* m : members) {
      const Term* b = m;
      while (d_mgr->get_tag(b->get_symbol()) == SymbolTag::ARRAY_WRITE) b = b->get_child(0);
      if (d_mgr->get_tag(b->get_symbol()) == SymbolTag::ARRAY_CONST) {
        chain = m;
        break;
      }
    }
    if (chain) {
      const Term* a = chain;
      std::vector<const Term*> parts;
      while (d_mgr->get_tag(a->get_symbol()) == SymbolTag::ARRAY_WRITE) {
        parts.push_back(a->get_child(1));
        parts.push_back(a->get_child(2));
        a = a->get_child(0);
      }
      if (d_mgr->get_tag(a->get_symbol()) == SymbolTag::ARRAY_CONST) {
        parts.push_back(a->get_child(0));
        for (const Term* x : parts) {
          const Term* n = get_normalized(x);
          if (!is_good_model_value(n)) c = set_abstract_model_value(n, c, true);
        }
        // The chain rebuilt over the values becomes the class's value.
        std::vector<const Term*> vals;
        for (const Term* x : parts) vals.push_back(get_normalized(x));
        const Term* v = d_mgr->make_array_const(type_of(a), vals.back());
        for (std::size_t k = vals.size() - 1; k >= 2; k -= 2) v = d_mgr->make_array_write(v, vals[k - 2], vals[k - 1]);
        if (is_good_model_value(v)) add_model_constraint(make_interface_equality(d_mgr, t, v), true);
        return c;
      }
    }
    // A write into an array of another class: that array valued first,
    // the write over its value is the class's; a constant array
    // contradicted the write (store(store(aa1, 10, a1), i2, a1) joined to
    // a freed input). Arrays under valuation are passed over (a write
    // into its own class, a cycle of them), and so are writes past a
    // depth.
    if (d_valuing.size() < 64) {
      d_valuing.push_back(t);
      struct Pop {
        std::vector<const Term*>& v;
        ~Pop() { v.pop_back(); }
      } pop{d_valuing};
      auto under_valuation = [this](const Term* b) {
        if (!d_eq->has_node(b)) return false;
        const Term* r = d_eq->get_representative(b);
        for (const Term* u : d_valuing)
          if (d_eq->has_node(u) && d_eq->get_representative(u) == r) return true;
        return false;
      };
      std::vector<const Term*> vals;
      for (const Term* m : members) {
        if (d_mgr->get_tag(m->get_symbol()) != SymbolTag::ARRAY_WRITE || under_valuation(m->get_child(0))) continue;
        vals.clear();
        for (std::uint64_t i = 0; i < 3; ++i) {
          const Term* n = get_normalized(m->get_child(i));
          if (!is_good_model_value(n)) {
            c = set_abstract_model_value(n, c, fresh);
            n = get_normalized(m->get_child(i));
          }
          if (!is_good_model_value(n)) break;
          vals.push_back(n);
        }
        if (vals.size() < 3) continue;
        const Term* v = d_mgr->make_array_write(vals[0], vals[1], vals[2]);
        if (!is_good_model_value(v)) continue;
        add_model_constraint(make_interface_equality(d_mgr, t, v), true);
        return c;
      }
    }
    // A fresh value is a default element of the class's own: one shared
    // by the type made arrays a formula keeps apart equal (a1 valued as
    // a0's constant array, a1 != store(a1, u0, a0[u1]) false), and two
    // arguments of one function one array with two values.
    std::string name = "..model-arr-const-elem." + type->to_str();
    if (fresh) name += "." + std::to_string(t->get_id());
    const Term* k = d_mgr->make_constant(d_mgr->make_symbol(name, element));
    const Term* e = get_normalized(k);
    if (!is_good_model_value(e)) {
      c = set_abstract_model_value(k, c, fresh);
      e = get_normalized(k);
    }
    const Term* value = d_mgr->make_array_const(type, e);
    add_model_constraint(make_interface_equality(d_mgr, t, value), true);
    return c;
  }
  for (;;) {
    const Symbol* s = d_mgr->get_signature()->get_symbol(abstract_value_name(c));
    if (s && (s->get_output_type() != type || s->arity != 0)) {
      ++c;
      continue;
    }
    if (fresh && s && d_eq->has_node(d_mgr->make_constant(s))) {
      ++c;
      continue;
    }
    if (!fresh && s && d_eq->has_node(d_mgr->make_constant(s))) {
      // Joined to a value other classes hold, the class may by congruence
      // join two of them: it takes a value of its own then.
      const Term* e = make_interface_equality(d_mgr, t, d_mgr->make_constant(s));
      tell(e);
      d_eq->push_checkpoint();
      bool ok = keeps_values_apart(e);
      d_eq->backtrack(1);
      d_selector->clear_joined_values();
      if (!ok) {
        fresh = true;
        continue;
      }
    }
    break;
  }
  const Term* v = d_mgr->make_constant(d_mgr->make_symbol(abstract_value_name(c), type));
  add_model_constraint(make_interface_equality(d_mgr, t, v), true);
  return c;
}

const Term* ModelStore::get_value(const Term* t)
{
  if (d_refused) throw error(d_refusal);
  try {
    if (d_by_evaluation && t->get_arity() > 0) {
      const Term* v = evaluate(t);
      if (!v) refuse(d_arrays ? "no model of the arrays could be built" : "Invalid model");
      if (is_good_model_value(v)) return v;
    }
    return class_value(t);
  } catch (const std::exception& e) {
    // A value that cannot be given leaves the store half-changed (a
    // constraint pushed, a class joined): the model is refused from then on.
    if (!d_refused) latch_refusal(e.what());
    throw;
  }
}

const Term* ModelStore::class_value(const Term* t)
{
  SimplifierScope scope(d_mgr, d_simplifier);
  auto hit = d_values.find(t);
  if (hit != d_values.end()) return hit->second;
  const Term* v = get_normalized(t);
  if (!is_good_model_value(v)) {
    const Term* w = assign_free_constants(v, nullptr);
    if (is_good_model_value(w)) {
      v = w;
    } else {
      const Term* a = get_abstract_model_value(w);
      const Term* e = make_interface_equality(d_mgr, a, w);
      if (e != d_mgr->make_true()) add_model_constraint(e, true);
      v = a;
    }
  }
  put_value(t, v);
  return v;
}

void ModelStore::init_iter_terminals()
{
  if (d_refused) throw error(d_refusal);
  if (!d_iter_terms.empty()) return;
  try {
    for (const Term* t : d_terminals) {
      if (t->get_arity() == 0) {
        d_iter_terms.push_back(t);
        continue;
      }
      d_iter_args.clear();
      for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) d_iter_args.push_back(get_value(t->get_child(i)));
      SimplifierScope scope(d_mgr, d_simplifier);
      d_iter_terms.push_back(d_mgr->make_term(t->get_symbol(), d_iter_args));
    }
  } catch (const std::exception& e) {
    // A half-built list would pass off as the whole model.
    if (!d_refused) latch_refusal(e.what());
    throw;
  }
  auto iter_lt = [](const Term* a, const Term* b) {
    if (a->get_symbol()->id != b->get_symbol()->id) return a->get_symbol()->id < b->get_symbol()->id;
    return a->id < b->id;
  };
  sort(d_iter_terms, iter_lt);
  d_iter_terms.erase(std::unique(d_iter_terms.begin(), d_iter_terms.end()), d_iter_terms.end());
}

ModelStore::ModelIterator ModelStore::begin()
{
  init_iter_terminals();
  return ModelIterator(this, 0);
}

ModelStore::ModelIterator ModelStore::end()
{
  init_iter_terminals();
  return ModelIterator(this, d_iter_terms.size());
}

const std::pair<const Term*, const Term*>& ModelStore::ModelIterator::operator*()
{
  // An iterator taken before a refusal refuses too.
  if (d_store->d_refused) throw error(d_store->d_refusal);
  const Term* t = d_store->d_iter_terms[d_pos];
  d_cur = {t, d_store->get_value(t)};
  return d_cur;
}

const Term* ModelStore::evaluate(const Term* f)
{
  auto& value = d_evaluated;
  std::vector<const Term*> args;
  std::vector<std::pair<const Term*, bool>> stack{{f, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (value.find(t) != value.end()) continue;
    const Symbol* s = t->get_symbol();
    SymbolTag::tag tag = d_mgr->get_tag(s);
    const bool applied = tag == SymbolTag::UNKNOWN && t->get_arity() > 0 && d_mgr->is_uninterpreted_function(s);
    bool leaf = t->get_arity() == 0 || (tag == SymbolTag::UNKNOWN && d_mgr->is_constant(s));
    if (applied && !expanded) {
      stack.push_back({t, true});
      for (std::uint64_t i = t->get_arity(); i-- > 0;) stack.push_back({t->get_child(i), false});
      continue;
    }
    if (leaf || applied) {
      const Term* v = is_bool_connective(t) || d_mgr->is_number(s, nullptr) ? t : class_value(t);
      // A function's table is printed at the model values of its
      // arguments: they must be what the arguments evaluate to, or the
      // printed arrays and the printed function disagree.
      for (std::uint64_t i = 0, n = applied ? t->get_arity() : 0; i < n; ++i) {
        const DataType* at = type_of(t->get_child(i));
        // One array or NaN value has several terms: only other values compare.
        if (d_mgr->is_array_type(at, nullptr, nullptr) || d_mgr->is_fp_type(at, nullptr, nullptr)) continue;
        const Term* e = value.find(t->get_child(i))->second;
        const Term* m = class_value(t->get_child(i));
        if (e != m && is_good_model_value(e) && is_good_model_value(m)) {
          log(2) << "Argument valued apart from its evaluation: " << outshallowterm{d_mgr, t} << endlog;
          return nullptr;
        }
      }
      if (applied && !fits_function_table(t, v)) {
        log(2) << "Function valued twice at equal arrays: " << outshallowterm{d_mgr, t} << endlog;
        return nullptr;
      }
      value[t] = v;
      continue;
    }
    if (!expanded) {
      stack.push_back({t, true});
      for (std::uint64_t i = t->get_arity(); i-- > 0;) stack.push_back({t->get_child(i), false});
      continue;
    }
    args.clear();
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) args.push_back(value.find(t->get_child(i))->second);
    const Term* v = nullptr;
    if (tag == SymbolTag::ARRAY_READ) v = read_of_array_value(d_mgr, args[0], args[1]);
    if (!v) {
      SimplifierScope scope(d_mgr, d_simplifier);
      ModelTermSimplifier abstract_values(d_mgr);
      v = d_mgr->make_term(s, args);
    }
    value[t] = v;
  }
  return value.find(f)->second;
}

bool ModelStore::fits_function_table(const Term* t, const Term* v)
{
  bool arrays = false;
  for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i)
    arrays = arrays || d_mgr->is_array_type(type_of(t->get_child(i)), nullptr, nullptr);
  if (!arrays || !is_good_model_value(v)) return true;
  std::vector<std::uintptr_t> key{reinterpret_cast<std::uintptr_t>(t->get_symbol())};
  for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
    auto it = d_evaluated.find(t->get_child(i));
    const Term* a = it == d_evaluated.end() ? nullptr : it->second;
    // An argument without a form makes no claim.
    if (!a) return true;
    if (d_mgr->is_array_type(type_of(a), nullptr, nullptr)) {
      if (!append_array_form(d_mgr, a, &key)) return true;
    } else {
      if (!is_good_model_value(a)) return true;
      key.push_back(reinterpret_cast<std::uintptr_t>(a));
    }
  }
  auto [it, fresh] = d_fun_table.insert({std::move(key), v});
  return fresh || it->second == v;
}

bool ModelStore::substitutions_hold_by_evaluation()
{
  // A substituted constant's value must be its definition's: the formulas the
  // engine kept name the constant, those rewritten name the definition, and a
  // replay that valued the two apart hands out a model one side refutes.
  if (!d_stack) return true;
  for (RewriteStep* s : *d_stack) {
    if (!s->is_active() || s->is_adhoc()) continue;
    const Term* S = s->src();
    const DataType* st = type_of(S);
    if (st == d_mgr->get_bool_type() || d_mgr->is_array_type(st, nullptr, nullptr) ||
        d_mgr->is_fp_type(st, nullptr, nullptr) || mentions_hidden(S) || mentions_hidden(s->dst()))
      continue;
    const Term* a = evaluate(S);
    const Term* b = evaluate(s->dst());
    // No value: a function's argument is valued apart from its evaluation.
    if (!a || !b || (a != b && is_good_model_value(a) && is_good_model_value(b))) {
      log(2) << "Substitution valued apart: " << outshallowterm{d_mgr, S} << endlog;
      return false;
    }
  }
  return true;
}

bool ModelStore::over_boolean_constants(const Term* f, hsh::HashMap<const Term*, bool>& memo) const
{
  std::vector<std::pair<const Term*, bool>> stack{{f, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (memo.find(t) != memo.end()) continue;
    if (is_bool_constant(t) || t->get_arity() == 0) {
      memo[t] = is_bool_constant(t) || is_bool_connective(t);
      continue;
    }
    if (!is_bool_connective(t)) {
      memo[t] = false;
      continue;
    }
    if (!expanded) {
      stack.push_back({t, true});
      for (std::uint64_t i = t->get_arity(); i-- > 0;) stack.push_back({t->get_child(i), false});
      continue;
    }
    bool pure = true;
    for (std::uint64_t i = 0, n = t->get_arity(); i < n && pure; ++i) pure = memo.find(t->get_child(i))->second;
    memo[t] = pure;
  }
  return memo.find(f)->second;
}

bool ModelStore::formulas_hold_by_evaluation()
{
  const Term* T = d_mgr->make_true();
  // Without theories the model values Boolean constants only: a formula
  // over theory atoms has no values to be evaluated at, and is left to the
  // engine's assignment.
  hsh::HashMap<const Term*, bool> boolean;
  for (const Term* f : d_formulas) {
    if (!d_theories && !over_boolean_constants(f, boolean)) continue;
    if (evaluate(f) != T) {
      log(2) << "Not satisfied by evaluation: " << outshallowterm{d_mgr, f} << endlog;
      return false;
    }
  }
  return true;
}

bool ModelStore::debug_check(TermNormalizer* unused)
{
  (void)unused;
  SimplifierScope scope(d_mgr, d_simplifier);
  for (const Term* f : d_formulas) {
    std::vector<const Term*> stack{f};
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (d_mgr->get_tag(t->get_symbol()) == SymbolTag::AND) {
        for (std::uint64_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
        continue;
      }
      const Term* v = get_normalized(t);
      if (v != d_mgr->make_true()) {
        if (d_logger->verbosity() > 1 && d_logger->section_enabled("MODELSTORE")) dump_congruence_classes();
        log(2) << "Not satsfied: " << v->to_str() << endlog;
        return false;
      }
    }
  }
  return true;
}

}  // namespace zolv
