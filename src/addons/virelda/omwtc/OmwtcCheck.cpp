// The satisfiability check of object-model specifications: for growing
// bounds on objects per class the translated model is read by the
// framework's own reader, composed with the tableau of the conjunction of
// the constraints, and searched for fair paths (lassos) of growing length
// by SMT bounded model checking. The command check_omwtcspec.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/omwtc/omwtc.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileLayers.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/compileWrite.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/opt/opt.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/trace.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "zolv/api/zolvane.h"

namespace {

// Every bound on objects per class goes through iteration: the translated model and its
// constraints are written to a temporary file, read back by the framework, and the model is
// multiplied with the tableau of the constraints. search then asks the solver for a fair path
// length by length and hands back a small code, which the two entry points turn into 0 or 1. The
// tableau's variables live in one layer of a fixed name, added to the symbol table and the
// encodings for a bound and taken out again afterwards. The command handler either prints the
// translation or starts the growing check.
const char *const kLayer = "___HE_RELTL_LAYER_PROBLEM__";
const char *const kModelFile = "___omwtc__test___.smv";

OmwtcSolveHook s_solve_hook = nullptr;

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }


bool model_state_empty(void) { return cmps == nullptr || cmp_struct_get_read_model(cmps) == 0; }

// 1 a fair path was found, 0 none up to k, 2 one was found that no trace can
// show (undecided), -1 the search could not go on.
int search(TamrixEnv_ptr env, ZolvEnc_ptr enc, SexpFsm_ptr product, SexpFsm_ptr model, int k, bool exact)
{
  FILE *out = out_of(env);
  ExprMgr_ptr exprs = (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER);
  // With exact the loop starts at k and runs once. Otherwise k = 3 tries the lengths 1, 2 and 3,
  // and goes on to the next one only after an unsat answer.
  for (int n = exact ? k : 1; n <= k; ++n) {
    // The problem is built from the product, so a path found for it is a path of the model that
    // also meets the constraints.
    node_ptr problem = ZolvBmc_Gen_FP(product, enc, n, nullptr);
    if (ExprMgr_is_true(exprs, problem)) {
      std::fprintf(out, "-- the model has a trivial fair path\n");
      return 0;
    }
    std::fprintf(out, "-- Considering path of length = %d (over %d)\n", n, k);
    std::fflush(out);
    // Each length is a problem of its own. If the assertions of the previous length stayed, its
    // unsatisfiable formula would make every later length unsatisfiable too.
    ZolvEnc_reset_assertions(enc);
    if (ZolvEnc_assert_expr(enc, problem) != 0) {
      StreamMgr_print_error(streams_of(env), "-- the solver refused the problem of length %d\n", n);
      return -1;
    }
    zolv_env zenv = ZolvEnc_get_environment(enc);
    const int answer = s_solve_hook != nullptr ? s_solve_hook() : zolv_solve(zenv);
    if (answer == ZOLV_SAT && !Zolv_model_shown(enc, SexpFsm_get_symbols_list(model), n)) {
      // A path that no trace can show is no witness: undecided.
      std::fprintf(out, "-- no path of length %d (over %d) can be shown: undecided\n", n, k);
      return 2;
    }
    if (answer == ZOLV_SAT) {
      // Over the model's symbols only: the trace outlives the tableau.
      Trace_ptr trace = Zolv_create_trace_from_zolv_model(enc, SexpFsm_get_symbols_list(model), TRACE_TYPE_CNTEXAMPLE,
                                                          "", n);
      TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
      const int index = TraceMgr_register_trace(traces, trace);
      std::fprintf(out, "-- the model has a fair path of length %d (over %d)\n", n, k);
      TraceMgr_execute_plugin(traces, nullptr, -1, index);
      return 1;
    }
    // Sat has returned by now, so this catches unknown and error answers. Taking them for unsat
    // would claim that no path exists.
    if (answer != ZOLV_UNSAT) {
      // No model to read a trace from: undecided, not a witness.
      std::fprintf(out, "-- the solver could not decide paths of length %d (over %d)\n", n, k);
      return -1;
    }
    std::fprintf(out, "-- the model has no fair path up to %d (over %d)\n", n, k);
  }
  return 0;
}

// Runs before the layer is created and again after the search, so each step first checks that
// there is something to remove. The encodings let go of the layer in the reverse of the order in
// which iteration commits it, and the symbol table drops it last, because the encodings still
// refer to its variables.
void drop_layer(ZolvEnc_ptr enc, SymbTable_ptr st)
{
  if (enc != nullptr) {
    BaseEnc_ptr encs[] = {BASE_ENC(enc), BASE_ENC(ZolvEnc_get_bdd_enc(enc)),
                          BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)))};
    for (BaseEnc_ptr e : encs)
      if (BaseEnc_layer_occurs(e, kLayer)) BaseEnc_remove_layer(e, kLayer);
  }
  if (st == nullptr) return;
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(st, kLayer, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, kLayer, ARTIFACTS_LAYERS_CLASS);
  if (SymbLayer_ptr l = SymbTable_get_layer(st, kLayer)) SymbTable_remove_layer(st, l);
}

// One bound: 1 witness, 0 none, 2 undecided, -1 failure.
int iteration(TamrixEnv_ptr env, Omwtc_ptr spec, int k, bool exact, bool model_file)
{
  StreamMgr_ptr streams = streams_of(env);
  // Clears what the previous bound or an earlier model left in the environment, so that read_model
  // starts from an empty state.
  Hreltl_reset_model_state(env);
  const char *dir = std::getenv("TEMPDIR");
  std::string templ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/omwtcXXXXXX";
  // mkstemp writes the chosen name over the six X characters, so it needs a writable buffer with a
  // closing null.
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    StreamMgr_print_error(streams, "Unable to create a temporary file for the check.\n");
    return -1;
  }
  // Kept open and read back through its descriptor.
  unlink(name.data());
  FILE *file = fdopen(fd, "w+");
  if (file == nullptr) {
    // No stream owns the descriptor when fdopen fails, so it is closed by hand; otherwise fclose
    // closes it.
    close(fd);
    return -1;
  }
  // The constraints are left out here and follow as one conjunction, so that the last property
  // read back stands for all of them.
  omwtc_print_fsm(file, spec);
  {
    // The constraints are read back with the model, so that their names are
    // the reader's (a generated name such as fun_C.v reads as a selection).
    ExprMgr_ptr em = (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER);
    // Starting from true means that a specification without constraints still yields one LTLSPEC
    // to read back.
    node_ptr conj = ExprMgr_true(em);
    for (node_ptr l = omwtc_get_ltl_specs(spec); l != nullptr; l = cdr(l)) conj = ExprMgr_and(em, conj, car(l));
    std::fputs("LTLSPEC\n", file);
    print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), file, conj);
    std::fputs("\n", file);
  }
  // The reader opens the file separately, so text still in this stream's buffer has to reach the
  // file first.
  std::fflush(file);
  // The name is already gone, so the path goes through the descriptor, which must stay open until
  // both commands have run. On Linux this open starts at the beginning of the file, so the stream
  // needs no rewind.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int built = Hreltl_run_quiet(env, {{"read_model", "-i", path.c_str()}, {"go_zolv"}});
  std::fclose(file);
  if (built != 0) return -1;

  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  SexpFsm_ptr model = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  if (enc == nullptr || model == nullptr) {
    StreamMgr_print_error(streams, "The SMT model of the specification could not be built.\n");
    return -1;
  }
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  SexpFsm_ptr product = nullptr;
  int result = -1;
  // An error raised in any step of this block makes ErrorMgr_protect return false, so the clean-up
  // after the block runs either way and result keeps its -1.
  const bool ran = ErrorMgr_protect(errmgr_of(env), [&] {
    drop_layer(enc, st);
    SymbLayer_ptr layer = SymbTable_create_layer(st, kLayer, SYMB_LAYER_POS_BOTTOM);
    if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
      (void)SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
    SymbTable_layer_add_to_class(st, kLayer, ARTIFACTS_LAYERS_CLASS);
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
    if (PropDb_get_size(db) < 1) ErrorMgr_internal_error(errmgr_of(env), "the constraints were not read");
    Prop_ptr prop = PropDb_get_last(db);
    node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), nullptr);
    FlatHierarchy_ptr h = FlatHierarchy_create(st);
    SexpFsm_ptr tab = nullptr;
    {
      // Frees the hierarchy at the end of the block and also when building the tableau throws. It
      // is gone before tab enters the product.
      struct HGuard {
        FlatHierarchy_ptr h;
        ~HGuard() { FlatHierarchy_destroy(h); }
      } hguard{h};
      // Fair paths of the tableau are the paths that satisfy the formula.
      Ltl_spec_to_hierarchy(env, phi, nullptr, ltl2smv, layer, h);
      SymbLayerIterator li;
      SymbLayer_gen_iter(layer, &li, STT_VAR);
      Set_t vars = SymbLayer_iter_to_set(layer, li);
      tab = SexpFsm_create(h, vars);
      Set_ReleaseSet(vars);
    }
    // The order matters: the Boolean encoding comes first because the BDD encoding is built on it,
    // and the SMT encoding, which gives access to both, comes last.
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), kLayer);
    BaseEnc_commit_layer(BASE_ENC(ZolvEnc_get_bdd_enc(enc)), kLayer);
    BaseEnc_commit_layer(BASE_ENC(enc), kLayer);
    // The product is made on a copy, so model keeps only the specification's symbols; search uses
    // that list to show traces without the tableau's variables.
    product = SexpFsm_copy(model);
    SexpFsm_apply_synchronous_product(product, tab);
    SexpFsm_destroy(tab);

    // The empty branch is for callers that want no file: the fopen in the next condition creates
    // or truncates it, so it must not run for them.
    if (!model_file) {
    } else if (FILE *mf = std::fopen(kModelFile, "w")) {
      StreamMgr_print_error(streams, "Generating the final FTS in file \"%s\"\n", kModelFile);
      array_t *names = array_do_alloc(sizeof(const char *), 0);
      array_insert_last(const char *, names, MODEL_LAYER_NAME);
      array_insert_last(const char *, names, kLayer);
      // This inner guard ends only the writing when an error is raised; names and mf are still
      // released and the search goes on.
      const bool written = ErrorMgr_protect(errmgr_of(env), [&] {
        Compile_WriteFlattenFsm(env, mf, st, names, "MODULE main", SexpFsm_get_hierarchy(product), true);
      });
      array_free(names);
      std::fclose(mf);
      if (!written) StreamMgr_print_error(streams, "Warning: the file \"%s\" is incomplete\n", kModelFile);
    } else {
      // The search needs nothing from the file.
      StreamMgr_print_error(streams, "Warning: cannot write \"%s\": %s\n", kModelFile, std::strerror(errno));
    }
    result = search(env, enc, product, model, k, exact);
  });
  ZolvEnc_reset_assertions(enc);
  // The product goes before the layer, since its formulas mention the layer's variables.
  if (product != nullptr) SexpFsm_destroy(product);
  drop_layer(enc, st);
  if (!ran) return -1;
  return result;
}

}  // namespace

void omwtc_set_solve_hook(OmwtcSolveHook hook) { s_solve_hook = hook; }

// Raises the bound until one of them settles the matter. A witness (1) or an undecided path (2)
// ends the loop at once; after 0 the next bound is tried, unless the last translation cut no class
// and a larger bound has nothing to add. Codes 0, 0, 1 therefore stop at b = 3. The returned 0
// says that the search ran to its end, not that a path was found.
int omwtc_check_satisfiability_incr(TamrixEnv_ptr env, node_ptr tree, int k, bool exact)
{
  StreamMgr_ptr streams = streams_of(env);
  if (!model_state_empty()) {
    if (cmp_struct_get_flatten_hrc(cmps)) StreamMgr_print_error(streams, "The hierarchy has already been flattened.\n");
    if (cmp_struct_get_encode_variables(cmps))
      StreamMgr_print_error(streams, "The variables appear to be already built.\n");
  }
  Omwtc_ptr spec = omwtc_create(env, tree);
  int result = 0;
  for (int b = 1;; ++b) {
    StreamMgr_print_output(streams, "Considering bound for objects per class = %d\n", b);
    if (omwtc_translate_with_bound(spec, b) != 0) {
      StreamMgr_print_error(streams, "Translation failed\n");
      result = 1;
      break;
    }
    const int r = iteration(env, spec, k, exact, true);
    if (r < 0) {
      result = 1;
      break;
    }
    if (r == 1 || r == 2 || omwtc_is_complete(spec)) break;
  }
  omwtc_destroy(spec);
  return result;
}

// Makes a single pass; the codes 0, 1 and 2 of iteration all count as success here.
int omwtc_check_satisfiability(TamrixEnv_ptr env, node_ptr tree, int k, bool exact)
{
  Omwtc_ptr spec = omwtc_create(env, tree);
  int result = 0;
  if (omwtc_translate(spec) != 0) {
    StreamMgr_print_error(streams_of(env), "Translation failed\n");
    result = 1;
  } else if (iteration(env, spec, k, exact, false) < 0) {
    result = 1;
  }
  omwtc_destroy(spec);
  return result;
}

// ---- the command ------------------------------------------------------------------

namespace {

int UsageCheckOmwtcspec(TamrixEnv_ptr env)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, "usage: check_omwtcspec [-h] -i <file> [-o <file>] [-v <int>] [-k <int>] [-1]\n");
  StreamMgr_print_error(s, "   -h Prints the command usage\n");
  StreamMgr_print_error(s, "   -i <file> input file\n");
  StreamMgr_print_error(s, "   -o <file> output file\n");
  StreamMgr_print_error(s, "   -v <int> verbosity\n");
  StreamMgr_print_error(s, "   -k <int> length (default value if not specified is bmc_length)\n");
  StreamMgr_print_error(s, "   -1 force to look for a path of length specified with -k or with bmc_length\n");
  return 1;
}

// Closes whatever is still open on every return path of the handler. stdin is never stored here,
// so it is not closed.
struct Files {
  FILE *in = nullptr;
  FILE *out = nullptr;
  ~Files()
  {
    if (in != nullptr) std::fclose(in);
    if (out != nullptr) std::fclose(out);
  }
};

bool read_int(TamrixEnv_ptr env, const char *text, int &v)
{
  if (util_str2int(text, &v) == 0) return true;
  ErrorMgr_error_invalid_number(errmgr_of(env), text);
  return false;
}

}  // namespace

int Virelda_Cmd_check_omwtcspec(TamrixEnv_ptr env, int argc, char **argv)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  StreamMgr_ptr streams = streams_of(env);
  Files files;
  // The option bmc_length gives the default; the test for k below 1 covers this value as well as
  // one from -k.
  int k = get_bmc_pb_length(opts);
  int bound = 0, verbosity = 0;
  bool exact = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hi:v:o:k:1b:")) != EOF) {
    switch (c) {
      case 'i':
        // A second -i would lose the first stream, so it counts as a usage error; -o is treated
        // the same way.
        if (files.in != nullptr) return UsageCheckOmwtcspec(env);
        files.in = std::fopen(util_optarg, "r");
        if (files.in == nullptr) {
          StreamMgr_print_error(streams, "opening %s\n", util_optarg);
          StreamMgr_print_error(streams, "open input failed: %s\n", std::strerror(errno));
          return 1;
        }
        break;
      case 'o':
        if (files.out != nullptr) return UsageCheckOmwtcspec(env);
        files.out = std::fopen(util_optarg, "w");
        if (files.out == nullptr) {
          StreamMgr_print_error(streams, "opening %s\n", util_optarg);
          StreamMgr_print_error(streams, "open output failed: %s\n", std::strerror(errno));
          return 1;
        }
        break;
      case 'v':
        if (!read_int(env, util_optarg, verbosity)) return 1;
        break;
      case 'k':
        if (!read_int(env, util_optarg, k)) return 1;
        break;
      case 'b':
        if (!read_int(env, util_optarg, bound)) return 1;
        break;
      case '1': exact = true; break;
      default: return UsageCheckOmwtcspec(env);
    }
  }
  if (util_optind != argc) return UsageCheckOmwtcspec(env);
  (void)verbosity;
  if (k < 1) {
    StreamMgr_print_error(streams, "The <int> in -k <int>  should be greater than 0: %d\n", k);
    return 1;
  }
  node_ptr tree = nullptr;
  const int parsed = Omwtc_parse(env, files.in != nullptr ? files.in : stdin, &tree);
  if (files.in != nullptr) {
    std::fclose(files.in);
    // Cleared so that the destructor does not close the stream a second time.
    files.in = nullptr;
  }
  if (parsed != 0) return 1;
  // With -o the translation is printed and no search runs, so k and exact have no effect. The
  // value of -b counts only here, and its default 0 means no bound.
  if (files.out != nullptr) {
    Omwtc_ptr spec = omwtc_create(env, tree);
    int result = 1;
    if (omwtc_translate_with_bound(spec, bound) == 0) {
      omwtc_print(files.out, spec);
      result = 0;
    } else {
      StreamMgr_print_error(streams, "Translation failed\n");
    }
    omwtc_destroy(spec);
    return result;
  }
  return omwtc_check_satisfiability_incr(env, tree, k, exact) == 0 ? 0 : 1;
}
