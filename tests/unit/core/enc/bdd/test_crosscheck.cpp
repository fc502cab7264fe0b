// Random expressions over small enumeration, range, word and Boolean
// variables: the number of valid states of each expression's BDD equals
// the number of value combinations that the expression manager's constant
// folding (an evaluator independent of this one) reduces to TRUE, and
// printing a set lists exactly its states.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bdd_env.h"
#include "core/wff/ExprMgr_simplify.h"

namespace qorvy_test {
namespace {

class BddEncCrossCheck : public BddEncEnv {
 protected:
  struct Var {
    node_ptr name;
    std::vector<node_ptr> values;
  };

  void SetUp() override
  {
    BddEncEnv::SetUp();
    SymbLayer_ptr m = layer("m");
    std::vector<node_ptr> pqr = {atom("p"), atom("q"), atom("r")};
    auto numbers = [&](int n) {
      std::vector<node_ptr> v;
      for (int k = 0; k < n; ++k) v.push_back(num(k));
      return v;
    };
    auto words = [&](bool is_signed) {
      std::vector<node_ptr> v;
      for (int k = 0; k < 4; ++k) v.push_back(word(static_cast<uint64_t>(k), 2, is_signed));
      return v;
    };
    auto declare = [&](const char *name, SymbType_ptr type, std::vector<node_ptr> values) {
      node_ptr n = var(name);
      SymbLayer_declare_state_var(m, n, type);
      vars.push_back(Var{n, values});
      return n;
    };
    auto enum_of = [&](const std::vector<node_ptr> &values) {
      node_ptr l = nullptr;
      for (size_t k = values.size(); k-- > 0;) l = node(CONS, values[k], l);
      return enum_type(l);
    };
    e1 = declare("e1", enum_of(pqr), pqr);
    e2 = declare("e2", enum_of(pqr), pqr);
    n1 = declare("n1", enum_of(numbers(5)), numbers(5));
    n2 = declare("n2", enum_of(numbers(3)), numbers(3));
    w1 = declare("w1", word_type(2), words(false));
    w2 = declare("w2", word_type(2), words(false));
    s1 = declare("s1", word_type(2, true), words(true));
    s2 = declare("s2", word_type(2, true), words(true));
    b1 = declare("b1", bool_type(), {F(), T()});
    commit("m");
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  node_ptr atom_expr()
  {
    node_ptr pqr[] = {atom("p"), atom("q"), atom("r")};
    switch (pick(16)) {
      case 0: return node(EQUAL, e1, e2);
      case 1: return node(EQUAL, e1, pqr[pick(3)]);
      case 2: return node(NOTEQUAL, e2, pqr[pick(3)]);
      case 3: return node(LT, n1, n2);
      case 4: return node(LE, node(PLUS, n1, n2), num(pick(7)));
      case 5: return node(EQUAL, node(MINUS, n1, n2), num(pick(5) - 2));
      case 6: return node(GT, node(TIMES, n1, n2), num(pick(8)));
      case 7: return node(EQUAL, node(MOD, n1, num(3)), n2);
      case 8: return node(LT, w1, w2);
      case 9: return node(EQUAL, node(PLUS, w1, w2), word(static_cast<uint64_t>(pick(4)), 2));
      case 10: return node(LE, node(MINUS, w1, w2), word(static_cast<uint64_t>(pick(4)), 2));
      case 11: return node(LT, s1, s2);
      case 12: return node(GE, s1, word(static_cast<uint64_t>(pick(4)), 2, true));
      case 13: return node(EQUAL, node(UMINUS, s1), s2);
      case 14: return node(EQUAL, node(CASE, node(COLON, b1, n1), n2), num(pick(4)));
      default: return b1;
    }
  }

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
      case NUMBER_SIGNED_WORD: return;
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
    auto it = at.find(e);
    if (it != at.end()) return it->second;
    switch (node_get_type(e)) {
      case NUMBER:
      case ATOM:
      case TRUE:
      case FALSE:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: return e;
      case CASE:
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
      size_t k = 0;
      while (k < which.size() && ++digit[k] == vars[which[k]].values.size()) digit[k++] = 0;
      if (k == which.size()) return n;
    }
  }

  std::mt19937 rng{20240611};
  std::vector<Var> vars;
  node_ptr e1, e2, n1, n2, w1, w2, s1, s2, b1;
};

TEST_F(BddEncCrossCheck, CountsAndPrintedStatesAgreeWithConstantFolding)
{
  int printed_sets = 0;
  for (int round = 0; round < 150; ++round) {
    node_ptr e = nullptr;
    std::vector<size_t> which;
    double combinations = 1;
    do {
      e = bool_expr(3);
      std::set<size_t> found;
      occurring(e, found);
      which.assign(found.begin(), found.end());
      combinations = 1;
      for (size_t k : which) combinations *= static_cast<double>(vars[k].values.size());
    } while (combinations > 1500);
    const double expected = count_true(e, which);
    double others = 1;
    std::vector<node_ptr> fix;  // the other variables at their first value
    for (size_t k = 0; k < vars.size(); ++k) {
      if (std::find(which.begin(), which.end(), k) != which.end()) continue;
      others *= static_cast<double>(vars[k].values.size());
      fix.push_back(node(EQUAL, vars[k].name, vars[k].values[0]));
    }

    bdd_ptr f = BddEnc_expr_to_bdd(enc, e, nullptr);
    bdd_ptr valid = BddEnc_apply_state_frozen_vars_mask_bdd(enc, f);
    ASSERT_EQ(BddEnc_count_states_of_bdd(enc, valid), expected * others) << show(e);

    if (expected <= 150 && printed_sets < 20) {
      ++printed_sets;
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
      auto record = [](BddEnc_ptr, OStream_ptr, node_ptr symbol, node_ptr value, void *arg) {
        Printed *p = static_cast<Printed *>(arg);
        if (p->states.empty() || p->states.back().size() == p->width) p->states.emplace_back();
        p->states.back()[symbol] = value;
      };
      OStream_ptr out = OStream_create(std::tmpfile());
      BddEnc_print_set_of_states(enc, narrowed, false, false, record, out, &printed);
      OStream_destroy(out);
      EXPECT_EQ(static_cast<double>(printed.states.size()), expected) << show(e);
      std::set<std::map<node_ptr, node_ptr>> distinct(printed.states.begin(), printed.states.end());
      EXPECT_EQ(distinct.size(), printed.states.size()) << show(e);
      for (const auto &state : printed.states) {
        EXPECT_EQ(state.size(), vars.size());
        EXPECT_EQ(fold(e, state), T()) << show(e);
      }
      bdd_free(dd, narrowed);
    }
    bdd_free(dd, valid);
    bdd_free(dd, f);
  }
  EXPECT_GT(printed_sets, 5);
}

}  // namespace
}  // namespace qorvy_test
