// Model expressions to solver terms. The walk is iterative: a job stack in
// which a job first names the operands it needs (each a job of its own),
// and, once the memo holds their terms, builds its own. The memo is keyed by
// (expression, time mode, number flag), so a shared subexpression is
// translated once per frame.
#include <cstdint>
#include <cstdlib>
#include <gmp.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/enc/ZolvEnc_private.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/WordNumber.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/enc/compileBEval.h"
#include "core/node/node.h"

namespace {

const char *const kFile = "addons/zolvane/enc/ZolvEncToTerm";

struct Req {
  node_ptr e;
  int time;
  bool num;
};

// Operands of a job: most operators have at most two, kept in place (one
// allocation per translated node otherwise).
class Reqs {
 public:
  void push_back(const Req &r)
  {
    if (d_n < kInline)
      d_in[d_n] = r;
    else
      d_more.push_back(r);
    ++d_n;
  }
  size_t size() const { return d_n; }
  const Req &operator[](size_t i) const { return i < kInline ? d_in[i] : d_more[i - kInline]; }

 private:
  static constexpr size_t kInline = 2;
  Req d_in[kInline];
  size_t d_n = 0;
  std::vector<Req> d_more;
};

struct Job {
  Req r;
  node_ptr e;  // the expression after the predicate pre-pass
  bool expanded;
  bool pass;  // the result is the term of the only operand
  Reqs kids;
};

struct Ctx {
  ZolvEnc_ptr self;
  TamrixEnv_ptr tenv;
  NodeMgr_ptr nodes;
  SymbTable_ptr st;
  TypeChecker_ptr tc;
  ErrorMgr_ptr errmgr;
  StreamMgr_ptr streams;
  MasterPrinter_ptr wff;
  zolv_env z;
};

ZolvEnc_TAG::MemoKey memo_key(const Req &r) { return {r.e, r.time, r.num}; }

SymbType_ptr type_of(Ctx &c, node_ptr e) { return TypeChecker_get_expression_type(c.tc, e, nullptr); }
bool is_word(Ctx &c, node_ptr e) { return e != nullptr && SymbType_is_word(type_of(c, e)); }
bool is_signed(Ctx &c, node_ptr e) { return e != nullptr && SymbType_is_signed_word(type_of(c, e)); }
bool is_bool(Ctx &c, node_ptr e) { return e != nullptr && SymbType_is_boolean(type_of(c, e)); }

int frame_of(int time) { return time == -2 ? 0 : time == -1 ? 1 : time; }

int resolve_int(Ctx &c, node_ptr e)
{
  node_ptr n = CompileFlatten_resolve_number(c.st, e, nullptr);
  if (n == nullptr || node_get_type(n) != NUMBER)
    ErrorMgr_internal_error(c.errmgr, "ZolvEnc: a constant number was expected");
  return node_get_int(n);
}

zolv_term bv_const(Ctx &c, unsigned long long value, size_t width)
{
  return zolv_make_bv_number(c.z, std::to_string(value).c_str(), width, 10);
}

// 2 to the k as a decimal numeral (k up to the widest word).
std::string pow2_text(size_t k)
{
  mpz_t p;
  mpz_init(p);
  mpz_ui_pow_ui(p, 2, k);
  char *digits = mpz_get_str(nullptr, 10, p);
  std::string text(digits);
  std::free(digits);
  mpz_clear(p);
  return text;
}

// The w-bit word of the integer term n: its remainder r = n - 2^w floor(n / 2^w)
// in 0 .. 2^w - 1, whose bits are taken from the top by comparisons (bit i
// set when what remains is at least 2^i). One floor, the only unbounded
// integer the search must branch on; built from arithmetic rather than from
// the solver's integer-to-word conversion, whose atoms mix the two theories.
zolv_term int_to_word(Ctx &c, zolv_term n, size_t w)
{
  zolv_env z = c.z;
  zolv_term top = zolv_make_number(z, pow2_text(w).c_str());
  zolv_term rest = zolv_make_minus(z, n, zolv_make_times(z, top, zolv_make_floor(z, zolv_make_divide(z, n, top))));
  zolv_term word{nullptr};
  for (size_t i = w; i-- > 0;) {
    zolv_term p = zolv_make_number(z, pow2_text(i).c_str());
    zolv_term set = zolv_make_leq(z, p, rest);
    zolv_term bit = zolv_make_ite(z, set, bv_const(c, 1, 1), bv_const(c, 0, 1));
    word = ZOLV_ERROR_TERM(word) ? bit : zolv_make_bv_concat(z, word, bit);
    if (i > 0) rest = zolv_make_ite(z, set, zolv_make_minus(z, rest, p), rest);
  }
  return word;
}

zolv_term number_to_term(Ctx &c, node_ptr e, bool num)
{
  if (e == nullptr) return num ? zolv_make_number(c.z, "1") : zolv_make_true(c.z);
  switch (node_get_type(e)) {
    case FALSE: return zolv_make_false(c.z);
    case TRUE: return zolv_make_true(c.z);
    case NUMBER: return zolv_make_number(c.z, std::to_string(node_get_int(e)).c_str());
    case NUMBER_REAL: {
      char *text = sprint_node(c.wff, e);
      zolv_term t = zolv_make_number(c.z, text);
      std::free(text);
      return t;
    }
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(e));
      return bv_const(c, (unsigned long long)WordNumber_get_unsigned_value(w), (size_t)WordNumber_get_width(w));
    }
    case NUMBER_FRAC: {
      char *text = sprint_node(c.wff, e);
      std::string s = text != nullptr ? text : "";
      std::free(text);
      return zolv_make_number(c.z, s.size() > 2 ? s.c_str() + 2 : s.c_str());
    }
    case NUMBER_EXP: return zolv_term_make_exp_number(c.tenv, c.z, e);
    default: break;
  }
  ErrorMgr_internal_error(c.errmgr, "ZolvEnc %s: Unexpected node type [%d]\n", "zolv_enc_number_to_term",
                          node_get_type(e));
}

bool is_predicate_kind(int k)
{
  switch (k) {
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case CAST_BOOL: return true;
    default: return false;
  }
}

// Whether the operands of a predicate can go to the solver as they are.
bool direct_operands(Ctx &c, node_ptr e)
{
  auto ok1 = [&](node_ptr x) {
    SymbType_ptr t = type_of(c, x);
    return SymbType_is_infinite_precision(t) || SymbType_is_intarray(t) || SymbType_is_wordarray(t) ||
           SymbType_is_boolean(t) || (SymbType_is_word(t) && c.self->native_words);
  };
  if (node_get_type(e) == CAST_BOOL) return ok1(car(e));
  SymbType_ptr a = type_of(c, car(e)), b = type_of(c, cdr(e));
  if (SymbType_is_infinite_precision(a) && SymbType_is_infinite_precision(b)) return true;
  if (SymbType_is_intarray(a) && SymbType_is_intarray(b)) return true;
  if (SymbType_is_wordarray(a) && SymbType_is_wordarray(b)) return true;
  if (SymbType_is_boolean(a) && SymbType_is_boolean(b)) return true;
  return SymbType_is_word(a) && SymbType_is_word(b) && c.self->native_words;
}

// Variable and frame of one side of an equality (NEXT and ATTIME read).
node_ptr side_var(node_ptr x, int time, int *frame)
{
  if (x != nullptr && node_get_type(x) == NEXT) {
    *frame = time >= 0 ? time + 1 : -1;
    return car(x);
  }
  if (x != nullptr && node_get_type(x) == ATTIME) {
    *frame = node_get_int(cdr(x));
    return car(x);
  }
  *frame = time;
  return x;
}

// The nodes a walk has met: open addressing on the pointers, no allocation
// per node (the walks below meet every node of each asserted formula).
class NodeSet {
 public:
  // Whether e was new.
  bool insert(node_ptr e)
  {
    if (2 * (d_size + 1) > d_slots.size()) grow();
    size_t i = slot(e);
    while (d_slots[i] != nullptr) {
      if (d_slots[i] == e) return false;
      i = (i + 1) & (d_slots.size() - 1);
    }
    d_slots[i] = e;
    ++d_size;
    return true;
  }

 private:
  size_t slot(node_ptr e) const
  {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(e) >> 4) * 0x9E3779B97F4A7C15ull) &
           (d_slots.size() - 1);
  }
  void grow()
  {
    std::vector<node_ptr> old(d_slots.empty() ? 64 : 2 * d_slots.size(), nullptr);
    old.swap(d_slots);
    for (node_ptr e : old) {
      if (e == nullptr) continue;
      size_t i = slot(e);
      while (d_slots[i] != nullptr) i = (i + 1) & (d_slots.size() - 1);
      d_slots[i] = e;
    }
  }
  std::vector<node_ptr> d_slots;
  size_t d_size = 0;
};

// Whether an integer-to-word cast occurs: the booleaniser does not take it,
// though its booleanisability test lets it through.
bool holds_int_to_word(node_ptr expr)
{
  std::vector<node_ptr> todo{expr};
  NodeSet seen;
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr || node_is_leaf(e) || node_get_type(e) == ATOM || !seen.insert(e)) continue;
    const int k = node_get_type(e);
    if (k == CAST_TO_UNSIGNED_WORD) return true;
    todo.push_back(car(e));
    if (k != BIT && k != CONTEXT) todo.push_back(cdr(e));
  }
  return false;
}

bool is_set(node_ptr v) { return v != nullptr && (node_get_type(v) == UNION || node_get_type(v) == TWODOTS); }
bool is_case(node_ptr v)
{
  return v != nullptr && (node_get_type(v) == CASE || node_get_type(v) == IFTHENELSE) && car(v) != nullptr &&
         node_get_type(car(v)) == COLON;
}

// Whether a value holds a set, directly or as a value of its case branches.
bool holds_set(node_ptr v)
{
  std::vector<node_ptr> todo{v};
  while (!todo.empty()) {
    node_ptr x = todo.back();
    todo.pop_back();
    if (is_set(x)) return true;
    if (is_case(x)) {
      todo.push_back(cdr(car(x)));
      todo.push_back(cdr(x));
    }
  }
  return false;
}

// x in v, the case branches of v distributed: case c : x in a; ... esac.
// Built bottom-up with explicit stacks (case chains are model-sized).
node_ptr membership(Ctx &c, node_ptr x, node_ptr v)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(c.tenv, ENV_EXPR_MANAGER));
  struct Item {
    node_ptr v;
    bool expanded;
  };
  std::vector<Item> todo{{v, false}};
  std::vector<node_ptr> done;
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    if (is_case(it.v)) {
      if (!it.expanded) {
        todo.push_back({it.v, true});
        todo.push_back({cdr(car(it.v)), false});
        todo.push_back({cdr(it.v), false});
        continue;
      }
      node_ptr then_part = done.back();
      done.pop_back();
      node_ptr else_part = done.back();
      done.pop_back();
      done.push_back(ExprMgr_ite(exprs, car(car(it.v)), then_part, else_part, c.st));
    } else if (is_set(it.v)) {
      done.push_back(NodeMgr_find_node(c.nodes, SETIN, x, it.v));
    } else if (it.v != nullptr && node_get_type(it.v) == FAILURE) {
      // The failure branch of a case (an index out of range) stays the
      // case's last branch, where the translation drops it.
      done.push_back(it.v);
    } else {
      done.push_back(ExprMgr_equal(exprs, x, it.v, c.st));
    }
  }
  return done.back();
}

// The predicate pre-pass: booleanise finite-domain predicates, or rewrite a
// timed equality of one variable bit by bit.
node_ptr prepass(Ctx &c, node_ptr e, int time)
{
  ZolvEnc_ptr self = c.self;
  // A nondeterministic assignment (x := {a, b}, also in case branches) is
  // a set membership.
  if ((node_get_type(e) == EQDEF || node_get_type(e) == EQUAL) && holds_set(cdr(e))) {
    node_ptr l = car(e);
    if (l != nullptr && node_get_type(l) == SMALLINIT) l = car(l);  // init(x) is x at the frame
    e = membership(c, l, cdr(e));
    if (!is_predicate_kind(node_get_type(e))) return e;
  }
  const int k = node_get_type(e);
  // Words are booleanised whenever they are not native, whatever else the
  // table holds: their variables have no terms of their own then.
  // A set membership has no direct translation: booleanised whenever its
  // operands are finite.
  if (self->enum_vars_table != c.st || self->enum_vars_stamp != SymbTable_get_stamp(c.st)) {
    self->enum_vars = SymbTable_contains_enum_variables(c.st);
    self->enum_vars_table = c.st;
    self->enum_vars_stamp = SymbTable_get_stamp(c.st);
  }
  const bool finite_table = self->enum_vars || SymbTable_get_constants_num(c.st) > 0 ||
                            !self->native_words || k == SETIN;
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(c.tenv, ENV_EXPR_MANAGER));
  if (finite_table && !holds_int_to_word(e) &&
      Compile_is_expr_booleanizable(c.st, e, self->native_words, self->booleanizable_memo)) {
    if (k == EQDEF || k == EQUAL || k == NOTEQUAL) {
      node_ptr l = car(e);
      if (l != nullptr && node_get_type(l) == SMALLINIT) l = car(l);
      int fl = 0, fr = 0;
      node_ptr vl = side_var(l, time, &fl), vr = side_var(cdr(e), time, &fr);
      if (vl != nullptr && vl == vr && fl >= 0 && fr >= 0) {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, vl, nullptr);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (ResolveSymbol_is_var(rs)) {
          NodeList_ptr bits;
          if (BoolEnc_is_var_scalar(self->bool_enc, name)) {
            bits = BoolEnc_get_var_bits(self->bool_enc, name);
          } else {
            bits = NodeList_create();
            NodeList_append(bits, name);
          }
          node_ptr acc = k == NOTEQUAL ? ExprMgr_false(exprs) : ExprMgr_true(exprs);
          for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
            node_ptr b = NodeList_get_elem_at(bits, it);
            node_ptr b1 = ZolvEnc_expr_to_timed_expr(self, b, fl), b2 = ZolvEnc_expr_to_timed_expr(self, b, fr);
            if (k == NOTEQUAL)
              acc = NodeMgr_find_node(c.nodes, OR, acc, NodeMgr_find_node(c.nodes, XOR, b1, b2));
            else
              acc = NodeMgr_find_node(c.nodes, AND, acc, NodeMgr_find_node(c.nodes, IFF, b1, b2));
          }
          NodeList_destroy(bits);
          if (zolv_enc_verbose(self, 5)) {
            Logger_log(LOGGER(TamrixEnv_get_value(c.tenv, ENV_LOGGER)), "ZolvEnc: word rewriting at time %d of %s\n",
                       time, zolv_enc_print(self, e).c_str());
            StreamMgr_print_error(c.streams, "%s\n", zolv_enc_print(self, acc).c_str());
          }
          return acc;
        }
      }
    }
    // Explicit times inside a predicate are not understood by the
    // booleaniser; such a predicate goes on to the direct translation.
    if (!ExprMgr_is_timed(exprs, e, nullptr)) {
      SymbLayer_ptr layer = zolv_enc_get_det_layer(self);
      const uint32_t before = SymbLayer_get_vars_num(layer);
      node_ptr b = Compile_expr2bexpr(self->bdd_enc, layer, e);
      if (SymbLayer_get_vars_num(layer) > before) {
        SymbLayerIterator iter;
        SymbLayer_gen_iter(layer, &iter, STT_VAR);
        NodeList_ptr vars = SymbLayer_iter_to_list(layer, iter);
        for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
          node_ptr v = NodeList_get_elem_at(vars, it);
          for (int t = 0; t <= self->max_time; ++t) zolv_enc_declare_var_at_time(self, v, t);
          zolv_enc_add_encodable(self, v);
        }
        NodeList_destroy(vars);
      }
      return b;
    }
  }
  if (k == SETIN) {
    // Not booleanisable (words or infinite operands): the disjunction of
    // the equalities with the members of the set (a range as two bounds).
    node_ptr acc = ExprMgr_false(exprs);
    std::vector<node_ptr> todo{cdr(e)};
    while (!todo.empty()) {
      node_ptr m = todo.back();
      todo.pop_back();
      if (m != nullptr && node_get_type(m) == UNION) {
        todo.push_back(cdr(m));
        todo.push_back(car(m));
      } else if (m != nullptr && node_get_type(m) == TWODOTS) {
        acc = ExprMgr_or(exprs, acc,
                         ExprMgr_and(exprs, ExprMgr_ge(exprs, car(e), car(m), c.st),
                                     ExprMgr_le(exprs, car(e), cdr(m), c.st)));
      } else {
        acc = ExprMgr_or(exprs, acc, ExprMgr_equal(exprs, car(e), m, c.st));
      }
    }
    return acc;
  }
  if (direct_operands(c, e)) return e;
  if (self->normaliser == nullptr) self->normaliser = PredicateNormaliser_create_for_terms(c.st);
  node_ptr n = PredicateNormaliser_normalise_expr(self->normaliser, e);
  if (SymbTable_get_functions_num(c.st) > 0) n = zolv_enc_normalize_uninterpreted_functions(self, n);
  return n;
}

[[noreturn]] void unsupported(Ctx &c, const char *msg) { ErrorMgr_internal_error(c.errmgr, "%s", msg); }

// The term of an identifier, or a delegation to the expression it stands
// for (set in job.kids with job.pass).
bool symbol_to_term(Ctx &c, Job &job, zolv_term *out)
{
  ZolvEnc_ptr self = c.self;
  node_ptr e = job.e;
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, e, nullptr);
  if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.tenv);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_define(rs)) {
    job.pass = true;
    job.kids.push_back({SymbTable_get_define_flatten_body(c.st, name), job.r.time, job.r.num});
    return false;
  }
  if (ResolveSymbol_is_var(rs)) {
    SymbType_ptr type = SymbTable_get_var_type(c.st, name);
    if (SymbType_is_pure_int_enum(type)) {
      job.pass = true;
      job.kids.push_back({BoolEnc_get_var_encoding(self->bool_enc, name), job.r.time, job.r.num});
      return false;
    }
    const int frame = frame_of(job.r.time);
    ZolvEnc_allocates_vars_upto_time(self, frame);
    zolv_term t = ZolvEnc_term_from_timed_var(self, name, frame);
    if (ZOLV_ERROR_TERM(t) && SymbType_is_word(type) && !self->native_words) {
      // A word without native support: the concatenation of its bits.
      node_ptr enc = BoolEnc_get_var_encoding(self->bool_enc, name);
      for (node_ptr l = car(enc); l != nullptr; l = cdr(l)) job.kids.push_back({car(l), job.r.time, false});
      job.e = NodeMgr_find_node(c.nodes, UNSIGNED_WORD, nullptr, nullptr);
      return false;
    }
    if (ZOLV_ERROR_TERM(t)) {
      StreamMgr_nprint_error(c.streams, c.wff, "%s:%d:%s unexpected symbol (%N).\n", kFile, __LINE__,
                             "zolv_enc_symbol_to_term", name);
      unsupported(c, "Aborting.");
    }
    *out = t;
    return true;
  }
  StreamMgr_nprint_error(c.streams, c.wff, "Error: '%N", e);
  unsupported(c, "' Unknown leaf");
}

bool is_constant(Ctx &c, node_ptr e)
{
  Set_t deps = Formula_GetDependencies(c.st, e, nullptr);
  const bool constant = Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return constant;
}

bool is_integer_pair(Ctx &c, node_ptr e)
{
  return SymbType_is_integer(type_of(c, car(e))) && SymbType_is_integer(type_of(c, cdr(e)));
}

void refuse_zero_divisor(Ctx &c, node_ptr e, zolv_term b)
{
  char *text = zolv_term_is_number(c.z, b) ? zolv_term_repr(b) : nullptr;
  const bool zero = text != nullptr && std::string(text) == "0";
  zolv_free(text);
  if (zero) ErrorMgr_error_div_by_zero(c.errmgr, e);
}

// Integer quotient of a by the constant b, as the framework's leaf
// operations compute it: truncated toward zero; under the old semantics
// (use_ansi_c_div_op off) lowered by one where the remainder a - b q is
// negative.
zolv_term integer_quotient(Ctx &c, node_ptr e, zolv_term a, zolv_term b)
{
  zolv_env z = c.z;
  refuse_zero_divisor(c, e, b);
  zolv_term m1 = zolv_make_number(z, "-1");
  zolv_term zero = zolv_make_number(z, "0");
  zolv_term real_q = zolv_make_divide(z, a, b);
  zolv_term q = zolv_make_ite(z, zolv_make_leq(z, zero, real_q), zolv_make_floor(z, real_q),
                              zolv_make_times(z, m1, zolv_make_floor(z, zolv_make_times(z, m1, real_q))));
  if (opt_use_ansi_c_div_op(OPTS_HANDLER(TamrixEnv_get_value(c.tenv, ENV_OPTS_HANDLER)))) return q;
  zolv_term r = zolv_make_minus(z, a, zolv_make_times(z, b, q));
  return zolv_make_ite(z, zolv_make_lt(z, r, zero), zolv_make_plus(z, q, m1), q);
}

// The word x when e is the framework's sum of x's low bits: (x[0:0] op
// 0ud1_1 ? 1 : 0) + ... + (x[b-1:b-1] op 0ud1_1 ? 2^(b-1) : 0), nested to
// the left, op = when negated, != otherwise; *bits receives b.
node_ptr bit_sum_word(node_ptr e, bool negated, int *bits)
{
  auto is_number = [](node_ptr n, int v) { return n != nullptr && node_get_type(n) == NUMBER && node_get_int(n) == v; };
  // The word of the term for bit i, or null.
  auto bit_word = [&](node_ptr t, int i) -> node_ptr {
    if (t == nullptr || (node_get_type(t) != CASE && node_get_type(t) != IFTHENELSE) || !is_number(cdr(t), 0))
      return nullptr;
    node_ptr arm = car(t);
    if (arm == nullptr || node_get_type(arm) != COLON || !is_number(cdr(arm), 1 << i)) return nullptr;
    node_ptr test = car(arm);
    if (test == nullptr || node_get_type(test) != (negated ? NOTEQUAL : EQUAL)) return nullptr;
    node_ptr one = cdr(test), sel = car(test);
    if (one == nullptr || node_get_type(one) != NUMBER_UNSIGNED_WORD) return nullptr;
    WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(one));
    if (WordNumber_get_width(w) != 1 || WordNumber_get_unsigned_value(w) != 1) return nullptr;
    if (sel == nullptr || node_get_type(sel) != BIT_SELECTION) return nullptr;
    node_ptr range = cdr(sel);
    if (range == nullptr || node_get_type(range) != COLON || !is_number(car(range), i) || !is_number(cdr(range), i))
      return nullptr;
    return car(sel);
  };
  std::vector<node_ptr> terms;
  node_ptr s = e;
  for (; s != nullptr && node_get_type(s) == PLUS && terms.size() < 32; s = car(s)) terms.push_back(cdr(s));
  terms.push_back(s);
  const int n = static_cast<int>(terms.size());
  if (n > 31) return nullptr;
  node_ptr x = bit_word(terms.back(), 0);
  if (x == nullptr) return nullptr;
  for (int i = 1; i < n; ++i)
    if (bit_word(terms[n - 1 - i], i) != x) return nullptr;
  *bits = n;
  return x;
}

// The word x when e is the framework's reading of toint(x) for an unsigned
// word x of width n > 1, the sum of all its bits. Given to the solver as its
// own cast, the integer side can relate the casts of x and of x + 1 by the
// word's carry instead of one bit pattern at a time.
node_ptr unsigned_bit_sum(Ctx &c, node_ptr e)
{
  // Without native words the bits stay Boolean variables, with no word to
  // cast.
  if (!c.self->native_words) return nullptr;
  int n = 0;
  node_ptr x = bit_sum_word(e, false, &n);
  if (x == nullptr || n < 2 || !is_word(c, x) || is_signed(c, x) || SymbType_get_word_width(type_of(c, x)) != n)
    return nullptr;
  return x;
}

// The signed word x when p and m are the two values of the framework's
// reading of toint(x) for a signed word x of width n > 1, x[n-1:n-1] =
// 0ud1_0 ? p : m: p the sum of the low n - 1 bits and m = -q - 1, q that of
// their complements.
node_ptr signed_cast_arms(Ctx &c, node_ptr p, node_ptr m)
{
  if (p == nullptr || m == nullptr || node_get_type(m) != MINUS) return nullptr;
  node_ptr neg = car(m), one = cdr(m);
  if (neg == nullptr || node_get_type(neg) != UMINUS || one == nullptr || node_get_type(one) != NUMBER ||
      node_get_int(one) != 1)
    return nullptr;
  int bits = 0, nbits = 0;
  node_ptr x = bit_sum_word(p, false, &bits);
  if (x == nullptr || bit_sum_word(car(neg), true, &nbits) != x || nbits != bits) return nullptr;
  if (!is_word(c, x) || !is_signed(c, x) || SymbType_get_word_width(type_of(c, x)) != bits + 1) return nullptr;
  return x;
}

// The word x when t is the test x[n-1:n-1] = 0ud1_0 of a word of width n.
node_ptr sign_clear_word(node_ptr t, int *width)
{
  if (t == nullptr || node_get_type(t) != EQUAL) return nullptr;
  node_ptr zero = cdr(t), sel = car(t);
  if (zero == nullptr || node_get_type(zero) != NUMBER_UNSIGNED_WORD) return nullptr;
  WordNumber_ptr z = reinterpret_cast<WordNumber_ptr>(car(zero));
  if (WordNumber_get_width(z) != 1 || WordNumber_get_unsigned_value(z) != 0) return nullptr;
  if (sel == nullptr || node_get_type(sel) != BIT_SELECTION) return nullptr;
  node_ptr range = cdr(sel);
  if (range == nullptr || node_get_type(range) != COLON || car(range) == nullptr || cdr(range) == nullptr ||
      node_get_type(car(range)) != NUMBER || node_get_type(cdr(range)) != NUMBER ||
      node_get_int(car(range)) != node_get_int(cdr(range)))
    return nullptr;
  *width = node_get_int(car(range)) + 1;
  return car(sel);
}

// a with toint(x) for every pair of places where a holds the value of the
// cast of x under a clear sign bit and b its value under a set one, a and b
// being otherwise the same; null when they differ elsewhere. Walked with an
// explicit stack (the arms are as deep as the model's expression), each
// pair of subterms once (the arms share subterms).
node_ptr lift_signed_cast(Ctx &c, node_ptr x, node_ptr a0, node_ptr b0, bool *found)
{
  auto binary = [](int k) {
    switch (k) {
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case PLUS: case MINUS: case TIMES:
      case UMINUS: case AND: case OR: case NOT: case IMPLIES: case IFF: return true;
      default: return false;
    }
  };
  // The pair's result when it needs no children; false when it does.
  auto leaf = [&](node_ptr a, node_ptr b, node_ptr *r) {
    if (a == b) return *r = a, true;
    if (a == nullptr || b == nullptr) return *r = nullptr, true;
    if (signed_cast_arms(c, a, b) == x) {
      *found = true;
      return *r = NodeMgr_find_node(c.nodes, CAST_TOINT, x, nullptr), true;
    }
    const int k = node_get_type(a);
    if (k != node_get_type(b)) return *r = nullptr, true;
    if (k == NUMBER) return *r = node_get_int(a) == node_get_int(b) ? a : nullptr, true;
    if (!binary(k)) return *r = nullptr, true;
    return false;
  };
  std::unordered_map<node_ptr, std::unordered_map<node_ptr, node_ptr>> memo;
  auto known = [&](node_ptr a, node_ptr b, node_ptr *r) {
    node_ptr v = nullptr;
    if (leaf(a, b, &v)) return *r = v, true;
    auto row = memo.find(a);
    if (row == memo.end()) return false;
    auto it = row->second.find(b);
    if (it == row->second.end()) return false;
    return *r = it->second, true;
  };
  struct Job {
    node_ptr a, b;
    bool expanded;
  };
  node_ptr result = nullptr;
  if (known(a0, b0, &result)) return result;
  std::vector<Job> stack{{a0, b0, false}};
  while (!stack.empty()) {
    Job job = stack.back();
    node_ptr l = nullptr, r = nullptr;
    const bool lk = known(car(job.a), car(job.b), &l), rk = known(cdr(job.a), cdr(job.b), &r);
    if (!job.expanded) {
      stack.back().expanded = true;
      if (!lk) stack.push_back({car(job.a), car(job.b), false});
      if (!rk) stack.push_back({cdr(job.a), cdr(job.b), false});
      if (!lk || !rk) continue;
    }
    stack.pop_back();
    node_ptr v = nullptr;
    if ((l != nullptr || car(job.a) == nullptr) && (r != nullptr || cdr(job.a) == nullptr))
      v = NodeMgr_find_node(c.nodes, node_get_type(job.a), l, r);
    memo[job.a][job.b] = v;
  }
  known(a0, b0, &result);
  return result;
}

// The expression e with the framework's reading of toint(x) for a signed
// word x folded back into the cast, for the same reason as the unsigned
// one: e is x[n-1:n-1] = 0ud1_0 ? A : B, with B the expression A where A
// has the cast's value under a clear sign bit (the framework distributes an
// operation over the two values of the cast). Null when e is not such.
node_ptr signed_bit_sum(Ctx &c, node_ptr e)
{
  if (!c.self->native_words) return nullptr;
  if (e == nullptr || (node_get_type(e) != CASE && node_get_type(e) != IFTHENELSE)) return nullptr;
  node_ptr arm = car(e);
  if (arm == nullptr || node_get_type(arm) != COLON) return nullptr;
  int width = 0;
  node_ptr x = sign_clear_word(car(arm), &width);
  if (x == nullptr || !is_word(c, x) || !is_signed(c, x) || SymbType_get_word_width(type_of(c, x)) != width)
    return nullptr;
  bool found = false;
  node_ptr r = lift_signed_cast(c, x, cdr(arm), cdr(e), &found);
  return found ? r : nullptr;
}

// First visit of a job: a term at once, or the operands it needs.
bool expand(Ctx &c, Job &job, zolv_term *out)
{
  ZolvEnc_ptr self = c.self;
  const int time = job.r.time;
  const bool num = job.r.num;
  node_ptr e = job.e;
  if (e == nullptr) {
    *out = number_to_term(c, nullptr, num);
    return true;
  }
  if (is_predicate_kind(node_get_type(e))) e = job.e = prepass(c, e, time);
  auto pass = [&](node_ptr x, int t, bool n) {
    job.pass = true;
    job.kids.push_back({x, t, n});
    return false;
  };
  auto kid = [&](node_ptr x, bool n) { job.kids.push_back({x, time, n}); };
  const int k = node_get_type(e);
  switch (k) {
    case ATTIME: {
      int frame = node_get_int(cdr(e)) + (time == -1 ? 1 : 0);
      ZolvEnc_allocates_vars_upto_time(self, frame);
      return pass(car(e), frame, num);
    }
    case FAILURE: unsupported(c, "ZolvEnc: failure node in the expression");
    case CONTEXT: return pass(cdr(e), time, num);
    case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG: case S: case U:
    case T: case V: case EBF: case EBG: case ABF: case ABG: case X: case G: case F: case Y: case Z: case H: case O:
      unsupported(c, "Temporal ops not supported by zolvane");
    case MINU: case MAXU: unsupported(c, "Min/Max operation not supported by zolvane");
    case UNION: unsupported(c, "Sets operation not supported by zolvane");
    case SMALLINIT: unsupported(c, "Unexpect init()");
    case LROTATE: case RROTATE: unsupported(c, "Rotation word operations not yet supported by zolvane");
    case ARRAY: case ATOM: case DOT: case BIT: case WORDARRAY: case INTARRAY: return symbol_to_term(c, job, out);
    case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP:
      *out = number_to_term(c, e, num);
      return true;
    case UWCONST: case SWCONST: case WSIZEOF: return pass(Compile_FlattenSexp(c.st, e, nullptr), time, num);
    case CAST_BOOL: case CAST_TOINT: {
      node_ptr f = Compile_FlattenSexp(c.st, e, nullptr);
      if (f != e) return pass(f, time, num);
      kid(car(e), false);
      return false;
    }
    case NEXT:
      if (time == -1) unsupported(c, "Shifting twice next");
      if (time == -2) return pass(car(e), -1, num);
      ZolvEnc_allocates_vars_upto_time(self, time + 1);
      return pass(car(e), time + 1, num);
    case EQDEF: {
      node_ptr l = car(e);
      if (l != nullptr && node_get_type(l) == SMALLINIT) l = car(l);
      job.e = NodeMgr_find_node(c.nodes, EQUAL, l, cdr(e));
      const bool b = is_bool(c, l);
      kid(l, !b);
      kid(cdr(e), !b);
      return false;
    }
    case EQUAL: case NOTEQUAL: {
      const bool b = is_bool(c, car(e));
      kid(car(e), !b);
      kid(cdr(e), !b);
      return false;
    }
    case LT: case GT: case LE: case GE: {
      const bool w = is_word(c, car(e));
      kid(car(e), !w);
      kid(cdr(e), !w);
      return false;
    }
    case PLUS: case MINUS: case TIMES: {
      if (k == PLUS) {
        if (node_ptr x = unsigned_bit_sum(c, e)) {
          job.e = NodeMgr_find_node(c.nodes, CAST_TOINT, x, nullptr);
          kid(x, false);
          return false;
        }
      }
      const bool w = is_word(c, car(e));
      kid(car(e), w ? num : true);
      kid(cdr(e), w ? num : true);
      return false;
    }
    case UMINUS: kid(car(e), is_word(c, car(e)) ? num : true); return false;
    case CONS: case AND: case OR: case XOR: case IFF: case XNOR: case IMPLIES: {
      const bool w = is_word(c, car(e));
      kid(car(e), w ? num : false);
      kid(cdr(e), w ? num : false);
      return false;
    }
    case NOT: kid(car(e), is_word(c, car(e)) ? num : false); return false;
    case CASE: case IFTHENELSE: {
      if (node_ptr r = signed_bit_sum(c, e)) {
        if (node_get_type(r) != CAST_TOINT) return pass(r, time, num);
        job.e = r;
        kid(car(r), false);
        return false;
      }
      node_ptr cond = car(car(e)), then = cdr(car(e)), rest = cdr(e);
      if (rest != nullptr && node_get_type(rest) == FAILURE) {
        if (cond == nullptr || node_get_type(cond) != TRUE)
          StreamMgr_print_error(c.streams, "at line %d CASE has no explicit default condition\n",
                                node_get_lineno(rest));
        return pass(then, time, num);
      }
      kid(cond, false);
      kid(then, num);
      kid(rest, num);
      return false;
    }
    case MOD:
      if (!is_word(c, car(e))) {
        StreamMgr_print_error(c.streams, "The \"mod\" operator is only supported among words within the SMT engine\n");
        ErrorMgr_error_mod_by_nonword(c.errmgr, e);
      }
      kid(car(e), num);
      kid(cdr(e), num);
      return false;
    case DIVIDE:
      if (!is_word(c, car(e)) && !is_constant(c, cdr(e))) ErrorMgr_error_div_by_nonconst(c.errmgr, e);
      kid(car(e), true);
      kid(cdr(e), true);
      return false;
    case LSHIFT: case RSHIFT: case CONCATENATION:
      kid(car(e), k == CONCATENATION ? false : num);
      kid(cdr(e), k == CONCATENATION ? false : true);
      return false;
    case BIT_SELECTION: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND: case WRESIZE:
    case FLOOR: case CAST_TO_UNSIGNED_WORD:
      kid(car(e), k == CAST_WORD1 ? false : num);
      return false;
    case WAREAD: kid(car(e), true); kid(cdr(e), true); return false;
    case WAWRITE: kid(car(e), num); kid(car(cdr(e)), true); kid(cdr(cdr(e)), true); return false;
    case CONSTARRAY: kid(cdr(e), true); return false;
    case NFUNCTION:
      for (node_ptr a = cdr(e); a != nullptr; a = cdr(a)) kid(car(a), !is_bool(c, car(a)));
      return false;
    default: break;
  }
  ErrorMgr_internal_error(c.errmgr, "ZolvEnc %s: Unexpected node type [%d]\n", "zolv_enc_expr_to_term_recur", k);
}

size_t bv_width(Ctx &c, zolv_term t)
{
  size_t w = 0;
  if (!zolv_is_bv_type(c.z, zolv_term_get_type(t), &w)) return 0;
  return w;
}

zolv_term shift_term(Ctx &c, int k, bool sgn, zolv_term a, zolv_term amount)
{
  if (k == LSHIFT) return zolv_make_bv_lsl(c.z, a, amount);
  return sgn ? zolv_make_bv_asr(c.z, a, amount) : zolv_make_bv_lsr(c.z, a, amount);
}

// The shift amount as a word of the shifted word's width w; amounts of w
// and more shift everything out (or fill with the sign).
zolv_term shift(Ctx &c, node_ptr e, zolv_term a, zolv_term amount)
{
  const int k = node_get_type(e);
  const bool sgn = is_signed(c, car(e));
  const size_t w = bv_width(c, a);
  zolv_term full = shift_term(c, k, sgn, a, bv_const(c, w, w));
  if (is_word(c, cdr(e))) {
    const size_t wa = bv_width(c, amount);
    if (wa < w) return shift_term(c, k, sgn, a, zolv_make_bv_zext(c.z, w - wa, amount));
    if (wa == w) return shift_term(c, k, sgn, a, amount);
    // A wider amount: its value decides, not its width.
    zolv_term high = zolv_make_bv_extract(c.z, wa - 1, w, amount);
    zolv_term small = zolv_make_equal(c.z, high, bv_const(c, 0, wa - w));
    zolv_term low = zolv_make_bv_extract(c.z, w - 1, 0, amount);
    return zolv_make_ite(c.z, small, shift_term(c, k, sgn, a, low), full);
  }
  // An integer amount: one choice per amount below the width, since the
  // solver has no circuit for the word of an integer term; any other
  // amount shifts everything out.
  zolv_term r = full;
  for (size_t s = w; s-- > 0;) {
    zolv_term is_s = zolv_make_equal(c.z, amount, zolv_make_number(c.z, std::to_string(s).c_str()));
    r = zolv_make_ite(c.z, is_s, shift_term(c, k, sgn, a, bv_const(c, s, w)), r);
  }
  return r;
}

zolv_term combine(Ctx &c, Job &job, const std::vector<zolv_term> &t)
{
  ZolvEnc_ptr self = c.self;
  zolv_env z = c.z;
  node_ptr e = job.e;
  const int k = node_get_type(e);
  const zolv_term a = t.empty() ? zolv_term{nullptr} : t[0];
  const zolv_term b = t.size() > 1 ? t[1] : zolv_term{nullptr};
  switch (k) {
    case UNSIGNED_WORD: {
      // Bits of a non-native word, most significant first.
      zolv_term r{nullptr};
      for (zolv_term bit : t) {
        zolv_term x = zolv_make_ite(z, bit, bv_const(c, 1, 1), bv_const(c, 0, 1));
        r = ZOLV_ERROR_TERM(r) ? x : zolv_make_bv_concat(z, r, x);
      }
      return r;
    }
    case CONS: case AND: return is_word(c, car(e)) ? zolv_make_bv_and(z, a, b) : zolv_make_and(z, a, b);
    case OR: return is_word(c, car(e)) ? zolv_make_bv_or(z, a, b) : zolv_make_or(z, a, b);
    case XOR: return is_word(c, car(e)) ? zolv_make_bv_xor(z, a, b) : zolv_make_xor(z, a, b);
    case IFF: case XNOR:
      return is_word(c, car(e)) ? zolv_make_bv_not(z, zolv_make_bv_xor(z, a, b)) : zolv_make_iff(z, a, b);
    case IMPLIES:
      return is_word(c, car(e)) ? zolv_make_bv_or(z, zolv_make_bv_not(z, a), b) : zolv_make_implies(z, a, b);
    case NOT: return is_word(c, car(e)) ? zolv_make_bv_not(z, a) : zolv_make_not(z, a);
    case EQUAL: return is_bool(c, car(e)) ? zolv_make_iff(z, a, b) : zolv_make_equal(z, a, b);
    case NOTEQUAL: return is_bool(c, car(e)) ? zolv_make_xor(z, a, b) : zolv_make_not(z, zolv_make_equal(z, a, b));
    case LT: case GT: case LE: case GE: {
      if (!is_word(c, car(e))) {
        if (k == LT) return zolv_make_lt(z, a, b);
        if (k == GT) return zolv_make_gt(z, a, b);
        if (k == LE) return zolv_make_leq(z, a, b);
        return zolv_make_geq(z, a, b);
      }
      if (is_signed(c, car(e))) {
        if (k == LT) return zolv_make_bv_slt(z, a, b);
        if (k == GT) return zolv_make_bv_sgt(z, a, b);
        if (k == LE) return zolv_make_bv_sleq(z, a, b);
        return zolv_make_bv_sgeq(z, a, b);
      }
      if (k == LT) return zolv_make_bv_ult(z, a, b);
      if (k == GT) return zolv_make_bv_ugt(z, a, b);
      if (k == LE) return zolv_make_bv_uleq(z, a, b);
      return zolv_make_bv_ugeq(z, a, b);
    }
    case MOD: return is_signed(c, car(e)) ? zolv_make_bv_srem(z, a, b) : zolv_make_bv_urem(z, a, b);
    case PLUS: return is_word(c, car(e)) ? zolv_make_bv_plus(z, a, b) : zolv_make_plus(z, a, b);
    case MINUS: return is_word(c, car(e)) ? zolv_make_bv_minus(z, a, b) : zolv_make_minus(z, a, b);
    case TIMES: return is_word(c, car(e)) ? zolv_make_bv_times(z, a, b) : zolv_make_times(z, a, b);
    case UMINUS: return is_word(c, car(e)) ? zolv_make_bv_neg(z, a) : zolv_make_negate(z, a);
    case DIVIDE: {
      if (is_word(c, car(e))) return is_signed(c, car(e)) ? zolv_make_bv_sdiv(z, a, b) : zolv_make_bv_udiv(z, a, b);
      if (is_integer_pair(c, e)) return integer_quotient(c, e, a, b);
      refuse_zero_divisor(c, e, b);
      return zolv_make_divide(z, a, b);
    }
    case CASE: case IFTHENELSE: return zolv_make_ite(z, t[0], t[1], t[2]);
    case LSHIFT: case RSHIFT: return shift(c, e, a, b);
    case CONCATENATION: return zolv_make_bv_concat(z, a, b);
    case BIT_SELECTION:
      return zolv_make_bv_extract(z, (size_t)resolve_int(c, car(cdr(e))), (size_t)resolve_int(c, cdr(cdr(e))), a);
    case CAST_WORD1: return zolv_make_ite(z, a, bv_const(c, 1, 1), bv_const(c, 0, 1));
    case CAST_SIGNED: case CAST_UNSIGNED: return a;
    case CAST_BOOL:
      // bool(w) of a word[1] that flattening left alone.
      return is_word(c, car(e)) ? zolv_make_equal(z, a, bv_const(c, 1, 1)) : a;
    case CAST_TOINT:
      if (is_word(c, car(e))) {
        // A signed word is its unsigned value less 2^w when the sign bit is
        // set: written without the signed conversion, which SMT-LIB 2.6
        // solvers lack.
        zolv_term u = zolv_make_int_from_ubv(z, a);
        if (!is_signed(c, car(e))) return u;
        const size_t w = bv_width(c, a);
        zolv_term sign = zolv_make_equal(z, zolv_make_bv_extract(z, w - 1, w - 1, a), bv_const(c, 1, 1));
        const std::string two_w = "-" + pow2_text(w);
        return zolv_make_ite(z, sign, zolv_make_plus(z, u, zolv_make_number(z, two_w.c_str())), u);
      }
      if (is_bool(c, car(e))) return zolv_make_ite(z, a, zolv_make_number(z, "1"), zolv_make_number(z, "0"));
      return a;
    case EXTEND: {
      const size_t n = (size_t)resolve_int(c, cdr(e));
      return is_signed(c, car(e)) ? zolv_make_bv_sext(z, n, a) : zolv_make_bv_zext(z, n, a);
    }
    case WRESIZE: {
      const size_t n = (size_t)resolve_int(c, cdr(e));
      const size_t w = bv_width(c, a);
      const bool sgn = is_signed(c, car(e));
      if (n == w) return a;
      if (n < w) {
        if (!sgn) return zolv_make_bv_extract(z, n - 1, 0, a);
        zolv_term sign = zolv_make_bv_extract(z, w - 1, w - 1, a);
        return n == 1 ? sign : zolv_make_bv_concat(z, sign, zolv_make_bv_extract(z, n - 2, 0, a));
      }
      return sgn ? zolv_make_bv_sext(z, n - w, a) : zolv_make_bv_zext(z, n - w, a);
    }
    case FLOOR: return SymbType_is_integer(type_of(c, car(e))) ? a : zolv_make_floor(z, a);
    case CAST_TO_UNSIGNED_WORD: return int_to_word(c, a, (size_t)resolve_int(c, cdr(e)));
    case WAREAD: return zolv_make_array_read(z, a, b);
    case WAWRITE: return zolv_make_array_write(z, a, b, t[2]);
    case CONSTARRAY: {
      node_ptr ty = car(e);
      zolv_type type;
      if (ty != nullptr && node_get_type(ty) == TYPEOF) {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, car(ty), nullptr);
        if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.tenv);
        type = zolv_enc_type_to_zolv(self, SymbTable_get_var_type(c.st, ResolveSymbol_get_resolved_name(rs)));
      } else {
        type = zolv_enc_type_node_to_zolv(self, ty);
      }
      return zolv_make_array_const(z, type, a);
    }
    case NFUNCTION: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, car(e), nullptr);
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.tenv);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      SymbType_ptr ft = SymbTable_get_function_type(c.st, name);
      NFunction_ptr fn = ft != nullptr ? SymbType_get_nfunction_type(ft) : nullptr;
      if (fn != nullptr && !NFunction_is_uninterpreted(fn))
        ErrorMgr_rpterr(c.errmgr, "Interpreted functions not supported yet\n");
      auto found = self->functions.find(name);
      if (fn == nullptr || found == self->functions.end())
        ErrorMgr_internal_error(c.errmgr, "ZolvEnc: the function %s is not declared to the encoder",
                                zolv_enc_print(self, name).c_str());
      const bool word_ret = SymbType_is_word(NFunction_get_return_type(fn));
      std::vector<zolv_term> args;
      size_t i = 0;
      for (node_ptr l = cdr(e); l != nullptr; l = cdr(l), ++i) {
        zolv_term x = t[i];
        if (is_bool(c, car(l))) {
          x = word_ret ? zolv_make_ite(z, x, bv_const(c, 1, 2), bv_const(c, 0, 2))
                       : zolv_make_ite(z, x, zolv_make_number(z, "1"), zolv_make_number(z, "0"));
        }
        args.push_back(x);
      }
      return zolv_make_uif(z, found->second, args.data());
    }
    default: break;
  }
  ErrorMgr_internal_error(c.errmgr, "ZolvEnc %s: Unexpected node type [%d]\n", "zolv_enc_expr_to_term_recur", k);
}

zolv_term translate(Ctx &c, node_ptr expr, int time, bool num)
{
  ZolvEnc_ptr self = c.self;
  std::vector<Job> stack;
  stack.push_back({{expr, time, num}, expr, false, false, {}});
  zolv_term result{nullptr};
  std::vector<zolv_term> terms;
  auto lookup = [&](const Req &r, zolv_term *out) {
    if (r.e == nullptr) {
      *out = number_to_term(c, nullptr, r.num);
      return true;
    }
    const zolv_term *known = self->memo.find(memo_key(r));
    if (known == nullptr) return false;
    *out = *known;
    return true;
  };
  while (!stack.empty()) {
    Job &job = stack.back();
    zolv_term t{nullptr};
    if (!job.expanded) {
      if (lookup(job.r, &t)) {
        result = t;
        stack.pop_back();
        continue;
      }
      job.expanded = true;
      if (!expand(c, job, &t)) {
        // Operands first; those already translated are not pushed. (A push
        // may move the job: it is found again by its position.)
        const size_t at = stack.size() - 1;
        for (size_t i = job.kids.size(); i-- > 0;) {
          const Req kid = stack[at].kids[i];
          zolv_term dummy;
          if (!lookup(kid, &dummy)) stack.push_back({kid, kid.e, false, false, {}});
        }
        continue;
      }
    } else {
      terms.clear();
      for (size_t i = 0; i < job.kids.size(); ++i) {
        zolv_term x{nullptr};
        if (!lookup(job.kids[i], &x)) ErrorMgr_internal_error(c.errmgr, "ZolvEnc: operand not translated");
        terms.push_back(x);
      }
      t = job.pass ? terms[0] : combine(c, job, terms);
    }
    if (ZOLV_ERROR_TERM(t)) zolv_enc_maker_failed(self, job.e, "zolv_enc_expr_to_term_recur");
    self->memo.put(memo_key(job.r), t);
    result = t;
    stack.pop_back();
  }
  return result;
}

// Operators the encoder refuses are reported before the predicate
// normaliser meets them (it does not know every one of them).
void reject_unsupported(Ctx &c, node_ptr expr)
{
  std::vector<node_ptr> todo{expr};
  NodeSet seen;
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr || node_is_leaf(e) || !seen.insert(e)) continue;
    const int k = node_get_type(e);
    if (k == ATOM) continue;
    if ((k >= EU && k <= ABU) || (k >= EX && k <= O)) unsupported(c, "Temporal ops not supported by zolvane");
    if (k == MINU || k == MAXU) unsupported(c, "Min/Max operation not supported by zolvane");
    if (k == CONTEXT || k == ATTIME || k == BIT || k == EXTEND || k == WRESIZE) {
      todo.push_back(k == CONTEXT ? cdr(e) : car(e));
      continue;
    }
    todo.push_back(car(e));
    todo.push_back(cdr(e));
  }
}

}  // namespace

zolv_term ZolvEnc_expr_to_term(ZolvEnc_ptr self, node_ptr expr)
{
  Ctx c;
  c.self = self;
  c.tenv = zolv_enc_tenv(self);
  c.nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(c.tenv, ENV_NODE_MGR));
  c.st = zolv_enc_st(self);
  c.tc = SymbTable_get_type_checker(c.st);
  c.errmgr = zolv_enc_errmgr(self);
  c.streams = STREAM_MGR(TamrixEnv_get_value(c.tenv, ENV_STREAM_MANAGER));
  c.wff = MASTER_PRINTER(TamrixEnv_get_value(c.tenv, ENV_WFF_PRINTER));
  c.z = self->env;
  reject_unsupported(c, expr);
  if (self->normaliser == nullptr) self->normaliser = PredicateNormaliser_create_for_terms(c.st);
  node_ptr e = PredicateNormaliser_normalise_expr_no_expand(self->normaliser, expr);
  if (SymbTable_get_functions_num(c.st) > 0) e = zolv_enc_normalize_uninterpreted_functions(self, e);
  if (zolv_enc_verbose(self, 7)) {
    Logger_nlog(LOGGER(TamrixEnv_get_value(c.tenv, ENV_LOGGER)), c.wff, "%s:%d:%s: Normalized expression:\n%N\n\n",
                kFile, __LINE__, "ZolvEnc_expr_to_term", e);
  }
  SymbType_ptr type = type_of(c, e);
  if (type == nullptr || SymbType_is_error(type)) {
    StreamMgr_print_error(c.streams, "Attempting to encode a not well typed expression.\n");
    StreamMgr_nprint_error(c.streams, c.wff, "%N\n", e);
    ErrorMgr_internal_error(c.errmgr, "%s", "");
  }
  zolv_term t = translate(c, e, -2, !SymbType_is_boolean(type));
  zolv_enc_flush_det_layer(self);
  return t;
}
