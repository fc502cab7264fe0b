// Random expressions over small enumeration, range, word and Boolean
// variables, declared directly or flattened from a model with module
// instances and defines: the number of valid states of each expression's
// BDD equals the number of value combinations that the expression
// manager's constant folding (an evaluator independent of this one)
// reduces to TRUE, and printing a set lists exactly its states.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "bdd_env.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInstantiate.h"
#include "core/parser/parser.h"
#include "core/wff/ExprMgr_simplify.h"

namespace qorvy_test {
namespace {

// Checks the BDD evaluator against constant folding on random Boolean expressions over nine small
// variables. run() draws an expression, takes its form for folding from foldable(), and finds with
// occurring() the variables in it. count_true() then folds that form under every combination of
// their values. The same expression goes unfolded to the encoding, whose state count must match
// once the variables left out are multiplied in. A derived fixture's SetUp must commit a layer,
// fill vars and set the nodes e1 to b1 before run() is called.
class BddEncCrossCheck : public BddEncEnv {
 protected:
  struct Var {
    node_ptr name;
    std::vector<node_ptr> values;
  };

  // Every state variable of the layer with its values, in declaration
  // order.
  void collect_vars(const char *layer_name)
  {
    SymbLayer_ptr l = SymbTable_get_layer(st, layer_name);
    SymbLayerIterator iter;
    for (SymbLayer_gen_iter(l, &iter, STT_STATE_VAR); !SymbLayer_iter_is_end(l, &iter); SymbLayer_iter_next(l, &iter)) {
      node_ptr v = SymbLayer_iter_get_symbol(l, &iter);
      SymbType_ptr type = SymbTable_get_var_type(st, v);
      std::vector<node_ptr> values;
      if (SymbType_is_boolean(type)) {
        values = {F(), T()};
      } else if (SymbType_is_word(type)) {
        const int width = SymbType_get_word_width(type);
        // A width of 2 gives the patterns 0 to 3, for signed words as well, where patterns 2 and 3
        // are the values -2 and -1.
        for (int k = 0; k < (1 << width); ++k)
          values.push_back(word(static_cast<uint64_t>(k), width, SymbType_is_signed_word(type)));
      } else {
        for (node_ptr x = SymbType_get_enum_type_values(type); x != nullptr; x = cdr(x)) values.push_back(car(x));
      }
      vars.push_back(Var{v, values});
    }
  }

  // Returns the very node that the symbol table holds for the printed name, because occurring()
  // and fold() recognise a variable by node identity. An unknown name records a failure and gives
  // null without stopping the caller.
  node_ptr role(const std::string &name)
  {
    for (const Var &v : vars)
      if (show(v.name) == name) return v.name;
    ADD_FAILURE() << "no variable " << name;
    return nullptr;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // Each case yields a Boolean, so the result can stand under any connective of bool_expr().
  // Without define atoms case 15 falls back to b1, which then has two chances in 17.
  node_ptr atom_expr()
  {
    node_ptr pqr[] = {atom("p"), atom("q"), atom("r")};
    switch (pick(17)) {
      case 0: return node(EQUAL, e1, e2);
      case 1: return node(EQUAL, e1, pqr[pick(3)]);
      case 2: return node(NOTEQUAL, e2, pqr[pick(3)]);
      case 3: return node(LT, n1, n2);
      case 4: return node(LE, node(PLUS, n1, n2), num(pick(7)));
      case 5: return node(EQUAL, node(MINUS, n1, n2), num(pick(5) - 2));
      case 6: return node(GT, node(TIMES, n1, n2), num(pick(8)));
      // The divisor is the literal 3, so no value combination can divide by zero.
      case 7: return node(EQUAL, node(MOD, n1, num(3)), n2);
      case 8: return node(LT, w1, w2);
      case 9: return node(EQUAL, node(PLUS, w1, w2), word(static_cast<uint64_t>(pick(4)), 2));
      case 10: return node(LE, node(MINUS, w1, w2), word(static_cast<uint64_t>(pick(4)), 2));
      case 11: return node(LT, s1, s2);
      case 12: return node(GE, s1, word(static_cast<uint64_t>(pick(4)), 2, true));
      case 13: return node(EQUAL, node(UMINUS, s1), s2);
      // The last operand is the else value itself: the term is n1 where b1 holds and n2 elsewhere.
      case 14: return node(EQUAL, node(CASE, node(COLON, b1, n1), n2), num(pick(4)));
      case 15:
        if (!define_atoms.empty()) return define_atoms[static_cast<size_t>(pick(static_cast<int>(define_atoms.size())))];
        return b1;
      default: return b1;
    }
  }

  // Depth bounds the tree: a call with depth 3 has at most eight atoms. One draw in three ends a
  // branch early, which mixes shallow and deep operands.
  node_ptr bool_expr(int depth)
  {
    if (depth == 0 || pick(3) == 0) return atom_expr();
    switch (pick(6)) {
      case 0: return node(NOT, bool_expr(depth - 1));
      case 1: return node(AND, bool_expr(depth - 1), bool_expr(depth - 1));
      case 2: return node(OR, bool_expr(depth - 1), bool_expr(depth - 1));
      case 3: return node(IMPLIES, bool_expr(depth - 1), bool_expr(depth - 1));
      case 4: return node(IFF, bool_expr(depth - 1), bool_expr(depth - 1));
      default: return node(XOR, bool_expr(depth - 1), bool_expr(depth - 1));
    }
  }

  void occurring(node_ptr e, std::set<size_t> &found)
  {
    if (e == nullptr) return;
    // This test comes before the look at the node type, since a flat name such as c1.e is itself a
    // DOT node and must be taken whole, not split into its parts.
    for (size_t k = 0; k < vars.size(); ++k) {
      if (vars[k].name == e) {
        found.insert(k);
        return;
      }
    }
    switch (node_get_type(e)) {
      case NUMBER:
      case ATOM:
      case TRUE:
      case FALSE:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case FAILURE: return;
      default:
        occurring(car(e), found);
        occurring(cdr(e), found);
    }
  }

  // The expression with the values put in and every operator rebuilt by
  // its simplifying constructor.
  node_ptr fold(node_ptr e, const std::map<node_ptr, node_ptr> &at)
  {
    if (e == nullptr) return nullptr;
    // Variables are replaced before the type is examined, for names that are atoms and for dotted
    // ones alike.
    auto it = at.find(e);
    if (it != at.end()) return it->second;
    switch (node_get_type(e)) {
      case NUMBER:
      case ATOM:
      case TRUE:
      case FALSE:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case FAILURE: return e;
      case CASE:
        // The COLON pair is built as a plain node because it is only the first operand of CASE,
        // not an operator to simplify. With b1 TRUE, n1 = 2 and n2 = 0 this resolves CASE over
        // (TRUE : 2) and 0, which gives 2.
        return ExprMgr_resolve(exprs, st, CASE, node(COLON, fold(car(car(e)), at), fold(cdr(car(e)), at)),
                               fold(cdr(e), at));
      default: return ExprMgr_resolve(exprs, st, node_get_type(e), fold(car(e), at), fold(cdr(e), at));
    }
  }

  // Value combinations of the variables (by position) folding to TRUE.
  double count_true(node_ptr e, const std::vector<size_t> &which)
  {
    double n = 0;
    std::vector<size_t> digit(which.size(), 0);
    for (;;) {
      std::map<node_ptr, node_ptr> at;
      for (size_t k = 0; k < which.size(); ++k) at[vars[which[k]].name] = vars[which[k]].values[digit[k]];
      node_ptr r = fold(e, at);
      EXPECT_TRUE(r == T() || r == F()) << show(e) << " folds to " << show(r);
      if (r == T()) n += 1;
      // The digits count like an odometer with one radix per variable. For sizes 3 and 2, digits
      // (2, 0) become (0, 1), and (2, 1) carries past the end, which finishes the loop. With no
      // variables the one empty combination is folded, then k equals the size 0 and the count is 0
      // or 1.
      size_t k = 0;
      while (k < which.size() && ++digit[k] == vars[which[k]].values.size()) digit[k++] = 0;
      if (k == which.size()) return n;
    }
  }

  // Flat names of the expression (defines expanded), as folding needs.
  virtual node_ptr foldable(node_ptr e) { return e; }

  void run(int rounds)
  {
    int printed_sets = 0;
    for (int round = 0; round < rounds; ++round) {
      node_ptr e = nullptr, flat = nullptr;
      std::vector<size_t> which;
      double combinations = 1;
      // Draws again until folding is affordable: all nine variables together have 69120
      // combinations in the declared layer, far over the limit of 1500.
      do {
        e = bool_expr(3);
        flat = foldable(e);
        std::set<size_t> found;
        occurring(flat, found);
        which.assign(found.begin(), found.end());
        combinations = 1;
        for (size_t k : which) combinations *= static_cast<double>(vars[k].values.size());
      } while (combinations > 1500);
      const double expected = count_true(flat, which);
      // The expression leaves the other variables free, so each satisfying combination stands for
      // this many states. For n1 < n2 in the declared layer 3 of 15 pairs hold and the others have
      // 4608 combinations, so 13824 states are expected.
      double others = 1;
      std::vector<node_ptr> fix;  // the other variables at their first value
      for (size_t k = 0; k < vars.size(); ++k) {
        if (std::find(which.begin(), which.end(), k) != which.end()) continue;
        others *= static_cast<double>(vars[k].values.size());
        fix.push_back(node(EQUAL, vars[k].name, vars[k].values[0]));
      }

      bdd_ptr f = BddEnc_expr_to_bdd(enc, e, nullptr);
      // Enumerations of three or five values do not fill the bit patterns of their encoding. The
      // mask restricts the set to valid states, so that the count is one of values and not of bit
      // patterns.
      bdd_ptr valid = BddEnc_apply_state_frozen_vars_mask_bdd(enc, f);
      ASSERT_EQ(BddEnc_count_states_of_bdd(enc, valid), expected * others) << show(e);

      if (expected <= 150 && printed_sets < 20) {
        ++printed_sets;
        // Works on its own reference, as the accumulation below replaces narrowed while valid is
        // still freed separately. Fixing the free variables leaves exactly one state per
        // satisfying combination.
        bdd_ptr narrowed = bdd_dup(valid);
        for (node_ptr eq : fix) {
          bdd_ptr b = BddEnc_expr_to_bdd(enc, eq, nullptr);
          bdd_and_accumulate(dd, &narrowed, b);
          bdd_free(dd, b);
        }
        struct Printed {
          std::vector<std::map<node_ptr, node_ptr>> states;
          size_t width = 0;
        } printed;
        printed.width = vars.size();
        // The lambda captures nothing so that it can be passed as a plain callback, and its state
        // travels through arg. It is called for one symbol at a time: a state is complete once it
        // holds a value for each variable, and the next call opens a new one.
        auto record = [](BddEnc_ptr, OStream_ptr, node_ptr symbol, node_ptr value, void *arg) {
          Printed *p = static_cast<Printed *>(arg);
          if (p->states.empty() || p->states.back().size() == p->width) p->states.emplace_back();
          p->states.back()[symbol] = value;
        };
        OStream_ptr out = OStream_create(std::tmpfile());
        BddEnc_print_set_of_states(enc, narrowed, false, false, record, out, &printed);
        OStream_destroy(out);
        EXPECT_EQ(static_cast<double>(printed.states.size()), expected) << show(e);
        // The count alone would accept one state printed twice and another missed. Being distinct,
        // as many as expected and each folding to TRUE, the printed states are exactly the set.
        std::set<std::map<node_ptr, node_ptr>> distinct(printed.states.begin(), printed.states.end());
        EXPECT_EQ(distinct.size(), printed.states.size()) << show(e);
        for (const auto &state : printed.states) {
          EXPECT_EQ(state.size(), vars.size());
          EXPECT_EQ(fold(flat, state), T()) << show(e);
        }
        bdd_free(dd, narrowed);
      }
      bdd_free(dd, valid);
      bdd_free(dd, f);
    }
    // Guards against a run in which hardly any set was small enough to be printed and compared.
    EXPECT_GT(printed_sets, 5);
  }

  // The fixed seed makes each test start from the same random sequence, so that a failure can be
  // repeated.
  std::mt19937 rng{20240611};
  std::vector<Var> vars;
  std::vector<node_ptr> define_atoms;
  node_ptr e1, e2, n1, n2, w1, w2, s1, s2, b1;
};

// The variables declared in a layer directly.
class BddEncCrossCheckDeclared : public BddEncCrossCheck {
 protected:
  void SetUp() override
  {
    BddEncEnv::SetUp();
    SymbLayer_ptr m = layer("m");
    node_ptr pqr = list({atom("p"), atom("q"), atom("r")});
    auto range = [&](int n) {
      node_ptr l = nullptr;
      // Conses from the back, so range(3) gives the list 0, 1, 2.
      for (int k = n; k-- > 0;) l = node(CONS, num(k), l);
      return enum_type(l);
    };
    SymbLayer_declare_state_var(m, var("e1"), enum_type(pqr));
    SymbLayer_declare_state_var(m, var("e2"), enum_type(pqr));
    SymbLayer_declare_state_var(m, var("n1"), range(5));
    SymbLayer_declare_state_var(m, var("n2"), range(3));
    SymbLayer_declare_state_var(m, var("w1"), word_type(2));
    SymbLayer_declare_state_var(m, var("w2"), word_type(2));
    SymbLayer_declare_state_var(m, var("s1"), word_type(2, true));
    SymbLayer_declare_state_var(m, var("s2"), word_type(2, true));
    SymbLayer_declare_state_var(m, var("b1"), bool_type());
    commit("m");
    collect_vars("m");
    e1 = role("e1"), e2 = role("e2"), n1 = role("n1"), n2 = role("n2");
    w1 = role("w1"), w2 = role("w2"), s1 = role("s1"), s2 = role("s2"), b1 = role("b1");
  }
};

// The variables and defines of a flattened model with two instances of a
// module.
class BddEncCrossCheckFlattened : public BddEncCrossCheck {
 protected:
  void SetUp() override
  {
    BddEncEnv::SetUp();
    const std::string text =
        "MODULE cell(limit)\n"
        "VAR\n"
        "  e : {p, q, r};\n"
        "  n : 0..4;\n"
        "DEFINE\n"
        "  big := n > limit;\n"
        "  tag := case e = p : 0; e = q : 1; TRUE : 2; esac;\n"
        "MODULE main\n"
        "VAR\n"
        "  c1 : cell(1);\n"
        "  c2 : cell(3);\n"
        "  w1 : unsigned word[2];\n"
        "  w2 : unsigned word[2];\n"
        "  s1 : signed word[2];\n"
        "  s2 : signed word[2];\n"
        "  b1 : boolean;\n"
        "DEFINE\n"
        "  sum := c1.n + c2.n;\n"
        "  both := c1.big & !c2.big;\n"
        "ASSIGN\n"
        "  next(b1) := !b1;\n";
    char path[] = "/tmp/qorvy_crosscheck_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    // mkstemp has written the real file name into path, which is why path is a mutable array. The
    // file is removed before the result is asserted, so a parse error leaves nothing behind.
    const bool read = ErrorMgr_protect(errmgr(), [&] { Parser_read_model(env, path); });
    std::remove(path);
    ASSERT_TRUE(read) << err();
    int flattened = 1;
    // Flattening can fail in two ways, by an error that the protection catches or by a nonzero
    // status. The status starts at 1 so that it must be set to pass.
    ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { flattened = CompileFlatten_flatten_smv(env, true, false); })) << err();
    ASSERT_EQ(flattened, 0) << err();
    commit("model");
    collect_vars("model");
    e1 = role("c1.e"), e2 = role("c2.e"), n1 = role("c1.n"), n2 = role("c2.n");
    w1 = role("w1"), w2 = role("w2"), s1 = role("s1"), s2 = role("s2"), b1 = role("b1");
    node_ptr c1 = node(DOT, nullptr, atom("c1"));
    // Unexpanded define names, alone and inside comparisons, so that the encoding has to resolve
    // them itself.
    define_atoms = {node(DOT, c1, atom("big")),
                    var("both"),
                    node(EQUAL, var("sum"), num(4)),
                    node(LT, node(DOT, c1, atom("tag")), n2)};
  }

  // Expands from the null context, so occurring() sees the variables beneath a define and fold()
  // meets no define name.
  node_ptr foldable(node_ptr e) override { return Compile_FlattenSexpExpandDefine(st, e, nullptr); }
};

TEST_F(BddEncCrossCheckDeclared, CountsAndPrintedStatesAgreeWithConstantFolding) { run(150); }

TEST_F(BddEncCrossCheckFlattened, CountsAndPrintedStatesAgreeWithConstantFolding)
{
  ASSERT_EQ(vars.size(), 9u);
  run(150);
}

}  // namespace
}  // namespace qorvy_test
