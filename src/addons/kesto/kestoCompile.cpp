// From a kzs parse tree to a checked specification, and the services built
// on it: the summary, the mapping file of leaf components to SMV files and
// the specification with split guarantees.
#include "addons/kesto/kestoCompile.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "core/compile/compile.h"
#include "core/utils/Logger.h"

namespace {

// A null node gives 0, the value also used for no known line.
int line_of(node_ptr n) { return n == nullptr ? 0 : node_get_lineno(n); }

// Builds one component from its declaration: the name, then the interface, then the optional
// refinement. Names of sub-component types are just stored, and Kesto_compile checks the tree once
// all declarations have been read.
void compile_component(KestoSpec_ptr spec, node_ptr decl)
{
  TamrixEnv_ptr env = spec->env;
  KestoComponent_ptr c = KestoComponent_create(env);
  node_ptr name = car(decl);
  bool is_system = false;
  // A system declaration wraps its name in a node of its own, and the name may be absent; it is
  // then called "system".
  if (name != nullptr && node_get_type(name) == KESTO_SYSTEM) {
    is_system = true;
    name = car(name) != nullptr ? car(name) : kesto_atom(env, "system");
  }
  KestoComponent_set_name(c, name);
  if (is_system && spec->system != nullptr) {
    // The specification does not own the component yet and the error call does not return, so the
    // component is destroyed first. The duplicate name below is handled the same way.
    KestoComponent_destroy(c);
    Kesto_warning_or_error_message(env, false, "Error at line %d: duplicated system component\n", line_of(decl));
  }
  if (kesto_verbose(env, 3)) {
    Logger_log(kesto_logger(env), "%s: ", "Kesto_compile");
    Logger_nlog(kesto_logger(env), kesto_printer(env), "Compiling component %N\n", c->name);
  }
  if (spec->component_assoc.has(c->name)) {
    KestoComponent_destroy(c);
    Kesto_warning_or_error_message(env, false, "Error at line %d: duplicated declaration of %N\n", line_of(decl),
                                   kesto_norm(env, name));
  }
  // From here the specification owns the component, whatever fails later.
  KestoSpec_add_component(spec, c);
  if (is_system) KestoSpec_set_system(spec, c);

  for (node_ptr l = car(cdr(decl)); l != nullptr; l = cdr(l)) {
    node_ptr d = car(l);
    switch (node_get_type(d)) {
      case KESTO_PARAMETER:
        KestoSpec_declare_symbol(spec, c, d);
        KestoComponent_declare_interface_var(c, d);
        break;
      case KESTO_DIRECTED_PORT:
        // The symbol is declared without its direction, while the interface entry below receives
        // the whole node and so keeps it.
        KestoSpec_declare_symbol(spec, c, cdr(d));
        KestoComponent_declare_interface_var(c, d);
        break;
      case KESTO_CONTRACT: {
        // The test for a double definition comes before the contract is created, so a failure
        // leaves no contract without an owner.
        kesto_check_for_double_definition(env, KestoComponent_is_contract_defined(c, car(d)), d);
        KestoContract_ptr k = KestoContract_create_from_assertions(env, car(cdr(d)), cdr(cdr(d)));
        KestoContract_set_id(k, kesto_norm(env, car(d)));
        KestoComponent_add_contract(c, k);
        break;
      }
      case KESTO_PROVIDED: case KESTO_REQUIRED: {
        node_ptr sig = car(d);
        kesto_check_for_double_definition(env, KestoComponent_is_local_operation(c, car(sig)), sig);
        KestoOperation_ptr op = KestoOperation_create(env, d);
        KestoComponent_add_operation(c, op);
        KestoComponent_declare_operation_events(c, op);
        // An operation also gets an entry as a symbol, built from its name and the last part of
        // its signature. Kesto_print_info skips these entries when it counts variables.
        node_ptr port = NodeMgr_new_lined_node(kesto_nodes(env), KESTO_OPERATION_PORT, car(sig), cdr(cdr(sig)),
                                               line_of(sig));
        KestoSpec_declare_symbol(spec, c, port);
        break;
      }
      // Timers and delays become symbols but are not added to the interface, unlike parameters and
      // ports.
      case KESTO_TIMER: case KESTO_DELAY: KestoSpec_declare_symbol(spec, c, d); break;
      default:
        ErrorMgr_internal_error(kesto_errmgr_of(env), "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__,
                                __func__);
    }
  }

  node_ptr refinement = cdr(cdr(decl));
  // A component without a refinement ends here, with no sub-components or connections.
  if (refinement == nullptr) return;
  if (node_get_type(refinement) == KESTO_ASYNC_REFINEMENT) {
    KestoComponent_set_async(c);
    // One asynchronous refinement is enough to make the whole specification count as not
    // synchronous.
    KestoSpec_unset_synchronous(spec);
  }
  for (node_ptr l = car(refinement); l != nullptr; l = cdr(l)) {
    node_ptr d = car(l);
    switch (node_get_type(d)) {
      case KESTO_SUB:
        kesto_check_for_double_definition(env, KestoComponent_get_sub_type_name(c, car(d)) != nullptr, d);
        KestoComponent_add_sub(c, d);
        break;
      case KESTO_CONNECTION:
        // The lookup uses the normalised target, so two connections to the same port are found as
        // duplicates even though their nodes differ.
        kesto_check_for_double_definition(env, c->define_assoc.has(kesto_norm(env, car(d))), d);
        KestoComponent_add_define(c, d);
        break;
      case KESTO_REFINE: {
        kesto_check_for_double_definition(env, c->refine_assoc.has(kesto_norm(env, car(d))), d);
        std::vector<node_ptr> names;
        // The head of d is the refined contract, and the rest is the list of names that refine it.
        for (node_ptr r = cdr(d); r != nullptr; r = cdr(r)) names.push_back(car(r));
        KestoComponent_add_refinedby(c, car(d), std::move(names));
        break;
      }
      case KESTO_CONSTRAINT: KestoComponent_add_constraint(c, car(d)); break;
      default:
        ErrorMgr_internal_error(kesto_errmgr_of(env), "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__,
                                __func__);
    }
  }
}

}  // namespace

// Fills the given specification from the parse tree and runs the checks in a fixed order. The
// caller keeps ownership: if a step raises an error, spec is left partly built and the caller has
// to destroy it, as the info command does.
KestoSpec_ptr Kesto_compile(KestoSpec_ptr spec, node_ptr tree)
{
  TamrixEnv_ptr env = spec->env;
  if (kesto_verbose(env, 5))
    StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env), "%s The syntax tree\n%N", "Kesto_compile", tree);
  if (tree == nullptr || node_get_type(tree) != CONS)
    Kesto_warning_or_error_message(env, false, "Error: missing system component\n");
  node_ptr requires_ = car(tree);
  if (requires_ != nullptr && node_get_type(requires_) == KESTO_REQUIRES_DISCRETE) spec->requires_discrete_time = true;
  if (requires_ != nullptr && node_get_type(requires_) == KESTO_REQUIRES_HYBRID) spec->requires_hybrid_time = true;
  // List entries that are null or not components are passed over.
  for (node_ptr l = cdr(tree); l != nullptr; l = cdr(l))
    if (car(l) != nullptr && node_get_type(car(l)) == KESTO_COMPONENT) compile_component(spec, car(l));

  // The steps from here on need the full set of components, so they wait until the loop has
  // finished; a sub-component may thus be of a type declared further down.
  KestoSpec_check_tree_of_components(spec);
  kesto_declare_stutter_vars(spec);
  KestoSpec_declare_refinement_vars(spec);
  KestoSpec_check_declarations(spec);
  KestoSyntacticCheck_define_direction(spec);
  KestoSyntacticCheck_check_time_interpretation(spec);
  {
    TypeCheckerKesto_ptr tc = TypeCheckerKesto_create(spec);
    // Destroys the type checker at the end of this block, also when an error is thrown out of the
    // check.
    struct Guard {
      TypeCheckerKesto_ptr tc;
      ~Guard() { TypeCheckerKesto_destroy(tc); }
    } guard{tc};
    TypeCheckerKesto_check_kesto(tc);
  }
  KestoSpec_declare_operation_defines(spec);
  // The event check has to come before normalisation, because it reports line numbers taken from
  // the nodes. The check of the connections follows it, because that one compares symbols by
  // address.
  KestoSyntacticCheck_event_type(spec);
  KestoSpec_normalize(spec);
  KestoSyntacticCheck_define(spec);
  if (kesto_verbose(env, 2)) {
    StreamMgr_print_error(kesto_streams(env), "KESTO DEBUG: The specification after compilation\n");
    KestoSpec_print(spec, StreamMgr_get_error_stream(kesto_streams(env)));
  }
  return spec;
}

// Counts variables by type, refinement checks and components, then prints the summary. The class
// of the model is drawn from the counters.
void Kesto_print_info(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  int components = 0, checks = 0;
  int boolean = 0, array = 0, enumerative = 0, twodots = 0, integer = 0, real = 0, continuous = 0, event = 0,
      not_handled = 0;
  bool time_until = false;
  for (KestoComponent_ptr c : KestoSpec_get_components(spec)) {
    ++components;
    // A refined contract counts one check for each name that refines it and one more. Contracts
    // refined by 3 names and by 1 name give 4 + 2 = 6 checks.
    for (node_ptr k : c->refine_assoc.keys) checks += (int)c->refine_assoc.map[k].size() + 1;
    for (node_ptr k : c->simple_symb_table.keys) {
      if (c->operation_assoc.has(k)) continue;
      node_ptr t = c->simple_symb_table.map[k];
      // A symbol without a type is switched on 0 and lands in the not handled counter. Constants
      // have a case of their own so that they do not end up there.
      switch (t == nullptr ? 0 : node_get_type(t)) {
        case BOOLEAN: ++boolean; break;
        case ARRAY_TYPE: case WORDARRAY: ++array; break;
        case SCALAR: ++enumerative; break;
        case TWODOTS: ++twodots; break;
        case INTEGER: ++integer; break;
        case REAL: ++real; break;
        case CONTINUOUS: ++continuous; break;
        case HRELTL_EVENT: ++event; break;
        case HRELTL_CONSTANT: break;
        default: ++not_handled; break;
      }
    }
    // One time_until settles the answer: the break leaves the contracts of this component, and
    // this test skips those of later ones.
    if (!time_until)
      for (KestoContract_ptr k : c->contract_list) {
        node_ptr g = KestoComponent_apply_define(c, KestoContract_nnf_guarantee(k));
        if (g != nullptr && (Node_is_symbol(g) || node_get_type(g) == ATOM || node_get_type(g) == NEXT)) continue;
        if (kesto_utils_contains_time_until(g)) {
          time_until = true;
          break;
        }
      }
  }
  StreamMgr_ptr s = kesto_streams(env);
  StreamMgr_print_output(s, "\nKZS information:\n");
  // The lines are not exclusive: a model with a continuous and a real variable is called both
  // hybrid and infinite state. Ranges, enumerations, arrays and events do not stop a model from
  // being called propositional.
  if (continuous > 0) StreamMgr_print_output(s, "The model is hybrid\n");
  if (integer > 0 || real > 0) StreamMgr_print_output(s, "The model is infinite state\n");
  if (time_until) StreamMgr_print_output(s, "The model has time untils\n");
  if (continuous == 0 && integer == 0 && real == 0 && !time_until) StreamMgr_print_output(s, "The model is propositional\n");
  StreamMgr_print_output(s, "Number of components: %d\n", components);
  StreamMgr_print_output(s, "Number of checks: %d\n", checks);
  StreamMgr_print_output(s, "Number of variables:\n");
  StreamMgr_print_output(s, "continuous: %d\n", continuous);
  StreamMgr_print_output(s, "real: %d\n", real);
  StreamMgr_print_output(s, "integer: %d\n", integer);
  StreamMgr_print_output(s, "array: %d\n", array);
  StreamMgr_print_output(s, "twodots: %d\n", twodots);
  StreamMgr_print_output(s, "enumerative: %d\n", enumerative);
  StreamMgr_print_output(s, "event: %d\n", event);
  StreamMgr_print_output(s, "boolean: %d\n", boolean);
  StreamMgr_print_output(s, "not handled: %d\n", not_handled);
  StreamMgr_print_output(s, "\n");
}

// Reads lines of a component name and a file name, and returns the pairs in file order with each
// component once. Unknown components, components that are not leaves and conflicting pairs are
// errors. The caller keeps the open file.
std::vector<std::pair<node_ptr, std::string>> Kesto_read_component_smv_file(KestoSpec_ptr spec, FILE *file,
                                                                            bool accept_missing)
{
  TamrixEnv_ptr env = spec->env;
  std::vector<std::pair<node_ptr, std::string>> result;
  std::unordered_map<node_ptr, std::string> by_component;
  std::unordered_map<std::string, node_ptr> by_file;
  const char *format_error =
      "Error: the format of the mapping file is wrong.\nThe correct format is:\n(<KZS component name> +<SMV filename>\\n)+\n";
  // Lines of any length: one is read whole, never cut.
  std::string line;
  for (;;) {
    line.clear();
    int ch;
    while ((ch = std::fgetc(file)) != EOF && ch != '\n') line.push_back((char)ch);
    // End of file with text in hand means a last line without a newline: it is still handled, and
    // the test at the bottom of the loop then stops reading.
    if (ch == EOF && line.empty()) break;
    if (line.empty()) continue;
    std::vector<std::string> words;
    size_t i = 0;
    // Splits at blanks, tabs and carriage returns, so a file with Windows line ends gives the same
    // two words. A file name therefore cannot contain a blank.
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      if (i == line.size()) break;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      words.push_back(line.substr(i, j - i));
      i = j;
    }
    if (words.size() != 2) Kesto_warning_or_error_message(env, false, "%s", format_error);
    node_ptr name = kesto_atom(env, words[0].c_str());
    KestoComponent_ptr c = KestoSpec_get_component(spec, name);
    if (c == nullptr) Kesto_warning_or_error_message(env, false, "Error: component %N does not belong to the kzs model\n", name);
    auto mapped = by_component.find(c->name);
    // Repeating the same pair is accepted; the same component with another file is an error.
    if (mapped != by_component.end() && mapped->second != words[1])
      Kesto_warning_or_error_message(env, false, "Error: component %N mapped twice\n", c->name);
    auto used = by_file.find(words[1]);
    if (used != by_file.end() && used->second != c->name)
      Kesto_warning_or_error_message(env, true, "Warning: multiple components are mapped to the same file %s", words[1].c_str());
    if (!KestoComponent_is_leaf(c))
      Kesto_warning_or_error_message(env, false, "Error: component %N is not a leaf as it should be\n", c->name);
    if (mapped == by_component.end()) {
      // Recorded on first sight alone, so a repeated pair does not appear twice in the result.
      by_component[c->name] = words[1];
      result.emplace_back(c->name, words[1]);
    }
    // Here emplace keeps the first component seen for a file, and later users of that file are
    // compared with it.
    by_file.emplace(words[1], c->name);
    if (ch == EOF) break;
  }
  // After reading, every leaf must have been mapped. The flag accept_missing chooses both the
  // severity and the wording, so with it set the pairs found are still returned.
  for (KestoComponent_ptr c : KestoSpec_get_components(spec))
    if (KestoComponent_is_leaf(c) && by_component.count(c->name) == 0)
      Kesto_warning_or_error_message(env, accept_missing,
                                     accept_missing ? "Warning: the mapping file misses component %N\n"
                                                    : "Error: the mapping file misses component %N\n",
                                     c->name);
  return result;
}

// Replaces each contract of the system component by one contract per conjunct of its guarantee and
// writes the result to tmp.kzs in the current directory. The work is done on a copy, so the
// caller's specification keeps its contracts.
void kesto_print_model_tl_contracts_guarantee_conjucts_splitted(KestoSpec_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  KestoSpec_ptr copy = KestoSpec_copy(spec);
  struct Holder {
    KestoSpec_ptr s;
    ~Holder() { KestoSpec_destroy(s); }
  } holder{copy};
  KestoComponent_ptr sys = copy->system;
  if (sys == nullptr) Kesto_warning_or_error_message(env, false, "Error: missing system component\n");
  // A new contract waiting to be added, with the names that refine it, or null when the original
  // contract had no refinement.
  struct Made {
    KestoContract_ptr c;
    const std::vector<node_ptr> *refinement;
  };
  std::vector<Made> made;
  // A deque: the parts point into it while it grows.
  std::deque<std::vector<node_ptr>> refinements;
  for (node_ptr k : sys->contract_assoc.keys) {
    KestoContract_ptr c = sys->contract_assoc.map[k];
    std::vector<node_ptr> parts = kesto_split_formula_conjucts(env, c->guarantee);
    if (kesto_verbose(env, 3)) {
      Logger_log(kesto_logger(env), "%s: ", "kesto_print_model_tl_contracts_guarantee_conjucts_splitted");
      Logger_nlog(kesto_logger(env), kesto_printer(env), "Contract %N: splitted in %d conjucts\n", c->id,
                  (int)parts.size());
    }
    const std::vector<node_ptr> *ref = KestoComponent_get_contract_refinement(sys, c);
    // The list belongs to the system component, whose contracts are cleared before it is used
    // again, so the names are copied. An empty entry is stored when there is none.
    refinements.push_back(ref == nullptr ? std::vector<node_ptr>() : *ref);
    for (size_t i = 0; i < parts.size(); ++i) {
      KestoContract_ptr n = KestoContract_create_from_assertions(env, c->assumption, parts[i]);
      // Numbering starts at 1: contract C with three conjuncts becomes C_1, C_2 and C_3. Each part
      // keeps the full assumption and the full refinement list of C.
      std::string suffix = "_";
      suffix += std::to_string(i + 1);
      KestoContract_set_id(n, Compile_Util_symbol_from_expr(env, c->id, "", suffix.c_str()));
      made.push_back({n, ref == nullptr ? nullptr : &refinements.back()});
    }
  }
  // The old contracts go just now, because the loop above was still reading them. In the loop
  // below a contract is added before its refinement, which refers to it by id.
  KestoComponent_clear_contracts(sys);
  for (const Made &m : made) {
    KestoComponent_add_contract(sys, m.c);
    if (m.refinement != nullptr) KestoComponent_add_refinedby(sys, m.c->id, *m.refinement);
  }
  FILE *out = std::fopen("tmp.kzs", "w");
  if (out == nullptr)
    Kesto_warning_or_error_message(env, false, "Error: cannot open file 'tmp.kzs' for writing: %s\n",
                                   std::strerror(errno));
  KestoSpec_print(copy, out);
  // The error flag has to be read before fclose, after which the stream may not be touched. The
  // result of fclose counts too, as buffered text may fail to be written at that moment.
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed)
    Kesto_warning_or_error_message(env, false, "Error: cannot write file 'tmp.kzs'\n");
}
