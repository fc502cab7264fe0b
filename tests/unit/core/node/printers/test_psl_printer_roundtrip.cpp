// PSL printer against the PSL reader: a property is read, printed, read
// again, and the two trees must be the same shared node; the printed text
// must also be stable when printed once more.
#include "../node_env.h"

#include <functional>
#include <string>

#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/parser/parser.h"

namespace qorvy_test {
namespace {

class PslRoundTrip : public NodeEnv {
 protected:
  void SetUp() override
  {
    NodeEnv::SetUp();
    cinit_preprocessors_init(env);
    Cmd_Init(env);
    Parser_Init(env);
    // A syntax error fails the parse instead of ending the process.
    unset_batch(opts);
  }
  void TearDown() override
  {
    Parser_Quit(env);
    Cmd_End(env);
    cinit_preprocessors_quit(env);
    NodeEnv::TearDown();
  }

 public:
  // The tree of a property read with the string entry point; null when the
  // text is refused.
  node_ptr read(const std::string &text)
  {
    const char *argv[1] = {text.c_str()};
    node_ptr tree = nullptr;
    int rc = -1;
    if (!ErrorMgr_protect(errmgr, [&] { rc = Parser_read_psl_from_string(env, 1, argv, &tree); })) {
      return nullptr;
    }
    return rc == 0 ? tree : nullptr;
  }

  // A bare sequence is not a property; it is read back under "sequence".
  std::string property_text(node_ptr tree)
  {
    const int t = node_get_type(tree);
    const bool sere = t >= PSL_SERE_BLOCK && t <= PSL_SERE_REPEAT;
    return (sere ? "sequence " : "") + text(tree);
  }

  // The tree as an s-expression, for failure messages only.
  std::string sexp(node_ptr n)
  {
    if (n == nullptr) return "nil";
    switch (node_get_type(n)) {
    case ATOM: return UStringMgr_get_string_text((string_ptr)car(n));
    case NUMBER: return std::to_string(node_get_int(n));
    default:
      return "(" + std::to_string(node_get_type(n)) + " " + sexp(car(n)) + " " + sexp(cdr(n)) +
             ")";
    }
  }

  void expect_round_trip(const char *source, const char *printed)
  {
    SCOPED_TRACE(source);
    node_ptr first = read(source);
    ASSERT_NE(first, nullptr) << err();
    const std::string once = property_text(first);
    if (printed != nullptr) {
      EXPECT_EQ(once, printed);
    }
    node_ptr second = read(once);
    ASSERT_NE(second, nullptr) << "printed text refused: " << once << "\n" << err();
    EXPECT_EQ(first, second) << "printed: " << once << "\nread:    " << sexp(first)
                             << "\nreread:  " << sexp(second);
    EXPECT_EQ(property_text(second), once);
  }
};

struct Case {
  const char *source;
  const char *printed;  // null: only the round trip is checked
};

TEST_F(PslRoundTrip, Sequences)
{
  const Case cases[] = {
      {"always {a}", "always {a}"},
      {"always {a; b; c}", "always {a; b; c}"},
      {"always {a; b[*]; c}", "always {a; b[*]; c}"},
      {"always {{a; b}; c}", "always {{a; b}; c}"},
      {"always {a; {b; c}}", "always {a; {b; c}}"},
      {"always {{a}}", "always {{a}}"},
      {"always {{a; b}}", "always {{a; b}}"},
      {"always {{{a}}; b}", "always {{{a}}; b}"},
      {"sequence {a; b}", "sequence {a; b}"},
      {"never {a; b}", nullptr},
      {"eventually! {a[*]; b}", nullptr},
      {"always {a | b [*2]; c}", nullptr},
      {"always {a & b; c -> d}", nullptr},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, Repetitions)
{
  const Case cases[] = {
      {"always {a[*2]}", "always {a[*2]}"},
      {"always {a[*1:3]}", "always {a[*1:3]}"},
      {"always {a[*]}", "always {a[*]}"},
      {"always {[*]}", "always {[*]}"},
      {"always {[*4]; a}", "always {[*4]; a}"},
      {"always {a[+]}", "always {a[+]}"},
      {"always {a; [+]}", "always {a; [+]}"},
      {"always {a[=2]}", "always {a[=2]}"},
      {"always {a[=1:3]}", "always {a[=1:3]}"},
      {"always {a[->]}", "always {a[->]}"},
      {"always {a[->2]; b}", "always {a[->2]; b}"},
      {"always {a[*2][*3]}", "always {a[*2][*3]}"},
      {"always {a[=2][+]}", "always {a[=2][+]}"},
      {"always {{a; b}[*]}", "always {{a; b}[*]}"},
      {"always {{a}[*2]}", "always {{a}[*2]}"},
      {"always {a[*n]}", "always {a[*n]}"},
      {"always {a[*0:inf]}", "always {a[*0:inf]}"},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, FusionAndCompounds)
{
  const Case cases[] = {
      {"always {{a} : {b}}", "always {{a} : {b}}"},
      {"always {{a} && {b}}", "always {{a} && {b}}"},
      {"always {{a} & {b}}", "always {{a} & {b}}"},
      {"always {{a} | {b}}", "always {{a} | {b}}"},
      {"always {{a} : {b}[*2]}", "always {{a} : {b}[*2]}"},
      {"always {{a} : {b}; c}", "always {{a} : {b}; c}"},
      {"always {c; {a} && {b}}", "always {c; {a} && {b}}"},
      {"always {{{a} : {b}} : {c}}", "always {{{a} : {b}} : {c}}"},
      {"always {{a; b} & {c[*]}}", "always {{a; b} & {c[*]}}"},
      {"always {{{a}} | {b}}", "always {{{a}} | {b}}"},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, SequencesInsideProperties)
{
  const Case cases[] = {
      {"{a; b} |-> {c; d}", nullptr},
      {"{a[*]} |=> {b}!", nullptr},
      {"{{a}} |-> {b}", nullptr},
      {"within ({a; b}, c) {d[*]}", nullptr},
      {"within! (a, c) {d; e}", nullptr},
      {"whilenot (c) {a; b}", nullptr},
      {"always ({a; b} |-> {c})", nullptr},
      {"{a; b}(c)", "({a; b}(c))"},
      {"{a[*]}(G c)", nullptr},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

TEST_F(PslRoundTrip, Replicators)
{
  const Case cases[] = {
      {"forall i in {1, 2, 3} : p", "( forall i in {1, 2, 3} : p )"},
      {"forany i in {1:3, 5} : p", "( forany i in {1:3, 5} : p )"},
      {"forall i in {7} : p", "( forall i in {7} : p )"},
      {"forall i in {a, b.c, d} : p", "( forall i in {a, b.c, d} : p )"},
      {"forall i in boolean : p", "( forall i in boolean : p )"},
      {"forall i [0:3] in boolean : p", "( forall i [0:3] in boolean : p )"},
      {"forall i in {0, 1} : always {a; i}", nullptr},
      {"forall i in {1, 2} : forany j in {3, 4} : p", nullptr},
  };
  for (const Case &c : cases) expect_round_trip(c.source, c.printed);
}

// Rewritten SEREs may have shapes the reader never builds; their text must
// still be PSL that reads back.
TEST_F(PslRoundTrip, OtherShapesStayReadable)
{
  struct Row {
    const char *name;
    std::function<node_ptr(PslRoundTrip &)> build;
    const char *expected;
  };
  const Row rows[] = {
      {"sequence on the left of a sequence", [](PslRoundTrip &e) {
         node_ptr ab = e.node(PSL_SERE_SEQUENCE, e.node(PSL_SERE_BLOCK, e.atom("a")),
                              e.node(PSL_SERE_BLOCK, e.atom("b")));
         return e.node(PSL_SERE_SEQUENCE, ab, e.node(PSL_SERE_BLOCK, e.atom("c")));
       }, "{{a; b}; c}"},
      {"starred sequence", [](PslRoundTrip &e) {
         node_ptr ab = e.node(PSL_SERE_SEQUENCE, e.node(PSL_SERE_BLOCK, e.atom("a")),
                              e.node(PSL_SERE_BLOCK, e.atom("b")));
         return e.node(PSL_SERE_REPEAT, e.node(PSL_REP_STAR, ab));
       }, "{{a; b}[*]}"},
      {"counted goto over a block", [](PslRoundTrip &e) {
         return e.node(PSL_SERE_REPEAT,
                       e.node(PSL_REP_GOTO, e.node(PSL_SERE_BLOCK, e.atom("a"))), e.num(2));
       }, "{a[->2]}"},
      {"block around a starred block", [](PslRoundTrip &e) {
         node_ptr star = e.node(PSL_SERE_REPEAT,
                                e.node(PSL_REP_STAR, e.node(PSL_SERE_BLOCK, e.atom("a"))));
         return e.node(PSL_SERE_SEQUENCE, e.node(PSL_SERE_BLOCK, star),
                       e.node(PSL_SERE_BLOCK, e.atom("b")));
       }, "{{a[*]}; b}"},
  };
  for (const Row &row : rows) {
    const std::string printed = text(row.build(*this));
    EXPECT_EQ(printed, row.expected) << row.name;
    EXPECT_NE(read("sequence " + printed), nullptr) << row.name << ": " << err();
  }
}

}  // namespace
}  // namespace qorvy_test
