// Bit-level word arithmetic: addition, multiplication and division on
// constant words (every bit folds; results checked against machine
// arithmetic) and on words of variables (bit expressions are built, then
// found again in the node table on later iterations).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/operators/word_operators.h"
#include "core/node/node.h"
#include "core/utils/array.h"
#include "core/utils/ustring.h"
#include "core/wff/ExprMgr.h"

namespace {

// Applies a word operator, given as a template argument, to words built in one shared environment.
// World converts in both directions: variable_word() makes a word of named atoms, and value()
// reads a constant word back into a machine integer. BM_ConstantWords draws operands, applies the
// operator and compares value() of the result with reference<op>; BM_VariableWords only builds the
// result. The environment is set up by the first call of world() and serves all later runs.
struct World {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;

  World()
  {
    TamrixCore_init_data();
    env = TamrixEnv_create();
    TamrixCore_init(env, nullptr, 0);
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  }

  node_ptr variable_word(const char *prefix, int width)
  {
    UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
    array_t *bits = array_do_alloc(sizeof(node_ptr), width);
    for (int i = 0; i < width; ++i) {
      std::string name = std::string(prefix) + std::to_string(i);
      array_insert(node_ptr, bits, i,
                   NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, name.c_str()),
                                     nullptr));
    }
    node_ptr w = node_word_create_from_array(bits, env);
    array_free(bits);
    return w;
  }

  // Bit i of the array has weight 2^i, so TRUE, FALSE, TRUE reads as 5. A bit that is not the
  // constant TRUE counts as 0, and the word may have at most 64 bits, or the shift is undefined.
  uint64_t value(node_ptr word)
  {
    array_t *bits = node_word_to_array(word);
    uint64_t v = 0;
    for (int i = 0; i < array_size(bits); ++i)
      if (node_get_type(array_fetch(node_ptr, bits, i)) == TRUE) v |= uint64_t{1} << i;
    array_free(bits);
    return v;
  }
};

World &world()
{
  static World w;
  return w;
}

typedef node_ptr (*WordOp)(node_ptr, node_ptr, TamrixEnv_ptr);

// Declared without a general body: an operator used in BM_ConstantWords needs its own
// specialisation, or the program does not build.
template <WordOp op>
uint64_t reference(uint64_t a, uint64_t b);
template <>
uint64_t reference<node_word_plus>(uint64_t a, uint64_t b) { return a + b; }
template <>
uint64_t reference<node_word_times>(uint64_t a, uint64_t b) { return a * b; }
template <>
uint64_t reference<node_word_unsigned_divide>(uint64_t a, uint64_t b) { return a / b; }

template <WordOp op>
void BM_ConstantWords(benchmark::State &state)
{
  World &w = world();
  int width = static_cast<int>(state.range(0));
  // Shifting a 64-bit value by 64 is undefined, so the full width is handled apart. Width 8 gives
  // 255.
  uint64_t mask = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  std::mt19937_64 gen(12345);
  for (auto _ : state) {
    // Setting the lowest bit keeps b from being zero, which the division needs in both the word
    // operator and the reference.
    uint64_t a = gen() & mask, b = (gen() & mask) | 1;
    node_ptr r = op(node_word_create_from_integer(a, width, w.env),
                    node_word_create_from_integer(b, width, w.env), w.env);
    // The reference works on 64 bits and is cut to the word's width, since words wrap around: at
    // width 8, 200 + 100 gives 300, and 300 & 255 is 44.
    if (w.value(r) != (reference<op>(a, b) & mask)) {
      state.SkipWithError("wrong result");
      break;
    }
  }
}

template <WordOp op>
void BM_VariableWords(benchmark::State &state)
{
  World &w = world();
  int width = static_cast<int>(state.range(0));
  // The operands are made before the loop, so the timing covers the operator alone.
  node_ptr a = w.variable_word("a", width), b = w.variable_word("b", width);
  for (auto _ : state) benchmark::DoNotOptimize(op(a, b, w.env));
}

BENCHMARK(BM_ConstantWords<node_word_plus>)->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(BM_ConstantWords<node_word_times>)->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(BM_ConstantWords<node_word_unsigned_divide>)->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(BM_VariableWords<node_word_plus>)->Arg(8)->Arg(32);
BENCHMARK(BM_VariableWords<node_word_times>)->Arg(8)->Arg(16);
BENCHMARK(BM_VariableWords<node_word_unsigned_divide>)->Arg(4)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
