// Latch extraction of the new AIGER encoding, case by case: which
// equations of the transition relation become latches, with which initial
// constant and next value, and what is given back to INIT and TRANS when a
// dependency cycle (or a latch reached twice) is broken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../core/wff/expr_env.h"
#include "addons/aig/Smv2AigLatches.h"
#include "core/cmd/cmd.h"
#include "core/node/printers/MasterPrinter.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace qorvy_test {
namespace {

class AigLatches : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
    char tmpl[] = "/tmp/qorvy-latches-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fputs("MODULE main\nVAR x : boolean; y : boolean; z : boolean; w : boolean; a : boolean;\n"
               "FROZENVAR f : boolean;\n", f);
    std::fclose(f);
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
  }
  void TearDown() override
  {
    std::remove(path.c_str());
    ExprEnv::TearDown();
  }
  std::string show(node_ptr n)
  {
    char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string r = s;
    std::free(s);
    return r;
  }
  node_ptr nx(const char *v) { return node(NEXT, var(v)); }
  node_ptr conj(node_ptr l, node_ptr r) { return node(AND, l, r); }
  node_ptr disj(node_ptr l, node_ptr r) { return node(OR, l, r); }
  node_ptr iff(node_ptr l, node_ptr r) { return node(IFF, l, r); }
  // "x:FALSE:value" per record, in array order.
  std::vector<std::string> extract(node_ptr *init, node_ptr *trans)
  {
    std::vector<std::string> out;
    for (const Smv2AigLatch &l : smv2aig_extract_latches(env, table(), init, trans))
      out.push_back(show(l.var) + ":" + show(l.init) + ":" + show(l.value));
    return out;
  }
  std::string path;
};

TEST_F(AigLatches, RecognisedShapes)
{
  struct Case {
    const char *what;
    node_ptr init, trans;
    std::vector<std::string> records;
    std::string init_after, trans_after;  // empty: not checked
  };
  node_ptr x = var("x"), y = var("y"), a = var("a");
  const std::vector<Case> cases = {
      {"next(x) <-> !x from !x", neg(x), iff(nx("x"), neg(x)), {"x:FALSE:!x"}, "!FALSE", "TRUE"},
      {"two bare next values", conj(x, y), conj(nx("x"), nx("y")), {"x:TRUE:TRUE", "y:TRUE:TRUE"}, "", "(TRUE & TRUE)"},
      {"negated next value", x, neg(nx("x")), {"x:TRUE:FALSE"}, "", "TRUE"},
      {"xor", x, node(XOR, nx("x"), a), {"x:TRUE:!a"}, "", "TRUE"},
      {"clauses of an equivalence", x, conj(disj(nx("x"), a), disj(neg(nx("x")), neg(a))), {"x:TRUE:!a"}, "", "TRUE"},
      {"cubes of an equivalence", x, disj(conj(nx("x"), a), conj(neg(nx("x")), neg(a))), {"x:TRUE:a"}, "", "TRUE"},
      {"no initial constant", ExprMgr_true(exprs), iff(nx("x"), a), {}, "", "(next(x) <-> a)"},
      {"own next value", x, iff(nx("x"), neg(nx("x"))), {}, "", ""},
      // A frozen variable has a latch of its own: its constraints stay.
      {"frozen variable", var("f"), nx("f"), {}, "f", "next(f)"},
      {"frozen variable beside a latch", conj(x, neg(var("f"))), conj(iff(nx("x"), a), neg(nx("f"))), {"x:TRUE:a"},
       "", "(TRUE & !next(f))"},
      // next of an expression is next of its variables: the latch's next
      // value inside it is its function too (next(INVAR) reads it so).
      {"next of a conjunction", x, conj(iff(nx("x"), a), node(NEXT, conj(x, y))), {"x:TRUE:a"}, "",
       "(TRUE & (a & next(y)))"},
      {"next of a negation", x, conj(node(NEXT, neg(x)), iff(nx("x"), a)), {"x:TRUE:FALSE"}, "",
       "(TRUE & (FALSE <-> a))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    node_ptr init = c.init, trans = c.trans;
    EXPECT_EQ(extract(&init, &trans), c.records);
    if (!c.init_after.empty()) {
      EXPECT_EQ(show(init), c.init_after);
    }
    if (!c.trans_after.empty()) {
      EXPECT_EQ(show(trans), c.trans_after);
    }
  }
}

// next(x) <-> (next(y) & z) with next(y) <-> next(x), x's record first:
// the walk from x reaches x again, so x goes back into the constraints and
// y keeps next(x) as its value (then inlined into the returned equation).
TEST_F(AigLatches, CycleGoesBackToConstraints)
{
  node_ptr x = var("x"), y = var("y"), z = var("z");
  node_ptr init = conj(x, y);
  node_ptr trans = conj(iff(nx("x"), conj(nx("y"), z)), iff(nx("y"), nx("x")));
  EXPECT_EQ(extract(&init, &trans), (std::vector<std::string>{"y:TRUE:next(x)"}));
  const std::string t = show(trans);
  EXPECT_NE(t.find("next(x) <-> (next(x) & z)"), std::string::npos) << t;
  const std::string i = show(init);
  EXPECT_NE(i.find("x <-> TRUE"), std::string::npos) << i;
}

// x's value mentions next(y) and next(z), both of which mention next(w):
// w is reached twice though there is no cycle and is turned back.
TEST_F(AigLatches, LatchReachedTwiceGoesBack)
{
  node_ptr x = var("x"), y = var("y"), z = var("z"), w = var("w"), a = var("a");
  node_ptr init = conj(conj(x, y), conj(z, w));
  node_ptr trans = conj(conj(iff(nx("x"), conj(nx("y"), nx("z"))), iff(nx("y"), nx("w"))),
                        conj(iff(nx("z"), neg(nx("w"))), iff(nx("w"), a)));
  const std::vector<std::string> got = extract(&init, &trans);
  for (const std::string &r : got) EXPECT_NE(r.rfind("w:", 0), 0u) << r;
  EXPECT_EQ(got.size(), 3u);
  const std::string t = show(trans);
  EXPECT_NE(t.find("next(w) <-> a"), std::string::npos) << t;
  EXPECT_NE(show(init).find("w <-> TRUE"), std::string::npos) << show(init);
  (void)w;
}

}  // namespace
}  // namespace qorvy_test
