// Floating-point term predicates and evaluation under a model.
#include "zolv/theory/fp/fpterms.h"

#include "zolv/terms/termvisitor.h"

namespace zolv {
namespace fp {

// Classifies terms by symbol tag, sort and arity, and computes the value of a term bottom-up from
// IEEE values given to some of its subterms. The predicates are stateless lookups in the term
// manager. Evaluation walks the term with a visitor: the pre-order visit seeds a cache from the
// model and from constants or gives up at a leaf without a value, and the post-order visit
// rebuilds each operator over its children's cached values with simplification on.
bool is_concrete_rounding(const TermManager* tm, const Term* t)
{
  return tm->is_fprounding_constant(t->get_symbol());
}

bool is_terminal(const TermManager* tm, const Term* t)
{
  if (t->get_arity() == 0) return true;
  const Symbol* s = t->get_symbol();
  switch (tm->get_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV: return true;
    default: return tm->is_uninterpreted_function(s);
  }
}

bool is_fp_atom(const TermManager* tm, const Term* atom)
{
  switch (tm->get_tag(atom->get_symbol())) {
    case SymbolTag::FP_EQ:
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
    case SymbolTag::FP_ISNAN:
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL: return true;
    case SymbolTag::EQ: {
      if (atom->get_arity() != 2) return false;
      const DataType* type = atom->get_child(0)->get_symbol()->get_output_type();
      return tm->is_fp_type(type, nullptr, nullptr) || tm->is_fprounding_type(type);
    }
    default: return false;
  }
}

bool is_alien(const TermManager* tm, const Term* t)
{
  for (;;) {
    const Symbol* s = t->get_symbol();
    const SymbolTag::tag tag = tm->get_tag(s);
    // Both tests rely on the declaration order of SymbolTag: a tag added inside either range
    // counts as floating-point here.
    if ((tag >= SymbolTag::FP_EQ && tag <= SymbolTag::FP_FROM_UBV) ||
        (tag >= SymbolTag::FP_ISNAN && tag <= SymbolTag::FP_FROM_IEEEBV))
      return false;
    if (tag == SymbolTag::EQ) {
      if (is_alien(tm, t->get_child(0))) return true;
      t = t->get_child(1);
      continue;
    }
    const DataType* type = s->get_output_type();
    const bool fp_sort = tm->is_fp_type(type, nullptr, nullptr);
    const bool rm_sort = tm->is_fprounding_type(type);
    if (!fp_sort && !rm_sort) return true;
    if (tm->is_constant(s) || tm->is_term_ite(s, nullptr) || tm->is_number(s, nullptr)) return false;
    // For a floating-point constant x and an uninterpreted f of that sort, x is not alien but f(x)
    // is.
    if (fp_sort) return true;
    return s->arity > 0;
  }
}

namespace {

class Evaluator {
 public:
  Evaluator(TermManager* tm, const hsh::HashMap<const Term*, IEEEFloat>& model) : d_tm(tm), d_model(model) {}
  int visit(const Term* s, bool preorder)
  {
    if (preorder) {
      if (d_cache.find(s) != d_cache.end()) return TV_SKIP;
      // The model is asked before the term's shape is looked at, so a value given for an
      // if-then-else or a whole operator term is taken as it is.
      auto v = d_model.find(s);
      if (v != d_model.end()) {
        const IEEEFloat::format& f = v->second.get_format();
        d_cache[s] = d_tm->make_fp_bits_number(v->second.get_bits(), f.exponent_width, f.significand_width);
        return TV_SKIP;
      }
      const DataType* type = s->get_symbol()->get_output_type();
      if (d_tm->is_number(s->get_symbol(), nullptr) || (d_tm->is_fprounding_type(type) && is_concrete_rounding(d_tm, s))) {
        d_cache[s] = s;
        return TV_PROCESS;
      }
      // The model holds IEEE values only, so a rounding mode that is not a constant cannot be
      // valued and ends the walk.
      if (d_tm->is_fprounding_type(type) || is_terminal(d_tm, s)) {
        // An empty cache makes value return null, which is how the failure reaches the caller.
        d_cache.clear();
        return TV_ABORT;
      }
      return TV_PROCESS;
    }
    if (d_cache.find(s) != d_cache.end()) return TV_PROCESS;
    d_args.clear();
    for (std::uint64_t i = 0; i < s->get_arity(); ++i) {
      auto it = d_cache.find(s->get_child(i));
      if (it == d_cache.end()) {
        d_cache.clear();
        return TV_ABORT;
      }
      d_args.push_back(it->second);
    }
    d_cache[s] = d_tm->make_term(s->get_symbol(), d_args);
    return TV_PROCESS;
  }
  const Term* value(const Term* t) const
  {
    auto it = d_cache.find(t);
    return it == d_cache.end() ? nullptr : it->second;
  }

 private:
  TermManager* d_tm;
  const hsh::HashMap<const Term*, IEEEFloat>& d_model;
  hsh::HashMap<const Term*, const Term*> d_cache;
  std::vector<const Term*> d_args;
};

}  // namespace

const Term* evaluate_with_model(TermManager* tm, const hsh::HashMap<const Term*, IEEEFloat>& model, const Term* t)
{
  // Simplification has to be on so that make_term can fold an operator over constants to a numeral
  // instead of building a new application.
  SimplificationsScope guard(tm, true);
  TermManager::WalkScope scope(*tm);
  Evaluator cb(tm, model);
  TermVisitor<Evaluator> walk(&cb);
  // The manager's shared marks; the visitor's guard clears every bit it set.
  walk.marks = &tm->shared_marks;
  walk.visit(t, true);
  return cb.value(t);
}

}  // namespace fp
}  // namespace zolv
