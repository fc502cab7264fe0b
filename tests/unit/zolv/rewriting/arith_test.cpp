// Arithmetic folding, the linear normal form of atoms, floors, congruences
// and the integer/bit-vector conversions.
#include <functional>
#include <random>

#include "simpl_fixture.h"
#include "zolv/utils/bvnumber.h"

namespace zolv_test {
namespace {

// Checks that the builders fold arithmetic and bring linear atoms to one normal form, so that
// constraints with the same meaning become the same term. A test builds a term with the rules on
// and compares its address with either a term built through raw, where the rules are off and the
// exact shape is fixed, or a second formulation sent through the same builders. Later tests do
// this for random atoms, then for sums that are very long or heavily shared, where a recursive or
// path-by-path walk would not finish.
struct ArithSimpl : Simplifying {
  const DataType* I = m.get_int_type();
  const DataType* R = m.get_real_type();
  const Term* x = var("x", I);
  const Term* y = var("y", I);
  const Term* r = var("r", R);
  const Term* s = var("s", R);
  const Term* i = var("i", I);
  const DataType* B4 = m.get_bv_type(4);
  const Term* u = var("u", B4);
  // Goes through the ordinary builder, so its result may already be folded.
  const Term* times(long c, const Term* t) { return m.make_times(num(c), t); }
  const Term* leq_raw(const Term* a, const Term* b) { return raw([&] { return m.make_leq(a, b); }); }
  // Takes the relation symbol from a raw r <= s over Real and applies it directly to a and b. With
  // integer operands, leq_raw would not necessarily give that symbol, and the addresses would
  // differ.
  const Term* leq_rat(const Term* a, const Term* b)
  {
    return m.do_make_term(raw([&] { return m.make_leq(r, s); })->symbol, {a, b});
  }
  const Term* eq_raw(const Term* a, const Term* b) { return raw([&] { return m.make_equal(a, b); }); }
};

TEST_F(ArithSimpl, EdgeCases)
{
  struct Row {
    const char* what;
    // Both sides are functions, so terms are built only when the loop reaches the row.
    std::function<const Term*()> got;
    std::function<const Term*()> expected;
  };
  // Integer atoms are divided by the common factor and their bound rounded inwards: 2x + 4y <= 7
  // becomes x + 2y <= 7/2, hence 3; 5/2 <= x rises to 3 and x <= 5/2 drops to 2. An equality has
  // no room to round, so 2x = 3 is false. Conversion to 4 bits works modulo 16: -17 + 32 = 15.
  // Widening a converted bit-vector becomes a sign or zero extension, equal width gives u back,
  // and narrowing to 2 bits stays as built.
  const Row rows[] = {
      {"x + 0", [&] { return m.make_plus(x, num(0)); }, [&] { return x; }},
      {"0 + x", [&] { return m.make_plus(num(0), x); }, [&] { return x; }},
      {"3 + 4", [&] { return m.make_plus(num(3), num(4)); }, [&] { return num(7); }},
      {"2 * 1/2", [&] { return m.make_times(num(2), num(1, 2)); }, [&] { return num(1); }},
      {"0 * r", [&] { return m.make_times(num(0), r); }, [&] { return num(0); }},
      {"y * 3", [&] { return m.make_times(y, num(3)); }, [&] { return raw([&] { return m.make_times(num(3), y); }); }},
      {"y + x", [&] { return m.make_plus(y, x); }, [&] { return m.make_plus(x, y); }},
      {"floor(r + i + 1/2)", [&] { return m.make_floor(m.make_plus(m.make_plus(r, i), num(1, 2))); },
       [&] { return m.make_plus(i, m.make_floor(m.make_plus(r, num(1, 2)))); }},
      {"floor(7/2)", [&] { return m.make_floor(num(7, 2)); }, [&] { return num(3); }},
      {"floor(-7/2)", [&] { return m.make_floor(num(-7, 2)); }, [&] { return num(-4); }},
      {"floor(i)", [&] { return m.make_floor(i); }, [&] { return i; }},
      {"r = r", [&] { return m.make_equal(r, r); }, [&] { return m.make_true(); }},
      {"x <= x", [&] { return m.make_leq(x, x); }, [&] { return m.make_true(); }},
      {"2 <= 1", [&] { return m.make_leq(num(2), num(1)); }, [&] { return m.make_false(); }},
      {"1 = 1", [&] { return m.make_equal(num(1), num(1)); }, [&] { return m.make_true(); }},
      {"x = 1/2 over Int", [&] { return m.make_equal(x, num(1, 2)); }, [&] { return m.make_false(); }},
      {"r = 1/2", [&] { return m.make_equal(r, num(1, 2)); }, [&] { return eq_raw(r, num(1, 2)); }},
      {"1/2 = r", [&] { return m.make_equal(num(1, 2), r); }, [&] { return eq_raw(r, num(1, 2)); }},
      {"2x + 4y <= 7", [&] { return m.make_leq(m.make_plus(times(2, x), times(4, y)), num(7)); },
       [&] { return leq_raw(raw([&] { return m.make_plus(x, m.make_times(num(2), y)); }), num(3)); }},
      // The relation keeps the symbol it was asked with (rational here).
      {"5/2 <= x", [&] { return m.make_leq(num(5, 2), x); }, [&] { return leq_rat(num(3), x); }},
      {"x <= 5/2", [&] { return m.make_leq(x, num(5, 2)); }, [&] { return leq_rat(x, num(2)); }},
      {"2x = 3", [&] { return m.make_equal(times(2, x), num(3)); }, [&] { return m.make_false(); }},
      {"x + 1 <= y + 1", [&] { return m.make_leq(m.make_plus(x, num(1)), m.make_plus(y, num(1))); },
       [&] { return leq_raw(x, y); }},
      {"y + 1 <= x + 1", [&] { return m.make_leq(m.make_plus(y, num(1)), m.make_plus(x, num(1))); },
       [&] { return leq_raw(y, x); }},
      {"0 <= y + -1 x", [&] { return m.make_leq(num(0), m.make_plus(y, times(-1, x))); },
       [&] { return leq_raw(x, y); }},
      {"x + -1 x <= -1", [&] { return m.make_leq(m.make_plus(x, times(-1, x)), num(-1)); },
       [&] { return m.make_false(); }},
      {"x + -1 x = 0", [&] { return m.make_equal(m.make_plus(x, times(-1, x)), num(0)); },
       [&] { return m.make_true(); }},
      {"7 = 1 mod 3", [&] { return m.make_int_modular_congruence(QNumber(3L), num(7), num(1)); },
       [&] { return m.make_true(); }},
      {"7 = 2 mod 3", [&] { return m.make_int_modular_congruence(QNumber(3L), num(7), num(2)); },
       [&] { return m.make_false(); }},
      {"sbv2int 15", [&] { return m.make_int_from_sbv(bv(15, 4)); }, [&] { return num(-1); }},
      {"ubv2int 15", [&] { return m.make_int_from_ubv(bv(15, 4)); }, [&] { return num(15); }},
      {"int2bv4 -1", [&] { return m.make_int_to_bv(4, num(-1)); }, [&] { return bv(15, 4); }},
      {"int2bv4 16", [&] { return m.make_int_to_bv(4, num(16)); }, [&] { return bv(0, 4); }},
      {"int2bv4 -16", [&] { return m.make_int_to_bv(4, num(-16)); }, [&] { return bv(0, 4); }},
      {"int2bv4 -17", [&] { return m.make_int_to_bv(4, num(-17)); }, [&] { return bv(15, 4); }},
      {"int2bv8 sbv2int u", [&] { return m.make_int_to_bv(8, m.make_int_from_sbv(u)); },
       [&] { return m.make_bv_sign_extend(4, u); }},
      {"int2bv8 ubv2int u", [&] { return m.make_int_to_bv(8, m.make_int_from_ubv(u)); },
       [&] { return m.make_bv_zero_extend(4, u); }},
      {"int2bv4 ubv2int u", [&] { return m.make_int_to_bv(4, m.make_int_from_ubv(u)); }, [&] { return u; }},
      {"int2bv2 ubv2int u", [&] { return m.make_int_to_bv(2, m.make_int_from_ubv(u)); },
       [&] { return raw([&] { return m.make_int_to_bv(2, m.make_int_from_ubv(u)); }); }},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got(), row.expected()) << row.what;
  // The type follows the folded value, not the operands: 1/2 and r are not integers, but the
  // results 1 and 0 are.
  EXPECT_EQ(m.make_times(num(2), num(1, 2))->symbol->get_output_type(), I);
  EXPECT_EQ(m.make_times(num(0), r)->symbol->get_output_type(), I);
}

TEST_F(ArithSimpl, CongruencesHaveOneTermWhateverTheSignOfTheRightHandSide)
{
  // x = -1 mod 3, x + 1 = 0 mod 3, x = 2 mod 3, -x = 1 mod 3 are one congruence.
  QNumber k(3L);
  // The right-hand side is reduced into 0 to 2, so -1 becomes 2.
  const Term* a = m.make_int_modular_congruence(k, x, num(-1));
  EXPECT_EQ(a, m.make_int_modular_congruence(k, m.make_plus(x, num(1)), num(0)));
  EXPECT_EQ(a, m.make_int_modular_congruence(k, x, num(2)));
  // Multiplying by -1 turns -x = 1 into x = -1, which again is x = 2 modulo 3.
  EXPECT_EQ(a, m.make_int_modular_congruence(k, times(-1, x), num(1)));
  EXPECT_EQ(a, m.make_int_modular_congruence(k, num(5), x));
  // The raw term pins which representative is chosen; the checks above only show that the forms
  // agree.
  EXPECT_EQ(a, raw([&] { return m.make_int_modular_congruence(k, x, num(2)); }));
}

TEST_F(ArithSimpl, UninterpretedArgumentsTakeTheLinearForm)
{
  const Symbol* f = m.make_symbol("f", m.get_function_type({I}, I));
  auto app = [&](const Term* a) { return m.make_uninterpreted_function(f, {a}); };
  // Two applications are one term only if their arguments are, so x + x + 1 and 1 + 2x must be
  // normalised before the application is built.
  EXPECT_EQ(app(m.make_plus(m.make_plus(x, x), num(1))), app(m.make_plus(num(1), times(2, x))));
  EXPECT_EQ(app(m.make_plus(x, times(-1, x))), app(num(0)));
  const DataType* A = m.get_array_type(I, I);
  const Term* a = var("a", A);
  EXPECT_EQ(m.make_array_read(a, m.make_plus(y, x)), m.make_array_read(a, m.make_plus(x, y)));
  // Only the index differs between the two writes; the array and the stored value are the same.
  EXPECT_EQ(m.make_array_write(a, m.make_plus(num(1), x), num(3)), m.make_array_write(a, m.make_plus(x, num(1)), num(3)));
}

// Random linear atoms and equivalent formulations of each build one term.
TEST_F(ArithSimpl, EquivalentLinearAtomsAreOneTerm)
{
  std::mt19937 rng(7);
  const Term* vars[2][4];
  const char* names = "abcd";
  for (int k = 0; k < 4; ++k) {
    vars[0][k] = var(std::string("vi") + names[k], I);
    vars[1][k] = var(std::string("vr") + names[k], R);
  }
  auto coin = [&](int n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 400; ++round) {
    // Even rounds use the Int variables and odd ones the Real variables, 200 rounds each. Only the
    // Int ones involve rounding of bounds.
    const int sort = round % 2;
    // sum of c_k v_k (relation) d, as (coefficient, term) summands.
    std::vector<std::pair<long, const Term*>> summands;
    // A variable takes part with probability 2/3 and a coefficient from -5 to 5. Zero is possible,
    // so the left side may vanish and the atom fold to a constant.
    for (int k = 0; k < 4; ++k)
      if (coin(3)) summands.push_back({coin(11) - 5, vars[sort][k]});
    // Keeps the list non-empty, which the later call of back() needs.
    if (summands.empty()) summands.push_back({1, vars[sort][0]});
    long d = coin(21) - 10;
    const bool is_eq = coin(2);
    auto rel = [&](const Term* a, const Term* b) { return is_eq ? m.make_equal(a, b) : m.make_leq(a, b); };
    // Multiplies the coefficients by scale and adds the summands in list order, so a permuted list
    // gives a differently nested input.
    auto sum = [&](const std::vector<std::pair<long, const Term*>>& ss, long scale) {
      const Term* acc = nullptr;
      for (auto& [c, t] : ss) {
        const Term* mono = m.make_times(num(c * scale), t);
        acc = acc ? m.make_plus(acc, mono) : mono;
      }
      // An empty list stands for 0. This happens when the only summand has been moved to the other
      // side.
      return acc ? acc : num(0);
    };
    const Term* base = rel(sum(summands, 1), num(d));
    // Permuted summands.
    auto perm = summands;
    std::shuffle(perm.begin(), perm.end(), rng);
    EXPECT_EQ(rel(sum(perm, 1), num(d)), base) << round;
    // Both sides scaled by a positive integer.
    long scale = coin(5) + 2;
    // The scale lies between 2 and 6. It must be positive, because a negative factor would reverse
    // <= and give another atom.
    EXPECT_EQ(rel(sum(summands, scale), num(d * scale)), base) << round;
    // The last summand moved to the right-hand side.
    auto moved = summands;
    auto last = moved.back();
    moved.pop_back();
    // The moved summand changes sign: 2a + 3b <= 4 is asked as 2a <= 4 + -3b.
    EXPECT_EQ(rel(sum(moved, 1), m.make_plus(num(d), m.make_times(num(-last.first), last.second))), base) << round;
    // Sides swapped, the relation reversed (for <=: the negated sums).
    if (is_eq)
      EXPECT_EQ(m.make_equal(num(d), sum(summands, 1)), base) << round;
    else
      EXPECT_EQ(m.make_leq(num(-d), sum(summands, -1)), base) << round;
  }
}

}  // namespace
}  // namespace zolv_test

namespace zolv_test {
namespace {

// Sums of any length are flattened with an explicit stack: an atom over a
// long sum, and the same sum doubled, give one term.
TEST_F(ArithSimpl, LongSumsAreFlattenedWithoutRecursion)
{
  std::vector<const Term*> xs;
  for (int k = 0; k < 20000; ++k) xs.push_back(var("l" + std::to_string(k), I));
  const Term* once = num(0);
  const Term* twice = num(0);
  for (const Term* t : xs) {
    // The growing sum is the left argument here and the right one in the next line, so the
    // flattening has to cope with both directions.
    once = m.make_plus(once, t);
    twice = m.make_plus(m.make_times(num(2), t), twice);
  }
  const Term* a = m.make_leq(once, num(7));
  // Halving 2S <= 15 gives S <= 15/2, which rounds down to 7 over the integers.
  EXPECT_EQ(m.make_leq(twice, num(15)), a);
  const Symbol* f = m.make_symbol("fl", m.get_function_type({I}, I));
  // Adding the sum to itself and doubling its summands one by one must give the same argument.
  EXPECT_EQ(m.make_uninterpreted_function(f, {m.make_plus(once, once)}),
            m.make_uninterpreted_function(f, {twice}));
}

}  // namespace
}  // namespace zolv_test

namespace zolv_test {
namespace {

// A sum that shares its halves (x + x doubled 200 times) is walked as a
// DAG: the atom and the argument come out at once, with the exact
// coefficient 2^200.
TEST_F(ArithSimpl, SharedSubSumsAreWalkedOnce)
{
  const Term* s = x;
  // Both children are the same term, so 200 nodes stand for 2^200 occurrences of x; visiting each
  // path would never end.
  for (int k = 0; k < 200; ++k) s = m.make_plus(s, s);
  // Dividing by 2^200 leaves a bound of 5 / 2^200, which is between 0 and 1 and rounds down to 0.
  EXPECT_EQ(m.make_leq(s, num(5)), leq_raw(x, num(0)));
  // The lower bound -5 / 2^200 rounds up, also to 0.
  EXPECT_EQ(m.make_leq(num(-5), s), leq_raw(num(0), x));
  // The floor of a shared Real sum is left whole rather than walked 2^200 times.
  const Term* rs = m.make_plus(r, i);
  for (int k = 0; k < 200; ++k) rs = m.make_plus(rs, rs);
  // Contrast this with floor(r + i + 1/2) in the table of edge cases, where the integer part is
  // taken out of the floor.
  EXPECT_EQ(m.get_tag(m.make_floor(rs)->symbol), SymbolTag::FLOOR);
  const Symbol* f = m.make_symbol("fd", m.get_function_type({I}, I));
  // The coefficient is far beyond the range of long, so it is made from a BVNumber instead of
  // through num.
  EXPECT_EQ(m.make_uninterpreted_function(f, {s}),
            m.make_uninterpreted_function(f, {m.make_times(m.make_number(BVNumber::pow2(200)), x)}));
}

}  // namespace
}  // namespace zolv_test
