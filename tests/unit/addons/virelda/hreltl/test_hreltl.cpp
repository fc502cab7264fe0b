// The HRELTL rewritings, the discretisation and the quadratic-constraint
// removal on parsed specifications, compared with their printed forms, and
// the bounded search under a solver that answers unknown.
#include <cstdio>
#include <string>
#include <vector>

#include "../../zolvane/enc/zolv_enc_env.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "addons/zolvane/zolvane.h"
#include "addons/virelda/hreltl/walkers/walkers.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

namespace qorvy_test {
namespace {

// Runs the rewriting passes on short parsed specifications and compares the printed constraints,
// variables and transition relations with expected strings; the closing tests cover the bounded
// search behind a solve hook and a restart of the package. A specification goes through spec(),
// which records it for destruction, then through a pass, and its lists are read back with texts().
// Use has() where the order in a list does not matter and compare whole vectors where it does.
// TearDown destroys the recorded specifications while the package and the environment beneath them
// are still running.
class HreltlTest : public ZolvEncEnv {
 protected:
  void SetUp() override
  {
    ZolvEncEnv::SetUp();
    Zolvane_init_cmd(env);
    Hreltl_Init(env);
  }
  void TearDown() override
  {
    // The hook is set without an environment, so it would outlive this test and answer for the
    // next one if it were not cleared.
    hreltl_set_solve_hook(nullptr);
    for (Hreltl_ptr s : specs) Hreltl_destroy(s);
    Hreltl_Quit(env);
    Zolvane_quit(env);
    ZolvEncEnv::TearDown();
  }
  // A compiled specification (owned by the fixture unless taken).
  Hreltl_ptr spec(const char *text)
  {
    FILE *f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    int rc = -1;
    Hreltl_ptr s = nullptr;
    // An error raised inside makes the protected call return false, so the file below is closed on
    // that path too. If the parser never returns, rc keeps its -1; compilation runs only after a
    // parse that gave 0.
    const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] {
      rc = Hreltl_parse(env, f);
      if (rc == 0) s = Hreltl_compile(env, Hreltl_parsed_tree());
    });
    std::fclose(f);
    EXPECT_TRUE(ok && rc == 0) << text << err();
    if (s != nullptr) specs.push_back(s);
    return s;
  }
  std::string text(node_ptr n)
  {
    // The caller owns the printed text: it is copied into the string and then released. A null
    // result becomes an empty string.
    char *t = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string s = t != nullptr ? t : "";
    FREE(t);
    return s;
  }
  std::vector<std::string> texts(node_ptr list)
  {
    std::vector<std::string> out;
    // The null pointer is the empty list, so a specification without entries gives an empty
    // vector.
    for (; list != nullptr; list = cdr(list)) out.push_back(text(car(list)));
    return out;
  }
  bool has(const std::vector<std::string> &v, const std::string &s)
  {
    for (const std::string &x : v)
      if (x == s) return true;
    return false;
  }
  node_ptr atom(const char *name) { return sym_intern(env, name); }
  std::vector<Hreltl_ptr> specs;
};

TEST_F(HreltlTest, EventClocksAndTheirConstraints)
{
  Hreltl_ptr s = spec("VAR e : event; p : boolean;\nCONSTRAINT G (time_until(e) < 3)\n");
  // With true the pass also adds the constraint that drives the clock, which is why two
  // constraints are expected from one.
  hreltl_rewrite_event_clock_operators(s, true);
  node_ptr clock = atom("\"clock of (e)\"");
  ASSERT_NE(Hreltl_get_type(s, clock), nullptr);
  EXPECT_EQ(node_get_type(Hreltl_get_type(s, clock)), CONTINUOUS);
  EXPECT_TRUE(has(texts(Hreltl_get_state_vars(s)), "\"clock of (e)\""));
  EXPECT_TRUE(has(texts(Hreltl_get_input_vars(s)), "e"));
  EXPECT_FALSE(has(texts(Hreltl_get_state_vars(s)), "e"));
  EXPECT_EQ(node_get_type(Hreltl_get_type(s, atom("e"))), BOOLEAN);
  const std::vector<std::string> c = texts(Hreltl_get_constraints(s));
  ASSERT_EQ(c.size(), 2u);
  // The added lower bound matters: a negative clock is held at -1, and -1 < 3 would otherwise
  // satisfy the relation.
  EXPECT_TRUE(has(c, " G (\"clock of (e)\" < 3 & \"clock of (e)\" >= 0)")) << c[0] << "\n" << c[1];
  // While it is not negative the clock falls at rate -1, it is 0 when e occurs, and it may jump
  // only at e.
  EXPECT_TRUE(has(c, " G ((\"clock of (e)\" < 0 -> \"clock of (e)\" = -1) & ((\"clock of (e)\" >= 0 -> "
                     "der(\"clock of (e)\")  = -1) & ((e -> \"clock of (e)\" = 0) & "
                     "(next(\"clock of (e)\") != \"clock of (e)\" -> e))))"))
      << c[0] << "\n" << c[1];
  // Without clock constraints only the relation changes.
  Hreltl_ptr t = spec("VAR e : boolean;\nCONSTRAINT G (time_until(e) < 3)\n");
  hreltl_rewrite_event_clock_operators(t, false);
  EXPECT_EQ(texts(Hreltl_get_constraints(t)).size(), 1u);
}

TEST_F(HreltlTest, TimeUntilRelationsUnderNegation)
{
  Hreltl_ptr s = spec("VAR a : boolean; b : boolean;\nCONSTRAINT !(time_until(a) < 3) & G (time_until(b) = 2)\n"
                      "CONSTRAINT G (time_until(a) <= 5)\n");
  const std::vector<node_ptr> rel = hreltl_collect_time_untils(s);
  std::vector<std::string> r;
  for (node_ptr n : rel) r.push_back(text(n));
  // The negation is pushed into the relation, so !(time_until(a) < 3) is collected as >= 3. The
  // constraint list holds the latest constraint first, so the <= 5 of the second line leads.
  EXPECT_EQ(r, (std::vector<std::string>{"time_until(a)  <= 5", "time_until(a)  >= 3", "time_until(b)  = 2"}));
  hreltl_add_time_until_lemmas(s);
  // Two events, and pairs (a <= 5, b = 2) and (a >= 3, b = 2); the two
  // relations over a make none.
  EXPECT_EQ(texts(Hreltl_get_constraints(s)).size(), 2u + 2u + 2u);
}

TEST_F(HreltlTest, ProgressConstraintAndStepEncoding)
{
  Hreltl_ptr s = spec("VAR x : integer; p : boolean;\nCONSTRAINT G (X p -> next(x) = x)\n");
  ASSERT_TRUE(hreltl_preltl_add_progress_constraint(s));
  const std::vector<std::string> c = texts(Hreltl_get_constraints(s));
  EXPECT_TRUE(has(c, " G ( F !step)"));
  EXPECT_TRUE(has(c, " G (!step -> p = next(p))"));
  // The integer equality is replaced by a Boolean atom named after its text. The atom is declared
  // as an input, and the transition relation checked below ties it to the real equality.
  EXPECT_TRUE(has(c, " G (!step -> \"x = next(x)\")"));
  // Both X p and the relation over next(x) are joined with step, so neither can hold at a position
  // where step is false.
  EXPECT_TRUE(has(c, " G (( X p & step) -> (next(x) = x & step))")) << c.back();
  EXPECT_TRUE(has(texts(Hreltl_get_input_vars(s)), "\"x = next(x)\""));
  EXPECT_EQ(texts(Hreltl_get_trans(s)), (std::vector<std::string>{"(\"x = next(x)\" <-> x = next(x))"}));
  EXPECT_EQ(node_get_type(Hreltl_get_type(s, atom("step"))), BOOLEAN);

  struct Row {
    const char *in;
    const char *out;
  };
  // A past operator takes step inside, because the step to test is the one at the previous
  // position; a next takes it outside. Under U only the X operand changes.
  const Row rows[] = {
      {"Y p", " Y (step & p)"},
      {"next(p)", "(next(p) & step)"},
      {"STEP -> p", "(step -> p)"},
      {"p U X p", "(p U ( X p & step))"},
  };
  for (const Row &r : rows) {
    Hreltl_ptr t = spec(("VAR p : boolean;\nCONSTRAINT " + std::string(r.in) + "\n").c_str());
    node_ptr c = car(Hreltl_get_constraints(t));
    EXPECT_EQ(text(hreltl_add_step_to_next_pred(t, c, false)), r.out) << r.in;
  }
  // An array variable makes the pass return false and report a message, where the specification
  // above gave true.
  Hreltl_ptr a = spec("VAR v : array 0..1 of boolean;\nCONSTRAINT v[0]\n");
  EXPECT_FALSE(hreltl_preltl_add_progress_constraint(a));
  EXPECT_NE(err().find("not yet implemented"), std::string::npos);
}

TEST_F(HreltlTest, NextToXIsAllOrNothing)
{
  Hreltl_ptr s = spec("VAR i : integer; p : boolean;\nCONSTRAINT G (next(p) = p)\nCONSTRAINT G (next(i) = i)\n");
  const std::vector<std::string> before = texts(Hreltl_get_constraints(s));
  EXPECT_TRUE(Hreltl_contains_unrewritable_next(s));
  // The constraint over p could be rewritten by itself, but next(i) over an integer has no X form,
  // so the pass gives up on both and leaves the list as it was.
  EXPECT_FALSE(hreltl_rewrite_next_to_X(s));
  EXPECT_EQ(texts(Hreltl_get_constraints(s)), before);
  Hreltl_ptr t = spec("VAR p : boolean;\nCONSTRAINT G (next(p) = p)\n");
  EXPECT_TRUE(hreltl_rewrite_next_to_X(t));
  // Equality between Booleans comes out as an equivalence once next(p) has become X p.
  EXPECT_EQ(texts(Hreltl_get_constraints(t)), (std::vector<std::string>{" G ( X p <-> p)"}));
  // The subset keeps what speaks of Boolean next only.
  Hreltl_ptr u = spec("VAR i : integer; p : boolean;\nCONSTRAINT G (next(p) = p)\nCONSTRAINT G (next(i) = i)\n");
  u = hreltl_get_smtltl_subset(u, false);
  // The call hands back the specification to use from now on. spec() recorded the argument last,
  // so that entry is replaced and TearDown destroys the returned one.
  specs.back() = u;
  EXPECT_EQ(texts(Hreltl_get_constraints(u)), (std::vector<std::string>{" G next(p) = p"}));
}

TEST_F(HreltlTest, DiscretisationEdgeCases)
{
  Hreltl_ptr s = spec("VAR b : boolean; c : boolean; i : integer; x : continuous;\n"
                      "CONSTRAINT b & X c\nCONSTRAINT G (next(i) = i + 1)\nCONSTRAINT G (next(i) - i = 1)\n"
                      "CONSTRAINT G (der(x) <= 2)\n");
  hreltlDiscretize(s);
  const std::vector<std::string> c = texts(Hreltl_get_constraints(s));
  // X c speaks of a discrete step, so it is joined with zero elapsed time; b concerns the current
  // state and stays as it is.
  EXPECT_TRUE(has(c, "(b & (\"delta_time=0\" &  X c))"));
  EXPECT_TRUE(has(c, " G (\"delta_time=0\" & \"next(i) = i + 1\")"));
  // A next under a difference keeps its meaning.
  EXPECT_TRUE(has(c, " G (\"delta_time=0\" & \"next(i) - i = 1\")"));
  // The derivative bound becomes a bound on the change over the elapsed time: with delta_time = 3,
  // x may grow by at most 6.
  EXPECT_TRUE(has(c, " G \"next(x) - x <= 2 * delta_time\""));
  const std::vector<std::string> t = texts(Hreltl_get_trans(s));
  EXPECT_TRUE(has(t, "(\"next(i) = i + 1\" <-> next(i) = i + 1)"));
  EXPECT_TRUE(has(t, "(\"next(i) - i = 1\" <-> next(i) - i = 1)"));
  // The atom is tied to its meaning only when time passes, whereas the atoms for next(i) above are
  // tied without a condition.
  EXPECT_TRUE(has(t, "(\"delta_time>0\" -> (\"next(x) - x <= 2 * delta_time\" <-> next(x) - x <= 2 * delta_time))"));
  // Discrete variables keep their values while time passes. The continuous x must have no such
  // frame condition, which the loop below checks over the whole relation.
  EXPECT_TRUE(has(t, "(\"delta_time>0\" -> next(i) = i)"));
  EXPECT_TRUE(has(t, "(\"delta_time>0\" -> next(b) = b)"));
  for (const std::string &x : t) EXPECT_EQ(x.find("next(x) = x"), std::string::npos) << x;
  EXPECT_EQ(node_get_type(Hreltl_get_type(s, atom("x"))), REAL);
  EXPECT_EQ(node_get_type(Hreltl_get_type(s, atom("delta_time"))), REAL);
  EXPECT_EQ(texts(Hreltl_get_init(s)), (std::vector<std::string>{"time_point"}));
  // Time has to advance again and again, which rules out runs that stay at zero elapsed time for
  // ever.
  EXPECT_EQ(texts(Hreltl_get_fairness(s)), (std::vector<std::string>{"\"delta_time>0\""}));
  // Over integers alone the elapsed time is an integer.
  Hreltl_ptr d = spec("VAR i : integer;\nCONSTRAINT G (i > 0)\n");
  hreltlDiscretize(d);
  EXPECT_EQ(node_get_type(Hreltl_get_type(d, atom("delta_time"))), INTEGER);
  // A Boolean constant in a derivative predicate is refused.
  Hreltl_ptr e = spec("VAR x : continuous;\nCONSTRAINT G (der(x) <= TRUE)\n");
  // The refusal is raised through the error manager, so it must be caught here or it would leave
  // the test body.
  const bool ok = ErrorMgr_protect(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), [&] { hreltlDiscretize(e); });
  EXPECT_FALSE(ok);
  EXPECT_NE(err().find("not allowed in predicate on derivative"), std::string::npos);
}

TEST_F(HreltlTest, QuadraticRelationsSplitOverTheirConstants)
{
  Hreltl_ptr s = spec("VAR a : integer; b : integer; y : integer;\n"
                      "CONSTRAINT G (next(y) = a * b)\nCONSTRAINT G (a = 0 | a > 5)\n");
  node_ptr l = Hreltl_get_constraints(s);
  // The latest constraint is in front, so the product relation written first is the second
  // element. The outer car strips the G from each constraint.
  node_ptr rel = car(car(cdr(l)));
  node_ptr context = car(car(l));
  bool changed = false;
  node_ptr r = hreltl_remove_quadratic_constraints(env, rel, context, &changed);
  EXPECT_TRUE(changed);
  // 0 then 5 in the text: the conjunction for 5 is in front.
  EXPECT_EQ(text(r), "(((!(a < 5) | next(y) < 5 * b) & ((!(a = 5) | next(y) = 5 * b) & (!(a > 5) | next(y) > 5 * b))) & "
                     "((!(a < 0) | next(y) < 0) & ((!(a = 0) | next(y) = 0) & (!(a > 0) | next(y) > 0))))");
  changed = false;
  // The relation serves as its own context and offers no constant to split on, so the result is
  // TRUE, and the flag is still set.
  node_ptr none = hreltl_remove_quadratic_constraints(env, rel, rel, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(text(none), "TRUE");
  std::vector<node_ptr> constants;
  std::unordered_set<node_ptr> seen;
  // The first argument is the variable a, reached through a = 0 inside the disjunction; 0 and 5
  // are the constants compared with it.
  hreltl_compute_split_constants(car(car(context)), context, constants, seen);
  EXPECT_EQ(constants.size(), 2u);
}

// The hook takes no arguments, so its answer and its call count have to live outside the test.
int s_answer = 0;
int s_calls = 0;
int fixed_answer(void)
{
  ++s_calls;
  return s_answer;
}

// A solver that cannot decide ends the search undecided: unknown, never
// "bounded unsatisfiable", and no trace is read from a missing model.
TEST_F(HreltlTest, UnknownSolverAnswerIsUnknown)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  set_bmc_pb_length(opts, 3);
  hreltl_set_solve_hook(fixed_answer);
  struct Row {
    int answer;
    HreltlStatus status;
    int calls;
  };
  // With -1 the search stops after one call. With 0 it goes on to the length limit set above,
  // which takes 3 calls.
  for (const Row &r : {Row{-1, HRELTL_STATUS_UNKNOWN, 1}, Row{0, HRELTL_STATUS_BOUNDED_UNSAT, 3}}) {
    s_answer = r.answer;
    s_calls = 0;
    Hreltl_ptr s = spec("VAR p : boolean;\nCONSTRAINT G F p\n");
    // The check returns 0 for both rows: an undecided search is not a failure of the call, and
    // only the status tells the two apart.
    ASSERT_EQ(hreltl_check_satisfiability(env, s, false, true, HRELTL_ALG_BMC, nullptr, false), 0) << err();
    EXPECT_EQ(Hreltl_get_status(s), r.status) << r.answer;
    EXPECT_EQ(s_calls, r.calls) << r.answer;
  }
}

// The package's quit takes its flattener out of the master flattener; a new
// start puts one back.
TEST_F(HreltlTest, QuitLeavesNoHreltlFlattener)
{
  // Looks the walker up anew at each call, since a pointer kept from before the quit would say
  // nothing about the master's present state.
  auto flattener = [&] {
    return MasterNodeWalker_get_walker(MASTER_NODE_WALKER(TamrixEnv_get_value(env, ENV_FLATTENER)),
                                       HRELTL_FLATTENER_NAME);
  };
  EXPECT_NE(flattener(), nullptr);
  Hreltl_Quit(env);
  EXPECT_EQ(flattener(), nullptr);
  // The restart also gives TearDown a running package to quit.
  Hreltl_Init(env);
  EXPECT_NE(flattener(), nullptr);
}

}  // namespace
}  // namespace qorvy_test
