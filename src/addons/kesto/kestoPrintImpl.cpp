// Component implementations from contracts: a witness of a component's
// contracts, found by the HRELTL check, written as an SMV model whose only
// path is that witness (a state counter walks the witness and returns to
// the loop start, so the lasso repeats forever).
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoRefinement.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/cmd/cmd.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

#define KESTO_CURRENT_COMPONENT "ekestocurrentcomponent"

namespace {

using Values = std::map<std::string, std::string>;

// A witness as the framework's explainer prints it, values carried over
// (it prints changes only): the states, the inputs leading into each state
// (index 0 unused), and the 0-based loop start (-1 without loop).
struct Witness {
  std::vector<Values> states;
  std::vector<Values> inputs;
  // The printed trace marks every state equal to the last one as a loop
  // start; which of them the engine's lasso returns to is not printed.
  std::vector<int> loops;
};

Witness parse_witness(const std::string &text)
{
  Witness w;
  Values state, input;
  Values *section = nullptr;
  bool loop_next = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    line = line.substr(b);
    if (line.rfind("-- Loop starts here", 0) == 0) {
      loop_next = true;
    } else if (line.rfind("-> State:", 0) == 0 || line.rfind("-> State Ports:", 0) == 0) {
      // The values under a state header are that state's; commit the
      // previous one first.
      if (section == &state && !w.states.empty()) w.states.back() = state;
      w.states.push_back(state);
      w.inputs.resize(w.states.size());
      if (w.states.size() > 1) w.inputs.back() = input;
      if (loop_next) w.loops.push_back((int)w.states.size() - 1);
      loop_next = false;
      section = &state;
    } else if (line.rfind("-> Input:", 0) == 0 || line.rfind("-> Transition Events:", 0) == 0) {
      if (section == &state && !w.states.empty()) w.states.back() = state;
      section = &input;
    } else if (line.rfind("-> Parameters:", 0) == 0) {
      section = &state;  // frozen: in every state from the first on
    } else if (section != nullptr) {
      const size_t eq = line.find(" = ");
      if (eq == std::string::npos) continue;
      (*section)[line.substr(0, eq)] = line.substr(eq + 3);
    }
  }
  if (section == &state && !w.states.empty()) w.states.back() = state;
  // A loop needs a step back.
  while (!w.loops.empty() && w.loops.back() >= (int)w.states.size() - 1) w.loops.pop_back();
  return w;
}

struct Var {
  std::string name, type;
};

std::vector<Var> vars_of(TamrixEnv_ptr env, Hreltl_ptr h, node_ptr list)
{
  std::vector<Var> r;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) {
    const std::string name = kesto_node_text(env, car(l));
    // The stutter port belongs to the composition, not to the component.
    if (name == "stutter") continue;
    r.push_back({name, kesto_node_text(env, Hreltl_get_type(h, car(l)))});
  }
  // The lists come front-first.
  return std::vector<Var>(r.rbegin(), r.rend());
}

// The model text of the witness with its lasso returning to loop (0-based;
// -1: the last state repeats).
std::string model_text(TamrixEnv_ptr env, Hreltl_ptr h, const Witness &w, int loop)
{
  const std::vector<Var> state = vars_of(env, h, Hreltl_get_state_vars(h));
  const std::vector<Var> input = vars_of(env, h, Hreltl_get_input_vars(h));
  const std::vector<Var> frozen = vars_of(env, h, Hreltl_get_frozen_vars(h));
  const int n = (int)w.states.size();
  std::string t;
  auto line = [&](const std::string &l) { t += l + "\n"; };
  line("MODULE main\nVAR\n  _state : 1.." + std::to_string(n) + ";");
  for (const Var &v : state) line("  " + v.name + " : " + v.type + ";");
  if (!input.empty()) line("IVAR");
  for (const Var &v : input) line("  " + v.name + " : " + v.type + ";");
  if (!frozen.empty()) line("FROZENVAR");
  for (const Var &v : frozen) line("  " + v.name + " : " + v.type + ";");
  line("DEFINE\n  _LAST_STATE := " + std::to_string(n) + ";");
  if (loop >= 0) line("  _LOOPBACK_STATE := " + std::to_string(loop + 1) + ";");
  line("ASSIGN\n  init(_state) := 1;");
  line(std::string("  next(_state) := case _state = _LAST_STATE : ") +
       (loop >= 0 ? "_LOOPBACK_STATE + 1" : "_LAST_STATE") + "; TRUE : _state + 1; esac;");
  auto value = [](const Values &vs, const std::string &name) {
    auto it = vs.find(name);
    return it == vs.end() ? std::string() : it->second;
  };
  for (int i = 0; i < n; ++i) {
    const std::string at = "(_state = " + std::to_string(i + 1) + ") -> (";
    for (const std::vector<Var> *vs : {&state, &frozen})
      for (const Var &v : *vs) {
        const std::string x = value(w.states[i], v.name);
        if (!x.empty()) line("INVAR " + at + v.name + " = " + x + ")");
      }
    // The inputs of the step out of a state are printed with the next
    // state; out of the last state, those out of the loop start.
    const int into = i + 1 < n ? i + 1 : (loop >= 0 ? loop + 1 : -1);
    if (into < 0) continue;
    for (const Var &v : input) {
      const std::string x = value(w.inputs[into], v.name);
      if (!x.empty()) line("TRANS " + at + v.name + " = " + x + ")");
    }
  }
  return t;
}

// Whether formula holds on the model text, decided by the framework's BDD
// LTL check in a child process (the check builds its model where the
// user's is kept).
bool holds_on(TamrixEnv_ptr env, const std::string &model, node_ptr formula)
{
  const std::string text = model + "LTLSPEC\n" + kesto_node_text(env, formula) + "\n";
  std::string discarded;
  return kesto_run_in_child(
             env,
             [&] {
               const char *dir = std::getenv("TEMPDIR");
               std::string templ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kestoimplXXXXXX";
               std::vector<char> name(templ.begin(), templ.end());
               name.push_back('\0');
               const int fd = ::mkstemp(name.data());
               if (fd < 0) return 0;
               // Kept open and read through its descriptor; the name goes now.
               ::unlink(name.data());
               struct Close {
                 int fd;
                 ~Close() { ::close(fd); }
               } close{fd};
               size_t done = 0;
               while (done < text.size()) {
                 const ssize_t k = ::write(fd, text.data() + done, text.size() - done);
                 if (k <= 0) return 0;
                 done += (size_t)k;
               }
               const std::string path = "/proc/self/fd/" + std::to_string(fd);
               const char *read[] = {"read_model", "-i", path.c_str()};
               const char *go[] = {"go"};
               const char *check[] = {"check_ltlspec"};
               if (Cmd_CommandExecuteArgv(env, 3, read) != 0 || Cmd_CommandExecuteArgv(env, 1, go) != 0 ||
                   Cmd_CommandExecuteArgv(env, 1, check) != 0)
                 return 0;
               PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
               Prop_ptr prop = PropDb_get_size(db) > 0 ? PropDb_get_last(db) : nullptr;
               return prop != nullptr && Prop_get_status(prop) == Prop_True ? 1 : 0;
             },
             &discarded) == 1;
}

}  // namespace

int KestoComponent_print_implementation(KestoSpec_ptr spec, KestoComponent_ptr c)
{
  TamrixEnv_ptr env = KestoSpec_get_environment(spec);
  ExprMgr_ptr e = kesto_exprs(env);
  node_ptr f = ExprMgr_true(e);
  for (KestoContract_ptr k : KestoComponent_get_contract_list(c))
    f = ExprMgr_and(e, ExprMgr_and(e, f, KestoContract_get_assumption(k)), KestoContract_get_guarantee(k));
  Hreltl_ptr h = Hreltl_create(env);
  struct Guard {
    TamrixEnv_ptr env;
    Hreltl_ptr h;
    ~Guard()
    {
      if (TamrixEnv_has_value(env, KESTO_CURRENT_COMPONENT)) TamrixEnv_remove_value(env, KESTO_CURRENT_COMPONENT);
      if (TamrixEnv_has_value(env, "ekestocurrenthreltl")) TamrixEnv_remove_value(env, "ekestocurrenthreltl");
      if (h != nullptr) Hreltl_destroy(h);
    }
  } guard{env, h};
  node_ptr timing = KestoComponent_add_symbols_to_hreltl(c, h, nullptr);
  Hreltl_add_constraint(h, ExprMgr_and(e, f, timing));
  // Events are decided as Boolean inputs, as in discrete time.
  if (Hreltl_ptr d = kesto_events_as_booleans(env, h); d != nullptr) {
    Hreltl_destroy(h);
    guard.h = h = d;
  }
  TamrixEnv_set_value(env, KESTO_CURRENT_COMPONENT, KestoComponent_get_name(c));
  TamrixEnv_set_value(env, "ekestocurrenthreltl", h);
  std::string witness;
  const int status = kesto_run_in_child(
      env,
      [&] {
        if (hreltl_check_satisfiability(env, h, false, false, HRELTL_ALG_BDD, nullptr, true) != 0)
          Kesto_warning_or_error_message(env, false, "Error: the contracts of component %N could not be decided\n",
                                         KestoComponent_get_name(c));
        return (int)Hreltl_get_status(h);
      },
      &witness);
  const Witness w = status == HRELTL_STATUS_SAT ? parse_witness(witness) : Witness{};
  if (w.states.empty()) {
    StreamMgr_nprint_error(kesto_streams(env), kesto_printer(env),
                           "Warning: no implementation of component %N is written: its contracts cannot all hold\n",
                           KestoComponent_get_name(c));
    return 1;
  }
  // The lasso the engine meant is the one on which the contracts hold:
  // each loop the trace allows is tried, latest first.
  node_ptr formula = car(Hreltl_get_constraints(h));
  std::vector<int> loops(w.loops.rbegin(), w.loops.rend());
  loops.push_back(-1);
  std::string model;
  for (int loop : loops) {
    std::string m = model_text(env, h, w, loop);
    if (holds_on(env, m, formula)) {
      model = m;
      break;
    }
  }
  if (model.empty())
    Kesto_warning_or_error_message(env, false, "Error: no implementation model of component %N satisfies its contracts\n",
                                   KestoComponent_get_name(c));
  char *name = KestoComponent_get_name_as_string(c);
  const std::string file = std::string(name) + ".smv";
  std::free(name);
  // Never over an existing file: "<component>.smv" is also the usual name of
  // the component's own implementation. O_EXCL tests and creates in one step.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  FILE *out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (out == nullptr) {
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (e == EEXIST) ErrorMgr_error_file_clobbering(kesto_errmgr_of(env), file.c_str());
    StreamMgr_print_error(kesto_streams(env), "Error: file %s cannot be opened: %s\n", file.c_str(), std::strerror(e));
    ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  }
  const bool written = std::fwrite(model.data(), 1, model.size(), out) == model.size();
  if (std::fclose(out) != 0 || !written) {
    StreamMgr_print_error(kesto_streams(env), "Error: file %s cannot be written\n", file.c_str());
    ErrorMgr_tamrix_exit(kesto_errmgr_of(env), 1);
  }
  return 0;
}

void KestoSpec_print_component_implementations(KestoSpec_ptr spec)
{
  for (KestoComponent_ptr c : KestoSpec_get_components(spec))
    if (KestoComponent_is_leaf(c)) (void)KestoComponent_print_implementation(spec, c);
}
