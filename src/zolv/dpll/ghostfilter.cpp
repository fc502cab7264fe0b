/*
 * Keeps, for each literal, the list of clauses containing it, and uses these lists to decide
 * whether an assignment is needed to satisfy some clause. Each list entry holds its own clause
 * reference. While a backtrack point is open, added clauses and protected variables are also
 * logged on an undo stack, which pop_backtrack_point unwinds to the last mark. A record is 1 for a
 * mark, another odd number for a clause address with its low bit set, or an even number for twice
 * a variable.
 */
#include "zolv/dpll/ghostfilter.h"

#include <algorithm>

namespace zolv::dpll {

GhostFilter::~GhostFilter()
{
  for (auto& list : occurs)
    for (Clause* c : list) Clause::release(c);
  for (Clause* c : retracted) Clause::release(c);
}

void GhostFilter::tell_clause(Clause* c)
{
  // Room first: a failed growth leaves every list as it was.
  Lit top = -1;
  for (std::uint32_t i = 0; i < c->size(); ++i) top = std::max(top, (*c)[i]);
  if (top >= 0 && static_cast<std::size_t>(top) >= occurs.size()) occurs.resize(static_cast<std::size_t>(top) + 1);
  // Doubling, not one more: an exact reserve per clause is quadratic.
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    std::vector<Clause*>& list = occurs[static_cast<std::size_t>((*c)[i])];
    // The capacity goes 4, 12, 28 and so on, so the push_back calls below need not allocate.
    if (list.size() == list.capacity()) list.reserve(2 * list.size() + 4);
  }
  if (!undo.empty() && undo.size() == undo.capacity()) undo.reserve(2 * undo.size() + 4);
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    c->retain();
    occurs[static_cast<std::size_t>((*c)[i])].push_back(c);
  }
  // Clauses told with no point open get no record and stay until retracted.
  if (!undo.empty()) undo.push_back(reinterpret_cast<std::uintptr_t>(c) | 1u);
}

// Removes the clause from its literals' lists. Inside a backtrack point it is also remembered in
// retracted, with its own reference, so that the pop finds its undo record already dealt with. The
// caller needs a reference too, since c is read again after list references are released.
void GhostFilter::retract_lemma(Clause* c)
{
  bool inside = !undo.empty();
  bool added = false;
  if (inside && retracted.find(c) == retracted.end()) {
    retracted.insert(c);
    c->retain();
    added = true;
  }
  bool found = false;
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    std::size_t l = static_cast<std::size_t>((*c)[i]);
    if (l >= occurs.size()) continue;
    std::vector<Clause*>& list = occurs[l];
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (list[k] != c) continue;
      // The last entry fills the gap, so the order within a list is not kept.
      list[k] = list.back();
      list.pop_back();
      found = true;
      Clause::release(c);
      break;
    }
  }
  // The clause was in no list, so the note made above is taken back.
  if (!found && added) {
    retracted.erase(c);
    Clause::release(c);
  }
}

void GhostFilter::set_never_ghost(int v)
{
  never_ghost.insert(v);
  if (!undo.empty()) undo.push_back(static_cast<UndoInfo>(v) * 2);
}

void GhostFilter::pop_backtrack_point()
{
  hsh::HashSet<Clause*> drop;
  while (!undo.empty()) {
    UndoInfo r = undo.back();
    undo.pop_back();
    if (r == 1) break;
    if (r & 1) {
      // Clearing the low bit restores the address, which works because clause addresses are even.
      Clause* c = reinterpret_cast<Clause*>(r & ~UndoInfo(1));
      if (!retracted.empty() && retracted.find(c) != retracted.end()) {
        retracted.erase(c);
        Clause::release(c);
      } else {
        drop.insert(c);
      }
    } else {
      never_ghost.erase(static_cast<int>(r / 2));
    }
  }
  if (drop.empty()) return;
  // Only the lists of the dropped clauses' literals can hold them.
  std::vector<Lit> lits;
  // The literals are gathered before the first release, because releasing the last reference may
  // free a clause. After that, drop is used only to compare addresses.
  for (Clause* c : drop)
    for (std::uint32_t i = 0; i < c->size(); ++i) lits.push_back((*c)[i]);
  std::sort(lits.begin(), lits.end());
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
  for (Lit l : lits) {
    if (static_cast<std::size_t>(l) >= occurs.size()) continue;
    std::vector<Clause*>& list = occurs[static_cast<std::size_t>(l)];
    std::size_t j = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (drop.find(list[i]) != drop.end())
        Clause::release(list[i]);
      else
        list[j++] = list[i];
    }
    list.resize(j);
  }
}

// The variable is a ghost if each clause with either of its literals already has a true literal.
bool GhostFilter::is_ghost(int v) const
{
  if (!never_ghost.empty() && never_ghost.find(v) != never_ghost.end()) return false;
  std::size_t pos = static_cast<std::size_t>(make_lit(v, false));
  if (pos >= occurs.size()) return true;
  for (std::size_t l : {pos, pos + 1}) {
    if (l >= occurs.size()) break;
    for (const Clause* c : occurs[l]) {
      bool sat = false;
      for (std::uint32_t i = 0; i < c->size() && !sat; ++i) sat = is_true((*c)[i]);
      if (!sat) return false;
    }
  }
  return true;
}

// Only a literal made true earlier than pos counts. Otherwise p and q in a clause of the two could
// each be excused by the other, leaving nothing to satisfy it. With q at position 3 and p at 8, p
// is excused and q is not.
bool GhostFilter::satisfied_by_other(const Clause* c, Lit p, int pos) const
{
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    Lit l = (*c)[i];
    if (l != p && is_true(l) && (*trail_pos)[static_cast<std::size_t>(var(l))] < pos) return true;
  }
  return false;
}

bool GhostFilter::is_ghost(Lit p, bool check) const
{
  if (check && !never_ghost.empty() && never_ghost.find(var(p)) != never_ghost.end()) return false;
  // No clause has ever contained this literal, so nothing depends on it.
  if (static_cast<std::size_t>(p) >= occurs.size()) return true;
  int pos = (*trail_pos)[static_cast<std::size_t>(var(p))];
  for (const Clause* c : occurs[static_cast<std::size_t>(p)])
    if (!satisfied_by_other(c, p, pos)) return false;
  return true;
}

}  // namespace zolv::dpll
