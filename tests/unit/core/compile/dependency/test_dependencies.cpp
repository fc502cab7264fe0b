// Formula dependencies: filters, time, defines, functions, constants, the
// memo and its life, errors, and a cross-check against a plain walk of the
// define-expanded flat expression on random expressions.
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../compile_fixture.h"
#include "core/compile/dependency/dependency.h"
#include "core/wff/ExprMgr_simplify.h"

namespace qorvy_test {
namespace {

// Queries formula dependencies through deps() and compares the resulting sets by node pointer.
// Fixed cases pin down the filter bits, time handling, defines, functions, constants, arrays,
// error reports and the emptying of the memo when a symbol is removed. The last test generates
// random expressions and uses PlainWalk, a simple recursive walk over the define-expanded flat
// form, as an independent answer to compare with. Symbols have to be declared before an expression
// naming them is queried.
class DependencyTest : public CompileEnv {
 protected:
  // The filter is a bit mask: 1 current state, 2 next state, 4 inputs, 8 frozen variables, 16
  // defines, 32 functions and 64 constants. The default 15 asks for variables only. The returned
  // Set_t is copied out and released here.
  std::set<node_ptr> deps(node_ptr e, int filter = 15, bool preserve_time = false, node_ptr ctx = nullptr)
  {
    Set_t s = Formula_GetDependenciesByType(table(), e, ctx, filter, preserve_time);
    std::set<node_ptr> out;
    SET_FOREACH(s, it) out.insert(Set_GetMember(s, it));
    Set_ReleaseSet(s);
    return out;
  }
  hash_ptr memo()
  {
    // Fetched by name on each call, so a test sees the entries the latest query or removal left.
    return SymbTable_get_handled_hash_ptr(table(), "fdh", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

using Names = std::set<node_ptr>;

TEST_F(DependencyTest, FiltersSelectKindsAndTime)
{
  node_ptr x = boolean("x");
  node_ptr i = input("i");
  node_ptr f = frozen("f");
  node_ptr nx = node(NEXT, atom("x"));
  // Under NEXT a state variable answers to bit 2 and no longer to bit 1.
  EXPECT_EQ(deps(nx, 1), Names{});
  EXPECT_EQ(deps(nx, 2), Names{x});
  EXPECT_EQ(deps(nx, 3), Names{x});
  EXPECT_EQ(deps(nx, 2, true), Names{node(NEXT, x)});
  // An input keeps its plain name under NEXT even when time is preserved.
  EXPECT_EQ(deps(node(NEXT, atom("i")), 4, true), Names{i});
  EXPECT_EQ(deps(node(AND, atom("x"), node(AND, atom("i"), atom("f"))), 1), Names{x});
  EXPECT_EQ(deps(node(AND, atom("x"), node(AND, atom("i"), atom("f"))), 12), (Names{i, f}));
  EXPECT_EQ(deps(node(AND, atom("x"), atom("i")), 0), Names{});
  EXPECT_EQ(deps(nullptr), Names{});
  // x at time 3.
  node_ptr at = node(ATTIME, atom("x"), num(3));
  EXPECT_EQ(deps(at, 15, true), Names{node(ATTIME, x, num(3))});
  EXPECT_EQ(deps(at, 15, false), Names{x});
}

TEST_F(DependencyTest, DefinesFunctionsConstantsAndArrays)
{
  node_ptr a = boolean("a"), b = boolean("b");
  node_ptr d = define("d", node(AND, atom("a"), atom("b")));
  EXPECT_EQ(deps(atom("d"), 15), (Names{a, b}));
  // 31 is 15 + 16: the variables of the body are still collected and the define's own name is
  // added to them.
  EXPECT_EQ(deps(atom("d"), 31), (Names{a, b, d}));

  node_ptr red = constant("red");
  node_ptr e = declare("e", SYMB_TYPE_ENUM, list({red, constant("blue")}));
  node_ptr cmp = node(EQUAL, atom("e"), atom("red"));
  EXPECT_EQ(deps(cmp, 15), Names{e});
  EXPECT_EQ(deps(cmp, 64), Names{red});
  // 79 is 15 + 64. The constant blue is absent because it occurs only in the type of e, not in the
  // comparison.
  EXPECT_EQ(deps(cmp, 79), (Names{e, red}));

  node_ptr fn = function("fn", SYMB_TYPE_BOOLEAN, SYMB_TYPE_BOOLEAN);
  node_ptr call = node(NFUNCTION, atom("fn"), list({atom("a")}));
  EXPECT_EQ(deps(call, 15), Names{a});
  // 47 is 15 + 32, which adds the function symbol to the dependencies of its arguments.
  EXPECT_EQ(deps(call, 47), (Names{a, fn}));
  std::string text = error_of([&] { deps(node(NFUNCTION, atom("nofun"), list({atom("a")}))); });
  EXPECT_NE(text.find("\ndependency_core_get_dependencies: Found an undefined function call (nofun)\n"),
            std::string::npos)
      << text;

  node_ptr v = array("v", 0, 2);
  EXPECT_EQ(deps(atom("v")), (Names{node(ARRAY, v, num(0)), node(ARRAY, v, num(1)), node(ARRAY, v, num(2))}));
  // A computed index depends on the whole array and the index.
  node_ptr k = integer("k");
  EXPECT_EQ(deps(node(ARRAY, atom("v"), atom("k"))),
            (Names{node(ARRAY, v, num(0)), node(ARRAY, v, num(1)), node(ARRAY, v, num(2)), k}));
}

TEST_F(DependencyTest, CircularAndUndefinedNamesAreReportedEveryTime)
{
  boolean("x");
  define("c1", node(AND, atom("x"), atom("c2")));
  define("c2", node(NOT, atom("c1")));
  std::string text = error_of([&] { deps(atom("c1")); });
  EXPECT_NE(text.find("recursively defined: "), std::string::npos) << text;

  // An error inside a define leaves no in-progress mark behind.
  define("bad", node(AND, atom("x"), atom("missing")));
  define("user", node(OR, atom("bad"), atom("x")));
  // The second attempt matters: an in-progress mark left by the first error would turn the report
  // into one about recursion.
  for (int attempt = 0; attempt < 2; ++attempt) {
    text = error_of([&] { deps(atom("user")); });
    EXPECT_NE(text.find("\"missing\" undefined"), std::string::npos) << attempt << ": " << text;
    EXPECT_EQ(text.find("recursively"), std::string::npos) << attempt << ": " << text;
  }
}

TEST_F(DependencyTest, RemovingASymbolEmptiesTheMemo)
{
  node_ptr a = boolean("a"), b = boolean("b");
  define("d", node(AND, atom("a"), atom("b")));
  EXPECT_EQ(deps(atom("d")), (Names{a, b}));
  EXPECT_GT(memo()->num_entries, 0);
  // A repeated query is answered from the memo.
  const int entries = memo()->num_entries;
  EXPECT_EQ(deps(atom("d")), (Names{a, b}));
  EXPECT_EQ(memo()->num_entries, entries);

  SymbLayer_remove_var(model, b);
  // The entry for d lists b, so no stored result may survive the removal of b.
  EXPECT_EQ(memo()->num_entries, 0);
  define("d2", atom("a"));
  EXPECT_EQ(deps(atom("d2")), Names{a});
}

TEST_F(DependencyTest, LongConjunctionsAreWalkedWithoutDeepRecursion)
{
  const int n = 200000;
  node_ptr x = boolean("x"), y = input("y");
  node_ptr e = atom("x");
  // The chain is nested on the left, 200000 links deep, so a walk taking a stack frame for each
  // car would run out of stack.
  for (int i = 0; i < n; ++i) e = node(AND, e, i % 2 == 0 ? atom("y") : node(NOT, atom("x")));
  EXPECT_EQ(deps(e), (Names{x, y}));
}

// The dependencies a plain recursive walk finds in the define-expanded flat
// expression, with the same filter and time rules.
class PlainWalk {
 public:
  PlainWalk(SymbTable_ptr st, ExprMgr_ptr exprs, bool preserve_time)
      : d_st(st), d_exprs(exprs), d_preserve_time(preserve_time)
  {
  }
  // Accumulates over calls to walk(), so each query needs a fresh object.
  std::set<node_ptr> out;

  void walk(node_ptr e, int filter, bool under_next)
  {
    if (e == nullptr || filter == 0) return;
    switch (node_get_type(e)) {
      case TRUE:
      case FALSE:
      // Constants end the walk here; a NUMBER holds an integer, which the default branch would
      // take for a child pointer.
      case NUMBER: return;
      case NEXT: {
        int f = filter;
        // Below NEXT, the request for next-state variables becomes one for current-state
        // variables: filter 14 turns into 13, filter 1 into 0. Under a second NEXT bit 2 is gone
        // already, so bit 1 is cleared and state variables are dropped.
        if ((f & 2) != 0) f = (f & ~3) | 1;
        else f &= ~1;
        walk(car(e), f, true);
        return;
      }
      case DOT: {
        const bool input = SymbTable_is_symbol_input_var(d_st, e);
        const bool keep = (input && (filter & 4) != 0) ||
                          (SymbTable_is_symbol_state_var(d_st, e) && (filter & 1) != 0) ||
                          (SymbTable_is_symbol_frozen_var(d_st, e) && (filter & 8) != 0);
        if (!keep) return;
        // Only the non-input variables are wrapped for time; inputs are recorded as they stand.
        out.insert(d_preserve_time && under_next && !input ? ExprMgr_next(d_exprs, e, d_st) : e);
        return;
      }
      default:
        walk(car(e), filter, under_next);
        walk(cdr(e), filter, under_next);
    }
  }

 private:
  SymbTable_ptr d_st;
  ExprMgr_ptr d_exprs;
  bool d_preserve_time;
};

TEST_F(DependencyTest, RandomExpressionsAgreeWithAPlainWalkOfTheirExpansion)
{
  // The fixed seed repeats the same sequence at every run, so a failing round can be reproduced.
  std::mt19937 rng(20240601u);
  std::vector<node_ptr> leaves;  // atoms as written
  const char *state[] = {"s0", "s1", "s2"};
  const char *inputs[] = {"i0", "i1"};
  const char *frozens[] = {"f0"};
  for (const char *n : state) {
    boolean(n);
    leaves.push_back(atom(n));
  }
  for (const char *n : inputs) {
    input(n);
    leaves.push_back(atom(n));
  }
  for (const char *n : frozens) {
    frozen(n);
    leaves.push_back(atom(n));
  }
  const int ops[] = {AND, OR, IMPLIES, IFF, XOR, NOT, NEXT};
  std::function<node_ptr(int)> random_expr = [&](int depth) -> node_ptr {
    // A branch ends at depth 0 or with a chance of one in four; one leaf in eight is then a
    // Boolean constant.
    if (depth == 0 || rng() % 4 == 0) {
      if (rng() % 8 == 0) return rng() % 2 == 0 ? T() : F();
      return leaves[rng() % leaves.size()];
    }
    const int op = ops[rng() % (sizeof(ops) / sizeof(ops[0]))];
    if (op == NOT || op == NEXT) return node(op, random_expr(depth - 1));
    return node(op, random_expr(depth - 1), random_expr(depth - 1));
  };
  // Defines over the variables and the defines before them.
  for (int d = 0; d < 8; ++d) {
    std::string name = "d" + std::to_string(d);
    define(name.c_str(), random_expr(3));
    // Added only after its body was built, so a define can refer to earlier ones but never to
    // itself or in a circle. The generator holds leaves by reference and picks new names up at
    // once.
    leaves.push_back(atom(name.c_str()));
  }
  for (int round = 0; round < 200; ++round) {
    node_ptr e = random_expr(5);
    node_ptr expanded = flat_expanded(e);
    // Stops at 15 because PlainWalk records variables only. With both time modes that makes 30
    // queries for each expression.
    for (int filter = 1; filter <= 15; ++filter) {
      for (bool pt : {false, true}) {
        PlainWalk plain(table(), exprs, pt);
        plain.walk(expanded, filter, false);
        ASSERT_EQ(deps(e, filter, pt), plain.out) << "round " << round << " filter " << filter << " " << text(e);
      }
    }
  }
}

}  // namespace
}  // namespace qorvy_test
