// Two table solvers of disjoint theories over integer constants, joined by
// the manager's interface equalities: slot 0 decides a unary predicate P
// with equality (P(u), u = v), slot 1 the order atoms (<= u v) with
// equality. A constant under P and in an order atom is an interface term;
// the order solver's model gives constants the least values the strict
// literals allow, so it finds constants equal that the other does not
// and the manager equates them, across the interpolation groups too. Each
// decides its literals exactly, splits proofs at equalities mixed across
// the groups and interpolates its conflicts by projecting the A literals
// onto what is common (the constants, and P of them), every interpolant
// checked by enumerating the models of the conflict over 0..n-1.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "combination_support.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/utils/proof.h"

namespace comb_test {

struct OrderLit {
  const Term* a;
  const Term* b;
  bool eq;   // (= a b), else (<= a b), or P(a) with pred
  bool neg;
  const zolv::Symbol* pred = nullptr;
};

// Satisfiability of equalities and P literals by classes of constants;
// with ranks, one value per class.
inline bool pred_sat(const std::vector<OrderLit>& lits, std::map<const Term*, int>* ranks = nullptr)
{
  std::map<const Term*, const Term*> parent;
  auto find = [&](const Term* t) {
    if (!parent.count(t)) parent[t] = t;
    while (parent[t] != t) t = parent[t] = parent[parent[t]];
    return t;
  };
  for (const OrderLit& l : lits)
    if (l.eq && !l.neg) parent[find(l.a)] = find(l.b);
  std::map<const Term*, int> value;
  for (const OrderLit& l : lits) {
    if (l.eq && l.neg && find(l.a) == find(l.b)) return false;
    if (l.pred) {
      auto [it, fresh] = value.emplace(find(l.a), !l.neg);
      if (!fresh && it->second != !l.neg) return false;
    }
  }
  if (ranks) {
    ranks->clear();
    std::map<const Term*, int> cls;
    for (const OrderLit& l : lits)
      for (const Term* t : {l.a, l.b})
        if (t) (*ranks)[t] = cls.emplace(find(t), static_cast<int>(cls.size())).first->second;
  }
  return true;
}

// A conflict: literals that cannot all hold.
struct OrderProof : zolv::proof::Proof {
  explicit OrderProof(std::vector<OrderLit> l) : lits(std::move(l)) {}
  std::vector<OrderLit> lits;
};

// Satisfiability of order literals by the closure of <=; with ranks, a
// model: distinct ranks for distinct classes, or with merge the length of
// the longest strict path below each class when that keeps the
// disequalities.
inline bool order_sat(const std::vector<OrderLit>& lits, std::map<const Term*, int>* ranks = nullptr,
                      bool merge = false)
{
  std::map<const Term*, std::size_t> idx;
  for (const OrderLit& l : lits)
    for (const Term* t : {l.a, l.b})
      if (t) idx.emplace(t, idx.size());
  const std::size_t n = idx.size();
  std::vector<std::vector<char>> le(n, std::vector<char>(n, 0));
  std::vector<std::pair<std::size_t, std::size_t>> strict, diseq;
  for (std::size_t i = 0; i < n; ++i) le[i][i] = 1;
  for (const OrderLit& l : lits) {
    std::size_t a = idx[l.a], b = idx[l.b];
    if (l.eq && !l.neg) le[a][b] = le[b][a] = 1;
    if (l.eq && l.neg) diseq.push_back({a, b});
    if (!l.eq && !l.neg) le[a][b] = 1;
    if (!l.eq && l.neg) {
      le[b][a] = 1;
      strict.push_back({b, a});
    }
  }
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t i = 0; i < n; ++i)
      if (le[i][k])
        for (std::size_t j = 0; j < n; ++j)
          if (le[k][j]) le[i][j] = 1;
  for (auto [u, v] : strict)
    if (le[v][u]) return false;
  for (auto [u, v] : diseq)
    if (le[u][v] && le[v][u]) return false;
  if (ranks) {
    // Classes ordered by how many lie below them: a linear extension.
    std::vector<std::pair<int, std::size_t>> below(n);
    for (std::size_t i = 0; i < n; ++i) {
      int c = 0;
      for (std::size_t j = 0; j < n; ++j) c += le[j][i] && !le[i][j];
      below[i] = {c, i};
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return below[x] < below[y]; });
    std::vector<int> rank(n, -1);
    int next = 0;
    for (std::size_t i : order) {
      if (rank[i] >= 0) continue;
      for (std::size_t j = 0; j < n; ++j)
        if (le[i][j] && le[j][i]) rank[j] = next;
      ++next;
    }
    if (merge) {
      // Ranks in the linear extension's order: a strict pair below adds one.
      std::vector<int> low(n, 0);
      for (std::size_t i : order)
        for (std::size_t j = 0; j < n; ++j)
          if (le[j][i] && !le[i][j]) {
            bool strict_below = false;
            for (auto [u, w] : strict) strict_below = strict_below || (le[j][u] && le[w][i]);
            low[i] = std::max(low[i], low[j] + (strict_below ? 1 : 0));
          }
      bool keeps = true;
      for (auto [u, w] : diseq) keeps = keeps && low[u] != low[w];
      if (keeps) rank = low;
    }
    ranks->clear();
    for (auto [t, i] : idx) (*ranks)[t] = rank[i];
  }
  return true;
}

class OrderSolver : public TableSolver {
 public:
  class error : public zolv::TheorySolver::error {
   public:
    explicit error(const std::string& m) : zolv::TheorySolver::error(m) {}
  };

  // order: the order solver, else the predicate one.
  OrderSolver(zolv::TermManager* tm, bool order) : TableSolver(tm, order ? "LA" : "EUF", !order), d_order(order) {}

  // (= u v) and, by kind, (<= u v) or P(u), over integer constants.
  bool decode(const Term* atom, OrderLit& out) const
  {
    zolv::TermManager* m = get_term_manager();
    if (!atom) return false;
    if (!d_order && atom->get_arity() == 1 && is_const(atom->get_child(0)) &&
        !m->is_interpreted(atom->get_symbol())) {
      out = {atom->get_child(0), nullptr, false, false, atom->get_symbol()};
      return true;
    }
    if (atom->get_arity() != 2) return false;
    const Term* a = atom->get_child(0);
    const Term* b = atom->get_child(1);
    if (!is_const(a) || !is_const(b)) return false;
    out = {a, b, m->is_equality(atom->get_symbol(), nullptr), false};
    if (out.eq) return true;
    return d_order && m->get_tag(atom->get_symbol()) == zolv::SymbolTag::LEQ;
  }
  const Term* atom_of(const OrderLit& l) const
  {
    zolv::TermManager* m = get_term_manager();
    if (l.pred) return m->make_term(l.pred, {l.a});
    return l.eq ? zolv::make_interface_equality(m, l.a, l.b) : m->make_leq(l.a, l.b);
  }
  bool sat(const std::vector<OrderLit>& lits, std::map<const Term*, int>* ranks = nullptr) const
  {
    return d_order ? order_sat(lits, ranks, true) : pred_sat(lits, ranks);
  }

  std::pair<bool, bool> tell_atom(const Term* atom) override
  {
    OrderLit l;
    return decode(atom, l) ? std::make_pair(true, true) : std::make_pair(false, false);
  }
  bool is_alien(const Term* t) override
  {
    OrderLit l;
    return !is_const(t) && !(decode(t, l) && !l.eq);
  }
  bool assume(zolv::TheoryLit lit) override
  {
    OrderLit l;
    if (!decode(lit.atom(), l)) throw error("not an order atom");
    l.neg = lit.is_negated();
    assumed.push_back(l);
    if (!in_conflict && !sat(assumed)) {
      in_conflict = true;
      // The conflict: a subset that stays unsatisfiable, by deletion from
      // the oldest, so the latest (the interface equalities) stay in.
      conflict = assumed;
      for (std::size_t i = 0; i < conflict.size();) {
        std::vector<OrderLit> fewer = conflict;
        fewer.erase(fewer.begin() + static_cast<long>(i));
        if (!sat(fewer))
          conflict = fewer;
        else
          ++i;
      }
    }
    return !in_conflict;
  }
  bool check(bool) override { return !in_conflict; }
  void get_conflict(std::vector<zolv::TheoryLit>& out) override
  {
    for (const OrderLit& l : conflict) out.push_back(zolv::TheoryLit(atom_of(l), l.neg));
  }
  zolv::proof::Proof* get_conflict_proof() override { return new OrderProof(conflict); }
  void new_decision_level() override { marks.push_back(assumed.size()); }
  void cancel_until(int level) override
  {
    if (static_cast<std::size_t>(level) < marks.size()) {
      assumed.resize(marks[static_cast<std::size_t>(level)]);
      marks.resize(static_cast<std::size_t>(level));
    }
    in_conflict = false;
  }
  void push_backtrack_point() override { scopes.push_back(marks.empty() ? assumed.size() : marks[0]); }
  void pop_backtrack_point() override
  {
    if (scopes.empty()) return;
    marks.clear();
    assumed.resize(std::min(assumed.size(), scopes.back()));
    scopes.pop_back();
    in_conflict = false;
  }
  void build_abstract_model() override { sat(assumed, &ranks); }
  bool equal_in_model(const Term* a, const Term* b) override
  {
    if (a == b) return true;
    auto x = ranks.find(a), y = ranks.find(b);
    return x != ranks.end() && y != ranks.end() && x->second == y->second;
  }

  // A conflict with a mixed x != y (x of A, y of B) splits at a common
  // constant c the other literals equate with both: x != c for A, c != y
  // for B. A conflict that assumes a split x = y assumes x = c and c = y.
  std::pair<zolv::proof::Proof*, zolv::proof::Proof*> split_mixed_proof(zolv::itp::TheoryClassifier* c,
                                                                        zolv::proof::Proof* p,
                                                                        zolv::itp::EqItpMap* map) override
  {
    using Cls = zolv::itp::TheoryClassifier;
    auto* op = dynamic_cast<OrderProof*>(p);
    if (!op) throw error("not an order proof");
    std::vector<OrderLit> rest;
    const OrderLit* mixed = nullptr;
    bool changed = false;
    for (const OrderLit& l : op->lits) {
      const Term* atom = atom_of(l);
      const zolv::itp::EqItpInfo* info = l.eq ? map->find(atom) : nullptr;
      if (info && !l.neg) {
        rest.push_back({info->a_term, info->common_term, true, false});
        rest.push_back({info->b_term, info->common_term, true, false});
        changed = true;
      } else if (l.eq && c->classify(atom, false) == Cls::AB_MIXED) {  // its equality symbol is interpreted
        if (!l.neg) throw error("a mixed equality assumed before it was split");
        if (mixed) throw error("two mixed disequalities in one conflict");
        mixed = &l;
      } else {
        rest.push_back(l);
      }
    }
    if (!mixed) {
      if (!changed) {
        p->incr_ref();
        return {p, nullptr};
      }
      if (sat(rest)) throw error("a split conflict is consistent");
      return {new OrderProof(rest), nullptr};
    }
    const Term* x = mixed->a;
    const Term* y = mixed->b;
    if (c->classify(x, false) != Cls::A_LOCAL) std::swap(x, y);
    const Term* mid = nullptr;
    for (const OrderLit& l : rest)
      for (const Term* t : {l.a, l.b}) {
        if (mid || !t || c->classify(t, false) != Cls::AB_COMMON) continue;
        std::vector<OrderLit> one = rest, two = rest;
        one.push_back({x, t, true, true});
        two.push_back({t, y, true, true});
        if (!sat(one) && !sat(two)) mid = t;
      }
    if (!mid) throw error("no common constant between the sides of a mixed equality");
    zolv::TermManager* m = get_term_manager();
    map->insert(atom_of(*mixed), zolv::itp::EqItpInfo{x, y, mid});
    c->add_A_atom(zolv::make_interface_equality(m, x, mid));
    c->add_B_atom(zolv::make_interface_equality(m, y, mid));
    std::vector<OrderLit> one = rest, two = rest;
    one.push_back({x, mid, true, true});
    two.push_back({mid, y, true, true});
    return {new OrderProof(one), new OrderProof(two)};
  }

  // The A literals projected onto the common constants among them: the
  // disjunction of the orders of those constants that the A literals
  // allow. Common literals count as B, as A with the inverse labelling.
  const Term* get_theory_interpolant(zolv::itp::TheoryClassifier* c, zolv::proof::Proof* p) override
  {
    using Cls = zolv::itp::TheoryClassifier;
    auto* op = dynamic_cast<OrderProof*>(p);
    if (!op) throw error("not an order proof");
    zolv::TermManager* m = get_term_manager();
    std::vector<OrderLit> a_side, b_side;
    std::vector<const Term*> consts, shared;
    auto add = [](std::vector<const Term*>& v, const Term* t) {
      if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
    };
    for (const OrderLit& l : op->lits) {
      int s = c->classify_atom(atom_of(l));
      if (s == Cls::UNKNOWN || s == Cls::AB_MIXED) throw error("an order literal of no side");
      const bool in_a = s == Cls::A_LOCAL || (s == Cls::AB_COMMON && c->labelling == 2);
      (in_a ? a_side : b_side).push_back(l);
      for (const Term* t : {l.a, l.b}) {
        if (!t) continue;
        add(consts, t);
        if (in_a && c->classify(t, false) == Cls::AB_COMMON) add(shared, t);
      }
    }
    std::vector<const zolv::Symbol*> preds;
    for (const OrderLit& l : op->lits)
      if (l.pred && std::find(preds.begin(), preds.end(), l.pred) == preds.end()) preds.push_back(l.pred);
    // The common P atoms of common constants.
    std::vector<std::pair<std::size_t, const Term*>> shared_preds;
    for (std::size_t k = 0; k < preds.size(); ++k)
      for (const Term* t : shared) {
        const Term* pt = m->make_term(preds[k], {t});
        if (c->classify(pt, true) == Cls::AB_COMMON) shared_preds.push_back({k, t});
      }
    // Every model over 0..n-1: the constants' values and P's extension.
    const std::size_t n = consts.size();
    if (n > 6 || n * preds.size() > 10) throw error("a conflict too large to enumerate");
    std::map<const Term*, std::size_t> pos;
    for (std::size_t i = 0; i < n; ++i) pos[consts[i]] = i;
    std::vector<int> v(n, 0);
    std::vector<unsigned> ext(preds.size(), 0);
    auto pred_holds = [&](std::size_t k, const Term* t) { return (ext[k] >> v[pos[t]] & 1u) != 0; };
    auto holds = [&](const std::vector<OrderLit>& ls) {
      for (const OrderLit& l : ls) {
        bool h;
        if (l.pred) {
          h = pred_holds(static_cast<std::size_t>(std::find(preds.begin(), preds.end(), l.pred) - preds.begin()), l.a);
        } else {
          int x = v[pos[l.a]], y = v[pos[l.b]];
          h = l.eq ? x == y : x <= y;
        }
        if (h == l.neg) return false;
      }
      return true;
    };
    auto pattern = [&] {
      std::vector<char> out;
      for (std::size_t i = 0; i < shared.size(); ++i)
        for (std::size_t j = 0; j < shared.size(); ++j) {
          int x = v[pos[shared[i]]], y = v[pos[shared[j]]];
          if (d_order ? i != j : i < j) out.push_back(d_order ? x <= y : x == y);
        }
      for (auto [k, t] : shared_preds) out.push_back(pred_holds(k, t));
      return out;
    };
    auto next = [&] {
      std::size_t i = 0;
      while (i < n && ++v[i] == static_cast<int>(n)) v[i++] = 0;
      if (i < n) return true;
      std::size_t k = 0;
      while (k < ext.size() && ++ext[k] == (1u << n)) ext[k++] = 0;
      return k < ext.size();
    };
    std::vector<std::vector<char>> allowed;
    do {
      if (holds(a_side)) {
        std::vector<char> pt = pattern();
        if (std::find(allowed.begin(), allowed.end(), pt) == allowed.end()) allowed.push_back(pt);
      }
    } while (next());
    // A implies I and I contradicts B, in every model.
    do {
      std::vector<char> pt = pattern();
      const bool in_i = std::find(allowed.begin(), allowed.end(), pt) != allowed.end();
      if ((holds(a_side) && !in_i) || (in_i && holds(b_side))) throw error("a wrong theory interpolant");
    } while (next());
    ++interpolants;
    const Term* itp = m->make_false();
    for (const std::vector<char>& pt : allowed) {
      const Term* conj = m->make_true();
      std::size_t k = 0;
      auto add_lit = [&](const Term* atom) { conj = m->make_and(conj, pt[k++] ? atom : m->make_not(atom)); };
      for (std::size_t i = 0; i < shared.size(); ++i)
        for (std::size_t j = 0; j < shared.size(); ++j)
          if (d_order ? i != j : i < j)
            add_lit(d_order ? m->make_leq(shared[i], shared[j]) : m->make_equal(shared[i], shared[j]));
      for (auto [pk, t] : shared_preds) add_lit(m->make_term(preds[pk], {t}));
      itp = m->make_or(itp, conj);
    }
    return itp;
  }

  int interpolants = 0;

 private:
  bool is_const(const Term* t) const
  {
    zolv::TermManager* m = get_term_manager();
    return t->get_arity() == 0 && m->is_constant(t->get_symbol()) && t->get_symbol()->get_output_type() == m->get_int_type();
  }

  bool d_order;
  std::vector<OrderLit> assumed, conflict;
  std::vector<std::size_t> marks, scopes;
  std::map<const Term*, int> ranks;
  bool in_conflict = false;
};

// Slot 0 holds the predicate solver, slot 1 the order solver.
struct OrderFactory : zolv::TheoryManager::SolverFactory {
  mutable OrderSolver* slots[2] = {nullptr, nullptr};
  zolv::TheorySolver* make(int slot, zolv::Configuration::Theory* config, zolv::TermManager* manager,
                           zolv::DpllSolver* dpll, zolv::TheorySolver* euf) const override
  {
    if (slot > 1) return SolverFactory::make(slot, config, manager, dpll, euf);
    slots[slot] = new OrderSolver(manager, slot == 1);
    return slots[slot];
  }
};

}  // namespace comb_test
