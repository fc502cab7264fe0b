// Rationals: forms, text, the gcd memo, comparisons, hashing, arithmetic
// against GMP's canonical rationals, and the bit-vector operations.
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/dnumber_repr.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"

#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zolv::BVNumber;
using zolv::QNumber;

// The true argument keeps the value in its GMP form even when it would fit two machine words, so
// big("5") and QNumber(5) are one value in two forms. Most of the mixed-form checks below depend
// on that.
QNumber big(const char* text)
{
  mpz_class n(text), d(1);
  return QNumber(n.get_mpz_t(), d.get_mpz_t(), true);
}

// Like big, for a fraction. The denominator may be negative: the constructor moves the sign up, so
// 1 over -2^63 prints as -1/9223372036854775808.
QNumber bigq(const char* n, const char* d)
{
  mpz_class a(n), b(d);
  return QNumber(a.get_mpz_t(), b.get_mpz_t(), true);
}

mpz_class pw(unsigned e)
{
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 2, e);
  return r;
}

// One expected value per row. make is a callable, so the value is built inside the loop; text is
// the reduced spelling and is_big the form that the operation must leave behind, which is not
// always the smallest one possible.
struct FormRow {
  const char* what;
  std::function<QNumber()> make;
  const char* text;
  bool is_big;
};

TEST(ZolvQNumber, Forms)
{
  const long two62 = 1l << 62;
  // The word form excludes -2^63, whose negation overflows a long, so -2^62-2^62 must turn big
  // although the sum fits a long. A big operand can leave a big result: 2^64-2^64 is a big zero.
  // The GMP constructor draws its line at 32 bits, hence mpz 2^31 is big and 2^31-1 is not.
  FormRow rows[] = {
      {"6/-4", [] { return QNumber(6, -4); }, "-3/2", false},
      {"0/-7", [] { return QNumber(0, -7); }, "0", false},
      {"-2^63", [] { return QNumber(LONG_MIN); }, "-9223372036854775808", true},
      {"-2^63/2", [] { return QNumber(LONG_MIN, 2); }, "-4611686018427387904", true},
      {"mpz 2^31", [] { return QNumber(pw(31), mpz_class(1)); }, "2147483648", true},
      {"mpz 2^31-1", [] { return QNumber(mpz_class(pw(31) - 1), mpz_class(1)); }, "2147483647", false},
      {"2^62+2^62", [=] { return QNumber(two62) + QNumber(two62); }, "9223372036854775808", true},
      {"-2^62-2^62", [=] { return QNumber(-two62) + QNumber(-two62); }, "-9223372036854775808", true},
      {"(2^63-1)+(-1)", [] { return QNumber(LONG_MAX) + QNumber(-1); }, "9223372036854775806", false},
      {"2^64-2^64", [] { return big("18446744073709551616") - big("18446744073709551616"); }, "0", true},
      {"2^70*0", [] { return big("1180591620717411303424") * QNumber(0); }, "0", true},
      {"2^70/3*0", [] { return bigq("1180591620717411303424", "3") * QNumber(0); }, "0", false},
      {"2^40/3*3/2^40", [] { return QNumber(1l << 40, 3) * QNumber(3, 1l << 40); }, "1", false},
      {"x/=x", [] {
         QNumber x(-7, 3);
         // The divisor is x itself under another name. An implementation that writes the numerator
         // of x before it has finished reading the divisor would not arrive at 1.
         const QNumber& same = x;
         x /= same;
         return x;
       }, "1", false},
      {"big x/=x", [] {
         QNumber x = bigq("-7", "3");
         // The same aliasing in GMP form. The quotient 1 would fit the words, but the object stays
         // big.
         const QNumber& same = x;
         x /= same;
         return x;
       }, "1", true},
      {"x*=x", [] {
         QNumber x = bigq("-7", "3");
         x *= x;
         return x;
       }, "49/9", true},
      {"floor -7/2", [] { return QNumber(-7, 2).floor(); }, "-4", false},
      {"floor 7/2", [] { return QNumber(7, 2).floor(); }, "3", false},
      {"floor big", [] { return bigq("-1180591620717411303425", "2").floor(); }, "-590295810358705651713", true},
      {"1/2+1/2", [] { return QNumber(1, 2) + QNumber(1, 2); }, "1", false},
      {"1/2-1/2", [] { return QNumber(1, 2) - QNumber(1, 2); }, "0", false},
      {"1/6+1/3", [] { return QNumber(1, 6) + QNumber(1, 3); }, "1/2", false},
      {"1/3 / -2/5", [] { return QNumber(1, 3) / QNumber(-2, 5); }, "-5/6", false},
      {"2^62*2", [=] { return QNumber(two62) * QNumber(2); }, "9223372036854775808", true},
      {"abs -5/3", [] { return abs(QNumber(-5, 3)); }, "5/3", false},
      {"abs big", [] { return abs(big("-1180591620717411303424")); }, "1180591620717411303424", true},
      {"neg", [] { return -QNumber(5, 3); }, "-5/3", false},
      {"get_num 2^40/3", [] { return bigq("1099511627776", "3").get_num(); }, "1099511627776", true},
      {"get_num 7/3", [] { return bigq("7", "3").get_num(); }, "7", false},
      {"get_den big", [] { return bigq("7", "3").get_den(); }, "3", false},
      {"inv", [] { return QNumber(-2, 5).inv(); }, "-5/2", false},
  };
  for (const FormRow& r : rows) {
    QNumber q = r.make();
    EXPECT_EQ(q.to_str(), r.text) << r.what;
    EXPECT_EQ(q.is_big(), r.is_big) << r.what;
    // The text reads back to an equal value.
    EXPECT_EQ(QNumber::from_str(q.to_str()), q) << r.what;
    // The stream operator must print the same text as to_str, since the failure messages in this
    // file rely on it.
    std::ostringstream os;
    os << q;
    EXPECT_EQ(os.str(), r.text);
  }
}

TEST(ZolvQNumber, Assignment)
{
  // Assignment changes the value but does not bring a big target back to words: b starts big,
  // takes 5/7 and is still big. In the other direction a two-word target becomes big when its
  // source is.
  QNumber b = big("3");
  b = QNumber(5, 7);
  EXPECT_TRUE(b.is_big());
  EXPECT_EQ(b.to_str(), "5/7");
  QNumber s(2);
  s = big("3");
  EXPECT_TRUE(s.is_big());
  EXPECT_EQ(s, 3);
  s = 4l;
  EXPECT_TRUE(s.is_big());
  EXPECT_EQ(s.to_str(), "4");
  // A plain long can force the change as well: -2^63 has no word form, so m turns big.
  QNumber m(9);
  m = QNumber(LONG_MIN);
  EXPECT_TRUE(m.is_big());
  QNumber self = bigq("1", "3");
  // The reference makes source and target one object, so an assignment that cleared its target
  // before copying would lose the 1/3.
  QNumber& alias = self;
  self = alias;
  EXPECT_EQ(self.to_str(), "1/3");
}

TEST(ZolvQNumber, FromStr)
{
  struct {
    const char* text;
    const char* value;
    // The form is checked along with the value because it depends on the spelling: "4294967296/1"
    // reads as big and "4294967296" as words. Decimals become reduced fractions, as 12.345 =
    // 12345/1000 = 2469/200. An empty string and a lone minus read as zero, and "-0.5" must keep
    // its sign although its integer part is zero.
    bool is_big;
  } rows[] = {
      {"", "0", false},
      {"-", "0", false},
      {"007", "7", false},
      {"-0", "0", false},
      {"4/6", "2/3", false},
      {"3/-6", "-1/2", false},
      {"1.25", "5/4", false},
      {"5.", "5", false},
      {"-.5", "-1/2", false},
      {"-0.5", "-1/2", false},
      {"9223372036854775807", "9223372036854775807", false},
      {"-9223372036854775808", "-9223372036854775808", true},
      {"9223372036854775808", "9223372036854775808", true},
      {"4294967296/1", "4294967296", true},
      {"4294967296", "4294967296", false},
      {"12.345", "2469/200", false},
  };
  for (const auto& r : rows) {
    QNumber q = QNumber::from_str(r.text);
    EXPECT_EQ(q.to_str(), r.value) << r.text;
    EXPECT_EQ(q.is_big(), r.is_big) << r.text;
  }
  EXPECT_EQ(QNumber::from_str("4294967296/1"), QNumber::from_str("4294967296"));
  // Rejected are a zero denominator, exponents, letters, a point without digits, and repeated
  // points, signs or slashes. Blanks are not skipped at the front, in the middle or at the end.
  for (const char* bad : {"1/0", "1e3", "abc", ".", "1.2.3", "1 2", " 1", "1\t", "--1", "1/2/3"}) {
    try {
      QNumber::from_str(bad);
      // Reached when no exception came. ADD_FAILURE does not leave the test, so the remaining
      // strings are still tried.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const zolv::Exception& e) {
      // The message must carry the whole input unchanged, not just the character where reading
      // stopped.
      EXPECT_EQ(e.get_msg(), std::string("invalid argument to Number::from_str: ") + bad);
    }
  }
}

TEST(ZolvQNumber, GcdMemo)
{
  // Reads the memo entry without computing it; 0 stands for an entry that has not been filled yet.
  auto at = [](long x, long y) { return zolv::gcd_cache_at(x, y); };
  // The table is shared by the whole process. An earlier gcd of 18 and 12 in this program, for
  // instance from a test placed above, would fill the entry and stop the test here.
  ASSERT_EQ(at(18, 12), 0) << "table not fresh";
  EXPECT_EQ(zolv::gcd(-18, 12), 6);
  // The chain for gcd(-18, 12) drops the sign and runs (18, 12), then (12, 6), then remainder 0.
  // The result 6 is stored for both pairs and for their mirrored orders, which the next three
  // lines read.
  EXPECT_EQ(at(18, 12), 6);
  EXPECT_EQ(at(12, 18), 6);
  EXPECT_EQ(at(12, 6), 6);
  EXPECT_EQ(at(6, 12), 6);
  EXPECT_EQ(zolv::gcd(12, 18), 6);
  EXPECT_EQ(zolv::gcd(0, 0), 0);
  EXPECT_EQ(zolv::gcd(0, -9), 9);
  // 1024 lies outside the table, so the first step is an ordinary remainder: 1024 mod 6 = 4. The
  // pair (6, 4) is inside, and its result 2 is stored there.
  EXPECT_EQ(zolv::gcd(1024, 6), 2);
  EXPECT_EQ(at(6, 4), 2);  // reached inside the table along the chain
  // Far outside the table: 2^62 and 3 x 2^40 share exactly 2^40.
  EXPECT_EQ(zolv::gcd(1l << 62, 3l << 40), 1l << 40);

  // Integer gcd, lcm and divisibility of rationals.
  EXPECT_EQ(zolv::gcd(QNumber(0), QNumber(0)), 0);
  EXPECT_EQ(zolv::gcd(QNumber(-4), QNumber(6)), 2);
  EXPECT_EQ(zolv::gcd(QNumber(0), big("-5")), 5);
  // With a zero operand the result is the absolute value of the other one, and it keeps that
  // operand's big form.
  EXPECT_TRUE(zolv::gcd(QNumber(0), big("-5")).is_big());
  EXPECT_EQ(zolv::gcd(QNumber(6), big("1180591620717411303424")), 2);
  EXPECT_EQ(zolv::lcm(QNumber(4), QNumber(-6)), 12);
  EXPECT_EQ(zolv::lcm(QNumber(0), QNumber(5)), 0);
  // The plain product is 3 x 2^80, beyond a word, while the lcm is just 3 x 2^40. The next line
  // takes a case where the lcm itself, 3 x 2^62, no longer fits a long and has to become big.
  EXPECT_TRUE(zolv::lcm(QNumber(1l << 40), QNumber(3l << 40)).is_integer());
  EXPECT_EQ(zolv::lcm(QNumber(1l << 62), QNumber(3)).to_str(), "13835058055282163712");
  // a.divides(b) asks whether b is a multiple of a, and signs do not matter. The large value two
  // lines down is 2^70 - 1, a multiple of 3 because 2^70 = 4^35 leaves remainder 1.
  EXPECT_TRUE(QNumber(-3).divides(QNumber(6)));
  EXPECT_FALSE(QNumber(4).divides(QNumber(6)));
  EXPECT_TRUE(QNumber(3).divides(big("1180591620717411303423")));
  EXPECT_TRUE(big("1180591620717411303424").divides(big("-2361183241434822606848")));
}

TEST(ZolvQNumber, Comparisons)
{
  const long two62 = 1l << 62;
  EXPECT_TRUE(QNumber(1, 3) < QNumber(1, 2));
  EXPECT_TRUE(QNumber(-1, 2) < QNumber(-1, 3));
  EXPECT_FALSE(QNumber(0) < QNumber(0));
  // Comparing by cross products means 3 x (2^62 + 1) against 7 x 2^62. Both exceed a long, so a
  // comparison in plain 64-bit arithmetic would wrap and could give the wrong order.
  EXPECT_TRUE(QNumber(two62 + 1, 7) < QNumber(two62, 3));
  EXPECT_FALSE(QNumber(two62, 3) < QNumber(two62 + 1, 7));
  // One value in two forms. Equality and order must ignore the form, in both operand orders.
  QNumber small5(5), big5 = big("5");
  EXPECT_TRUE(small5 == big5);
  EXPECT_TRUE(big5 == small5);
  EXPECT_FALSE(small5 < big5);
  EXPECT_FALSE(big5 < small5);
  EXPECT_EQ(zolv::cmp(small5, big5), 0);
  EXPECT_EQ(zolv::cmp(QNumber(1, 3), QNumber(2, 6)), 0);
  EXPECT_EQ(zolv::cmp(QNumber(-1, 2), QNumber(1, 3)), -1);
  EXPECT_EQ(zolv::cmp(bigq("7", "3"), QNumber(2)), 1);
  EXPECT_TRUE(big5 == 5);
  EXPECT_TRUE(big5 == 5l);
  EXPECT_TRUE(big5 > 4l);
  EXPECT_TRUE(big5 >= 5l);
  // A comparison with an integer has to look at the denominator too: 5/2 is not 2, although
  // integer division would give 2.
  EXPECT_FALSE(QNumber(5, 2) == 2);
  EXPECT_TRUE(bigq("-1", "3") < QNumber(0));
  EXPECT_TRUE(QNumber(-1, 3) < bigq("1", "1180591620717411303424"));
  // Absolute values: the words at their extremes (no word is -2^63), a zero
  // kept big, and signs that differ.
  EXPECT_EQ(zolv::cmp_abs(QNumber(-LONG_MAX), QNumber(LONG_MAX)), 0);
  // The first absolute value is just above 1 and the second just below. The cross products are
  // (2^63 - 1)^2 against (2^63 - 2)^2, close to 2^126, and they differ by less than 2^65, so
  // neither a 64-bit product nor a double could tell them apart.
  EXPECT_EQ(zolv::cmp_abs(QNumber(-LONG_MAX, LONG_MAX - 1), QNumber(LONG_MAX - 1, -LONG_MAX)), 1);
  EXPECT_EQ(zolv::cmp_abs(QNumber(-3, 2), QNumber(1, 2)), 1);
  EXPECT_EQ(zolv::cmp_abs(QNumber(0), big("0")), 0);
  EXPECT_EQ(zolv::cmp_abs(big("0"), QNumber(-1)), -1);
  EXPECT_EQ(zolv::cmp_abs(big("-1180591620717411303424"), big("1180591620717411303423")), 1);
  // QNumber(LONG_MIN) is already big, so its absolute value 2^63 can be compared exactly; negating
  // it as a long would overflow.
  EXPECT_EQ(zolv::cmp_abs(QNumber(LONG_MIN), big("9223372036854775808")), 0);
  EXPECT_EQ(zolv::cmp_abs(bigq("-7", "1180591620717411303424"), QNumber(1, 3)), -1);
  EXPECT_EQ(zolv::cmp_abs(QNumber(-1, 3), bigq("-7", "1180591620717411303424")), 1);
}

TEST(ZolvQNumber, HashFollowsValue)
{
  // Both formulas, and one hash per value whatever the form.
  EXPECT_EQ(QNumber(3).hash(), (3ul << 32) + 2);
  // Unsigned arithmetic is meant to wrap here: ~0ul stands for -1, so the expected hash is 3.
  EXPECT_EQ(QNumber(-1, 2).hash(), ~0ul + 4);
  EXPECT_EQ(big("3").hash(), QNumber(3).hash());
  EXPECT_EQ(QNumber::from_str("4294967296/1").hash(), QNumber::from_str("4294967296").hash());
  QNumber huge = big("1180591620717411303424");  // 2^70: limbs 0 and 64
  // Works out as 64 ^ (16 + 4096 + 1) = 4177. Any change to how the limbs are mixed shows up here.
  EXPECT_EQ(huge.hash(), (64ul ^ ((64ul >> 2) + (64ul << 6) + 1)));
  zolv::hsh::HashMap<QNumber, int, zolv::Hasher<QNumber>> m;
  m[QNumber(7, 3)] = 1;
  // Must find the entry made for the two-word 7/3. That takes both an equal hash and equality
  // across forms; if either failed, the map would hold two entries for one number.
  m[bigq("7", "3")] = 2;
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m[QNumber(7, 3)], 2);
}

TEST(ZolvQNumber, DivisionByZeroThrows)
{
  // x is the target of a failing division below and must still be 3 at the end, so the zero check
  // has to come before the first write. Zero is tried as words and as a big value, since the two
  // forms are tested for it separately by their arithmetic.
  QNumber x(3);
  EXPECT_THROW(x /= QNumber(0), zolv::Exception);
  EXPECT_THROW(big("5") / QNumber(0), zolv::Exception);
  EXPECT_THROW(x / big("0"), zolv::Exception);
  EXPECT_THROW(QNumber(0).inv(), zolv::Exception);
  EXPECT_THROW(QNumber(1, 0), zolv::Exception);
  QNumber q, r;
  EXPECT_THROW(x.divmod(QNumber(0), q, r), zolv::Exception);
  EXPECT_THROW(QNumber(0).divides(x), zolv::Exception);
  EXPECT_EQ(x, 3);
}

TEST(ZolvQNumber, DivmodFloorsInBothForms)
{
  // The quotient rounds towards minus infinity and the remainder takes the divisor's sign: -7 = -4
  // x 2 + 1 and 7 = -4 x -2 - 1. C++ division would truncate and give -3 in both cases.
  struct {
    QNumber a, d;
    const char *q, *r;
  } rows[] = {
      {QNumber(-7), QNumber(2), "-4", "1"},
      {big("-7"), QNumber(2), "-4", "1"},
      {QNumber(-7), big("2"), "-4", "1"},
      {QNumber(7), QNumber(-2), "-4", "-1"},
      {QNumber(7), QNumber(2), "3", "1"},
      {QNumber(-8), QNumber(2), "-4", "0"},
      {big("1180591620717411303424"), QNumber(3), "393530540239137101141", "1"},
  };
  for (auto& row : rows) {
    // The targets start with leftover values, one in each form, so a divmod that failed to
    // overwrite them would be noticed.
    QNumber q(99), r = big("99");
    row.a.divmod(row.d, q, r);
    EXPECT_EQ(q.to_str(), row.q) << row.a << " divmod " << row.d;
    EXPECT_EQ(r.to_str(), row.r) << row.a << " divmod " << row.d;
    EXPECT_TRUE(r.is_big());  // a big target stays big
  }
  // Results may land in the operands.
  QNumber a(-7), d(2), r;
  // The quotient lands in the dividend. The remainder must still come from the old value: -7 - (-4
  // x 2) = 1.
  a.divmod(d, a, r);
  EXPECT_EQ(a, -4);
  EXPECT_EQ(r, 1);

  QNumber s(-7, 2);
  // Returns an integer part and leaves the rest in the object, so that both add up to the old
  // value. The split depends on the form: words truncate to -3 and -1/2, while the big form floors
  // to -4 and 1/2. Callers can rely on the sum but not on the sign of the rest.
  EXPECT_EQ(s.self_decompose(), -3);
  EXPECT_EQ(s, QNumber(-1, 2));
  QNumber b = bigq("-7", "2");
  EXPECT_EQ(b.self_decompose(), -4);
  EXPECT_EQ(b, QNumber(1, 2));
}

// Random operands in both forms against GMP's canonical rationals.
QNumber as_form(const mpq_class& v, bool want_big)
{
  // The operands are GMP canonical rationals, so this builds the same value as the path below and
  // differs from it just in form.
  if (want_big) return QNumber(v.get_num_mpz_t(), v.get_den_mpz_t(), true);
  QNumber q(v);
  if (q.is_big() || !want_big) {
    // The GMP constructor keeps values above 32 bits big; build two-word
    // values from their words when they fit.
    if (mpz_fits_slong_p(v.get_num_mpz_t()) && mpz_fits_slong_p(v.get_den_mpz_t()) &&
        mpz_cmp_si(v.get_num_mpz_t(), LONG_MIN) != 0)
      return QNumber(mpz_get_si(v.get_num_mpz_t()), mpz_get_si(v.get_den_mpz_t()));
  }
  // Values without a word form end here and stay big, so asking for the small form is a preference
  // and not a guarantee. The tests compare values and do not assume the form.
  return q;
}

// Draws a canonical rational from one of six groups chosen to hit different code paths. The
// callers seed the generator with a constant; adding or removing a draw here shifts the values
// that follow in their tests.
mpq_class random_value(std::mt19937_64& rng)
{
  auto edge = [&](void) -> mpz_class {
    // The 32-bit division's edge, the 32-bit constructor's, the two-word
    // form's and one word beyond.
    static const char* centers[] = {"2147483648", "4294967296", "4611686018427387904", "9223372036854775808",
                                    "18446744073709551616"};
    mpz_class c(centers[rng() % 5]);
    // Moves the centre by -3 to 3, so that values fall on both sides of a limit, for example from
    // 2^63 - 3 to 2^63 + 3. The sign is then chosen at random.
    c += long(rng() % 7) - 3;
    return rng() % 2 ? c : mpz_class(-c);
  };
  mpz_class n, d(1);
  switch (rng() % 6) {
    // Tiny values, -20 to 20 over 1 to 9, make zeros, equal operands and cancelling sums frequent;
    // wide random values would hardly ever give them.
    case 0:
      n = long(rng() % 41) - 20;
      d = long(rng() % 9) + 1;
      break;
    case 1:
      n = long(rng() % 2001) - 1000;
      d = long(rng() % 1023) + 1;
      break;
    case 2:
      n = static_cast<long>(rng() >> 1) * (rng() % 2 ? 1 : -1);
      d = static_cast<long>(rng() >> 1) + 1;
      break;
    case 3:
      n = edge();
      // About half of these stay integers, which the divmod checks need. Otherwise the denominator
      // sits at an edge as well and may be negative until the sign is moved below.
      if (rng() % 2) d = edge();
      break;
    case 4: {
      // Large common factors, so that reduction matters.
      mpz_class f = static_cast<long>(rng() >> 34) + 1;
      // The factor of up to 2^30 is present above and below, so canonicalize removes at least that
      // much.
      n = f * (long(rng() % 100000) - 50000);
      d = f * (long(rng() % 100000) + 1);
      break;
    }
    default:
      {
        // One to four rounds of about 60 bits each: 200 bits take the rounds at 0, 60, 120 and
        // 180. The + 1 keeps a zero draw from wiping out the number. The denominator may need more
        // than a long too.
        unsigned bits = unsigned(rng() % 200) + 1;
        n = 1;
        for (unsigned i = 0; i < bits; i += 60) n = n * mpz_class(static_cast<unsigned long>(rng() >> 4)) + 1;
        if (rng() % 2) n = -n;
        if (rng() % 2) d = mpz_class(static_cast<unsigned long>(rng() >> 2)) * 3 + 1;
      }
  }
  if (d < 0) {
    n = -n;
    d = -d;
  }
  if (d == 0) d = 1;
  mpq_class q(n, d);
  // GMP's rational arithmetic and comparisons expect reduced operands with a positive denominator,
  // so the sign and zero handling above has to come first.
  q.canonicalize();
  return q;
}

TEST(ZolvQNumber, AgreesWithGmpRationals)
{
  std::mt19937_64 rng(11);
  for (int iter = 0; iter < 1000; ++iter) {
    mpq_class a = random_value(rng), b = random_value(rng);
    // Bit 0 of forms selects the form of x and bit 1 that of y. For forms = 2, x is asked for in
    // words and y is big.
    for (int forms = 0; forms < 4; ++forms) {
      QNumber x = as_form(a, forms & 1), y = as_form(b, forms & 2);
      // Stops the test if the operands were not built correctly, because each comparison after
      // that would be misleading.
      ASSERT_EQ(x.to_mpq(), a);
      ASSERT_EQ(y.to_mpq(), b);
      EXPECT_EQ((x + y).to_mpq(), mpq_class(a + b)) << a << " + " << b;
      EXPECT_EQ((x - y).to_mpq(), mpq_class(a - b)) << a << " - " << b;
      EXPECT_EQ((x * y).to_mpq(), mpq_class(a * b)) << a << " * " << b;
      if (b != 0) {
        EXPECT_EQ((x / y).to_mpq(), mpq_class(a / b)) << a << " / " << b;
      }
      EXPECT_EQ(x < y, a < b) << a << " < " << b;
      EXPECT_EQ(x == y, a == b) << a << " == " << b;
      EXPECT_EQ(zolv::cmp(x, y), (a > b) - (a < b));
      EXPECT_EQ(zolv::cmp_abs(x, y), (abs(a) > abs(b)) - (abs(a) < abs(b))) << "|" << a << "| vs |" << b << "|";
      mpz_class fl;
      mpz_fdiv_q(fl.get_mpz_t(), a.get_num_mpz_t(), a.get_den_mpz_t());
      EXPECT_EQ(x.floor().to_mpq(), mpq_class(fl)) << "floor " << a;
      EXPECT_EQ((-x).to_mpq(), mpq_class(-a));
      EXPECT_EQ(abs(x).to_mpq(), mpq_class(abs(a)));
      // Aliasing: x op= x.
      QNumber s = x;
      // A second name for s, so that subtraction and division also run with target and operand
      // being one object. s is reloaded from x before each operation, since the previous one
      // changed it.
      const QNumber& same = s;
      s += s;
      EXPECT_EQ(s.to_mpq(), mpq_class(a + a));
      s = x;
      s -= same;
      EXPECT_EQ(s, 0);
      s = x;
      s *= s;
      EXPECT_EQ(s.to_mpq(), mpq_class(a * a));
      if (a != 0) {
        s = x;
        s /= same;
        EXPECT_EQ(s, 1);
      }
      // divmod is checked here on integers with a non-zero divisor, against GMP's flooring
      // division, whose remainder has the divisor's sign.
      if (a.get_den() == 1 && b != 0 && b.get_den() == 1) {
        QNumber q, r;
        x.divmod(y, q, r);
        mpz_class eq, er;
        mpz_fdiv_qr(eq.get_mpz_t(), er.get_mpz_t(), a.get_num_mpz_t(), b.get_num_mpz_t());
        EXPECT_EQ(q.to_mpq(), mpq_class(eq)) << a << " divmod " << b;
        EXPECT_EQ(r.to_mpq(), mpq_class(er)) << a << " divmod " << b;
      }
      // Compares with the hash of the same value in the opposite form where it has one; a hash map
      // keyed by these numbers depends on the two being equal.
      EXPECT_EQ(x.hash(), as_form(a, !(forms & 1)).hash());
      EXPECT_EQ(QNumber::from_str(x.to_str()), x);
    }
  }
}

// States independently what the word form can hold: numerator and denominator within a long and
// neither equal to -2^63. The tests below use it to predict is_big after shrink.
bool fits_two_words(const mpq_class& v)
{
  return mpz_fits_slong_p(v.get_num_mpz_t()) && mpz_fits_slong_p(v.get_den_mpz_t()) &&
         mpz_cmp_si(v.get_num_mpz_t(), LONG_MIN) != 0 && mpz_cmp_si(v.get_den_mpz_t(), LONG_MIN) != 0;
}

TEST(ZolvQNumber, ShrinkMovesFittingBigValuesBack)
{
  struct Row {
    const char* what;
    QNumber value;
    bool moves;
    const char* text;
  };
  // The limits lie at 2^63 - 1 and -2^63 + 1, which move, and at 2^63 and -2^63, which do not. For
  // 1/-2^63 the sign goes to the numerator and leaves the denominator at 2^63, one too large.
  // 2^70/3 stays because of its numerator.
  const Row rows[] = {
      {"two-word stays", QNumber(-7, 3), false, "-7/3"},
      {"big 3", big("3"), true, "3"},
      {"big -5/7", bigq("-5", "7"), true, "-5/7"},
      {"big 2^63-1", big("9223372036854775807"), true, "9223372036854775807"},
      {"big -2^63+1", big("-9223372036854775807"), true, "-9223372036854775807"},
      {"big -2^63", big("-9223372036854775808"), false, "-9223372036854775808"},
      {"big 1/-2^63", bigq("1", "-9223372036854775808"), false, "-1/9223372036854775808"},
      {"big 2^63", big("9223372036854775808"), false, "9223372036854775808"},
      {"big 1/(2^63-1)", bigq("1", "9223372036854775807"), true, "1/9223372036854775807"},
      {"big 2^64-2^64", big("18446744073709551616") - big("18446744073709551616"), true, "0"},
      {"big 2^70/3", bigq("1180591620717411303424", "3"), false, "1180591620717411303424/3"},
  };
  for (const Row& r : rows) {
    // shrink works in place, so it runs on a copy and the row keeps the original for the
    // comparisons of value and hash.
    QNumber q = r.value;
    bool was_big = q.is_big();
    EXPECT_EQ(q.shrink(), r.moves) << r.what;
    EXPECT_EQ(q.is_big(), was_big && !r.moves) << r.what;
    EXPECT_EQ(q.to_str(), r.text) << r.what;
    EXPECT_EQ(q, r.value) << r.what;
    EXPECT_EQ(q.hash(), r.value.hash()) << r.what;
    // A second call has nothing left to do.
    EXPECT_FALSE(q.shrink()) << r.what;
    // shrunk leaves its object alone and returns the result, which is why it can be called on the
    // constant row.
    EXPECT_EQ(r.value.shrunk().is_big(), q.is_big()) << r.what;
  }
}

// Chains of the simplex's row step c := c + a*d, shrunk after every step as
// the rows are, against GMP: the two-word results after a big step and the
// overflow fallbacks from shrunk values must both be exact.
TEST(ZolvQNumber, ShrunkChainsAgreeWithGmp)
{
  std::mt19937_64 rng(78);
  for (int chain = 0; chain < 300; ++chain) {
    mpq_class exact = random_value(rng);
    // The start and the operands of each step get a random form, so a chain passes through mixed
    // operations as well as those purely in words.
    QNumber c = as_form(exact, rng() % 2);
    for (int step = 0; step < 12; ++step) {
      mpq_class a = random_value(rng), d = random_value(rng);
      QNumber qa = as_form(a, rng() % 2), qd = as_form(d, rng() % 2);
      switch (rng() % 4) {
        case 0:
          c += qa * qd;
          exact += a * d;
          break;
        case 1:
          c -= qa * qd;
          exact -= a * d;
          break;
        case 2:
          // Keeps magnitudes from growing without bound.
          if (d != 0) {
            c /= qd;
            exact /= d;
          }
          break;
        default:
          c = c * qa - qd;
          exact = exact * a - d;
      }
      exact.canonicalize();
      c.shrink();
      ASSERT_EQ(c.to_mpq(), exact) << "chain " << chain << " step " << step;
      // After shrink the form is fully determined: big exactly when the reduced value does not
      // fit. A leftover common factor or a missed move would show here even with the value right.
      ASSERT_EQ(c.is_big(), !fits_two_words(exact)) << exact;
      // Ends the chain once numerator and denominator together pass 400 bits; products would
      // otherwise keep lengthening the numbers.
      if (mpz_sizeinbase(exact.get_num_mpz_t(), 2) + mpz_sizeinbase(exact.get_den_mpz_t(), 2) > 400) break;
    }
  }
}

// c += a*b in one step (the simplex's row and value update) against GMP, in
// every mix of forms and with the operands aliased to c: the unreduced
// product and the single reduction must give the canonical value, and
// overflows in the words must fall back exactly.
TEST(ZolvQNumber, FusedMultiplyAddAgreesWithGmp)
{
  std::mt19937_64 rng(7878);
  auto canonical = [](const QNumber& q, const mpq_class& v) {
    // The words are compared, not only the value: the result must be
    // reduced with a positive denominator.
    return q.to_str() == v.get_str();
  };
  for (int iter = 0; iter < 4000; ++iter) {
    mpq_class c = random_value(rng), a = random_value(rng), b = random_value(rng);
    if (iter % 3 == 0) {
      // Denominators with shared factors, as pivoting makes them.
      mpz_class f = static_cast<long>(rng() % 5000) + 2;
      // For f = 10 the operands may be a = 3/20, b = 7/10 and c = 1/30. The product is 21/200, and
      // the sum is 20/600 + 63/600 = 83/600, so the denominators overlap without being equal.
      a = mpq_class(mpz_class(long(rng() % 20001) - 10000), f * (long(rng() % 50) + 1));
      b = mpq_class(mpz_class(long(rng() % 20001) - 10000), f);
      c = mpq_class(mpz_class(long(rng() % 20001) - 10000), f * (long(rng() % 50) + 1) * (long(rng() % 3) + 1));
      a.canonicalize();
      b.canonicalize();
      c.canonicalize();
    }
    mpq_class want = c + a * b;
    // The three bits of forms select the forms of c, a and b, which gives the eight mixes. x is
    // built anew for each, because add_mul updates it in place.
    for (int forms = 0; forms < 8; ++forms) {
      QNumber x = as_form(c, forms & 1), qa = as_form(a, forms & 2), qb = as_form(b, forms & 4);
      x.add_mul(qa, qb);
      ASSERT_TRUE(canonical(x, want)) << c << " + " << a << " * " << b << " gave " << x;
      x.shrink();
      ASSERT_EQ(x.is_big(), !fits_two_words(want)) << want;
    }
    QNumber s = as_form(c, false);
    // The target is also a factor, so the product must be formed from the old s. With c = 2 and b
    // = 3 the result is 2 + 2 x 3 = 8.
    s.add_mul(s, as_form(b, false));
    ASSERT_TRUE(canonical(s, mpq_class(c + c * b))) << "aliased factor: " << c << ", " << b;
    s = as_form(c, false);
    s.add_mul(s, s);
    ASSERT_TRUE(canonical(s, mpq_class(c + c * c))) << "aliased square: " << c;
  }
  // Word edges of the product and of the sum.
  const long edge = 3037000499l;  // floor(sqrt(2^63 - 1))
  // The first products, 9223372030926249001 and 9223372033963249500, lie just below 2^63 - 1. The
  // next two rows pass the limits in the sum, reaching 2^63 and -2^63. 5/6 - 5/6 has to become a
  // plain 0. In the last row 2^31 cancels, but the common denominator 2^32 x (2^32 - 1) overflows
  // a long.
  struct Row {
    QNumber c, a, b;
  } rows[] = {
      {QNumber(0l), QNumber(edge), QNumber(edge)},
      {QNumber(0l), QNumber(edge + 1), QNumber(edge)},
      {QNumber(LONG_MAX), QNumber(1l), QNumber(1l)},
      {QNumber(-LONG_MAX), QNumber(-1l), QNumber(1l)},
      {QNumber(1, edge), QNumber(1, edge), QNumber(1l)},
      {QNumber(1, edge), QNumber(1, edge + 2), QNumber(1, 3)},
      {QNumber(5, 6), QNumber(-5, 4), QNumber(2, 3)},
      {QNumber(1, 4294967296l), QNumber(4294967297l, 2147483648l), QNumber(2147483648l, 4294967295l)},
  };
  for (const Row& r : rows) {
    mpq_class want = r.c.to_mpq() + r.a.to_mpq() * r.b.to_mpq();
    QNumber x = r.c;
    x.add_mul(r.a, r.b);
    EXPECT_TRUE(canonical(x, want)) << r.c << " + " << r.a << " * " << r.b << " gave " << x;
  }
}

// The machine gcd against GMP's on the memo table's edge, the 32-bit
// division's, exact multiples (one remainder step), unbalanced pairs whose
// remainder drops into the table and large common powers of two.
TEST(ZolvQNumber, GcdAgreesWithGmp)
{
  std::mt19937_64 rng(1024);
  // Draws non-negative longs of very different sizes: around the table limit near 1024, of any bit
  // length, with many trailing zero bits, near 2^32, and full 63-bit values. Negating such a
  // value, as done below, cannot overflow.
  auto pick = [&]() -> long {
    switch (rng() % 6) {
      case 0:
        return long(rng() % 2048);
      case 1:
        return long(rng() >> (1 + rng() % 63));
      case 2:
        return long((rng() % 64 + 1) << (rng() % 56));
      case 3:
        return 4294967296l + long(rng() % 7) - 3;
      case 4:
        return 1020 + long(rng() % 8);
      default:
        return long(rng() >> 1);
    }
  };
  for (int i = 0; i < 200000; ++i) {
    long x = pick(), y = pick();
    switch (i % 4) {
      case 1:
        // Makes x an exact multiple of y. The factor is at most 1000000, which is below 2^20, so
        // the bound on y keeps the product within a long.
        if (y != 0 && y < (LONG_MAX >> 20)) x = y * long(rng() % 1000000 + 1);
        break;
      case 2:
        // The first remainder is the added part, at most 1022 and smaller than y: y = 5000 with
        // factor 3 and 7 added gives x = 15007, which leaves 7. The division by 1002 leaves room
        // for the factor and the addition.
        if (y > 1023 && y < LONG_MAX / 1002) x = y * long(rng() % 1000 + 1) + long(rng() % 1023);
        break;
      default:
        break;
    }
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), mpz_class(x).get_mpz_t(), mpz_class(y).get_mpz_t());
    ASSERT_EQ(zolv::gcd(x, y), g.get_si()) << x << ", " << y;
    // Swapped and with a negative operand; the result must be the same non-negative number.
    ASSERT_EQ(zolv::gcd(-y, x), g.get_si()) << -y << ", " << x;
  }
}

// ---------------------------------------------------------------------------

TEST(ZolvBVNumber, Table)
{
  std::size_t none = SIZE_MAX;
  // 2^62 is the largest power of two in a long, so the change to the big form must come exactly at
  // exponent 63.
  EXPECT_FALSE(BVNumber::pow2(61).is_big());
  EXPECT_FALSE(BVNumber::pow2(62).is_big());
  EXPECT_TRUE(BVNumber::pow2(63).is_big());
  EXPECT_EQ(BVNumber::pow2(63).to_str(), "9223372036854775808");
  // A negative number is taken modulo 2^8: -1 becomes 256 - 1 = 255. Negating zero further down
  // must give 0 and not 256, which would not fit the width.
  EXPECT_EQ(BVNumber::twos_complement(QNumber(-1), 8), 255);
  EXPECT_EQ(BVNumber::twos_complement(QNumber(5), 8), 5);
  QNumber out;
  BVNumber::neg(8, QNumber(1), &out);
  EXPECT_EQ(out, 255);
  BVNumber::neg(8, QNumber(0), &out);
  EXPECT_EQ(out, 0);
  QNumber t(300);
  BVNumber::trim(t, 8);
  // 300 - 256 = 44: trim keeps the low 8 bits.
  EXPECT_EQ(t, 44);
  t = 255l;
  BVNumber::trim(t, 8);
  EXPECT_EQ(t, 255);
  QNumber s = BVNumber::bit_left_shift(QNumber(1), 62);
  EXPECT_FALSE(s.is_big());
  EXPECT_EQ(s, 1l << 62);
  EXPECT_FALSE(BVNumber::bit_left_shift(QNumber(1), 61).is_big());
  EXPECT_TRUE(BVNumber::bit_left_shift(QNumber(3), 62).is_big());
  QNumber r = BVNumber::bit_right_shift(big("1267650600228229401496703205376"), 99);
  // The input is 2^100. The result 2 would fit the words, but the shift of a big number leaves it
  // big.
  EXPECT_EQ(r, 2);
  EXPECT_TRUE(r.is_big());
  // A C++ shift of a 64-bit word by 64 is undefined, so this count needs its own handling and must
  // give 0.
  EXPECT_EQ(BVNumber::bit_right_shift(QNumber(12345), 64), 0);
  QNumber x(5);
  // Clearing a bit that is already 0 beyond the word must not turn x big. Setting it adds 2^63 to
  // 5 and has to.
  BVNumber::set_bit(x, 63, false);
  EXPECT_FALSE(x.is_big());
  BVNumber::set_bit(x, 63, true);
  EXPECT_TRUE(x.is_big());
  EXPECT_EQ(x.to_str(), "9223372036854775813");
  // 12 is binary 1100, so the search upwards from bit 0 stops at 2, and from bit 4 it finds
  // nothing. The version for a long reports that as -1 instead of SIZE_MAX.
  EXPECT_EQ(BVNumber::scan_bit_1(QNumber(12), 0), 2u);
  EXPECT_EQ(BVNumber::scan_bit_1(QNumber(12), 4), none);
  EXPECT_EQ(BVNumber::scan_bit_1_l(12, 3), 3);
  EXPECT_EQ(BVNumber::scan_bit_1_l(12, 64), -1);
  EXPECT_EQ(BVNumber::scan_bit_0(QNumber(7), 0), 3u);
  // Above the top bit of a non-negative number the bits are 0, so a search that starts there
  // returns its start, in both forms.
  EXPECT_EQ(BVNumber::scan_bit_0(QNumber(7), 64), 64u);
  EXPECT_EQ(BVNumber::scan_bit_0(big("7"), 64), 64u);
  // Counted within the given width: 1 in 8 bits has 7 leading zeros and 0 has 8. 256 needs 9 bits,
  // and the count stops at 0 instead of going below.
  EXPECT_EQ(BVNumber::count_leading_zeros(QNumber(1), 8), 7u);
  EXPECT_EQ(BVNumber::count_leading_zeros(QNumber(0), 8), 8u);
  EXPECT_EQ(BVNumber::count_leading_zeros(QNumber(256), 8), 0u);
  EXPECT_EQ(BVNumber::count_leading_zeros(QNumber(1), 100), 99u);
  EXPECT_EQ(BVNumber::count_leading_zeros(big("1"), 100), 99u);
  EXPECT_TRUE(BVNumber::fits(QNumber(255), 8));
  EXPECT_FALSE(BVNumber::fits(QNumber(256), 8));
  // The 17 shows that a failed conversion leaves the output untouched. -2^63 does convert,
  // although it is held in the big form.
  long l = 17;
  EXPECT_FALSE(BVNumber::to_long(big("9223372036854775808"), &l));
  EXPECT_EQ(l, 17);
  EXPECT_TRUE(BVNumber::to_long(big("-9223372036854775808"), &l));
  EXPECT_EQ(l, LONG_MIN);
  EXPECT_TRUE(BVNumber::test_bit(big("1180591620717411303424"), 70));
  EXPECT_FALSE(BVNumber::test_bit(QNumber(5), 64));
}

}  // namespace

namespace {

TEST(ZolvDNumberPool, BlocksGrowByTheFactorUpToTheCap)
{
  using DNumber = zolv::la::DNumberPayload;
  // Walks the chain of blocks; the count rises when the pool had to ask for more memory.
  auto blocks = [] {
    int n = 0;
    for (auto* b = DNumber::pool.blocks; b; b = b->next) ++n;
    return n;
  };
  // The pool is static and shared. Records left free by earlier code would be handed out first,
  // and the block counts below would no longer hold.
  ASSERT_EQ(DNumber::pool.free_list, nullptr) << "pool already used";
  // Small sizes make the growth visible: four records use up the first block, and the cap of 5
  // already cuts the first increase.
  DNumber::pool.block_size = 4;
  DNumber::pool.growth = 1.5f;
  DNumber::pool.max_block_size = 5;
  std::vector<DNumber::num_repr*> recs;
  for (int i = 0; i < 4; ++i) recs.push_back(DNumber::num_repr::alloc(QNumber(i), QNumber(1, 3), i + 10));
  EXPECT_EQ(blocks(), 1);
  EXPECT_EQ(DNumber::pool.block_size, 5u);  // 4 x 1.5 = 6, capped at 5
  // The fifth record needs a second block. The size would grow from 5 to 7.5 and stays at the cap.
  recs.push_back(DNumber::num_repr::alloc(big("1180591620717411303424"), QNumber(-1), 7));
  EXPECT_EQ(blocks(), 2);
  EXPECT_EQ(DNumber::pool.block_size, 5u);
  // The first four records must be intact after the second block was added. Their contents differ,
  // so overlapping records would be noticed.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recs[i]->value, i);
    EXPECT_EQ(recs[i]->delta, QNumber(1, 3));
    EXPECT_EQ(recs[i]->count, i + 10);
  }
  EXPECT_EQ(recs[4]->value.to_str(), "1180591620717411303424");
  EXPECT_EQ(recs[4]->count, 7);
  // A released record is the next one handed out.
  DNumber::num_repr* last = recs.back();
  // One call returns the record although its count is 7. The following allocation must yield the
  // same address, which shows that the free list hands back the latest release first.
  DNumber::num_repr::release(last);
  recs.pop_back();
  EXPECT_EQ(DNumber::num_repr::alloc(QNumber(2), QNumber(0l), 1), last);
  // The record is in use again, so it goes back on the list for the final loop to release.
  recs.push_back(last);
  for (auto* r : recs) DNumber::num_repr::release(r);
}

}  // namespace
