// The SAT-solver interface and the RimSat adapter: the factory, constants
// kept away from the solver, groups (created, solved, destroyed, made
// permanent), models without selectors, assumptions, decision settings,
// failures kept apart from verdicts, and a run shaped like incremental
// bounded model checking checked step by step against independent solves
// of the same clause set (a fresh solver, and CaDiCaL when installed).
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "../rbc/circuit_env.h"
#include "core/be/be.h"
#include "core/opt/opt.h"
#include "core/sat/SatIncSolver_private.h"
#include "core/sat/sat.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/Logger.h"
#include "core/sat/solvers/SatRimsat_private.h"
#include "core/utils/Olist.h"
#include "peer_solvers.h"
#include "rimsat/rimsat.h"
#include "support/test_seed.h"

namespace qorvy_test {
namespace {

// Each test builds expressions on the fixture's expression manager, turns them into CNF records
// with cnf(), and hands those to a solver in two steps: SatSolver_add brings in the clauses, and
// SatSolver_set_polarity then asserts the formula literal in a chosen group. Verdicts, models and
// conflicts are read back as signed CNF literals and compared through lit() and holds(). Two tests
// go further: one replaces the solver's slots by a counting probe, and one mirrors each clause in
// a plain shadow set that independent solvers can judge. Group -1 is the permanent group
// throughout.
class SatTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<kCoreLayer>();
    be = Be_RbcManager_Create(fw.env(), 0);
  }
  void TearDown() override
  {
    // Teardown runs against the order of SetUp: the records go before the manager that converted
    // them, and the manager before the environment it was created on.
    for (Be_Cnf_ptr c : cnfs) Be_Cnf_Delete(c);
    Be_RbcManager_Delete(be);
    fw.down();
  }
  be_ptr v(int i) { return Be_Index2Var(be, i); }
  // The record is stored for TearDown, so a test must not delete it itself. What comes back is a
  // copy of the pointer, which stays valid when later conversions make the vector grow.
  Be_Cnf_ptr cnf(be_ptr f, int polarity = 1)
  {
    cnfs.push_back(Be_ConvertToCnf(be, f, polarity));
    return cnfs.back();
  }
  // The CNF literal of a variable expression (converted before).
  int lit(be_ptr var) { return Be_BeIndex2CnfLiteral(be, Be_Var2Index(be, var)); }
  // The fixture keeps no track of solvers: the test that asks for one has to end it with
  // SatIncSolver_destroy.
  SatIncSolver_ptr solver()
  {
    SatIncSolver_ptr s = Sat_CreateIncSolver(fw.env(), "RimSat");
    EXPECT_NE(s, nullptr);
    return s;
  }
  static std::vector<int> model_of(SatSolver_ptr s) { return ints_of(SatSolver_get_model(s)); }
  // The sign counts: holds(m, -3) needs -3 itself in the list, and a variable missing from the
  // model holds under neither sign.
  static bool holds(const std::vector<int> &model, int lit)
  {
    return std::find(model.begin(), model.end(), lit) != model.end();
  }

  FrameworkEnv fw;
  Be_Manager_ptr be = nullptr;
  // Records owned by the fixture. A test that builds a record by hand can push it here to have it
  // deleted with the rest.
  std::vector<Be_Cnf_ptr> cnfs;
};

TEST_F(SatTest, FactoryKnowsTheBuiltInSolverByNameInAnyCase)
{
  for (const char *name : {"RimSat", "RIMSAT", "rimsat"}) {
    SatIncSolver_ptr s = Sat_CreateIncSolver(fw.env(), name);
    ASSERT_NE(s, nullptr) << name;
    // The lookup ignores case, but the solver reports one fixed spelling whatever the caller
    // wrote.
    EXPECT_STREQ(SatSolver_get_name(SAT_SOLVER(s)), "RimSat");
    EXPECT_EQ(SatSolver_get_permanent_group(SAT_SOLVER(s)), -1);
    SatIncSolver_destroy(s);
    SatSolver_ptr n = Sat_CreateNonIncSolver(fw.env(), name);
    ASSERT_NE(n, nullptr);
    SatSolver_destroy(n);
  }
  SatSolver_destroy(Sat_CreateNonIncProofSolver(fw.env(), "rimSAT"));
  SatIncSolver_destroy(Sat_CreateIncProofSolver(fw.env(), "RimSat"));
  // "RimSat2" is among the refused names to show that the whole name is compared and a matching
  // prefix is not enough.
  for (const char *name : {"ZChaff", "MiniSat", "", "RimSat2"}) {
    EXPECT_EQ(Sat_CreateIncSolver(fw.env(), name), nullptr) << name;
    EXPECT_EQ(Sat_CreateNonIncSolver(fw.env(), name), nullptr) << name;
  }
  EXPECT_EQ(Sat_CreateIncSolver(fw.env(), nullptr), nullptr);
}

TEST_F(SatTest, FactoryLogsAboveVerbosityZero)
{
  ASSERT_TRUE(set_verbose_level(fw.opts(), 1));
  // A logger of our own for the duration.
  FILE *log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  Logger_ptr mine = Logger_create(log);
  // The framework's logger is taken out and kept. It goes back in before the test's own logger is
  // destroyed, so the environment never holds a dead logger and fw.down() finds the one it started
  // with.
  Logger_ptr old = LOGGER(TamrixEnv_remove_value(fw.env(), ENV_LOGGER));
  TamrixEnv_set_value(fw.env(), ENV_LOGGER, mine);
  SatIncSolver_destroy(Sat_CreateIncSolver(fw.env(), "rimsat"));
  EXPECT_EQ(Sat_CreateNonIncSolver(fw.env(), "zchaff"), nullptr);
  std::string text = FrameworkEnv::read_file(log);
  TamrixEnv_remove_value(fw.env(), ENV_LOGGER);
  TamrixEnv_set_value(fw.env(), ENV_LOGGER, old);
  Logger_destroy(mine);
  // The creation messages repeat the name as the caller spelled it, 'rimsat', while the
  // destruction message further down uses the solver's own name, 'RimSat'.
  EXPECT_NE(text.find("Creating an incremental SAT solver instance 'rimsat'...\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Created an incremental SAT solver instance 'rimsat'\n"), std::string::npos);
  EXPECT_NE(text.find("Destroying a SAT solver instance 'RimSat'\nDone\n"), std::string::npos);
  EXPECT_NE(text.find("Creating a SAT solver instance 'zchaff' ...\nFailed: 'zchaff' is not available\n"),
            std::string::npos);
}

// A solver whose solve slot counts its calls, to see what the interface
// keeps from the concrete solver.
struct Probe {
  // Must stay the first member: the casts between Probe and the solver types rely on both starting
  // at the same address.
  SatIncSolver base;
  int solves;
};

// Answers satisfiable whatever was added, so an unsatisfiable verdict seen by the test can only
// come from the interface layer above this slot.
SatSolverResult probe_solve(const SatSolver_ptr s)
{
  ((Probe *)s)->solves += 1;
  return SAT_SOLVER_SATISFIABLE_PROBLEM;
}
// Does nothing, so a polarity call that gets this far leaves no mark, and the verdicts below rest
// on the interface's own record of unsatisfiable groups.
void probe_set_polarity(const SatSolver_ptr, const Be_Cnf_ptr, int, SatSolverGroup) {}
// The base is deinitialised while its memory is still valid, and the object is then deleted as a
// Probe, the type it was allocated with.
void probe_finalize(Object_ptr o, void *)
{
  sat_inc_solver_deinit(SAT_INC_SOLVER(o));
  delete (Probe *)o;
}

TEST_F(SatTest, ConstantsNeverReachTheSolver)
{
  // The parentheses zero the struct, so the solve counter starts at 0. The slots are replaced
  // after sat_inc_solver_init, so the init cannot overwrite the probe's functions.
  Probe *p = new Probe();
  sat_inc_solver_init(&p->base, fw.env(), nullptr);
  OBJECT(p)->finalize = probe_finalize;
  SatSolver_ptr s = SAT_SOLVER(p);
  SAT_SOLVER(p)->solve_all_groups = probe_solve;
  SAT_SOLVER(p)->set_polarity = probe_set_polarity;
  // The null name given to the init is reported as "Unknown".
  EXPECT_STREQ(SatSolver_get_name(s), "Unknown");
  Be_Cnf_ptr falsity = cnf(Be_Falsity(be));
  Be_Cnf_ptr truth = cnf(Be_Truth(be));
  SatSolver_add(s, truth, -1);    // nothing to add: the base slot would stop
  SatSolver_add(s, falsity, -1);
  SatSolver_set_polarity(s, falsity, -1, -1);  // false forced false: satisfied
  SatSolver_set_polarity(s, truth, 1, -1);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_SOLVER_SATISFIABLE_PROBLEM);
  EXPECT_EQ(p->solves, 1);
  // Both calls ask for the impossible, false being true and true being false, in group -1. That
  // group is recorded as unsatisfiable once, and the next solve answers from the record: the
  // probe's counter stays at 1.
  SatSolver_set_polarity(s, falsity, 1, -1);
  SatSolver_set_polarity(s, truth, -1, -1);  // the same group, recorded once
  EXPECT_EQ(Olist_get_size(SAT_SOLVER(p)->unsatisfiableGroups), 1);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  EXPECT_EQ(p->solves, 1);
  SatSolver_destroy(s);
}

TEST_F(SatTest, GroupsConstrainUntilDestroyedAndModelsHoldNoSelectors)
{
  SatIncSolver_ptr s = solver();
  SatSolver_ptr base = SAT_SOLVER(s);
  be_ptr x = v(1), y = v(2);
  SatSolverGroup g = SatIncSolver_create_group(s);
  EXPECT_GT(g, 0);
  Be_Cnf_ptr cx = cnf(x);
  SatSolver_add(base, cx, g);
  SatSolver_set_polarity(base, cx, 1, g);
  Be_Cnf_ptr cy = cnf(Be_Not(be, y));
  SatSolver_add(base, cy, -1);
  SatSolver_set_polarity(base, cy, 1, -1);
  // The list holds pointers, so a group number travels through intptr_t; the assumption lists
  // below carry their literals the same way.
  Olist_ptr only = Olist_create();
  Olist_append(only, (void *)(intptr_t)g);
  // Only g is listed, yet the model also has to hold -y, which was asserted in the permanent
  // group: permanent clauses take part although the list does not name them.
  ASSERT_EQ(SatIncSolver_solve_groups(s, only), SAT_SOLVER_SATISFIABLE_PROBLEM);
  std::vector<int> m = model_of(base);
  EXPECT_TRUE(holds(m, lit(x)));
  EXPECT_TRUE(holds(m, -lit(y)));
  // Every literal is a CNF variable of the conversions, each once.
  std::set<int> vars;
  for (int l : m) {
    EXPECT_LE(std::abs(l), Be_Cnf_GetMaxVarIndex(cy));
    EXPECT_TRUE(vars.insert(std::abs(l)).second);
  }
  // This compares pointers, not contents: asking twice gives the same list, which the solver keeps
  // and the test does not free.
  EXPECT_EQ(SatSolver_get_model(base), SatSolver_get_model(base));
  // Forcing x false permanently conflicts with the group only while it lives.
  Be_Cnf_ptr nx = cnf(Be_Not(be, x));
  SatSolver_add(base, nx, -1);
  SatSolver_set_polarity(base, nx, 1, -1);
  EXPECT_EQ(SatSolver_solve_all_groups(base), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  // Leaving g out removes the only demand for x, so the permanent "not x" can be met. The solve
  // over all groups just above had to satisfy both.
  EXPECT_EQ(SatIncSolver_solve_without_groups(s, only), SAT_SOLVER_SATISFIABLE_PROBLEM);
  SatIncSolver_destroy_group(s, g);
  EXPECT_EQ(SatSolver_solve_all_groups(base), SAT_SOLVER_SATISFIABLE_PROBLEM);
  EXPECT_TRUE(holds(model_of(base), -lit(x)));
  // The one group left is the permanent one; the destroyed g must be gone from the list.
  EXPECT_EQ(Olist_get_size(base->existingGroups), 1);
  Olist_destroy(only);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, AFalseGroupMadePermanentMakesEverySolveUnsatisfiable)
{
  SatIncSolver_ptr s = solver();
  SatSolver_ptr base = SAT_SOLVER(s);
  SatSolverGroup g = SatIncSolver_create_group(s);
  SatSolverGroup h = SatIncSolver_create_group(s);
  // No clause is added for g. Asserting the false constant is enough to mark the group itself as
  // unsatisfiable.
  SatSolver_set_polarity(base, cnf(Be_Falsity(be)), 1, g);
  Be_Cnf_ptr c3 = cnf(v(3));
  SatSolver_add(base, c3, h);
  SatSolver_set_polarity(base, c3, 1, h);
  Olist_ptr justH = Olist_create();
  Olist_append(justH, (void *)(intptr_t)h);
  // The mark on g does not matter while g is not among the solved groups; solving all groups on
  // the next line brings it in.
  EXPECT_EQ(SatIncSolver_solve_groups(s, justH), SAT_SOLVER_SATISFIABLE_PROBLEM);
  EXPECT_EQ(SatSolver_solve_all_groups(base), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  // The move carries the unsatisfiable mark to the permanent group. From here each kind of solve
  // has to fail, even with an empty assumption list or an empty group list, since none of them
  // leaves the permanent group out.
  SatIncSolver_move_to_permanent_and_destroy_group(s, g);
  EXPECT_EQ(SatIncSolver_solve_groups(s, justH), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  Slist_ptr none = Slist_create();
  EXPECT_EQ(SatSolver_solve_all_groups_assume(base, none), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  Olist_ptr empty = Olist_create();
  EXPECT_EQ(SatIncSolver_solve_groups(s, empty), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  Slist_destroy(none);
  Olist_destroy(empty);
  Olist_destroy(justH);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, MovingAGroupKeepsItsClausesForGood)
{
  SatIncSolver_ptr s = solver();
  SatSolver_ptr base = SAT_SOLVER(s);
  be_ptr x = v(1);
  SatSolverGroup g = SatIncSolver_create_group(s);
  Be_Cnf_ptr cx = cnf(x);
  SatSolver_add(base, cx, g);
  SatSolver_set_polarity(base, cx, 1, g);
  SatIncSolver_move_to_permanent_and_destroy_group(s, g);
  Slist_ptr assume = Slist_create();
  // An assumption is a signed CNF literal. lit(x) may be asked for here because x was converted by
  // cnf(x) above.
  Slist_push(assume, (void *)(intptr_t)-lit(x));
  EXPECT_EQ(SatSolver_solve_all_groups_assume(base, assume), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  std::vector<int> conflicts = ints_of(SatSolver_get_conflicts(base));
  // The conflict list gives the assumption with the sign it was passed with, -lit(x), and not its
  // negation.
  EXPECT_EQ(conflicts, std::vector<int>{-lit(x)});
  EXPECT_EQ(SatSolver_get_conflicts(base), SatSolver_get_conflicts(base));
  Slist_destroy(assume);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, AssumptionsSeeOnlyThePermanentGroup)
{
  SatIncSolver_ptr s = solver();
  SatSolver_ptr base = SAT_SOLVER(s);
  be_ptr x = v(1), y = v(2);
  SatSolverGroup g = SatIncSolver_create_group(s);
  Be_Cnf_ptr cx = cnf(x);
  SatSolver_add(base, cx, g);
  SatSolver_set_polarity(base, cx, 1, g);  // ignored by assumption solves
  Be_Cnf_ptr imp = cnf(Be_Or(be, Be_Not(be, x), y));
  SatSolver_add(base, imp, -1);
  SatSolver_set_polarity(base, imp, 1, -1);
  Slist_ptr a = Slist_create();
  Slist_push(a, (void *)(intptr_t)-lit(x));
  // Were g taken into account, its x would clash with the assumed -x. The satisfiable answer shows
  // that the group is left out.
  EXPECT_EQ(SatSolver_solve_all_groups_assume(base, a), SAT_SOLVER_SATISFIABLE_PROBLEM);
  EXPECT_TRUE(holds(model_of(base), -lit(x)));
  // The list now holds both -x and x, so the assumptions contradict each other and no clause is
  // needed for the verdict.
  Slist_push(a, (void *)(intptr_t)lit(x));
  EXPECT_EQ(SatSolver_solve_all_groups_assume(base, a), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  Slist_destroy(a);
  Slist_ptr b = Slist_create();
  // The permanent clause says that x implies y. Assuming x and not y breaks it, and neither
  // assumption does so alone, so both must be reported; they are compared as a set because their
  // order is not part of the check.
  Slist_push(b, (void *)(intptr_t)lit(x));
  Slist_push(b, (void *)(intptr_t)-lit(y));
  EXPECT_EQ(SatSolver_solve_all_groups_assume(base, b), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  std::vector<int> c = ints_of(SatSolver_get_conflicts(base));
  EXPECT_EQ(std::set<int>(c.begin(), c.end()), (std::set<int>{lit(x), -lit(y)}));
  EXPECT_GE(SatSolver_get_last_solving_time(base), 0);
  Slist_destroy(b);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, LongClausesGrowTheBufferAndDecisionSettingsReachTheSolver)
{
  SatIncSolver_ptr s = solver();
  SatRimsat_ptr r = SAT_RIMSAT(s);
  EXPECT_EQ(r->clauseBufferSize, 10);
  be_ptr f = v(1);
  for (int i = 2; i <= 7; ++i) f = Be_Or(be, f, v(i));
  // The algorithm has to be chosen before cnf(f) runs, since the conversion decides which clauses
  // the record holds and so how long the longest one is.
  ASSERT_TRUE(set_rbc2cnf_algorithm(fw.opts(), RBC_SHERIDAN_CONVERSION));
  Be_Cnf_ptr c = cnf(f);
  SatSolver_add(SAT_SOLVER(s), c, -1);  // holds the 7-literal clause (x1 .. x7, -w) ... 8
  EXPECT_EQ(r->clauseBufferSize, 21);
  EXPECT_EQ(SatSolver_get_polarity_mode(SAT_SOLVER(s)), 1);
  // The effect of the random mode is read through the polarity mode: 0.0 turns the initial 1 into
  // 2, 7.5 gives 3, and after a NaN the mode still reads 3.
  SatSolver_set_random_mode(SAT_SOLVER(s), 0.0);
  EXPECT_EQ(SatSolver_get_polarity_mode(SAT_SOLVER(s)), 2);
  SatSolver_set_random_mode(SAT_SOLVER(s), 7.5);
  EXPECT_EQ(SatSolver_get_polarity_mode(SAT_SOLVER(s)), 3);
  SatSolver_set_random_mode(SAT_SOLVER(s), std::nan(""));
  EXPECT_EQ(SatSolver_get_polarity_mode(SAT_SOLVER(s)), 3);
  SatSolver_set_polarity_mode(SAT_SOLVER(s), 0);
  EXPECT_EQ(SatSolver_get_polarity_mode(SAT_SOLVER(s)), 0);
  Slist_ptr prefer = Be_Cnf_GetVarsList(c);
  SatSolver_set_preferred_variables(SAT_SOLVER(s), prefer);
  SatSolver_clear_preferred_variables(SAT_SOLVER(s));
  EXPECT_EQ(SatSolver_solve_all_groups(SAT_SOLVER(s)), SAT_SOLVER_SATISFIABLE_PROBLEM);
  // The clauses use no CNF variable 1000, and asking for one the solver has not met gives 0
  // instead of creating it.
  EXPECT_EQ(SatSolver_get_cnf_var(SAT_SOLVER(s), 1000), 0);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, AFailedSolverAnswersUnknownNeverUnsatisfiable)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
#endif
  // EXPECT_EXIT runs this in a child process, so neither the address-space limit nor the call of
  // exit touches the other tests.
  auto run = [&] {
    SatIncSolver_ptr s = solver();
    SatSolver_ptr base = SAT_SOLVER(s);
    // A CNF record big enough to exhaust a limited address space inside the
    // solver: chains of ternary clauses.
    Be_Cnf_ptr big = Be_Cnf_Create(Be_Truth(be));
    // The clauses are (i, -(i-1), i-2) for i from 3 to n, 199998 of them. Setting all variables
    // true satisfies them, so an unsatisfiable answer would be plainly wrong.
    const int n = 200000;
    for (int i = 3; i <= n; ++i) {
      int *c = (int *)std::malloc(4 * sizeof(int));
      c[0] = i;
      c[1] = -(i - 1);
      c[2] = i - 2;
      c[3] = 0;
      Slist_push(Be_Cnf_GetClausesList(big), c);
    }
    Be_Cnf_SetFormulaLiteral(big, 1);
    // Room for a few copies beyond what the process holds now.
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    struct rlimit rl;
    getrlimit(RLIMIT_AS, &rl);
    // The soft limit becomes the present size plus 40 MiB, and the hard limit stays as read. It is
    // set after the record is built, so that the allocations that fail are those of adding and
    // solving. If statm cannot be read, pages is 0 and the limit is just the 40 MiB.
    rl.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (40u << 20);
    setrlimit(RLIMIT_AS, &rl);
    int result = SAT_SOLVER_SATISFIABLE_PROBLEM;
    // Each round adds the same clauses in a new group until the solver stops answering
    // satisfiable. Only a memory-out exits with 0; a wrong unsatisfiable verdict, or twenty rounds
    // without exhaustion, exits with 1.
    for (int round = 0; round < 20 && result == SAT_SOLVER_SATISFIABLE_PROBLEM; ++round) {
      SatSolver_add(base, big, SatIncSolver_create_group(s));
      result = SatSolver_solve_all_groups(base);
    }
    std::exit(result == SAT_SOLVER_MEMOUT ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "out of memory");
}

// ---- An incremental run checked step by step --------------------------------

struct Shadow {
  // The clauses the solver should hold for good, with the unit clauses of asserted formulas and
  // those of groups made permanent.
  std::vector<std::vector<int>> permanent;
  // The clauses of groups still alive, by group number. An entry must go when its group is
  // destroyed or moved.
  std::map<int, std::vector<std::vector<int>>> groups;
};

// Gives a record together with its polarity as one plain clause set. A formula literal 5 with
// polarity -1 adds the unit clause {-5} to the record's own clauses.
std::vector<std::vector<int>> cnf_clauses(Be_Cnf_ptr c, int polarity)
{
  std::vector<std::vector<int>> out = clauses_of(Be_Cnf_GetClausesList(c));
  int lit = Be_Cnf_GetFormulaLiteral(c);
  if (lit == BE_CNF_CONSTANT_LITERAL) {
    // A constant record with no clauses stands for true, one with clauses for false. If the wanted
    // polarity disagrees, the result is a single empty clause, which nothing satisfies; if it
    // agrees, nothing is left to state. False with polarity 1 gives {{}}, and with polarity -1 it
    // gives {}.
    bool value = out.empty();
    out.clear();
    if (value != (polarity > 0)) out.push_back({});
  } else {
    out.push_back({polarity * lit});
  }
  return out;
}

// Satisfiability of a clause set by a fresh built-in solver.
bool fresh_sat(const std::vector<std::vector<int>> &clauses)
{
  RimSat_ptr s = RimSat_Create();
  int maxVar = 0;
  for (const auto &c : clauses)
    for (int l : c) maxVar = std::max(maxVar, std::abs(l));
  // Variables must exist before a clause names them. One is made for each number up to the
  // largest, gaps included: the clause {1, -7} needs seven.
  for (int i = 0; i < maxVar; ++i) RimSat_New_Variable(s);
  for (const auto &c : clauses) RimSat_Add_Clause(s, c.data(), (int)c.size());
  bool sat = RimSat_Solve(s) == 1;
  RimSat_Delete(s);
  return sat;
}

// A conflict budget is a pool the solves draw from: a hard problem ends
// with SAT_SOLVER_TIMEOUT while the solver stays usable, an empty pool
// answers at once, and without a budget the answer is the pigeonhole's.
TEST_F(SatTest, AConflictBudgetEndsSolvesWithoutSpendingTheSolver)
{
  SatIncSolver_ptr s = solver();
  SatSolver_ptr base = SAT_SOLVER(s);
  EXPECT_LT(SatSolver_get_conflict_budget(base), 0);
  // Eight pigeons, seven holes, over CNF variables 1..56.
  const int pigeons = 8, holes = 7;
  // Maps pigeon p in hole h to one number: x(2, 3) is 2 * 7 + 3 + 1 = 18. The added 1 keeps 0 free
  // to end a clause.
  auto x = [&](int p, int h) { return p * holes + h + 1; };
  Be_Cnf_ptr php = Be_Cnf_Create(Be_Truth(be));
  auto clause = [&](std::vector<int> lits) {
    int *c = (int *)std::malloc((lits.size() + 1) * sizeof(int));
    for (size_t i = 0; i < lits.size(); ++i) c[i] = lits[i];
    c[lits.size()] = 0;
    Slist_push(Be_Cnf_GetClausesList(php), c);
  };
  // Each pigeon sits in some hole: eight clauses of seven literals.
  for (int p = 0; p < pigeons; ++p) {
    std::vector<int> c;
    for (int h = 0; h < holes; ++h) c.push_back(x(p, h));
    clause(c);
  }
  // No hole takes two pigeons: 28 pairs for each of seven holes give 196 binary clauses, and
  // together with the first eight they cannot be satisfied.
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p < pigeons; ++p)
      for (int q = p + 1; q < pigeons; ++q) clause({-x(p, h), -x(q, h)});
  Be_Cnf_SetFormulaLiteral(php, 1);
  cnfs.push_back(php);
  SatSolver_add(base, php, SatSolver_get_permanent_group(base));

  // Forty conflicts do not settle this problem. The solve uses up the pool, which then reads 0 and
  // not a negative number, since negative means no budget at all.
  SatSolver_set_conflict_budget(base, 40);
  EXPECT_EQ(SatSolver_solve_all_groups(base), SAT_SOLVER_TIMEOUT);
  EXPECT_EQ(SatSolver_get_conflict_budget(base), 0);
  EXPECT_EQ(SatSolver_solve_all_groups(base), SAT_SOLVER_TIMEOUT);
  Slist_ptr assume = Slist_create();
  Slist_push(assume, PTR_FROM_INT(void *, x(0, 0)));
  EXPECT_EQ(SatSolver_solve_all_groups_assume(base, assume), SAT_SOLVER_TIMEOUT);
  // Running out of budget must not set the adapter's failure flag; the same solver goes on to give
  // real verdicts below.
  EXPECT_FALSE(SAT_RIMSAT(s)->failed);
  // A pool large enough is drawn from and changes no answer.
  SatSolver_set_conflict_budget(base, 100000000);
  EXPECT_EQ(SatSolver_solve_all_groups_assume(base, assume), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  // What remains lies strictly between 0 and the amount set, so the conflicts of the solve were
  // taken from the pool.
  const long left = SatSolver_get_conflict_budget(base);
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 100000000);
  SatSolver_set_conflict_budget(base, -1);
  EXPECT_EQ(SatSolver_solve_all_groups(base), SAT_SOLVER_UNSATISFIABLE_PROBLEM);
  EXPECT_LT(SatSolver_get_conflict_budget(base), 0);
  Slist_destroy(assume);
  SatIncSolver_destroy(s);
}

TEST_F(SatTest, IncrementalRunAgreesWithIndependentSolvesAtEveryStep)
{
  std::string cadical = find_program("cadical");
  ASSERT_TRUE(set_rbc2cnf_algorithm(fw.opts(), RBC_SHERIDAN_CONVERSION));
  std::mt19937 rng(qorvy_test::test_seed(4242));
  const int stateVars = 4, bound = 7;
  int peerRuns = 0, sats = 0, unsats = 0;
  for (int round = 0; round < 4; ++round) {
    SatIncSolver_ptr s = solver();
    SatSolver_ptr base = SAT_SOLVER(s);
    Shadow shadow;
    // The manager beneath be, so that circuits built by Formula directly in rm can be used as be
    // expressions after a cast.
    Rbc_Manager *rm = (Rbc_Manager *)Be_Manager_GetSpecManager(be);
    // Numbers state variable i of frame t. Eight frames of four variables take 32 numbers, so
    // steps of 100 keep the rounds apart in the shared manager: round 1, frame 2, variable 3 is
    // 111.
    auto at = [&](int t, int i) { return v(100 * round + stateVars * t + i); };
    // A random next-state function per variable, over frame t.
    std::vector<Formula> next, prop;
    for (int i = 0; i < stateVars; ++i) next.push_back(Formula::random(rng, stateVars, 2));
    Formula p = Formula::random(rng, stateVars, 3);
    // A constant is not shifted: the shift takes circuits with variables only.
    auto frame = [&](const Formula &f, int t) {
      Rbc g = f.build(rm);
      // The same sum as in at(), so variable i of the formula lands on at(t, i).
      int shift = 100 * round + stateVars * t;
      return Rbc_IsConstant(rm, g) ? (be_ptr)g : (be_ptr)Rbc_Shift(rm, g, shift);
    };
    // Feeds the solver and the shadow from the same record, so that both hold the same problem; a
    // clause added past this function would make the comparisons meaningless.
    auto add = [&](be_ptr f, int polarity, SatSolverGroup g) {
      Be_Cnf_ptr c = cnf(f, polarity);
      SatSolver_add(base, c, g);
      SatSolver_set_polarity(base, c, polarity, g);
      auto cl = cnf_clauses(c, polarity);
      auto &target = g == -1 ? shadow.permanent : shadow.groups[g];
      target.insert(target.end(), cl.begin(), cl.end());
    };
    // Takes the solver's verdict with the clauses that should have been active. The fresh solver
    // must agree, and a satisfiable answer must also come with a model in which each of those
    // clauses has a true literal.
    auto check = [&](SatSolverResult got, const std::vector<std::vector<int>> &active) {
      ASSERT_TRUE(got == SAT_SOLVER_SATISFIABLE_PROBLEM || got == SAT_SOLVER_UNSATISFIABLE_PROBLEM);
      bool sat = got == SAT_SOLVER_SATISFIABLE_PROBLEM;
      (sat ? sats : unsats) += 1;
      EXPECT_EQ(fresh_sat(active), sat);
      if (sat) {
        std::set<int> model;
        for (int l : model_of(base)) model.insert(l);
        for (const auto &c : active) {
          bool ok = false;
          for (int l : c) ok = ok || model.count(l) != 0;
          EXPECT_TRUE(ok) << "a model leaves a clause false";
        }
      }
      // The count lives outside the rounds, so at most twelve peer processes are started in the
      // whole test.
      if (!cadical.empty() && peerRuns < 12) {
        DimacsCnf d;
        for (const auto &c : active) d.add(c);
        std::string file = write_dimacs(d);
        int answer = run_peer(cadical, {"-q"}, file);
        std::remove(file.c_str());
        EXPECT_EQ(answer, sat ? 10 : 20);
        ++peerRuns;
      }
    };
    // Initial state: all variables false.
    for (int i = 0; i < stateVars; ++i) add(Be_Not(be, at(0, i)), 1, -1);
    for (int k = 0; k <= bound; ++k) {
      // Frame 0 is fixed by the initial state. Each later bound adds one permanent step from frame
      // k - 1 to frame k, so the unrolling grows and is never rebuilt.
      if (k > 0)
        for (int i = 0; i < stateVars; ++i) add(Be_Iff(be, at(k, i), frame(next[i], k - 1)), 1, -1);
      // The violation at bound k in a group of its own.
      SatSolverGroup g = SatIncSolver_create_group(s);
      // Polarity -1 asserts that p fails at frame k, so a satisfiable answer is a run that reaches
      // a violation.
      add(frame(p, k), -1, g);
      Olist_ptr groups = Olist_create();
      Olist_append(groups, (void *)(intptr_t)g);
      auto active = shadow.permanent;
      active.insert(active.end(), shadow.groups[g].begin(), shadow.groups[g].end());
      check(SatIncSolver_solve_groups(s, groups), active);
      Olist_destroy(groups);
      // Under assumptions on frame k, only the permanent clauses count.
      Slist_ptr assume = Slist_create();
      auto units = shadow.permanent;
      for (int i = 0; i < stateVars; ++i) {
        int l = lit(at(k, i));
        // A literal of 0 means the variable has no CNF counterpart and cannot be assumed. Of the
        // others about half are skipped, and the rest get a random sign.
        if (l == 0 || rng() % 2 == 0) continue;
        if (rng() % 2) l = -l;
        Slist_push(assume, (void *)(intptr_t)l);
        units.push_back({l});
      }
      check(SatSolver_solve_all_groups_assume(base, assume), units);
      Slist_destroy(assume);
      // Proven bounds keep their property as a permanent lemma; others are
      // dropped.
      if (rng() % 3 == 0) {
        // The draw does not look at the verdict, so even a group that made the solve unsatisfiable
        // can become permanent. All later bounds of the round are then unsatisfiable, and the
        // shadow, which takes over the same clauses, has to say so too.
        SatIncSolver_move_to_permanent_and_destroy_group(s, g);
        auto &cl = shadow.groups[g];
        shadow.permanent.insert(shadow.permanent.end(), cl.begin(), cl.end());
      } else {
        SatIncSolver_destroy_group(s, g);
      }
      shadow.groups.erase(g);
      // No group is alive at this point, so solving all groups must match the permanent clauses
      // alone.
      check(SatSolver_solve_all_groups(base), shadow.permanent);
    }
    SatIncSolver_destroy(s);
  }
  // Both verdicts must turn up, or the run would have tested only one side of the comparison.
  EXPECT_GT(sats, 0);
  EXPECT_GT(unsats, 0);
  if (cadical.empty()) std::printf("cadical is not installed: checked by fresh solves only\n");
}

}  // namespace
}  // namespace qorvy_test
