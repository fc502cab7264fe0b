// Equality propagation between theories and the proof node of combination.
#include "zolv/theory/eqpropagator.h"

#include <algorithm>

#include "zolv/terms/term.h"
#include "zolv/theory/theorysolver.h"

namespace zolv {

// The term with the smaller id goes left, so a = b and b = a build the same pair: ids 7 and 3 give
// 3 on the left either way.
TheoryEq::TheoryEq(const Term* a, const Term* b)
    : left(a->get_id() <= b->get_id() ? a : b), right(a->get_id() <= b->get_id() ? b : a)
{
}

bool TheoryEq::explain(std::vector<TheoryLit>&, dpll::proof::TheoryProof**)
{
  return false;
}

TheoryEq* TheoryEq::new_copy() const
{
  return new TheoryEq(left, right);
}

// Only for objects made with new, such as those from new_copy.
void TheoryEq::destroy()
{
  delete this;
}

std::string TheoryEq::to_str() const
{
  return "Teq(= " + left->to_str() + " " + right->to_str() + ")";
}

TheoryEqPropagator::~TheoryEqPropagator()
{
  for (auto& p : pending)
    if (p.second) p.second->destroy();
}

void TheoryEqPropagator::subscribe(TheorySolver* solver)
{
  subscribers.push_back(solver);
}

void TheoryEqPropagator::unsubscribe(TheorySolver* solver)
{
  auto it = std::find(subscribers.begin(), subscribers.end(), solver);
  if (it != subscribers.end()) subscribers.erase(it);
}

bool TheoryEqPropagator::propagate(TheorySolver* source, TheoryEq* eq)
{
  // A non-empty queue also delays delivery, so an equality raised during a flush keeps its place
  // behind earlier ones.
  if (held || !pending.empty()) {
    TheoryEq* copy = eq->new_copy();
    try {
      pending.emplace_back(source, copy);
    } catch (...) {
      copy->destroy();
      throw;
    }
    return true;
  }
  // Direct delivery stops at the first refusal, so later subscribers don't see the equality; flush
  // goes on to the rest.
  for (TheorySolver* s : subscribers)
    if (s != source && !s->assume(eq)) return false;
  return true;
}

bool TheoryEqPropagator::flush()
{
  held = false;
  bool result = true;
  // By index: equalities propagated from inside assume are appended and
  // delivered by this same flush.
  std::size_t i = 0;
  try {
    for (; i < pending.size(); ++i) {
      // Source and equality are copied out because assume may append to pending and move its
      // storage.
      TheorySolver* source = pending[i].first;
      TheoryEq* eq = pending[i].second;
      for (std::size_t k = 0; k < subscribers.size(); ++k)
        if (subscribers[k] != source && !subscribers[k]->assume(eq)) result = false;
      // Clearing the slot first keeps the cleanup below from destroying the equality twice.
      pending[i].second = nullptr;
      eq->destroy();
    }
  } catch (...) {
    // What was delivered goes; the rest waits for the next flush.
    for (std::size_t k = 0; k < i; ++k)
      if (pending[k].second) pending[k].second->destroy();
    // Entry i stays, so the next flush offers it to the subscribers from the start again.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i));
    throw;
  }
  pending.clear();
  return result;
}

namespace proof {

TheoryCombinationChain::~TheoryCombinationChain()
{
  dpll::proof::release(head_);
  for (Step& s : steps_) {
    s.first->destroy();
    dpll::proof::release(s.second);
  }
}

}  // namespace proof

}  // namespace zolv
