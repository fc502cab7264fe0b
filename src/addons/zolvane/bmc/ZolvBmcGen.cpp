// Problem generators of SMT bounded model checking: the scalar machine of a
// property unrolled over explicit time frames, the induction, k-induction
// and falsification problems of invariants, the fair-path problem and the
// bounded LTL tableau over lasso-shaped paths (the classic BMC encoding).
// Everything is built through the simplifying expression constructors, so
// constant parts fold while the formula grows; nothing is asserted here.
#include "addons/zolvane/bmc/ZolvBmc.h"

#include <unordered_map>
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

// Frame i differs from frame j in some state variable.
node_ptr differ(Gen &g, const std::vector<node_ptr> &vars, int i, int j)
{
  node_ptr r = g.ff();
  for (node_ptr v : vars) r = g.or_(r, var_cmp(g, v, i, j, false));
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

node_ptr ZolvBmc_Model_GetUnrolling(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int j, int k)
{
  Gen g(enc, fsm);
  node_ptr invar = g.orT(SexpFsm_get_invar(fsm));
  node_ptr s = g.and_(g.and_(g.and_(g.orT(SexpFsm_get_trans(fsm)), invar), ExprMgr_next(g.e, invar, g.st)),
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
    const std::vector<node_ptr> vars = state_vars(g);
    for (int i = 1; i < k; ++i)
      for (int j = 0; j < i; ++j) uniq = g.and_(uniq, differ(g, vars, i, j));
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
