// The annotated SMT-LIB 2 format: round trips of our own systems checked
// by z3, the reader's and writer's edge cases, and the file functions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "unit/zolv/ic3/ic3_support.h"
#include "zolv/ic3/smtmodelparser.h"
#include "zolv/rewriting/stdtermsimplifier.h"

using namespace zolv;
using namespace zolv::ic3;
using namespace ic3_test;

namespace {

// Builds transition systems through the C interface, writes them as text, reads that text into
// fresh environments and compares what comes out. A table of fixtures supplies the systems,
// declare() loads one into a handle, and small text helpers pick out the declarations, annotations
// and role labels, so that texts with different label numbers can still be compared. When z3 is
// present it must also prove each pair of role formulas equal. Other tests run the parser on a
// bare term manager to inspect the parsed system, or send broken input and refused systems through
// a handle to check the error text.
struct Fixture {
  const char* name;
  const char* decls;
  // Current and next name of each state variable, spelled as in SMT-LIB, so a name with a space
  // carries its bars. Both must be declared in decls.
  std::vector<std::pair<const char*, const char*>> svars;
  const char* init;
  const char* trans;
  std::vector<std::pair<const char*, int>> props;
  std::vector<const char*> params, preds;
  // Null when the system has no time variable; declare() then skips the setter.
  const char* time_var;
  // Index first, then term. The parsed system holds its bounds the other way round, with the index
  // in second.
  std::vector<std::pair<int, const char*>> bounds;
};

// The table is built on the first call and shared by reference afterwards. "everything" has to
// stay last, because the file test fetches it with back().
const std::vector<Fixture>& fixtures()
{
  // The entries cover Bool, Int, Real, uninterpreted functions with arrays, and bit-vectors, and
  // the last fills the optional fields. No engine runs on them here, so a property may be false:
  // in "bitvectors", v reaches #x80 after 128 steps with s odd.
  static const std::vector<Fixture> all = {
      {"bool_counter",
       "(declare-fun b0 () Bool)(declare-fun b0.next () Bool)(declare-fun b1 () Bool)(declare-fun b1.next () Bool)"
       "(declare-fun b2 () Bool)(declare-fun b2.next () Bool)",
       {{"b0", "b0.next"}, {"b1", "b1.next"}, {"b2", "b2.next"}},
       "(and (not b0) (not b1) (not b2))",
       "(and (= b0.next (not b0)) (= b1.next (xor b1 b0)) (= b2.next (xor b2 (and b1 b0))))",
       {{"(not (and b0 b1 b2))", 1}},
       {},
       {},
       nullptr,
       {}},
      {"lia_counter",
       "(declare-fun c () Int)(declare-fun c.next () Int)(declare-fun go () Bool)",
       {{"c", "c.next"}},
       "(= c 0)",
       "(or (and go (< c 5) (= c.next (+ c 1))) (and (or (not go) (>= c 5)) (= c.next 0)))",
       {{"(<= c 5)", 1}},
       {},
       {},
       nullptr,
       {}},
      {"lra_clock",
       "(declare-fun x () Real)(declare-fun x.next () Real)(declare-fun y () Real)(declare-fun y.next () Real)"
       "(declare-fun d () Real)",
       {{"x", "x.next"}, {"y", "y.next"}},
       "(and (= x 0.0) (= y 0.0))",
       "(and (>= d 0.0) (= x.next (+ x d)) (= y.next (+ y (* (/ 1 2) d))))",
       {{"(<= y x)", 1}},
       {},
       {},
       nullptr,
       {}},
      {"uf_array",
       "(declare-fun f (Int) Int)(declare-fun a () (Array Int Int))(declare-fun a.next () (Array Int Int))"
       "(declare-fun n () Int)(declare-fun n.next () Int)",
       {{"a", "a.next"}, {"n", "n.next"}},
       "(and (= (select a 0) (f 0)) (= n 1))",
       "(and (= a.next (store a n (f n))) (= n.next (+ n 1)))",
       {{"(= (select a 0) (f 0))", 1}},
       {},
       {},
       nullptr,
       {}},
      {"bitvectors",
       "(declare-fun v () (_ BitVec 8))(declare-fun v.next () (_ BitVec 8))(declare-fun s () (_ BitVec 8))",
       {{"v", "v.next"}},
       "(= v #x00)",
       "(= v.next (bvadd v (bvand s #x01)))",
       {{"(not (= v #x80))", 1}, {"(bvult v #xf0)", 2}},
       {},
       {},
       nullptr,
       {}},
      {"everything",
       "(declare-fun |x y| () Real)(declare-fun |x y.next| () Real)(declare-fun a.b () Bool)"
       "(declare-fun a.b.next () Bool)(declare-fun t () Real)(declare-fun t.next () Real)(declare-fun p () Real)",
       {{"|x y|", "|x y.next|"}, {"a.b", "a.b.next"}, {"t", "t.next"}},
       "(and (<= 0.0 |x y|) (<= |x y| t))",
       "(and (<= 0.0 |x y|) (<= |x y| t))",
       {{"(not a.b)", 2}, {"(<= 0.0 t)", 1}, {"(<= |x y| (+ t 1.0))", 2}},
       {"p"},
       {"(<= |x y| t)", "a.b"},
       "t",
       {{0, "p"}, {2, "|x y|"}}},
  };
  return all;
}

// A failing ASSERT leaves just this function, so the caller carries on with a half-loaded handle.
// The handle must belong to e, and be new, since nothing here clears earlier settings.
void declare(Env& e, zolv_ic3 h, const Fixture& f)
{
  // Has to come first: the terms parsed below name these symbols.
  e.declare(f.decls);
  for (auto& [c, n] : f.svars) ASSERT_EQ(zolv_ic3_add_state_var(h, e.term(c), e.term(n)), 0);
  ASSERT_EQ(zolv_ic3_set_init(h, e.term(f.init)), 0);
  ASSERT_EQ(zolv_ic3_set_trans(h, e.term(f.trans)), 0);
  // Success here is any non-negative result, while the other setters must return exactly 0.
  for (auto& [p, k] : f.props) ASSERT_GE(zolv_ic3_add_property(h, e.term(p), k), 0);
  for (const char* p : f.params) ASSERT_EQ(zolv_ic3_add_param(h, e.term(p)), 0);
  for (const char* p : f.preds) ASSERT_EQ(zolv_ic3_add_predicate(h, e.term(p)), 0);
  if (f.time_var) {
    ASSERT_EQ(zolv_ic3_set_kzeno_time_var(h, e.term(f.time_var)), 0);
  }
  for (auto& [i, b] : f.bounds) ASSERT_EQ(zolv_ic3_set_kzeno_bound(h, i, e.term(b)), 0);
}

// Reads text into a handle of a fresh environment and writes it again.
std::string reread(const std::string& text)
{
  Env e;
  Handle h(e);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(zolv_ic3_from_smtlib2(h, text.c_str()), 0) << h.error();
  return take(zolv_ic3_to_smtlib2(h));
}

// The labels of the roles: "init", "trans" and "prop N".
std::map<std::string, std::string> roles(const std::string& text)
{
  // Works line by line, so it relies on each definition standing on one line together with its
  // annotations. The label is the defined name, which z3 can later use in place of the formula.
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  static const std::regex def("^\\(define-fun (\\S+) ");
  static const std::regex prop(":(invar|live)-property (-?[0-9]+)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, def)) continue;
    std::string label = m[1];
    // Independent tests rather than a chain, so one line may carry several roles. In "everything",
    // for example, init and trans are the same formula.
    if (line.find(" :init true") != std::string::npos) out["init"] = label;
    if (line.find(" :trans true") != std::string::npos) out["trans"] = label;
    // One definition can carry several property numbers, and each gets its own entry. Invariant
    // and liveness properties share the numbering, so the kind is not part of the key.
    for (auto it = std::sregex_iterator(line.begin(), line.end(), prop); it != std::sregex_iterator(); ++it)
      out["prop " + (*it)[2].str()] = label;
  }
  return out;
}

std::string lines_starting(const std::string& text, const std::string& prefix)
{
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out += line + "\n";
  return out;
}

// Makes line order irrelevant but keeps duplicates, so a line written twice still shows up as a
// difference.
std::vector<std::string> sorted_lines(const std::string& text)
{
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

// Every annotation written, as " :key value", sorted.
std::vector<std::string> annotations(const std::string& text)
{
  // The barred alternative is tried first, so ":next |x y.next|" is taken whole; the second alone
  // would stop at the space and give "|x". Unbarred values end before a space or closing
  // parenthesis.
  static const std::regex ann(" :([a-z-]+) (\\|[^|]*\\||[^ )]+)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), ann); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[0].str());
  std::sort(out.begin(), out.end());
  return out;
}

// Reads from the current position, so callers rewind first.
std::string read_all(FILE* f)
{
  std::string s;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

// first is written from the built system, second from reading first, and third from reading
// second. An ASSERT that fails ends the whole test, leaving later fixtures unvisited.
TEST(Ic3Format, RoundTripsAreFixedPointsAndZ3ProvesTheSystemsEqual)
{
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    Env e;
    Handle h(e);
    declare(e, h, f);
    std::string first = take(zolv_ic3_to_smtlib2(h));
    ASSERT_FALSE(first.empty()) << h.error();
    // Labels are term ids, which follow the order the terms were built in,
    // so texts read back compare by their declarations and annotations,
    // and z3 shows the systems equal.
    std::string second = reread(first);
    std::string third = reread(second);
    EXPECT_EQ(sorted_lines(lines_starting(second, "(declare-")), sorted_lines(lines_starting(first, "(declare-")));
    EXPECT_EQ(annotations(second), annotations(first));
    EXPECT_EQ(annotations(third), annotations(first));
    // Reading is deterministic: the same text gives the same text.
    EXPECT_EQ(reread(second), third);

    std::map<std::string, std::string> r1 = roles(first), r2 = roles(second);
    // Init, trans and one entry per property: "everything" must give 2 + 3 = 5. A missing role or
    // two properties with the same number would make the map smaller.
    EXPECT_EQ(r1.size(), 2 + f.props.size());
    EXPECT_EQ(r1.size(), r2.size());
    // Every name of the system is written, the bars where they are needed.
    for (auto& [c, n] : f.svars) {
      // n keeps its fixture spelling, so this finds ":next |x y.next|" with bars but ":next
      // a.b.next" without them.
      EXPECT_NE(first.find(std::string(":next ") + n), std::string::npos) << n;
    }
    if (f.time_var) {
      EXPECT_NE(first.find(":kzeno-time-var true"), std::string::npos);
    }

    if (!have_z3()) continue;
    // Each text must load in z3 by itself, before any label is renamed.
    for (const std::string* text : {&first, &second}) {
      for (const std::string& line : z3(*text)) EXPECT_EQ(line.find("(error"), std::string::npos) << line;
    }
    // Both texts use ".def_N" labels, and the same N may stand for different terms, so the second
    // set becomes ".copy_def_N" to let both live in one script.
    std::string renamed = lines_starting(second, "(define-fun ");
    renamed = std::regex_replace(renamed, std::regex("\\.def_"), ".copy_def_");
    // The declarations come from first alone: both sets of definitions must speak about the same
    // symbols for their equality to mean anything, and declaring a symbol twice would be an error.
    std::string script = lines_starting(first, "(declare-") + lines_starting(first, "(define-fun ") + renamed;
    int checks = 0;
    for (auto& [role, label] : r1) {
      // Checked before r2[role], which would quietly insert an empty label for a missing role.
      ASSERT_TRUE(r2.count(role)) << role;
      std::string copy = std::regex_replace(r2[role], std::regex("\\.def_"), ".copy_def_");
      // The formulas are equal when their difference is unsatisfiable. Without push and pop the
      // first such assertion would stay, and every later check would be unsat whatever its
      // formulas.
      script += "(push 1)(assert (not (= " + label + " " + copy + ")))(check-sat)(pop 1)\n";
      ++checks;
    }
    std::vector<std::string> answers = z3(script);
    // An error line or a lost answer changes the count, so the answers below belong to the checks
    // one for one.
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(checks)) << script;
    for (const std::string& a : answers) EXPECT_EQ(a, "unsat") << script;
  }
}

TEST(Ic3Format, FileFunctionsNeitherOpenNorCloseTheStream)
{
  const Fixture& f = fixtures().back();
  Env e;
  Handle h(e);
  declare(e, h, f);
  std::string text = take(zolv_ic3_to_smtlib2(h));

  FILE* tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  ASSERT_EQ(zolv_ic3_to_smtlib2_file(h, tmp), 0) << h.error();
  // Succeeds only on a stream that is still open for writing; the comparison below also shows that
  // this line lands directly after the text.
  ASSERT_GE(std::fputs(";; still open\n", tmp), 0);
  // C requires repositioning between writing and reading on the same stream.
  std::rewind(tmp);
  std::string got = read_all(tmp);
  EXPECT_EQ(got, text + ";; still open\n");
  // Reading to the end left the end-of-file mark set; rewind clears it and returns to the start.
  std::rewind(tmp);
  {
    Env e2;
    Handle h2(e2);
    ASSERT_EQ(zolv_ic3_from_smtlib2_file(h2, tmp), 0) << h2.error();
    // Compared with reread(text) rather than text, because label numbers may change when a system
    // is read back.
    EXPECT_EQ(take(zolv_ic3_to_smtlib2(h2)), reread(text));
  }
  std::fclose(tmp);

  // A pipe cannot seek, so this shows that neither function needs to. The whole text is written
  // before anyone reads, so it must fit in the pipe's buffer or the write would block.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* w = fdopen(fds[1], "w");
  FILE* r = fdopen(fds[0], "r");
  ASSERT_EQ(zolv_ic3_to_smtlib2_file(h, w), 0) << h.error();
  EXPECT_GE(std::fputs("", w), 0);
  // Flushes the text and gives the reader its end of file; with the write end still open, the read
  // below would wait forever.
  std::fclose(w);
  Env e3;
  Handle h3(e3);
  ASSERT_EQ(zolv_ic3_from_smtlib2_file(h3, r), 0) << h3.error();
  std::fclose(r);
  EXPECT_EQ(take(zolv_ic3_to_smtlib2(h3)), reread(text));
}

namespace {

// A term manager that simplifies as an environment's does.
struct Manager {
  Manager() : simpl(&tm)
  {
    tm.set_simplifier(&simpl);
    tm.enable_simplifications(true);
  }
  ~Manager()
  {
    // The simplifier is detached here because simpl, declared after tm, is destroyed before it.
    tm.enable_simplifications(false);
    tm.set_simplifier(nullptr);
  }
  // Names are given without bars. The tests compare term pointers, so they rely on the same name
  // and type giving the same term that the parser made.
  const Term* var(const std::string& name, const DataType* type = nullptr)
  {
    return tm.make_constant(tm.make_symbol(name, type ? type : tm.get_bool_type()));
  }
  TermManager tm;
  StdTermSimplifier simpl;
};

// The name also selects the checks in the test body. A row with a null error and no branch of its
// own is only checked to read without an error.
struct ReadCase {
  const char* name;
  const char* script;
  const char* error;  // null: read
};

}  // namespace

TEST(Ic3Format, ReaderEdgeCases)
{
  // An error text must match exactly. The two out-of-range rows lie outside a 32-bit int:
  // 99999999999 is above 2147483647 and -3000000000 below -2147483648.
  const ReadCase table[] = {
      {"no annotations", "(declare-fun x () Bool)(assert x)", nullptr},
      {"two inits", "(declare-fun a () Bool)(declare-fun b () Bool)(assert (! b :init true))(assert (! a :init true))",
       nullptr},
      {"keys", "(declare-fun a () Bool)(declare-fun b () Bool)(declare-fun c () Bool)(declare-fun d () Bool)"
               "(assert (! a :invar-property 5))(assert (! b :live-property 2))(assert (! c :invar-property 9))"
               "(assert (! d :invar-property -1))",
       nullptr},
      {"equal keys", "(declare-fun a () Bool)(declare-fun b () Bool)"
                     "(assert (! b :invar-property 1))(assert (! a :live-property 1))",
       nullptr},
      {"undeclared next", "(declare-fun r () Real)(define-fun s () Real (! r :next r.nxt))", nullptr},
      {"barred next", "(declare-fun |x y| () Real)(declare-fun |x y.next| () Real)"
                      "(define-fun s () Real (! |x y| :next |x y.next|))",
       nullptr},
      {"trailing text", "(declare-fun r () Real)(define-fun s () Real (! r :kzeno-bound 7abc))", nullptr},
      {"bad init", "(declare-fun a () Bool)(assert (! a :init false))", "bad value for :init annotation: false"},
      {"bad bound", "(declare-fun r () Real)(define-fun s () Real (! r :kzeno-bound abc))", "bad index value: abc"},
      {"bound beyond int", "(declare-fun r () Real)(define-fun s () Real (! r :kzeno-bound 99999999999))",
       "bad index value: 99999999999"},
      {"key beyond int", "(declare-fun a () Bool)(assert (! a :invar-property -3000000000))",
       "bad index value: -3000000000"},
      {"two time vars", "(declare-fun r () Real)(declare-fun q () Real)"
                        "(define-fun s () Real (! r :kzeno-time-var true))(define-fun u () Real (! q :kzeno-time-var true))",
       "model can contain at most one time var"},
      {"lone bar", "(declare-fun a () Bool)(define-fun s () Bool (! a :next |))", nullptr},
      // Horn scripts take the Horn path: annotations are not consulted.
      {"horn", "(set-logic HORN)(declare-fun a () Bool)(assert (! a :init true))", "transition relation not found"},
  };
  for (const ReadCase& c : table) {
    SCOPED_TRACE(c.name);
    Manager m;
    Logger logger;
    OptionsManager options;
    SmtModelParser p(&logger, &m.tm, &options);
    std::istringstream in(c.script);
    std::string error;
    try {
      p.parse(in);
    } catch (const Exception& e) {
      error = e.what();
    }
    // A std::string, so that == below compares characters and not pointers.
    const std::string name = c.name;
    if (name == "lone bar") {
      // The scanner reads a lone bar as the start of a quoted symbol that
      // never ends: a syntax error, never the name of an empty symbol.
      EXPECT_FALSE(error.empty());
      // This row must fail although its error is null, so it leaves before the null is taken to
      // mean a successful read.
      continue;
    }
    if (c.error) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_EQ(error, "");
    TermManager& tm = m.tm;
    const TransitionSystem& ts = p.ts;
    if (name == "no annotations") {
      // A formula asserted without annotations gets no role, and init and trans fall back to true.
      EXPECT_EQ(ts.init, tm.make_true());
      EXPECT_EQ(ts.trans, tm.make_true());
      EXPECT_TRUE(ts.statevars.empty() && ts.props.empty() && ts.params.empty() && ts.predicates.empty() &&
                  !ts.time_var && ts.bounds.empty());
    } else if (name == "two inits") {
      // b is met first, so it has the smaller id.
      EXPECT_EQ(ts.init, tm.make_and(m.var("b"), m.var("a")));
    } else if (name == "keys") {
      // Properties are ordered by key across both kinds: -1, 2, 5, 9 gives d, b, a, c, whatever
      // the order of the assertions.
      ASSERT_EQ(ts.props.size(), 4u);
      const char* order[] = {"d", "b", "a", "c"};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(ts.props[i].term, m.var(order[i])) << i;
      EXPECT_EQ(ts.props[1].kind, Property::LIVENESS);
      EXPECT_EQ(ts.props[0].kind, Property::INVARIANT);
    } else if (name == "equal keys") {
      ASSERT_EQ(ts.props.size(), 2u);
      // Both keys are 1 and cannot decide; b, asserted first, comes first although a was declared
      // first.
      EXPECT_EQ(ts.props[0].term, m.var("b"));
      EXPECT_EQ(ts.props[1].term, m.var("a"));
    } else if (name == "undeclared next") {
      ASSERT_EQ(ts.statevars.size(), 1u);
      EXPECT_EQ(ts.statevars[0].first, m.var("r", tm.get_real_type()));
      // The reader creates the missing next symbol itself, with the type of the current variable.
      EXPECT_EQ(ts.statevars[0].second, m.var("r.nxt", tm.get_real_type()));
    } else if (name == "barred next") {
      ASSERT_EQ(ts.statevars.size(), 1u);
      // The bars are syntax and not part of the symbol's name.
      EXPECT_EQ(ts.statevars[0].second, m.var("x y.next", tm.get_real_type()));
    } else if (name == "trailing text") {
      ASSERT_EQ(ts.bounds.size(), 1u);
      // The leading digits of "7abc" are used and the rest is dropped.
      EXPECT_EQ(ts.bounds[0].second, 7);
    }
  }
}

TEST(Ic3Format, IndexValuesAreReadAsAStreamExtraction)
{
  // Leading blanks are skipped and reading stops at the first character that does not fit, so
  // "-4x" gives -4. The largest int is still accepted; one step past either end throws.
  const std::pair<const char*, int> table[] = {{" 12", 12}, {"-4x", -4}, {"2147483647", 2147483647}};
  for (auto& [text, value] : table) EXPECT_EQ(getidx(text), value) << text;
  for (const char* bad : {"", "x1", "2147483648", "-2147483649"}) EXPECT_THROW(getidx(bad), Exception) << bad;
  // The comparison is case-sensitive.
  EXPECT_THROW(check_true_val(":init", "TRUE"), Exception);
}

TEST(Ic3Format, ReaderErrorsReachTheHandleWithTheirLine)
{
  Env e;
  Handle h(e);
  // The third line opens two parentheses that never close, so the failure comes after a valid
  // :init has already been read.
  ASSERT_EQ(zolv_ic3_from_smtlib2(h, "(declare-fun a () Bool)\n(assert (! a :init true))\n(assert (and a\n"), -1);
  EXPECT_NE(h.error().find("(line: "), std::string::npos) << h.error();
  // A refused read leaves the declarations as they were.
  EXPECT_EQ(zolv_ic3_num_properties(h), 0);
  // The same handle must still accept a good script after the failed one.
  EXPECT_EQ(zolv_ic3_from_smtlib2(h, "(declare-fun b () Bool)(assert (! b :invar-property 0))"), 0) << h.error();
  EXPECT_EQ(zolv_ic3_num_properties(h), 1);
}

TEST(Ic3Format, WriterRefusesInputsInInitAndPropertiesHavingWrittenNothing)
{
  // i is declared but never made a state variable or parameter, which makes it an input. In the
  // second row property 0 is acceptable and property 1 is not, so the refusal must come before the
  // good parts are written.
  struct Row {
    const char* init;
    std::vector<std::pair<const char*, int>> props;
    const char* error;
  } table[] = {
      {"(and s i)", {}, "init formula can't contain inputs"},
      {"s", {{"s", 1}, {"(and s i)", 2}}, "invar property 1 can't contain inputs"},
  };
  for (const Row& row : table) {
    Env e;
    e.declare("(declare-fun s () Bool)(declare-fun s.next () Bool)(declare-fun i () Bool)");
    Handle h(e);
    ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("s"), e.term("s.next")), 0);
    ASSERT_EQ(zolv_ic3_set_init(h, e.term(row.init)), 0);
    // The transition relation may mention the input; init and the properties may not.
    ASSERT_EQ(zolv_ic3_set_trans(h, e.term("(= s.next i)")), 0);
    for (auto& [p, k] : row.props) zolv_ic3_add_property(h, e.term(p), k);
    EXPECT_EQ(zolv_ic3_to_smtlib2(h), nullptr);
    EXPECT_EQ(h.error(), row.error);
    FILE* tmp = std::tmpfile();
    EXPECT_EQ(zolv_ic3_to_smtlib2_file(h, tmp), -1);
    EXPECT_EQ(h.error(), row.error);
    // Needed for the check to mean anything: from the position after a write, read_all would
    // return nothing even if text had been written.
    std::rewind(tmp);
    EXPECT_EQ(read_all(tmp), "");
    std::fclose(tmp);
  }
}
