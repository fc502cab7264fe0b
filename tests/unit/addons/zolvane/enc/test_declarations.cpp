// Per-frame declarations of the encoder: frames made by commits and
// requests, names, frozen variables, layer reuse, determinisation layers,
// and the assertion stack.
#include <cstdlib>
#include <string>

#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "zolv_enc_env.h"

namespace qorvy_test {
namespace {

// Each test builds a model, takes an encoder over it and checks which solver terms stand for which
// variable at which frame. Frames 0 and 1 are there from the start; later ones need
// ZolvEnc_allocates_vars_upto_time, so most tests raise the limit before they look a later frame
// up. Two terms count as the same when their repr pointers are equal. The layer tests also look in
// the symbol table for layers the encoder makes while translating, and the last test drives push,
// assert, solve, pop and reset in a fixed order.
class DeclTest : public ZolvEncEnv {};

// One variable of each kind the tests tell apart: m.x is a range inside a module instance, i is an
// unbounded integer and the only one with a next assignment, and k is frozen, so it keeps one
// value over all frames.
constexpr const char *kModel =
    "MODULE m\nVAR x : 0..3;\n"
    "MODULE main\nVAR m : m; b : boolean; e : {red, green, blue}; i : integer; r : real;\n"
    "  a : array 0..1 of boolean; w : unsigned word[4];\nFROZENVAR k : integer;\n"
    "ASSIGN next(i) := i + 1;\n";

std::string decl_name(zolv_term t)
{
  // The caller owns the returned string, so it is copied before it is freed. A null name becomes
  // the empty string, which makes a comparison fail instead of crashing.
  char *s = zolv_decl_get_name(zolv_term_get_decl(t));
  std::string r = s != nullptr ? s : "";
  zolv_free(s);
  return r;
}

TEST_F(DeclTest, CommitDeclaresFramesZeroAndOneAndRequestsAboveOnly)
{
  build(kModel);
  ZolvEnc_ptr enc = encoder();
  EXPECT_EQ(ZolvEnc_get_max_time(enc), 1);
  node_ptr i = parse("i");
  zolv_term i0 = ZolvEnc_term_from_timed_var(enc, i, 0), i1 = ZolvEnc_term_from_timed_var(enc, i, 1);
  ASSERT_FALSE(ZOLV_ERROR_TERM(i0));
  ASSERT_FALSE(ZOLV_ERROR_TERM(i1));
  EXPECT_NE(i0.repr, i1.repr);
  EXPECT_TRUE(ZOLV_ERROR_TERM(ZolvEnc_term_from_timed_var(enc, i, 2)));
  // Frame 1 is already declared, so this request changes nothing and frame 2 still has no term.
  ZolvEnc_allocates_vars_upto_time(enc, 1);
  EXPECT_EQ(ZolvEnc_get_max_time(enc), 1);
  EXPECT_TRUE(ZOLV_ERROR_TERM(ZolvEnc_term_from_timed_var(enc, i, 2)));
  ZolvEnc_allocates_vars_upto_time(enc, 3);
  EXPECT_EQ(ZolvEnc_get_max_time(enc), 3);
  zolv_term i3 = ZolvEnc_term_from_timed_var(enc, i, 3);
  ASSERT_FALSE(ZOLV_ERROR_TERM(i3));
  // Neither lookup below can be expected to give -5, so the 3 and the -1 must have been written by
  // the calls themselves.
  int t = -5;
  EXPECT_EQ(ZolvEnc_timed_var_from_term(enc, i3, &t), i);
  EXPECT_EQ(t, 3);
  // The constant true stands for no variable, so the reverse lookup answers null and sets the
  // frame to -1.
  EXPECT_EQ(ZolvEnc_timed_var_from_term(enc, zolv_make_true(ZolvEnc_get_environment(enc)), &t), nullptr);
  EXPECT_EQ(t, -1);
}

TEST_F(DeclTest, EncodableVariables)
{
  build(kModel);
  ZolvEnc_ptr enc = encoder();
  SymbTableIterator iter;
  SymbTable_gen_iter(table(), &iter, STT_VAR);
  NodeList_ptr from_iter = ZolvEnc_get_encodable_vars_st_iter(enc, iter);
  std::string names;
  for (ListIter_ptr it = NodeList_get_first_iter(from_iter); !ListIter_is_end(it); it = ListIter_get_next(it))
    names += print(NodeList_get_elem_at(from_iter, it)) + " ";
  NodeList_destroy(from_iter);
  // Bounded and enumerative variables stand on their bits, arrays of
  // variables on their elements; words, numbers and Booleans on themselves.
  for (const char *present : {"m.x.0 ", "e.0 ", "i ", "r ", "w ", "b ", "a[0] ", "k "})
    EXPECT_NE(names.find(present), std::string::npos) << present << " in " << names;
  // The space on both sides makes only a whole name match: "m.x " is not found in "m.x.0 ", and a
  // longer name that merely ends in e does not count as e. The space put before the list lets its
  // first name match as well.
  for (const char *absent : {"m.x ", "e ", "a "})
    EXPECT_EQ((" " + names).find(std::string(" ") + absent), std::string::npos) << absent << " in " << names;
}

TEST_F(DeclTest, Names)
{
  build(kModel);
  ZolvEnc_ptr enc = encoder();
  // The rows for w and i read frames 2 and 3, which have no terms until this call.
  ZolvEnc_allocates_vars_upto_time(enc, 3);
  struct Case {
    const char *var;
    int frame;
    const char *name;
  } cases[] = {
      {"i", 3, "i__AT3"},
      {"b", 0, "b__AT0"},
      {"a[1]", 0, "\"a[1]__AT0\""},
      {"w", 2, "w__AT2"},
  };
  for (const Case &c : cases) {
    zolv_term t = ZolvEnc_term_from_timed_var(enc, parse(c.var), c.frame);
    ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << c.var;
    EXPECT_EQ(decl_name(t), c.name) << c.var;
  }
}

TEST_F(DeclTest, DottedNamesAndQuotesInNames)
{
  build("MODULE n\nVAR x : integer;\nMODULE main\nVAR m : n;\n");
  ZolvEnc_ptr enc = encoder();
  ZolvEnc_allocates_vars_upto_time(enc, 3);
  EXPECT_EQ(decl_name(ZolvEnc_term_from_timed_var(enc, parse("m.x"), 3)), "m.x__AT3");
  // A variable declared by other means whose printed name holds a double
  // quote: the quote becomes a colon.
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "quoted", SYMB_LAYER_POS_BOTTOM);
  // The name node is put together by hand, a DOT with no left part, so that the symbol can hold a
  // double quote.
  node_ptr name = node(DOT, nullptr, sym_intern(env, "q\"z"));
  SymbLayer_declare_state_var(layer, name, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  // The variable is declared in the layer first, because the commit is what gives it terms in the
  // encoder.
  BaseEnc_commit_layer(BASE_ENC(enc), "quoted");
  EXPECT_EQ(decl_name(ZolvEnc_term_from_timed_var(enc, name, 0)), "q:z__AT0");
  BaseEnc_remove_layer(BASE_ENC(enc), "quoted");
}

TEST_F(DeclTest, FrozenVariablesHaveOneTerm)
{
  build(kModel);
  ZolvEnc_ptr enc = encoder();
  // The rest of the test holds only with this option on, so it stops here otherwise.
  ASSERT_TRUE(ZolvEnc_get_frozen_var_optimization(enc));
  ZolvEnc_allocates_vars_upto_time(enc, 5);
  node_ptr k = parse("k");
  zolv_term k0 = ZolvEnc_term_from_timed_var(enc, k, 0);
  ASSERT_FALSE(ZOLV_ERROR_TERM(k0));
  EXPECT_EQ(ZolvEnc_term_from_timed_var(enc, k, 5).repr, k0.repr);
  // The array is indexed by frame and belongs to the caller. A lookup of k at frame 5 is led back
  // to frame 0, but here only slot 0 holds the term and slots 1 to 5 hold error terms.
  zolv_term *all = ZolvEnc_terms_from_untimed_var(enc, k);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all[0].repr, k0.repr);
  for (int t = 1; t <= 5; ++t) EXPECT_TRUE(ZOLV_ERROR_TERM(all[t])) << t;
  std::free(all);
  // A translation of k at frame 4 reads the frame-0 term.
  EXPECT_EQ(ZolvEnc_expr_to_term(enc, ZolvEnc_expr_to_timed_expr(enc, k, 4)).repr, k0.repr);
}

TEST_F(DeclTest, RecommittedLayerReusesItsTerms)
{
  build(kModel);
  ZolvEnc_ptr enc = encoder();
  node_ptr i = parse("i");
  // Taken while the layer is still committed, to be compared after the layer has been removed and
  // committed again.
  zolv_term before = ZolvEnc_term_from_timed_var(enc, i, 1);
  const char *layer = "model";
  ASSERT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), layer));
  BaseEnc_remove_layer(BASE_ENC(enc), layer);
  ZolvEnc_allocates_vars_upto_time(enc, 2);
  // Not encodable while removed: frame 2 gets nothing.
  EXPECT_TRUE(ZOLV_ERROR_TERM(ZolvEnc_term_from_timed_var(enc, i, 2)));
  // The second commit has to do two things: bring back the old term for frame 1, and declare frame
  // 2, which was requested while the layer was out.
  BaseEnc_commit_layer(BASE_ENC(enc), layer);
  EXPECT_EQ(ZolvEnc_term_from_timed_var(enc, i, 1).repr, before.repr);
  EXPECT_FALSE(ZOLV_ERROR_TERM(ZolvEnc_term_from_timed_var(enc, i, 2)));
}

TEST_F(DeclTest, DeterminisationLayerNames)
{
  build(kModel);
  // The counter belongs to the environment and not to one encoder, so it is reset to make the
  // numbering start at 000.
  zolv_enc_reset_det_layers_counter(env);
  ZolvEnc_ptr first = encoder();
  ZolvEnc_ptr second = encoder();
  // Booleanising a predicate makes the encoder's pending layer.
  node_ptr nd = parse("e = red");
  ASSERT_NE(nd, nullptr);
  ZolvEnc_expr_to_term(first, nd);
  ZolvEnc_expr_to_term(second, nd);
  EXPECT_TRUE(SymbTable_has_layer(table(), "ZOLV_determ_000"));
  EXPECT_TRUE(SymbTable_has_layer(table(), "ZOLV_determ_001"));
  ZolvEnc_destroy(first);
  ZolvEnc_destroy(second);
  // Both encoders were destroyed by hand above, so the fixture's list is emptied to keep it from
  // handling them again.
  encoders.clear();
  EXPECT_FALSE(SymbTable_has_layer(table(), "ZOLV_determ_000"));
  // A layer of the next name made elsewhere is skipped.
  zolv_enc_reset_det_layers_counter(env);
  SymbTable_create_layer(table(), "ZOLV_determ_000", SYMB_LAYER_POS_BOTTOM);
  ZolvEnc_ptr third = encoder();
  ZolvEnc_expr_to_term(third, nd);
  EXPECT_TRUE(SymbTable_has_layer(table(), "ZOLV_determ_001"));
}

TEST_F(DeclTest, TimedEqualityOfOneVariableIsBitwise)
{
  build(kModel);
  // Both checks below name layer 000, which is right only if the counter starts from zero.
  zolv_enc_reset_det_layers_counter(env);
  ZolvEnc_ptr enc = encoder();
  node_ptr e = parse("e");
  // Both sides are the same variable e, at frames 2 and 3, so the equality is translated without
  // making a determinisation layer.
  node_ptr timed = node(EQUAL, ZolvEnc_expr_to_timed_expr(enc, e, 2), ZolvEnc_expr_to_timed_expr(enc, e, 3));
  ZolvEnc_expr_to_term(enc, timed);
  EXPECT_FALSE(SymbTable_has_layer(table(), "ZOLV_determ_000"));
  ZolvEnc_expr_to_term(enc, parse("next(e) = e"));
  // Booleanised: the pending layer exists, with no fresh variable in it.
  EXPECT_TRUE(SymbTable_has_layer(table(), "ZOLV_determ_000"));
}

TEST_F(DeclTest, AssertionStack)
{
  build(kModel);
  ZolvEnc_ptr enc = encoder();
  // Popping an empty stack is reported as an error and is not silently ignored.
  EXPECT_TRUE(fails([&] { ZolvEnc_pop_backtrack_point(enc); }));
  EXPECT_NE(err().find("no backtrack point to restore"), std::string::npos) << err();
  node_ptr f = parse("b & !b");
  // This term is made before any push and f is never asserted. It serves only to show at the end
  // that a reset drops assertions but keeps translations.
  zolv_term t = ZolvEnc_expr_to_term(enc, f);
  ZolvEnc_push_backtrack_point(enc);
  ZolvEnc_push_backtrack_point(enc);
  EXPECT_EQ(ZolvEnc_get_backtrack_count(enc), 2);
  ZolvEnc_assert_expr(enc, parse("b"));
  EXPECT_EQ(ZolvEnc_solve(enc), 1);
  ZolvEnc_assert_expr(enc, parse("!b"));
  EXPECT_EQ(ZolvEnc_solve(enc), 0);
  // Both b and !b were asserted above the second point, so one pop removes the two together and
  // the answer goes from 0 back to 1.
  ZolvEnc_pop_backtrack_point(enc);
  EXPECT_EQ(ZolvEnc_solve(enc), 1);
  ZolvEnc_pop_backtrack_point(enc);
  EXPECT_EQ(ZolvEnc_get_backtrack_count(enc), 0);
  ZolvEnc_push_backtrack_point(enc);
  // The reset discards the open backtrack point as well, so the count is 0 without a matching pop.
  ZolvEnc_reset_assertions(enc);
  EXPECT_EQ(ZolvEnc_get_backtrack_count(enc), 0);
  EXPECT_EQ(ZolvEnc_expr_to_term(enc, f).repr, t.repr);
}

}  // namespace
}  // namespace qorvy_test
