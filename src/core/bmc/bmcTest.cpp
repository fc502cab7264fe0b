// The tableau self-test. A formula f is tested at bound k and loop l by
// writing the LTL property "tableau(f, k, l) [and lasso(k, l)] -> f" over
// free Boolean variables: it is valid exactly when the tableau is sound, so
// a BDD LTL check of the written file confirms or refutes the encoding.
// Formulas are generated and printed with explicit stacks: their depth is
// chosen by the user.
#include "core/bmc/bmcTest.h"

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/enc/be/bmcConv.h"
#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"

namespace {

// Formulas written since start-up or the last reset.
int generated_formulas = 0;

const std::uint32_t kSeed = 20261215u;

// The private generator of random formulas (31-bit draws).
std::mt19937 &generator()
{
  static std::mt19937 gen(kSeed);
  return gen;
}

std::uint32_t draw31() { return generator()() >> 1; }

// floor(n * r * 2^-31) for a 31-bit draw r: a value in [0, n).
int scaled(int n) { return static_cast<int>((static_cast<std::uint64_t>(n) * draw31()) >> 31); }

TamrixEnv_ptr env_of(BeEnc_ptr enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(enc))); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
using bmc_machines::errmgr_of;
using bmc_machines::opts_of;
using bmc_machines::streams_of;

// A generated formula larger than this is refused: the budgets bound the
// depth, not the size, and binary operators double it per level.
const std::size_t kMaxGeneratedNodes = 1000000;

// The name of the state variable at a position among the state variables.
node_ptr state_var(BeEnc_ptr enc, int position)
{
  const int first = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR);
  const int index = BeEnc_get_var_index_with_offset(enc, first, position, BE_VAR_TYPE_CURR);
  return BeEnc_index_to_name(enc, index);
}

bool is_binary_op(int x) { return (x >= 2 && x <= 5) || x == 9 || x == 10 || x == 14 || x == 15; }

// Operator x of the generation table over its operands.
node_ptr make_op(NodeMgr_ptr nodes, int x, node_ptr a, node_ptr b)
{
  switch (x) {
    case 1: return Wff_make_not(nodes, a);
    case 2: return Wff_make_or(nodes, a, b);
    case 3: return Wff_make_and(nodes, a, b);
    case 4: return Wff_make_implies(nodes, a, b);
    case 5: return Wff_make_iff(nodes, a, b);
    case 6: return Wff_make_opnext(nodes, a);
    case 7: return Wff_make_eventually(nodes, a);
    case 8: return Wff_make_globally(nodes, a);
    case 9: return Wff_make_until(nodes, a, b);
    case 10: return Wff_make_releases(nodes, a, b);
    case 11: return Wff_make_opprec(nodes, a);
    case 12: return Wff_make_once(nodes, a);
    case 13: return Wff_make_historically(nodes, a);
    case 14: return Wff_make_since(nodes, a, b);
    case 15: return Wff_make_triggered(nodes, a, b);
    default: error_unreachable_code();
  }
}

// The position among the state variables of every untimed state index.
std::unordered_map<int, int> state_positions(BeEnc_ptr enc)
{
  std::unordered_map<int, int> pos;
  int n = 0;
  for (int v = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); v >= 0;
       v = BeEnc_get_next_var_index(enc, v, BE_VAR_TYPE_CURR))
    pos[v] = n++;
  return pos;
}

// X^n f.
node_ptr nexts(NodeMgr_ptr nodes, node_ptr f, int n) { return Wff_make_opnext_times(nodes, f, n); }

// X^l G (AND over the state variables v of (v <-> X^(k-l) v)): the paths
// that repeat from time l with period k - l.
node_ptr mk_loopback_ltl(BeEnc_ptr enc, int k, int l)
{
  NodeMgr_ptr nodes = nodes_of(env_of(enc));
  node_ptr conj = nullptr;
  for (int v = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); v >= 0;
       v = BeEnc_get_next_var_index(enc, v, BE_VAR_TYPE_CURR)) {
    node_ptr name = BeEnc_index_to_name(enc, v);
    node_ptr eq = Wff_make_iff(nodes, name, nexts(nodes, name, k - l));
    conj = conj == nullptr ? eq : Wff_make_and(nodes, conj, eq);
  }
  if (conj == nullptr) conj = Wff_make_truth(nodes);
  return nexts(nodes, Wff_make_globally(nodes, conj), l);
}

// A file of the test: created (with the module header) by the first test,
// appended to afterwards. A file that a later test finds missing or empty
// (the other mode wrote the earlier tests) gets the header too, so that
// every file written reads as a model. Null after a message when it cannot
// be opened.
FILE *open_test_file(TamrixEnv_ptr env, BeEnc_ptr enc, const char *name)
{
  FILE *f = std::fopen(name, generated_formulas == 0 ? "w" : "a");
  if (f == nullptr) {
    StreamMgr_print_error(streams_of(env), "Error: cannot open file \"%s\" for writing.\n", name);
    return nullptr;
  }
  std::fseek(f, 0, SEEK_END);
  if (std::ftell(f) == 0) {
    std::fprintf(f, "MODULE main\nVAR\n");
    const int n = BeEnc_get_state_vars_num(enc);
    for (int i = 0; i < n; ++i) std::fprintf(f, "p%d: boolean;\n", i);
  }
  return f;
}

struct FileHold {
  FILE *f = nullptr;
  ~FileHold()
  {
    if (f != nullptr) std::fclose(f);
  }
};

void write_header(FILE *f, int k, int l, int max_depth, int max_conns)
{
  char loop[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loop, sizeof(loop));
  std::fprintf(f, "\n\n-- Property %d (k=%d, l=%s, max_depth=%d, max_conns=%d): \n", generated_formulas, k, loop,
               max_depth, max_conns);
  std::fprintf(f, "LTLSPEC ");
}

void write_formula(BeEnc_ptr enc, FILE *f, node_ptr wff)
{
  std::fprintf(f, "\n");
  bmc_test_bexpr_output(enc, f, wff);
  std::fprintf(f, "\n\n");
}

}  // namespace

node_ptr bmc_test_gen_wff(BeEnc_ptr be_enc, int max_depth, int max_conns, bool past)
{
  TamrixEnv_ptr env = env_of(be_enc);
  NodeMgr_ptr nodes = nodes_of(env);
  const int n = BeEnc_get_state_vars_num(be_enc);
  if (n <= 0) ErrorMgr_rpterr(errmgr_of(env), "The model has no state variable to build a formula on.");

  // The recursive definition, unrolled: a frame is an operator waiting for
  // its operands, generated right first; drawing happens when a formula is
  // started, in the order of the recursive definition.
  struct Frame {
    int op;
    int depth;
    int conns;
    int stage;
  };
  std::vector<Frame> frames;
  std::vector<node_ptr> done;
  std::size_t made = 0;
  auto start = [&](int depth, int conns) {
    if (++made > kMaxGeneratedNodes)
      ErrorMgr_rpterr(errmgr_of(env), "The generated formula is too large: use smaller -d or -c values.");
    int x = scaled(n + 15) + 1;
    while (!past && x >= 11 && x <= 15) x = scaled(n + 15) + 1;
    if (depth < 0 || conns < 0) done.push_back(state_var(be_enc, scaled(n)));
    else if (x >= 16) done.push_back(state_var(be_enc, x - 16));
    else frames.push_back({x, depth - 1, conns - 1, 0});
  };
  start(max_depth, max_conns);
  while (!frames.empty()) {
    const std::size_t top = frames.size() - 1;
    const int arity = is_binary_op(frames[top].op) ? 2 : 1;
    if (frames[top].stage < arity) {
      ++frames[top].stage;
      start(frames[top].depth, frames[top].conns);
      continue;
    }
    node_ptr result;
    if (arity == 2) {
      node_ptr left = done.back();
      done.pop_back();
      node_ptr right = done.back();
      done.pop_back();
      result = make_op(nodes, frames[top].op, left, right);
    } else {
      node_ptr a = done.back();
      done.pop_back();
      result = make_op(nodes, frames[top].op, a, nullptr);
    }
    frames.pop_back();
    done.push_back(result);
  }
  return done.back();
}

void bmc_test_bexpr_output(BeEnc_ptr be_enc, FILE *out, node_ptr wff)
{
  if (wff == nullptr) return;
  TamrixEnv_ptr env = env_of(be_enc);
  const std::unordered_map<int, int> positions = state_positions(be_enc);
  // Items are formulas to print or texts to emit.
  struct Item {
    node_ptr f;
    const char *text;
  };
  std::vector<Item> todo{{wff, nullptr}};
  while (!todo.empty()) {
    const Item item = todo.back();
    todo.pop_back();
    if (item.text != nullptr) {
      std::fputs(item.text, out);
      continue;
    }
    node_ptr f = item.f;
    const char *unary = nullptr;
    const char *binary = nullptr;
    switch (node_get_type(f)) {
      // The words, not 0 and 1: the numbers are integers to the type
      // checker, and the file would not read back.
      case FALSE: std::fputs("FALSE", out); continue;
      case TRUE: std::fputs("TRUE", out); continue;
      case NOT: unary = "!("; break;
      case X: unary = "X("; break;
      case Y: unary = "Y("; break;
      case Z: unary = "Z("; break;
      case G: unary = "G("; break;
      case F: unary = "F("; break;
      case H: unary = "H("; break;
      case O: unary = "O("; break;
      case IMPLIES: binary = " -> "; break;
      case IFF: binary = " <-> "; break;
      case OR: binary = " | "; break;
      case AND: binary = " & "; break;
      case S: binary = " S "; break;
      case U: binary = " U "; break;
      case T: binary = " T "; break;
      case V: binary = " V "; break;
      case DOT:
      case ATOM:
      case BIT:
      case ARRAY: {
        const int index = BeEnc_name_to_index(be_enc, f);
        auto it = index < 0 ? positions.end()
                            : positions.find(BeEnc_index_to_untimed_index(be_enc, index));
        if (it == positions.end())
          ErrorMgr_internal_error(errmgr_of(env), "bmc_test_bexpr_output: given wff atom isn' in BE environ\n");
        std::fprintf(out, "p%d", it->second);
        continue;
      }
      default:
        ErrorMgr_internal_error(errmgr_of(env), "bmc_test_bexpr_output: unexpected operator %d\n",
                                node_get_type(f));
    }
    if (unary != nullptr) {
      std::fputs(unary, out);
      todo.push_back({nullptr, ")"});
      todo.push_back({car(f), nullptr});
    } else {
      std::fputs("(", out);
      todo.push_back({nullptr, ")"});
      todo.push_back({cdr(f), nullptr});
      todo.push_back({nullptr, binary});
      todo.push_back({car(f), nullptr});
    }
  }
}

be_ptr Bmc_GetTestTableau(BeEnc_ptr be_enc, node_ptr wff, int k, int l)
{
  OptsHandler_ptr opts = opts_of(env_of(be_enc));
  if (!isPureFuture(wff) || opt_bmc_force_pltl_tableau(opts)) return Bmc_TableauPLTL_GetTableau(be_enc, wff, k, l);
  return BmcInt_Tableau_GetAtTime(be_enc, wff, 0, k, l);
}

void Bmc_TestReset(void)
{
  generated_formulas = 0;
  generator().seed(kSeed);
}

int Bmc_Test_test_tableau(TamrixEnv_ptr env, node_ptr wff, int op, int max_depth, int max_conns, bool past,
                          bool cross, int k, int l)
{
  BeFsm_ptr fsm = BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM));
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  NodeMgr_ptr nodes = nodes_of(env);

  node_ptr f = wff;
  if (f == nullptr) {
    switch (op) {
      case BMC_TEST_OP_NONE: f = bmc_test_gen_wff(enc, max_depth, max_conns, past); break;
      case BMC_TEST_OP_G: f = Wff_make_globally(nodes, bmc_test_gen_wff(enc, max_depth, max_conns, past)); break;
      case BMC_TEST_OP_F: f = Wff_make_eventually(nodes, bmc_test_gen_wff(enc, max_depth, max_conns, past)); break;
      case BMC_TEST_OP_H: f = Wff_make_historically(nodes, bmc_test_gen_wff(enc, max_depth, max_conns, past)); break;
      case BMC_TEST_OP_O: f = Wff_make_once(nodes, bmc_test_gen_wff(enc, max_depth, max_conns, past)); break;
      case BMC_TEST_OP_U:
      case BMC_TEST_OP_R:
      case BMC_TEST_OP_S:
      case BMC_TEST_OP_T: {
        node_ptr right = bmc_test_gen_wff(enc, max_depth, max_conns, past);
        node_ptr left = bmc_test_gen_wff(enc, max_depth, max_conns, past);
        if (op == BMC_TEST_OP_U) f = Wff_make_until(nodes, left, right);
        else if (op == BMC_TEST_OP_R) f = Wff_make_releases(nodes, left, right);
        else if (op == BMC_TEST_OP_S) f = Wff_make_since(nodes, left, right);
        else f = Wff_make_triggered(nodes, left, right);
        break;
      }
      default: error_unreachable_code();
    }
    f = Wff2Nnf(env, f);
  }

  const bool loop = Bmc_Utils_IsSingleLoopback(l);
  if (!cross) {
    node_ptr e = Bmc_Conv_Be2Bexp(enc, Bmc_GetTestTableau(enc, f, k, l));
    if (loop) e = Wff_make_and(nodes, e, mk_loopback_ltl(enc, k, l));
    FileHold file;
    file.f = open_test_file(env, enc, "Bmc_TestTableau.smv");
    if (file.f == nullptr) return 1;
    write_header(file.f, k, l, max_depth, max_conns);
    ++generated_formulas;
    write_formula(enc, file.f, Wff_make_implies(nodes, e, f));
    return 0;
  }

  FileHold bmc_file;
  FileHold bdd_file;
  bmc_file.f = open_test_file(env, enc, "Bmc_TestTableau_BMC.smv");
  if (bmc_file.f == nullptr) return 1;
  bdd_file.f = open_test_file(env, enc, "Bmc_TestTableau_BDD.smv");
  if (bdd_file.f == nullptr) return 1;
  write_header(bmc_file.f, k, l, max_depth, max_conns);
  write_header(bdd_file.f, k, l, max_depth, max_conns);
  ++generated_formulas;
  write_formula(enc, bmc_file.f, f);
  write_formula(enc, bdd_file.f, loop ? Wff_make_implies(nodes, mk_loopback_ltl(enc, k, l), f) : f);
  return 0;
}
