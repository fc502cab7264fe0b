// All-SAT through the solver's enumeration: the important atoms are the
// terms of the listed Boolean variables (bits of scalar ones) at each frame.
#include "addons/zolvane/models/ZolvAllSat.h"

#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "zolv/api/zolvane.h"

namespace {

// Enumerates the models of the encoder's solver projected on chosen Boolean atoms, and delivers
// them to a client callback or folds them into one expression or BDD. Each route ends in
// zolv_all_sat, which hands every model to a local function as an array of literals, along with an
// untyped pointer to a record on the caller's stack. The expression and BDD routes first turn
// variables into one atom per frame, then grow a disjunction that starts at false and is read once
// zolv_all_sat has returned.
TamrixEnv_ptr tenv_of(ZolvEnc_ptr enc) { return EnvObject_get_environment(ENV_OBJECT(enc)); }
ExprMgr_ptr exprs_of(ZolvEnc_ptr enc) { return EXPR_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_EXPR_MANAGER)); }

// Carries the client's callback and its own data through the solver's single untyped pointer, so
// forward can recover both.
struct Record {
  ZolvEnc_ptr enc;
  ZolvAllSatCallback callback;
  void *user;
  bool timed;
  // Tells a stop requested by the client from a solver failure, since zolv_all_sat answers -1 to
  // both.
  bool stopped = false;
};

int forward(zolv_term *model, int size, void *data)
{
  Record *r = static_cast<Record *>(data);
  NodeList_ptr list = NodeList_create();
  // Walking from the last literal to the first hands a model {a, b, c} to the client as c, b, a,
  // so a callback must not match literals to atoms by position.
  for (int i = size - 1; i >= 0; --i)
    NodeList_append(list, r->timed ? ZolvEnc_term_to_timed_expr(r->enc, model[i])
                                   : ZolvEnc_term_to_untimed_expr_optimized(r->enc, model[i]));
  const int go_on = r->callback(list, r->user);
  NodeList_destroy(list);
  if (go_on == 0) r->stopped = true;
  return go_on;
}

int all_sat(ZolvEnc_ptr enc, Set_t atoms, ZolvAllSatCallback callback, void *user, bool timed)
{
  std::vector<zolv_term> important;
  for (Set_Iterator_t it = Set_GetFirstIter(atoms); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    important.push_back(ZolvEnc_expr_to_term(enc, (node_ptr)Set_GetMember(atoms, it)));
  Record r{enc, callback, user, timed};
  // data() of an empty vector need not be null, so the case without atoms passes null explicitly.
  const int n = zolv_all_sat(ZolvEnc_get_environment(enc), important.empty() ? nullptr : important.data(),
                             important.size(), forward, &r);
  // The solver answers -1 when the callback stopped it: that is not an error.
  if (r.stopped) return -2;
  return n;
}

// Terms of the Boolean encodable variables of the list at frames 0 .. m,
// variable-major.
std::vector<zolv_term> atoms_over(ZolvEnc_ptr enc, NodeList_ptr vars, int m)
{
  std::vector<zolv_term> r;
  if (vars == nullptr) return r;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  NodeList_ptr enc_vars = ZolvEnc_get_encodable_vars(enc, vars);
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(enc_vars, it);
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    // A variable with no type in the symbol table passes this filter; one with a known type passes
    // only if it is Boolean or an encoding bit.
    if (type != nullptr && !SymbType_is_boolean(type) && !BoolEnc_is_var_bit(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)), v))
      continue;  // only Boolean atoms can be enumerated
    // For variables x and y with m = 1 the order is x@0, x@1, y@0, y@1. Frames for which the
    // encoder has no term are left out.
    for (int t = 0; t <= m; ++t) {
      zolv_term term = ZolvEnc_term_from_timed_var(enc, v, t);
      if (!ZOLV_ERROR_TERM(term)) r.push_back(term);
    }
  }
  NodeList_destroy(enc_vars);
  return r;
}

struct ExprAcc {
  ZolvEnc_ptr enc;
  node_ptr result;
};

// Turns one model into a conjunction and adds it to the result. The models {x@0, !y@1} and {!x@0,
// y@1} leave (x@0 & !y@1) | (!x@0 & y@1), whatever order the solver finds them in.
int expr_model(zolv_term *model, int size, void *data)
{
  ExprAcc *a = static_cast<ExprAcc *>(data);
  ExprMgr_ptr e = exprs_of(a->enc);
  zolv_env z = ZolvEnc_get_environment(a->enc);
  node_ptr conj = ExprMgr_true(e);
  for (int i = size - 1; i >= 0; --i) {
    zolv_term lit = model[i];
    const bool neg = zolv_term_is_not(z, lit) != 0;
    // Only the bare atom maps back to a variable, so the negation is stripped here and put back
    // around the variable below.
    zolv_term atom = neg ? zolv_term_get_arg(lit, 0) : lit;
    int time = -1;
    node_ptr var = ZolvEnc_timed_var_from_term(a->enc, atom, &time);
    if (var == nullptr) continue;
    node_ptr l = neg ? ExprMgr_not(e, var) : var;
    conj = ExprMgr_and(e, conj, ZolvEnc_expr_to_timed_expr(a->enc, l, time));
  }
  a->result = ExprMgr_or(e, conj, a->result);
  return 1;
}

struct BddAcc {
  ZolvEnc_ptr enc;
  DDMgr_ptr dd;
  bdd_ptr result;
};

int bdd_model(zolv_term *model, int size, void *data)
{
  BddAcc *a = static_cast<BddAcc *>(data);
  ExprMgr_ptr e = exprs_of(a->enc);
  zolv_env z = ZolvEnc_get_environment(a->enc);
  BddEnc_ptr be = ZolvEnc_get_bdd_enc(a->enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(a->enc));
  bdd_ptr cube = bdd_true(a->dd);
  for (int i = size - 1; i >= 0; --i) {
    zolv_term lit = model[i];
    const bool neg = zolv_term_is_not(z, lit) != 0;
    zolv_term atom = neg ? zolv_term_get_arg(lit, 0) : lit;
    int time = -1;
    node_ptr var = ZolvEnc_timed_var_from_term(a->enc, atom, &time);
    if (var == nullptr) continue;
    // The BDD has no frames, only current and next variables: x@0 and !y@1 become x and !next(y).
    node_ptr x = time == 1 ? ExprMgr_next(e, var, st) : var;
    bdd_ptr b = BddEnc_expr_to_bdd(be, neg ? ExprMgr_not(e, x) : x, nullptr);
    bdd_and_accumulate(a->dd, &cube, b);
    bdd_free(a->dd, b);
  }
  // The result takes in the cube before this function drops its own reference to it.
  bdd_or_accumulate(a->dd, &a->result, cube);
  bdd_free(a->dd, cube);
  return 1;
}

}  // namespace

int Zolv_untimed_all_sat(ZolvEnc_ptr enc, Set_t atoms, ZolvAllSatCallback callback, void *user_data)
{
  return all_sat(enc, atoms, callback, user_data, false);
}

int Zolv_timed_all_sat(ZolvEnc_ptr enc, Set_t atoms, ZolvAllSatCallback callback, void *user_data)
{
  return all_sat(enc, atoms, callback, user_data, true);
}

node_ptr Zolv_get_all_models_as_expr(ZolvEnc_ptr enc, NodeList_ptr vars, int max_time)
{
  // A negative bound covers every frame the encoder has reached so far.
  if (max_time < 0) max_time = ZolvEnc_get_max_time(enc);
  std::vector<zolv_term> atoms = atoms_over(enc, vars, max_time);
  ExprAcc acc{enc, ExprMgr_false(exprs_of(enc))};
  (void)zolv_all_sat(ZolvEnc_get_environment(enc), atoms.empty() ? nullptr : atoms.data(), atoms.size(),
                     expr_model, &acc);
  return acc.result;
}

bdd_ptr Zolv_get_all_models_as_bdd(ZolvEnc_ptr enc, NodeList_ptr vars, int count)
{
  // Must come before atoms_over, so that frames up to count exist when their terms are requested.
  ZolvEnc_allocates_vars_upto_time(enc, count);
  std::vector<zolv_term> atoms = atoms_over(enc, vars, count);
  DDMgr_ptr dd = BddEnc_get_dd_manager(ZolvEnc_get_bdd_enc(enc));
  BddAcc acc{enc, dd, bdd_false(dd)};
  const int n = zolv_all_sat(ZolvEnc_get_environment(enc), atoms.empty() ? nullptr : atoms.data(), atoms.size(),
                             bdd_model, &acc);
  // bdd_model always returns 1, so -2 cannot mean a stopped enumeration here. No model was
  // delivered and the result is still false, hence the swap to true after its reference is
  // released.
  if (n == -2) {
    // Nothing to enumerate: every assignment is a model.
    bdd_free(dd, acc.result);
    acc.result = bdd_true(dd);
  }
  FILE *out = StreamMgr_get_output_stream(STREAM_MGR(TamrixEnv_get_value(tenv_of(enc), ENV_STREAM_MANAGER)));
  std::fprintf(out, "\n***********************************************************\n");
  dd_printminterm(dd, acc.result);
  std::fprintf(out, "***********************************************************\n");
  return acc.result;
}
