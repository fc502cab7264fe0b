// The AIG bit-blaster's word helpers: the if-then-else node, the pooled
// lists, the cache and the dispatch with its fallbacks.
#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/aigwordclausifier.h"

namespace bv_test {
namespace {

using zolv::AigManager;
using zolv::SymbolTag;
using zolv::Term;
using zolv::TermManager;
using zolv::bv::AigWordClausifier;

// The slots that come with the walk and the CNF conversion, answered
// trivially so that the helpers can be reached.
struct Helpers : AigWordClausifier {
  explicit Helpers(TermManager* tm) : AigWordClausifier(tm, false) {}
};

TEST(AigHelpers, IteAsksForTheElseNodeFirst)
{
  TermManager tm;
  Helpers h(&tm);
  AigManager& a = h.get_aig_manager();
  AigManager::Lit c = a.aig_var(1), t = a.aig_var(2), e = a.aig_var(3);
  std::uint64_t before = a.num_nodes();
  AigManager::Lit r = h.aig_ite(c, t, e);
  EXPECT_EQ(a.num_nodes(), before + 3);
  AigManager::Lit else_node = a.aig_and(AigManager::aig_not(c), e);
  AigManager::Lit then_node = a.aig_and(c, t);
  EXPECT_EQ(a.num_nodes(), before + 3);
  EXPECT_LT(AigManager::aig_node(else_node)->id, AigManager::aig_node(then_node)->id);
  EXPECT_EQ(r, AigManager::aig_not(a.aig_and(AigManager::aig_not(else_node), AigManager::aig_not(then_node))));
}

TEST(AigHelpers, PooledLists)
{
  TermManager tm;
  Helpers h(&tm);
  AigWordClausifier::AigList* empty = h.new_AigList(0);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(h.pool_blocks(), 1u);
  std::vector<AigWordClausifier::AigList*> lists;
  for (int i = 0; i < 1024; ++i) lists.push_back(h.new_AigList(3));
  EXPECT_EQ(h.pool_blocks(), 2u);
  EXPECT_EQ(*lists[5], (AigWordClausifier::AigList{0, 0, 0}));
  AigWordClausifier::AigList v{4, 6, 8};
  AigWordClausifier::AigList* copy = h.new_AigList(v);
  v[0] = 10;
  EXPECT_EQ(*copy, (AigWordClausifier::AigList{4, 6, 8}));
  h.release_AigList(copy);
  h.release_AigList(empty);
  for (auto* l : lists) h.release_AigList(l);
  EXPECT_EQ(h.pool_blocks(), 2u);
}

TEST(AigHelpers, DispatchFallsBackOnTheTermsKind)
{
  TermManager tm;
  Helpers h(&tm);
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(3)));
  const Term* c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
  // A tag beyond the table, an empty entry (if-then-else), a numeral.
  h.call_hook(x, static_cast<SymbolTag::tag>(SymbolTag::NUM_TAGS + 7));
  ASSERT_TRUE(h.is_cached(x));
  EXPECT_EQ(h.lookup(x)->size(), 3u);
  const Term* ite = tm.make_term_ite(c, x, x);
  h.call_hook(ite, SymbolTag::ITE);
  ASSERT_TRUE(h.is_cached(ite));
  EXPECT_NE(*h.lookup(ite), *h.lookup(x));
  EXPECT_TRUE(h.is_terminal(ite));
  const Term* five = tm.make_bv_number(5, 3);
  h.call_hook(five, SymbolTag::UNKNOWN);
  AigManager& a = h.get_aig_manager();
  EXPECT_EQ(*h.lookup(five), (AigWordClausifier::AigList{a.aig_true(), a.aig_false(), a.aig_true()}));
  h.retract_upto(ite);
  EXPECT_FALSE(h.is_cached(ite));
  EXPECT_TRUE(h.is_cached(x));
}

// Terms of operators no operation and no leaf rule takes are refused with
// the term's name and get no word.
TEST(AigHelpers, UnsupportedTermsAreRefused)
{
  TermManager tm;
  Helpers h(&tm);
  const Term* i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
  const Term* j = tm.make_constant(tm.make_symbol("j", tm.get_int_type()));
  const zolv::DataType* A = tm.get_array_type(tm.get_bv_type(4), tm.get_bv_type(4));
  const Term* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(5, 10)));
  const Term* rows[] = {i, tm.make_plus(i, j), tm.make_floor(tm.make_constant(tm.make_symbol("r", tm.get_real_type()))),
                        tm.make_constant(tm.make_symbol("arr", A)), tm.make_fp_add(rm, f, f), rm};
  for (const Term* t : rows) {
    try {
      h.call_hook(t, tm.get_tag(t->get_symbol()));
      ADD_FAILURE() << t->to_str() << ": no error";
    } catch (const AigWordClausifier::error& e) {
      EXPECT_EQ(std::string(e.what()), "not supported! " + t->to_shallow_str());
    }
    EXPECT_FALSE(h.is_cached(t)) << t->to_str();
  }
}

// Without the combination floating-point terms are refused after the log
// line, never given unconstrained bits; with it, leaves get fresh words
// (reported once) and the conversion its circuit.
TEST(AigHelpers, FloatingPointTermsNeedTheCombination)
{
  TermManager tm;
  Helpers h(&tm);
  zolv::Logger log;
  std::ostringstream out;
  log.set_out(&out);
  log.set_verbosity(1);
  log.enable_section("BV");
  h.set_logger(&log);
  const Term* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(8, 23)));
  const Term* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term* conversion = tm.make_fp_to_bv(8, tm.make_fprounding_zero(), f);
  for (const Term* t : {f, rm, conversion}) {
    try {
      h.call_hook(t, tm.get_tag(t->get_symbol()));
      ADD_FAILURE() << t->to_str() << ": no error";
    } catch (const AigWordClausifier::error& e) {
      EXPECT_EQ(std::string(e.what()), "not supported! " + t->to_shallow_str());
    }
    EXPECT_FALSE(h.is_cached(t));
  }
  EXPECT_NE(out.str().find("BV:AIG Word clausifier - Trying to bitblast the unsuported term "), std::string::npos)
      << out.str();
  std::vector<const Term*> fresh;
  EXPECT_FALSE(h.get_new_fp_terms(fresh));
  h.set_fp_combination(true);
  h.bit_blast(conversion);
  h.bit_blast(tm.make_fp_to_bv(4, rm, f));
  ASSERT_TRUE(h.is_cached(f));
  EXPECT_EQ(h.lookup(f)->size(), 32u);
  EXPECT_EQ(h.lookup(rm)->size(), 3u);
  EXPECT_EQ(h.lookup(conversion)->size(), 8u);
  ASSERT_TRUE(h.get_new_fp_terms(fresh));
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), f), 1);
  EXPECT_FALSE(h.get_new_fp_terms(fresh));
  // Off again, the conversion has no circuit.
  h.set_fp_combination(false);
  const Term* other = tm.make_fp_to_bv(16, tm.make_fprounding_zero(), f);
  EXPECT_THROW(h.bit_blast(other), AigWordClausifier::error);
}

}  // namespace
}  // namespace bv_test
