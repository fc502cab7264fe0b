// The floating-point/bit-vector combination over the main engine: bit
// variables per shared term, the listeners told, activation by comparing
// what the two sides give the bits, and the bit-name test.
#include <gtest/gtest.h>

#include <sstream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/utils/configuration.h"

namespace zolv {
namespace {

// A side whose bit values the test sets.
struct Side : FpBvCombListener {
  std::vector<const Term*> told;
  // Handed out for whatever term is asked about. Its length is free, so a test can also play a
  // side that knows too few bits or none.
  std::vector<lbool> values;
  void set_fp_bv_combination(FpBvCombination*) override {}
  void fp_bv_comb_notify_tell(const Term* t) override { told.push_back(t); }
  void fp_bv_comb_get_bits_value(const Term*, std::vector<lbool>& out) override { out = values; }
};

struct FpBv : ::testing::Test {
  Configuration cfg;
  TermManager tm;
  DpllSolver dpll{&cfg.dpll, &tm};
  Logger logger;
  std::ostringstream logged;
  // Takes the addresses of the manager, the engine and the logger, which are therefore declared
  // before it.
  FpBvDpllCombination comb{&tm, &dpll, &logger};
  Side bv, fp;

  void SetUp() override
  {
    logger.set_out(&logged);
    logger.enable_all_sections(true);
    logger.set_verbosity(4);
    comb.set_bv_listener(&bv);
    comb.set_fp_listener(&fp);
  }
};

TEST_F(FpBv, BitVariablesPerSharedTerm)
{
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(8)));
  const Term* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(8, 23)));
  const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  comb.tell_term(x);
  comb.tell_term(f);
  comb.tell_term(p);
  std::vector<const Term*> bits;
  comb.get_bits(x, bits);
  ASSERT_EQ(bits.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    // For a term with id 12, bit 3 is named .12[3].
    const std::string want = "." + std::to_string(x->get_id()) + "[" + std::to_string(i) + "]";
    EXPECT_EQ(std::string(bits[i]->get_symbol()->name), want);
    EXPECT_EQ(comb.get_bit(x, i), bits[i]);
    // The engine must not branch on these bits until the combination activates the term.
    EXPECT_FALSE(dpll.is_decision_var(dpll.proxy_for_term(bits[i])));
    EXPECT_TRUE(comb.debug_has_bit(bits[i]));
  }
  comb.get_bits(f, bits);
  // One sign, 8 exponent and 23 fraction bits make 32.
  EXPECT_EQ(bits.size(), 32u);
  comb.get_bits(p, bits);
  // The vector still held 32 bits, so get_bits also empties it for a term without any.
  EXPECT_TRUE(bits.empty());
  ASSERT_EQ(bv.told.size(), 1u);
  EXPECT_EQ(bv.told[0], x);
  ASSERT_EQ(fp.told.size(), 1u);
  EXPECT_EQ(fp.told[0], f);
  // An ordinary Boolean constant is no bit.
  int v;
  // p gets an engine variable first, so the refusal below cannot come from a missing one.
  dpll.make_proxy(p, &v);
  EXPECT_FALSE(comb.debug_has_bit(p));
  std::vector<lbool> values;
  comb.get_bits_value(x, values);
  EXPECT_EQ(values, std::vector<lbool>(8, l_Undef));
  comb.retract_term(x);
  comb.get_bits(x, bits);
  EXPECT_TRUE(bits.empty());
}

TEST_F(FpBv, ActivationComparesTheSides)
{
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(2)));
  comb.tell_term(x);
  std::vector<const Term*> bits;
  comb.get_bits(x, bits);
  // Activity is read off the engine: the first bit stands for the term.
  auto active = [&] { return dpll.is_decision_var(dpll.proxy_for_term(bits[0])); };
  struct Row {
    std::vector<lbool> bv, fp;
    bool activates;
  };
  // Just two outcomes avoid activation: equal, fully defined values, and a bit-vector side that
  // gives nothing. A differing bit, an undefined bit even on both sides, or a shorter answer
  // activates.
  const Row rows[] = {
      {{l_True, l_False}, {l_True, l_False}, false},
      {{l_True, l_False}, {l_True, l_True}, true},
      {{l_True, l_Undef}, {l_True, l_Undef}, true},
      {{l_True, l_False}, {l_True}, true},
      {{}, {l_True, l_False}, false},
  };
  for (const Row& r : rows) {
    bv.values = r.bv;
    fp.values = r.fp;
    EXPECT_EQ(comb.activate_interface_equalities(), r.activates);
    EXPECT_EQ(active(), r.activates);
    if (r.activates) {
      // Once active, a term is only reported as such.
      logged.str("");
      // The sides still disagree, but an active term is not counted as new.
      EXPECT_FALSE(comb.activate_interface_equalities());
      EXPECT_NE(logged.str().find(" is already active"), std::string::npos);
      // Clearing the decision flags makes x inactive again, so that the next row starts afresh
      // with the same term.
      for (const Term* b : bits) dpll.set_decision_var(dpll.proxy_for_term(b), false);
    }
  }
  FpBvDpllCombination lonely(&tm, &dpll, &logger);
  lonely.set_bv_listener(&bv);
  lonely.tell_term(x);
  // Undefined bits would activate x if both sides were present. Without a floating-point listener
  // nothing happens, and nothing is logged.
  bv.values = {l_Undef, l_Undef};
  logged.str("");
  EXPECT_FALSE(lonely.activate_interface_equalities());
  EXPECT_EQ(logged.str(), "");
}

}  // namespace
}  // namespace zolv
