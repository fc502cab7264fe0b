// The interval domain of the floating-point solver: the packed order and
// mid points by enumeration of small formats, entailment and redundancy of
// bounds, intervals along the trail, the propagation engine's mechanics,
// point results of the projections, the deduction manager and the watch
// lists.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "unit/zolv/theory/fp/icp_support.h"
#include "zolv/theory/fp/fpicp.h"
#include "zolv/theory/fp/fpintervaldeduction.h"
#include "zolv/theory/fp/fpvalueinterval.h"
#include "zolv/utils/logger.h"

namespace {

using namespace fp_test;
using zolv::l_False;
using zolv::l_True;
using zolv::l_Undef;
using zolv::TheoryLit;
using namespace zolv::fp;

// The second number counts stored fraction bits, without the hidden bit, so the sorts written (3,
// 3) and (3, 5) in the comments here appear in the code as Fmt{3, 2} and Fmt{3, 4}.
const Fmt F32{8, 23}, F16{5, 10}, F64{11, 52};

// Every canonical value of a format, in increasing packed order.
std::vector<std::uint64_t> packed_chain(const Fmt& f)
{
  std::vector<std::uint64_t> neg, pos;
  // m runs over the patterns with a clear sign bit, and the sign is added for the negative twin.
  // For Fmt{3, 2} that is 0 to 31; the patterns 29 to 31 are NaN and are skipped, which leaves 29
  // magnitudes of each sign.
  for (std::uint64_t m = 0; m <= (f.mask() >> 1); ++m) {
    if (f.is_nan(m)) continue;
    pos.push_back(m);
    neg.push_back(m | f.sign_bit());
  }
  // NaN stands for one value, its canonical pattern, and is the least element. An interval can
  // therefore hold NaN exactly when its lower end is NaN, a fact the later tests lean on.
  std::vector<std::uint64_t> chain{f.nan()};
  // Negative values shrink as their magnitude grows, so they are appended backwards: -inf comes
  // first and -0 last, directly before +0. The condition tests i before decrementing it, which
  // keeps the unsigned index from wrapping below zero.
  for (std::size_t i = neg.size(); i-- > 0;) chain.push_back(neg[i]);
  chain.insert(chain.end(), pos.begin(), pos.end());
  return chain;
}

// The position in the chain serves as the oracle: each comparison of two values must agree with
// the comparison of their indices. Taking the full square of pairs (59 by 59 for Fmt{3, 2}) checks
// both directions and the equal case as well.
TEST(FpPackedOrder, ChainOfSmallFormatsIsStrictlyIncreasing)
{
  for (const Fmt& f : {Fmt{3, 2}, Fmt{3, 4}}) {
    const std::vector<std::uint64_t> chain = packed_chain(f);
    for (std::size_t i = 0; i < chain.size(); ++i)
      for (std::size_t j = 0; j < chain.size(); ++j) {
        const IEEEFloat a = val(f, chain[i]), b = val(f, chain[j]);
        ASSERT_EQ(packed_lt(a, b), i < j) << std::hex << chain[i] << " " << chain[j];
        ASSERT_EQ(packed_eq(a, b), i == j);
        // The Packed wrapper has its own comparison operator, which must agree with the free
        // functions packed_lt and packed_eq on the same pair.
        ASSERT_EQ(IEEEFloat::Packed(a) <= IEEEFloat::Packed(b), i <= j);
      }
  }
}

// Mid points of every pair of (3, 3) and (3, 5) values lie between the
// operands and never raise.
TEST(FpMidPoints, EveryPairOfSmallFormatsGivesAValueBetween)
{
  for (const Fmt& f : {Fmt{3, 2}, Fmt{3, 4}}) {
    const std::vector<std::uint64_t> chain = packed_chain(f);
    // Maps a bit pattern back to its rank. The lookups below use at(), so a mid point with a
    // pattern outside the chain, such as a NaN that is not canonical, throws and fails the test.
    std::map<std::uint64_t, std::size_t> pos;
    for (std::size_t i = 0; i < chain.size(); ++i) pos[chain[i]] = i;
    for (std::size_t i = 0; i < chain.size(); ++i)
      for (std::size_t j = 0; j < chain.size(); ++j) {
        const IEEEFloat a = val(f, chain[i]), b = val(f, chain[j]);
        IEEEFloat ma, mp;
        ASSERT_NO_THROW(ma = utils::pick_mid_avg(a, b)) << std::hex << chain[i] << " " << chain[j];
        ASSERT_NO_THROW(mp = utils::pick_mid_packed(a, b)) << std::hex << chain[i] << " " << chain[j];
        // The operands are tried in both orders, so the range to test against is sorted by rank
        // first.
        const std::size_t lo = std::min(i, j), hi = std::max(i, j);
        const std::size_t pa = pos.at(bits_of(ma)), pp = pos.at(bits_of(mp));
        EXPECT_TRUE(lo <= pa && pa <= hi) << "avg " << std::hex << chain[i] << " " << chain[j] << " -> " << bits_of(ma);
        // For a pair of equal values the two functions part ways: the average has to give the
        // value back, as lo and hi coincide in the check above, while the packed mid point moves
        // one step up.
        if (i == j) {
          // The packed successor, +inf staying where it is.
          EXPECT_EQ(pp, std::min(i + 1, chain.size() - 1)) << std::hex << chain[i];
        } else {
          EXPECT_TRUE(lo <= pp && pp <= hi) << "packed " << std::hex << chain[i] << " " << chain[j] << " -> "
                                            << bits_of(mp);
          // Progress: strictly above the lower operand unless adjacent.
          if (hi - lo > 1) {
            // Without this, splitting an interval at its packed mid point could hand back the
            // lower end and make no headway. The result may still equal the upper operand, and the
            // average is not held to this stricter check.
            EXPECT_LT(lo, pp) << std::hex << chain[i] << " " << chain[j];
          }
        }
      }
  }
}

// The rounding mode has no effect on the numbers used in this file: small integers are exact in
// binary32, which represents each integer up to 2^24.
IEEEFloat num(const Fmt& f, long n) { return IEEEFloat::from_number(zolv::QNumber(n), ifmt(f), IEEEFloat::RM_NEAREST_EVEN); }

TEST(FpMidPoints, Rows)
{
  // Hand-computed binary32 cases, for values the small formats cannot show and for the exact
  // results that the enumeration above leaves open.
  const Fmt f = F32;
  EXPECT_EQ(bits_of(utils::pick_mid_avg(num(f, 1), num(f, 3))), bits_of(num(f, 2)));
  EXPECT_EQ(bits_of(utils::pick_mid_avg(num(f, 3), num(f, 1))), bits_of(num(f, 2)));
  IEEEFloat one = num(f, 1), above = one;
  above.next_representable(true);
  // The exact mean of 1 and its successor is 1 + 2^-24, half way between two neighbours. Both
  // rounding to even and rounding down give 1, so this row alone does not tell the modes apart;
  // the next pair does.
  EXPECT_EQ(bits_of(utils::pick_mid_avg(one, above)), bits_of(one));
  IEEEFloat m1 = num(f, -1), below = m1;
  below.next_representable(false);
  // The exact mean is -(1 + 2^-24). Rounding to even would give -1, whose last fraction bit is 0,
  // so expecting the lower neighbour fixes the average as rounding toward negative.
  EXPECT_EQ(bits_of(utils::pick_mid_avg(m1, below)), bits_of(below));
  const std::uint64_t mz = f.sign_bit(), pz = 0;
  // Under rounding toward negative the sum of -0 and +0 is -0, and the order of the operands does
  // not change that.
  EXPECT_EQ(bits_of(utils::pick_mid_avg(val(f, mz), val(f, pz))), mz);
  EXPECT_EQ(bits_of(utils::pick_mid_avg(val(f, pz), val(f, mz))), mz);
  // Opposite infinities have no arithmetic mean, as their sum is NaN; the expected answer is +0.
  EXPECT_EQ(bits_of(utils::pick_mid_avg(val(f, f.exp_ones() | f.sign_bit()), val(f, f.exp_ones()))), 0u);
  IEEEFloat half_max = IEEEFloat::max_value(ifmt(f));
  // Halving the largest value only lowers its exponent, so the quotient is exact and the mode set
  // here does not alter it.
  half_max.set_rounding_mode(IEEEFloat::RM_TOWARD_NEGATIVE);
  half_max /= num(f, 2);
  half_max.self_neg();
  // With one infinite end the plain average would be infinite too and would not split the range.
  // The expected point is finite: minus half the largest value, which lies between -inf and 5.
  EXPECT_EQ(bits_of(utils::pick_mid_avg(val(f, f.exp_ones() | f.sign_bit()), num(f, 5))), bits_of(half_max));
  // A mean with NaN would itself be NaN, so the average has to give the same answer as the packed
  // mid point in this case.
  EXPECT_EQ(bits_of(utils::pick_mid_avg(num(f, 7), val(f, f.nan()))),
            bits_of(utils::pick_mid_packed(num(f, 7), val(f, f.nan()))));
  // The patterns of 1 and 4 are 0x3F800000 and 0x40800000, and half way between them lies
  // 0x40000000, which is 2. The arithmetic average would be 2.5: the packed mid point halves the
  // number of values, not the distance.
  EXPECT_EQ(bits_of(utils::pick_mid_packed(num(f, 1), num(f, 4))), 0x40000000u);
  EXPECT_EQ(bits_of(utils::pick_mid_packed(num(f, 4), num(f, 1))), 0x40000000u);
  // Between -1 and 1 the two middle ranks are -0 and +0, and the upper one is chosen. The
  // infinities below are symmetric in the same way.
  EXPECT_EQ(bits_of(utils::pick_mid_packed(num(f, -1), num(f, 1))), 0u);
  EXPECT_EQ(bits_of(utils::pick_mid_packed(val(f, f.exp_ones() | f.sign_bit()), val(f, f.exp_ones()))), 0u);
  // Equal operands: the packed successor; -0 gives +0 and +inf stays.
  EXPECT_EQ(bits_of(utils::pick_mid_packed(val(f, f.nan()), val(f, f.nan()))), f.exp_ones() | f.sign_bit());
  EXPECT_EQ(bits_of(utils::pick_mid_packed(val(f, mz), val(f, mz))), 0u);
  // Pattern 1 is the smallest positive subnormal, the direct packed successor of +0.
  EXPECT_EQ(bits_of(utils::pick_mid_packed(val(f, pz), val(f, pz))), 1u);
  EXPECT_EQ(bits_of(utils::pick_mid_packed(val(f, f.exp_ones()), val(f, f.exp_ones()))), f.exp_ones());
  EXPECT_EQ(bits_of(IEEEFloat::max_value(ifmt(F32))), 0x7F7FFFFFu);
  EXPECT_EQ(bits_of(IEEEFloat::max_value(ifmt(F64))), 0x7FEFFFFFFFFFFFFFull);
}

TEST(FpMidPoints, IncrementAndDecrement)
{
  const Fmt f = F16;
  IEEEFloat a = val(f, f.sign_bit());
  // The flag decides whether the two zeros count as separate steps. With true, -0 steps to +0;
  // with false, as for b below, the step passes over +0 and lands on the smallest subnormal.
  a.increment(true);
  EXPECT_EQ(bits_of(a), 0u);
  IEEEFloat b = val(f, f.sign_bit());
  b.increment(false);
  EXPECT_EQ(bits_of(b), 1u);
  IEEEFloat c = val(f, 0);
  // The mirror case going down: with true, +0 steps to -0 and not to the first negative subnormal.
  c.decrement(true);
  EXPECT_EQ(bits_of(c), f.sign_bit());
  // A subnormal has an exponent field of zero, so the largest one has each fraction bit set and
  // nothing else.
  EXPECT_EQ(bits_of(IEEEFloat::max_subnormal_value(ifmt(f))), f.frac_ones());
}

class FpIntervalFixture : public ::testing::Test {
 protected:
  FpIntervalFixture() : dom(&tm)
  {
    // x is created before y, and both before the terms a test makes for itself.
    // DebugDumpInIncreasingId relies on this creation order for its expected ids.
    x = fp_var(tm, F32, "x");
    y = fp_var(tm, F32, "y");
  }
  IEEEFloat n(long v) { return num(F32, v); }
  IEEEFloat bits(std::uint64_t b) { return val(F32, b); }

  // dom is constructed from the address of tm, so tm has to stay declared before it: members are
  // built in this order and destroyed in reverse.
  TermManager tm;
  FpIntervalDomain dom;
  const Term* x;
  const Term* y;
};

TEST_F(FpIntervalFixture, Entailment)
{
  const IEEEFloat pz = bits(0), mz = bits(F32.sign_bit()), nan = bits(F32.nan()), minf = bits(F32.exp_ones() | F32.sign_bit());
  // One row is a pair of bounds. la and lb are true for a lower bound (term >= value) and false
  // for an upper bound, and expected says whether the first bound entails the second.
  struct Row {
    bool la;
    const Term* ta;
    IEEEFloat va;
    bool lb;
    const Term* tb;
    IEEEFloat vb;
    bool expected;
  } rows[] = {
      {true, x, n(1), true, x, n(0), true},      {true, x, n(0), true, x, n(1), false},
      {false, x, n(1), true, x, n(0), false},    {true, x, n(1), true, y, n(1), false},
      {true, x, pz, true, x, mz, true},          {true, x, mz, true, x, pz, false},
      {false, x, mz, false, x, pz, true},        {true, x, minf, true, x, nan, true},
      {false, x, nan, false, x, minf, true},
  };
  // Entailment needs the same term and the same direction. x >= 1 entails x >= 0, but not the
  // reverse. Values compare in packed order, so x >= +0 entails x >= -0, and x <= NaN, which
  // leaves NaN alone, entails x <= -inf.
  for (const Row& r : rows) {
    FpBoundElement* a = dom.new_FpBoundElement(r.la, r.ta, r.va);
    FpBoundElement* b = dom.new_FpBoundElement(r.lb, r.tb, r.vb);
    EXPECT_EQ(dom.leq(a, b), r.expected) << a->to_str() << " entails " << b->to_str();
    dom.release_FpBoundElement(a);
    dom.release_FpBoundElement(b);
  }
  FpBoundElement* u = dom.new_FpBoundElement(false, x, n(1));
  // bottom acts as false and entails each element tried here; top acts as true and is entailed by
  // each of them, itself included, but does not entail a real bound.
  EXPECT_TRUE(dom.leq(dom.bottom(), dom.top()));
  EXPECT_TRUE(dom.leq(dom.bottom(), u));
  EXPECT_TRUE(dom.leq(u, dom.top()));
  EXPECT_FALSE(dom.leq(dom.top(), u));
  EXPECT_TRUE(dom.leq(dom.top(), dom.top()));
  dom.release_FpBoundElement(u);
}

// Stores the text of a report when it arrives, so the expectations can check both the pairs and
// their order without keeping the pointers passed in.
struct Recorder : FpRedundancyListener {
  std::vector<std::string> reports;
  void notify_redundant(const FpBoundElement* r, const FpBoundElement* by) override
  {
    reports.push_back(r->to_str() + " by " + by->to_str());
  }
};

TEST_F(FpIntervalFixture, RedundancyRemoval)
{
  for (bool with_proofs : {true, false}) {
    // A bounds constraint is a disjunction, so the stronger bound is the superfluous one: x >= 3
    // adds nothing beside x >= 1, nor y <= 2 beside y <= 5. The weaker bound of each pair stays.
    std::vector<FpBoundElement*> v{dom.new_FpBoundElement(true, x, n(3)), dom.new_FpBoundElement(false, y, n(2)),
                                   dom.new_FpBoundElement(true, x, n(1)), dom.new_FpBoundElement(false, y, n(5))};
    // remove_redundant takes elements out of v without releasing them. The copy keeps them
    // reachable for the comparisons below and for the release at the end.
    std::vector<FpBoundElement*> all = v;
    Recorder rec;
    // The listener is optional. With null the same bounds are removed, and nothing is recorded.
    dom.remove_redundant(v, with_proofs ? &rec : nullptr);
    ASSERT_EQ(v.size(), 2u);
    // The survivors are the original objects in their original relative order, not copies.
    EXPECT_EQ(v[0], all[2]);
    EXPECT_EQ(v[1], all[3]);
    if (with_proofs) {
      ASSERT_EQ(rec.reports.size(), 2u);
      EXPECT_EQ(rec.reports[0], all[0]->to_str() + " by " + all[2]->to_str());
      EXPECT_EQ(rec.reports[1], all[1]->to_str() + " by " + all[3]->to_str());
    } else {
      EXPECT_TRUE(rec.reports.empty());
    }
    for (FpBoundElement* e : all) dom.release_FpBoundElement(e);
  }
  // Lower and upper bounds of one term are not combined; equal values stay.
  std::vector<FpBoundElement*> w{dom.new_FpBoundElement(true, x, n(1)), dom.new_FpBoundElement(false, x, n(0)),
                                 dom.new_FpBoundElement(true, x, n(1))};
  std::vector<FpBoundElement*> all = w;
  Recorder rec;
  dom.remove_redundant(w, &rec);
  EXPECT_EQ(w.size(), 3u);
  // One report is made although the vector keeps its three elements, so the number of reports is
  // not the number of removals.
  EXPECT_EQ(rec.reports.size(), 1u);
  // The returned constraint belongs to the caller, who deletes it; the elements in w are released
  // separately afterwards.
  FpBoundsConstraint* c = dom.get_constraint(w);
  EXPECT_EQ(c->size(), 3u);
  EXPECT_EQ(c->to_str().substr(0, 4), "C[ M");
  delete c;
  for (FpBoundElement* e : all) dom.release_FpBoundElement(e);
}

TEST_F(FpIntervalFixture, Printing)
{
  FpBoundElement e(true, nullptr, n(1));
  EXPECT_EQ(e.to_str(), "MI(<NULL> >= " + n(1).to_str() + ")");
  FpBoundElement u(false, x, n(2));
  EXPECT_EQ(u.to_str(), "MI(x <= " + n(2).to_str() + ")");
  const Term* atom = tm.make_fp_lt(x, y);
  // The second argument of TheoryLit is the negation, which shows in the text as a leading
  // exclamation mark. The number in braces is the id of the atom.
  FpTLitConstraint neg(TheoryLit(atom, true)), pos(TheoryLit(atom, false));
  EXPECT_EQ(neg.to_str(), "C[ !" + atom->to_str() + "{" + std::to_string(atom->get_id()) + "} ]");
  EXPECT_EQ(pos.to_str(), "C[ " + atom->to_str() + "{" + std::to_string(atom->get_id()) + "} ]");
  FpBoundsConstraint empty;
  EXPECT_EQ(empty.to_str(), "C[ ]");
  // An interval without init has no ends to print. After init with a term it spans the whole
  // format, from NaN, the least value, to +inf.
  FpValueInterval unset;
  EXPECT_EQ(unset.to_str(), "[EMPTY]");
  FpValueInterval fresh;
  fresh.init(&tm, x);
  EXPECT_EQ(fresh.to_str(), "[" + bits(F32.nan()).to_str() + ":" + bits(F32.exp_ones()).to_str() + "]1");
}

// Bounds pushed here are not released by the test, unlike the elements used directly with the
// domain. Each term's history starts with one entry for its full range, and each tightening push
// adds another.
TEST_F(FpIntervalFixture, TrailPushesPopsAndConflicts)
{
  FpBoundsTrail trail(dom);
  trail.push_bound(dom.new_FpBoundElement(true, x, n(5)));
  trail.push_bound(dom.new_FpBoundElement(false, x, n(3)));
  // x >= 5 and x <= 3 leave nothing, so the trail names x as the conflicting term. Popping the
  // second bound clears the conflict and brings the upper end back to +inf.
  EXPECT_EQ(trail.conflict, x);
  trail.pop_bound();
  EXPECT_EQ(trail.conflict, nullptr);
  EXPECT_EQ(bits_of(trail.get_interval(x).get_lower()), bits_of(n(5)));
  EXPECT_EQ(bits_of(trail.get_interval(x).get_upper()), F32.exp_ones());
  // A bound that does not tighten makes no entry.
  const std::size_t before = trail.changed.size();
  trail.push_bound(dom.new_FpBoundElement(true, x, n(5)));
  EXPECT_EQ(trail.changed.size(), before);
  // Even a push that tightened nothing needs its own pop. The two entries expected next, the full
  // range and x >= 5, show that this pop undid the idle push and not the earlier bound.
  trail.pop_bound();
  EXPECT_EQ(trail.get_interval(x).history.size(), 2u);
  // -0 lies below +0; a lower bound NaN never tightens.
  trail.push_bound(dom.new_FpBoundElement(true, y, bits(F32.sign_bit())));
  trail.push_bound(dom.new_FpBoundElement(true, y, bits(0)));
  // Three entries are the full range, the bound at -0 and the bound at +0: the two zeros are
  // distinct values here, so moving from one to the other is a real tightening.
  EXPECT_EQ(trail.get_interval(y).history.size(), 3u);
  trail.push_bound(dom.new_FpBoundElement(true, y, bits(F32.nan())));
  EXPECT_EQ(trail.get_interval(y).history.size(), 3u);

  const Term* z = fp_var(tm, F32, "z");
  // NaN is the least value, so an upper bound of NaN leaves NaN as the single value, and the NaN
  // status is definitely true.
  trail.push_bound(dom.new_FpBoundElement(false, z, bits(F32.nan())));
  EXPECT_TRUE(trail.get_interval(z).singleton());
  EXPECT_EQ(trail.get_interval(z).get_nan(), l_True);
  const Term* w = fp_var(tm, F32, "w");
  const IEEEFloat minf = bits(F32.exp_ones() | F32.sign_bit());
  trail.push_bound(dom.new_FpBoundElement(false, w, minf));
  // The interval is [NaN, -inf], which holds two neighbouring values, so the status is open. The
  // lower bound at -inf then cuts off NaN and leaves one value that is known not to be NaN.
  EXPECT_EQ(trail.get_interval(w).get_nan(), l_Undef);
  trail.push_bound(dom.new_FpBoundElement(true, w, minf));
  EXPECT_TRUE(trail.get_interval(w).singleton());
  EXPECT_EQ(trail.get_interval(w).get_nan(), l_False);

  // A numeral's interval is its value.
  const Term* seven = fp_const(tm, F32, bits_of(n(7)));
  // No bound has been pushed on the numeral yet; its interval starts as the point 7. That is why 7
  // >= 7 passes quietly, while 7 <= 6 empties it at once.
  EXPECT_TRUE(trail.get_interval(seven).singleton());
  trail.push_bound(dom.new_FpBoundElement(true, seven, n(7)));
  EXPECT_EQ(trail.conflict, nullptr);
  trail.push_bound(dom.new_FpBoundElement(false, seven, n(6)));
  EXPECT_EQ(trail.conflict, seven);
  // Emptiness comes before NaN.
  EXPECT_EQ(trail.get_interval(seven).get_nan(), l_False);
  while (!trail.bounds.empty()) trail.pop_bound();
  // The first entry, the full range, outlives the popping of the whole trail.
  EXPECT_EQ(trail.get_interval(x).history.size(), 1u);
}

TEST_F(FpIntervalFixture, DebugDumpInIncreasingId)
{
  FpBoundsTrail trail(dom);
  // b is created before a, so neither the alphabet nor the order in which the intervals are
  // requested below matches the expected output x, y, b, a. Sorting by id is what gives that
  // order.
  const Term* b = fp_var(tm, F32, "b");
  const Term* a = fp_var(tm, F32, "a");
  trail.get_interval(b);
  trail.get_interval(a);
  trail.get_interval(y);
  trail.get_interval(x);
  testing::internal::CaptureStdout();
  trail.debug_dump(true);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<const Term*> order{x, y, b, a};
  std::size_t at = 0;
  for (const Term* t : order) {
    // The blank in front and the assignment sign behind keep a one-letter name from matching
    // inside the header or inside a value.
    const std::size_t p = out.find(" " + t->to_shallow_str() + " := ");
    ASSERT_NE(p, std::string::npos) << out;
    EXPECT_LT(at, p) << out;
    at = p;
  }
  EXPECT_EQ(out.substr(0, 19), "BEGIN VALUE DOMAIN\n");
}

// ---------------------------------------------------------------------------
// The engine

class FpIcpFixture : public FpIntervalFixture {
 protected:
  // Writes an interval straight into elem, bypassing any trail. init sets up the entry in the
  // right format, then its two ends are overwritten. The ends are not compared, so a lower end
  // above the upper one would yield an empty interval.
  void set(const Term* t, const IEEEFloat& lo, const IEEEFloat& hi)
  {
    FpValueInterval& i = elem.intervals[t];
    i.init(lo.get_format());
    i.lower_top() = lo;
    i.upper_top() = hi;
  }
  // Returns null when the last check_sat left t as it was. The pointer leads into the map held by
  // icp, so it should be used before the next check, which starts a new set of narrowed intervals.
  const FpValueInterval* narrowed(const FpIcp& icp, const Term* t)
  {
    auto it = icp.get_narrowed().find(t);
    return it == icp.get_narrowed().end() ? nullptr : &it->second;
  }
  IEEEFloat nan() { return bits(F32.nan()); }
  IEEEFloat pinf() { return bits(F32.exp_ones()); }
  IEEEFloat minf() { return bits(F32.exp_ones() | F32.sign_bit()); }
  IEEEFloat pz() { return bits(0); }
  IEEEFloat mz() { return bits(F32.sign_bit()); }
  // The input of the engine, shared by set() and check_sat. Tests that loop over rows assign a
  // fresh element first, or intervals of an earlier row would leak into the next.
  FpValueElement elem;
};

TEST_F(FpIcpFixture, NegatedLiteralFirstThenPositive)
{
  FpIcp icp(nullptr, dom, true, 1);
  const Term* sum = tm.make_fp_add(tm.make_fprounding_even(), x, y);
  const Term* atom = tm.make_fp_lt(sum, y);
  FpTLitConstraint neg(TheoryLit(atom, true)), pos(TheoryLit(atom, false));
  // The negated literal goes first, so the projections of the sum already exist when the positive
  // literal arrives. The second call must add its own relational projections without making those
  // of the sum again.
  icp.check_sat(elem, &neg, 1, false);
  icp.check_sat(elem, &pos, 1, false);
  ASSERT_NE(icp.get_lit_projs(TheoryLit(atom, false)), nullptr);
  // Two for each polarity, one narrowing the left side of the comparison and one the right.
  EXPECT_EQ(icp.get_lit_projs(TheoryLit(atom, false))->size(), 2u);
  EXPECT_EQ(icp.get_lit_projs(TheoryLit(atom, true))->size(), 2u);
  // One direct and two inverse projections of the sum, made once.
  ASSERT_NE(icp.get_op_projs(atom), nullptr);
  EXPECT_EQ(icp.get_op_projs(atom)->size(), 3u);
  EXPECT_FALSE((*icp.get_op_projs(atom))[0]->inverse);
  // Queue: direct, relational, inverse.
  icp.init_propagation(TheoryLit(atom, false));
  // Three projections of the sum and two of the comparison. The direct one leads, since the
  // comparison can only use the range of the sum once it has been computed; the inverse ones come
  // last and carry the narrowed sum back to x and y.
  ASSERT_EQ(icp.get_queue().size(), 5u);
  EXPECT_EQ(icp.get_queue()[0]->data.result, sum);
  // A relational projection has no result term, as it only constrains its operands.
  EXPECT_EQ(icp.get_queue()[1]->data.result, nullptr);
  EXPECT_TRUE(icp.get_queue()[4]->inverse);
}

TEST_F(FpIcpFixture, BoundsConstraints)
{
  FpIcp icp(nullptr, dom, true, 1);
  set(x, n(1), n(5));
  set(y, n(1), n(5));
  // With x and y both in [1, 5], x >= 6 and y <= 0 are false. No disjunct is left, so check_sat
  // reports a conflict, and the constraint is not unit either.
  FpBoundsConstraint all_false;
  all_false.push_back(FpBoundElement(true, x, n(6)));
  all_false.push_back(FpBoundElement(false, y, n(0)));
  EXPECT_FALSE(icp.check_sat(elem, &all_false, 1, false));
  EXPECT_FALSE(icp.is_unit(elem, &all_false));
  // Both disjuncts are undecided on [1, 5]. Either one could be the true one, so narrowing x or y
  // would lose solutions, and nothing may change.
  FpBoundsConstraint two_undef;
  two_undef.push_back(FpBoundElement(true, x, n(3)));
  two_undef.push_back(FpBoundElement(false, y, n(3)));
  EXPECT_TRUE(icp.check_sat(elem, &two_undef, 1, false));
  EXPECT_EQ(icp.get_narrowed().size(), 0u);
  EXPECT_FALSE(icp.is_unit(elem, &two_undef));
  // x >= 6 is false, so y <= 3 has to hold and cuts y from [1, 5] to [1, 3]. is_unit answers the
  // same question without narrowing.
  FpBoundsConstraint one;
  one.push_back(FpBoundElement(true, x, n(6)));
  one.push_back(FpBoundElement(false, y, n(3)));
  EXPECT_TRUE(icp.is_unit(elem, &one));
  EXPECT_TRUE(icp.check_sat(elem, &one, 1, false));
  ASSERT_EQ(icp.get_narrowed().size(), 1u);
  EXPECT_EQ(bits_of(narrowed(icp, y)->get_lower()), bits_of(n(1)));
  EXPECT_EQ(bits_of(narrowed(icp, y)->get_upper()), bits_of(n(3)));
  // A bound on a term without an interval holds.
  const Term* fresh = fp_var(tm, F32, "fresh");
  FpBoundsConstraint absent;
  absent.push_back(FpBoundElement(true, x, n(6)));
  absent.push_back(FpBoundElement(true, fresh, n(6)));
  // The bound on the absent term counts as true, which satisfies the disjunction. That is why x >=
  // 6 being false does not force anything.
  EXPECT_TRUE(icp.check_sat(elem, &absent, 1, false));
  EXPECT_EQ(icp.get_narrowed().size(), 0u);
  EXPECT_FALSE(icp.is_unit(elem, &absent));
  FpBoundsConstraint none;
  // An empty disjunction has no bound left to propagate and is not unit, whereas a null pointer is
  // answered with true.
  EXPECT_FALSE(icp.is_unit(elem, &none));
  EXPECT_TRUE(icp.is_unit(elem, nullptr));
}

TEST_F(FpIcpFixture, SinglePropagationLimit)
{
  zolv::Logger logger;
  std::ostringstream log;
  logger.set_out(&log);
  // Verbosity and section both have to be enabled for the message to reach the stream that is
  // searched at the end.
  logger.set_verbosity(3);
  logger.enable_section("FPACDCL");
  FpIcp icp(&logger, dom, true, 1);
  // The engine lives across the loop, because the limit counts successive deductions on x over
  // several calls to check_sat.
  icp.set_single_propoagation_limit(2);
  set(x, nan(), pinf());
  for (int k = 0; k < 4; ++k) {
    // x <= 100 - k: a new bound on x each time.
    FpBoundsConstraint c;
    c.push_back(FpBoundElement(false, x, n(100 - k)));
    // Bounds constraints narrow directly; use a literal for the chain.
    const Term* atom = tm.make_fp_le(x, fp_const(tm, F32, bits_of(n(100 - k))));
    FpTLitConstraint lit(TheoryLit(atom, false));
    // Refusing a deduction is not a conflict: the call still answers true.
    EXPECT_TRUE(icp.check_sat(elem, &lit, 1, true));
    if (k < 3)
      EXPECT_NE(narrowed(icp, x), nullptr) << k;
    else
      EXPECT_EQ(narrowed(icp, x), nullptr);
  }
  EXPECT_NE(log.str().find("Not deducing x because detected chain of size 3 (limit is 2)"), std::string::npos)
      << log.str();
}

TEST_F(FpIcpFixture, WritersAndRounding)
{
  FpIcp icp(nullptr, dom, true, 1);
  FpBoundsConstraint none;
  // Ties icp to elem before its methods are called directly. The empty constraint gives it nothing
  // to propagate, and the answer is ignored. The tests below that call single projections begin
  // the same way.
  icp.check_sat(elem, &none, 1, false);
  set(x, nan(), nan());
  // Ruling out NaN in [NaN, NaN] removes the single value it holds, so the interval becomes empty.
  icp.set_nan(x, false);
  EXPECT_TRUE(icp.domain(x).is_empty());
  const Term* r = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  // The flag asks for the mode of a lower end (true) or an upper end (false). While the mode is
  // unknown, each end rounds outward, so the interval covers the result of whichever mode is
  // picked later.
  EXPECT_EQ(icp.get_rounding(r, true), IEEEFloat::RM_TOWARD_NEGATIVE);
  EXPECT_EQ(icp.get_rounding(r, false), IEEEFloat::RM_TOWARD_POSITIVE);
  EXPECT_EQ(icp.get_rounding(tm.make_fprounding_zero(), true), IEEEFloat::RM_TOWARD_ZERO);
  // Once the mode has a value, that value replaces the outward rounding. The upper end, which
  // rounded toward positive just before, now rounds to nearest.
  icp.set_rounding_value(r, IEEEFloat::RM_NEAREST_EVEN);
  EXPECT_EQ(icp.get_rounding(r, false), IEEEFloat::RM_NEAREST_EVEN);
}

TEST_F(FpIcpFixture, UnknownRoundingRoundsOutward)
{
  // 1 + 2^-30 is not a binary32 value: the bounds of x = y + z round apart.
  const Term* r = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term* z = fp_var(tm, F32, "z");
  const Term* s = tm.make_fp_add(r, y, z);
  IEEEFloat tiny = bits(0x30800000);  // 2^-30
  // -1 uses the unknown rounding variable, and 1 uses rounding toward zero as the contrast.
  for (int mode : {-1, 1}) {
    FpValueElement e;
    // Assigning an empty element drops the intervals set in the previous round.
    elem = e;
    set(y, n(1), n(1));
    set(z, tiny, tiny);
    FpIcp icp(nullptr, dom, true, 1);
    const Term* sum = mode < 0 ? s : tm.make_fp_add(tm.make_fprounding_zero(), y, z);
    FpTLitConstraint lit(TheoryLit(tm.make_fp_isnan(sum), true));
    ASSERT_TRUE(icp.check_sat(elem, &lit, 0, false));
    ASSERT_NE(narrowed(icp, sum), nullptr);
    EXPECT_EQ(bits_of(narrowed(icp, sum)->get_lower()), 0x3F800000u);
    // Neighbouring binary32 values next to 1 are 2^-23 apart, so 1 + 2^-30 falls between
    // 0x3F800000 and 0x3F800001. The unknown mode has to keep both, while rounding toward zero
    // gives 1 for both ends.
    EXPECT_EQ(bits_of(narrowed(icp, sum)->get_upper()), mode < 0 ? 0x3F800001u : 0x3F800000u);
  }
}

// Point rows of the arithmetic projections.
TEST_F(FpIcpFixture, SpecialPointRows)
{
  const Term* rm = tm.make_fprounding_even();
  const Term* z = fp_var(tm, F32, "z");
  // The intervals of the two operands, then what must happen to the result. For example, +inf plus
  // -inf is NaN: a result that may be NaN narrows to that point, and one that excludes NaN becomes
  // empty.
  struct Row {
    int op;  // 0 add, 1 mul, 2 div
    IEEEFloat ylo, yhi, zlo, zhi;
    bool x_excludes_nan;
    bool expect_narrow;
    bool expect_empty;
    std::uint64_t expect;  // the single value when narrowed and not empty
  } rows[] = {
      {0, pinf(), pinf(), minf(), minf(), false, true, false, F32.nan()},
      {0, pinf(), pinf(), minf(), minf(), true, true, true, 0},
      {0, pinf(), pinf(), n(1), n(2), false, true, false, F32.exp_ones()},
      {1, pinf(), pinf(), mz(), pz(), false, true, false, F32.nan()},
      {1, pinf(), pinf(), n(2), n(3), false, true, false, F32.exp_ones()},
      {1, n(5), n(5), mz(), mz(), false, true, false, F32.sign_bit()},
      {2, mz(), mz(), pz(), pz(), false, true, false, F32.nan()},
      {2, n(1), n(4), pz(), pz(), false, true, false, F32.exp_ones()},
      {2, n(1), n(4), n(-1), n(1), false, false, false, 0},
      // An operand that may be NaN: nothing.
      {0, nan(), n(2), n(1), n(1), false, false, false, 0},
      // An operand that is NaN: the result is NaN.
      {1, nan(), nan(), n(1), n(1), false, true, false, F32.nan()},
  };
  for (const Row& row : rows) {
    FpValueElement e;
    elem = e;
    const Term* t = row.op == 0 ? tm.make_fp_add(rm, y, z) : row.op == 1 ? tm.make_fp_mul(rm, y, z)
                                                                         : tm.make_fp_div(rm, y, z);
    set(y, row.ylo, row.yhi);
    set(z, row.zlo, row.zhi);
    set(t, row.x_excludes_nan ? minf() : nan(), pinf());
    FpIcp icp(nullptr, dom, false, 1);
    // The order is result, first operand, second operand, rounding mode.
    FpIcp::ProjData d{t, y, z, rm};
    FpBoundsConstraint none;
    icp.check_sat(elem, &none, 1, false);
    const Term* got = row.op == 0 ? icp.proj_add_direct(d) : row.op == 1 ? icp.proj_mul_direct(d) : icp.proj_div_direct(d);
    const std::string what = std::to_string(row.op) + " " + row.ylo.to_str() + " " + row.zlo.to_str();
    // A projection returns the term it narrowed, or null if nothing changed. [1, 4] divided by
    // [-1, 1] is such a row: the divisor has zeros of both signs inside, so quotients reach both
    // infinities and nothing can be cut.
    if (!row.expect_narrow) {
      EXPECT_EQ(got, nullptr) << what;
      continue;
    }
    ASSERT_EQ(got, t) << what;
    const FpValueInterval& i = icp.domain(t);
    // Emptying the interval also counts as narrowing, so the term is returned here too and the
    // conflict shows in its interval.
    if (row.expect_empty) {
      EXPECT_TRUE(i.is_empty()) << what;
      continue;
    }
    EXPECT_TRUE(i.singleton()) << what << " " << i.to_str();
    EXPECT_EQ(bits_of(i.get_lower()), row.expect) << what;
  }
}

// An operand of zeros only or of one infinity only leaves the result among
// NaN, the zeros and the infinities whatever the other operand, whose NaN
// status may be unknown: the result's interval is cut to the hull of those
// it holds, or emptied (y / -0 is never zero), and an inverse projection
// empties its operand when none is left.
TEST_F(FpIcpFixture, SpecialOperandRows)
{
  const Term* rm = tm.make_fprounding_even();
  const Term* z = fp_var(tm, F32, "z");
  // In "y / 0 below 5" the quotient can be NaN or an infinity, and the interval [-inf, 5] holds
  // just -inf of those, so it shrinks to that point. If NaN is allowed as well, the hull becomes
  // [NaN, -inf].
  struct Row {
    const char* what;
    int op;  // 0 add, 1 sub, 2 mul, 3 div
    IEEEFloat ylo, yhi, zlo, zhi, xlo, xhi;
    bool empty;
    IEEEFloat lo, hi;  // x's interval afterwards (when not empty)
  } rows[] = {
      {"isZero (y / -0)", 3, nan(), pinf(), mz(), mz(), mz(), pz(), true, pz(), pz()},
      {"y / 0 below 5", 3, nan(), pinf(), mz(), pz(), minf(), n(5), false, minf(), minf()},
      {"y / 0 below 3, maybe NaN", 3, nan(), pinf(), pz(), pz(), nan(), n(3), false, nan(), minf()},
      {"inf / z finite", 3, pinf(), pinf(), nan(), pinf(), n(-9), n(9), true, pz(), pz()},
      {"y / inf in [-1,9]", 3, nan(), pinf(), pinf(), pinf(), n(-1), n(9), false, mz(), pz()},
      {"-0 / z at least 1", 3, mz(), mz(), nan(), pinf(), n(1), pinf(), true, pz(), pz()},
      {"y * +0 not NaN", 2, nan(), pinf(), pz(), pz(), minf(), pinf(), false, mz(), pz()},
      {"-inf * z finite", 2, minf(), minf(), nan(), pinf(), n(-3), n(3), true, pz(), pz()},
      {"+inf + z at most 7", 0, pinf(), pinf(), nan(), pinf(), minf(), n(7), true, pz(), pz()},
      {"+inf + z at most 7, maybe NaN", 0, pinf(), pinf(), nan(), pinf(), nan(), n(7), false, nan(), nan()},
      {"y - +inf at least 1", 1, nan(), pinf(), pinf(), pinf(), n(1), pinf(), true, pz(), pz()},
      {"y - +inf not NaN", 1, nan(), pinf(), pinf(), pinf(), minf(), pinf(), false, minf(), minf()},
  };
  for (const Row& row : rows) {
    for (int inverse = 0; inverse < 2; ++inverse) {
      // The inverse projections only see a miss: rows that narrow x are
      // direct only.
      if (inverse && !row.empty) continue;
      FpValueElement e;
      elem = e;
      const Term* t = row.op == 0   ? tm.make_fp_add(rm, y, z)
                      : row.op == 1 ? tm.make_fp_sub(rm, y, z)
                      : row.op == 2 ? tm.make_fp_mul(rm, y, z)
                                    : tm.make_fp_div(rm, y, z);
      set(y, row.ylo, row.yhi);
      set(z, row.zlo, row.zhi);
      set(t, row.xlo, row.xhi);
      FpIcp icp(nullptr, dom, false, 1);
      FpIcp::ProjData d{t, y, z, rm};
      FpBoundsConstraint none;
      icp.check_sat(elem, &none, 1, false);
      const std::string what = std::string(row.what) + (inverse ? " (inverse)" : "");
      const Term* got = nullptr;
      // The direct projection narrows the result, the first inverse one the left operand. When no
      // value fits, either may report it by emptying its own term.
      const Term* want = inverse ? y : t;
      if (!inverse) {
        got = row.op == 0   ? icp.proj_add_direct(d)
              : row.op == 1 ? icp.proj_sub_direct(d)
              : row.op == 2 ? icp.proj_mul_direct(d)
                            : icp.proj_div_direct(d);
      } else {
        got = row.op == 0   ? icp.proj_add_inv1(d)
              : row.op == 1 ? icp.proj_sub_inv1(d)
              : row.op == 2 ? icp.proj_mul_inv1(d)
                            : icp.proj_div_inv1(d);
      }
      EXPECT_EQ(got, want) << what;
      // If the wrong term came back, the interval of the wanted one says nothing, so the row ends
      // after the failed expectation.
      if (got != want) continue;
      const FpValueInterval& i = icp.domain(want);
      if (row.empty) {
        EXPECT_TRUE(i.is_empty()) << what << " " << i.to_str();
        continue;
      }
      EXPECT_EQ(bits_of(i.get_lower()), bits_of(row.lo)) << what << " " << i.to_str();
      EXPECT_EQ(bits_of(i.get_upper()), bits_of(row.hi)) << what << " " << i.to_str();
    }
  }
  // Operands that decide nothing alone: no narrowing of the quotient, and
  // the dividend keeps values.
  FpValueElement e;
  elem = e;
  const Term* q = tm.make_fp_div(rm, y, z);
  set(y, nan(), pinf());
  set(z, n(1), n(2));
  set(q, n(1), n(2));
  FpIcp icp(nullptr, dom, false, 1);
  FpBoundsConstraint none;
  icp.check_sat(elem, &none, 1, false);
  // y may be NaN, and so may the quotient; with a divisor in [1, 2], away from zero and infinity,
  // no special case applies and the interval of q stays.
  EXPECT_EQ(icp.proj_div_direct(FpIcp::ProjData{q, y, z, rm}), nullptr);
  // The returned term is not checked, because the dividend may well narrow. It must not be
  // emptied, since y = 2 with z = 2 gives 1, which lies in the range of q.
  icp.proj_div_inv1(FpIcp::ProjData{q, y, z, rm});
  EXPECT_FALSE(icp.domain(y).is_empty()) << icp.domain(y).to_str();
}

// Rows of the comparison, classification and negation projections: the
// interval of the narrowed term afterwards.
TEST_F(FpIcpFixture, RelationAndClassificationRows)
{
  const IEEEFloat S = IEEEFloat::max_subnormal_value(ifmt(F32));
  // N starts at S, the largest subnormal, and steps up to the smallest normal value. m and mm step
  // away from the zeros to the smallest positive and the largest negative subnormal.
  IEEEFloat N = S, m = pz(), mm = mz();
  N.packed_next(true);
  m.packed_next(true);
  mm.packed_next(false);
  // alo to bhi are the starting intervals of the two operands. The classification rows do not use
  // b, and for negation a is the term -b.
  struct Row {
    const char* what;
    int kind;  // 0 lt, 1 le, 2 eq, 3 fpeq, 4 isinf, 5 iszero, 6 issub, 7 neg
    bool negated;
    IEEEFloat alo, ahi, blo, bhi;
    bool changed;
    IEEEFloat lo, hi;  // a's interval afterwards (when changed)
    bool empty;
  } rows[] = {
      {"a < b, B=[-5,+0]", 0, false, n(-9), n(9), n(-5), pz(), true, n(-9), mm, false},
      {"a <= b, B=[-5,-0]: +0 <= -0 holds", 1, false, n(-9), n(9), n(-5), mz(), true, n(-9), pz(), false},
      {"a <= b, B NaN", 1, false, n(-9), n(9), nan(), nan(), true, pz(), pz(), true},
      {"a <= b, A NaN", 1, false, nan(), nan(), n(1), n(2), false, pz(), pz(), false},
      {"not a < b, A may be NaN", 0, true, nan(), n(3), n(1), n(2), false, pz(), pz(), false},
      {"a = b, B NaN", 2, false, n(-9), n(9), nan(), nan(), true, nan(), nan(), false},
      {"a != b, B=+0, A=[+0,1]", 2, true, pz(), n(1), pz(), pz(), true, m, n(1), false},
      {"a != b, B=+0, A=[-0,1]", 2, true, mz(), n(1), pz(), pz(), false, pz(), pz(), false},
      {"fp.eq, B NaN", 3, false, n(-9), n(9), nan(), nan(), true, pz(), pz(), true},
      {"fp.eq, A=[NaN,3], B=[1,2]", 3, false, nan(), n(3), n(1), n(2), true, n(1), n(2), false},
      {"isinf [1,5]", 4, false, n(1), n(5), pz(), pz(), true, pz(), pz(), true},
      {"isinf [-inf,5]", 4, false, minf(), n(5), pz(), pz(), true, minf(), minf(), false},
      {"isinf [3,+inf]", 4, false, n(3), pinf(), pz(), pz(), true, pinf(), pinf(), false},
      {"iszero [NaN,7]", 5, false, nan(), n(7), pz(), pz(), true, mz(), pz(), false},
      {"not iszero [-0,7]", 5, true, mz(), n(7), pz(), pz(), true, m, n(7), false},
      {"issubnormal [-1,1]", 6, false, n(-1), n(1), pz(), pz(), true, IEEEFloat(), S, false},
      {"not issubnormal [m,1]", 6, true, m, n(1), pz(), pz(), true, N, n(1), false},
      {"not issubnormal [-S,S]", 6, true, IEEEFloat(), S, pz(), pz(), false, pz(), pz(), false},
      {"x = -y, Y=[1,2]", 7, false, nan(), pinf(), n(1), n(2), true, n(-2), n(-1), false},
      {"x = -y, Y NaN", 7, false, nan(), pinf(), nan(), nan(), true, nan(), nan(), false},
      {"x = -y, Y=[NaN,2]", 7, false, nan(), pinf(), nan(), n(2), false, pz(), pz(), false},
  };
  // Two rows of kind 6 need -S and leave a default IEEEFloat in its place. The loop takes each row
  // by value, so that it can fill in the expected lower end or the starting one before use.
  IEEEFloat mS = S;
  mS.self_neg();
  for (Row row : rows) {
    if (row.kind == 6 && !row.negated) row.lo = mS;
    if (row.kind == 6 && row.negated && !row.changed) row.alo = mS;
    FpValueElement e;
    elem = e;
    const Term* b = fp_var(tm, F32, "b");
    const Term* atom = nullptr;
    const Term* a = x;
    switch (row.kind) {
      // For a < b with b at most +0, neither zero qualifies, so a stops at the largest negative
      // subnormal. For a <= b with b at most -0, the zeros compare equal, and a may still be +0.
      case 0: atom = tm.make_fp_lt(x, b); break;
      case 1: atom = tm.make_fp_le(x, b); break;
      // Equality of terms, which tells -0 from +0 and lets NaN equal itself: b = NaN turns a into
      // NaN. A disequality can remove a value at an end of the interval, but not one inside it, so
      // [-0, 1] without +0 stays as it is.
      case 2: atom = tm.make_equal(x, b); break;
      // IEEE equality, by contrast, is false for NaN, so a b that is NaN empties a.
      case 3: atom = tm.make_fp_equal(x, b); break;
      case 4: atom = tm.make_fp_isinf(x); break;
      case 5: atom = tm.make_fp_iszero(x); break;
      case 6: atom = tm.make_fp_issubnormal(x); break;
      // Negation swaps the ends: b in [1, 2] gives [-2, -1]. With b in [NaN, 2] the result holds
      // NaN and reaches up to +inf, so the hull is the full range and nothing narrows.
      default: a = tm.make_fp_neg(b); atom = tm.make_fp_isnan(tm.make_fp_neg(b));
    }
    set(a, row.alo, row.ahi);
    set(b, row.blo, row.bhi);
    FpIcp icp(nullptr, dom, false, 1);
    FpTLitConstraint lit(TheoryLit(atom, row.negated));
    // One pass of the literal's first projection only (the rows name it).
    FpBoundsConstraint none;
    icp.check_sat(elem, &none, 1, false);
    // Comparisons and classifications have neither a result term nor a rounding mode, so both
    // slots are null. Negation below fills the result slot instead.
    FpIcp::ProjData d{nullptr, x, b, nullptr};
    const Term* got = nullptr;
    switch (row.kind) {
      case 0: got = row.negated ? icp.proj_lt_neg_arg1(d) : icp.proj_lt_arg1(d); break;
      case 1: got = row.negated ? icp.proj_le_neg_arg1(d) : icp.proj_le_arg1(d); break;
      case 2: got = row.negated ? icp.proj_eq_neg_arg1(d) : icp.proj_eq_arg1(d); break;
      case 3: got = row.negated ? icp.proj_fpeq_neg_arg1(d) : icp.proj_fpeq_arg1(d); break;
      case 4: got = icp.proj_isinf(d); break;
      case 5: got = row.negated ? icp.proj_iszero_neg(d) : icp.proj_iszero(d); break;
      case 6: got = row.negated ? icp.proj_issubnormal_neg(d) : icp.proj_issubnormal(d); break;
      default: got = icp.proj_neg_direct(FpIcp::ProjData{a, b, nullptr, nullptr});
    }
    static_cast<void>(lit);
    if (!row.changed) {
      EXPECT_EQ(got, nullptr) << row.what;
      continue;
    }
    // The projection must name the narrowed term: x for the predicates, the negated term for the
    // last kind.
    ASSERT_EQ(got, a) << row.what;
    const FpValueInterval& i = icp.domain(a);
    if (row.empty) {
      EXPECT_TRUE(i.is_empty()) << row.what << " " << i.to_str();
      continue;
    }
    EXPECT_EQ(bits_of(i.get_lower()), bits_of(row.lo)) << row.what << " " << i.to_str();
    EXPECT_EQ(bits_of(i.get_upper()), bits_of(row.hi)) << row.what << " " << i.to_str();
  }
}

// Where an operation may give NaN (an infinity at an end of one operand, a
// zero or an infinity in the other), the result keeps NaN; IEEE equality and
// order keep the zero of the other sign; a narrowing cast keeps operands
// that round onto the bound.
TEST_F(FpIcpFixture, NoNarrowingLosesNaNOrTheOtherZero)
{
  const Term* rm = tm.make_fprounding_even();
  const Term* z = fp_var(tm, F32, "z");
  struct Row {
    int op;  // 0 add, 1 mul, 2 div
    IEEEFloat ylo, yhi, zlo, zhi;
  } rows[] = {
      {0, n(1), pinf(), minf(), n(1)},   // inf + -inf
      {1, n(1), pinf(), n(-1), n(1)},    // inf * 0, the zero inside Z
      {2, pinf(), pinf(), n(1), pinf()}, // inf / inf
      {2, n(1), pinf(), pinf(), pinf()}, // inf / inf
      {2, pz(), n(5), pz(), pz()},       // 0 / 0
  };
  for (const Row& row : rows) {
    FpValueElement e;
    elem = e;
    const Term* t = row.op == 0 ? tm.make_fp_add(rm, y, z) : row.op == 1 ? tm.make_fp_mul(rm, y, z)
                                                                         : tm.make_fp_div(rm, y, z);
    set(y, row.ylo, row.yhi);
    set(z, row.zlo, row.zhi);
    // No interval is set for t, so it starts from the full range with NaN included.
    FpIcp icp(nullptr, dom, true, 1);
    FpTLitConstraint lit(TheoryLit(tm.make_fp_isnan(t), true));
    FpBoundsConstraint none;
    icp.check_sat(elem, &none, 1, false);
    const Term* got = row.op == 0 ? icp.proj_add_direct(FpIcp::ProjData{t, y, z, rm})
                      : row.op == 1 ? icp.proj_mul_direct(FpIcp::ProjData{t, y, z, rm})
                                    : icp.proj_div_direct(FpIcp::ProjData{t, y, z, rm});
    if (got) {
      // As NaN is the least value, an interval still holds it just when its lower end is NaN.
      // Returning null passes too, since the full range then remains.
      EXPECT_TRUE(icp.domain(t).get_lower().is_nan()) << row.op << " " << icp.domain(t).to_str();
    }
    static_cast<void>(lit);
  }
  // fp.eq(a, b) with B = [+0, 5] keeps a = -0; a <= b with A.lo = +0 keeps
  // b = -0.
  FpValueElement e;
  elem = e;
  const Term* b = fp_var(tm, F32, "b");
  set(x, n(-1), n(9));
  set(b, pz(), n(5));
  FpIcp icp(nullptr, dom, true, 1);
  FpBoundsConstraint none;
  icp.check_sat(elem, &none, 1, false);
  ASSERT_EQ(icp.proj_fpeq_arg1(FpIcp::ProjData{nullptr, x, b, nullptr}), x);
  // x started at -1 and b at +0. Because -0 and +0 are equal in IEEE terms, x = -0 is a solution,
  // and a cut at +0 would lose it.
  EXPECT_EQ(bits_of(icp.domain(x).get_lower()), F32.sign_bit());
  set(b, n(-1), n(9));
  set(x, pz(), n(5));
  // elem was changed behind the engine's back, so it is passed in again before the next projection
  // is called.
  icp.check_sat(elem, &none, 1, false);
  ASSERT_EQ(icp.proj_le_arg2(FpIcp::ProjData{nullptr, x, b, nullptr}), b);
  EXPECT_EQ(bits_of(icp.domain(b).get_lower()), F32.sign_bit());
  // (binary16) y = 1 under RNE holds for the binary32 value just below 1.
  const Term* h = fp_var(tm, F16, "h");
  const Term* cast = tm.make_fp_cast(5, 10, rm, y);
  FpValueElement e2;
  elem = e2;
  set(h, val(F16, 0x3C00), val(F16, 0x3C00));
  FpIcp icp2(nullptr, dom, true, 1);
  FpTLitConstraint lit(TheoryLit(tm.make_equal(h, cast), false));
  ASSERT_TRUE(icp2.check_sat(elem, &lit, 0, false));
  const FpValueInterval& Y = icp2.domain(y);
  EXPECT_TRUE(packed_le(Y.get_lower(), bits(0x3F7FFFFF))) << Y.to_str();
  // Binary16 values above 1 are 2^-10 apart, so anything up to 1 + 2^-11 rounds to 1. That is 4096
  // binary32 steps, and 0x3F800FFF lies 4095 steps above 1. The checks demand that the interval
  // covers these values; it may be wider.
  EXPECT_TRUE(packed_le(bits(0x3F800FFF), Y.get_upper())) << Y.to_str();
}

TEST_F(FpIcpFixture, ThetaRound)
{
  FpIcp icp(nullptr, dom, true, 1);
  // Subtraction does not commute, so the pair of calls shows that the operands are taken in the
  // written order: 1 - 0 is 1, and 0 - 1 is -1.
  EXPECT_EQ(bits_of(icp.theta_round(FpIcp::OP_SUB, true, n(1), pz(), true)), bits_of(n(1)));
  EXPECT_EQ(bits_of(icp.theta_round(FpIcp::OP_SUB, true, pz(), n(1), true)), bits_of(n(-1)));
}

// ---------------------------------------------------------------------------
// Deduction and watch lists

TEST_F(FpIcpFixture, Deduction)
{
  FpBoundsTrail trail(dom);
  FpIntervalDeductionManager dm(nullptr, dom, 0);
  FpIcp::stats st;
  // The manager counts into this object, which the end of the test reads to see how far a call
  // got.
  dm.set_stats(&st);
  std::vector<FpBoundElement*> out;
  trail.push_bound(dom.new_FpBoundElement(true, x, n(1)));
  trail.push_bound(dom.new_FpBoundElement(false, x, n(9)));
  // Narrows nothing.
  FpTLitConstraint loose(TheoryLit(tm.make_fp_le(x, fp_const(tm, F32, bits_of(n(20)))), false));
  // True means that no conflict was found; an empty result list with it means that there was
  // nothing new to learn, here because x is already at most 9.
  EXPECT_TRUE(dm.deduce(trail, &loose, out));
  EXPECT_TRUE(out.empty());
  // Narrows both ends of x: fp.eq(x, c) with c in [2, 3] through a cast-free
  // numeral pair is a single point, so use an interval of y.
  trail.push_bound(dom.new_FpBoundElement(true, y, n(2)));
  trail.push_bound(dom.new_FpBoundElement(false, y, n(3)));
  FpTLitConstraint eq(TheoryLit(tm.make_fp_equal(x, y), false));
  ASSERT_TRUE(dm.deduce(trail, &eq, out));
  // x goes from [1, 9] to [2, 3]. Each end that moved gives one bound, the lower one first. The
  // bounds go to the caller, who releases them, and are not pushed on the trail.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0]->is_lower());
  EXPECT_EQ(bits_of(out[0]->value), bits_of(n(2)));
  EXPECT_FALSE(out[1]->is_lower());
  EXPECT_EQ(bits_of(out[1]->value), bits_of(n(3)));
  for (FpBoundElement* e : out) dom.release_FpBoundElement(e);
  // Only an intermediate term (the sum) narrows: no bound.
  const Term* sum = tm.make_fp_add(tm.make_fprounding_even(), x, y);
  FpTLitConstraint nonan(TheoryLit(tm.make_fp_isnan(sum), true));
  // out still lists the bounds released just above, so this depends on deduce emptying the vector
  // before filling it; otherwise the loops below would release them twice.
  ASSERT_TRUE(dm.deduce(trail, &nonan, out));
  for (const FpBoundElement* e : out) EXPECT_NE(e->term(), sum);
  for (FpBoundElement* e : out) dom.release_FpBoundElement(e);
  // A numeral never yields a bound.
  const Term* c = fp_const(tm, F32, bits_of(n(5)));
  FpTLitConstraint on_num(TheoryLit(tm.make_fp_le(c, x), false));
  // 5 <= x can raise x from 1 to 5. The numeral has an interval too, but it is fixed, and a bound
  // on it would carry no information.
  ASSERT_TRUE(dm.deduce(trail, &on_num, out));
  for (const FpBoundElement* e : out) EXPECT_NE(e->term(), c);
  for (FpBoundElement* e : out) dom.release_FpBoundElement(e);
  // With the trail's conflict set: false, only the call counted.
  trail.push_bound(dom.new_FpBoundElement(false, x, n(0)));
  ASSERT_EQ(trail.conflict, x);
  const std::uint64_t calls = st.calls, attempts = st.attempts;
  out.clear();
  EXPECT_FALSE(dm.deduce(trail, &eq, out));
  EXPECT_EQ(st.calls, calls + 1);
  // attempts standing still while calls goes up shows that deduce turned back before trying to
  // propagate the constraint.
  EXPECT_EQ(st.attempts, attempts);
  EXPECT_FALSE(dm.is_unit(trail, &eq));
}

TEST_F(FpIcpFixture, WatchLists)
{
  FpIntervalConstraintDepManager deps(&tm, dom);
  const Term* r = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term* sum = tm.make_fp_add(r, x, y);
  // x occurs twice, as an operand of the sum and as the right side, yet the constraint must enter
  // its list once. A duplicate entry would have the same constraint visited twice for a single
  // change of x.
  FpTLitConstraint c1(TheoryLit(tm.make_fp_lt(sum, x), false));
  deps.register_constraint(&c1);
  // The rounding variable is watched like the float variables, because fixing its value can
  // tighten the sum.
  for (const Term* t : {x, y, r}) {
    ASSERT_NE(deps.get(t), nullptr);
    EXPECT_EQ(deps.get(t)->size(), 1u) << t->to_shallow_str();
  }
  // The sum is an intermediate term whose range is computed from its operands, so it gets no list.
  EXPECT_EQ(deps.get(sum), nullptr);
  const zolv::DataType* arr = tm.get_array_type(tm.get_fp_type(8, 23), tm.get_fp_type(8, 23));
  // An array read is opaque to interval reasoning and is watched as a variable would be. Its index
  // y is not entered for this constraint, so the list of y keeps its length of 1.
  const Term* rd = tm.make_array_read(tm.make_constant(tm.make_symbol("arr", arr)), y);
  FpTLitConstraint c3(TheoryLit(tm.make_fp_le(rd, rd), false));
  deps.register_constraint(&c3);
  ASSERT_NE(deps.get(rd), nullptr);
  EXPECT_EQ(deps.get(rd)->size(), 1u);
  EXPECT_EQ(deps.get(y)->size(), 1u);
  // The conditional is treated the same way: the constraint is filed under the whole term, and the
  // list of its branch x does not grow.
  const Term* ite = tm.make_term_ite(tm.make_constant(tm.make_symbol("p", tm.get_bool_type())), x, y);
  FpTLitConstraint c2(TheoryLit(tm.make_fp_isnan(ite), true));
  deps.register_constraint(&c2);
  ASSERT_NE(deps.get(ite), nullptr);
  EXPECT_EQ(deps.get(x)->size(), 1u);
  FpBoundsConstraint b;
  // A bounds constraint is filed under the terms of its bounds, which adds the second entry for y.
  b.push_back(FpBoundElement(true, y, n(1)));
  deps.register_constraint(&b);
  EXPECT_EQ(deps.get(y)->size(), 2u);
  FpBoundsConstraint empty;
  // A constraint without bounds has no term to be filed under; the call just has to come through
  // without failing.
  deps.register_constraint(&empty);
}

}  // namespace
