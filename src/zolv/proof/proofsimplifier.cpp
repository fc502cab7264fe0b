// Pivot recycling with intersection of safe-literal sets, in three
// iterative walks: binarisation of the chains, regularisation from the root
// down (each node visited once all its parents have passed it their safe
// literals) and reconstruction from the leaves up.
#include "zolv/proof/proofsimplifier.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/utils/exception.h"

namespace zolv::proof {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

namespace {

int dimacs(dpll::Lit l) { return dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1; }

}  // namespace

ProofSimplifier::~ProofSimplifier() { reset(); }

void ProofSimplifier::release_bin(Proof* p)
{
  std::vector<Proof*> todo;
  if (p) todo.push_back(p);
  while (!todo.empty()) {
    Proof* x = todo.back();
    todo.pop_back();
    auto* b = dynamic_cast<BinRes*>(x);
    if (!b) {
      dpll::proof::release(x);
      continue;
    }
    if (b->get_refcount() == 1) {
      if (b->d_left) todo.push_back(b->d_left);
      if (b->d_right) todo.push_back(b->d_right);
    }
    b->decr_ref();
  }
}

void ProofSimplifier::release_created()
{
  while (!d_created.empty()) {
    Proof* x = d_created.back();
    d_created.pop_back();
    release_bin(x);
  }
}

ProofSimplifier::BinRes* ProofSimplifier::new_binres(Proof* left, Lit pivot, Proof* right)
{
  // The slot first, so that a failed allocation leaves nothing unowned.
  d_created.push_back(nullptr);
  auto* b = new BinRes(left, pivot, right);
  d_created.back() = b;
  for (Proof* q : {left, right}) {
    q->incr_ref();
    if (auto* qb = dynamic_cast<BinRes*>(q)) ++qb->d_parents;
  }
  return b;
}

Proof* ProofSimplifier::simplify(Proof* p)
{
  Proof* b = nullptr;
  Proof* result = nullptr;
  try {
    b = make_bin(p);
    if (!dynamic_cast<BooleanResolutionChain*>(p) || !do_simplify(b)) {
      // Nothing binarised or nothing removed: the input comes back as is.
      p->incr_ref();
      result = p;
    } else {
      result = rebuild_proof(b);
    }
  } catch (...) {
    // References held by pending deletions of the regularisation walk.
    for (std::size_t i = 0; i < d_status.size(); ++i)
      if (d_status[i] == DELETE) release_bin(d_stack[i]);
    release_created();
    release_bin(b);
    reset();
    throw;
  }
  release_bin(b);
  reset();
  return result;
}

Proof* ProofSimplifier::make_bin(Proof* p)
{
  auto entry_or_self = [this](Proof* q) {
    Proof* e = d_bin.find(q)->second;
    return e ? e : q;
  };
  d_stack.push_back(p);
  while (!d_stack.empty()) {
    Proof* n = d_stack.back();
    if (!n) throw Exception("unknown proof node");
    if (d_bin.find(n) != d_bin.end()) {
      d_stack.pop_back();
      continue;
    }
    auto* chain = dynamic_cast<BooleanResolutionChain*>(n);
    if (!chain) {
      d_bin[n] = nullptr;
      d_stack.pop_back();
      continue;
    }
    bool pushed = false;
    auto want = [&](Proof* q) {
      if (q && d_bin.find(q) != d_bin.end()) return;
      d_stack.push_back(q);
      pushed = true;
    };
    want(chain->get_first());
    for (const auto& step : chain->get_steps()) want(step.second);
    if (pushed) continue;
    d_stack.pop_back();
    Proof* cur = entry_or_self(chain->get_first());
    for (const auto& [l, premise] : chain->get_steps()) {
      Proof* q = entry_or_self(premise);
      // The premise of a negative step holds the negation of the positive
      // pivot, so it goes to the left.
      cur = dpll::sign(l) ? new_binres(q, dpll::negate(l), cur) : new_binres(cur, l, q);
    }
    d_bin[n] = cur;
  }
  Proof* b = d_bin.find(p)->second;
  if (b) b->incr_ref();
  release_created();
  d_bin.clear();
  return b;
}

bool ProofSimplifier::do_simplify(Proof* b)
{
  d_changed = false;
  d_stack.assign(1, b);
  d_status.assign(1, VISIT);
  while (!d_stack.empty()) do_step();
  return d_changed;
}

void ProofSimplifier::update_recycled(Proof* m, const ProofLitSet& parent, Lit edge)
{
  std::uint32_t& visits = d_visits[m];
  ProofLitSet& s = d_lits[m];
  if (visits == 0) {
    s = parent;
    s.insert(edge);
  } else {
    s.intersect(parent, edge);
  }
  ++visits;
}

void ProofSimplifier::do_step()
{
  Proof* n = d_stack.back();
  SimplStatus status = d_status.back();
  auto* bn = dynamic_cast<BinRes*>(n);
  auto pop = [this] {
    d_stack.pop_back();
    d_status.pop_back();
  };
  auto push = [this](Proof* q, SimplStatus s) {
    d_stack.push_back(q);
    d_status.push_back(s);
  };
  // Detaches premise q from n: the reference the edge held travels with
  // the deletion entry.
  auto cut = [&](Proof*& q) {
    Proof* m = q;
    q = nullptr;
    if (auto* mb = dynamic_cast<BinRes*>(m)) --mb->d_parents;
    push(m, DELETE);
  };
  switch (status) {
    case VISIT:
      if (!bn) {
        pop();
        return;
      }
      d_status.back() = CHECK_RIGHT;
      if (d_lits[n].find(bn->d_pivot)) cut(bn->d_left);
      return;
    case CHECK_RIGHT:
      d_status.back() = PASS;
      // With both pivot literals safe the left premise is gone already; the
      // right one stays, or the node would prove nothing.
      if (bn->d_left && d_lits[n].find(dpll::negate(bn->d_pivot))) cut(bn->d_right);
      return;
    case PASS: {
      const ProofLitSet& s = d_lits[n];
      // A premise still present is one whose literal at this edge is not
      // safe (or the one kept when both are): it receives the safe set.
      if (bn->d_left) update_recycled(bn->d_left, s, dpll::negate(bn->d_pivot));
      if (bn->d_right) update_recycled(bn->d_right, s, bn->d_pivot);
      pop();
      // Never visited again: its safe set is no longer needed.
      d_lits.erase(n);
      auto ready = [this](Proof* q) {
        auto* qb = dynamic_cast<BinRes*>(q);
        return qb && d_visits[q] == qb->d_parents;
      };
      if (ready(bn->d_left)) push(bn->d_left, VISIT);
      if (ready(bn->d_right)) push(bn->d_right, VISIT);
      return;
    }
    case DELETE:
      d_changed = true;
      if (!bn) {
        pop();
        release_bin(n);
        return;
      }
      if (bn->d_parents == 0) {
        pop();
        if (bn->d_left) cut(bn->d_left);
        if (bn->d_right) cut(bn->d_right);
        release_bin(n);
        return;
      }
      // Every remaining parent may have passed its set already.
      if (d_visits[n] == bn->d_parents)
        d_status.back() = VISIT;
      else
        pop();
      release_bin(n);
      return;
  }
}

void ProofSimplifier::init_lit_set(Proof* n)
{
  const dpll::Clause* c = nullptr;
  if (auto* h = dynamic_cast<ClauseHyp*>(n))
    c = h->get_clause();
  else if (auto* t = dynamic_cast<TheoryLemma*>(n))
    c = t->get_clause();
  else
    throw Exception("unknown proof node");
  std::vector<Lit> lits;
  lits.reserve(c->size());
  for (std::uint32_t k = 0; k < c->size(); ++k) lits.push_back((*c)[k]);
  std::sort(lits.begin(), lits.end());
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
  d_lits[n].assign_sorted(lits);
}

void ProofSimplifier::update_lit_set(Proof* n, Proof* from, Proof* other)
{
  // A set read by one parent only is moved rather than shared.
  auto movable = [](Proof* q) {
    auto* qb = dynamic_cast<BinRes*>(q);
    return qb && qb->d_parents == 1;
  };
  ProofLitSet& s = d_lits[n];
  if (!other) {
    if (movable(from))
      s.swap(d_lits[from]);
    else
      s = d_lits[from];
    return;
  }
  if (movable(from)) {
    s.swap(d_lits[from]);
    s.insert(d_lits[other]);
  } else if (movable(other)) {
    s.swap(d_lits[other]);
    s.insert(d_lits[from]);
  } else {
    s = d_lits[from];
    s.insert(d_lits[other]);
  }
}

Proof* ProofSimplifier::rebuild_proof(Proof* b)
{
  clear_lit_sets();
  d_visits.clear();
  d_stack.assign(1, b);
  auto rebuilt = [this](Proof* q) { return d_rebuilt.find(q) != d_rebuilt.end(); };
  while (!d_stack.empty()) {
    Proof* n = d_stack.back();
    if (rebuilt(n)) {
      d_stack.pop_back();
      continue;
    }
    auto* bn = dynamic_cast<BinRes*>(n);
    if (!bn) {
      init_lit_set(n);
      d_rebuilt[n] = n;
      d_visits[n] = 1;
      d_stack.pop_back();
      continue;
    }
    Proof* left = bn->d_left;
    Proof* right = bn->d_right;
    bool pushed = false;
    if (left && !rebuilt(left)) {
      d_stack.push_back(left);
      pushed = true;
    }
    if (right && !rebuilt(right)) {
      d_stack.push_back(right);
      pushed = true;
    }
    if (pushed) continue;
    std::uint32_t size = 1;
    if (left) size += d_visits[left];
    if (right) size += d_visits[right];
    d_visits[n] = size;
    d_stack.pop_back();
    Proof* take = nullptr;  // the premise that replaces n, if any
    if (!left) {
      take = right;
    } else if (!right) {
      take = left;
    } else {
      Lit pivot = bn->d_pivot;
      bool neg_left = d_lits[left].find(dpll::negate(pivot));
      bool pos_right = d_lits[right].find(pivot);
      if (neg_left && pos_right) {
        Proof* l = d_rebuilt[left];
        Proof* r = d_rebuilt[right];
        d_created.push_back(nullptr);
        auto* chain = new BooleanResolutionChain(l);
        l->incr_ref();
        d_created.back() = chain;
        chain->add_step(pivot, r);
        r->incr_ref();
        d_rebuilt[n] = chain;
        update_lit_set(n, left, right);
        ProofLitSet& s = d_lits[n];
        s.erase(pivot);
        s.erase(dpll::negate(pivot));
        continue;
      }
      if (neg_left)
        take = right;  // the right premise alone implies the resolvent
      else if (pos_right)
        take = left;
      else
        take = d_visits[left] >= d_visits[right] ? right : left;
    }
    d_rebuilt[n] = d_rebuilt[take];
    update_lit_set(n, take, nullptr);
  }
  Proof* result = d_rebuilt[b];
  result->incr_ref();
  release_created();
  d_rebuilt.clear();
  return result;
}

void ProofSimplifier::clear_lit_sets() { d_lits.clear(); }

void ProofSimplifier::reset()
{
  d_visits.clear();
  d_stack.clear();
  d_status.clear();
  d_created.clear();
  clear_lit_sets();
  d_bin.clear();
  d_rebuilt.clear();
}

void ProofSimplifier::debug_dump(const Proof* p) { debug_dump(p, std::cout); }

void ProofSimplifier::debug_dump(const Proof* p, std::ostream& out)
{
  // Work items in reverse order of output: a node at a depth, or text.
  struct Item {
    const Proof* node;
    int depth;
    std::string text;
    bool is_text;
  };
  std::vector<Item> todo{{p, 0, std::string(), false}};
  auto text = [](std::string s) { return Item{nullptr, 0, std::move(s), true}; };
  // " <literal>\n", by appending (GCC 12 misreads the concatenation).
  auto spaced = [](int lit) {
    std::string s = " ";
    s += std::to_string(lit);
    s += '\n';
    return s;
  };
  while (!todo.empty()) {
    Item it = std::move(todo.back());
    todo.pop_back();
    if (it.is_text) {
      out << it.text;
      continue;
    }
    out << std::string(2 * static_cast<std::size_t>(it.depth), ' ');
    const Proof* n = it.node;
    if (!n) {
      out << "<NULL>";
      continue;
    }
    if (auto* b = dynamic_cast<const BinRes*>(n)) {
      out << "(res\n";
      todo.push_back(text(")"));
      todo.push_back({b->right(), it.depth + 1, std::string(), false});
      todo.push_back(text(spaced(dimacs(b->pivot()))));
      todo.push_back({b->left(), it.depth + 1, std::string(), false});
      continue;
    }
    if (auto* c = dynamic_cast<const BooleanResolutionChain*>(n)) {
      out << "(res\n";
      todo.push_back(text(")"));
      const auto& steps = c->get_steps();
      for (std::size_t i = steps.size(); i-- > 0;) {
        todo.push_back({steps[i].second, it.depth + 1, std::string(), false});
        todo.push_back(text(spaced(dimacs(steps[i].first))));
      }
      todo.push_back({c->get_first(), it.depth + 1, std::string(), false});
      continue;
    }
    const dpll::Clause* cl = nullptr;
    if (auto* h = dynamic_cast<const ClauseHyp*>(n))
      cl = h->get_clause();
    else if (auto* t = dynamic_cast<const TheoryLemma*>(n))
      cl = t->get_clause();
    out << "(leaf";
    if (cl)
      for (std::uint32_t k = 0; k < cl->size(); ++k) out << " " << dimacs((*cl)[k]);
    out << ")";
  }
  out << std::endl;
}

namespace {

Proof* simplify_once(Proof* root)
{
  ProofSimplifier s;
  return s.simplify(root);
}

}  // namespace

void install_proof_simplifier() { dpll::proof_simplifier = &simplify_once; }

}  // namespace zolv::proof
