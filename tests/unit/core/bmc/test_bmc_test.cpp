// The tableau self-test's formula syntax and generator, and the current
// SAT-simulation trace kept in the environment.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "be_fixture.h"
#include "core/bmc/bmcSimulate.h"
#include "core/bmc/bmcTest.h"
#include "core/trace/Trace.h"

namespace qorvy_test {
namespace {

// Writes formulas in the self-test's text syntax, generates random formulas within given budgets,
// and stores the current simulation trace in the environment. The state variables a and b appear
// in the text as p0 and p1. SetUp resets the generator, so each test draws from the same
// repeatable sequence, and shape measures generated formulas without going through the writer.
class BmcTestTest : public BeEnv {
 protected:
  void SetUp() override
  {
    BeEnv::SetUp();
    a = state("a");
    b = state("b");
    i = input("i");
    commit();
    Bmc_TestReset();
  }
  // The text bmc_test_bexpr_output writes.
  std::string out(node_ptr f)
  {
    // Closed and freed also when the writer raises an error.
    struct Mem {
      char *buf = nullptr;
      size_t len = 0;
      // Declared after buf and len because open_memstream takes their addresses; were f first, the
      // initialisers of the two would run after the stream had been opened on them.
      FILE *f = open_memstream(&buf, &len);
      ~Mem()
      {
        if (f != nullptr) std::fclose(f);
        std::free(buf);
      }
    } mem;
    bmc_test_bexpr_output(enc, mem.f, f);
    // buf and len are up to date only once the stream is flushed or closed, so it is closed before
    // the string is built. Clearing f then keeps the destructor from closing it twice.
    std::fclose(mem.f);
    mem.f = nullptr;
    return std::string(mem.buf, mem.len);
  }
  node_ptr un(int type, node_ptr f) { return node(type, f, nullptr); }
  node_ptr bin(int type, node_ptr l, node_ptr r) { return node(type, l, r); }
  node_ptr a, b, i;
};

TEST_F(BmcTestTest, FormulasAreWrittenInTheTestSyntax)
{
  const struct {
    std::function<node_ptr()> f;
    const char *text;
  } rows[] = {
      {[&] { return a; }, "p0"},
      {[&] { return b; }, "p1"},
      {[&] { return T(); }, "TRUE"},
      {[&] { return F(); }, "FALSE"},
      {[&] { return un(NOT, a); }, "!(p0)"},
      {[&] { return un(NodeType::X, un(NodeType::X, b)); }, "X(X(p1))"},
      {[&] { return un(Y, un(Z, a)); }, "Y(Z(p0))"},
      {[&] { return un(NodeType::G, un(NodeType::F, un(H, un(O, a)))); }, "G(F(H(O(p0))))"},
      {[&] { return bin(IMPLIES, a, bin(IFF, b, a)); }, "(p0 -> (p1 <-> p0))"},
      {[&] { return bin(OR, bin(AND, a, b), a); }, "((p0 & p1) | p0)"},
      {[&] { return bin(U, bin(S, a, b), bin(V, bin(NodeType::T, b, a), a)); }, "((p0 S p1) U ((p1 T p0) V p0))"},
  };
  for (const auto &row : rows) EXPECT_EQ(out(row.f()), row.text);
  // A null formula writes nothing and raises no error.
  EXPECT_EQ(out(nullptr), "");
}

TEST_F(BmcTestTest, OnlyStateVariablesCanBeWritten)
{
  // The test model declares the state variables only.
  EXPECT_TRUE(fails([&] { out(i); }));
  EXPECT_TRUE(fails([&] { out(var("nosuch")); }));
}

TEST_F(BmcTestTest, DeepFormulasAreWrittenWithoutRecursion)
{
  // Far too deep for a writer that spends a stack frame on each level.
  const int depth = 200000;
  node_ptr f = a;
  for (int k = 0; k < depth; ++k) f = un(NOT, f);
  const std::string s = out(f);
  // The leaf p0 takes two characters and each negation adds three, "!(" and ")", which makes
  // 600002 in all.
  EXPECT_EQ(s.size(), 2 + depth * 3u);
  EXPECT_EQ(s.substr(0, 4), "!(!(");
}

// Depth of a generated formula and whether it has a past operator.
struct Shape {
  int depth = 0;
  bool past = false;
  bool leaf = false;
};

// Walks the tree recursively, which is fine for the shallow generated formulas. A DOT or ATOM is a
// leaf of depth 0; any other node counts as an operator with a left operand, and a null right one
// marks it as unary. For p0 & Y(p1) the depth is 2 and past is true.
Shape shape(node_ptr f)
{
  Shape s;
  switch (node_get_type(f)) {
    case DOT:
    case ATOM: s.leaf = true; return s;
    default: break;
  }
  const int t = node_get_type(f);
  s.past = t == Y || t == O || t == H || t == S || t == NodeType::T;
  Shape l = shape(car(f));
  s.depth = l.depth + 1;
  s.past = s.past || l.past;
  if (cdr(f) != nullptr) {
    Shape r = shape(cdr(f));
    if (r.depth + 1 > s.depth) s.depth = r.depth + 1;
    s.past = s.past || r.past;
  }
  return s;
}

TEST_F(BmcTestTest, GeneratedFormulasKeepTheirBudgets)
{
  // In each row max_depth is the smaller of the two budgets plus one: depth 3 with 1 connective
  // gives 2, and a negative budget gives a bare variable.
  const struct {
    int depth, conns;
    bool past;
    int max_depth;
  } rows[] = {
      {-1, 1, true, 0}, {1, -1, false, 0}, {0, 0, true, 1}, {0, 5, false, 1}, {2, 2, false, 3}, {3, 1, true, 2},
  };
  for (const auto &row : rows) {
    bool any_past = false;
    for (int n = 0; n < 200; ++n) {
      const Shape s = shape(bmc_test_gen_wff(enc, row.depth, row.conns, row.past));
      EXPECT_LE(s.depth, row.max_depth) << row.depth << " " << row.conns;
      any_past = any_past || s.past;
    }
    if (!row.past) {
      EXPECT_FALSE(any_past) << row.depth << " " << row.conns;
    } else if (row.max_depth > 0) {
      // Checked over all 200 formulas together, as a single one may contain no past operator by
      // chance. Rows with max_depth 0 are left out, since a lone variable has no operator.
      EXPECT_TRUE(any_past) << row.depth << " " << row.conns;
    }
  }
}

TEST_F(BmcTestTest, ResetReplaysTheSameFormulas)
{
  std::vector<std::string> first, again;
  for (int n = 0; n < 20; ++n) first.push_back(out(bmc_test_gen_wff(enc, 2, 2, true)));
  // Without this reset the second batch would continue the sequence instead of repeating it.
  Bmc_TestReset();
  for (int n = 0; n < 20; ++n) again.push_back(out(bmc_test_gen_wff(enc, 2, 2, true)));
  EXPECT_EQ(first, again);
}

TEST_F(BmcTestTest, CurrentSimulationTraceIsKeptInTheEnvironment)
{
  TamrixEnv_ptr e = env;
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace(e), nullptr);
  Trace_ptr t = reinterpret_cast<Trace_ptr>(&a);  // only stored, never used
  bmc_simulate_set_curr_sim_trace(e, t, 3);
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace(e), t);
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace_index(e), 3);
  // Storing null with index -1 is how the current trace is cleared; both getters then return just
  // these values.
  bmc_simulate_set_curr_sim_trace(e, nullptr, -1);
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace(e), nullptr);
  EXPECT_EQ(bmc_simulate_get_curr_sim_trace_index(e), -1);
}

}  // namespace
}  // namespace qorvy_test
