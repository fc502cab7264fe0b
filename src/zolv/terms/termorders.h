// The "less" predicates by which the theory components sort their sequences
// with zolv::sort. Each one is a handful of loads and compares; the classes
// that sort name them with their own state (maps, value arrays, the term
// manager). They live beside the terms because two of them read operator
// tags and term ids.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <utility>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/term.h"
#include "zolv/utils/keys.h"

namespace zolv {

// Eliminated variables, the most recently eliminated first. The map gives
// each variable the index of its row in the list of eliminations.
template <class Map>
struct UnelimLt {
  const Map* elim;
  bool operator()(int x, int y) const { return elim->find(x)->second > elim->find(y)->second; }
};

// Clause literals: unassigned ones first, then among literals of one value
// the later assigned; ties by code. Values are per-variable bytes (0 true,
// 1 false, 2 unassigned), positions the trail index (-1 unassigned).
template <class Values, class Positions>
struct TheoryClauseLitLess {
  const Values* values;
  const Positions* positions;
  unsigned value(dpll::Lit l) const { return static_cast<unsigned>((*values)[dpll::var(l)]) ^ (l & 1); }
  bool operator()(dpll::Lit x, dpll::Lit y) const
  {
    unsigned vx = value(x), vy = value(y);
    bool ux = vx & 2, uy = vy & 2;
    if ((ux && uy) || (!ux && !uy && vx == vy)) {
      int px = (*positions)[dpll::var(x)], py = (*positions)[dpll::var(y)];
      if (px != py) return px > py;
      return x < y;
    }
    return ux && !uy;
  }
};

// Asserted floating-point constraints (theory literal, index in the list),
// grouped by the tag of the atom's top symbol and the polarity, each group in
// list order. Mgr answers get_tag(symbol).
template <class Mgr>
struct AcdclConstrLt {
  const Mgr* mgr;
  template <class Lit>
  unsigned key(const Lit& l) const
  {
    switch (mgr->get_tag(l.atom()->symbol)) {
      case SymbolTag::EQ: return l.is_negated() ? 1000 : 1;
      case SymbolTag::FP_EQ: return l.is_negated() ? 1000 : 2;
      case SymbolTag::FP_ISNAN: return l.is_negated() ? 3 : 4;
      case SymbolTag::FP_ISINF:
      case SymbolTag::FP_ISZERO:
      case SymbolTag::FP_ISSUBNORMAL: return l.is_negated() ? 6 : 5;
      case SymbolTag::FP_LT:
      case SymbolTag::FP_LE: return l.is_negated() ? 11 : 10;
      default: return 1000;
    }
  }
  template <class Lit>
  bool operator()(const std::pair<Lit, std::uint64_t>& x, const std::pair<Lit, std::uint64_t>& y) const
  {
    unsigned kx = key(x.first), ky = key(y.first);
    if (kx != ky) return kx < ky;
    return x.second < y.second;
  }
};

// Marked bound elements with their trail index: the most recent first, ties
// by address.
template <class T>
bool pos_lt(const std::pair<std::uint64_t, const T*>& x, const std::pair<std::uint64_t, const T*>& y)
{
  if (x.first != y.first) return x.first > y.first;
  return std::less<const T*>()(x.second, y.second);
}

// Array terms by level, ties by id. A term of level -1 (none known) goes
// after every term of a known level, so the order stays a strict weak order.
// Looking up a term without a level enters it with level 0.
template <class LevelMap>
struct TermLevelLt {
  LevelMap* levels;
  static long rank(int level) { return level < 0 ? LONG_MAX : level; }
  bool operator()(const Term* x, const Term* y) const
  {
    long lx = rank((*levels)[x]), ly = rank((*levels)[y]);
    if (lx != ly) return lx < ly;
    return keys::term_id(x) < keys::term_id(y);
  }
};

// Bound literals of an interval lemma: flagged first; then plain theory
// literals (no variable) before bound literals; bound literals by variable
// id; literals of one variable by the id of their term. Total on distinct
// literals.
struct LemmaLt {
  bool operator()(const BoundLit& x, const BoundLit& y) const
  {
    if (x.flag() != y.flag()) return x.flag();
    if (x.var == y.var) return keys::term_id(x.term()) < keys::term_id(y.term());
    if (!x.var) return true;
    if (!y.var) return false;
    return keys::term_id(x.var) < keys::term_id(y.var);
  }
};

// Projection constraints: direct before inverse; projections of operations
// (op_term set) before those of the atom; then by the id of the operation
// term, or of the first argument for atom projections.
template <class P>
struct ProjConstrLt {
  bool operator()(const P* x, const P* y) const
  {
    if (x->inverse != y->inverse) return !x->inverse;
    if (!x->op_term != !y->op_term) return x->op_term != nullptr;
    if (x->op_term) return keys::term_id(x->op_term) < keys::term_id(y->op_term);
    return keys::term_id(x->args[0]) < keys::term_id(y->args[0]);
  }
};

}  // namespace zolv
