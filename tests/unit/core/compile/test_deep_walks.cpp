// Expressions nested far deeper than the machine stack would take one frame
// per level: flattening, dependencies, constants, the evaluation of
// constant expressions, predicate normalisation, booleanisation and typing
// each go through them (and through chains of defines, each naming the one
// before), with their results checked by loops over the nesting.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bool_fixture.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node_errors.h"
#include "core/wff/ExprMgr_simplify.h"

namespace qorvy_test {
namespace {

// A quarter of the nesting on a quarter of the main thread's usual 8 MB
// stack (each test's body runs on_deep_stack): a walk that takes a frame
// per level overflows it as it would overflow the main stack at four times
// the depth, whatever the process's stack limit is.
constexpr int kDepth = 50000;
constexpr size_t kStackBytes = (size_t)2 << 20;

class DeepWalks : public BoolEnv {
 protected:
  // Runs body on a thread with a stack of kStackBytes.
  void on_deep_stack(const std::function<void()> &body)
  {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackBytes);
    pthread_t thread;
    auto run = [](void *arg) -> void * {
      (*static_cast<const std::function<void()> *>(arg))();
      return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()> *>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }

  // The type checker recurses: types are taken bottom up first, so that
  // every query of the walks under test is a memo hit.
  void type_bottom_up(const std::vector<node_ptr> &levels)
  {
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    for (node_ptr l : levels) ASSERT_NE(TypeChecker_get_expression_type(tc, l, nullptr), nullptr);
  }

  // kind(kind(...kind(leaf))) kDepth times; levels from the innermost.
  node_ptr unary_chain(int kind, node_ptr leaf, std::vector<node_ptr> *levels)
  {
    node_ptr e = leaf;
    for (int i = 0; i < kDepth; ++i) {
      e = node(kind, e);
      if (levels != nullptr) levels->push_back(e);
    }
    return e;
  }

  // d<tag>1 := base, d<tag>k := d<tag>(k-1) up to kDepth; the last name.
  node_ptr define_chain(const std::string &tag, node_ptr base)
  {
    node_ptr body = base;
    for (int k = 1; k <= kDepth; ++k) {
      node_ptr d = var(("d" + tag + std::to_string(k)).c_str());
      SymbLayer_declare_define(m, d, nullptr, body);
      body = d;
    }
    return body;
  }

  std::set<node_ptr> members(Set_t s)
  {
    std::set<node_ptr> r;
    SET_FOREACH(s, it) r.insert(static_cast<node_ptr>(Set_GetMember(s, it)));
    Set_ReleaseSet(s);
    return r;
  }
};

TEST_F(DeepWalks, FlatteningOfRightNestedDisjunctions)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    node_ptr y = boolean("y");
    node_ptr e = atom("y");
    for (int i = 0; i < kDepth; ++i) e = node(OR, atom("x"), e);
    node_ptr f = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { f = Compile_FlattenSexp(st, e, nullptr); })) << err();
    int depth = 0;
    for (; f != nullptr && node_get_type(f) == OR; f = cdr(f)) {
      ASSERT_EQ(NodeMgr_find_atom(nodes, car(f)), x);
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(NodeMgr_find_atom(nodes, f), y);
  });
}

TEST_F(DeepWalks, DependenciesOfRightNestedDisjunctions)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    node_ptr y = boolean("y");
    // y | (!x | (y | ... x)).
    node_ptr b = atom("x");
    for (int i = 0; i < kDepth; ++i) b = node(OR, i % 2 == 0 ? atom("y") : node(NOT, atom("x")), b);
    Set_t deps = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { deps = Formula_GetDependencies(st, b, nullptr); })) << err();
    EXPECT_EQ(members(deps), (std::set<node_ptr>{x, y}));
  });
}

TEST_F(DeepWalks, ConstantsOfRightNestedSums)
{
  on_deep_stack([&] {
    // (i mod 7) + ((i-1 mod 7) + (... + 100)).
    node_ptr a = num(100);
    for (int i = 0; i < kDepth; ++i) a = node(PLUS, num(i % 7), a);
    Set_t consts = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { consts = Formula_GetConstants(st, a, nullptr); })) << err();
    std::set<node_ptr> want{num(100)};
    for (int k = 0; k < 7; ++k) want.insert(num(k));
    EXPECT_EQ(members(consts), want);
  });
}

TEST_F(DeepWalks, BooleanisationOfDeepNegationsAndTemporalChains)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    node_ptr y = boolean("y");
    std::vector<node_ptr> levels;
    node_ptr negs = unary_chain(NOT, x, &levels);
    type_bottom_up(levels);
    node_ptr want = x;
    for (int i = 0; i < kDepth; ++i) want = ExprMgr_not(exprs, want);
    EXPECT_EQ(bexpr(negs), want);

    // Temporal operators are kept as they are, over booleanised operands.
    levels.clear();
    node_ptr ax = unary_chain(AX, x, &levels);
    type_bottom_up(levels);
    EXPECT_EQ(bexpr(ax), ax);

    // x & (y | (x & (y | ...))) short-circuits nowhere: the connectives as
    // the expression manager builds them, from the innermost.
    levels.clear();
    node_ptr mix = y;
    std::vector<int> kinds;
    for (int i = 0; i < kDepth; ++i) {
      kinds.push_back(i % 2 == 0 ? OR : AND);
      mix = node(kinds.back(), i % 2 == 0 ? x : y, mix);
      levels.push_back(mix);
    }
    type_bottom_up(levels);
    node_ptr expect = y;
    for (int i = 0; i < kDepth; ++i)
      expect = kinds[i] == OR ? ExprMgr_or(exprs, i % 2 == 0 ? x : y, expect)
                              : ExprMgr_and(exprs, i % 2 == 0 ? x : y, expect);
    EXPECT_EQ(bexpr(mix), expect);
  });
}

TEST_F(DeepWalks, PredicateNormalisationOfDeepNegations)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    std::vector<node_ptr> levels;
    node_ptr negs = unary_chain(NOT, x, &levels);
    type_bottom_up(levels);
    PredicateNormaliser_ptr norm = PredicateNormaliser_create(st);
    node_ptr r = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr(), [&] { r = PredicateNormaliser_normalise_expr(norm, negs); })) << err();
    PredicateNormaliser_destroy(norm);
    node_ptr want = x;
    for (int i = 0; i < kDepth; ++i) want = ExprMgr_resolve(exprs, st, NOT, want, nullptr);
    EXPECT_EQ(r, want);
  });
}

TEST_F(DeepWalks, DefineChainsFlattenedWithExpansion)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    node_ptr top = define_chain("f", node(AND, atom("x"), node(NOT, atom("x"))));
    node_ptr f = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { f = Compile_FlattenSexpExpandDefine(st, top, nullptr); })) << err();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(node_get_type(f), AND);
    EXPECT_EQ(NodeMgr_find_atom(nodes, car(f)), x);
    ASSERT_EQ(node_get_type(cdr(f)), NOT);
    EXPECT_EQ(NodeMgr_find_atom(nodes, car(cdr(f))), x);
  });
}

TEST_F(DeepWalks, DefineChainsInDependencies)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    node_ptr y = boolean("y");
    node_ptr top = define_chain("p", node(OR, x, node(NOT, y)));
    Set_t deps = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { deps = Formula_GetDependencies(st, top, nullptr); })) << err();
    EXPECT_EQ(members(deps), (std::set<node_ptr>{x, y}));
    // Again through the memo the first query filled.
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { deps = Formula_GetDependencies(st, node(AND, top, x), nullptr); }))
        << err();
    EXPECT_EQ(members(deps), (std::set<node_ptr>{x, y}));
  });
}

TEST_F(DeepWalks, DefineChainsInConstants)
{
  on_deep_stack([&] {
    node_ptr top = define_chain("c", node(PLUS, num(3), node(TIMES, num(4), num(3))));
    Set_t consts = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { consts = Formula_GetConstants(st, top, nullptr); })) << err();
    EXPECT_EQ(members(consts), (std::set<node_ptr>{num(3), num(4)}));
  });
}

TEST_F(DeepWalks, DefineChainsTyped)
{
  on_deep_stack([&] {
    boolean("x");
    range("a", 0, 3);
    node_ptr bool_top = define_chain("tb", node(NOT, var("x")));
    node_ptr int_top = define_chain("ti", node(PLUS, var("a"), num(1)));
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    SymbType_ptr tb = nullptr;
    SymbType_ptr ti = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] {
      tb = TypeChecker_get_expression_type(tc, bool_top, nullptr);
      ti = TypeChecker_get_expression_type(tc, int_top, nullptr);
    })) << err();
    ASSERT_NE(tb, nullptr);
    ASSERT_NE(ti, nullptr);
    EXPECT_TRUE(SymbType_is_boolean(tb));
    EXPECT_TRUE(SymbType_is_integer(ti));
  });
}

TEST_F(DeepWalks, DefineChainsBooleanised)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    node_ptr y = boolean("y");
    node_ptr top = define_chain("b", node(AND, x, node(NOT, y)));
    EXPECT_EQ(bexpr(top), ExprMgr_and(exprs, x, ExprMgr_not(exprs, y)));
  });
}

TEST_F(DeepWalks, DefineChainsPredicateNormalised)
{
  on_deep_stack([&] {
    node_ptr x = boolean("x");
    node_ptr y = boolean("y");
    node_ptr top = define_chain("n", node(OR, x, y));
    PredicateNormaliser_ptr norm = PredicateNormaliser_create(st);
    node_ptr r = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr(), [&] { r = PredicateNormaliser_normalise_expr(norm, top); })) << err();
    PredicateNormaliser_destroy(norm);
    EXPECT_EQ(r, ExprMgr_resolve(exprs, st, OR, x, y));
  });
}

TEST_F(DeepWalks, DefineChainsThroughCountsFlattened)
{
  on_deep_stack([&] {
    // q1 := 0 >= 0, qk := count(x, q(k-1)) = 1: the flat form of a count is
    // the sum of its operands' casts, the last one outermost.
    node_ptr x = boolean("x");
    node_ptr base = node(GE, num(0), num(0));
    node_ptr body = base;
    std::vector<node_ptr> names;
    for (int k = 1; k <= kDepth; ++k) {
      node_ptr d = var(("q" + std::to_string(k)).c_str());
      SymbLayer_declare_define(m, d, nullptr, body);
      names.push_back(d);
      body = node(EQUAL, node(COUNT, node(CONS, x, node(CONS, d, nullptr)), nullptr), num(1));
    }
    type_bottom_up(names);
    node_ptr f = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { f = Compile_FlattenSexpExpandDefine(st, names.back(), nullptr); }))
        << err();
    int depth = 0;
    for (; f != nullptr && node_get_type(f) == EQUAL; ++depth) {
      node_ptr sum = car(f);
      ASSERT_EQ(node_get_type(sum), PLUS);
      node_ptr cast = car(sum);  // the define's, CASE(COLON(flat, 1), 0)
      ASSERT_EQ(node_get_type(cast), CASE);
      ASSERT_EQ(node_get_type(car(cast)), COLON);
      f = car(car(cast));
    }
    EXPECT_EQ(depth, kDepth - 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(node_get_type(f), GE);
  });
}

TEST_F(DeepWalks, ComputedIndexChainsEvaluated)
{
  on_deep_stack([&] {
    // As a model declares a := [1, 2, 0]: the array, then each element a
    // define.
    const std::vector<int> a{1, 2, 0};
    SymbLayer_declare_array_define(m, var("a"), nullptr,
                                   node(ARRAY_DEF, list({num(a[0]), num(a[1]), num(a[2])}), nullptr));
    for (int i = 0; i < 3; ++i) SymbLayer_declare_define(m, node(ARRAY, var("a"), num(i)), nullptr, num(a[i]));

    // a[(...((0 + 1) mod 3 + 1) mod 3 ...)], the index computed kDepth times.
    node_ptr index = num(0);
    int at = 0;
    for (int k = 0; k < kDepth; ++k) {
      index = node(MOD, node(PLUS, index, num(1)), num(3));
      at = (at + 1) % 3;
    }
    node_ptr v = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(),
                                 [&] { v = CompileFlatten_resolve_number(st, node(ARRAY, var("a"), index), nullptr); }))
        << err();
    EXPECT_EQ(v, num(a[at]));

    // i1 := 0, ik := a[(i(k-1) + 1) mod 3]: each index computed from the
    // value of the access below it.
    node_ptr body = num(0);
    int want = 0;
    for (int k = 1; k <= kDepth; ++k) {
      node_ptr d = var(("i" + std::to_string(k)).c_str());
      SymbLayer_declare_define(m, d, nullptr, body);
      if (k > 1) want = a[(want + 1) % 3];
      body = node(ARRAY, var("a"), node(MOD, node(PLUS, d, num(1)), num(3)));
    }
    node_ptr top = var(("i" + std::to_string(kDepth)).c_str());
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { v = CompileFlatten_resolve_number(st, top, nullptr); })) << err();
    EXPECT_EQ(v, num(want));
  });
}

TEST_F(DeepWalks, DefineChainsThroughWordCasesTyped)
{
  on_deep_stack([&] {
    // c1 := w, ck := case x : c(k-1); TRUE : w; esac.
    boolean("x");
    wvar("w", 8);
    node_ptr failure =
        ErrorMgr_failure_make(errmgr(), "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 0);
    node_ptr body = var("w");
    std::vector<node_ptr> names;
    for (int k = 1; k <= kDepth; ++k) {
      node_ptr d = var(("c" + std::to_string(k)).c_str());
      SymbLayer_declare_define(m, d, nullptr, body);
      names.push_back(d);
      body = node(CASE, node(COLON, var("x"), d), node(CASE, node(COLON, ExprMgr_true(exprs), var("w")), failure));
    }
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    SymbType_ptr t = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { t = TypeChecker_get_expression_type(tc, names.back(), nullptr); }))
        << err();
    ASSERT_NE(t, nullptr);
    // Every level below was typed on the way, each as the word.
    for (node_ptr d : names) {
      ASSERT_TRUE(TypeChecker_is_expression_type_checked(tc, d, nullptr));
      SymbType_ptr u = TypeChecker_get_expression_type(tc, d, nullptr);
      ASSERT_TRUE(SymbType_is_unsigned_word(u));
      ASSERT_EQ(SymbType_get_word_width(u), 8);
    }
  });
}

}  // namespace
}  // namespace qorvy_test
