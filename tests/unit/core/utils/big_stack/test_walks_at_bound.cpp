// Every walk over expressions at the nesting bound: expressions nested as
// deep as the reader accepts are read, normalised, type checked,
// simplified, inlined, put in negation normal form, classified, anonymised
// and printed on a big-stack thread, whose touched stack must stay within
// the budget per level that the bound was chosen for; one level more is
// refused by the reader.
//
// With QORVY_WALK_PROFILE=all (or the name of a shape) in the environment,
// every shape of the table (or that one) is run, each walk on a fresh
// stack, and the stack it took per level is printed (the figures behind
// the bound).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../compile/type_checking/tc_fixture.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/anonymizers/NodeAnonymizerAtom.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/big_stack.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/LogicRecognizer.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"
#include "support/stack_probe.h"

namespace qorvy_test {
namespace {

const int kBound = UTILS_MAX_EXPR_DEPTH;

std::string repeat(const std::string &piece, int n)
{
  std::string s;
  s.reserve(piece.size() * (size_t)n);
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// An expression of the given depth (nodes on the longest path), as text.
struct Shape {
  const char *name;
  const char *prefix;  // the command form it is read with
  bool temporal;       // a CTL or LTL formula
  std::function<std::string(int)> text;
};

const Shape kShapes[] = {
    {"and-chain", "SIMPWFF ", false,
     [](int d) { return "x" + repeat(" & x", d - 1); }},
    {"not-chain", "SIMPWFF ", false, [](int d) { return repeat("!", d - 1) + "x"; }},
    {"implies-right", "SIMPWFF ", false, [](int d) { return repeat("x -> ", d - 1) + "x"; }},
    {"sum-nested", "SIMPWFF ", false,
     [](int d) { return repeat("n + (", d - 2) + "n" + repeat(")", d - 2) + " = 0"; }},
    // Each arm adds a level; the condition of the last arm is two deeper.
    {"case-arms", "SIMPWFF ", false,
     [](int d) { return "case " + repeat("x : TRUE; ", d - 2) + "esac"; }},
    {"ite-chain", "SIMPWFF ", false,
     [](int d) { return "(" + repeat("x ? n : ", d - 3) + "0) = n"; }},
    {"ex-chain", "CTLWFF ", true, [](int d) { return repeat("EX ", d - 1) + "x"; }},
    {"x-chain", "LTLWFF ", true, [](int d) { return repeat("X ", d - 1) + "x"; }},
    {"until-chain", "LTLWFF ", true, [](int d) { return "x" + repeat(" U x", d - 1); }},
    // PSL properties (read by the PSL reader; prefix null).
    {"psl-next-chain", nullptr, true, [](int d) { return repeat("next ", d - 1) + "x"; }},
    {"psl-and-chain", nullptr, true, [](int d) { return "x" + repeat(" & x", d - 1); }},
    // A sequence of items: each ";" and each item's block add a level.
    {"psl-sequence", nullptr, true,
     [](int d) { return "always {x" + repeat("; x", (d - 3) / 2) + "}"; }},
};

const Shape &shape_named(const char *name)
{
  for (const Shape &s : kShapes)
    if (std::string(s.name) == name) return s;
  std::abort();
}

class WalksAtBound : public TcEnv {
 protected:
  void SetUp() override
  {
    TcEnv::SetUp();
    unset_batch(opts());
    boolean("x");
    integer("n");
  }

 public:
  // The expression of a text read as a command, or null when refused.
  // Must run on a big stack (the reader is iterative, but the error and
  // name paths need not be).
  node_ptr read(const Shape &shape, const std::string &text)
  {
    node_ptr tree = nullptr;
    int rc = 1;
    if (shape.prefix == nullptr) {
      const char *words[1] = {text.c_str()};
      ErrorMgr_protect(fw.errmgr(), [&] { rc = Parser_read_psl_from_string(env, 1, words, &tree); });
      return rc == 0 ? tree : nullptr;
    }
    const char *argv[2] = {nullptr, text.c_str()};
    ErrorMgr_protect(fw.errmgr(), [&] {
      rc = Parser_ReadCmdFromString(env, 2, argv, shape.prefix, ";\n", &tree);
    });
    if (rc != 0 || tree == nullptr) return nullptr;
    return cdr(car(tree));  // the wrapper's CONTEXT(context, expression)
  }

  // The expression with its identifiers as the flattener writes them
  // (ATOM x becomes DOT(nil, x)), rebuilt without recursion.
  node_ptr flat_names(node_ptr root)
  {
    std::unordered_map<node_ptr, node_ptr> done;
    std::vector<std::pair<node_ptr, bool>> todo{{root, false}};
    while (!todo.empty()) {
      auto [n, children_done] = todo.back();
      todo.pop_back();
      if (n == nullptr || done.count(n) != 0) continue;
      const int t = node_get_type(n);
      if (t == ATOM) {
        done[n] = NodeMgr_find_node(nodes, DOT, nullptr, n);
        continue;
      }
      if (t == NUMBER || t == TRUE || t == FALSE || t == FAILURE) {
        done[n] = n;
        continue;
      }
      if (!children_done) {
        todo.push_back({n, true});
        todo.push_back({car(n), false});
        todo.push_back({cdr(n), false});
        continue;
      }
      node_ptr l = car(n) != nullptr ? done.at(car(n)) : nullptr;
      node_ptr r = cdr(n) != nullptr ? done.at(cdr(n)) : nullptr;
      done[n] = NodeMgr_find_node(nodes, t, l, r);
    }
    return done.at(root);
  }

  struct Walk {
    const char *name;
    std::function<void()> run;
  };

  // The walks of the system over a read expression, each leaving what the
  // next one needs.
  std::vector<Walk> walks(const Shape &shape, node_ptr read_tree)
  {
    if (shape.prefix == nullptr) return psl_walks(read_tree);
    auto *state = new WalkState;
    states_.emplace_back(state);
    state->read = read_tree;
    MasterNormalizer_ptr norm =
        (MasterNormalizer_ptr)TamrixEnv_get_value(env, ENV_NODE_NORMALIZER);
    MasterPrinter_ptr wff = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
    MasterPrinter_ptr iwff = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_IWFF_PRINTER);
    MasterPrinter_ptr sexp = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_SEXP_PRINTER);
    MasterLogicRecognizer_ptr lr =
        (MasterLogicRecognizer_ptr)TamrixEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER);
    std::vector<Walk> w = {
        {"normalise",
         [=, this] { state->e = flat_names(MasterNormalizer_normalize_node(norm, state->read)); }},
        {"flatten", [=, this] {
           EXPECT_NE(Compile_FlattenSexp(table(), state->read, nullptr), nullptr);
         }},
        {"dependencies", [=, this] {
           Set_t deps = Formula_GetDependencies(table(), state->e, nullptr);
           EXPECT_FALSE(Set_IsEmpty(deps));
           Set_ReleaseSet(deps);
         }},
        {"print", [=, this] { expect_text(sprint_node(wff, state->e)); }},
        {"print indented", [=, this] { expect_text(sprint_node(iwff, state->e)); }},
        {"print sexp", [=, this] { expect_text(sprint_node(sexp, state->e)); }},
        {"type check",
         [=, this] { EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc(), state->e, nullptr)); }},
        {"simplify", [=, this] { EXPECT_NE(ExprMgr_simplify(exprs, table(), state->e), nullptr); }},
        {"logic kind", [=, this] { MasterLogicRecognizer_recognize(lr, state->e, nullptr); }},
        {"inline", [=, this] {
           SexpInliner_ptr in = SexpInliner_create(table(), 0);
           bool changed = false;
           InlineRes_destroy(SexpInliner_inline(in, state->e, &changed));
           SexpInliner_destroy(in);
         }},
        {"anonymise", [=, this] {
           NodeAnonymizerAtom_ptr an = NodeAnonymizerAtom_create(env, "v", 16);
           EXPECT_NE(NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(an), state->e), nullptr);
           NodeAnonymizerAtom_destroy(an);
         }},
    };
    // Negation normal form is for propositional and LTL formulas, and the
    // temporal depth is taken of it.
    if (std::string(shape.prefix) != "CTLWFF ") {
      w.push_back({"nnf", [=, this] { state->nnf = Wff2Nnf(env, state->e); }});
      if (shape.temporal) {
        w.push_back({"temporal depth", [=, this] { EXPECT_GT(Wff_get_depth(env, state->nnf), 0); }});
      }
    }
    return w;
  }

  // A PSL property: printed, classified and converted to the core logics
  // (whose result is then printed and type checked).
  std::vector<Walk> psl_walks(node_ptr property)
  {
    auto *state = new WalkState;
    states_.emplace_back(state);
    state->read = property;
    MasterPrinter_ptr wff = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
    return {
        {"print psl", [=, this] { expect_text(sprint_node(wff, state->read)); }},
        {"psl to core", [=, this] {
           state->e = flat_names(PslNode_convert_psl_to_core(env, state->read));
         }},
        {"print core", [=, this] { expect_text(sprint_node(wff, state->e)); }},
        {"type check core",
         [=, this] { EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc(), state->e, nullptr)); }},
    };
  }

  void expect_text(char *text)
  {
    EXPECT_NE(text, nullptr);
    free(text);
  }

  // Reads the shape at the bound and runs the walks (all of them, or those
  // a model meets first: normalising, type checking and printing) on one
  // big stack; the stack they took must fit the budget per level. One level
  // more is refused.
  void check_shape(const Shape &shape, bool every_walk)
  {
    SCOPED_TRACE(shape.name);
    const std::string at_bound = shape.text(kBound);
    const std::string beyond = shape.text(kBound + 1);
    size_t touched = 0;
    Utils_run_on_big_stack([&] {
      node_ptr e = read(shape, at_bound);
      ASSERT_NE(e, nullptr) << err().substr(0, 300);
      for (const Walk &w : walks(shape, e)) {
        const std::string name = w.name;
        if (!every_walk && name != "normalise" && name != "flatten" && name != "type check" &&
            name != "print")
          continue;
        SCOPED_TRACE(w.name);
        EXPECT_TRUE(ErrorMgr_protect(fw.errmgr(), w.run)) << err().substr(0, 300);
      }
      touched = stack_bytes_touched();
      EXPECT_EQ(read(shape, beyond), nullptr);
    });
    EXPECT_LT(touched, (size_t)kBound * UTILS_STACK_BYTES_PER_LEVEL);
    EXPECT_NE(err().find("expression nested deeper than " + std::to_string(kBound) + " levels"),
              std::string::npos);
  }

 private:
  struct WalkState {
    node_ptr read = nullptr;
    node_ptr e = nullptr;
    node_ptr nnf = nullptr;
  };
  std::vector<std::unique_ptr<WalkState>> states_;
};

// The two shapes of binary and unary nesting the model language has most;
// the profile below runs every walk on every shape.
TEST_F(WalksAtBound, ConjunctionsNestedToTheBound) { check_shape(shape_named("and-chain"), false); }
TEST_F(WalksAtBound, NegationsNestedToTheBound) { check_shape(shape_named("not-chain"), true); }

TEST_F(WalksAtBound, ProfileOfEveryShapeAndWalk)
{
  const char *only = std::getenv("QORVY_WALK_PROFILE");
  if (only == nullptr) GTEST_SKIP() << "set QORVY_WALK_PROFILE (to all or to a shape)";
  for (const Shape &shape : kShapes) {
    if (std::string(only) != "all" && std::string(only) != shape.name) continue;
    SCOPED_TRACE(shape.name);
    node_ptr e = nullptr;
    Utils_run_on_big_stack([&] { e = read(shape, shape.text(kBound)); });
    ASSERT_NE(e, nullptr) << err().substr(0, 300);
    for (const Walk &w : walks(shape, e)) {
      size_t touched = 0;
      const auto start = std::chrono::steady_clock::now();
      Utils_run_on_big_stack([&] {
        EXPECT_TRUE(ErrorMgr_protect(fw.errmgr(), w.run)) << w.name << ": " << err().substr(0, 300);
        touched = stack_bytes_touched();
      });
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("%-14s %-16s %7.0f bytes/level %8.0f ms\n", shape.name, w.name,
                  (double)touched / kBound, ms);
      EXPECT_LT(touched, (size_t)kBound * UTILS_STACK_BYTES_PER_LEVEL);
    }
  }
}

}  // namespace
}  // namespace qorvy_test
