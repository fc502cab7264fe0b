// The eager bit-vector model evaluator.
#include "zolv/theory/bv/eagerbvmodelevaluator.h"

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {
namespace bv {
namespace eager {

bool EagerBVModelEvaluator::bit_value(BvLit b, bool from_model) const
{
  if (b == l_true) return true;
  if (b == l_false || b == l_undef) return false;
  lbool v = d_sink->value(b.var(), from_model);
  if (v & 2) return false;
  return (v == l_True) != b.is_negative();
}

const Term* EagerBVModelEvaluator::operator()(const Term* t, bool evaluate_nonterminals, bool from_model)
{
  unsigned long w = 0;
  if (!d_tm->is_bv_type(t->get_symbol()->get_output_type(), &w)) return nullptr;
  if (d_bb->get_bits(t, d_bits)) {
    QNumber v;
    for (std::size_t i = 0; i < d_bits.size(); ++i)
      if (bit_value(d_bits[i], from_model)) BVNumber::set_bit(v, i, true);
    return d_tm->make_bv_number(v, d_bits.size());
  }
  if (evaluate_nonterminals && !d_bb->is_terminal(t)) return evaluate_with_current_model(t, from_model);
  if (d_tm->is_number(t->get_symbol(), nullptr)) return t;
  return nullptr;
}

const Term* EagerBVModelEvaluator::bool_value(const Term* t, bool from_model)
{
  bool v = false;
  if (d_bb->get_bits(t, d_bits) && !d_bits.empty()) {
    v = bit_value(d_bits[0], from_model);
  } else {
    int var = d_sink->get_dpll()->proxy_for_term(t);
    if (var >= 0) {
      lbool a = d_sink->value(var, from_model);
      v = a == l_True;
    }
  }
  return v ? d_tm->make_true() : d_tm->make_false();
}

const Term* EagerBVModelEvaluator::evaluate_with_current_model(const Term* t, bool from_model)
{
  SimplificationsScope on(d_tm, true);
  ValueCache cache;
  EvaluatorVisitor cb(this, cache, from_model);
  TermVisitor<EvaluatorVisitor> walk(&cb);
  walk.visit(t, false);
  auto it = cache.find(t);
  return it == cache.end() ? nullptr : it->second;
}

int EagerBVModelEvaluator::EvaluatorVisitor::visit(const Term* s, bool preorder)
{
  if (!preorder) {
    if (d_cache.find(s) != d_cache.end()) return TV_PROCESS;
    d_args.clear();
    for (std::uint64_t i = 0, n = s->get_arity(); i < n; ++i) {
      auto it = d_cache.find(s->get_child(i));
      // A part without a value (a leaf of a sort that has none here) leaves
      // its ancestors without one.
      if (it == d_cache.end()) return TV_ABORT;
      d_args.push_back(it->second);
    }
    d_cache[s] = d_ev->d_tm->make_term(s->get_symbol(), d_args);
    return TV_PROCESS;
  }
  if (d_cache.find(s) != d_cache.end()) return TV_SKIP;
  if (const Term* v = (*d_ev)(s, false, d_from_model)) {
    d_cache[s] = v;
    return TV_SKIP;
  }
  TermManager* tm = d_ev->d_tm;
  const DataType* type = s->get_symbol()->get_output_type();
  if (type == tm->get_bool_type()) {
    // A Boolean leaf takes its value from the engine; a Boolean operator is
    // rebuilt from its parts. A bit-vector zero never stands for a Boolean.
    if (d_ev->d_bb->is_cached(s) || d_ev->d_bb->is_terminal(s)) {
      d_cache[s] = d_ev->bool_value(s, d_from_model);
      return TV_SKIP;
    }
    return TV_PROCESS;
  }
  if (d_ev->d_bb->is_terminal(s)) {
    // An if-then-else without bits has the value of the branch its
    // condition picks, so it is rebuilt like an operator.
    if (tm->get_tag(s->get_symbol()) == SymbolTag::ITE) return TV_PROCESS;
    unsigned long w = 0;
    if (!tm->is_bv_type(type, &w)) return TV_ABORT;
    d_cache[s] = tm->make_bv_number(0, w);
    return TV_SKIP;
  }
  return TV_PROCESS;
}

}  // namespace eager
}  // namespace bv
}  // namespace zolv
