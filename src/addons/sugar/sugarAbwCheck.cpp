// Checks of the loaded model against an alternating automaton read from an
// ABW file: its breakpoint encoding runs in parallel with the model, and a
// lasso of the product whose loop meets an empty obligation set is a run of
// the model in the automaton's language (reported as the property false, the
// automaton standing for a negated property). Bounded search bound after
// bound (abw_check_bmc), through the framework's incremental checker as
// !G F Rempty (abw_zigzag_inc_bmc), and the SMV text (abw_print_smv).
#include "addons/sugar/sugarAbwCheck.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "addons/sugar/sugarAbw.h"
#include "addons/sugar/sugarAutomaton.h"
#include "addons/sugar/sugarBmc.h"
#include "addons/sugar/sugarExpand.h"
#include "addons/sugar/sugarSmv.h"
#include "core/be/be.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/compileBEval.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/be/bmcConv.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

using bmc_machines::err_of;
using bmc_machines::errmgr_of;
using bmc_machines::opts_of;
using bmc_machines::out_of;
using bmc_machines::streams_of;
using bmc_machines::traces_of;

namespace {

// Measures processor time, as clock() does, so time spent waiting for disk or for another process
// does not show in the DEBUG lines.
double seconds_since(clock_t t) { return (double)(clock() - t) / CLOCKS_PER_SEC; }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
bool verbose(TamrixEnv_ptr env) { return opt_verbose_level_gt(opts_of(env), 0); }
BeFsm_ptr be_fsm_of(TamrixEnv_ptr env) { return BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM)); }
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }

// Closes its file on scope exit, which covers the early returns of the commands below. A null f
// means there is nothing to close; code that closes the file itself has to null f first, as
// ABW_CommandPrintSMV does for its output.
struct FileHold {
  FILE *f = nullptr;
  ~FileHold()
  {
    if (f != nullptr) std::fclose(f);
  }
};

// Owns a string released with free, so whatever fills s must come from malloc or the like. A null
// s is fine, since free ignores it; it also tells the commands that the option was not given.
struct CStrHold {
  char *s = nullptr;
  ~CStrHold() { free(s); }
};

// Removes the layer however the check ends, errors included, so that a
// later check declares the same names afresh.
struct LayerGuard {
  TamrixEnv_ptr env;
  // Stays false until open_product is about to declare the layer; a check that ends in the reader
  // then has nothing to remove here.
  bool active = false;
  ~LayerGuard()
  {
    if (active) ABWBmcPurgeABWVariables(env);
  }
};

bool flattened(TamrixEnv_ptr env)
{
  if (cmp_struct_get_flatten_hrc(cmps)) return true;
  StreamMgr_print_error(streams_of(env),
                        "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  return false;
}

// Asks for both the flag and the stored machine, because be_fsm_of and its users below take the
// value from the environment without a check of their own.
bool bmc_set_up(TamrixEnv_ptr env)
{
  if (cmp_struct_get_bmc_setup(cmps) && TamrixEnv_has_value(env, ENV_BE_FSM)) return true;
  StreamMgr_print_error(streams_of(env), "Bmc must be setup before. Use the \"bmc_setup\" command.\n");
  return false;
}

// Reads the automaton of file and takes its split breakpoint encoding;
// none after the reader's own message.
Sugar_Automaton_SMV_ptr read_encoding(TamrixEnv_ptr env, FILE *file, const char *file_name)
{
  // Times reading and parsing alone; the encoding is built after the DEBUG line has been printed.
  const clock_t t0 = clock();
  SugarAutomatonHold aut;
  aut.a = ABW_ReadFromFile(env, file, file_name);
  if (aut.a == nullptr) return nullptr;
  if (verbose(env)) std::fprintf(out_of(env), "\nDEBUG: ABWstructure: %.4f\n", seconds_since(t0));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(be_fsm_of(env))));
  // The symbol table is the one behind the model's BE encoding, so the encoding's names are made
  // in the table where the layer is declared afterwards. The final 1 selects the split form that
  // abw_print_smv offers as -s.
  return Sugar_AutomatonGetSMV(st, aut.a, 1);
}

// The three formulas of the check, flattened with defines expanded and
// booleanised.
struct Formulas {
  // booleanise fills these by position, so its braces must follow this order if a field is added
  // or moved.
  node_ptr init, rempty, tlr;
};

Formulas flatten(TamrixEnv_ptr env, Sugar_Automaton_SMV_ptr smv)
{
  NodeMgr_ptr nm = nodes_of(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(be_fsm_of(env))));
  // An encoding with no initial formula is taken as FALSE, meaning no initial state at all. The
  // start condition built from it cannot then be satisfied, so no run is found; leaving the
  // formula out would instead let the automaton start anywhere.
  node_ptr init = smv->I != nullptr ? smv->I : NodeMgr_find_node(nm, FALSE, nullptr, nullptr);
  Formulas f;
  f.init = Compile_FlattenSexpExpandDefine(st, init, nullptr);
  f.rempty = Compile_FlattenSexpExpandDefine(st, smv->Rempty_symbol, nullptr);
  f.tlr = Compile_FlattenSexpExpandDefine(st, smv->TLR, nullptr);
  return f;
}

// Returns a second set and leaves f as it was, because the incremental check needs both: the
// boolean formulas for the solver and the flat Rempty for the text of its property.
Formulas booleanise(TamrixEnv_ptr env, const Formulas &f)
{
  BddEnc_ptr enc = bdd_enc_of(env);
  return {Compile_detexpr2bexpr(enc, f.init), Compile_detexpr2bexpr(enc, f.rempty), Compile_detexpr2bexpr(enc, f.tlr)};
}

// Reads the automaton of file into smv, declares its layer (which layer
// removes however the check ends) and flattens its formulas; false after
// the reader's message.
bool open_product(TamrixEnv_ptr env, FILE *file, const char *file_name, SugarSmvHold &smv, LayerGuard &layer,
                  Formulas &flat)
{
  // A layer left by a check abandoned elsewhere would refuse every name.
  ABWBmcPurgeABWVariables(env);
  // Fills smv in the caller's frame, so the encoding outlives this call and is still there while
  // the layer is declared and the formulas are flattened.
  smv.s = read_encoding(env, file, file_name);
  if (smv.s == nullptr) return false;
  // Set before the declaration, not after it, so that a declaration which fails halfway is cleaned
  // up too.
  layer.active = true;
  ABWBmcDeclareABWVariables(env, smv.s);
  // Comes after the declaration because the formulas mention the automaton's variables, which the
  // symbol table has to know by the time names are resolved.
  flat = flatten(env, smv.s);
  return true;
}

}  // namespace

// Declares the automaton's variables in the very encoding the model's BE machine uses, which is
// what lets later code conjoin formulas of both. The BE machine must exist already; the commands
// make sure of that with bmc_set_up.
void ABWBmcDeclareABWVariables(TamrixEnv_ptr env, Sugar_Automaton_SMV_ptr smv)
{
  SugarBmc_declare_layer(env, bdd_enc_of(env), BeFsm_get_be_encoding(be_fsm_of(env)), smv, nullptr,
                         SYMB_LAYER_POS_TOP, false);
}

// Also runs at the start of a check, when usually no layer is there, so it has to remain harmless
// in that case.
void ABWBmcPurgeABWVariables(TamrixEnv_ptr env) { SugarBmc_purge_layer(bdd_enc_of(env), be_fsm_of(env)); }

// Keeps model and automaton apart: the model's machine goes to the search unchanged, with the
// automaton's start, step and acceptance formulas beside it. Returns 1 when the automaton cannot
// be opened or the search returns nonzero, otherwise 0. The caller keeps file and closes it.
int ABW_BmcGenSolvePsl(TamrixEnv_ptr env, FILE *file, int k, int l, int must_inc_length, int must_solve,
                       int dump_type, int negate, const char *dump_name, const char *file_name)
{
  (void)dump_type;
  (void)negate;
  (void)dump_name;
  const clock_t start = clock();
  SugarSmvHold smv{env};
  // Declared after smv and therefore destroyed before it: on an early exit the layer goes first
  // and the encoding it was made from second.
  LayerGuard layer{env, false};
  Formulas flat{};
  if (!open_product(env, file, file_name, smv, layer, flat)) return 1;
  // The flattened formulas are all that is needed from here on, so the encoding is released before
  // the long search. Clearing the pointer leaves no stale one in the hold.
  Sugar_Automaton_SMVFree(env, smv.s);
  smv.s = nullptr;
  const Formulas b = booleanise(env, flat);
  NodeMgr_ptr nm = nodes_of(env);
  // The run must start with an empty obligation set as well as in an initial state; without the
  // second conjunct the first state could carry obligations that no step produced.
  node_ptr init = NodeMgr_find_node(nm, AND, b.init, b.rempty);
  SugarBmcReport report;
  report.model = SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  // Takes formulas as nodes and not yet as BEs, unlike the incremental search below, which gets a
  // finished product machine. A nonzero must_inc_length asks for growing bounds up to k instead of
  // k alone.
  if (SugarBmc_search_bounds(env, be_fsm_of(env), init, b.tlr, b.rempty, k, l, must_inc_length != 0, must_solve != 0,
                             report) != 0)
    return 1;
  if (verbose(env)) std::fprintf(out_of(env), "\nDEBUG: tottime: %.4f\n", seconds_since(start));
  return 0;
}

// Builds one machine out of model and automaton and searches that, where ABW_BmcGenSolvePsl hands
// the two over separately. It takes a bound k but no loopback. Results are 0 and 1 as there.
int ABW_BmcGenSolveSBMC(TamrixEnv_ptr env, FILE *file, int k, int virtual_unrolling, int completeness_check,
                        int standard_interface, const char *file_name)
{
  (void)standard_interface;
  const clock_t start = clock();
  SugarSmvHold smv{env};
  LayerGuard layer{env, false};
  Formulas flat{};
  if (!open_product(env, file, file_name, smv, layer, flat)) return 1;
  MasterPrinter_ptr wff = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  StreamMgr_ptr streams = streams_of(env);
  // Printed whatever the verbosity, and in the flat form, where the automaton's variables still
  // appear under their own names and not as boolean encodings.
  StreamMgr_print_error(streams, "Init is : \n\n");
  StreamMgr_nprint_error(streams, wff, "%N", flat.init);
  StreamMgr_print_error(streams, "\n\nRempty is : \n\n");
  StreamMgr_nprint_error(streams, wff, "%N", flat.rempty);
  StreamMgr_print_error(streams, "\n\nT_LR is : \n\n");
  StreamMgr_nprint_error(streams, wff, "%N", flat.tlr);
  StreamMgr_print_error(streams, "\n\n");
  Sugar_Automaton_SMVFree(env, smv.s);
  smv.s = nullptr;
  const Formulas b = booleanise(env, flat);

  BeFsm_ptr model = be_fsm_of(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(model);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  NodeMgr_ptr nm = nodes_of(env);
  // Bmc_Conv_Bexp2Be wants boolean expressions, hence b and not flat. The conjunction lets the
  // product start only where the model is in an initial state and the automaton is in one too,
  // with nothing owed.
  be_ptr init = Be_And(mgr, Bmc_Conv_Bexp2Be(enc, NodeMgr_find_node(nm, AND, b.init, b.rempty)),
                       BeFsm_get_init(model));
  // A step of the product has to be a step of both parts at once; a move the automaton cannot
  // follow is no move of the product.
  be_ptr trans = Be_And(mgr, Bmc_Conv_Bexp2Be(enc, b.tlr), BeFsm_get_trans(model));
  // The product machine: the model's invariants and fairness, the
  // automaton's steps beside the model's.
  BeFsm_ptr product = BeFsm_create(enc, init, BeFsm_get_invar(model), trans, BeFsm_get_fairness_list(model));
  // Uses the flat Rempty, as this is the property's text. If Rempty reads 0, 1, 0 around a loop,
  // it holds infinitely often, G F Rempty is true, and the property is false with that lasso as
  // counterexample. If it reads 0, 0, 0, the lasso is no counterexample.
  node_ptr ltl = NodeMgr_find_node(
      nm, NOT, NodeMgr_find_node(nm, G, NodeMgr_find_node(nm, F, flat.rempty, nullptr), nullptr),
      nullptr);
  // Declared after layer, so the property is destroyed before the automaton's variables that its
  // formula mentions are removed.
  struct PropHold {
    Prop_ptr p;
    ~PropHold() { Prop_destroy(p); }
  } prop{Prop_create_partial(env, ltl, Prop_Ltl)};
  FILE *err = err_of(env);
  std::fprintf(err, "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK\n");
  Prop_print(prop.p, err, get_prop_print_method(opts_of(env)));
  std::fprintf(err, "\nKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK\n");
  // The product is handed to the property and not destroyed in this function. The search below
  // still uses it, so prop has to live until that search has returned.
  Prop_take_be_fsm(prop.p, product);
  // Apart from the BE machine, the property gets the model's own machines from the environment;
  // these know nothing of the automaton.
  Prop_set_bdd_fsm(prop.p, BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)));
  Prop_set_scalar_sexp_fsm(prop.p, SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)));
  Prop_set_bool_sexp_fsm(prop.p, BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)));
  (void)virtual_unrolling;
  (void)completeness_check;
  // The framework's zigzag closes a loop on the model's state variables
  // only, so a loop could change the automaton's state and report a run it
  // never accepts. The product is searched here on one incremental solver
  // with loops over every state variable of the encoding, the automaton's
  // included; bounds and verdicts are those of abw_check_bmc.
  be_ptr accept = Bmc_Conv_Bexp2Be(enc, b.rempty);
  SugarBmcReport report;
  report.property = prop.p;
  report.model = SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  // The start condition is the product's initial states placed at time 0, which already include
  // the automaton's. The steps come from product as well, so b.tlr is not passed again.
  if (SugarBmc_search_incremental(env, product, Bmc_Model_GetInit0(product), nullptr, accept, k, report) != 0) return 1;
  if (verbose(env)) std::fprintf(out_of(env), "\nDEBUG: tottime: %.4f\n", seconds_since(start));
  return 0;
}

// ---- Commands --------------------------------------------------------------------

namespace {

// One entry may span several literals: neighbours without a comma between them are joined by the
// compiler. A comma added or lost there changes the number of entries, though not the printed
// text.
const char *const kCheckUsage[] = {
    "\nUsage: abw_check_bmc [-h | -n idx | -p \"formula\"] [-k max_length] [-l loopback]\n\t\t\t [-o <filename>]\n",
    "  -h \t\tPrints the command usage.\n",
    "  -n idx\tChecks the PSL property specified with <idx>.\n",
    "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n",
    "\t\tIf no property is specified, checks all PSL properties.\n",
    "  -k max_length\tChecks the property using <max_length> value instead of using the\n\t\tvariable <bmc_length> "
    "value.\n",
    "  -l loopback\tChecks the property using <loopback> value instead of using the\n\t\tvariable <bmc_loopback> "
    "value.\n",
    "  -o filename\t reads ABW from file.\n\n"};

const char *const kZigUsage[] = {
    "\nUsage: abw_zigzag_inc_bmc [-h | -n idx] [-k max_length]\n",
    "  -h \t\tPrints the command usage.\n",
    "  -s \t\tDo not negate the formula thus looking for a SAT witness.\n",
    "  -o file\tcheck the abw in file \n",
    "  -k max_length\tChecks the property using <max_length> value instead of using \n\t\tthe variable <bmc_length> "
    "value.\n",
    "  -N \t\tDo no virtual unrolling.\n",
    "  -S \t\tUse standard incremental SAT solver interface.\n"};

const char *const kPrintUsage[] = {
    "\nUsage: abw_print_smv -o file_in [-d file_out | -s | -n | -h]\n",
    "  -h \t\tPrints the command usage.\n",
    "  -o file reads abw from file \n",
    "  -d file dumps symbolic problem to file \n",
    "  -s file split TR_Rnonempty, irrelevant if -n is given\n",
    "  -n symbolic problem is the encoding of the nbw explicitely obtained from the nbw \n"};

// N is deduced from the table, so lines can be added without keeping a count. Printing through
// "%s" keeps a percent sign in the text from being read as a format. Returns 1, which makes a
// command asked for -h end with 1 as well.
template <size_t N>
int usage(TamrixEnv_ptr env, const char *const (&lines)[N])
{
  for (const char *l : lines) StreamMgr_print_error(streams_of(env), "%s", l);
  return 1;
}

}  // namespace

// Options are handled before the model is looked at, so -h works with nothing loaded. Then come
// the model's state, the file name and the file, and the first failure ends the command.
int ABW_CommandCheckPSLSpecBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  // The bound and loopback set here are defaults from the system options; the option handler
  // overwrites them through the pointers when -k or -l is given.
  int k = get_bmc_pb_length(opts_of(env));
  int l = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts_of(env)), nullptr);
  int negate = 1;
  CStrHold file_name;
  const int r = bmc_cmd_options_handling(env, argc, argv, nullptr, &k, &l, &negate, &file_name.s);
  if (r == SUGAR_OPT_HELP) return usage(env, kCheckUsage);
  if (r != SUGAR_OPT_OK) return 1;
  // The order matters for the user: with neither step done, only the message about flattening
  // appears, and that is the command to run first.
  if (!flattened(env) || !bmc_set_up(env)) return 1;
  if (file_name.s == nullptr) return usage(env, kCheckUsage);
  FileHold file;
  file.f = std::fopen(file_name.s, "r");
  if (file.f == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file %s\n", file_name.s);
    return 1;
  }
  // The two 1s ask for increasing bounds and for solving. The file name goes in twice, the last
  // time as the name the reader puts into its messages about labels.
  return ABW_BmcGenSolvePsl(env, file.f, k, l, 1, 1, 0, negate, file_name.s, file_name.s);
}

int ABWBmc_CommandHJLZigzagInc(TamrixEnv_ptr env, int argc, char **argv)
{
  int k = get_bmc_pb_length(opts_of(env));
  int negate = 1, virtual_unrolling = 1, standard_interface = 0;
  CStrHold file_name;
  // The values set above are defaults again: virtual unrolling on, standard interface off, and k
  // from the system options.
  const int r = bmc_HJL_cmd_options_handling(env, argc, argv, Prop_Psl, nullptr, &k, &file_name.s,
                                             &virtual_unrolling, &standard_interface, &negate);
  if (r == SUGAR_OPT_HELP) return usage(env, kZigUsage);
  if (r != SUGAR_OPT_OK) return 1;
  if (!flattened(env) || !bmc_set_up(env)) return 1;
  if (file_name.s == nullptr) return usage(env, kZigUsage);
  FileHold file;
  file.f = std::fopen(file_name.s, "r");
  if (file.f == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file %s\n", file_name.s);
    return 1;
  }
  return ABW_BmcGenSolveSBMC(env, file.f, k, virtual_unrolling, 1, standard_interface, file_name.s);
}

// Needs neither a flattened model nor a BMC setup: the symbol table comes straight from the
// environment. The SMV text goes to the output file or stream, while the automaton listing and the
// messages use the stream manager.
int ABW_CommandPrintSMV(TamrixEnv_ptr env, int argc, char **argv)
{
  const clock_t start = clock();
  StreamMgr_ptr streams = streams_of(env);
  CStrHold in_name, out_name;
  int split = 0, ltl = 0, nbw = 0;
  // The option scanner keeps its position in globals shared by the commands, so it has to be reset
  // or it would go on where the previous command stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hsnlo:d:")) != EOF) {
    switch (c) {
      case 'h': return usage(env, kPrintUsage);
      case 'o':
        // A repeated option replaces the earlier name: with "-o a -o b" the string a is freed here
        // and b is read. The same goes for -d.
        free(in_name.s);
        in_name.s = util_strsav(util_optarg);
        break;
      case 'd':
        free(out_name.s);
        out_name.s = util_strsav(util_optarg);
        break;
      case 's': split = 1; break;
      case 'l': ltl = 1; break;
      case 'n': nbw = 1; break;
      default: return 0;
    }
  }
  if (argc != util_optind) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return 0;
  }
  if (in_name.s == nullptr) return usage(env, kPrintUsage);
  FileHold in, outf;
  in.f = std::fopen(in_name.s, "r");
  // Opened before the automaton is read, so a bad path is reported without any work. Mode "w"
  // empties an existing file at this point.
  if (out_name.s != nullptr) outf.f = std::fopen(out_name.s, "w");
  if (in.f == nullptr || (out_name.s != nullptr && outf.f == nullptr)) {
    // If neither file could be opened, the input is the one named.
    StreamMgr_print_error(streams, "Unable to open file %s\n", in.f == nullptr ? in_name.s : out_name.s);
    return 1;
  }
  SugarAutomatonHold aut;
  aut.a = ABW_ReadFromFile(env, in.f, in_name.s);
  if (aut.a == nullptr) return 1;
  StreamMgr_print_error(streams, "The ABW:\n");
  Sugar_AutomatonPrint(aut.a, streams, 5);
  SymbTable_ptr st = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
  SugarSmvHold smv{env};
  FILE *out = outf.f != nullptr ? outf.f : out_of(env);
  MasterPrinter_ptr printer = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  if (nbw) {
    SugarAutomatonHold x;
    // With -n the alternating automaton is first expanded into a nondeterministic one, and that is
    // encoded. x lives only in this block, so its listing has to be printed here, while smv
    // outlasts it.
    x.a = Sugar_AutomatonExpand(aut.a);
    smv.s = Sugar_AutomatonGetSMV(st, x.a, split);
    StreamMgr_print_error(streams, "The NBW:\n");
    Sugar_AutomatonPrint(x.a, streams, 5);
    Sugar_Automaton_SMVPrintModuleBuchi(out, printer, smv.s, ltl);
  } else {
    smv.s = Sugar_AutomatonGetSMV(st, aut.a, split);
    Sugar_Automaton_SMVPrintModule(out, printer, smv.s, ltl, 0);
  }
  if (outf.f != nullptr) {
    // Closed by hand because buffered text may be written only now; a full disk can first show up
    // in this result, which a destructor could not report.
    const bool failed = std::fclose(outf.f) != 0;
    // Cleared even when the close failed, since the stream is gone either way and a second fclose
    // on it would be undefined.
    outf.f = nullptr;
    if (failed) {
      StreamMgr_print_error(streams, "Unable to write file %s\n", out_name.s);
      return 1;
    }
  }
  if (verbose(env)) std::fprintf(out_of(env), "\nDEBUG: automatontime: %.4f\n", seconds_since(start));
  return 0;
}

namespace {
const char *const kVisUsage[] = {"\nUsage: abw_get_vis_nbw [-h | -n idx]\n", "  -h \t\tPrints the command usage.\n",
                                 "  -i file reads abw from file \n", "  -d generate deterministic automaton\n"};
}  // namespace

// Reads the automaton, expands it, determinises the result if asked, and prints it. No symbol
// table or machine is used, so the command works without a model.
int ABW_CommandGetVISNBW(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  CStrHold in_name;
  bool det = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hdi:")) != EOF) {
    switch (c) {
      case 'h': return usage(env, kVisUsage);
      case 'i':
        free(in_name.s);
        in_name.s = util_strsav(util_optarg);
        break;
      case 'd': det = true; break;
      default: return 0;
    }
  }
  if (argc != util_optind) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return 0;
  }
  if (in_name.s == nullptr) return usage(env, kVisUsage);
  FileHold in;
  in.f = std::fopen(in_name.s, "r");
  if (in.f == nullptr) {
    StreamMgr_print_error(streams, "Unable to open file %s\n", in_name.s);
    return 1;
  }
  clock_t t0 = clock();
  SugarAutomatonHold aut;
  aut.a = ABW_ReadFromFile(env, in.f, in_name.s);
  if (aut.a == nullptr) return 1;
  if (verbose(env)) std::fprintf(out_of(env), "\nDEBUG: ABWstructure: %.4f\n", seconds_since(t0));
  // Restarted so that the next DEBUG line covers the expansion without the reading.
  t0 = clock();
  SugarAutomatonHold x;
  x.a = Sugar_AutomatonExpand(aut.a);
  if (verbose(env)) std::fprintf(out_of(env), "\nDEBUG: getVISNBW: %.4f\n", seconds_since(t0));
  if (det) {
    SugarAutomatonHold d;
    // Works on the expanded automaton, not on the one from the file, so the expansion is needed
    // with or without -d.
    d.a = Sugar_AutomatonDeterministic(x.a);
    Sugar_AutomatonPrint(d.a, streams, 5);
  } else {
    Sugar_AutomatonPrint(x.a, streams, 5);
  }
  // Pushes the buffered output out before the command returns.
  std::fflush(out_of(env));
  return 0;
}
