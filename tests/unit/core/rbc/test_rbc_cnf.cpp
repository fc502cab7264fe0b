// Conversion of circuits to CNF: exact clauses of both algorithms on small
// circuits, the stable numbering of CNF variables, and both algorithms on
// random circuits against the circuits' values (the built-in solver under
// assumptions), with samples given to peer solvers.
#include "circuit_env.h"

#include <algorithm>
#include <functional>
#include <set>

#include "../sat/peer_solvers.h"
#include "core/opt/opt.h"
#include "core/rbc/clg.h"
#include "rimsat/rimsat.h"

namespace qorvy_test {
namespace {

// Turns circuits into clauses and checks the result at three levels: the exact clauses for small
// circuits, the meaning for random ones, and the verdict of other solvers for larger ones. A test
// picks an algorithm with use, gets a Converted from convert, and for questions of meaning loads
// the clauses into a Checker. CNF numbers live in the manager and outlast a single conversion, so
// tests that convert several times see numbers handed out earlier. The clause graph tests work
// below this level, on the structure that is expanded into clauses.
struct Converted {
  std::vector<std::vector<int>> clauses;
  std::vector<int> vars;
  int literal = 0;
  int max = 0;
};

class Cnf : public CircuitTest {
 protected:
  // The choice is stored in the environment's options, where it stays in force for later
  // conversions until it is set again.
  void use(Rbc2CnfAlgorithm alg) { ASSERT_TRUE(set_rbc2cnf_algorithm(fw.opts(), alg)); }

  // Copies the results into plain vectors and frees the C lists before returning, so tests can
  // hold several conversions side by side. The lists start empty on each call; only the numbering
  // in the manager carries over.
  Converted convert(Rbc f, int polarity)
  {
    Slist_ptr clauses = Slist_create(), vars = Slist_create();
    Converted c;
    c.max = Rbc_Convert2Cnf(mgr, f, polarity, clauses, vars, &c.literal);
    c.clauses = clauses_of(clauses);
    c.vars = ints_of(vars);
    free_clauses(clauses);
    Slist_destroy(vars);
    return c;
  }
};

TEST_F(Cnf, ConstantsHaveNoLiteral)
{
  for (Rbc2CnfAlgorithm alg : {RBC_TSEITIN_CONVERSION, RBC_SHERIDAN_CONVERSION}) {
    use(alg);
    Converted t = convert(one(), 1);
    // True needs no clause, while false is the one empty clause, which nothing satisfies. Neither
    // has a vertex to number, so both report the reserved literal, and callers must test for
    // constants before using it.
    EXPECT_TRUE(t.clauses.empty());
    EXPECT_EQ(t.literal, RBC_CONSTANT_LITERAL);
    EXPECT_EQ(t.max, 0);
    Converted f = convert(zero(), 0);
    ASSERT_EQ(f.clauses.size(), 1u);
    EXPECT_TRUE(f.clauses[0].empty());
    EXPECT_EQ(f.literal, RBC_CONSTANT_LITERAL);
  }
}

TEST_F(Cnf, TseitinKeepsVariableIndicesAndDefinesEachVertex)
{
  use(RBC_TSEITIN_CONVERSION);
  Rbc a = var(1), b = var(2), x = var(3);
  Converted single = convert(x, 1);
  EXPECT_TRUE(single.clauses.empty());
  EXPECT_EQ(single.vars, std::vector<int>{3});
  EXPECT_EQ(single.literal, 3);
  EXPECT_EQ(convert(neg(x), 1).literal, -3);

  Converted both = convert(conj(a, b), 1);
  int v = both.literal;
  // Indices 1 to 3 serve as their own CNF numbers, so the number for the AND vertex has to lie
  // above them.
  EXPECT_GT(v, 3);
  std::vector<std::vector<int>> expected = {{-v, 1}, {-v, 2}, {-1, -2, v}};
  // The constructor may store the operands in either order, and the clauses follow the stored
  // order. The expectation is adapted to it because clauses are compared literal by literal.
  if (Rbc_GetLeftOpnd(conj(a, b)) == b) expected = {{-v, 2}, {-v, 1}, {-2, -1, v}};
  EXPECT_EQ(both.clauses, expected);
  EXPECT_EQ(std::set<int>(both.vars.begin(), both.vars.end()), (std::set<int>{1, 2}));

  // Index 0 cannot be its own CNF variable.
  Converted z = convert(var(0), 1);
  // A literal carries its sign in the number, and 0 has none. Variable 0 therefore gets a fresh
  // number, and the two lookups below must translate it in both directions.
  EXPECT_GT(z.literal, v);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(mgr, z.literal), 0);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(mgr, 0), z.literal);
}

TEST_F(Cnf, TseitinIffAndIteClauses)
{
  use(RBC_TSEITIN_CONVERSION);
  Rbc a = var(1), b = var(2), c = var(3);
  Converted e = convert(iff(a, b), 1);
  int v = e.literal;
  // The first two clauses say that v forces a and b to be equal; the last two say that equal
  // values force v. With a = b = 1 the clause {-1, -2, v} leaves only v true.
  EXPECT_EQ(e.clauses, (std::vector<std::vector<int>>{{-v, 1, -2}, {-v, -1, 2}, {1, 2, v}, {-1, -2, v}}));
  Converted i = convert(ite(c, a, neg(b)), 1);
  int w = i.literal;
  // The else branch is the complemented b, so its literal is -2 where a plain son would give 2.
  // {-w, 3, -2} reads: if w holds and c is false, then b is false.
  EXPECT_EQ(i.clauses, (std::vector<std::vector<int>>{{-w, -3, 1}, {-w, 3, -2}, {w, -3, -1}, {w, 3, 2}}));
}

TEST_F(Cnf, SheridanUsesPolarity)
{
  use(RBC_SHERIDAN_CONVERSION);
  Rbc a = var(1), b = var(2);
  Rbc f = conj(a, b);
  // As in the Tseitin test, the literals must be named in the order in which the vertex stores its
  // sons.
  bool aFirst = Rbc_GetLeftOpnd(f) == a;
  int s0 = aFirst ? 1 : 2, s1 = aFirst ? 2 : 1;
  Converted pos = convert(f, 1);
  int w = pos.literal;
  EXPECT_GT(w, 2);
  // Polarity 1 needs only the direction from w to the formula: w forces both sons, but true sons
  // do not force w.
  EXPECT_EQ(pos.clauses, (std::vector<std::vector<int>>{{s0, -w}, {s1, -w}}));
  // The root's number stands for a vertex and not for a variable, so it has no index and gives -1.
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(mgr, w), -1);
  Converted both = convert(f, 0);
  int u = both.literal;
  EXPECT_NE(u, w);  // the root variable is fresh every time
  // Polarity 0 needs both directions and so has the clauses of polarity 1 and of polarity -1
  // together.
  EXPECT_EQ(both.clauses, (std::vector<std::vector<int>>{{s0, -u}, {s1, -u}, {u, -s0, -s1}}));
  Converted negative = convert(f, -1);
  int n = negative.literal;
  EXPECT_EQ(negative.clauses, (std::vector<std::vector<int>>{{n, -s0, -s1}}));
}

TEST_F(Cnf, NumbersPersistUntilReset)
{
  use(RBC_TSEITIN_CONVERSION);
  Rbc a = var(1), b = var(2), c = var(3);
  Rbc f = conj(a, disj(b, c));
  Converted first = convert(f, 1);
  Converted second = convert(f, 1);
  EXPECT_EQ(second.clauses, first.clauses);
  EXPECT_EQ(second.literal, first.literal);
  // A variable made after numbers were handed out gets a fresh number.
  Rbc late = var(9);
  Converted l = convert(late, 1);
  // Index 9 is not used as the number, although it would be possible for a variable made before
  // the first conversion: it could collide with a number already given to a vertex.
  EXPECT_GT(l.literal, first.max);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(mgr, l.literal), 9);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(mgr, 2), 2);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(mgr, first.literal), -1);  // an AND vertex
  Rbc_ManagerReset(mgr);
  Converted after = convert(f, 1);
  // A reset drops the associations but does not rewind the counter, so a number from before is not
  // given to something else afterwards.
  EXPECT_GT(after.literal, l.literal);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(mgr, l.literal), -1);  // forgotten
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(mgr, 1), 1);           // kept
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(mgr, 5), 0);           // never converted
}

TEST_F(Cnf, AlgorithmNames)
{
  EXPECT_STREQ(Rbc_CnfConversionAlgorithm2Str(RBC_TSEITIN_CONVERSION), "tseitin");
  EXPECT_STREQ(Rbc_CnfConversionAlgorithm2Str(RBC_SHERIDAN_CONVERSION), "sheridan");
  EXPECT_STREQ(Rbc_CnfConversionAlgorithm2Str(RBC_INVALID_CONVERSION), "invalid");
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("tseitin"), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("sheridan"), RBC_SHERIDAN_CONVERSION);
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("Sheridan"), RBC_INVALID_CONVERSION);
  EXPECT_STREQ(Rbc_CnfGetValidRbc2CnfAlgorithms(), "tseitin, sheridan");
}

struct Collected {
  std::vector<std::vector<int>> clauses;
};
// Matches the callback type of Clg_Extract; data is the Collected to fill. The literals are
// copied, so nothing here depends on how long the clause array lives.
void collect(void *data, int *clause, int len)
{
  ((Collected *)data)->clauses.emplace_back(clause, clause + len);
}

TEST_F(Cnf, ClauseGraphExpansionDropsTautologiesAndRepeats)
{
  ClgManager_ptr cm = ClgManager_create();
  // (1 OR (2 AND -1)) AND (3 OR 3): (1 OR 2), (1 OR -1) dropped, (3).
  clause_graph g = Clg_Conj(cm, Clg_Disj(cm, Clg_Lit(cm, 1), Clg_Conj(cm, Clg_Lit(cm, 2), Clg_Lit(cm, -1))),
                            Clg_Disj(cm, Clg_Lit(cm, 3), Clg_Lit(cm, 3)));
  // The size counts clauses before anything is dropped: the first disjunction spreads to 1 * 2,
  // the second to 1 * 1, and the conjunction adds them to 3. Extraction then yields 2, so the size
  // is an upper bound here.
  EXPECT_EQ(Clg_Size(g), 3);
  EXPECT_EQ(Clg_Size(nullptr), 0);
  // Null acts as the neutral operand of both constructors, which lets a graph be built up in a
  // loop from nothing.
  EXPECT_EQ(Clg_Conj(cm, nullptr, g), g);
  EXPECT_EQ(Clg_Disj(cm, g, nullptr), g);
  Collected out;
  Clg_Extract(fw.env(), g, CLG_NUSMV, collect, &out);
  ASSERT_EQ(out.clauses.size(), 2u);
  std::set<int> first(out.clauses[0].begin(), out.clauses[0].end());
  EXPECT_EQ(first, (std::set<int>{1, 2}));
  EXPECT_EQ(out.clauses[1], std::vector<int>{3});
  // Literals 10 and 11 are leaves like any other.
  Collected ten;
  Clg_Extract(fw.env(), Clg_Disj(cm, Clg_Lit(cm, 10), Clg_Lit(cm, -11)), CLG_DIMACS, collect, &ten);
  ASSERT_EQ(ten.clauses.size(), 1u);
  EXPECT_EQ(std::set<int>(ten.clauses[0].begin(), ten.clauses[0].end()), (std::set<int>{10, -11}));
  Collected doubled;
  Clg_Extract(fw.env(), Clg_Disj(cm, Clg_Lit(cm, 2), Clg_Lit(cm, -3)), CLG_ZCHAFF, collect, &doubled);
  ASSERT_EQ(doubled.clauses.size(), 1u);
  // In this form a literal is twice its variable, plus one when negative: 2 becomes 4 and -3
  // becomes 7.
  EXPECT_EQ(std::set<int>(doubled.clauses[0].begin(), doubled.clauses[0].end()), (std::set<int>{4, 7}));
  std::string err = error_of([&] { Clg_Extract(fw.env(), g, 5, collect, &out); });
  EXPECT_NE(err.find("Clg_Extract: Bad extract type"), std::string::npos) << err;
  ClgManager_destroy(cm);
}

TEST_F(Cnf, WideClauseExpansionDropsTautologiesAndRepeatsAsNarrowOnesDo)
{
  // 1 OR ... OR 60 OR (x AND y AND z) with x, y, z in turn a repeat of a
  // literal early in the clause, a complement of one, and a fresh literal:
  // the clauses (prefix OR 5), (prefix OR -7) dropped, (prefix OR 61).
  // Checked against the expected sets, in both literal forms.
  for (int type : {CLG_NUSMV, CLG_ZCHAFF}) {
    ClgManager_ptr cm = ClgManager_create();
    clause_graph wide = nullptr;
    // Starts from null, so the first step yields literal 1 alone. Sixty literals make the clause
    // wide enough to differ from the narrow cases above.
    for (int v = 1; v <= 60; ++v) wide = Clg_Disj(cm, wide, Clg_Lit(cm, v));
    clause_graph tail = Clg_Conj(cm, Clg_Lit(cm, 5), Clg_Conj(cm, Clg_Lit(cm, -7), Clg_Lit(cm, 61)));
    clause_graph g = Clg_Disj(cm, wide, tail);
    Collected out;
    Clg_Extract(fw.env(), g, type, collect, &out);
    auto form = [type](int l) { return type == CLG_ZCHAFF ? (l >= 0 ? 2 * l : -2 * l + 1) : l; };
    std::set<int> prefix;
    for (int v = 1; v <= 60; ++v) prefix.insert(form(v));
    std::set<int> with61 = prefix;
    with61.insert(form(61));
    // Three conjuncts give two clauses: 5 repeats a literal and leaves the prefix as it is, -7
    // meets 7 and makes a tautology, and 61 extends the prefix.
    const std::set<std::set<int>> want{prefix, with61};
    std::set<std::set<int>> got;
    for (const auto &c : out.clauses) {
      EXPECT_EQ(std::set<int>(c.begin(), c.end()).size(), c.size()) << type;  // no literal twice
      got.insert(std::set<int>(c.begin(), c.end()));
    }
    // Counted on the vector as well, because the set would hide a clause that was emitted twice.
    EXPECT_EQ(out.clauses.size(), 2u) << type;
    EXPECT_EQ(got, want) << type;
    ClgManager_destroy(cm);
  }
}

// Whether clauses plus the unit clauses of assumed literals are satisfiable,
// by the built-in solver under assumptions.
class Checker {
 public:
  explicit Checker(const std::vector<std::vector<int>> &clauses) : d_solver(RimSat_Create())
  {
    for (const auto &c : clauses) {
      std::vector<int> lits;
      for (int l : c) lits.push_back(map(l));
      RimSat_Add_Clause(d_solver, lits.data(), (int)lits.size());
    }
  }
  ~Checker() { RimSat_Delete(d_solver); }
  // Assumptions hold for one call only, so the same loaded clauses can be asked about many
  // assignments in turn. A negative result is reported as a test failure and not taken for
  // unsatisfiable.
  bool sat(const std::vector<int> &assumed)
  {
    std::vector<int> lits;
    for (int l : assumed) lits.push_back(map(l));
    int r = RimSat_Solve_Assume(d_solver, (int)lits.size(), lits.data());
    EXPECT_GE(r, 0);
    return r == 1;
  }

 private:
  // Solver variables are made on first use and 0 marks a number not seen yet, so gaps in the CNF
  // numbering cost no solver variables. The sign is put back afterwards: if 7 maps to 1, then -7
  // maps to -1.
  int map(int l)
  {
    int v = std::abs(l);
    if (d_map.size() <= (size_t)v) d_map.resize((size_t)v + 1, 0);
    if (d_map[(size_t)v] == 0) d_map[(size_t)v] = RimSat_New_Variable(d_solver);
    return l > 0 ? d_map[(size_t)v] : -d_map[(size_t)v];
  }
  RimSat_ptr d_solver;
  std::vector<int> d_map;
};

TEST_F(Cnf, RandomCircuitsAreSatisfiableExactlyAsTheirValuesAllow)
{
  std::mt19937 rng(77);
  const int vars = 6;
  int checked = 0;
  for (int round = 0; round < 20; ++round) {
    Rbc f = Formula::random(rng, vars, 3 + round % 4).build(mgr);
    // A constant has no usable literal to assume below.
    if (Rbc_IsConstant(mgr, f)) continue;
    for (Rbc2CnfAlgorithm alg : {RBC_TSEITIN_CONVERSION, RBC_SHERIDAN_CONVERSION}) {
      use(alg);
      for (int polarity : {1, 0, -1}) {
        Converted c = convert(f, polarity);
        // The reported variables must be circuit variables, as each is given its value through its
        // index.
        for (int l : c.vars) ASSERT_GE(Rbc_CnfVar2RbcIndex(mgr, l), 0);
        Checker check(c.clauses);
        for (uint32_t a = 0; a < (1u << vars); ++a) {
          auto value = [a](int i) { return ((a >> i) & 1) != 0; };
          bool v = rbc_eval(f, value);
          std::vector<int> assumed;
          for (int cv : c.vars) {
            int index = Rbc_CnfVar2RbcIndex(mgr, cv);
            // Only circuit variables are fixed. The numbers of inner vertices stay open, so the
            // solver has to find values for them that fit.
            assumed.push_back(value(index) ? cv : -cv);
          }
          // The literal forces the formula when the polarity asks for it;
          // otherwise that side stays free.
          bool tseitin = alg == RBC_TSEITIN_CONVERSION;
          assumed.push_back(c.literal);
          bool withLit = check.sat(assumed);
          assumed.back() = -c.literal;
          bool withNeg = check.sat(assumed);
          // Sheridan with polarity -1 leaves out the clauses by which the literal forces the
          // formula, so assuming it is possible under every assignment. With the full set of
          // clauses it is possible only where the formula is true.
          EXPECT_EQ(withLit, (tseitin || polarity >= 0) ? v : true)
              << "round " << round << " alg " << alg << " polarity " << polarity << " a " << a;
          EXPECT_EQ(withNeg, (tseitin || polarity <= 0) ? !v : true)
              << "round " << round << " alg " << alg << " polarity " << polarity << " a " << a;
          ++checked;
        }
      }
    }
  }
  // Each round that is not skipped adds 2 algorithms * 3 polarities * 64 assignments = 384 checks,
  // so at least 14 of the 20 rounds must do real work.
  EXPECT_GT(checked, 5000);
}

// (x1 | ... | xw) | ((y1 | z1) & ... & (yn | zn)): distributing the wide
// disjunction over the conjunction would write it into each of the n
// clauses; it is named once, so the clauses stay linear in w + n, and the
// literal still means the formula.
TEST_F(Cnf, SheridanNamesAWideClauseInsteadOfCopyingIt)
{
  use(RBC_SHERIDAN_CONVERSION);
  const int w = 60, n = 60;
  Rbc wide = var(0);
  for (int i = 1; i < w; ++i) wide = disj(wide, var(i));
  Rbc all = disj(var(w), var(w + 1));
  // Variables 0 to 59 form the wide part and the pairs are (60, 61) up to (178, 179), so no
  // variable is shared between the two.
  for (int i = 1; i < n; ++i) all = conj(all, disj(var(w + 2 * i), var(w + 2 * i + 1)));
  Rbc f = disj(wide, all);
  Converted c = convert(f, 1);
  size_t literals = 0;
  for (const auto &cl : c.clauses) literals += cl.size();
  // The bound is 4 * 120 + 8 = 488 literals. Copying the wide part into each of the 60 clauses
  // would take 60 * 62 = 3720.
  EXPECT_LE(literals, (size_t)(4 * (w + n) + 8));
  Checker check(c.clauses);
  // Under the literal the clauses hold exactly where the formula does.
  auto x7 = [](int i) { return i == 7; };
  // Makes the first variable of each pair true and the wide part false, so the formula holds
  // through the conjunction alone.
  auto all_y = [](int i) { return i >= w && i % 2 == 0; };
  // Leaves 60 and 61 false along with the wide part, so one failed pair makes the whole formula
  // false.
  auto first_pair_off = [](int i) { return i >= w + 2; };
  for (auto value : {std::function<bool(int)>(x7), std::function<bool(int)>(all_y),
                     std::function<bool(int)>(first_pair_off)}) {
    std::vector<int> assumed{c.literal};
    for (int cv : c.vars) assumed.push_back(value(Rbc_CnfVar2RbcIndex(mgr, cv)) ? cv : -cv);
    EXPECT_EQ(check.sat(assumed), rbc_eval(f, value));
  }
  EXPECT_FALSE(rbc_eval(f, first_pair_off));
}

TEST_F(Cnf, SheridanNeverNeedsMoreClausesThanTseitin)
{
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    Rbc f = Formula::random(rng, 8, 4 + round % 4).build(mgr);
    if (Rbc_IsConstant(mgr, f)) continue;
    use(RBC_TSEITIN_CONVERSION);
    size_t tseitin = convert(f, 1).clauses.size();
    use(RBC_SHERIDAN_CONVERSION);
    size_t sheridan = convert(f, 1).clauses.size();
    // Both sides count clauses for polarity 1 only, where Sheridan can leave out one direction of
    // a definition.
    EXPECT_LE(sheridan, tseitin + 1) << round;  // + the root's own clause
  }
}

TEST_F(Cnf, PeersAgreeOnSampledInstances)
{
  std::vector<std::pair<std::string, std::vector<std::string>>> found;
  // Only solvers present on this machine are used; with none of them the test is skipped and does
  // not pass silently.
  for (const Peer &p : peers()) {
    std::string path = find_program(p.name);
    if (!path.empty()) found.push_back({path, p.args});
  }
  if (found.empty()) GTEST_SKIP() << "neither cadical nor picosat is installed";
  std::mt19937 rng(99);
  const int vars = 24;
  int sat = 0, unsat = 0;
  for (int round = 0; round < 12; ++round) {
    // A conjunction of random constraints over many variables, with some
    // assumed literals: a mix of satisfiable and unsatisfiable instances.
    Rbc f = one();
    for (int k = 0; k < 5 + round; ++k) f = conj(f, Formula::random(rng, vars, 4).build(mgr));
    if (Rbc_IsConstant(mgr, f)) continue;
    use(round % 2 ? RBC_SHERIDAN_CONVERSION : RBC_TSEITIN_CONVERSION);
    Converted c = convert(f, 1);
    DimacsCnf cnf;
    for (auto &cl : c.clauses) cnf.add(cl);
    // A file has no assumptions, so the root literal becomes a unit clause. This asks the peers
    // the same question that check.sat asks below.
    cnf.add({c.literal});
    Checker check(c.clauses);
    bool ours = check.sat({c.literal});
    (ours ? sat : unsat) += 1;
    std::string file = write_dimacs(cnf);
    ASSERT_FALSE(file.empty());
    for (const auto &peer : found) {
      int answer = run_peer(peer.first, peer.second, file);
      ASSERT_NE(answer, -1) << peer.first;
      // 10 is the exit status by which SAT solvers report satisfiable. The assertion before it
      // keeps a run without an answer from being read as unsatisfiable.
      EXPECT_EQ(answer == 10, ours) << peer.first << " round " << round;
    }
    std::remove(file.c_str());
  }
  // Guards against a run in which constants skip nearly every round: at least 7 of the 12 must
  // have been compared.
  EXPECT_GT(sat + unsat, 6);
}

}  // namespace
}  // namespace qorvy_test
