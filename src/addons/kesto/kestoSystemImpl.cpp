// The system implementation: one SMV model of the whole hierarchy. Each
// component type becomes one module (built once, instantiated per
// sub-component), connections become actual parameters or defines, and a
// leaf is either its interface module or the module its SMV file
// instantiates in main.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/kestoImplementation.h"
#include "addons/kesto/kestoInt.h"
#include "addons/kesto/kestoOpt.h"
#include "core/compile/HrcNode.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/hrc/dumpers/HrcDumperSmv.h"
#include "core/hrc/hrc.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "core/node/node.h"
#include "core/parser/parser.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/wff/ExprMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

SymbType_ptr type_of(SymbTable_ptr st, node_ptr k)
{
  if (SymbTable_is_symbol_variable_array(st, k)) return SymbTable_get_variable_array_type(st, k);
  return SymbTable_get_var_type(st, k);
}

// The ports and parameters of the component's own layer, in layer order
// (an array once, by its name).
std::vector<node_ptr> own_symbols(SymbTable_ptr kt)
{
  std::vector<node_ptr> out;
  SymbLayer_ptr layer = SymbTable_get_layer(kt, KESTO_COMPONENT_LAYER);
  if (layer == nullptr) return out;
  SymbLayerIterator it;
  SymbLayer_gen_iter(layer, &it, STT_VAR | STT_VARIABLE_ARRAY);
  for (; !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    node_ptr n = SymbLayer_iter_get_symbol(layer, &it);
    if (node_get_type(n) == ARRAY) continue;
    out.push_back(n);
  }
  return out;
}

// Whether the expression holds no temporal operator: only the operators
// listed here pass, anything else counts as temporal. Iterative.
bool is_state_expression(node_ptr e)
{
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    switch (node_get_type(n)) {
      case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
      case NUMBER_REAL: case NUMBER_EXP: case TRUE: case FALSE:
        continue;
      case DOT: case ARRAY: case BIT: case AND: case OR: case NOT: case IMPLIES: case IFF: case XOR: case XNOR:
      case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case PLUS: case MINUS: case TIMES:
      case DIVIDE: case MOD: case UMINUS: case CASE: case COLON: case IFTHENELSE: case CONTEXT:
        todo.push_back(car(n));
        todo.push_back(cdr(n));
        continue;
      default: return false;
    }
  }
  return true;
}

// The symbolic constants an expression names (neither TRUE nor FALSE).
void constants_of(SymbTable_ptr st, node_ptr e, std::vector<node_ptr> &out)
{
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const int t = node_get_type(n);
    if (t == ATOM || t == DOT) {
      if (SymbTable_is_symbol_constant(st, n)) {
        bool seen = false;
        for (node_ptr o : out) seen = seen || o == n;
        if (!seen) out.push_back(n);
      }
      if (t == ATOM) continue;
    }
    if (t == NUMBER || t == TRUE || t == FALSE) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
}

// One built module: its formal parameter names in order and its text
// (with the modules it instantiates, for a leaf read from a file).
struct Module {
  std::vector<std::string> formals;
  std::string head;                 // up to the constraints
  std::string tableau_decls;        // the variables and defines of compiled formulas
  std::vector<std::string> trans;   // TRANS constraints, guarded when stuttering
  std::string tail;                 // after them
  // For the frame condition of an interface module.
  std::vector<std::string> state_vars, boolean_inputs, event_formals;
  // The actual parameter of each sub-component's stutter formal.
  std::vector<std::string> child_stutters;
  std::string text() const
  {
    std::string t = head + tableau_decls;
    for (const std::string &c : trans) t += "TRANS " + c + "\n";
    return t + tail;
  }
};

class Builder {
 public:
  Builder(KestoSpec_ptr spec, std::vector<std::pair<node_ptr, std::string>> map, bool contracts)
      : spec_(spec), env_(KestoSpec_get_environment(spec)), contracts_(contracts),
        old_(kesto_opt(env_, KESTO_OLD_SMV_FORMAT))
  {
    for (auto &entry : map) files_[kesto_node_text(env_, Kesto_get_atom_from_symbol(entry.first))] = entry.second;
  }

  std::string build()
  {
    KestoComponent_ptr sys = KestoSpec_get_system(spec_);
    // The stuttering of a child is written into its type's module, so a
    // type cannot be a child of both kinds of composition.
    std::set<std::string> under_sync;
    for (KestoComponent_ptr c : KestoSpec_get_components(spec_))
      for (node_ptr sub : KestoComponent_get_sub_list(c)) {
        const std::string t = kesto_node_text(env_, Kesto_get_atom_from_symbol(kesto_norm(env_, cdr(sub))));
        (KestoComponent_is_async(c) ? stuttering_ : under_sync).insert(t);
      }
    for (const std::string &t : stuttering_)
      if (under_sync.count(t) != 0)
        Kesto_warning_or_error_message(env_, false,
                                       "Error: component %s is a sub-component of both a synchronous and an "
                                       "asynchronous composition: its system implementation is not available\n",
                                       t.c_str());
    if (sys == nullptr) Kesto_warning_or_error_message(env_, false, "Error: the specification has no system component\n");
    if (old_) find_driven_ports();
    // Iterative post-order over the component types: a type's module is
    // written after those of its sub-components.
    std::vector<std::pair<KestoComponent_ptr, bool>> todo{{sys, false}};
    std::set<std::string> queued;
    while (!todo.empty()) {
      auto [c, expanded] = todo.back();
      todo.pop_back();
      const std::string name = name_of(c);
      if (expanded) {
        if (modules_.count(name) == 0) make_module(c);
        continue;
      }
      if (modules_.count(name) != 0 || !queued.insert(name).second) continue;
      todo.push_back({c, true});
      for (node_ptr sub : KestoComponent_get_sub_list(c)) {
        KestoComponent_ptr t = KestoSpec_get_component(spec_, kesto_norm(env_, cdr(sub)));
        if (t == nullptr)
          Kesto_warning_or_error_message(env_, false, "Error: component type not defined: %s\n",
                                         kesto_node_text(env_, cdr(sub)).c_str());
        if (modules_.count(name_of(t)) == 0 && queued.count(name_of(t)) == 0) todo.push_back({t, false});
        else if (modules_.count(name_of(t)) == 0)
          Kesto_warning_or_error_message(env_, false, "Error: component %s contains itself\n", name_of(t).c_str());
      }
    }
    // A module of a leaf's file named as a component would merge with the
    // component's own module.
    for (auto &[type, file] : module_files_)
      if (modules_.count(type) != 0 && from_file_.count(type) == 0)
        Kesto_warning_or_error_message(env_, false, "Error: module %s of file %s has the name of a component\n",
                                       type.c_str(), file.c_str());
    std::string out;
    for (const std::string &n : order_) out += modules_.at(n).text() + "\n";
    // In the old layout the system's module is main itself.
    if (!old_) out += environment(sys);
    return out;
  }

 private:
  std::string name_of(KestoComponent_ptr c) { return kesto_node_text(env_, Kesto_get_atom_from_symbol(KestoComponent_get_name(c))); }
  std::string sym(node_ptr k) { return kesto_node_text(env_, Kesto_remove_nil_context_from_symbol(env_, k)); }
  std::string expr(node_ptr e) { return kesto_node_text(env_, Kesto_remove_nil_context_from_expr(env_, e)); }

  bool is_param(KestoComponent_ptr c, node_ptr k) { return SymbTable_is_symbol_frozen_var(KestoComponent_get_symb_table(c), k); }
  bool is_input(KestoComponent_ptr c, node_ptr k) { return KestoComponent_is_var_direction_eq(c, k, KESTO_PORT_INPUT); }
  bool is_event(KestoComponent_ptr c, node_ptr k) { return SymbTable_is_symbol_input_var(KestoComponent_get_symb_table(c), k); }

  std::string decl_type(KestoComponent_ptr c, node_ptr k)
  {
    return is_event(c, k) ? "boolean" : kesto_type_text(env_, type_of(KestoComponent_get_symb_table(c), k));
  }

  // The interface module's formals: inputs and parameters in layer order.
  std::vector<node_ptr> interface_formals(KestoComponent_ptr c)
  {
    std::vector<node_ptr> f;
    const auto driven = driven_.find(name_of(c));
    for (node_ptr k : own_symbols(KestoComponent_get_symb_table(c)))
      if (old_ ? driven != driven_.end() && driven->second.count(sym(k)) != 0 : is_param(c, k) || is_input(c, k))
        f.push_back(k);
    return f;
  }

  void make_module(KestoComponent_ptr c)
  {
    const std::string name = name_of(c);
    Module m;
    auto file = files_.find(name);
    if (KestoComponent_is_leaf(c) && file != files_.end()) {
      m = from_file(c, file->second);
      files_.erase(file);
    } else {
      m = from_interface(c);
    }
    if (stuttering_.count(name) != 0) apply_stuttering(c, m);
    if (KestoComponent_is_async(c) && KestoComponent_is_refined(c)) add_async_structure(c, m);
    modules_[name] = m;
    order_.push_back(name);
  }

  std::string contracts_text(KestoComponent_ptr c)
  {
    std::string out;
    if (!contracts_) return out;
    for (KestoContract_ptr k : KestoComponent_get_contract_list(c))
      out += "LTLSPEC NAME " + kesto_node_text(env_, KestoContract_get_id(k)) + "_norm_guarantee := " +
             expr(KestoContract_get_norm_guarantee(k)) + ";\n";
    return out;
  }

  Module from_interface(KestoComponent_ptr c)
  {
    Module m;
    SymbTable_ptr kt = KestoComponent_get_symb_table(c);
    const std::string name = name_of(c);
    std::vector<node_ptr> formals = interface_formals(c);
    std::set<std::string> formal_names;
    for (node_ptr k : formals) {
      m.formals.push_back(sym(k));
      formal_names.insert(sym(k));
    }
    // Connections: to sub-component inputs (actual parameters), to own
    // outputs (defines); temporal ones become constraints, in synchronous
    // compositions only.
    const bool async_context = KestoComponent_is_async(c) || stuttering_.count(name) != 0;
    std::map<std::pair<std::string, std::string>, std::string> actual;
    std::vector<std::pair<node_ptr, node_ptr>> temporal;
    std::set<std::pair<std::string, std::string>> temporal_inputs;
    std::set<std::string> defined;
    std::string defines, constants_decl;
    std::vector<node_ptr> constants;
    for (node_ptr d : KestoComponent_get_define_list(c)) {
      node_ptr target = Kesto_remove_nil_context_from_symbol(env_, car(d));
      node_ptr e = cdr(d);
      constants_of(kt, e, constants);
      const bool sub_input = node_get_type(target) == DOT && car(target) != nullptr &&
                             KestoComponent_get_sub_type_name(c, car(target)) != nullptr;
      if (!is_state_expression(e)) {
        if (async_context)
          Kesto_warning_or_error_message(env_, false,
                                         "Error: the connection %s := %s of component %s has a temporal operator "
                                         "in an asynchronous composition: its system implementation is not "
                                         "available\n",
                                         kesto_node_text(env_, target).c_str(), expr(e).c_str(), name.c_str());
        // Compiled below as G (target <-> expression); a sub-component's
        // input is then its fresh variable.
        temporal.push_back({target, e});
        // In the old layout an input no instance binds stays the
        // sub-component's variable.
        if (sub_input && (!old_ || driven_of(c, car(target), cdr(target))))
          temporal_inputs.insert({kesto_node_text(env_, car(target)), kesto_node_text(env_, cdr(target))});
        continue;
      }
      if (sub_input) {
        actual[{kesto_node_text(env_, car(target)), kesto_node_text(env_, cdr(target))}] = expr(e);
      } else {
        defined.insert(kesto_node_text(env_, target));
        defines += "  " + kesto_node_text(env_, target) + " := " + expr(e) + ";\n";
      }
    }
    std::string vars, ivars, frozen;
    for (node_ptr k : own_symbols(kt)) {
      if (old_) {
        // Every port and parameter a variable of the module, unless bound
        // by the parent.
        if (formal_names.count(sym(k)) != 0) {
          if (!is_param(c, k) && KestoComponent_is_port_event(c, k) && !KestoComponent_is_stutter_var(c, k))
            m.event_formals.push_back(sym(k));
          continue;
        }
        if (defined.count(sym(k)) != 0) continue;
        // The stutter input is no event of the frame condition.
        if (KestoComponent_is_stutter_var(c, k)) {
          ivars += "  " + sym(k) + " : boolean;\n";
          continue;
        }
        if (is_param(c, k)) {
          frozen += "  " + sym(k) + " : " + decl_type(c, k) + ";\n";
          continue;
        }
      } else if (is_param(c, k) || is_input(c, k)) {
        if (!is_param(c, k) && KestoComponent_is_port_event(c, k) && !KestoComponent_is_stutter_var(c, k))
          m.event_formals.push_back(sym(k));
        continue;
      }
      if (defined.count(sym(k)) != 0) continue;
      (is_event(c, k) ? ivars : vars) += "  " + sym(k) + " : " + decl_type(c, k) + ";\n";
      (is_event(c, k) ? m.boolean_inputs : m.state_vars).push_back(sym(k));
    }
    // Sub-components with their actual parameters; an unbound formal gets
    // a fresh variable "_<s>.<p>" of the parent.
    std::string fresh_vars, fresh_ivars, fresh_frozen, instances;
    for (node_ptr sub : KestoComponent_get_sub_list(c)) {
      KestoComponent_ptr t = KestoSpec_get_component(spec_, kesto_norm(env_, cdr(sub)));
      const Module &tm = modules_.at(name_of(t));
      const std::string inst = kesto_node_text(env_, Kesto_get_atom_from_symbol(car(sub)));
      std::string args;
      for (const std::string &f : tm.formals) {
        std::string a;
        auto it = actual.find({inst, f});
        if (it != actual.end()) {
          a = it->second;
        } else {
          a = "_" + inst + "." + f;
          node_ptr k = formal_symbol(t, f);
          const std::string decl = "  " + a + " : " + (k != nullptr ? decl_type(t, k) : "boolean") + ";\n";
          if (k != nullptr && is_param(t, k)) fresh_frozen += decl;
          else if (k != nullptr && is_event(t, k)) fresh_ivars += decl;
          else fresh_vars += decl;
        }
        args += (args.empty() ? "" : ", ") + a;
        if (f == "stutter") m.child_stutters.push_back(a);
      }
      instances += "  " + inst + " : " + name_of(t) + (args.empty() ? "" : "(" + args + ")") + ";\n";
      // In the old layout the stutter input is the sub-component's own.
      if (old_ && KestoComponent_is_async(c))
        m.child_stutters.push_back(inst + "." + kesto_node_text(env_, KestoComponent_get_stutter_var(t)));
    }
    for (auto &[key, value] : actual) {
      bool used = false;
      for (node_ptr sub : KestoComponent_get_sub_list(c))
        if (kesto_node_text(env_, Kesto_get_atom_from_symbol(car(sub))) == key.first) {
          KestoComponent_ptr t = KestoSpec_get_component(spec_, kesto_norm(env_, cdr(sub)));
          for (const std::string &f : modules_.at(name_of(t)).formals) used = used || f == key.second;
        }
      // A connection the built module cannot take is a wrong model.
      if (!used)
        Kesto_warning_or_error_message(env_, false,
                                       "Error: the connection to %s.%s of component %s drives no parameter of the "
                                       "sub-component's module\n",
                                       key.first.c_str(), key.second.c_str(), name.c_str());
    }
    for (node_ptr k : constants) constants_decl += (constants_decl.empty() ? "" : ", ") + kesto_node_text(env_, k);
    node_ptr constraint = KestoComponent_get_constraint(c);
    std::string init;
    for (auto &[target, e] : temporal) {
      // The target as this module names it: a sub-component's input is
      // the fresh variable bound to it.
      node_ptr t = target;
      if (node_get_type(target) == DOT && temporal_inputs.count({kesto_node_text(env_, car(target)), kesto_node_text(env_, cdr(target))}))
        t = kesto_atom(env_, ("_" + kesto_node_text(env_, car(target)) + "." + kesto_node_text(env_, cdr(target))).c_str());
      node_ptr body = boolean_target(c, target) ? kesto_find(env_, IFF, target, e) : kesto_find(env_, EQUAL, target, e);
      compile_formula(c, m, kesto_find(env_, G, body, nullptr), target, t, init);
    }
    if (constraint != nullptr && node_get_type(constraint) != TRUE) {
      if (is_state_expression(constraint)) {
        // A formula without temporal operator constrains the first state.
        init += "INIT " + expr(constraint) + "\n";
      } else {
        if (async_context)
          Kesto_warning_or_error_message(env_, false,
                                         "Error: the constraint of component %s has a temporal operator in an "
                                         "asynchronous composition: its system implementation is not available\n",
                                         name.c_str());
        compile_formula(c, m, constraint, nullptr, nullptr, init);
      }
    }

    std::string &t = m.head;
    const std::string module = old_ && c == KestoSpec_get_system(spec_) ? "main" : name;
    t = "MODULE " + module + (m.formals.empty() ? "" : "(" + join(m.formals) + ")") + "\n";
    if (!vars.empty() || !fresh_vars.empty() || !instances.empty()) t += "VAR\n" + vars + fresh_vars + instances;
    if (!ivars.empty() || !fresh_ivars.empty()) t += "IVAR\n" + ivars + fresh_ivars;
    if (!frozen.empty() || !fresh_frozen.empty()) t += "FROZENVAR\n" + frozen + fresh_frozen;
    if (!defines.empty()) t += "DEFINE\n" + defines;
    if (!constants_decl.empty()) t += "CONSTANTS " + constants_decl + ";\n";
    t += init;
    m.tail = contracts_text(c);
    return m;
  }

  bool boolean_target(KestoComponent_ptr c, node_ptr target)
  {
    SymbTable_ptr kt = KestoComponent_get_symb_table(c);
    KestoComponent_ptr owner = c;
    node_ptr k = target;
    if (node_get_type(target) == DOT && car(target) != nullptr &&
        KestoComponent_get_sub_type_name(c, car(target)) != nullptr) {
      owner = KestoSpec_get_component(spec_, kesto_norm(env_, KestoComponent_get_sub_type_name(c, car(target))));
      if (owner == nullptr) return true;
      kt = KestoComponent_get_symb_table(owner);
      k = cdr(target);
    }
    for (node_ptr s : own_symbols(kt))
      if (sym(s) == kesto_node_text(env_, k)) return is_event(owner, s) || SymbType_is_boolean(type_of(kt, s));
    return true;
  }

  // A temporal formula as constraints of the module: the LTL tableau of
  // the formula (next rewritten as X), its variables prefixed "KESTO_",
  // its INIT, TRANS and JUSTICE constraints added. from/to rename the
  // target in the constraints (a sub-component input to its fresh
  // variable).
  void compile_formula(KestoComponent_ptr c, Module &m, node_ptr formula, node_ptr from, node_ptr to,
                       std::string &init)
  {
    Hreltl_ptr h = Hreltl_create(env_);
    struct Release {
      Hreltl_ptr h;
      ~Release() { Hreltl_destroy(h); }
    } release{h};
    (void)KestoComponent_add_symbols_to_hreltl(c, h, nullptr);
    for (node_ptr s : KestoComponent_get_sub_list(c))
      if (KestoComponent_ptr t = KestoSpec_get_component(spec_, kesto_norm(env_, cdr(s))); t != nullptr)
        (void)KestoComponent_add_symbols_to_hreltl(t, h, kesto_norm(env_, car(s)));
    formula = Kesto_remove_nil_context_from_expr(env_, formula);
    bool ok = true;
    node_ptr ltl = hreltl_utils_rewrite_next_to_X(h, formula, &ok);
    if (!ok || ltl == nullptr)
      Kesto_warning_or_error_message(env_, false, "Error: the formula %s of component %s cannot be compiled\n",
                                     kesto_node_text(env_, formula).c_str(), name_of(c).c_str());
    const char *names[3] = {"KESTO_", nullptr, "kesto_spec_"};
    node_ptr module = ltl2smv_core(env_, tableau_counter_++, ltl, false, names);
    std::string vars, defines;
    auto text = [&](node_ptr e) {
      std::string t = expr(e);
      if (from != nullptr && to != nullptr && from != to) {
        // Whole names only: the target is a dotted name of the module.
        const std::string a = kesto_node_text(env_, from), b = kesto_node_text(env_, to);
        std::string r;
        size_t pos = 0;
        for (size_t k; (k = t.find(a, pos)) != std::string::npos; pos = k + a.size()) {
          const bool left = k == 0 || !(std::isalnum((unsigned char)t[k - 1]) || t[k - 1] == '_' || t[k - 1] == '.');
          const size_t end = k + a.size();
          const bool right = end >= t.size() || !(std::isalnum((unsigned char)t[end]) || t[end] == '_' || t[end] == '.');
          r += t.substr(pos, k - pos) + (left && right ? b : a);
        }
        t = r + t.substr(pos);
      }
      return t;
    };
    for (node_ptr l = cdr(module); l != nullptr; l = cdr(l)) {
      node_ptr sec = car(l);
      switch (node_get_type(sec)) {
        case VAR:
          for (node_ptr d = car(sec); d != nullptr; d = cdr(d)) vars += "  " + expr(car(car(d))) + " : boolean;\n";
          break;
        case DEFINE:
          for (node_ptr d = car(sec); d != nullptr; d = cdr(d))
            defines += "  " + expr(car(car(d))) + " := " + text(cdr(car(d))) + ";\n";
          break;
        case INIT: init += "INIT " + text(car(sec)) + "\n"; break;
        case TRANS: m.trans.push_back(text(car(sec))); break;
        case JUSTICE: m.tail += "JUSTICE " + text(car(sec)) + ";\n"; break;
        default:
          Kesto_warning_or_error_message(env_, false, "Error: unexpected section in the tableau of component %s\n",
                                         name_of(c).c_str());
      }
    }
    if (!vars.empty()) m.tableau_decls += "VAR\n" + vars;
    if (!defines.empty()) m.tableau_decls += "DEFINE\n" + defines;
  }

  node_ptr formal_symbol(KestoComponent_ptr t, const std::string &f)
  {
    for (node_ptr k : own_symbols(KestoComponent_get_symb_table(t)))
      if (sym(k) == f) return k;
    return nullptr;
  }

  static std::string join(const std::vector<std::string> &v)
  {
    std::string r;
    for (const std::string &s : v) r += (r.empty() ? "" : ", ") + s;
    return r;
  }

  // The module main instantiates in the leaf's file, checked against the
  // component's interface, with the modules below it.
  Module from_file(KestoComponent_ptr c, const std::string &file)
  {
    const bool stuttering = stuttering_.count(name_of(c)) != 0;
    if (kesto_verbose(env_, 5))
      StreamMgr_nprint_error(kesto_streams(env_), kesto_printer(env_), "Trying to get component %N\n",
                             KestoComponent_get_name(c));
    struct Reset {
      TamrixEnv_ptr env;
      ~Reset() { kesto_cmd_custom_reset(env); }
    } reset{env_};
    if (kesto_read_smv_hierarchy(env_, file.c_str()) != 0)
      Kesto_warning_or_error_message(env_, false, "Error: the SMV file %s cannot be read\n", file.c_str());
    KestoComponent_check_implementation_compatibility(c, file.c_str());
    HrcNode_ptr root = (HrcNode_ptr)TamrixEnv_get_value(env_, ENV_HRC_HIERARCHY);
    HrcNode_ptr leaf = root;
    if (old_) {
      if (root == nullptr) Kesto_warning_or_error_message(env_, false, "Error: the SMV file %s has no main\n", file.c_str());
      old_file_module(c, root, file);
    } else {
      Slist_ptr kids = root != nullptr ? HrcNode_get_child_hrc_nodes(root) : nullptr;
      if (kids == nullptr || Slist_is_empty(kids))
        Kesto_warning_or_error_message(env_, false, "Error: main module must have exactly one module instance.\n");
      leaf = (HrcNode_ptr)Siter_element(Slist_first(kids));
    }
    Module m;
    if (stuttering) stutter_file_module(c, leaf);
    for (Oiter i = HrcNode_get_formal_parameters_iter(leaf); !Oiter_is_end(i); i = Oiter_next(i))
      m.formals.push_back(kesto_node_text(env_, car((node_ptr)Oiter_element(i))));
    char *buffer = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&buffer, &size);
    if (mem == nullptr) Kesto_warning_or_error_message(env_, false, "Error: no memory for the module text\n");
    {
      // The dumper closes the stream.
      HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperSmv_create(env_, mem));
      HrcDumper_enable_mod_suffix(dumper, false);
      HrcDumper_enable_indentation(dumper, true);
      Hrc_DumpModel(leaf, dumper);
      HrcDumper_destroy(dumper);
    }
    m.head = buffer != nullptr ? std::string(buffer, size) : "";
    std::free(buffer);
    // Modules of different files sharing a name would silently merge.
    std::vector<HrcNode_ptr> todo{leaf};
    while (!todo.empty()) {
      HrcNode_ptr n = todo.back();
      todo.pop_back();
      const std::string type = kesto_node_text(env_, HrcNode_get_crude_name(n));
      auto [it, fresh] = module_files_.emplace(type, file);
      if (!fresh && it->second != file)
        Kesto_warning_or_error_message(env_, false, "Error: module %s is declared in both %s and %s\n", type.c_str(),
                                       it->second.c_str(), file.c_str());
      Slist_ptr ch = HrcNode_get_child_hrc_nodes(n);
      for (Siter i = Slist_first(ch); !Siter_is_end(i); i = Siter_next(i)) todo.push_back((HrcNode_ptr)Siter_element(i));
    }
    from_file_.insert(name_of(c));
    return m;
  }

  // Old layout: the connections of every composition bind the inputs
  // (and parameters) they drive; those become formal parameters of the
  // sub-component's module, for all its instances.
  void find_driven_ports()
  {
    for (KestoComponent_ptr c : KestoSpec_get_components(spec_)) {
      for (node_ptr d : KestoComponent_get_define_list(c)) {
        node_ptr target = Kesto_remove_nil_context_from_symbol(env_, car(d));
        if (node_get_type(target) != DOT || car(target) == nullptr || !is_state_expression(cdr(d))) continue;
        node_ptr type = KestoComponent_get_sub_type_name(c, car(target));
        if (type == nullptr) continue;
        KestoComponent_ptr t = KestoSpec_get_component(spec_, kesto_norm(env_, type));
        if (t != nullptr) driven_[name_of(t)].insert(kesto_node_text(env_, cdr(target)));
      }
    }
  }

  bool driven_of(KestoComponent_ptr c, node_ptr inst, node_ptr port)
  {
    KestoComponent_ptr t = KestoSpec_get_component(spec_, kesto_norm(env_, KestoComponent_get_sub_type_name(c, inst)));
    if (t == nullptr) return false;
    auto it = driven_.find(name_of(t));
    return it != driven_.end() && it->second.count(kesto_node_text(env_, port)) != 0;
  }

  // Old layout: the file's main is the leaf's module, under the
  // component's name; each port a parent binds leaves the variables for
  // the formal parameters, in the component's order.
  void old_file_module(KestoComponent_ptr c, HrcNode_ptr root, const std::string &file)
  {
    HrcNode_set_name(root, kesto_atom(env_, name_of(c).c_str()));
    for (node_ptr k : interface_formals(c)) {
      const std::string name = sym(k);
      node_ptr found = nullptr;
      int kind = 0;
      auto look = [&](Oiter i, int which) {
        for (; found == nullptr && !Oiter_is_end(i); i = Oiter_next(i))
          if (kesto_node_text(env_, car((node_ptr)Oiter_element(i))) == name) {
            found = (node_ptr)Oiter_element(i);
            kind = which;
          }
      };
      look(HrcNode_get_state_variables_iter(root), 1);
      look(HrcNode_get_input_variables_iter(root), 2);
      look(HrcNode_get_frozen_variables_iter(root), 3);
      // A port the file defines cannot take the parent's value.
      if (found == nullptr)
        Kesto_warning_or_error_message(env_, false,
                                       "Error: the port %s of component %s is driven by a connection, but the "
                                       "implementation in file %s does not declare it as a variable\n",
                                       name.c_str(), name_of(c).c_str(), file.c_str());
      if (kind == 1) (void)HrcNode_remove_state_variable(root, found);
      else if (kind == 2) (void)HrcNode_remove_input_variable(root, found);
      else (void)HrcNode_remove_frozen_variable(root, found);
      HrcNode_add_formal_parameter(root, kesto_find(env_, CONS, car(found), nullptr));
    }
  }

  // A leaf module read from a file, under an asynchronous parent: the
  // stutter formal, its TRANS constraints taken only when not stuttering,
  // its next assignments keeping the value while stuttering, and the frame
  // condition.
  void stutter_file_module(KestoComponent_ptr c, HrcNode_ptr leaf)
  {
    ExprMgr_ptr e = kesto_exprs(env_);
    node_ptr stutter = KestoComponent_get_stutter_var(c);
    if (old_) {
      bool declared = false;
      for (Oiter i = HrcNode_get_input_variables_iter(leaf); !Oiter_is_end(i); i = Oiter_next(i))
        declared = declared || car((node_ptr)Oiter_element(i)) == stutter;
      if (!declared)
        HrcNode_add_input_variable(leaf, kesto_find(env_, CONS, stutter, kesto_find(env_, BOOLEAN, nullptr, nullptr)));
    } else if (HrcNode_find_formal_parameter(leaf, stutter) == nullptr) {
      HrcNode_add_formal_parameter(leaf, kesto_find(env_, CONS, stutter, nullptr));
    }
    Slist_ptr kids = HrcNode_get_child_hrc_nodes(leaf);
    if (kids != nullptr && !Slist_is_empty(kids))
      Kesto_warning_or_error_message(env_, true,
                                     "Warning: an input SMV implementation has nested modules.\nThe system "
                                     "implementation will NOT be correct because the frame condition has\nnot been "
                                     "applied to the language of the sub modules.\n");
    node_ptr not_stutter = ExprMgr_not(e, stutter);
    Olist_ptr trans = Olist_create();
    for (Oiter i = HrcNode_get_trans_exprs_iter(leaf); !Oiter_is_end(i); i = Oiter_next(i))
      Olist_append(trans, ExprMgr_implies(e, not_stutter, (node_ptr)Oiter_element(i)));
    Olist_ptr next = Olist_create();
    for (Oiter i = HrcNode_get_next_assign_exprs_iter(leaf); !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr a = (node_ptr)Oiter_element(i);
      Olist_append(next, kesto_find(env_, node_get_type(a), car(a),
                                    kesto_find(env_, CASE, kesto_find(env_, COLON, stutter, car(a)),
                                               kesto_find(env_, CASE, kesto_find(env_, COLON, ExprMgr_true(e), cdr(a)),
                                                          kesto_find(env_, FAILURE, nullptr, nullptr)))));
    }
    node_ptr frame = ExprMgr_true(e);
    for (Oiter i = HrcNode_get_state_variables_iter(leaf); !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr v = car((node_ptr)Oiter_element(i));
      frame = ExprMgr_and(e, frame, kesto_find(env_, EQUAL, kesto_find(env_, NEXT, v, nullptr), v));
    }
    for (Oiter i = HrcNode_get_input_variables_iter(leaf); !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr pair = (node_ptr)Oiter_element(i);
      // Only Boolean inputs can be held: a next value of an input does not exist.
      if (cdr(pair) != nullptr && node_get_type(cdr(pair)) == BOOLEAN && car(pair) != stutter)
        frame = ExprMgr_and(e, frame, ExprMgr_not(e, car(pair)));
    }
    for (Oiter i = HrcNode_get_formal_parameters_iter(leaf); !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr p = car((node_ptr)Oiter_element(i));
      if (p != stutter && KestoComponent_is_port_event(c, p)) frame = ExprMgr_and(e, frame, ExprMgr_not(e, p));
    }
    if (!ExprMgr_is_true(e, frame)) Olist_append(trans, ExprMgr_implies(e, stutter, frame));
    HrcNode_replace_trans_exprs(leaf, trans);
    HrcNode_replace_next_assign_exprs(leaf, next);
  }

  // The stuttering of an interface module under an asynchronous parent:
  // its constraints hold when it does not stutter; while it stutters its
  // variables keep their values and its events do not occur.
  void apply_stuttering(KestoComponent_ptr c, Module &m)
  {
    if (m.trans.empty() && m.state_vars.empty() && m.boolean_inputs.empty() && m.event_formals.empty() &&
        !KestoComponent_is_leaf(c))
      return;
    const std::string stutter = kesto_node_text(env_, KestoComponent_get_stutter_var(c));
    for (std::string &t : m.trans) t = "(!" + stutter + ") -> (" + t + ")";
    std::string frame;
    auto add = [&](const std::string &f) { frame += (frame.empty() ? "" : " & ") + f; };
    for (const std::string &v : m.state_vars) add("next(" + v + ") = " + v);
    for (const std::string &v : m.boolean_inputs) add("!" + v);
    for (const std::string &v : m.event_formals) add("!" + v);
    if (!frame.empty()) m.trans.push_back(stutter + " -> (" + frame + ")");
  }

  // An asynchronous refined component: one sub-component moves (when the
  // component itself does, below the system), all stutter while it
  // stutters, and with kesto_async_fairness each moves infinitely often.
  void add_async_structure(KestoComponent_ptr c, Module &m)
  {
    if (m.child_stutters.empty()) return;
    const bool system = c == KestoSpec_get_system(spec_);
    const std::string stutter = kesto_node_text(env_, KestoComponent_get_stutter_var(c));
    std::string some, all;
    for (const std::string &s : m.child_stutters) {
      some += (some.empty() ? "" : " | ") + ("!" + s);
      all += (all.empty() ? "" : " & ") + s;
    }
    m.trans.push_back(system ? "(" + some + ")" : "(!" + stutter + ") -> (" + some + ")");
    if (!system) m.trans.push_back(stutter + " -> (" + all + ")");
    if (kesto_opt(env_, KESTO_ASYNC_FAIRNESS))
      for (const std::string &s : m.child_stutters) m.tail += "JUSTICE !" + s + ";\n";
  }

  // main: the system's inputs and parameters as variables passed to the
  // system's instance, its other ports as defines of the instance's.
  std::string environment(KestoComponent_ptr sys)
  {
    const std::string name = name_of(sys);
    const std::string inst = name + "_inst";
    std::string vars, ivars, frozen, defines;
    for (node_ptr k : own_symbols(KestoComponent_get_symb_table(sys))) {
      const std::string line = "  " + sym(k) + " : " + decl_type(sys, k) + ";\n";
      if (is_param(sys, k)) frozen += line;
      else if (is_input(sys, k)) (is_event(sys, k) ? ivars : vars) += line;
      else defines += "  " + sym(k) + " := " + inst + "." + sym(k) + ";\n";
    }
    const Module &m = modules_.at(name);
    std::string t = "MODULE main\n";
    if (!vars.empty()) t += "VAR\n" + vars;
    if (!ivars.empty()) t += "IVAR\n" + ivars;
    if (!frozen.empty()) t += "FROZENVAR\n" + frozen;
    t += "VAR\n  " + inst + " : " + name + (m.formals.empty() ? "" : "(" + join(m.formals) + ")") + ";\n";
    if (!defines.empty()) t += "DEFINE\n" + defines;
    return t;
  }

  KestoSpec_ptr spec_;
  TamrixEnv_ptr env_;
  bool contracts_;
  std::map<std::string, std::string> files_;
  std::unordered_map<std::string, Module> modules_;
  std::vector<std::string> order_;
  std::map<std::string, std::string> module_files_;
  std::set<std::string> from_file_;
  std::set<std::string> stuttering_;  // types that are children of asynchronous compositions
  bool old_;                           // ports as variables of each module, main the system's
  std::map<std::string, std::set<std::string>> driven_;  // old layout: type to the ports bound by parents
  unsigned tableau_counter_ = 0;
};

}  // namespace

std::string KestoSpec_system_implementation(KestoSpec_ptr spec, const std::vector<std::pair<node_ptr, std::string>> &map,
                                            bool contracts)
{
  Builder b(spec, map, contracts);
  return b.build();
}
