#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "zolv/terms/termvisitor.h"

namespace zolv {
namespace {

struct Graph {
  TypeUniverse u;
  Signature sig{&u};
  TermBank bank;
  const DataType* T = u.make_type("T");
  const Term* cst(const char* n) { return bank.make_term(sig.add_symbol(n, T), nullptr); }
  const Term* app(const char* n, std::vector<const Term*> args)
  {
    std::vector<const DataType*> c{u.get_application_type()};
    for (std::size_t i = 0; i <= args.size(); ++i) c.push_back(T);
    return bank.make_term(sig.add_symbol(n, u.make_type(c)), args.data());
  }
};

struct Recorder : TermVisitorCallback {
  std::vector<std::string> calls;
  const Term* skip = nullptr;
  int abort_post_after = -1;  // abort at the n-th post-order call
  int posts = 0;
  int visit(const Term* t, bool pre) override
  {
    calls.push_back(std::string(t->symbol->name) + (pre ? " pre" : " post"));
    if (pre && t == skip) return TV_SKIP;
    if (!pre && posts++ == abort_post_after) return TV_ABORT;
    return TV_PROCESS;
  }
};

typedef std::vector<std::string> Calls;

TEST(TermVisitorTest, OrderOfCalls)
{
  Graph g;
  const Term* x = g.cst("x");
  Recorder r;
  TermVisitor<Recorder> v(&r);
  v.visit(g.app("f", {x, x}), true);
  EXPECT_EQ(r.calls, (Calls{"f pre", "x pre", "x post", "f post"}));
  r.calls.clear();
  v.visit(g.app("g", {g.cst("a"), g.cst("b")}), true);
  EXPECT_EQ(r.calls, (Calls{"g pre", "b pre", "b post", "a pre", "a post", "g post"}));
}

TEST(TermVisitorTest, SkipAndAbort)
{
  Graph g;
  const Term* f = g.app("f", {g.cst("x")});
  const Term* h = g.app("h", {f, g.cst("y")});
  Recorder r;
  r.skip = f;
  TermVisitor<Recorder> v(&r);
  v.visit(h, false);
  EXPECT_EQ(r.calls, (Calls{"h pre", "y pre", "y post", "f pre", "f post", "h post"}));
  EXPECT_TRUE(v.is_finished(f));

  Recorder a;
  a.abort_post_after = 0;
  TermVisitor<Recorder> w(&a);
  w.visit(h, true);
  EXPECT_EQ(a.calls, (Calls{"h pre", "y pre", "y post"}));
  EXPECT_TRUE(w.touched.empty());
  for (bool b : w.own_marks) EXPECT_FALSE(b);
}

TEST(TermVisitorTest, MarksPersistUntilCleared)
{
  Graph g;
  const Term* x = g.cst("x");
  const Term* f = g.app("f", {x});
  Recorder r;
  TermVisitor<Recorder> v(&r);
  v.visit(f, false);
  r.calls.clear();
  v.visit(g.app("k", {f, g.cst("z")}), false);
  EXPECT_EQ(r.calls, (Calls{"k pre", "z pre", "z post", "k post"}));
  r.calls.clear();
  v.visit(f, true);
  EXPECT_TRUE(r.calls.empty());
  EXPECT_TRUE(v.touched.empty());
  for (bool b : v.own_marks) EXPECT_FALSE(b);
  v.visit(f, true);
  EXPECT_EQ(r.calls, (Calls{"f pre", "x pre", "x post", "f post"}));
}

TEST(TermVisitorTest, ThrowingCallbackClearsMarks)
{
  Graph g;
  const Term* f = g.app("f", {g.cst("x")});
  struct Thrower : TermVisitorCallback {
    int visit(const Term*, bool pre) override
    {
      if (!pre) throw 1;
      return TV_PROCESS;
    }
  } cb;
  TermVisitor<Thrower> v(&cb);
  EXPECT_THROW(v.visit(f, true), int);
  EXPECT_TRUE(v.touched.empty());
  for (bool b : v.own_marks) EXPECT_FALSE(b);
}

TEST(TermVisitorTest, MarkVectorGrowsPastLargeIds)
{
  Graph g;
  std::vector<const Term*> cs;
  for (int i = 0; i < 100; ++i) cs.push_back(g.cst(("c" + std::to_string(i)).c_str()));
  TermVisitorCallback cb;
  TermVisitor<TermVisitorCallback> v(&cb);
  v.visit(cs.back(), false);
  EXPECT_GE(v.own_marks.size(), 2 * cs.back()->id + 2);
  EXPECT_TRUE(v.is_finished(cs.back()));
  EXPECT_FALSE(v.is_finished(cs.front()));
}

// A chain 300000 deep is walked and printed without recursion; the body runs
// on a normal-sized thread stack to show it.
TEST(TermVisitorTest, DeepChain)
{
  std::thread th([] {
    Graph g;
    std::vector<const DataType*> c{g.u.get_application_type(), g.T, g.T};
    const Symbol* s = g.sig.add_symbol("s", g.u.make_type(c));
    const Term* t = g.cst("z");
    const int depth = 300000;
    for (int i = 0; i < depth; ++i) t = g.bank.make_term(s, &t);
    struct Count : TermVisitorCallback {
      long pre = 0, post = 0;
      int visit(const Term*, bool p) override
      {
        ++(p ? pre : post);
        return TV_PROCESS;
      }
    } cb;
    TermVisitor<Count> v(&cb);
    v.visit(t, true);
    EXPECT_EQ(cb.pre, depth + 1);
    EXPECT_EQ(cb.post, depth + 1);
    std::string text = t->to_str();
    EXPECT_EQ(text.size(), std::size_t(depth) * 4 + 1);
    EXPECT_EQ(text.substr(0, 6), "(s (s ");
    EXPECT_EQ(text.substr(text.size() - depth - 1), "z" + std::string(depth, ')'));
  });
  th.join();
}

}  // namespace
}  // namespace zolv
