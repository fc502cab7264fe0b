// Problem generators of SMT bounded model checking: the scalar machine of a
// property unrolled over explicit time frames, the induction, k-induction
// and falsification problems of invariants, the fair-path problem and the
// bounded LTL tableau over lasso-shaped paths (the classic BMC encoding).
// Everything is built through the simplifying expression constructors, so
// constant parts fold while the formula grows; nothing is asserted here.
#include "addons/zolvane/bmc/ZolvBmc.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/enc/be/bmcConv.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node.h"

namespace {

struct Gen {
  TamrixEnv_ptr env;
  ExprMgr_ptr e;
  SymbTable_ptr st;
  ZolvEnc_ptr enc;
  SexpFsm_ptr fsm;
  Gen(ZolvEnc_ptr enc_, SexpFsm_ptr fsm_)
      : env(EnvObject_get_environment(ENV_OBJECT(enc_))),
        e(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER))),
        st(BaseEnc_get_symb_table(BASE_ENC(enc_))),
        enc(enc_),
        fsm(fsm_)
  {
  }
  node_ptr tt() const { return ExprMgr_true(e); }
  node_ptr ff() const { return ExprMgr_false(e); }
  node_ptr at(node_ptr x, int t) const { return ExprMgr_attime(e, x, t, st); }
  node_ptr and_(node_ptr a, node_ptr b) const { return ExprMgr_and(e, a, b); }
  node_ptr or_(node_ptr a, node_ptr b) const { return ExprMgr_or(e, a, b); }
  node_ptr not_(node_ptr a) const { return ExprMgr_not(e, a); }
  node_ptr orT(node_ptr x) const { return x != nullptr ? x : tt(); }
};

bool is_masked(Gen &g, node_ptr v)
{
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(g.enc));
  if (!BoolEnc_is_var_scalar(be, v)) return false;
  SymbType_ptr type = SymbTable_get_var_type(g.st, v);
  return !SymbType_is_infinite_precision(type) && !SymbType_is_intarray(type) && !SymbType_is_wordarray(type);
}

// M_s (inputs false) or M_p (inputs true) over the machine's variables.
node_ptr masks(Gen &g, bool path)
{
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(g.enc));
  node_ptr r = g.tt();
  NodeList_ptr vars = SexpFsm_get_vars_list(g.fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (!is_masked(g, v)) continue;
    const bool input = SymbTable_is_symbol_input_var(g.st, v);
    if (input && !path) continue;
    node_ptr m = BoolEnc_get_var_mask(be, v);
    r = g.and_(r, m);
    if (path && !input) r = g.and_(r, ExprMgr_next(g.e, m, g.st));
  }
  return r;
}

node_ptr invar_ms(Gen &g) { return g.and_(masks(g, false), g.orT(SexpFsm_get_invar(g.fsm))); }

std::vector<node_ptr> state_vars(Gen &g)
{
  std::vector<node_ptr> r;
  NodeList_ptr vars = SexpFsm_get_vars_list(g.fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (SymbTable_is_symbol_state_var(g.st, v)) r.push_back(v);
  }
  return r;
}

node_ptr var_cmp(Gen &g, node_ptr v, int a, int b, bool equal)
{
  node_ptr x = g.at(v, a);
  node_ptr y = g.at(v, b);
  if (SymbType_is_boolean(SymbTable_get_var_type(g.st, v)))
    return equal ? ExprMgr_iff(g.e, x, y) : ExprMgr_xor(g.e, x, y);
  return equal ? ExprMgr_equal(g.e, x, y, g.st) : ExprMgr_notequal(g.e, x, y, g.st);
}

// The state variables put at frames 0 .. k - 1, and which are Boolean:
// the pairwise uniqueness takes every frame k - 1 times, and putting a
// variable at a frame resolves its symbol each time.
struct Frames {
  std::vector<std::vector<node_ptr>> at;
  std::vector<bool> boolean;
  Frames(Gen &g, const std::vector<node_ptr> &vars, int k) : at(k > 0 ? (std::size_t)k : 0)
  {
    for (node_ptr v : vars) boolean.push_back(SymbType_is_boolean(SymbTable_get_var_type(g.st, v)));
    for (int t = 0; t < k; ++t)
      for (node_ptr v : vars) at[(std::size_t)t].push_back(g.at(v, t));
  }
};

// Frame i differs from frame j in some state variable (var_cmp over the
// frames' copies).
node_ptr differ(Gen &g, const Frames &f, int i, int j)
{
  node_ptr r = g.ff();
  const std::vector<node_ptr> &xs = f.at[(std::size_t)i], &ys = f.at[(std::size_t)j];
  for (std::size_t n = 0; n < xs.size(); ++n)
    r = g.or_(r, f.boolean[n] ? ExprMgr_xor(g.e, xs[n], ys[n]) : ExprMgr_notequal(g.e, xs[n], ys[n], g.st));
  return r;
}

// ---- Per-step bounds -------------------------------------------------------
//
// For an integer x assigned by next(x) = e, the bounds lo <= next(x) - x <= hi
// that every branch of e's cases admits, from the branch's guard (its
// conjuncts v op constant) and the constants of the branch's value. Each is
// implied by the transition relation, so adding them changes no model; they
// let the arithmetic refute a target out of reach in k steps at once, where
// the case split alone takes about 2^k conflicts.

// An integer interval; a side that is not ok is unbounded.
struct Span {
  bool lo_ok = false, hi_ok = false;
  __int128 lo = 0, hi = 0;
};

// Values far beyond what the lemma can state drop that side: the sums and
// products below then never overflow.
constexpr __int128 kSpanCap = (__int128)1 << 62;

Span clip(Span s)
{
  if (s.lo_ok && (s.lo > kSpanCap || s.lo < -kSpanCap)) s.lo_ok = false;
  if (s.hi_ok && (s.hi > kSpanCap || s.hi < -kSpanCap)) s.hi_ok = false;
  return s;
}

Span point(__int128 v)
{
  Span s;
  s.lo_ok = s.hi_ok = true;
  s.lo = s.hi = v;
  return clip(s);
}

Span hull(const Span &a, const Span &b)
{
  Span s;
  s.lo_ok = a.lo_ok && b.lo_ok;
  s.hi_ok = a.hi_ok && b.hi_ok;
  s.lo = std::min(a.lo, b.lo);
  s.hi = std::max(a.hi, b.hi);
  return s;
}

Span add(const Span &a, const Span &b)
{
  Span s;
  s.lo_ok = a.lo_ok && b.lo_ok;
  s.hi_ok = a.hi_ok && b.hi_ok;
  s.lo = a.lo + b.lo;
  s.hi = a.hi + b.hi;
  return clip(s);
}

Span scale(const Span &a, __int128 k)
{
  Span s;
  if (k >= 0) {
    s.lo_ok = a.lo_ok;
    s.hi_ok = a.hi_ok;
    s.lo = a.lo * k;
    s.hi = a.hi * k;
  } else {
    s.lo_ok = a.hi_ok;
    s.hi_ok = a.lo_ok;
    s.lo = a.hi * k;
    s.hi = a.lo * k;
  }
  if (k == 0) s = point(0);
  return clip(s);
}

// What the guards of the enclosing branches say of single variables.
using Facts = std::vector<std::pair<node_ptr, Span>>;

struct Bounds {
  SymbTable_ptr st;
  ExprMgr_ptr exprs;
  int budget = 4096;  // nodes looked at per assignment: a huge case is left unbounded

  // An integer-typed variable or next(variable): the only names facts are
  // kept for, so a strict comparison tightens by one.
  bool integer_name(node_ptr n) const
  {
    if (n == nullptr) return false;
    if (node_get_type(n) == NEXT) n = car(n);
    return n != nullptr && SymbTable_is_symbol_var(st, n) && SymbType_is_integer(SymbTable_get_var_type(st, n));
  }

  static Span lookup(const Facts &f, node_ptr n)
  {
    Span s;
    for (const auto &p : f)
      if (p.first == n) {
        if (p.second.lo_ok && (!s.lo_ok || p.second.lo > s.lo)) s.lo = p.second.lo, s.lo_ok = true;
        if (p.second.hi_ok && (!s.hi_ok || p.second.hi < s.hi)) s.hi = p.second.hi, s.hi_ok = true;
      }
    return s;
  }

  // The conjuncts name op constant (either side) of a guard; others say nothing.
  void learn(node_ptr g, Facts &f, int depth)
  {
    if (g == nullptr || depth > 64 || --budget < 0) return;
    const int t = node_get_type(g);
    if (t == AND) {
      learn(car(g), f, depth + 1);
      learn(cdr(g), f, depth + 1);
      return;
    }
    if (t != EQUAL && t != LE && t != GE && t != LT && t != GT) return;
    node_ptr a = car(g), b = cdr(g);
    int op = t;
    if (b == nullptr || a == nullptr) return;
    if (node_get_type(a) == NUMBER && integer_name(b)) {
      std::swap(a, b);
      op = op == LE ? GE : op == GE ? LE : op == LT ? GT : op == GT ? LT : op;
    }
    if (!integer_name(a) || node_get_type(b) != NUMBER) return;
    const __int128 c = node_get_int(b);
    Span s;
    if (op == EQUAL || op == GE) s.lo_ok = true, s.lo = c;
    if (op == EQUAL || op == LE) s.hi_ok = true, s.hi = c;
    if (op == GT) s.lo_ok = true, s.lo = c + 1;
    if (op == LT) s.hi_ok = true, s.hi = c - 1;
    f.emplace_back(a, s);
  }

  // e as constant + sum of coefficient * leaf; false when e is not linear.
  bool linear(node_ptr e, __int128 k, std::vector<std::pair<node_ptr, __int128>> &terms, __int128 &c, int depth)
  {
    if (e == nullptr || depth > 64 || --budget < 0 || k > kSpanCap || k < -kSpanCap) return false;
    switch (node_get_type(e)) {
      case NUMBER: c += k * node_get_int(e); return c <= kSpanCap && c >= -kSpanCap;
      case PLUS: return linear(car(e), k, terms, c, depth + 1) && linear(cdr(e), k, terms, c, depth + 1);
      case MINUS:
        if (cdr(e) == nullptr) return linear(car(e), -k, terms, c, depth + 1);
        return linear(car(e), k, terms, c, depth + 1) && linear(cdr(e), -k, terms, c, depth + 1);
      case UMINUS: return linear(car(e), -k, terms, c, depth + 1);
      case TIMES:
        if (car(e) != nullptr && node_get_type(car(e)) == NUMBER)
          return linear(cdr(e), k * node_get_int(car(e)), terms, c, depth + 1);
        if (cdr(e) != nullptr && node_get_type(cdr(e)) == NUMBER)
          return linear(car(e), k * node_get_int(cdr(e)), terms, c, depth + 1);
        return false;
      case CASE: case IFTHENELSE: terms.emplace_back(e, k); return true;
      default:
        if (!integer_name(e)) return false;
        terms.emplace_back(e, k);
        return true;
    }
  }

  // The values of e - x (x null: of e) over every branch of e's cases.
  Span span(node_ptr e, node_ptr x, const Facts &f, int depth)
  {
    if (e == nullptr || depth > 64 || --budget < 0) return Span();
    const int t = node_get_type(e);
    if (t == CASE || t == IFTHENELSE) {
      if (car(e) == nullptr || node_get_type(car(e)) != COLON || cdr(e) == nullptr) return Span();
      node_ptr guard = car(car(e));
      const Span then_part = span(cdr(car(e)), x, [&] {
        Facts g = f;
        learn(guard, g, depth + 1);
        return g;
      }(), depth + 1);
      // Past a TRUE guard nothing is reached; a case that may fall off its
      // end (FAILURE) bounds nothing.
      if (guard != nullptr && ExprMgr_is_true(exprs, guard)) return then_part;
      if (node_get_type(cdr(e)) == FAILURE) return Span();
      return hull(then_part, span(cdr(e), x, f, depth + 1));
    }
    std::vector<std::pair<node_ptr, __int128>> terms;
    __int128 c = 0;
    if (!linear(e, 1, terms, c, depth + 1)) return Span();
    if (x != nullptr) terms.emplace_back(x, -1);
    Span r = point(c);
    std::vector<bool> done(terms.size(), false);
    for (std::size_t i = 0; i < terms.size(); ++i) {
      if (done[i]) continue;
      __int128 k = 0;
      for (std::size_t j = i; j < terms.size(); ++j)
        if (terms[j].first == terms[i].first) k += terms[j].second, done[j] = true;
      if (k == 0) continue;
      node_ptr leaf = terms[i].first;
      const int lt = node_get_type(leaf);
      r = add(r, scale(lt == CASE || lt == IFTHENELSE ? span(leaf, nullptr, f, depth + 1) : lookup(f, leaf), k));
      if (!r.lo_ok && !r.hi_ok) return r;
    }
    return r;
  }
};

// A solver of its own for the bounds: nothing the check's encoder holds can
// make a bound look implied. Opened on first need.
class Prover {
 public:
  explicit Prover(ZolvEnc_ptr enc) : d_bdd(ZolvEnc_get_bdd_enc(enc)) {}
  ~Prover()
  {
    if (d_enc != nullptr) ZolvEnc_destroy(d_enc);
  }
  Prover(const Prover &) = delete;
  Prover &operator=(const Prover &) = delete;

  // Whether premise => claim holds for all values (both untimed): premise
  // and not claim are unsatisfiable. An unknown answer proves nothing.
  bool implies(Gen &g, node_ptr premise, node_ptr claim)
  {
    if (d_enc == nullptr) d_enc = zolv_bmc_new_encoder(d_bdd);
    ZolvEnc_push_backtrack_point(d_enc);
    const zolv_term t = ZolvEnc_expr_to_term(d_enc, g.at(g.and_(premise, g.not_(claim)), 0));
    const bool proved = !ZOLV_ERROR_TERM(t) && ZolvEnc_assert_term(d_enc, t) == 0 &&
                        zolv_solve(ZolvEnc_get_environment(d_enc)) == ZOLV_UNSAT;
    ZolvEnc_pop_backtrack_point(d_enc);
    return proved;
  }

 private:
  BddEnc_ptr d_bdd;
  ZolvEnc_ptr d_enc = nullptr;
};

// The conjunction of the per-step bounds of the transition relation's
// top-level assignments to integer variables; TRUE when there are none.
// Each assignment's bounds are kept only once the solver proves that the
// assignment alone implies them: a slip of the derivation above costs a
// lemma, never a model.
node_ptr step_bounds(Gen &g, node_ptr trans)
{
  node_ptr r = g.tt();
  Prover prover(g.enc);
  std::vector<node_ptr> todo{trans};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const int t = node_get_type(n);
    if (t == AND) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
      continue;
    }
    if (t != EQDEF && t != EQUAL) continue;
    node_ptr lhs = car(n), rhs = cdr(n);
    if (lhs == nullptr || rhs == nullptr) continue;
    if (t == EQUAL && node_get_type(lhs) != NEXT) std::swap(lhs, rhs);
    if (node_get_type(lhs) != NEXT) continue;
    node_ptr x = car(lhs);
    Bounds b{g.st, g.e};
    if (!b.integer_name(x)) continue;
    const Span s = b.span(rhs, x, Facts(), 0);
    node_ptr d = ExprMgr_minus(g.e, lhs, x);
    node_ptr lemma = g.tt();
    if (s.lo_ok && s.lo >= INT32_MIN && s.lo <= INT32_MAX)
      lemma = g.and_(lemma, ExprMgr_ge(g.e, d, ExprMgr_number(g.e, (int32_t)s.lo), g.st));
    if (s.hi_ok && s.hi >= INT32_MIN && s.hi <= INT32_MAX)
      lemma = g.and_(lemma, ExprMgr_le(g.e, d, ExprMgr_number(g.e, (int32_t)s.hi), g.st));
    if (!ExprMgr_is_true(g.e, lemma) && prover.implies(g, n, lemma)) r = g.and_(r, lemma);
  }
  return r;
}

}  // namespace

node_ptr ZolvBmc_untimed_expr_to_time(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr e, int t)
{
  return ExprMgr_attime(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)), e, t, st);
}

node_ptr ZolvBmc_Model_GetInitI(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int t)
{
  Gen g(enc, fsm);
  return g.at(g.and_(g.orT(SexpFsm_get_init(fsm)), invar_ms(g)), t);
}

node_ptr ZolvBmc_Model_GetInit0(ZolvEnc_ptr enc, SexpFsm_ptr fsm) { return ZolvBmc_Model_GetInitI(enc, fsm, 0); }

node_ptr ZolvBmc_Model_GetInvarAtTime(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int t)
{
  Gen g(enc, fsm);
  return g.at(invar_ms(g), t);
}

node_ptr ZolvBmc_Model_GetStepBounds(ZolvEnc_ptr enc, SexpFsm_ptr fsm)
{
  Gen g(enc, fsm);
  node_ptr trans = SexpFsm_get_trans(fsm);
  if (trans == nullptr) return g.tt();
  // Proved once per encoder: every bound of a check asks again.
  node_ptr known = ZolvEnc_get_proved_lemma(enc, trans);
  if (known != nullptr) return known;
  node_ptr bounds = step_bounds(g, trans);
  ZolvEnc_set_proved_lemma(enc, trans, bounds);
  return bounds;
}

node_ptr ZolvBmc_Model_GetTrans(ZolvEnc_ptr enc, SexpFsm_ptr fsm)
{
  Gen g(enc, fsm);
  return g.and_(g.orT(SexpFsm_get_trans(fsm)), ZolvBmc_Model_GetStepBounds(enc, fsm));
}

node_ptr ZolvBmc_Model_GetUnrolling(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int j, int k)
{
  Gen g(enc, fsm);
  node_ptr invar = g.orT(SexpFsm_get_invar(fsm));
  node_ptr s = g.and_(g.and_(g.and_(ZolvBmc_Model_GetTrans(enc, fsm), invar), ExprMgr_next(g.e, invar, g.st)),
                      masks(g, true));
  node_ptr r = g.tt();
  for (int t = j; t <= k - 1; ++t) r = g.and_(r, g.at(s, t));
  return r;
}

node_ptr ZolvBmc_Model_GetPathNoInit(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k)
{
  return ZolvBmc_Model_GetUnrolling(enc, fsm, 0, k);
}

node_ptr ZolvBmc_Model_GetPathWithInit(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k)
{
  Gen g(enc, fsm);
  return g.and_(ZolvBmc_Model_GetPathNoInit(enc, fsm, k), ZolvBmc_Model_GetInit0(enc, fsm));
}

node_ptr ZolvBmc_Model_GetFairness(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k, int l)
{
  Gen g(enc, fsm);
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(g.env, SexpFsm_get_justice(fsm));
  if (justice == nullptr) return g.tt();
  if (Bmc_Utils_IsNoLoopback(l)) return g.ff();
  node_ptr r = g.tt();
  for (node_ptr j = justice; j != nullptr; j = cdr(j)) {
    node_ptr some = g.ff();
    for (int t = l; t <= k - 1; ++t) some = g.or_(some, g.at(car(j), t));
    r = g.and_(r, some);
  }
  return r;
}

node_ptr ZolvBmc_GetLoopCondition(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k, int l)
{
  Gen g(enc, fsm);
  node_ptr r = g.tt();
  for (node_ptr v : state_vars(g)) r = g.and_(r, var_cmp(g, v, l, k, true));
  return r;
}

node_ptr ZolvBmc_Gen_InvarProblem(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p)
{
  Gen g(enc, fsm);
  node_ptr base =
      ExprMgr_implies(g.e, g.and_(ZolvBmc_Model_GetInit0(enc, fsm), ZolvBmc_Model_GetInvarAtTime(enc, fsm, 0)),
                      g.at(p, 0));
  node_ptr step = ExprMgr_implies(g.e, g.and_(ZolvBmc_Model_GetPathNoInit(enc, fsm, 1), g.at(p, 0)), g.at(p, 1));
  return g.not_(g.and_(base, step));
}

void ZolvBmc_Gen_InvarProblem_EenSorensson(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr p, int k, node_ptr *base,
                                           node_ptr *step, node_ptr *extra)
{
  Gen g(enc, fsm);
  node_ptr path = ZolvBmc_Model_GetPathNoInit(enc, fsm, k);
  node_ptr init0 = ZolvBmc_Model_GetInit0(enc, fsm);
  node_ptr ex = extra != nullptr ? g.and_(init0, path) : nullptr;
  node_ptr uniq = g.tt();
  if (k > 0) {
    for (int i = 0; i < k; ++i) {
      path = g.and_(path, g.at(p, i));
      if (ex != nullptr) ex = g.and_(ex, g.not_(ZolvBmc_Model_GetInitI(enc, fsm, i + 1)));
    }
    const Frames frames(g, state_vars(g), k);
    for (int i = 1; i < k; ++i)
      for (int j = 0; j < i; ++j) uniq = g.and_(uniq, differ(g, frames, i, j));
  }
  node_ptr body = g.and_(path, g.at(g.not_(p), k));
  *base = g.and_(init0, body);
  *step = g.and_(body, uniq);
  if (extra != nullptr) *extra = g.and_(ex, uniq);
}

node_ptr Zolv_Bmc_Gen_InvarProblem_Falsification(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int d, int e)
{
  Gen g(enc, fsm);
  node_ptr r = ZolvBmc_Model_GetPathWithInit(enc, fsm, e);
  node_ptr good = g.tt();
  for (int i = 0; i < d; ++i) good = g.and_(good, g.at(p, i));
  node_ptr bad = g.at(g.not_(p), d);
  for (int i = d + 1; i <= e; ++i) bad = g.or_(bad, g.at(g.not_(p), i));
  return g.and_(g.and_(r, good), bad);
}

node_ptr ZolvBmc_Gen_FP(SexpFsm_ptr fsm, ZolvEnc_ptr enc, int k, node_ptr *problem)
{
  Gen g(enc, fsm);
  node_ptr loops = g.ff();
  for (int i = 0; i < k; ++i)
    loops = g.or_(loops, g.and_(ZolvBmc_Model_GetFairness(enc, fsm, k, i), ZolvBmc_GetLoopCondition(enc, fsm, k, i)));
  node_ptr r = g.and_(ZolvBmc_Model_GetPathWithInit(enc, fsm, k), loops);
  if (problem != nullptr) *problem = r;
  return r;
}

// ---- LTL tableau -------------------------------------------------------------

namespace {

bool atom_like(int type)
{
  switch (type) {
    case ARRAY: case NOT: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case DOT:
    case BIT: case CAST_BOOL:
      return true;
    default: return false;
  }
}

// T(f, i) for one bound k and loopback l, computed bottom-up with an
// explicit stack (formulas and bounds are user-sized: no recursion).
class Tableau {
 public:
  Tableau(Gen &g, int k, int l) : d_g(g), d_k(k), d_l(l) {}

  node_ptr at(node_ptr f, int i)
  {
    std::vector<Job> stack{{f, i}};
    while (!stack.empty()) {
      Job j = stack.back();
      if (d_memo.count(key(j.f, j.i)) != 0) {
        stack.pop_back();
        continue;
      }
      std::vector<Job> need;
      needs(j.f, j.i, need);
      bool ready = true;
      for (const Job &n : need)
        if (d_memo.count(key(n.f, n.i)) == 0) {
          stack.push_back(n);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      d_memo[key(j.f, j.i)] = build(j.f, j.i);
    }
    return d_memo[key(f, i)];
  }

 private:
  struct Job {
    node_ptr f;
    int i;
  };
  Gen &d_g;
  int d_k;
  int d_l;
  std::unordered_map<unsigned long long, node_ptr> d_index;
  std::unordered_map<node_ptr, unsigned> d_ids;
  std::unordered_map<unsigned long long, node_ptr> d_memo;

  unsigned long long key(node_ptr f, int i)
  {
    auto it = d_ids.emplace(f, (unsigned)d_ids.size()).first;
    return ((unsigned long long)it->second << 32) | (unsigned)(i + 1);
  }
  bool loop() const { return !Bmc_Utils_IsNoLoopback(d_l); }
  int succ(int i) const { return Bmc_Utils_GetSuccTime(i, d_k, d_l); }
  int depth(int i) const { return loop() ? d_k - std::min(i, d_l) : d_k - i + 1; }
  int lo(int i) const { return loop() ? std::min(i, d_l) : i; }
  int hi() const { return loop() ? d_k - 1 : d_k; }
  // The frames an until/releases at i walks: i, succ(i), ... (d of them).
  std::vector<int> walk(int i) const
  {
    std::vector<int> r;
    const int d = std::max(depth(i), 1);
    for (int p = i, n = 0; n < d; ++n) {
      r.push_back(p);
      p = succ(p);
      if (Bmc_Utils_IsNoLoopback(p)) break;
    }
    return r;
  }
  bool input_atom_at_end(node_ptr f, int i)
  {
    if (i != d_k || !atom_like(node_get_type(f))) return false;
    Set_t deps = Formula_GetDependencies(d_g.st, f, nullptr);
    bool input = false;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      if (SymbTable_is_symbol_input_var(d_g.st, (node_ptr)Set_GetMember(deps, it))) input = true;
    Set_ReleaseSet(deps);
    return input;
  }
  [[noreturn]] void unsupported(node_ptr f)
  {
    StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_g.env, ENV_STREAM_MANAGER));
    MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(d_g.env, ENV_WFF_PRINTER));
    StreamMgr_nprint_error(streams, wff, "unsupported node: %N\n", f);
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(d_g.env, ENV_ERROR_MANAGER)),
                            "the LTL tableau does not support the operator of node type %d", node_get_type(f));
  }
  void needs(node_ptr f, int i, std::vector<Job> &out)
  {
    if (input_atom_at_end(f, i)) return;
    switch (node_get_type(f)) {
      case IFF: case OR: case AND:
        out.push_back({car(f), i});
        out.push_back({cdr(f), i});
        break;
      case NOT:
        out.push_back({car(f), i});
        break;
      case X: {
        const int s = succ(i);
        if (!Bmc_Utils_IsNoLoopback(s)) out.push_back({car(f), s});
        break;
      }
      case G:
        if (loop())
          for (int j = lo(i); j <= hi(); ++j) out.push_back({car(f), j});
        break;
      case F:
        for (int j = lo(i); j <= hi(); ++j) out.push_back({car(f), j});
        break;
      case U: case V:
        for (int p : walk(i)) {
          out.push_back({car(f), p});
          out.push_back({cdr(f), p});
        }
        break;
      default: break;
    }
  }
  node_ptr get(node_ptr f, int i) { return d_memo.at(key(f, i)); }
  node_ptr build(node_ptr f, int i)
  {
    Gen &g = d_g;
    if (input_atom_at_end(f, i)) return g.ff();
    const int type = node_get_type(f);
    switch (type) {
      case FALSE: return g.ff();
      case TRUE: return g.tt();
      case ATOM: case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU: case EBU: case ABU:
      case EBF: case ABF: case EBG: case ABG:
        ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(g.env, ENV_ERROR_MANAGER)),
                                "Unexpected CTL operator, node type %d\n", type);
      case IMPLIES:
        ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(g.env, ENV_ERROR_MANAGER)),
                                "'Implies' should had been nnf-ed away!\n");
      case IFF: return ExprMgr_iff(g.e, get(car(f), i), get(cdr(f), i));
      case OR: return g.or_(get(car(f), i), get(cdr(f), i));
      case AND: return g.and_(get(car(f), i), get(cdr(f), i));
      case NOT: return g.not_(get(car(f), i));
      case X: {
        const int s = succ(i);
        return Bmc_Utils_IsNoLoopback(s) ? g.ff() : get(car(f), s);
      }
      case G: {
        if (!loop()) return g.ff();
        node_ptr r = g.tt();
        for (int j = hi(); j >= lo(i); --j) r = g.and_(r, get(car(f), j));
        return r;
      }
      case F: {
        node_ptr r = g.ff();
        for (int j = hi(); j >= lo(i); --j) r = g.or_(r, get(car(f), j));
        return r;
      }
      case U: case V: {
        // Built from the last frame of the walk back to i.
        const std::vector<int> w = walk(i);
        const size_t n = w.size();
        node_ptr l = car(f);
        node_ptr r = cdr(f);
        node_ptr acc;
        const int last = w[n - 1];
        if (type == U) acc = get(r, last);
        else if (loop()) acc = get(r, last);
        else acc = g.and_(get(l, last), get(r, last));
        // A walk cut short by the end of a loop-free path behaves as d = 1.
        for (size_t m = n - 1; m-- > 0;) {
          const int p = w[m];
          if (type == U) acc = g.or_(get(r, p), g.and_(get(l, p), acc));
          else acc = g.and_(get(r, p), g.or_(get(l, p), acc));
        }
        return acc;
      }
      case ARRAY: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case DOT: case BIT:
      case CAST_BOOL:
        return g.at(f, i);
      default: unsupported(f);
    }
  }
};

}  // namespace

node_ptr ZolvBmc_Tableau_GetLtlTableau(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr f, int k, int l)
{
  Gen g(enc, fsm);
  auto tableau_for = [&](int loop) {
    Tableau t(g, k, loop);
    return t.at(f, 0);
  };
  if (Bmc_Utils_IsNoLoopback(l)) {
    node_ptr fair = ZolvBmc_Model_GetFairness(enc, fsm, k, l);
    if (ExprMgr_is_false(g.e, fair)) return fair;
    return g.and_(fair, tableau_for(l));
  }
  if (!Bmc_Utils_IsAllLoopbacks(l)) {
    return g.and_(ZolvBmc_GetLoopCondition(enc, fsm, k, l),
                  g.and_(tableau_for(l), ZolvBmc_Model_GetFairness(enc, fsm, k, l)));
  }
  node_ptr r = ZolvBmc_Tableau_GetLtlTableau(fsm, enc, f, k, Bmc_Utils_GetNoLoopback());
  for (int loop = 0; loop < k && !ExprMgr_is_true(g.e, r); ++loop)
    r = g.or_(r, ZolvBmc_Tableau_GetLtlTableau(fsm, enc, f, k, loop));
  return r;
}

node_ptr Zolv_Bmc_Gen_LtlProblem(SexpFsm_ptr fsm, ZolvEnc_ptr enc, node_ptr f, int k, int l)
{
  Gen g(enc, fsm);
  return g.and_(ZolvBmc_Tableau_GetLtlTableau(fsm, enc, f, k, l), ZolvBmc_Model_GetPathWithInit(enc, fsm, k));
}

bool Zolv_Bmc_Utils_is_pure_future(node_ptr f)
{
  std::vector<node_ptr> stack{f};
  std::unordered_map<node_ptr, bool> seen;
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr || !seen.emplace(n, true).second) continue;
    switch (node_get_type(n)) {
      case S: case T: case Y: case Z: case H: case O: return false;
      case CONTEXT: stack.push_back(cdr(n)); break;
      case NOT: case X: case G: case F: case UMINUS: stack.push_back(car(n)); break;
      case CASE: case COLON: case IFTHENELSE: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      case U: case V:
        stack.push_back(car(n));
        stack.push_back(cdr(n));
        break;
      default: break;  // leaves and predicates: no temporal operator below
    }
  }
  return true;
}
