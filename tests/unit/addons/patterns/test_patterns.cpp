// Property patterns: the type rules of the pattern checker and its messages,
// the compiled formulas of the pattern edge cases, the printers, copies
// that keep their pattern, and the pattern indices of the database.
#include <cstdio>
#include <string>

#include "../../core/compile/type_checking/tc_fixture.h"
#include "addons/patterns/PropPDb.h"
#include "addons/patterns/PropPattern.h"
#include "addons/patterns/patterns_checker/CheckerPatterns.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/NodeWalker.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {
namespace {

// Fixture that hooks the pattern checker into the type checker and wraps node creation in short
// builders named after the operators. Expected formulas are compared with EXPECT_EQ on node_ptr,
// which compares pointers, so the tests rely on equal expressions being one shared node.
class PatternsTest : public TcEnv {
 protected:
  void SetUp() override
  {
    TcEnv::SetUp();
    // Registered after the base SetUp, which provides env and tc(). The type rules under test come
    // from this walker, so type_of needs it in place before a test starts.
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(tc()), NODE_WALKER(CheckerPatterns_create(env)));
    p = boolean("p");
    q = boolean("q");
    e = boolean("e");
    f = boolean("f");
    x = integer("x");
  }
  node_ptr cons(node_ptr a, node_ptr b) { return node(CONS, a, b); }
  // Wraps a in k next-step operators: X(p, 2) gives X(X(p)), and k = 0 returns a unchanged. The
  // kind is written ::X because the method hides the global name inside the class, as with G and U
  // below.
  node_ptr X(node_ptr a, int k = 1)
  {
    for (int i = 0; i < k; ++i) a = node(::X, a);
    return a;
  }
  node_ptr And(node_ptr a, node_ptr b) { return node(AND, a, b); }
  node_ptr Or(node_ptr a, node_ptr b) { return node(OR, a, b); }
  node_ptr Imp(node_ptr a, node_ptr b) { return node(IMPLIES, a, b); }
  node_ptr G(node_ptr a) { return node(::G, a); }
  node_ptr U(node_ptr a, node_ptr b) { return node(::U, a, b); }
  node_ptr Not(node_ptr a) { return node(NOT, a); }
  // The window is packed as one CONS on the right, so bounded(INITIALLY_HOLDS, p, 1, 3) is the
  // node (p, (1, 3)).
  node_ptr bounded(int kind, node_ptr arg, int lo, int hi) { return node(kind, arg, cons(num(lo), num(hi))); }
  // Four operands fit in a binary node as two CONS pairs: (p, q) on the left, and on the right
  // either two numbers, two events or two delayed events.
  node_ptr after(int kind, node_ptr a, node_ptr b, node_ptr c, node_ptr d) { return node(kind, cons(a, b), cons(c, d)); }
  node_ptr delay(node_ptr ev, int t) { return node(DELAY_EVENT, ev, num(t)); }

  // The compiled expression of the pattern (in its CONTEXT).
  node_ptr compiled(node_ptr pattern)
  {
    // The null context keeps the compiled formula free of a module prefix, so that it can be
    // matched against plain p, q, e and f.
    PropPattern_ptr prop = PropPattern_create_partial(env, node(CONTEXT, nullptr, pattern));
    // A compilation error leaves through the error manager.
    struct Release {
      // The destructor frees the property on the normal return as well as when compilation is
      // abandoned, because compiled is also called with patterns that are refused.
      PropPattern_ptr p;
      ~Release()
      {
        if (p != nullptr) PropPattern_destroy(p);
      }
    } release{prop};
    PropPattern_CompilePattern(prop);
    // Compilation turns the pattern into an ordinary LTL property that is still unchecked. Its
    // index stays -1 because it has not been added to a database.
    EXPECT_EQ(Prop_get_type(PROP(prop)), Prop_Ltl);
    EXPECT_EQ(Prop_get_status(PROP(prop)), Prop_Unchecked);
    EXPECT_EQ(Prop_get_index(PROP(prop)), -1);
    node_ptr expr = Prop_get_expr(PROP(prop));
    EXPECT_EQ(node_get_type(expr), CONTEXT);
    // The formula sits on the right of the CONTEXT node, so cdr strips the wrapper before the
    // comparison.
    return cdr(expr);
  }

  // Runs the printer on a temporary file, then rewinds and reads the bytes back, so the FILE-based
  // printers can be compared as strings.
  template <class Work>
  std::string printed(Work &&work)
  {
    FILE *file = std::tmpfile();
    work(file);
    std::string s;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) s.push_back(static_cast<char>(c));
    std::fclose(file);
    return s;
  }

  node_ptr p = nullptr, q = nullptr, e = nullptr, f = nullptr, x = nullptr;
};

// Checks that a well-typed pattern has type boolean and that an ill-typed one gets the error type,
// not a null one, together with its message.
TEST_F(PatternsTest, TypeRules)
{
  struct Row {
    const char *what;
    node_ptr pattern;
    bool well_typed;
    // A part of the error text to look for; null in the well-typed rows, where the error stream is
    // not looked at.
    const char *message;
  };
  const Row rows[] = {
      {"bounded", bounded(INITIALLY_HOLDS, p, 1, 3), true, nullptr},
      {"integer formula", bounded(INITIALLY_HOLDS, x, 0, 3), false,
       "illegal operand types of: INITIALLY_HOLDS\" : integer , integer and integer\n"},
      {"after", after(ALWAYS_OCCURS_AFTER, p, q, num(0), num(2)), true, nullptr},
      {"integer trigger", after(INITIALLY_OCCURS_AFTER, p, x, num(0), num(2)), false,
       "operand types of: INITIALLY_OCCURS_AFTER\" : boolean , integer , integer and integer\n"},
      {"events", after(ALWAYS_HOLDS_AFTER, p, q, e, f), true, nullptr},
      {"delays", after(ALWAYS_HOLDS_AFTER, p, q, delay(e, 0), delay(f, 2)), true, nullptr},
      {"boolean delay", after(ALWAYS_HOLDS_AFTER, p, q, node(DELAY_EVENT, e, q), delay(f, 2)), false,
       "operand types of: DELAY_EVENT\" : boolean and boolean\n"},
  };
  for (const Row &r : rows) {
    SymbType_ptr t = type_of(r.pattern);
    ASSERT_NE(t, nullptr) << r.what;
    EXPECT_EQ(SymbType_is_boolean(t), r.well_typed) << r.what;
    EXPECT_EQ(SymbType_is_error(t), !r.well_typed) << r.what;
    if (r.message != nullptr) {
      EXPECT_NE(err().find(r.message), std::string::npos) << r.what << ": " << err();
    }
  }
}

// Checks the exact shape of the compiled formula, including the order and nesting of operands. A
// rewrite that is logically equal but built differently fails here.
TEST_F(PatternsTest, CompiledFormulas)
{
  struct Row {
    const char *what;
    node_ptr pattern;
    node_ptr expected;
  };
  // Delays 0 and 0 end the window at f itself, as the plain events do; a
  // delay of 2 keeps p at f and one step past it.
  node_ptr g0 = And(p, Or(U(p, f), G(p)));
  // The outer X is the delay of 1 on e: p is first required one step after e. In the until part, f
  // & (p & X p) covers the delay of 2 on f, namely p at f and at the next step.
  node_ptr g12 = X(And(p, Or(U(p, And(f, And(p, X(p)))), G(p))));
  // At each step where q holds, either e stays false until the step where e and g hold together,
  // or e never comes. In the second case nothing is asked of p.
  auto window = [&](node_ptr ev, node_ptr g) { return G(Imp(q, Or(U(Not(ev), And(ev, g)), G(Not(ev))))); };
  // With plain events p must hold while f has not yet come, so the until operand carries !f as
  // well. The delayed forms above use p alone.
  node_ptr mh = And(p, Not(f));
  // A bound is a count of X steps. For 1 to 3 the leading X reaches step 1 and the two nested ones
  // reach steps 2 and 3. The occurs forms join the steps with OR where the holds forms use AND.
  const Row rows[] = {
      {"holds 0 0", bounded(INITIALLY_HOLDS, p, 0, 0), p},
      {"holds 1 3", bounded(INITIALLY_HOLDS, p, 1, 3), X(And(p, X(And(p, X(p)))))},
      {"occurs 2 2", bounded(INITIALLY_OCCURS, p, 2, 2), X(p, 2)},
      {"holds after 0 1", after(INITIALLY_HOLDS_AFTER, p, q, num(0), num(1)), Imp(q, And(p, X(p)))},
      {"occurs always 0 2", after(ALWAYS_OCCURS_AFTER, p, q, num(0), num(2)), G(Imp(q, Or(p, X(Or(p, X(p))))))},
      {"delays 0 0", after(ALWAYS_HOLDS_AFTER, p, q, delay(e, 0), delay(f, 0)), window(e, g0)},
      {"delays 1 2", after(ALWAYS_HOLDS_AFTER, p, q, delay(e, 1), delay(f, 2)), window(e, g12)},
      {"holds events", after(ALWAYS_HOLDS_AFTER, p, q, e, f), window(e, And(p, Or(U(mh, f), G(mh))))},
      // p occurs from e up to and including f, or f never comes.
      {"occurs events", after(ALWAYS_OCCURS_AFTER, p, q, e, f), window(e, Or(U(Not(f), p), G(Not(f))))},
  };
  for (const Row &r : rows) EXPECT_EQ(compiled(r.pattern), r.expected) << r.what;
}

// Each refused pattern must raise an error, seen as a false return of ErrorMgr_protect. The
// searched texts all differ, so a message left from an earlier step cannot satisfy a later check.
TEST_F(PatternsTest, CompilationErrors)
{
  ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  node_ptr two_delays = after(ALWAYS_OCCURS_AFTER, p, q, delay(e, 1), delay(f, 2));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { compiled(two_delays); }));
  EXPECT_NE(err().find("ALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet supported"), std::string::npos);
  // A window whose upper bound is below its lower one holds no step.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { compiled(bounded(INITIALLY_HOLDS, p, 3, 1)); }));
  EXPECT_NE(err().find("window 3..1 is empty"), std::string::npos) << err();
  // One delayed event beside a plain one has no meaning.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { compiled(after(ALWAYS_HOLDS_AFTER, p, q, delay(e, 1), f)); }));
  EXPECT_NE(err().find("both events or neither must be DELAY_EVENT"), std::string::npos) << err();
  // A bound past the chain limit is refused, not built.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { compiled(bounded(INITIALLY_HOLDS, p, 0, PATTERN_MAX_CHAIN + 1)); }));
  EXPECT_NE(err().find("out of the range"), std::string::npos) << err();
}

TEST_F(PatternsTest, PrintersAndCopies)
{
  // A context of m makes the printers add "IN m", which the null context used elsewhere would not
  // show.
  node_ptr ctx = node(DOT, nullptr, sym_intern(env, "m"));
  PropPattern_ptr prop = PropPattern_create_partial(env, node(CONTEXT, ctx, bounded(INITIALLY_HOLDS, p, 1, 3)));
  EXPECT_EQ(PropPattern_get_kind(prop), static_cast<unsigned>(INITIALLY_HOLDS));
  Prop_set_name(PROP(prop), sym_intern(env, "p1"));
  PropPattern_CompilePattern(prop);
  EXPECT_EQ(printed([&](FILE *o) { Prop_print(PROP(prop), o, PROP_PRINT_FMT_FORMULA); }), "INITIALLY_HOLDS(p, 1, 3) IN m");
  // The truncated form keeps the pattern kind and the context but replaces the operands with a
  // placeholder.
  EXPECT_EQ(printed([&](FILE *o) { Prop_print(PROP(prop), o, PROP_PRINT_FMT_FORMULA_TRUNC); }), "INITIALLY_HOLDS( [...] ) IN m");
  const std::string tab = printed([&](FILE *o) { Prop_print_db(PROP(prop), o, PROPDB_PRINT_FMT_TABULAR); });
  // The tabular form shows the pattern as written and, on the line below, the formula it was
  // compiled to.
  EXPECT_NE(tab.find(":INITIALLY_HOLDS(p, 1, 3) IN m\n    : X (p &  X (p &  X p)) IN m\n"), std::string::npos) << tab;
  EXPECT_NE(tab.find("p1]\n"), std::string::npos) << tab;
  // A copy holds its own pattern and prints it.
  Prop_ptr copy = Prop_copy(PROP(prop));
  // The original goes away before the copy is printed, so a copy that merely pointed into it would
  // not pass.
  PropPattern_destroy(prop);
  EXPECT_EQ(printed([&](FILE *o) { Prop_print(copy, o, PROP_PRINT_FMT_FORMULA); }), "INITIALLY_HOLDS(p, 1, 3) IN m");
  EXPECT_EQ(PropPattern_get_kind(PROP_PATTERN(copy)), static_cast<unsigned>(INITIALLY_HOLDS));
  Prop_destroy(copy);

  PropPattern_ptr plain = PropPattern_create(env);
  // With no pattern set the kind is -1, which reads as the largest unsigned value because the
  // getter is compared as unsigned.
  EXPECT_EQ(PropPattern_get_kind(plain), static_cast<unsigned>(-1));
  PropPattern_destroy(plain);
}

// Mixes plain and pattern properties in one database. The five invariants take the first places,
// so the pattern must get index 5 and the size must become 6.
TEST_F(PatternsTest, DatabaseIndices)
{
  PropPDb_ptr db = PropPDb_create(env);
  for (int i = 0; i < 5; ++i) {
    Prop_ptr pr = Prop_create_partial(env, node(CONTEXT, nullptr, p), Prop_Invar);
    ASSERT_EQ(PropDb_add(PROP_DB(db), pr), 0);
    EXPECT_FALSE(PropPDb_property_is_pattern(db, pr));
  }
  PropPattern_ptr pat = PropPattern_create_partial(env, node(CONTEXT, nullptr, bounded(INITIALLY_OCCURS, p, 0, 1)));
  PropPattern_CompilePattern(pat);
  EXPECT_EQ(Prop_get_index(PROP(pat)), -1);
  // The answer depends on membership in the database: before the add even a real pattern is
  // reported as not one, and after it the same call says true.
  EXPECT_FALSE(PropPDb_property_is_pattern(db, PROP(pat)));
  ASSERT_EQ(PropPDb_add(db, PROP(pat)), 0);
  EXPECT_EQ(Prop_get_index(PROP(pat)), 5);
  EXPECT_TRUE(PropPDb_property_is_pattern(db, PROP(pat)));
  EXPECT_EQ(PropDb_get_size(PROP_DB(db)), 6);
  // Nothing here destroys the properties one by one, and neither pr nor pat is used after this
  // call.
  PropPDb_clean(db);
  EXPECT_EQ(PropDb_get_size(PROP_DB(db)), 0);
  PropPDb_destroy(db);
}

}  // namespace
}  // namespace qorvy_test
