// The simplifying constructors. Each tries a handful of pointer comparisons
// (one- and two-level rules over AND vertices, the trivial cases of IFF and
// ITE) before one unique-table lookup, so equal-by-rule formulas share one
// vertex. Sons are ordered by the vertices' creation numbers, which keeps
// the vertex chosen for a formula the same from run to run.
#include "core/rbc/rbc.h"
#include "core/rbc/rbcInt.h"

namespace {

// Builds NOT, AND, OR, IFF, XOR and ITE over handles that carry their own complement flag, so
// negation needs no vertex. OR becomes an AND by De Morgan and XOR an IFF with the sign turned,
// while ITE falls back on these when a son is constant or repeats another. The sign argument
// complements the result and is applied on the way out. Rules compare whole handles, complement
// included.
inline bool key_less(Rbc a, Rbc b) { return Dag_VertexOrderKey(a) < Dag_VertexOrderKey(b); }

}  // namespace

Rbc Rbc_MakeNot(Rbc_Manager *, Rbc f) { return rbc_not(f); }

Rbc Rbc_MakeAnd(Rbc_Manager *m, Rbc left, Rbc right, int sign)
{
  Rbc L = left;
  Rbc R = right;
  // A null right operand stands for none: the result is the left one with the sign applied.
  if (R == nullptr) return rbc_sign_by(L, sign);
  // Each round either returns or replaces an operand by one of its sons, perhaps complemented, and
  // starts again so the trivial cases see the new pair. Operands only move down the DAG, so the
  // loop ends.
  for (;;) {
    // Trivial cases.
    if (L == R) return rbc_sign_by(L, sign);
    if (L == rbc_not(R)) return rbc_sign_by(m->zero, sign);
    if (L == m->zero || R == m->zero) return rbc_sign_by(m->zero, sign);
    if (L == m->one) return rbc_sign_by(R, sign);
    if (R == m->one) return rbc_sign_by(L, sign);

    bool changed = false;
    Dag_Vertex *lv = rbc_vertex(L);
    Dag_Vertex *rv = rbc_vertex(R);

    // Left operand an AND vertex.
    if (lv->symbol == RBCAND) {
      Rbc l0 = lv->outList[0], l1 = lv->outList[1];
      if (!rbc_sign(L)) {
        if (R == rbc_not(l0) || R == rbc_not(l1)) return rbc_sign_by(m->zero, sign);
        if (R == l1 || R == l0) return rbc_sign_by(L, sign);
      } else {
        // NOT (l0 AND l1) beside l0 leaves NOT l1. When R is the complement of a son instead, it
        // already implies L, so R alone is the answer.
        if (R == l0) {
          L = rbc_not(l1);
          changed = true;
        } else if (R == l1) {
          L = rbc_not(l0);
          changed = true;
        } else if (rbc_not(R) == l0 || rbc_not(R) == l1) {
          return rbc_sign_by(R, sign);
        }
      }
      // The blocks below read the vertex of L, which may just have been replaced by a son of
      // another kind.
      lv = rbc_vertex(L);
    }

    // Right operand an AND vertex, against the current left one.
    if (rv->symbol == RBCAND) {
      Rbc r0 = rv->outList[0], r1 = rv->outList[1];
      if (!rbc_sign(R)) {
        if (L == rbc_not(r0) || L == rbc_not(r1)) return rbc_sign_by(m->zero, sign);
        if (L == r1 || L == r0) return rbc_sign_by(R, sign);
      } else {
        if (r0 == L) {
          R = rbc_not(r1);
          changed = true;
        } else if (r1 == L) {
          R = rbc_not(r0);
          changed = true;
        } else if (rbc_not(L) == r0 || rbc_not(L) == r1) {
          return rbc_sign_by(L, sign);
        }
      }
      rv = rbc_vertex(R);
    }

    // Both AND vertices: rules over the four sons.
    if (lv->symbol == RBCAND && rv->symbol == RBCAND) {
      Rbc l0 = lv->outList[0], l1 = lv->outList[1];
      Rbc r0 = rv->outList[0], r1 = rv->outList[1];
      bool ls = rbc_sign(L), rs = rbc_sign(R);
      // True when a son of one side is the complement of a son of the other, so the two
      // conjunctions cannot both hold.
      auto crossed = [&]() {
        return l0 == rbc_not(r0) || l0 == rbc_not(r1) || l1 == rbc_not(r0) ||
               l1 == rbc_not(r1);
      };
      if (!ls && !rs) {
        if (crossed()) return rbc_sign_by(m->zero, sign);
        // (a AND b) AND (a AND c) needs a once: the shared son stays in one operand and the other
        // shrinks to its remaining son.
        if (r0 == l1 || r0 == l0) {
          R = r1;
          continue;
        }
        if (l1 == r1) {
          L = l0;
          continue;
        }
        if (l0 == r1) {
          R = r0;
          continue;
        }
      } else if (!ls && rs) {
        if (crossed()) return rbc_sign_by(L, sign);
        // L makes the shared son true, so NOT (r0 AND r1) depends on the other son alone.
        if (r1 == l1 || r1 == l0) {
          R = rbc_not(r0);
          continue;
        }
        if (r0 == l1 || r0 == l0) {
          R = rbc_not(r1);
          continue;
        }
      } else if (ls && !rs) {
        if (crossed()) return rbc_sign_by(R, sign);
        if (l1 == r1 || l1 == r0) {
          L = rbc_not(l0);
          continue;
        }
        if (l0 == r1 || l0 == r0) {
          L = rbc_not(l1);
          continue;
        }
      } else {
        // NOT (a AND b) AND NOT (a AND NOT b) is NOT a: b may have either value, so a has to be
        // false.
        if ((l0 == r1 && r0 == rbc_not(l1)) || (l0 == r0 && r1 == rbc_not(l1)))
          return rbc_sign_by(rbc_not(l0), sign);
        if ((l1 == r1 && r0 == rbc_not(l0)) || (l1 == r0 && r1 == rbc_not(l0)))
          return rbc_sign_by(rbc_not(l1), sign);
      }
    }

    if (changed) continue;

    Rbc sons[2];
    if (key_less(L, R)) {
      sons[0] = L;
      sons[1] = R;
    } else {
      sons[0] = R;
      sons[1] = L;
    }
    return rbc_sign_by(Dag_VertexLookupSons(m->dagManager, RBCAND, 0, sons, 2), sign);
  }
}

Rbc Rbc_MakeOr(Rbc_Manager *m, Rbc left, Rbc right, int sign)
{
  return Rbc_MakeAnd(m, rbc_not(left), rbc_not(right), sign ^ 1);
}

Rbc Rbc_MakeIff(Rbc_Manager *m, Rbc L, Rbc R, int sign)
{
  if (L == R) return rbc_sign_by(m->one, sign);
  if (L == rbc_not(R)) return rbc_sign_by(m->zero, sign);
  if (L == m->zero) return rbc_sign_by(rbc_not(R), sign);
  if (R == m->zero) return rbc_sign_by(rbc_not(L), sign);
  if (L == m->one) return rbc_sign_by(R, sign);
  if (R == m->one) return rbc_sign_by(L, sign);
  // The sons' complements move to the result, so the four sign patterns of a pair share one
  // vertex. With L complemented, R plain and sign 1, s is 1 ^ 0 ^ 1 = 0: NOT (NOT a IFF b) is a
  // IFF b.
  int s = rbc_sign(L) ^ rbc_sign(R) ^ (sign & 1);
  Rbc sons[2] = {rbc_vertex(L), rbc_vertex(R)};
  if (!key_less(sons[0], sons[1])) {
    sons[0] = rbc_vertex(R);
    sons[1] = rbc_vertex(L);
  }
  return rbc_sign_by(Dag_VertexLookupSons(m->dagManager, RBCIFF, 0, sons, 2), s);
}

Rbc Rbc_MakeXor(Rbc_Manager *m, Rbc left, Rbc right, int sign)
{
  return Rbc_MakeIff(m, left, right, sign ^ 1);
}

Rbc Rbc_MakeIte(Rbc_Manager *m, Rbc i, Rbc t, Rbc e, int sign)
{
  if (i == m->one) return rbc_sign_by(t, sign);
  if (i == m->zero) return rbc_sign_by(e, sign);
  if (t == m->one) return Rbc_MakeOr(m, i, e, sign);
  if (t == m->zero) return Rbc_MakeAnd(m, rbc_not(i), e, sign);
  if (e == m->one) return Rbc_MakeOr(m, rbc_not(i), t, sign);
  if (e == m->zero) return Rbc_MakeAnd(m, i, t, sign);
  if (i == t) return Rbc_MakeOr(m, i, e, sign);
  if (i == e) return Rbc_MakeAnd(m, i, t, sign);
  if (t == e) return rbc_sign_by(t, sign);
  if (i == rbc_not(t)) return Rbc_MakeAnd(m, rbc_not(i), e, sign);
  if (i == rbc_not(e)) return Rbc_MakeOr(m, rbc_not(i), t, sign);
  if (t == rbc_not(e)) return Rbc_MakeIff(m, i, t, sign);
  Rbc sons[3] = {i, t, e};
  return rbc_sign_by(Dag_VertexLookupSons(m->dagManager, RBCITE, 0, sons, 3), sign);
}
