// flatten_hierarchy from model texts: declarations of instances, processes
// and their assignments, the property database's order, the build flags,
// constants of expressions, cones of influence against the closure of the
// assignment graph, and random hierarchies against what their generator
// predicts.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "compile_fixture.h"
#include "core/cinit/TamrixCore.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileInstantiate.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/PropDb.h"

namespace qorvy_test {
namespace {

// Writes model texts to temporary files, has the core parse and flatten them, and compares the
// symbol table, flat hierarchy, property database and cones of influence with expected values.
// flatten() drives a run and then calls refresh(), since the node and expression managers kept by
// the fixture may have been replaced. Nodes must therefore be built after flatten(), not kept from
// before it. The hierarchy and the database are fetched from the environment at each use for the
// same reason.
class InstantiateTest : public CompileEnv {
 protected:
  void SetUp() override
  {
    CompileEnv::SetUp();
    // Flattening makes the layer "model" itself.
    SymbTable_remove_layer(table(), model);
    // The pointer is cleared along with the removal so that nothing in the fixture keeps a
    // dangling layer.
    model = nullptr;
  }
  void TearDown() override
  {
    for (const std::string &f : files) std::remove(f.c_str());
    CompileEnv::TearDown();
  }

  // Reads the model and flattens it: 0 on success. The environment's
  // managers may be new afterwards (a failed flattening resets the core).
  int flatten(const std::string &text, bool calc = true, bool expand = false)
  {
    char path[] = "/tmp/qorvy_instantiate_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    std::fputs(text.c_str(), f);
    // Closing flushes the text and releases the descriptor, so the parser, which opens the file by
    // its path, reads the complete model.
    std::fclose(f);
    files.emplace_back(path);
    OptsHandler_ptr o = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    (void)o;
    // The result tells where a run stopped: 2 when the parser raised an error, 3 when one escaped
    // from flattening, and otherwise the value flattening itself returned. A test that expects 1
    // thus also checks that the error was handled inside.
    if (fails([&] { Parser_read_model(env, path); })) return 2;
    int result = 1;
    if (fails([&] { result = CompileFlatten_flatten_smv(env, calc, expand); })) return 3;
    refresh();
    return result;
  }
  void refresh()
  {
    // T(), node() and the other builders go through these two cached pointers. After a core reset
    // they may refer to destroyed managers until they are read again.
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  }
  FlatHierarchy_ptr hierarchy() { return FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY)); }
  PropDb_ptr db() { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
  node_ptr q(const std::string &dotted)
  {
    // a.b.c as a qualified name.
    node_ptr n = nullptr;
    size_t start = 0;
    // Each round wraps the name so far as the left operand: "top.c0.x" becomes DOT(DOT(DOT(null,
    // top), c0), x). In the last round dot is npos, and substr cuts the oversized length to what
    // remains.
    while (true) {
      size_t dot = dotted.find('.', start);
      n = node(DOT, n, atom(dotted.substr(start, dot - start).c_str()));
      if (dot == std::string::npos) return n;
      start = dot + 1;
    }
  }
  // The set is not released, since some callers pass one that the hierarchy owns. A caller that
  // received its own set releases it afterwards.
  std::set<node_ptr> members(Set_t s)
  {
    std::set<node_ptr> out;
    SET_FOREACH(s, it) out.insert(Set_GetMember(s, it));
    return out;
  }

  std::vector<std::string> files;
};

TEST_F(InstantiateTest, ArraysOfArraysDeclareEveryElement)
{
  ASSERT_EQ(flatten("MODULE main\nVAR a : array 1..2 of array 0..1 of boolean;\n"), 0) << err();
  SymbTable_ptr st = table();
  node_ptr a = q("a");
  EXPECT_TRUE(SymbTable_is_symbol_variable_array(st, a));
  int booleans = 0;
  for (int i = 1; i <= 2; ++i) {
    node_ptr ai = node(ARRAY, a, num(i));
    EXPECT_TRUE(SymbTable_is_symbol_variable_array(st, ai));
    for (int j = 0; j <= 1; ++j) {
      node_ptr aij = node(ARRAY, ai, num(j));
      EXPECT_TRUE(SymbTable_is_symbol_bool_var(st, aij));
      EXPECT_TRUE(Set_IsMember(FlatHierarchy_get_vars(hierarchy()), aij));
      ++booleans;
    }
  }
  EXPECT_EQ(booleans, 4);
  // Two outer indices times two inner ones give four variables. The count also shows that a and
  // its rows a[1] and a[2], though known to the symbol table as arrays, are not listed as
  // variables.
  EXPECT_EQ(Set_GiveCardinality(FlatHierarchy_get_vars(hierarchy())), 4u);
  // The outer range gives the indices 1 and 2 and the inner one 0 and 1, so 0, 1 and 2 must all be
  // declared as constants.
  for (int k = 0; k <= 2; ++k) EXPECT_TRUE(SymbTable_is_symbol_constant(st, num(k))) << k;
  EXPECT_EQ(cmp_struct_get_flatten_hrc(cmps), 1);
  EXPECT_EQ(cmp_struct_get_hrc_built(cmps), 1);
}

TEST_F(InstantiateTest, ProcessesInterleaveTheirNextAssignments)
{
  // Both processes receive x as the formal v, so next(v) in each instance becomes an assignment to
  // next(x), and the two have to be combined into one value.
  ASSERT_EQ(flatten("MODULE p(v, value)\nASSIGN next(v) := value;\n"
                    "MODULE main\nVAR x : boolean;\n  p1 : process p(x, TRUE);\n  p2 : process p(x, FALSE);\n"),
            0)
      << err();
  EXPECT_NE(err().find("Processes are still supported, but deprecated."), std::string::npos);
  SymbTable_ptr st = table();
  node_ptr selector = q("_process_selector_");
  ASSERT_TRUE(SymbTable_is_symbol_input_var(st, selector));
  std::set<node_ptr> values;
  for (node_ptr l = SymbType_get_enum_type_values(SymbTable_get_var_type(st, selector)); l != nullptr; l = cdr(l))
    values.insert(car(l));
  // The main module's process is the bare atom, while the instances appear as qualified names.
  EXPECT_EQ(values, (std::set<node_ptr>{atom("main"), q("p1"), q("p2")}));
  for (const char *running : {"running", "p1.running", "p2.running"})
    EXPECT_TRUE(SymbTable_is_symbol_define(st, q(running))) << running;

  node_ptr x = q("x");
  node_ptr value = normal(FlatHierarchy_lookup_assign(hierarchy(), node(NEXT, x)));
  // The expected value is built from the inside out: x at the core, so x keeps its value when
  // neither process runs, then the case for p1, and the case for p2 as the outermost.
  node_ptr first = node(CASE, node(COLON, q("p1.running"), T()), x);
  EXPECT_EQ(value, node(CASE, node(COLON, q("p2.running"), F()), first)) << text(value);
}

TEST_F(InstantiateTest, PropertiesEnterTheDatabaseKindByKind)
{
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean;\n"
                    "INVARSPEC x\nLTLSPEC G x\nSPEC AG x\nPSLSPEC always x;\nCOMPUTE MIN[x, x]\nSPEC EF x\n"),
            0)
      << err();
  // The model lists them as INVARSPEC, LTLSPEC, SPEC, PSLSPEC, COMPUTE, SPEC, so this order cannot
  // come from plain insertion in text order.
  const Prop_Type expected[] = {Prop_Ctl, Prop_Ctl, Prop_Compute, Prop_Ltl, Prop_Psl, Prop_Invar};
  ASSERT_EQ(PropDb_get_size(db()), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Prop_get_type(PropDb_get_prop_at_index(db(), i)), expected[i]) << i;
  // Within a kind, the order of the model.
  EXPECT_EQ(node_get_type(cdr(Prop_get_expr(PropDb_get_prop_at_index(db(), 0)))), AG);
  EXPECT_EQ(node_get_type(cdr(Prop_get_expr(PropDb_get_prop_at_index(db(), 1)))), EF);
}

TEST_F(InstantiateTest, AFailedFlatteningResetsTheCore)
{
  EXPECT_EQ(flatten("MODULE main\nVAR x : boolean;\nINVAR y\n"), 1);
  EXPECT_NE(err().find("\"y\" undefined"), std::string::npos) << err();
  EXPECT_EQ(cmp_struct_get_read_model(cmps), 0);
  EXPECT_EQ(cmp_struct_get_flatten_hrc(cmps), 0);
  EXPECT_EQ(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY), nullptr);
  EXPECT_FALSE(SymbTable_has_layer(table(), "model"));
  // A property that cannot be added drops the layer and the properties.
  EXPECT_EQ(flatten("MODULE main\nVAR x : boolean;\nSPEC AG x\nSPEC AG (x + 1)\n"), 1);
  EXPECT_EQ(PropDb_get_size(db()), 0);
  EXPECT_FALSE(SymbTable_has_layer(table(), "model"));
  EXPECT_EQ(cmp_struct_get_read_model(cmps), 0);
  cmp_struct_quit(nullptr);
}

TEST_F(InstantiateTest, ExpandingWordArraysIsAnOrdinaryError)
{
  // The last argument turns on array expansion, which is what this model cannot go through. The
  // result 1, and not 3, means the error was reported and caught inside flattening.
  EXPECT_EQ(flatten("MODULE main\nVAR m : array word[2] of word[4];\n", true, true), 1);
  EXPECT_NE(err().find("Error: unsupported feature."), std::string::npos) << err();
  EXPECT_EQ(err().find("internal error"), std::string::npos) << err();
}

TEST_F(InstantiateTest, ConstantsOfExpressions)
{
  ASSERT_EQ(flatten("MODULE main\nVAR x : 0..7;\n  y : {red, blue};\nDEFINE d := TRUE;\n"), 0) << err();
  node_ptr e = node(AND, node(EQUAL, atom("x"), num(3)), node(EQUAL, atom("y"), atom("red")));
  Set_t c = Formula_GetConstants(table(), e, nullptr);
  // The values come from the expression, not from the types of its variables: 0..7 and blue
  // contribute nothing.
  EXPECT_EQ(members(c), (std::set<node_ptr>{num(3), atom("red")}));
  Set_ReleaseSet(c);
  // The name d is no constant itself, so the lookup has to go through its definition to find TRUE.
  c = Formula_GetConstants(table(), atom("d"), nullptr);
  EXPECT_EQ(members(c), std::set<node_ptr>{T()});
  Set_ReleaseSet(c);
}

// A random model: variables v0..vn-1, each next(vi) := a disjunction of
// some others (the edges), some INVAR and TRANS constraints over pairs.
struct RandomModel {
  std::string text;
  std::vector<std::set<int>> reads;  // variables each variable's cone reaches in one step
  std::set<int> constrained;         // variables an INVAR or TRANS mentions
};

// The raw generator output is reduced with % instead of a standard distribution. The sequence of
// mt19937 is fixed by the C++ standard while those of the distributions are not, so a seed gives
// the same model on each platform.
RandomModel random_model(std::mt19937 &rng, int n)
{
  RandomModel m;
  m.reads.resize(n);
  m.text = "MODULE main\nVAR\n";
  for (int i = 0; i < n; ++i) m.text += "  v" + std::to_string(i) + " : boolean;\n";
  m.text += "ASSIGN\n";
  for (int i = 0; i < n; ++i) {
    // About a quarter of the variables get no assignment. Their reads stay empty unless a
    // constraint below adds some.
    if (rng() % 4 == 0) continue;
    // Starting from FALSE keeps the right-hand side valid when k is 0. With k = 2 and picks 3 and
    // 5 it reads FALSE | v3 | v5.
    std::string rhs = "FALSE";
    const int k = static_cast<int>(rng() % 3);
    for (int j = 0; j < k; ++j) {
      const int t = static_cast<int>(rng() % n);
      rhs += " | v" + std::to_string(t);
      // The same variable may be picked twice. The text then repeats it, and the set holds it
      // once.
      m.reads[i].insert(t);
    }
    m.text += "  next(v" + std::to_string(i) + ") := " + rhs + ";\n";
  }
  for (int c = 0; c < n / 4; ++c) {
    const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    const bool invar = rng() % 2 == 0;
    m.text += invar ? "INVAR v" + std::to_string(a) + " -> v" + std::to_string(b) + "\n"
                    : "TRANS next(v" + std::to_string(a) + ") = v" + std::to_string(b) + "\n";
    // A constraint links both of its variables, either way.
    m.reads[a].insert(b);
    m.reads[b].insert(a);
    m.constrained.insert(a);
    m.constrained.insert(b);
  }
  return m;
}

// What the variables reach over the reads.
std::set<int> reach(const RandomModel &m, std::set<int> from)
{
  std::vector<int> todo(from.begin(), from.end());
  while (!todo.empty()) {
    int v = todo.back();
    todo.pop_back();
    for (int w : m.reads[v])
      if (from.insert(w).second) todo.push_back(w);
  }
  return from;
}

TEST_F(InstantiateTest, ConesEqualTheClosureOfTheAssignmentGraph)
{
  std::mt19937 rng(77u);
  const int n = 24;
  RandomModel m = random_model(rng, n);
  ASSERT_EQ(flatten(m.text), 0) << err();
  for (int start = 0; start < n; ++start) {
    // The closure over the reads, grown by every constrained variable whose
    // own closure meets it, to the fixpoint.
    std::set<int> closure = reach(m, {start});
    // Plain reachability from start misses variables that read into the cone. If v3 is constrained
    // and reads v5, a cone holding v5 must take in v3 and all that v3 reaches. That can make
    // another constrained variable meet the cone, so the passes repeat until one adds nothing.
    for (bool grown = true; grown;) {
      grown = false;
      for (int x : m.constrained) {
        if (closure.count(x) != 0) continue;
        const std::set<int> cx = reach(m, {x});
        bool meets = false;
        for (int v : cx) meets = meets || closure.count(v) != 0;
        if (!meets) continue;
        closure.insert(cx.begin(), cx.end());
        grown = true;
      }
    }
    std::set<node_ptr> expected;
    for (int v : closure) expected.insert(q("v" + std::to_string(v)));
    // The seed stays the caller's and the cone is a new set, so both are released in each round.
    Set_t seed = Set_MakeSingleton(q("v" + std::to_string(start)));
    Set_t cone = ComputeCOI(table(), hierarchy(), seed);
    EXPECT_EQ(members(cone), expected) << start;
    Set_ReleaseSet(cone);
    Set_ReleaseSet(seed);
  }
  // One step from v0 only.
  bool converged = true;
  Set_t one = ComputeCOIFixpoint(table(), hierarchy(), q("v0"), 1, &converged);
  std::set<node_ptr> expected{q("v0")};
  // One step adds the direct reads of v0, constraint partners included, and does not yet pull in
  // constrained variables that read v0.
  for (int w : m.reads[0]) expected.insert(q("v" + std::to_string(w)));
  EXPECT_EQ(members(one), expected);
  Set_ReleaseSet(one);
  Set_t none = ComputeCOIFixpoint(table(), hierarchy(), q("v0"), 0, &converged);
  // Zero steps leave the starting variable alone and must be reported as not converged.
  EXPECT_EQ(members(none), std::set<node_ptr>{q("v0")});
  EXPECT_FALSE(converged);
  Set_ReleaseSet(none);
}

// INVAR b with next(b) := i forbids i's false values: a cone that holds i
// holds b too. Without b's constraint, b stays out.
TEST_F(InstantiateTest, ConesKeepConstrainedVariablesThatReadThem)
{
  struct Case {
    const char *constraint;
    std::set<std::string> cone_of_i;
  } cases[] = {
      {"INVAR b\n", {"i", "b"}},
      {"TRANS next(b)\n", {"i", "b"}},
      {"INIT b\n", {"i", "b"}},
      {"INVAR c\n", {"i", "c", "b"}},  // c := b, and b reads i
      {"", {"i"}},
  };
  for (const Case &k : cases) {
    // Each case declares the same names, so the core is emptied first. The nodes for the expected
    // cone are built after flatten(), which has refreshed the managers by then.
    TamrixCore_reset(env);
    // d reads just itself and is in no constraint, so it belongs to none of the expected cones. A
    // cone that took in each state variable would fail on it.
    const std::string model = std::string("MODULE main\nVAR b : boolean;\n  c : boolean;\n  d : boolean;\n") +
                              "IVAR i : boolean;\nASSIGN next(b) := i;\n  c := b;\n  next(d) := d;\n" +
                              k.constraint;
    ASSERT_EQ(flatten(model), 0) << err();
    std::set<node_ptr> expected;
    for (const std::string &v : k.cone_of_i) expected.insert(q(v));
    Set_t seed = Set_MakeSingleton(q("i"));
    Set_t cone = ComputeCOI(table(), hierarchy(), seed);
    EXPECT_EQ(members(cone), expected) << k.constraint;
    Set_ReleaseSet(cone);
    Set_ReleaseSet(seed);
  }
}

TEST_F(InstantiateTest, ConesFollowVariablesAndConstraintsAddedLater)
{
  ASSERT_EQ(flatten("MODULE main\nVAR a : boolean;\n  b : boolean;\nASSIGN next(a) := b;\n"), 0) << err();
  Set_t seed = Set_MakeSingleton(q("a"));
  // This first query comes before the additions on purpose: whatever the cone computation
  // remembers from it must not hide the variable and assignment added below.
  Set_t cone = ComputeCOI(table(), hierarchy(), seed);
  EXPECT_EQ(members(cone), (std::set<node_ptr>{q("a"), q("b")}));
  Set_ReleaseSet(cone);
  // A monitor variable declared afterwards, with a constraint of its own.
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "monitor", SYMB_LAYER_POS_BOTTOM);
  node_ptr m = q("m");
  SymbLayer_declare_state_var(layer, m, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  FlatHierarchy_add_var(hierarchy(), m);
  // The new edge leads from m to a, and the model's own next(a) := b leads on to b, so the second
  // cone joins the late assignment with the ones flattened earlier.
  FlatHierarchy_insert_assign(hierarchy(), node(NEXT, m), q("a"));
  Set_ReleaseSet(seed);
  seed = Set_MakeSingleton(m);
  cone = ComputeCOI(table(), hierarchy(), seed);
  EXPECT_EQ(members(cone), (std::set<node_ptr>{m, q("a"), q("b")}));
  Set_ReleaseSet(cone);
  Set_ReleaseSet(seed);
  SymbTable_remove_layer(table(), layer);
}

// A random hierarchy: modules m0..mk, module mi with a variable x, a
// parameter p, init(x) := p and an instance of m(i+1) given x; main gives
// the first module a constant.
TEST_F(InstantiateTest, RandomHierarchiesDeclareWhatTheGeneratorPredicts)
{
  std::mt19937 rng(5u);
  for (int round = 0; round < 6; ++round) {
    // depth is 1 to 5 and width 1 to 3, and level i has width^i instances. The largest model has 1
    // + 3 + 9 + 27 + 81 = 121 of them, with three variables each.
    const int depth = 1 + static_cast<int>(rng() % 5);
    const int width = 1 + static_cast<int>(rng() % 3);
    std::string model;
    for (int i = 0; i < depth; ++i) {
      model += "MODULE m" + std::to_string(i) + "(p)\nVAR x : boolean;\n  arr : array 0..1 of boolean;\n";
      // The deepest module gets no instances, since there is no further module for them to name.
      if (i + 1 < depth)
        for (int w = 0; w < width; ++w) model += "  c" + std::to_string(w) + " : m" + std::to_string(i + 1) + "(!x);\n";
      model += "ASSIGN init(x) := p;\n";
    }
    model += "MODULE main\nVAR top : m0(TRUE);\n";
    if (round > 0) {
      // A new model: start from a clean core.
      TamrixCore_reset(env);
      refresh();
    }
    ASSERT_EQ(flatten(model), 0) << err();
    // Every instance path with its expected initial value.
    std::set<node_ptr> expected_vars;
    std::map<node_ptr, node_ptr> expected_init;
    // Each entry pairs an instance path with the actual value of its parameter p. It starts with
    // TRUE because main passes that to top.
    std::vector<std::pair<std::string, node_ptr>> level{{"top", T()}};
    for (int i = 0; i < depth; ++i) {
      std::vector<std::pair<std::string, node_ptr>> next_level;
      for (auto &inst : level) {
        node_ptr x = q(inst.first + ".x");
        expected_vars.insert(x);
        // The array contributes its two elements and not the array symbol.
        for (int k = 0; k <= 1; ++k) expected_vars.insert(node(ARRAY, q(inst.first + ".arr"), num(k)));
        expected_init[x] = inst.second;
        if (i + 1 < depth)
          for (int w = 0; w < width; ++w) next_level.emplace_back(inst.first + ".c" + std::to_string(w), node(NOT, x));
      }
      level = next_level;
    }
    // Comparing whole sets catches variables that should not exist as well as missing ones.
    EXPECT_EQ(members(FlatHierarchy_get_vars(hierarchy())), expected_vars) << round;
    for (auto &e : expected_init)
      EXPECT_EQ(normal(FlatHierarchy_lookup_assign(hierarchy(), node(SMALLINIT, e.first))), e.second)
          << round << " " << text(e.first);
  }
}

}  // namespace
}  // namespace qorvy_test
