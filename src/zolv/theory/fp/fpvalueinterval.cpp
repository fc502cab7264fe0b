// Value intervals, value elements and the bounds trail.
#include "zolv/theory/fp/fpvalueinterval.h"

#include <iostream>
#include <sstream>

#include "zolv/utils/sort.h"

namespace zolv {
namespace fp {

// Keeps for each term a lower and an upper bound in the packed order and lets the search take back
// its changes in reverse order. An interval holds one stack per bound and a history that tells
// which stack the last push went to. The trail applies bounds one at a time, records which terms
// each of them tightened, and on a pop undoes just those pushes before returning the bound to the
// domain's pool. Pushes and pops must therefore pair up strictly as a stack.
FpValueInterval::error::~error() = default;

IEEEFloat::format term_format(const TermManager* mgr, const Term* t)
{
  unsigned long e = 0, s = 0;
  if (!mgr->is_fp_type(t->get_symbol()->get_output_type(), &e, &s))
    throw FpValueInterval::error("interval of a term that is not floating point: ") << t->to_shallow_str();
  return IEEEFloat::format{e, s};
}

void FpValueInterval::init(const TermManager* mgr, const Term* t)
{
  if (is_set()) return;
  const IEEEFloat::format f = term_format(mgr, t);
  QNumber bits;
  if (mgr->is_number(t->get_symbol(), &bits)) {
    IEEEFloat v = IEEEFloat::from_bits(bits, f);
    lower.push_back(v);
    upper.push_back(v);
    // One entry stands for both first bounds. It is a base mark that pop never removes, and it is
    // what makes is_set true.
    history.push_back(INFO_UPPER);
    return;
  }
  init(f);
}

void FpValueInterval::init(const IEEEFloat::format& f)
{
  if (is_set()) return;
  // NaN sorts lowest in the packed order, so this range covers every value of the format, NaN
  // included.
  lower.push_back(IEEEFloat::nan(f));
  upper.push_back(IEEEFloat::plus_inf(f));
  history.push_back(INFO_UPPER);
}

bool FpValueInterval::singleton() const { return is_set() && packed_eq(lower.back(), upper.back()); }

lbool FpValueInterval::get_nan() const
{
  if (!is_set()) return l_Undef;
  if (is_empty()) return l_False;
  if (upper.back().is_nan()) return l_True;
  if (lower.back().is_nan()) return l_Undef;
  return l_False;
}

void FpValueInterval::push_lower(const IEEEFloat& v)
{
  lower.push_back(v);
  history.push_back(INFO_LOWER);
}

void FpValueInterval::push_upper(const IEEEFloat& v)
{
  upper.push_back(v);
  history.push_back(INFO_UPPER);
}

void FpValueInterval::pop()
{
  if (history.size() <= 1) return;
  if (history.back() == INFO_UPPER)
    upper.pop_back();
  else
    lower.pop_back();
  history.pop_back();
}

std::string FpValueInterval::to_str() const
{
  if (!is_set()) return "[EMPTY]";
  std::string s = "[";
  s += lower.back().to_str();
  s += ':';
  s += upper.back().to_str();
  s += ']';
  s += std::to_string(history.size());
  return s;
}

std::ostream& operator<<(std::ostream& out, const FpValueInterval& i) { return out << i.to_str(); }

std::string FpValueElement::to_str() const
{
  std::string s;
  for (auto it = intervals.begin(); it != intervals.end(); ++it)
    s += it->first->to_shallow_str() + "{" + std::to_string(it->first->get_id()) + "} := " + it->second.to_str() + "\n";
  return s;
}

std::ostream& operator<<(std::ostream& out, const FpValueElement& e) { return out << e.to_str(); }

FpBoundsTrail::FpBoundsTrail(FpIntervalDomain& d) : domain(d), mgr(d.get_manager()), conflict(nullptr) {}

FpValueInterval& FpBoundsTrail::get_interval(const Term* t)
{
  FpValueInterval& i = values.intervals[t];
  if (!i.is_set()) i.init(mgr, t);
  return i;
}

void FpBoundsTrail::update_elem()
{
  const FpBoundElement* b = bounds.back();
  const Term* t = b->term();
  if (!t) return;
  FpValueInterval& i = get_interval(t);
  if (b->is_lower()) {
    // Only a strict tightening is pushed. With [1, 4], an upper bound of 5 changes nothing, 2
    // gives [1, 2], and a lower bound of 3 after that gives [3, 2], which is empty and sets
    // conflict.
    if (packed_lt(i.get_lower(), b->value)) {
      i.push_lower(b->value);
      changed.push_back(t);
    }
  } else if (packed_lt(b->value, i.get_upper())) {
    i.push_upper(b->value);
    changed.push_back(t);
  }
  if (packed_lt(i.get_upper(), i.get_lower())) conflict = t;
}

void FpBoundsTrail::push_bound(FpBoundElement* b)
{
  // The mark is taken before the bound is applied: with 5 entries in changed and a bound that
  // tightens, the mark is 5 and changed grows to 6, so pop_bound undoes one push; a bound with no
  // effect leaves nothing to undo.
  marks.push_back(changed.size());
  bounds.push_back(b);
  update_elem();
}

void FpBoundsTrail::pop_bound()
{
  if (bounds.empty()) return;
  const std::size_t m = marks.back();
  marks.pop_back();
  while (changed.size() > m) {
    values.intervals[changed.back()].pop();
    changed.pop_back();
  }
  FpBoundElement* b = bounds.back();
  bounds.pop_back();
  conflict = nullptr;
  domain.release_FpBoundElement(b);
}

void FpBoundsTrail::debug_dump(bool only_terminals) const
{
  std::cout << "BEGIN VALUE DOMAIN\n";
  std::vector<const Term*> terms;
  for (auto it = values.intervals.begin(); it != values.intervals.end(); ++it)
    if (!only_terminals || utils::is_terminal(mgr, it->first, true)) terms.push_back(it->first);
  zolv::sort(terms, [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  for (const Term* t : terms)
    std::cout << ' ' << t->to_shallow_str() << " := " << values.intervals.find(t)->second.to_str() << std::endl;
  std::cout << "END VALUE DOMAIN" << std::endl;
}

}  // namespace fp
}  // namespace zolv
