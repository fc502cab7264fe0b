// Leaf implementations against their contracts: building the SMV model of
// an implementation, its compatibility with the component's interface, the
// per-contract check and the reset that leaves no model behind.
#include "addons/kesto/kestoImplementation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "addons/ic3/ic3Smt.h"
#include "addons/kesto/kestoRefinement.h"
#include "addons/recept/recept.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/cmd/cmd.h"
#include "core/compile/HrcNode.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/fsm/machines.h"
#include "core/node/node_contexts.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/trace.h"
#include "core/utils/Slist.h"

namespace {

// Runs one framework command with the words as its argument vector, the command name first. The
// words are only borrowed for the call, so a c_str() passed in must outlive it. Callers take any
// nonzero result as failure.
int run(TamrixEnv_ptr env, std::initializer_list<const char *> words)
{
  std::vector<const char *> argv(words);
  return Cmd_CommandExecuteArgv(env, (int)argv.size(), argv.data());
}

// Sends the output stream to a sink for its lifetime: the engines' own
// lines are not part of the contract report.
struct QuietOutput {
  // Covers only the output stream. What the engines print on the error stream still reaches the
  // user while an instance is alive.
  StreamMgr_ptr s;
  FILE *sink;
  // Stays null unless a sink was opened, and is what the destructor puts back.
  FILE *saved = nullptr;
  explicit QuietOutput(StreamMgr_ptr streams) : s(streams), sink(std::tmpfile())
  {
    // Without a temporary file nothing is redirected and the engines' lines show through. The
    // destructor makes the same test, so the stream is restored exactly when it was replaced.
    if (sink == nullptr) return;
    // The reset hands back the stream in use before, which must be kept here because the
    // destructor needs it to restore the output.
    saved = StreamMgr_reset_output_stream(s);
    StreamMgr_set_output_stream(s, sink);
  }
  ~QuietOutput()
  {
    if (sink == nullptr) return;
    (void)StreamMgr_reset_output_stream(s);
    // The saved stream goes back before the sink is closed, so that the manager never holds a
    // closed file.
    StreamMgr_set_output_stream(s, saved);
    std::fclose(sink);
  }
};

// Array variables keep their type under a getter of their own, so the kind of symbol is asked
// first. The symbol must be a variable or an array variable of the table.
SymbType_ptr kesto_type_of(SymbTable_ptr st, node_ptr k)
{
  if (SymbTable_is_symbol_variable_array(st, k)) return SymbTable_get_variable_array_type(st, k);
  return SymbTable_get_var_type(st, k);
}

// The type of an SMV symbol: a variable's declared type, a define's or a
// parameter's through what it stands for.
SymbType_ptr smv_type_of(SymbTable_ptr st, node_ptr s)
{
  if (SymbTable_is_symbol_define(st, s) || SymbTable_is_symbol_parameter(st, s)) {
    // Defines are expanded first, so a define that merely renames a variable or an array takes
    // that variable's declared type. Any other expression falls through to the type checker.
    node_ptr e = Compile_FlattenSexpExpandDefine(st, s, nullptr);
    if (e != nullptr && SymbTable_is_symbol_variable_array(st, e)) return SymbTable_get_variable_array_type(st, e);
    if (e != nullptr && SymbTable_is_symbol_var(st, e)) return SymbTable_get_var_type(st, e);
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e != nullptr ? e : s, nullptr);
  }
  if (SymbTable_is_symbol_variable_array(st, s)) return SymbTable_get_variable_array_type(st, s);
  if (SymbTable_is_symbol_var(st, s)) return SymbTable_get_var_type(st, s);
  // A symbol that is neither variable, array, define nor parameter has no type here. types_match
  // turns the null into a mismatch, so callers need no test of their own.
  return nullptr;
}

// The same values in any order: an enumeration is a set of values, and
// the contract reader keeps them in the reverse of the written order.
bool same_enum_values(SymbType_ptr a, SymbType_ptr b)
{
  if (!SymbType_is_enum(a) || !SymbType_is_enum(b)) return false;
  // The nodes are sorted and compared by address, which works because equal values are the same
  // node. {a, b} and {b, a} sort to the same vector, while {a, b} and {a, c} differ.
  std::vector<node_ptr> va, vb;
  for (node_ptr l = SymbType_get_enum_type_values(a); l != nullptr; l = cdr(l)) va.push_back(car(l));
  for (node_ptr l = SymbType_get_enum_type_values(b); l != nullptr; l = cdr(l)) vb.push_back(car(l));
  std::sort(va.begin(), va.end());
  std::sort(vb.begin(), vb.end());
  return va == vb;
}

// The order of the arguments matters: a is the contract's type and b the implementation's. Only b
// may be a shared memory type, in which case a is converted to its shared form before comparing.
bool types_match(SymbType_ptr a, SymbType_ptr b)
{
  if (a == nullptr || b == nullptr) return false;
  if (SymbType_equals(a, b) || same_enum_values(a, b)) return true;
  if (SymbType_is_memory_shared(b)) return SymbType_equals(SymbType_make_memory_shared(a), b);
  return false;
}

// These two tests decide which defines may stand for a port: dynamic ones for event ports, static
// ones for the rest. Category 16 passes both, so such a define fits either kind of port.
bool is_dynamic(SymbolCategory c) { return (c >= 6 && c <= 11) || c == 16; }
bool is_static(SymbolCategory c) { return c == 1 || c == 5 || c == 16; }

// What every comparison needs, gathered once per check. It owns only the file name, which is used
// in messages. The component and both tables belong to others and must outlive it.
struct Compat {
  KestoComponent_ptr comp;
  SymbTable_ptr kt;  // the component's table
  SymbTable_ptr st;  // the implementation's
  std::string file;
};

// 0 when the SMV symbol implementing k (under context ctx) fits; 1 after
// the mismatch message.
int compare_symbol(const Compat &c, node_ptr k, node_ptr ctx, bool old_format)
{
  TamrixEnv_ptr env = c.comp->env;
  // A null context looks k up as a symbol of main under its own name. Otherwise the name is
  // prefixed with the instance, so the same contract symbol is compared at both levels.
  node_ptr s = ctx == nullptr ? k : CompileFlatten_concat_contexts(env, ctx, k);
  SymbType_ptr tk = kesto_type_of(c.kt, k);
  SymbType_ptr ts = smv_type_of(c.st, s);
  const SymbolCategory ck = SymbTable_get_symbol_category(c.kt, k);
  const SymbolCategory cs = SymbTable_get_symbol_category(c.st, s);
  const bool port = KestoComponent_is_symbol_port(c.comp, k);
  const bool input = KestoComponent_is_var_direction_eq(c.comp, k, KESTO_PORT_INPUT);
  const bool event = port && KestoComponent_is_port_event(c.comp, k);
  const bool define = SymbTable_is_symbol_define(c.st, s);
  // The type is tested first, and the role of the symbol only when the type fits. A mismatch of
  // either kind gives the same message, which shows both types and the SMV category.
  bool ok = types_match(tk, ts);
  auto fits_define = [&] { return event ? is_dynamic(cs) : is_static(cs); };
  if (ok) {
    if (old_format) {
      // In the old format there is no instance to look into. Inputs must have the very same
      // category, and the other symbols may also be defines of the fitting kind.
      ok = input ? ck == cs : (define ? fits_define() : ck == cs);
    } else if (ctx != nullptr) {
      // Inside the instance an input has to be a formal parameter, since its value comes from
      // main. Other symbols are the module's own variables of the same category, or defines that
      // fit.
      ok = input ? SymbTable_is_symbol_parameter(c.st, s) : (define ? fits_define() : ck == cs);
    } else if (input) {
      // In main an input is normally a variable. An enumeration with exactly one value may also be
      // a define of category 1. The empty list is tested before its tail is read.
      const bool one_value_enum = SymbType_is_enum(tk) && SymbType_get_enum_type_values(tk) != nullptr &&
                                  cdr(SymbType_get_enum_type_values(tk)) == nullptr;
      ok = (define && cs == 1 && one_value_enum) ||
           ((SymbTable_is_symbol_var(c.st, s) || SymbTable_is_symbol_variable_array(c.st, s)) && ck == cs);
    } else {
      // Includes defines of no listed category, which cannot implement a
      // port: reported, not an internal error.
      ok = define && fits_define();
    }
  }
  if (ok) return 0;
  const char *dir = KestoComponent_get_var_direction_as_string(c.comp, k);
  StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                         "Error: the %s %s %N of component %N has type %s while the\n"
                         "implementation has a %s with the same name with type %s\n",
                         port && dir != nullptr ? dir : "", port ? "port" : "parameter", k, c.comp->name,
                         event ? "event" : kesto_type_text(env, tk).c_str(), SymbTable_sprint_category(c.st, s),
                         kesto_type_text(env, ts).c_str());
  // Returned rather than raised, so that the caller can sum the mismatches and report all of them
  // before it ends the command.
  return 1;
}

// The variables and arrays of the component's own layer, in the order of the layer. That order
// also fixes the order of the messages and of the formal parameters in the template.
std::vector<node_ptr> interface_symbols(SymbTable_ptr kt)
{
  std::vector<node_ptr> out;
  SymbLayer_ptr layer = SymbTable_get_layer(kt, KESTO_COMPONENT_LAYER);
  // A component without this layer has no interface symbols, and callers get an empty list rather
  // than an error.
  if (layer == nullptr) return out;
  SymbLayerIterator it;
  SymbLayer_gen_iter(layer, &it, STT_VAR | STT_VARIABLE_ARRAY);
  for (; !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    node_ptr n = SymbLayer_iter_get_symbol(layer, &it);
    // The array itself is already in the list as one symbol, so listing its elements too would
    // compare and report the same port several times.
    if (node_get_type(n) == ARRAY) continue;  // elements of arrays
    out.push_back(n);
  }
  return out;
}

// Only prints. The caller counts the error, as it does with the result of compare_symbol.
void not_declared(const Compat &c, node_ptr k)
{
  TamrixEnv_ptr env = c.comp->env;
  StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                         "Error: the %s %N of component %N is not declared in the\nimplementation in file %s\n",
                         KestoComponent_is_symbol_port(c.comp, k) ? "port" : "parameter", k, c.comp->name,
                         c.file.c_str());
}

// Copies the child list into a vector in the same order. A node without a list is a leaf and gives
// an empty vector.
std::vector<HrcNode_ptr> children_of(HrcNode_ptr n)
{
  std::vector<HrcNode_ptr> out;
  Slist_ptr l = HrcNode_get_child_hrc_nodes(n);
  if (l == nullptr) return out;
  for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i)) out.push_back((HrcNode_ptr)Siter_element(i));
  return out;
}

}  // namespace

void kesto_cmd_custom_reset(TamrixEnv_ptr env)
{
  // The same restart as after an HRELTL check, so that both leave the
  // environment alike.
  Hreltl_reset_model_state(env);
}

// The model structure is tested for null first, because the question can be asked before the
// structure exists.
bool kesto_smv_model_read(void) { return cmps != nullptr && cmp_struct_get_read_model(cmps) != 0; }

// Stops after flattening, which gives the symbols and the module hierarchy but no encoding and no
// machine. The code of the first command that fails is returned, 0 when both succeed.
int kesto_read_smv_hierarchy(TamrixEnv_ptr env, const char *file)
{
  QuietOutput quiet(kesto_streams(env));
  if (int r = run(env, {"read_model", "-i", file}); r != 0) return r;
  return run(env, {"flatten_hierarchy"});
}

// One step further than kesto_read_smv_hierarchy: the variables are encoded too, but no machine is
// built. Each command needs the one before it, so the first failure ends the sequence.
int kesto_encode_smv_model(TamrixEnv_ptr env, const char *file)
{
  QuietOutput quiet(kesto_streams(env));
  if (int r = run(env, {"read_model", "-i", file}); r != 0) return r;
  if (int r = run(env, {"flatten_hierarchy"}); r != 0) return r;
  return run(env, {"encode_variables"});
}

bool kesto_model_needs_smt(TamrixEnv_ptr env)
{
  SymbTable_ptr st = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
  // One function is enough, whatever the variables are, so the walk over the variables is skipped.
  if (SymbTable_get_functions_num(st) > 0) return true;
  bool infinite = false;
  SymbTableIterator it;
  SymbTable_gen_iter(st, &it, STT_VAR);
  for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    SymbType_ptr t = SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &it));
    // A single variable of infinite precision decides for the whole model. A variable without a
    // type does not count.
    infinite = infinite || (t != nullptr && SymbType_is_infinite_precision(t));
  }
  return infinite;
}

int kesto_build_smv_model(TamrixEnv_ptr env, const char *file, int algorithm)
{
  // Unknown engine codes are refused before any command runs, so the call leaves the environment
  // as it was.
  if (algorithm != 0 && algorithm != 3 && algorithm != 4 && algorithm != 6) return 1;
  QuietOutput quiet(kesto_streams(env));
  if (int r = run(env, {"read_model", "-i", file}); r != 0) return r;
  if (int r = run(env, {"flatten_hierarchy"}); r != 0) return r;
  if (int r = run(env, {"encode_variables"}); r != 0) return r;
  // Integer and real variables (and functions) have no BDD or SAT machine:
  // every engine but bdd takes the SMT model; bdd is refused by the
  // framework's own message.
  if (algorithm != 3 && kesto_model_needs_smt(env)) return run(env, {"go_zolv"});
  // Here the model is finite, or the engine is bdd. Code 4 shares the BDD machine with 3, which
  // matches check_prop_at_index, where both codes run the same LTL command.
  switch (algorithm) {
    case 3: case 4: return run(env, {"build_model"});
    // The boolean model is built only after build_model succeeded. A failure of the first step
    // gives 1, one of the second gives that command's own code.
    case 6: return run(env, {"build_model"}) != 0 ? 1 : run(env, {"build_boolean_model"});
    // Only code 0 gets here, since the test at the top let no other value through. Bounded model
    // checking takes the boolean model and then its own setup, without the BDD machine.
    default: return run(env, {"build_boolean_model"}) != 0 ? 1 : run(env, {"bmc_setup"});
  }
}

// The model in file must already be read and flattened, as the symbol table and the hierarchy are
// taken from the environment. The interface is compared twice, with main's symbols and with those
// of the component's instance. Mismatches are counted and printed as they are found, and the
// command ends only afterwards, so one run shows them all.
void KestoComponent_check_implementation_compatibility(KestoComponent_ptr self, const char *file)
{
  TamrixEnv_ptr env = self->env;
  StreamMgr_ptr s = kesto_streams(env);
  Compat c{self, self->symb_table, (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE), file};
  HrcNode_ptr root = (HrcNode_ptr)TamrixEnv_get_value(env, ENV_HRC_HIERARCHY);
  const bool old_format = kesto_opt(env, KESTO_OLD_SMV_FORMAT);
  const std::vector<node_ptr> syms = interface_symbols(c.kt);
  // Errors among main's symbols. They are kept apart from C, the errors of the instance, because
  // the old format has only this level.
  int S = 0;
  for (node_ptr k : syms) {
    // A stutter port may be absent from the model without an error. If it is declared, it is
    // compared like any other symbol.
    if (SymbTable_is_symbol_declared(c.st, k)) S += compare_symbol(c, k, nullptr, old_format);
    else if (!KestoComponent_is_stutter_var(self, k)) {
      not_declared(c, k);
      ++S;
    }
  }
  std::string text;
  HrcNode_ptr module = nullptr;
  const std::vector<HrcNode_ptr> kids = root != nullptr ? children_of(root) : std::vector<HrcNode_ptr>{};
  // The hierarchy problems are stored as text instead of raised at once, because the old format
  // expects one of them: there a well formed hierarchy is the error.
  if (kids.size() != 1) {
    text = "Error: main module must have exactly one module instance.";
  } else {
    // Depth first from the root, kept iterative.
    std::vector<HrcNode_ptr> todo{root};
    while (!todo.empty() && module == nullptr) {
      HrcNode_ptr n = todo.back();
      todo.pop_back();
      // The crude name is preferred for the comparison with the component. The plain name serves
      // only when there is none.
      node_ptr type = HrcNode_get_crude_name(n);
      if (type == nullptr) type = HrcNode_get_name(n);
      // The root is left out, so main itself can never be taken for the component, even if the two
      // names agree.
      if (n != root && type != nullptr &&
          kesto_node_text(env, Kesto_get_atom_from_symbol(type)) == kesto_node_text(env, Kesto_get_atom_from_symbol(self->name)))
        module = n;
      std::vector<HrcNode_ptr> ch = children_of(n);
      // Pushed in reverse, so that the first child is popped first and the search meets the
      // modules in their written order. With children A and B, B is pushed before A and A is
      // visited next.
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) todo.push_back(*it);
    }
    // The search covers the whole hierarchy although the module must sit directly in main. This
    // lets a component nested deeper get its own message instead of being reported as absent.
    if (module == nullptr) text = "Error: there is no module named as the component.";
    else if (HrcNode_get_parent(module) != root)
      text = "Error: the module corresponding to the component must be instantiated in main.";
  }
  // An empty text means the hierarchy is that of the new format, which contradicts the option.
  // With the old format the check ends here and the instance is not compared.
  if (old_format) {
    if (text.empty())
      Kesto_warning_or_error_message(env, false,
                                     "Error: the implementation in file %s\nis written according to format of kesto "
                                     "version > 1.2.0,\nbut %s has been set.\n",
                                     file, KESTO_OLD_SMV_FORMAT);
    if (S > 0) Kesto_warning_or_error_message(env, false, "");
    return;
  }
  if (!text.empty())
    Kesto_warning_or_error_message(env, false,
                                   "%s\nIf the model in file %s\nis written according to the deprecated format of "
                                   "kesto version <= 1.2.0,\nyou need to issue 'set %s' or update the model.\n",
                                   text.c_str(), file, KESTO_OLD_SMV_FORMAT);
  int C = 0;
  // The instance name as the flattener writes contexts.
  node_ptr ctx = CompileFlatten_concat_contexts(env, nullptr, HrcNode_get_instance_name(module));
  for (node_ptr k : syms) {
    node_ptr sk = CompileFlatten_concat_contexts(env, ctx, k);
    // The same rule for absent stutter ports as in main, now with names qualified by the instance.
    // The old format has already returned, so the flag is plainly false.
    if (SymbTable_is_symbol_declared(c.st, sk)) C += compare_symbol(c, k, ctx, false);
    else if (!KestoComponent_is_stutter_var(self, k)) {
      not_declared(c, k);
      ++C;
    }
  }
  bool arrays = false;
  // One array in the interface switches off both tests below, the one for extra symbols of main
  // and the one for the number of formal parameters.
  for (node_ptr k : syms) arrays = arrays || SymbTable_is_symbol_variable_array(c.kt, k);
  if (!arrays) {
    // Symbols of main beyond the interface: the instance's own names are
    // not in main's layer, only the variables and defines main declares.
    std::vector<node_ptr> extra;
    SymbLayer_ptr model_layer = SymbTable_get_layer(c.st, "model");
    if (model_layer != nullptr) {
      SymbLayerIterator it;
      SymbLayer_gen_iter(model_layer, &it, STT_VAR | STT_DEFINE);
      for (; !SymbLayer_iter_is_end(model_layer, &it); SymbLayer_iter_next(model_layer, &it)) {
        node_ptr n = SymbLayer_iter_get_symbol(model_layer, &it);
        // A name of main is a plain atom or a DOT with nothing on its left. A DOT with a left
        // side, such as inst.x, belongs to an instance.
        const bool own = node_get_type(n) == ATOM || (node_get_type(n) == DOT && car(n) == nullptr);
        if (!own) continue;  // the instance's, or an element of an array
        if (!SymbTable_is_symbol_declared(c.kt, n)) extra.push_back(n);
      }
    }
    if (!extra.empty()) {
      // All the extra symbols are listed under one heading and count as a single error, since only
      // whether C is zero matters.
      StreamMgr_print_error(s,
                            "Error: the following symbols of the main module of the implementation in file %s are "
                            "not declared in\ncomponent ",
                            file);
      StreamMgr_nprint_error(s, kesto_printer(env), "%N:\n", self->name);
      for (node_ptr n : extra) StreamMgr_nprint_error(s, kesto_printer(env), "%N\n", n);
      ++C;
    }
    // The component's inputs are the module's formal parameters, one each;
    // a stutter port the model does not take as an input has none.
    bool stutter = false;
    for (node_ptr k : syms) stutter = stutter || KestoComponent_is_stutter_var(self, k);
    // If main declares stutter as an input variable, the model does take it, so it stays in the
    // expected number.
    if (stutter && SymbTable_is_symbol_input_var(c.st, kesto_find(env, DOT, nullptr, kesto_atom(env, "stutter"))))
      stutter = false;
    // With three inputs, one of them a stutter port the model does not take, the module needs
    // exactly two formal parameters.
    const int inputs = KestoComponent_get_input_symbols_num(self) - (stutter ? 1 : 0);
    // Only the numbers are compared here. The names of the inputs were already looked up in the
    // instance by the loop above.
    if (inputs != HrcNode_get_formal_parameters_length(module)) {
      StreamMgr_nprint_error(s, kesto_printer(env), "Error: the following formal parameters of the %N", self->name);
      StreamMgr_print_error(s, " module of the implementation in file %s are not declared in\ncomponent ", file);
      StreamMgr_nprint_error(s, kesto_printer(env), "%N:\n", self->name);
      for (Oiter it = HrcNode_get_formal_parameters_iter(module); !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr f = car((node_ptr)Oiter_element(it));
        // The component's table may hold the name bare or under an empty context, so a plain atom
        // is tried in both forms before it is listed as undeclared.
        node_ptr flat = node_get_type(f) == ATOM ? kesto_find(env, DOT, nullptr, f) : f;
        if (!SymbTable_is_symbol_declared(c.kt, f) && !SymbTable_is_symbol_declared(c.kt, flat))
          StreamMgr_nprint_error(s, kesto_printer(env), "%N\n", f);
      }
      ++C;
    }
  }
  // Both counts wait until here so that every mismatch is already printed. The text is empty
  // because the details are on the error stream.
  if (C > 0) Kesto_warning_or_error_message(env, false, "");
  if (S > 0) Kesto_warning_or_error_message(env, false, "");
}

namespace {

// Auto on an SMT machine: IC3 by k-liveness (6) when the engine takes the
// machine's constraints, else SMT bounded model checking (0).
int resolve_smt_auto(TamrixEnv_ptr env, SexpFsm_ptr fsm)
{
  // The options come from the environment as for an LTL check, so the test judges the machine
  // under the settings k-liveness would run with. Without a machine the answer is bounded model
  // checking.
  Ic3_zolvic3_opts ic3;
  Ic3_zolvic3_opts_init_ltl(&ic3, env);
  return fsm != nullptr && Ic3_smt_check_theory_fsm_constraints(env, fsm, &ic3, false) ? 6 : 0;
}

// Checks the LTL property at index with the engine of the algorithm code (3
// or 4 BDD, 6 IC3 by k-liveness, 0 bounded model checking; the SMT engines
// on an SMT model); the verdict is left on the property. An engine failure
// ends the command with the message of the check that asked.
void check_prop_at_index(TamrixEnv_ptr env, int index, int algorithm, bool smt, const char *check)
{
  const std::string n = std::to_string(index);
  // The bound is the framework's current problem length, read at each call. Only the bounded
  // engine, code 0, uses it.
  const std::string k = std::to_string(get_bmc_pb_length(kesto_opts(env)));
  int rc = 0;
  {
    // Lives in a block of its own, so that the output stream is back in place before a failure
    // ends the command below.
    QuietOutput quiet(kesto_streams(env));
    switch (algorithm) {
      case 3: case 4: rc = run(env, {"check_ltlspec", "-n", n.c_str()}); break;
      case 6:
        rc = smt ? run(env, {"check_ltlspec_klive", "-i", "-n", n.c_str()})
                 : run(env, {"check_ltlspec_klive", "-n", n.c_str()});
        break;
      case 0:
        rc = smt ? run(env, {"zolv_check_ltlspec_sbmc_inc", "-n", n.c_str(), "-k", k.c_str()})
                 : run(env, {"check_ltlspec_sbmc_inc", "-n", n.c_str(), "-k", k.c_str()});
        break;
      default:
        ErrorMgr_internal_error(kesto_errmgr_of(env), "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__,
                                __func__);
    }
  }
  if (rc == 0) return;
  if (algorithm == 6) Kesto_warning_or_error_message(env, false, "Error: something went wrong during the kliveness check\n");
  Kesto_warning_or_error_message(env, false, "Error: something went wrong during %s with bmc algorithm\n", check);
}

}  // namespace

// The model must have been built for the engine beforehand, because only properties are added and
// checked here. One result is appended per contract checked, and what the vector already holds is
// kept. The text flag affects printing alone: verdict, witness and XML are filled in either way.
void KestoImplementation_check(KestoSpec_ptr spec, KestoComponent_ptr comp, int algorithm, const char *file,
                               std::vector<KestoImplResult> *results, bool text)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  StreamMgr_ptr s = kesto_streams(env);
  KestoComponent_check_implementation_compatibility(comp, file);
  SymbTable_ptr st = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  OptsHandler_ptr opts = kesto_opts(env);
  const bool smt = kesto_model_needs_smt(env);
  for (KestoContract_ptr contract : KestoComponent_get_contract_list(comp)) {
    // The normalised guarantee is checked, so one LTL property covers the contract as a whole.
    node_ptr formula = KestoContract_get_norm_guarantee(contract);
    {
      // Warnings become errors during the syntactic check, which lets the protected call report
      // them as a failure. The user's setting is put back on both outcomes before the result is
      // looked at.
      const bool saved = kesto_opt(env, KESTO_MAKE_WARNINGS_ERRORS);
      OptsHandler_set_bool_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS, true);
      const bool fine = ErrorMgr_protect(kesto_errmgr_of(env), [&] {
        KestoSyntacticCheck_check_local_var_decls(spec, comp, formula);
      });
      OptsHandler_set_bool_option_value(opts, KESTO_MAKE_WARNINGS_ERRORS, saved);
      if (!fine) {
        StreamMgr_nprint_error(s, kesto_printer(env),
                               "the check of the implementation of the contract %N\ncannot be performed until the "
                               "warnings are resolved\n\n",
                               KestoContract_get_id(contract));
        // A contract skipped here leaves no entry in results, so the vector can be shorter than
        // the contract list. Match results by their contract and not by position.
        continue;
      }
    }
    // Through the property text: the SMV parser resolves the names as the
    // framework's own commands do.
    const std::string prop_text = kesto_node_text(env, Kesto_remove_nil_context_from_expr(env, formula));
    const int index = PropDb_prop_parse_and_add(db, st, prop_text.c_str(), Prop_Ltl, nullptr);
    // A negative index means that the text did not become a property of this model. No index would
    // then be valid for the calls below.
    if (index < 0) Kesto_warning_or_error_message(env, false, "Error: the contract cannot be checked on the model\n");
    KestoImplResult r;
    r.contract = KestoContract_get_id(contract);
    if (text) {
      StreamMgr_nprint_output(s, kesto_printer(env), "Checking implementation of contract %N ... ", r.contract);
      // Flushed before the engine starts, so the user sees which contract is running. The verdict
      // is printed later on the same line.
      std::fflush(StreamMgr_get_output_stream(s));
    }
    // Auto is resolved once, on the first contract checked: BDDs for a
    // finite model, else SMT IC3 by k-liveness when it takes the machine's
    // constraints, else SMT bounded model checking.
    if (algorithm == 4 && smt)
      algorithm = resolve_smt_auto(env, Prop_compute_ground_sexp_fsm(env, PropDb_get_prop_at_index(db, index)));
    check_prop_at_index(env, index, algorithm, smt, "kesto_check_implementation");
    Prop_ptr prop = PropDb_get_prop_at_index(db, index);
    const Prop_Status status = Prop_get_status(prop);
    // Whatever is neither true nor false counts as holding up to the bound. That is how bounded
    // model checking ends when it finds no counterexample.
    r.value = status == Prop_True ? KESTO_VALUE_OK : status == Prop_False ? KESTO_VALUE_NOT_OK : KESTO_VALUE_BOUND_OK;
    // With counterexamples switched off the verdict is still NOT OK, but witness and witness_xml
    // stay empty.
    if (status == Prop_False && opt_counter_examples(opts)) {
      // Traces are numbered from 1 and the trace manager indexes from 0, so trace 1 is read at
      // index 0. A value of 0 or less means that no trace was recorded.
      const int trace = Prop_get_trace(prop);
      if (trace <= 0) {
        Kesto_warning_or_error_message(env, true, "Warning: %s could not find a trace to print.\n",
                                       "kesto_check_implementation");
      } else {
        // The changes-only explainer alone: no trace header.
        FILE *cap = std::tmpfile();
        // If no temporary file can be had, the text witness stays empty. The XML form is made from
        // the trace itself and does not depend on the file.
        if (cap != nullptr) {
          TraceOpt_ptr topt = TraceOpt_create_from_env(env);
          TraceOpt_set_output_stream(topt, cap);
          (void)TraceMgr_execute_plugin(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)), topt, 0, trace - 1);
          TraceOpt_destroy(topt);
        }
        if (cap != nullptr) {
          // The explainer left the file position at the end, so reading has to start over from the
          // beginning.
          std::rewind(cap);
          char buf[4096];
          size_t got;
          while ((got = std::fread(buf, 1, sizeof buf, cap)) > 0) r.witness.append(buf, got);
          std::fclose(cap);
        }
        r.witness_xml = Kesto_trace_as_xml(
            env, TraceMgr_get_trace_at_index(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)), trace - 1));
        if (text) {
          StreamMgr_print_output(s, "\nThe implementation violates the contract,\n");
          StreamMgr_print_output(s, "as demonstrated by the following execution sequence:\n");
          StreamMgr_print_output(s, "%s", r.witness.c_str());
        }
      }
    }
    if (text)
      StreamMgr_print_output(s, "%s", r.value == KESTO_VALUE_OK       ? "[OK]\n"
                                      : r.value == KESTO_VALUE_NOT_OK ? "[NOT OK]\n"
                                                                      : "[BOUNDED OK]\n");
    // The result is moved, so r must not be read after this line.
    results->push_back(std::move(r));
  }
}

namespace {

// An LTL text parsed and flattened over the built model.
node_ptr parse_over_model(TamrixEnv_ptr env, const std::string &text)
{
  // The parser takes an argument vector like that of a command, so the formula is the second word.
  // The prefix and the closing text wrap it into the LTLWFF form that is tested below.
  const char *words[] = {"kesto_check_receptiveness", text.c_str()};
  node_ptr parsed = nullptr;
  if (Parser_ReadCmdFromString(env, 2, words, "LTLWFF ", ";\n", &parsed) != 0 || parsed == nullptr ||
      node_get_type(parsed) != LTLWFF || car(parsed) == nullptr)
    Kesto_warning_or_error_message(env, false, "Error: the formula %s cannot be read over the model\n", text.c_str());
  return Compile_FlattenSexp((SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE), car(parsed), nullptr);
}

}  // namespace

// Expects a built model, like KestoImplementation_check. The receptiveness problem is set up once
// for the component's inputs, then each contract's assumption is tested against it. A finite model
// is decided by the receptiveness library and does not use the algorithm code, while an SMT model
// turns each test into a property for the chosen engine.
void KestoComponent_check_receptiveness(KestoComponent_ptr self, const char *file, int algorithm)
{
  TamrixEnv_ptr env = self->env;
  StreamMgr_ptr s = kesto_streams(env);
  KestoComponent_check_implementation_compatibility(self, file);
  SymbTable_ptr st = (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE);
  std::vector<node_ptr> inputs;
  SymbLayer_ptr model = SymbTable_get_layer(st, "model");
  if (model != nullptr) {
    SymbLayerIterator it;
    SymbLayer_gen_iter(model, &it, STT_ALL & ~STT_CONSTANT);
    for (; !SymbLayer_iter_is_end(model, &it); SymbLayer_iter_next(model, &it)) {
      node_ptr n = SymbLayer_iter_get_symbol(model, &it);
      // Taken from the model's layer, so these are the nodes the machine knows. A symbol counts
      // only if the component also declares it as a local input, so other variables of main are
      // left out.
      if (SymbTable_is_symbol_declared(self->symb_table, n) && KestoComponent_is_local_var(self, n) &&
          KestoComponent_is_var_direction_eq(self, n, KESTO_PORT_INPUT))
        inputs.push_back(n);
    }
  }
  std::vector<node_ptr> missing;
  // The same question from the other side: inputs of the contract the model does not declare. The
  // problem must not be built on a partial set of inputs.
  for (node_ptr k : interface_symbols(self->symb_table))
    if (KestoComponent_is_var_direction_eq(self, k, KESTO_PORT_INPUT) && !SymbTable_is_symbol_declared(st, k))
      missing.push_back(k);
  if (!missing.empty()) {
    StreamMgr_print_error(s, "Error: some input symbols of kzs component are missing from the smv model:\n");
    for (size_t i = 0; i < missing.size(); ++i)
      StreamMgr_nprint_error(s, kesto_printer(env), i == 0 ? "%N" : ", %N", missing[i]);
    StreamMgr_print_error(s, "\n");
    ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  }
  // Receptiveness asks whether the implementation can go on whatever its inputs do, so without an
  // input there is nothing to test.
  if (inputs.empty()) {
    StreamMgr_print_error(s, "Error: there are no input symbols\n");
    ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  }
  Slist_ptr list = Slist_create();
  // The list grows at its front, so pushing from the last input to the first leaves it in the
  // order of the vector.
  for (auto it = inputs.rbegin(); it != inputs.rend(); ++it) Slist_push(list, *it);
  // Frees the problem and the list however the function is left. The problem goes first because it
  // was created over the list.
  struct Release {
    TamrixEnv_ptr env;
    Slist_ptr list;
    Recept_problem_ptr problem = nullptr;
    ~Release()
    {
      if (problem != nullptr) Recept_problem_destroy(env, problem);
      Slist_destroy(list);
    }
  } release{env, list};
  // Integer and real models (and models with functions) have only their
  // SMT encoding: the dead states come from quantifier elimination and the
  // property goes to the SMT engine of the algorithm code, as in the
  // implementation check.
  const bool smt = kesto_model_needs_smt(env);
  // An SMT model must ask for the SMT encoding explicitly. For a finite one the choice of the
  // method is left to the library.
  release.problem = Recept_problem_create(env, smt ? RECEPT_SMT : RECEPT_ANY,
                                          SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)), nullptr, list);
  // Declared after release and so destroyed before it. The machine, built from the problem, is
  // gone by the time the problem is freed.
  struct Total {
    SexpFsm_ptr fsm = nullptr;
    ~Total()
    {
      if (fsm != nullptr) SexpFsm_destroy(fsm);
    }
  } total;
  // Built once and shared by the tests of all contracts, since it depends on the problem and not
  // on an assumption.
  if (smt) total.fsm = Recept_build_total_fsm(env, release.problem);
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  OptsHandler_ptr opts = kesto_opts(env);
  for (node_ptr id : self->contract_assoc.keys) {
    KestoContract_ptr contract = *self->contract_assoc.find(id);
    // Only the assumption is used: the implementation has to accept every input behaviour the
    // contract assumes, whatever it guarantees.
    node_ptr a = parse_over_model(
        env, kesto_node_text(env, Kesto_remove_nil_context_from_expr(env, KestoContract_get_assumption(contract))));
    StreamMgr_nprint_output(s, kesto_printer(env), "Checking receptiveness wrt to contract %N ... ", id);
    std::fflush(StreamMgr_get_output_stream(s));
    int status;
    if (!smt) {
      QuietOutput quiet(s);
      status = Recept_test_receptiveness(env, release.problem, nullptr, a);
    } else {
      Prop_ptr prop = Recept_build_receptiveness_test(env, release.problem, total.fsm, a);
      // The property belongs to the database once it is added. It is destroyed here only when
      // adding fails and no one else holds it.
      if (PropDb_add(db, prop) != 0) {
        Prop_destroy(prop);
        Kesto_warning_or_error_message(env, false, "Error: the receptiveness property cannot be stored\n");
      }
      // The property just added is the last one, so with five stored properties its index is 4.
      const int index = PropDb_get_size(db) - 1;
      // Resolved on the first contract and kept for the rest, as in the implementation check. The
      // property's own machine is asked, since it is the one the engine will run on.
      if (algorithm == 4) algorithm = resolve_smt_auto(env, Prop_get_scalar_sexp_fsm(prop));
      // The cone of influence would rebuild the machine from the model and
      // lose the sink.
      const bool coi = opt_cone_of_influence(opts);
      // Switched off only if it was on, and Restore turns it on again only in that case. The
      // user's option is thus unchanged after each contract.
      if (coi) unset_cone_of_influence(opts);
      struct Restore {
        OptsHandler_ptr opts;
        bool coi;
        ~Restore()
        {
          if (coi) set_cone_of_influence(opts);
        }
      } restore{opts, coi};
      check_prop_at_index(env, index, algorithm, true, "kesto_check_receptiveness");
      status = Prop_get_status(prop);
      // A violation found is reported even if the problem is not exact. Any other verdict could
      // have missed dead states, so it is printed as unknown and the loop goes on.
      if (status != Prop_False && !Recept_problem_is_exact(release.problem)) {
        // The sink was searched for only from the dead states found.
        Kesto_warning_or_error_message(env, true,
                                       "Warning: receptiveness not decided: controlled integer variables of the "
                                       "implementation were eliminated over the rationals\n");
        StreamMgr_print_output(s, "[UNKNOWN]\n");
        continue;
      }
    }
    // Both branches leave the same codes in status: 2 holds, 3 is violated and 1 holds up to the
    // bound. Any other value is an internal error.
    if (status == 2) StreamMgr_print_output(s, "[OK]\n");
    else if (status == 3) StreamMgr_print_output(s, "[NOT OK]\n");
    else if (status == 1) StreamMgr_print_output(s, "[BOUND OK]\n");
    else {
      std::printf("Unexpected property status");
      ErrorMgr_internal_error(kesto_errmgr_of(env), "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
    }
  }
}

// The skeleton follows the rules of the compatibility check. For a component C with input x and
// Boolean output y, it gives module C(x) with variable y, and a main that declares x, makes C_inst
// : C(x) and defines y := C_inst.y.
std::string KestoComponent_implementation_template(KestoComponent_ptr self, bool contracts)
{
  TamrixEnv_ptr env = self->env;
  SymbTable_ptr kt = self->symb_table;
  const std::string name = kesto_node_text(env, Kesto_get_atom_from_symbol(self->name));
  std::vector<node_ptr> formals, own_vars, own_ivars, main_vars, main_frozen, outputs;
  for (node_ptr k : interface_symbols(kt)) {
    // Frozen variables of the component are its parameters. Main declares them frozen and passes
    // them to the module like an input.
    const bool param = SymbTable_is_symbol_frozen_var(kt, k);
    const bool input = KestoComponent_is_var_direction_eq(self, k, KESTO_PORT_INPUT);
    if (param) {
      formals.push_back(k);
      main_frozen.push_back(k);
    } else if (input) {
      formals.push_back(k);
      main_vars.push_back(k);
    } else {
      // An output event port becomes an input variable of the module, any other output a plain
      // variable. Both are also kept in outputs, for the defines of main.
      if (SymbTable_is_symbol_input_var(kt, k)) own_ivars.push_back(k);
      else own_vars.push_back(k);
      outputs.push_back(k);
    }
  }
  // Removes the empty context, so that a port is written in the file by its bare name.
  auto name_of = [&](node_ptr k) { return kesto_node_text(env, Kesto_remove_nil_context_from_symbol(env, k)); };
  auto list_of = [&](const std::vector<node_ptr> &v) {
    std::string r;
    for (size_t i = 0; i < v.size(); ++i) r += (i == 0 ? "" : ", ") + name_of(v[i]);
    return r;
  };
  auto decl = [&](const char *section, const std::vector<node_ptr> &v, std::string &out) {
    // An empty group leaves out its heading too, as a section with no declarations has no place in
    // the file.
    if (v.empty()) return;
    out += std::string(section) + "\n";
    for (node_ptr k : v) {
      // Event ports are Boolean input variables.
      const std::string t = SymbTable_is_symbol_input_var(kt, k) ? "boolean" : kesto_type_text(env, kesto_type_of(kt, k));
      out += "  " + name_of(k) + " : " + t + ";\n";
    }
  };
  std::string out = "MODULE " + name + (formals.empty() ? "" : "(" + list_of(formals) + ")") + "\n";
  decl("VAR", own_vars, out);
  decl("IVAR", own_ivars, out);
  // The norm guarantees are the formulas KestoImplementation_check verifies, so the written file
  // can be checked by the framework's own commands too.
  if (contracts)
    for (KestoContract_ptr c : KestoComponent_get_contract_list(self))
      out += "LTLSPEC NAME " + kesto_node_text(env, KestoContract_get_id(c)) + "_norm_guarantee := " +
             kesto_node_text(env, Kesto_remove_nil_context_from_expr(env, KestoContract_get_norm_guarantee(c))) + ";\n";
  out += "\nMODULE main\n";
  std::vector<node_ptr> ivars_main, vars_main;
  // Input events have to be input variables in main as well, because the check compares the
  // categories on both sides.
  for (node_ptr k : main_vars) (SymbTable_is_symbol_input_var(kt, k) ? ivars_main : vars_main).push_back(k);
  decl("VAR", vars_main, out);
  decl("IVAR", ivars_main, out);
  decl("FROZENVAR", main_frozen, out);
  // Formal and actual parameters carry the same names in the same order, so each input of main
  // reaches the port it is named after.
  out += "VAR\n  " + name + "_inst : " + name + (formals.empty() ? "" : "(" + list_of(formals) + ")") + ";\n";
  if (!outputs.empty()) {
    out += "DEFINE\n";
    // Main must offer every output as a define under the port's name, since the check accepts
    // nothing else there in the new format.
    for (node_ptr k : outputs) out += "  " + name_of(k) + " := " + name + "_inst." + name_of(k) + ";\n";
  }
  return out;
}

namespace {

// Whether an expression reads an input variable or a next value; walked
// with an explicit stack (user-sized expressions).
bool reads_input_or_next(SymbTable_ptr st, node_ptr e)
{
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    switch (node_get_type(n)) {
      case NEXT: return true;
      // Constants end the walk. Their fields hold values and not sub-expressions, so they must not
      // be pushed.
      case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
      case NUMBER_EXP: case TRUE: case FALSE: case FAILURE:
        continue;
      case ATOM: case DOT: case ARRAY: case BIT:
        // A name is tested as a whole before its parts. A declared symbol that is no input
        // variable ends its branch, so defines must have been expanded by the caller.
        if (SymbTable_is_symbol_input_var(st, n)) return true;
        if (SymbTable_is_symbol_declared(st, n)) continue;
        break;
      default: break;
    }
    // An undeclared atom has no parts to walk, while an undeclared DOT, ARRAY or BIT is searched
    // through its operands.
    if (node_get_type(n) == ATOM) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

// The class of an enumeration's values: 1 symbolic only, 2 mixed, 3
// integers only.
int enum_class(node_ptr scalar)
{
  // The two flags are set as values are met. {a, b} gives 1, {a, 1} gives 2 as soon as both kinds
  // are seen, and {1, 2} gives 3. An empty list also gives 3.
  bool symbolic = false, integer = false;
  for (node_ptr l = car(scalar); l != nullptr; l = cdr(l)) {
    const int t = node_get_type(car(l));
    if (t == ATOM || t == DOT || t == BIT || t == ARRAY) symbolic = true;
    else if (t == NUMBER) integer = true;
    if (symbolic && integer) return 2;
  }
  return symbolic ? 1 : 3;
}

// Gives 0 when the SMV symbol fits, 1 when it does not, and 2 when its declared type ds is absent
// or is neither an integer nor an enumeration. dk is the type on the contract side.
int compatible(bool parameter, node_ptr dk, node_ptr name, node_ptr ds, SymbTable_ptr st)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  // The same type node needs no look at the values, only at the role. A parameter must be frozen
  // or a formal parameter, and a port must not be an input variable.
  if (dk == ds) {
    if (parameter) return SymbTable_is_symbol_frozen_var(st, name) || SymbTable_is_symbol_parameter(st, name) ? 0 : 1;
    return SymbTable_is_symbol_state_var(st, name) || SymbTable_is_symbol_define(st, name) ||
                   SymbTable_is_symbol_parameter(st, name)
               ? 0
               : 1;
  }
  // An event happens on a transition, so its symbol has to be Boolean and depend on an input or a
  // next value. A define over state variables alone is refused.
  if (!parameter && dk != nullptr && dk == Hreltl_find_event_type(env)) {
    if (ds == nullptr || node_get_type(ds) != BOOLEAN) return 1;
    if (SymbTable_is_symbol_input_var(st, name)) return 0;
    if (SymbTable_is_symbol_define(st, name))
      return reads_input_or_next(st, Compile_FlattenSexpExpandDefine(st, name, nullptr)) ? 0 : 1;
    if (SymbTable_is_symbol_parameter(st, name)) {
      // The actual as written in the instance, flattened in its context.
      node_ptr actual = Compile_FlattenSexp(st, SymbTable_get_actual_parameter(st, name),
                                            SymbTable_get_actual_parameter_context(st, name));
      // An actual that is an expression rather than a declared symbol is accepted as it stands. A
      // declared one must be an input variable, so passing a plain state variable does not fit.
      return actual == nullptr || !SymbTable_is_symbol_declared(st, actual) || SymbTable_is_symbol_input_var(st, actual)
                 ? 0
                 : 1;
    }
    return 1;
  }
  if (ds == nullptr || (node_get_type(ds) != INTEGER && node_get_type(ds) != SCALAR)) return 2;
  // The checker's type is used from here on, because it tells enumerations of symbols, of integers
  // and of both apart.
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), name, nullptr);
  if (t == nullptr || dk == nullptr) return 1;
  int kind = node_get_type(dk);
  if (kind == SCALAR) {
    const int c = enum_class(dk);
    // Only the class of the values is compared: {a, b} fits {c, d}, and the values themselves are
    // not looked at.
    if (c == 1) return SymbType_is_pure_symbolic_enum(t) ? 0 : 1;
    if (c == 2) return SymbType_is_int_symbolic_enum(t) ? 0 : 1;
    // An enumeration of integers is treated like an integer from here on, so {1, 2} fits an SMV
    // integer or any enumeration of integers.
    kind = INTEGER;
  }
  if (kind == INTEGER || kind == TWODOTS) return SymbType_is_pure_int_enum(t) || SymbType_is_integer(t) ? 0 : 1;
  return 1;
}

}  // namespace

// The result codes are those of compatible. A parameter is never treated as an event, so an event
// type on the contract side gets no special rule here.
int Kesto_is_kesto_parameter_compatible_with_smv_var(node_ptr dk, node_ptr name, node_ptr ds, SymbTable_ptr st)
{
  return compatible(true, dk, name, ds, st);
}

// Differs from the parameter version in the event rule and in the roles accepted when both types
// are the same node.
int Kesto_is_kesto_port_compatible_with_smv_var(node_ptr dk, node_ptr name, node_ptr ds, SymbTable_ptr st)
{
  return compatible(false, dk, name, ds, st);
}
