// Term inspection of the exported interface: accessors, operator testers,
// numeral values, modular congruences and the depth-first term walk.
#include <gmpxx.h>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/terms/symboltag.h"

using namespace zolv;
using namespace zolv::api;

namespace {

// Testers never fail: a null term or environment answers no.
template <class F>
int test(zolv_env e, zolv_term t, F&& f) noexcept
{
  // Tested first because the next step reads the symbol through the term pointer.
  if (!t.repr) return 0;
  // Only the top symbol is looked at, not the arguments. The predicate's bool becomes 0 or 1, and
  // a failure gives 0, so a caller cannot tell it from a plain no.
  return guarded(e, 0, [&] { return int(f(mgr_of(e), term_of(t)->symbol)); });
}

bool has_tag(TermManager* m, const Symbol* s, SymbolTag::tag tag) { return m->get_tag(s) == tag; }

}  // namespace

// Each use defines one exported function that compares the tag of the term's top symbol. The uses
// must stay inside the extern "C" block to get C linkage.
#define ZOLV_TAG_TEST(api, tag) \
  int api(zolv_env e, zolv_term t) \
  { \
    return test(e, t, [](TermManager* m, const Symbol* s) { return has_tag(m, s, SymbolTag::tag); }); \
  }
// The null argument declines the manager's extra output, as a tester only needs yes or no.
#define ZOLV_BV_TEST(api, test_name) \
  int api(zolv_env e, zolv_term t) \
  { \
    return test(e, t, [](TermManager* m, const Symbol* s) { return m->test_name(s, nullptr); }); \
  }
// Also reports the operator's count, such as the rotation amount. The manager writes an unsigned
// long, which need not be the same type as size_t, hence the local n. On a no, out is left as it
// was.
#define ZOLV_BV_COUNT_TEST(api, test_name) \
  int api(zolv_env e, zolv_term t, size_t* out) \
  { \
    return test(e, t, [out](TermManager* m, const Symbol* s) { \
      unsigned long n = 0; \
      if (!m->test_name(s, &n, nullptr)) return false; \
      if (out) *out = n; \
      return true; \
    }); \
  }
// As the bit-vector tester, for manager predicates with two extra outputs.
#define ZOLV_FP_TEST(api, test_name) \
  int api(zolv_env e, zolv_term t) \
  { \
    return test(e, t, [](TermManager* m, const Symbol* s) { return m->test_name(s, nullptr, nullptr); }); \
  }

extern "C" {

// A null term answers 0.
size_t zolv_term_id(zolv_term t) { return t.repr ? term_of(t)->id : 0; }

size_t zolv_term_arity(zolv_term t) { return t.repr ? term_of(t)->get_arity() : 0; }

zolv_term zolv_term_get_arg(zolv_term t, size_t index)
{
  const Term* u = term_of(t);
  // An index at or past the arity gives a null term: with two arguments, 0 and 1 are accepted and
  // 2 is not.
  if (!u || index >= u->get_arity()) return zolv_term{nullptr};
  return mk_term(u->get_child(index));
}

zolv_type zolv_term_get_type(zolv_term t)
{
  return t.repr ? mk_type(term_of(t)->symbol->get_output_type()) : zolv_type{nullptr};
}

zolv_decl zolv_term_get_decl(zolv_term t) { return t.repr ? mk_decl(term_of(t)->symbol) : zolv_decl{nullptr}; }

char* zolv_term_repr(zolv_term t)
{
  // Without an environment there is no place for a message, so a failure is answered with null
  // alone.
  return quiet(static_cast<char*>(nullptr), [t] { return copy_text(need(t)->to_str()); });
}

int zolv_term_is_true(zolv_env e, zolv_term t)
{
  // Compares symbol pointers, which relies on the manager handing out the same symbol for true on
  // each call.
  return test(e, t, [](TermManager* m, const Symbol* s) { return s == m->make_true()->symbol; });
}

int zolv_term_is_false(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return s == m->make_false()->symbol; });
}

// Needs both a constant symbol and the Boolean type. The types are compared by pointer, so they
// have to come from the same manager.
int zolv_term_is_boolean_constant(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) {
    return m->is_constant(s) && s->get_output_type() == m->get_bool_type();
  });
}

// The manager judges the whole term here and not just its symbol, so this does not go through test
// and repeats its null check.
int zolv_term_is_atom(zolv_env e, zolv_term t)
{
  if (!t.repr) return 0;
  return guarded(e, 0, [=] { return int(mgr_of(e)->is_atom(term_of(t))); });
}

// Only asks whether the symbol is a numeral; zolv_term_to_number also fetches the value.
int zolv_term_is_number(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_number(s, nullptr); });
}

ZOLV_TAG_TEST(zolv_term_is_and, AND)
ZOLV_TAG_TEST(zolv_term_is_or, OR)
ZOLV_TAG_TEST(zolv_term_is_not, NOT)
ZOLV_TAG_TEST(zolv_term_is_iff, IFF)
ZOLV_TAG_TEST(zolv_term_is_leq, LEQ)
ZOLV_TAG_TEST(zolv_term_is_plus, PLUS)
ZOLV_TAG_TEST(zolv_term_is_times, TIMES)
ZOLV_TAG_TEST(zolv_term_is_floor, FLOOR)

int zolv_term_is_term_ite(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_term_ite(s, nullptr); });
}

int zolv_term_is_constant(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_constant(s); });
}

int zolv_term_is_uf(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_uninterpreted_function(s); });
}

int zolv_term_is_equal(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_equality(s, nullptr); });
}

int zolv_term_is_array_read(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_array_read(s, nullptr, nullptr); });
}

int zolv_term_is_array_write(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_array_write(s, nullptr, nullptr); });
}

int zolv_term_is_array_const(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_array_const(s, nullptr, nullptr); });
}

int zolv_term_is_bv_concat(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_bv_concat(s, nullptr, nullptr); });
}

// For an extract of bits 7 down to 4 the answer is 1 with high 7 and low 4. Either output may be
// null, and neither is written on a no.
int zolv_term_is_bv_extract(zolv_env e, zolv_term t, size_t* out_high, size_t* out_low)
{
  return test(e, t, [=](TermManager* m, const Symbol* s) {
    unsigned long hi = 0, lo = 0;
    if (!m->is_bv_extract(s, &hi, &lo, nullptr)) return false;
    if (out_high) *out_high = hi;
    if (out_low) *out_low = lo;
    return true;
  });
}

// Several exported names differ from the manager's: uleq maps to is_bv_ule, plus to is_bv_add,
// minus to is_bv_sub and times to is_bv_mul. Both names are therefore spelled out in each use.
ZOLV_BV_TEST(zolv_term_is_bv_not, is_bv_not)
ZOLV_BV_TEST(zolv_term_is_bv_and, is_bv_and)
ZOLV_BV_TEST(zolv_term_is_bv_or, is_bv_or)
ZOLV_BV_TEST(zolv_term_is_bv_xor, is_bv_xor)
ZOLV_BV_TEST(zolv_term_is_bv_ult, is_bv_ult)
ZOLV_BV_TEST(zolv_term_is_bv_slt, is_bv_slt)
ZOLV_BV_TEST(zolv_term_is_bv_uleq, is_bv_ule)
ZOLV_BV_TEST(zolv_term_is_bv_sleq, is_bv_sle)
ZOLV_BV_TEST(zolv_term_is_bv_comp, is_bv_comp)
ZOLV_BV_TEST(zolv_term_is_bv_neg, is_bv_neg)
ZOLV_BV_TEST(zolv_term_is_bv_plus, is_bv_add)
ZOLV_BV_TEST(zolv_term_is_bv_minus, is_bv_sub)
ZOLV_BV_TEST(zolv_term_is_bv_times, is_bv_mul)
ZOLV_BV_TEST(zolv_term_is_bv_udiv, is_bv_udiv)
ZOLV_BV_TEST(zolv_term_is_bv_sdiv, is_bv_sdiv)
ZOLV_BV_TEST(zolv_term_is_bv_urem, is_bv_urem)
ZOLV_BV_TEST(zolv_term_is_bv_srem, is_bv_srem)
ZOLV_BV_TEST(zolv_term_is_bv_lshl, is_bv_lshl)
ZOLV_BV_TEST(zolv_term_is_bv_lshr, is_bv_lshr)
ZOLV_BV_TEST(zolv_term_is_bv_ashr, is_bv_ashr)
ZOLV_BV_COUNT_TEST(zolv_term_is_bv_rol, is_bv_rotate_left)
ZOLV_BV_COUNT_TEST(zolv_term_is_bv_ror, is_bv_rotate_right)
ZOLV_BV_COUNT_TEST(zolv_term_is_bv_zext, is_bv_zero_extend)
ZOLV_BV_COUNT_TEST(zolv_term_is_bv_sext, is_bv_sign_extend)
ZOLV_BV_TEST(zolv_term_is_int_to_bv, is_int_to_bv)
ZOLV_BV_TEST(zolv_term_is_int_from_ubv, is_int_from_ubv)
ZOLV_BV_TEST(zolv_term_is_int_from_sbv, is_int_from_sbv)

int zolv_term_is_fp_roundingmode_nearest_even(zolv_env e, zolv_term t)
{
  // The rounding mode predicates have no extra outputs, so these testers cannot use the macros
  // above.
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fprounding_even(s); });
}

int zolv_term_is_fp_roundingmode_zero(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fprounding_zero(s); });
}

int zolv_term_is_fp_roundingmode_plus_inf(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fprounding_plus_inf(s); });
}

int zolv_term_is_fp_roundingmode_minus_inf(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fprounding_minus_inf(s); });
}

int zolv_term_is_fp_roundingmode_nearest_away(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fprounding_away(s); });
}

// Here too the two names may differ, as with leq and is_fp_le.
ZOLV_FP_TEST(zolv_term_is_fp_plus, is_fp_add)
ZOLV_FP_TEST(zolv_term_is_fp_minus, is_fp_sub)
ZOLV_FP_TEST(zolv_term_is_fp_times, is_fp_mul)
ZOLV_FP_TEST(zolv_term_is_fp_div, is_fp_div)
ZOLV_FP_TEST(zolv_term_is_fp_equal, is_fp_equal)
ZOLV_FP_TEST(zolv_term_is_fp_lt, is_fp_lt)
ZOLV_FP_TEST(zolv_term_is_fp_leq, is_fp_le)
ZOLV_FP_TEST(zolv_term_is_fp_neg, is_fp_neg)
ZOLV_FP_TEST(zolv_term_is_fp_isnan, is_fp_isnan)
ZOLV_FP_TEST(zolv_term_is_fp_isinf, is_fp_isinf)
ZOLV_FP_TEST(zolv_term_is_fp_iszero, is_fp_iszero)
ZOLV_FP_TEST(zolv_term_is_fp_issubnormal, is_fp_issubnormal)
ZOLV_FP_TEST(zolv_term_is_fp_as_ieeebv, is_fp_as_ieeebv)
ZOLV_FP_TEST(zolv_term_is_fp_from_ieeebv, is_fp_from_ieeebv)

int zolv_term_is_fp_cast(zolv_env e, zolv_term t)
{
  // This predicate has four extra outputs and the conversions after it have three, which is why
  // they are written out and not made by ZOLV_FP_TEST.
  return test(e, t,
              [](TermManager* m, const Symbol* s) { return m->is_fp_cast(s, nullptr, nullptr, nullptr, nullptr); });
}

int zolv_term_is_fp_from_sbv(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fp_from_sbv(s, nullptr, nullptr, nullptr); });
}

int zolv_term_is_fp_from_ubv(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fp_from_ubv(s, nullptr, nullptr, nullptr); });
}

int zolv_term_is_fp_to_bv(zolv_env e, zolv_term t)
{
  return test(e, t, [](TermManager* m, const Symbol* s) { return m->is_fp_to_bv(s, nullptr, nullptr, nullptr); });
}

// Returns 0 and sets out when the term is a numeral, otherwise -1 with out unchanged. The caller
// must have initialised out with mpq_init, since mpq_set writes into an existing number.
int zolv_term_to_number(zolv_env e, zolv_term t, mpq_t out)
{
  if (!t.repr || !out || !rec(e)) return -1;
  // No message: a term that is no numeral is an answer, not an error.
  return quiet(-1, [=] {
    QNumber value;
    if (!mgr_of(e)->is_number(term_of(t)->symbol, &value)) return -1;
    // Kept in a named variable because get_mpq_t points into it; mpq_set then makes a copy that
    // outlives it.
    mpq_class q = value.to_mpq();
    mpq_set(out, q.get_mpq_t());
    return 0;
  });
}

// Three answers: 1 for a congruence, 0 for another term and -1 for a failure. A null out is
// allowed and asks for the test alone.
int zolv_term_is_int_modular_congruence(zolv_env e, zolv_term t, mpz_t out)
{
  return guarded(e, -1, [=] {
    QNumber k;
    if (!mgr_of(e)->is_int_modular_congruence(need(t)->symbol, &k)) return 0;
    if (out) {
      mpq_class q = k.to_mpq();
      // The modulus arrives as a rational, and its numerator is the integer wanted: 7 is held as
      // 7/1 and gives 7. As with mpq_set, out must be initialised beforehand.
      mpz_set(out, q.get_num_mpz_t());
    }
    return 1;
  });
}

// Calls func with 1 on entering a term and 0 on leaving it, at most once each per term, however
// often it is shared. On entering, 0 goes on to the arguments and 1 skips them; on leaving, both
// just continue. Another answer ends the walk, which still returns 0, as stopping is no error.
int zolv_visit_term(zolv_env e, zolv_term root, zolv_visit_term_callback func, void* user_data)
{
  return guarded(e, -1, [=] {
    const Term* r = need(root);
    if (!func) throw Exception("null visit function");
    // Bit 2 id: done; bit 2 id + 1: entered. The walk is iterative, so deep
    // terms cannot exhaust the stack.
    std::vector<bool> marks;
    auto mark = [&](const Term* u, unsigned which) {
      std::size_t i = 2 * u->id + which;
      // Grows to about twice the index, so rising ids do not cause a resize each time. Entering
      // the term with id 3 sets bit 7 and, if needed, makes room for 16.
      if (i >= marks.size()) marks.resize(2 * i + 2, false);
      marks[i] = true;
    };
    auto marked = [&](const Term* u, unsigned which) {
      std::size_t i = 2 * u->id + which;
      // An index past the end was never set, so it counts as unmarked without growing the vector.
      return i < marks.size() && marks[i];
    };
    std::vector<const Term*> stack{r};
    while (!stack.empty()) {
      const Term* u = stack.back();
      // A shared term can be on the stack more than once. In f(a, g(a)), a is pushed for f and
      // again for g; the upper copy is visited, and the lower one is dropped here.
      if (marked(u, 0)) {
        stack.pop_back();
        continue;
      }
      // A term that is entered but not done has come back to the top after its arguments, so it
      // goes straight on to the leaving call.
      if (!marked(u, 1)) {
        int answer = func(e, mk_term(u), 1, user_data);
        mark(u, 1);
        if (answer != 0 && answer != 1) return 0;
        // With answer 1 the arguments stay off the stack, yet the term still gets its leaving call
        // and counts as done, so reaching it by another path does not open it again.
        if (answer == 0) {
          std::size_t before = stack.size();
          // Pushed in order and taken from the top, so the last argument is visited first. Those
          // already done are left out.
          for (std::uint64_t i = 0; i < u->get_arity(); ++i)
            if (!marked(u->get_child(i), 0)) stack.push_back(u->get_child(i));
          // If something was pushed, the term waits below it. If not, it is left at once, as
          // happens for a constant or when the arguments are all done.
          if (stack.size() != before) continue;
        }
      }
      stack.pop_back();
      int answer = func(e, mk_term(u), 0, user_data);
      mark(u, 0);
      if (answer != 0 && answer != 1) return 0;
    }
    return 0;
  });
}

}  // extern "C"
