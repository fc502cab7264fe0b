// An environment with the expression manager on top of the expression
// layer, and helpers that read bit-level words back as numbers and
// evaluate bit expressions under an assignment.
#ifndef QORVY_TESTS_UNIT_CORE_ENC_OPERATORS_OPERATORS_ENV_H
#define QORVY_TESTS_UNIT_CORE_ENC_OPERATORS_OPERATORS_ENV_H

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "../../node/node_env.h"
#include "core/wff/operators/word_operators.h"
#include "core/utils/array.h"
#include "core/wff/ExprMgr.h"

namespace qorvy_test {

class OperatorsEnv : public NodeEnv {
 protected:
  void SetUp() override
  {
    NodeEnv::SetUp();
    exprs = ExprMgr_create(env);
    TamrixEnv_set_value(env, ENV_EXPR_MANAGER, exprs);
  }

  void TearDown() override
  {
    ExprMgr_destroy(EXPR_MGR(TamrixEnv_remove_value(env, ENV_EXPR_MANAGER)));
    NodeEnv::TearDown();
  }

 public:
  node_ptr T() { return ExprMgr_true(exprs); }
  node_ptr F() { return ExprMgr_false(exprs); }

  // The bit-level word of the low width bits of value.
  node_ptr bw(uint64_t value, int width)
  {
    return node_word_create_from_integer(value, (size_t)width, env);
  }

  // Bits of a word, least significant first.
  std::vector<node_ptr> bits(node_ptr word)
  {
    array_t *arr = node_word_to_array(word);
    std::vector<node_ptr> res;
    for (int i = 0; i < array_size(arr); ++i) res.push_back(array_fetch(node_ptr, arr, i));
    array_free(arr);
    return res;
  }

  // The value of a word whose bits are all truth constants.
  std::optional<uint64_t> value(node_ptr word)
  {
    uint64_t v = 0;
    std::vector<node_ptr> b = bits(word);
    for (size_t i = 0; i < b.size(); ++i) {
      int t = node_get_type(b[i]);
      if (t != TRUE && t != FALSE) return std::nullopt;
      if (t == TRUE) v |= uint64_t{1} << i;
    }
    return v;
  }

  // Evaluates a bit expression; nullopt for a failure or an unknown node.
  std::optional<bool> eval(node_ptr e, const std::map<node_ptr, bool> &at)
  {
    auto bin = [&](auto fn) -> std::optional<bool> {
      auto l = eval(car(e), at), r = eval(cdr(e), at);
      if (!l || !r) return std::nullopt;
      return fn(*l, *r);
    };
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      case ATOM: {
        auto it = at.find(e);
        if (it == at.end()) return std::nullopt;
        return it->second;
      }
      case NOT: {
        auto l = eval(car(e), at);
        if (!l) return std::nullopt;
        return !*l;
      }
      case AND: return bin([](bool a, bool b) { return a && b; });
      case OR: return bin([](bool a, bool b) { return a || b; });
      case XOR: return bin([](bool a, bool b) { return a != b; });
      case XNOR:
      case IFF: return bin([](bool a, bool b) { return a == b; });
      case IMPLIES: return bin([](bool a, bool b) { return !a || b; });
      case CASE:
      case IFTHENELSE: {
        auto c = eval(car(car(e)), at);
        if (!c) return std::nullopt;
        return *c ? eval(cdr(car(e)), at) : eval(cdr(e), at);
      }
      default: return std::nullopt;
    }
  }

  // The value of a word under an assignment of its variables.
  std::optional<uint64_t> eval_word(node_ptr word, const std::map<node_ptr, bool> &at)
  {
    uint64_t v = 0;
    std::vector<node_ptr> b = bits(word);
    for (size_t i = 0; i < b.size(); ++i) {
      auto bit = eval(b[i], at);
      if (!bit) return std::nullopt;
      if (*bit) v |= uint64_t{1} << i;
    }
    return v;
  }

 protected:
  ExprMgr_ptr exprs = nullptr;
};

}  // namespace qorvy_test

#endif
