// The dump walk of a module hierarchy: each module type once, for its first
// instance in depth-first order, then the syntax errors of the last parse.
// The walk keeps its own stack: the depth of module nesting is the user's.
#include "core/hrc/hrc.h"

#include <unordered_set>
#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/node/node.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/utils/object.h"

namespace {

// Replays a module hierarchy to the dumper as a stream of snippets, with every list and module
// bracketed by a BEGIN and an END call. One d_info record is reused for all the calls, so each
// method sets the fields its snippet needs just before sending it, and whatever it does not set
// still holds the value of an earlier snippet. A nested list can therefore overwrite a field its
// enclosing snippet needs again at END. Indentation is raised and lowered in pairs within each
// method.
class Walk {
 public:
  Walk(HrcDumper_ptr dumper) : d_dumper(dumper), d_info() {}

  // A null root still yields the full frame: the module list is opened and closed with empty set,
  // and the syntax errors follow inside the same top-level pair.
  void run(HrcNode_ptr root)
  {
    snippet(HDS_HRC_TOP, HRC_STAGE_BEGIN);
    d_info.empty = root == nullptr;
    snippet(HDS_LIST_MODS, HRC_STAGE_BEGIN);
    if (root != nullptr) modules(root);
    // The module walk has overwritten empty for its own lists, so it is computed again to make END
    // carry the same value as BEGIN.
    d_info.empty = root == nullptr;
    snippet(HDS_LIST_MODS, HRC_STAGE_END);
    syntax_errors();
    snippet(HDS_HRC_TOP, HRC_STAGE_END);
  }

 private:
  // One level of the walk: the children of a written module and the index of the next one to
  // visit.
  struct Frame {
    std::vector<HrcNode_ptr> children;
    size_t next;
  };

  void snippet(HrcDumperSnippet kind, int stage)
  {
    d_info.stage = stage;
    HrcDumper_dump_snippet(d_dumper, kind, &d_info);
  }

  void single(HrcDumperSnippet kind) { snippet(kind, HRC_STAGE_BEGIN_END); }

  // Reads the child list front to back and returns it reversed, so a list holding c, b, a gives a,
  // b, c. Both the order of modules and the order of instances rest on it.
  static std::vector<HrcNode_ptr> children_in_added_order(HrcNode_ptr n)
  {
    std::vector<HrcNode_ptr> out;
    Slist_ptr list = HrcNode_get_child_hrc_nodes(n);
    for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it))
      out.push_back(HRC_NODE(Siter_element(it)));
    return std::vector<HrcNode_ptr>(out.rbegin(), out.rend());
  }

  // Steps past the current element, so the iterator must not be at its end; the callers' loop
  // conditions see to that.
  static bool is_last(Oiter it) { return Oiter_is_end(Oiter_next(it)); }

  // Module walks, depth first: a child whose module has been written by
  // then is skipped, with its subtree.
  void modules(HrcNode_ptr root)
  {
    // Names are compared by node address: two instances count as the same module only when they
    // hold the same name node.
    std::unordered_set<node_ptr> written;
    written.insert(HrcNode_get_name(root));
    module(root);
    // Example: main has a of module M and b of module N, and M itself has a child of module N. The
    // order written is main, M, N; N comes from inside M, and b is then skipped because its name
    // is already in the set.
    std::vector<Frame> stack;
    stack.push_back(Frame{children_in_added_order(root), 0});
    while (!stack.empty()) {
      Frame &top = stack.back();
      if (top.next == top.children.size()) {
        stack.pop_back();
        continue;
      }
      // The index moves on before anything is pushed. The push below can reallocate the stack and
      // leave the reference top dangling, so top must not be used after it.
      HrcNode_ptr child = top.children[top.next++];
      if (!written.insert(HrcNode_get_name(child)).second) continue;
      module(child);
      stack.push_back(Frame{children_in_added_order(child), 0});
    }
  }

  // Elements are (name, body) style pairs split into n1 and n2, except for constants, where the
  // element itself is the symbol.
  void symbols(int kind, Oiter it, bool constants)
  {
    d_info.list_kind = kind;
    // Taken before the loop consumes the iterator; nothing in the loop changes it, so the END
    // snippet sends the same value.
    d_info.empty = Oiter_is_end(it);
    snippet(HDS_LIST_SYMBOLS, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_dumper);
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr e = static_cast<node_ptr>(Oiter_element(it));
      if (constants) {
        d_info.n1 = e;  // the second node keeps its value
      }
      else {
        d_info.n1 = car(e);
        d_info.n2.n2 = cdr(e);
      }
      d_info.last = is_last(it);
      single(HDS_SYMBOL);
    }
    HrcDumper_dec_indent(d_dumper);
    snippet(HDS_LIST_SYMBOLS, HRC_STAGE_END);
  }

  // Sends no list snippets of its own, which lets a caller put several kinds in one list. The last
  // flag is relative to this iterator: with one init and one next assignment, both are sent with
  // last set.
  void pairs(HrcDumperSnippet kind, Oiter it)
  {
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr e = static_cast<node_ptr>(Oiter_element(it));
      d_info.n1 = car(e);
      d_info.n2.n2 = cdr(e);
      d_info.last = is_last(it);
      single(kind);
    }
  }

  void expressions(HrcDumperSnippet kind, Oiter it)
  {
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      d_info.n1 = static_cast<node_ptr>(Oiter_element(it));
      d_info.last = is_last(it);
      single(kind);
    }
  }

  // The pair is read the other way round from pairs(): the right child goes to n1 and the left
  // child to n2.
  void properties(int kind, Oiter it)
  {
    d_info.prop_kind = kind;
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr prop = static_cast<node_ptr>(Oiter_element(it));
      d_info.n1 = cdr(prop);
      d_info.n2.n2 = car(prop);
      d_info.last = is_last(it);
      single(HDS_SPEC);
    }
  }

  void instances(HrcNode_ptr n)
  {
    std::vector<HrcNode_ptr> kids = children_in_added_order(n);
    d_info.list_kind = SYMBOL_STATE_VAR;
    d_info.empty = kids.empty();
    snippet(HDS_LIST_MOD_INSTANCES, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_dumper);
    for (size_t i = 0; i < kids.size(); ++i) {
      HrcNode_ptr c = kids[i];
      // Kept in a local because the loop over the actual parameters reuses d_info.last; it is put
      // back before the instance's END snippet.
      const bool last = i + 1 == kids.size();
      d_info.last = last;
      d_info.n1 = HrcNode_get_instance_name(c);
      d_info.n2.n2 = HrcNode_get_name(c);
      snippet(HDS_MOD_INSTANCE, HRC_STAGE_BEGIN);
      single(HDS_MOD_INSTANCE_VARNAME);
      // The instance name in n1 has been sent by now, so the field can change to the module name.
      d_info.n1 = HrcNode_get_name(c);
      single(HDS_MOD_INSTANCE_MODNAME);
      Oiter actual = HrcNode_get_actual_parameters_iter(c);
      // This overwrites the empty flag of the enclosing instance list, which is why that flag is
      // computed again after the loop.
      d_info.empty = Oiter_is_end(actual);
      snippet(HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, HRC_STAGE_BEGIN);
      for (; !Oiter_is_end(actual); actual = Oiter_next(actual)) {
        // Only the left child of each actual parameter element is sent.
        d_info.n1 = car(static_cast<node_ptr>(Oiter_element(actual)));
        d_info.last = is_last(actual);
        single(HDS_MOD_INSTANCE_ACTUAL_PARAM);
      }
      snippet(HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, HRC_STAGE_END);
      d_info.last = last;
      snippet(HDS_MOD_INSTANCE, HRC_STAGE_END);
    }
    d_info.empty = kids.empty();
    HrcDumper_dec_indent(d_dumper);
    snippet(HDS_LIST_MOD_INSTANCES, HRC_STAGE_END);
  }

  // Writes one module only: children appear as instance declarations, and modules() decides
  // whether their own modules get written. The name and line number set here serve both the
  // opening snippet and the name snippet.
  void module(HrcNode_ptr n)
  {
    d_info.hrc_node = n;
    d_info.n1 = HrcNode_get_crude_name(n);
    d_info.n2.lineno = HrcNode_get_lineno(n);
    snippet(HDS_MOD, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_dumper);
    single(HDS_MOD_NAME);

    Oiter formals = HrcNode_get_formal_parameters_iter(n);
    d_info.empty = Oiter_is_end(formals);
    snippet(HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_BEGIN);
    pairs(HDS_MOD_FORMAL_PARAM, formals);
    snippet(HDS_LIST_MOD_FORMAL_PARAMS, HRC_STAGE_END);

    instances(n);

    symbols(SYMBOL_STATE_VAR, HrcNode_get_state_variables_iter(n), false);
    symbols(SYMBOL_INPUT_VAR, HrcNode_get_input_variables_iter(n), false);
    symbols(SYMBOL_FROZEN_VAR, HrcNode_get_frozen_variables_iter(n), false);
    symbols(SYMBOL_DEFINE, HrcNode_get_defines_iter(n), false);
    // Array defines travel as a second list of the same kind, so a dumper receives two
    // SYMBOL_DEFINE lists for each module.
    symbols(SYMBOL_DEFINE, HrcNode_get_array_defines_iter(n), false);
    symbols(SYMBOL_FUNCTION, HrcNode_get_frozen_functions_iter(n), false);
    symbols(SYMBOL_CONSTANT, HrcNode_get_constants_iter(n), true);

    Oiter init_assigns = HrcNode_get_init_assign_exprs_iter(n);
    Oiter invar_assigns = HrcNode_get_invar_assign_exprs_iter(n);
    Oiter next_assigns = HrcNode_get_next_assign_exprs_iter(n);
    // The three kinds share one list, which is empty only when all three iterators start at their
    // end. The test must come before pairs() walks them.
    d_info.empty = Oiter_is_end(init_assigns) && Oiter_is_end(invar_assigns) &&
                   Oiter_is_end(next_assigns);
    snippet(HDS_LIST_ASSIGNS, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_dumper);
    pairs(HDS_ASSIGN_INIT, init_assigns);
    pairs(HDS_ASSIGN_INVAR, invar_assigns);
    pairs(HDS_ASSIGN_NEXT, next_assigns);
    HrcDumper_dec_indent(d_dumper);
    snippet(HDS_LIST_ASSIGNS, HRC_STAGE_END);

    Oiter inits = HrcNode_get_init_exprs_iter(n);
    Oiter invars = HrcNode_get_invar_exprs_iter(n);
    Oiter transes = HrcNode_get_trans_exprs_iter(n);
    d_info.empty = Oiter_is_end(inits) && Oiter_is_end(invars) && Oiter_is_end(transes);
    snippet(HDS_LIST_CONSTRAINTS, HRC_STAGE_BEGIN);
    expressions(HDS_CONSTRAINT_INIT, inits);
    expressions(HDS_CONSTRAINT_INVAR, invars);
    expressions(HDS_CONSTRAINT_TRANS, transes);
    snippet(HDS_LIST_CONSTRAINTS, HRC_STAGE_END);

    Oiter justice = HrcNode_get_justice_exprs_iter(n);
    Oiter compassion = HrcNode_get_compassion_exprs_iter(n);
    d_info.empty = Oiter_is_end(justice) && Oiter_is_end(compassion);
    snippet(HDS_LIST_FAIRNESS, HRC_STAGE_BEGIN);
    expressions(HDS_JUSTICE, justice);
    // Compassion elements have two expressions and go through pairs(); justice elements are single
    // expressions.
    pairs(HDS_COMPASSION, compassion);
    snippet(HDS_LIST_FAIRNESS, HRC_STAGE_END);

    Oiter ctl = HrcNode_get_ctl_properties_iter(n);
    Oiter ltl = HrcNode_get_ltl_properties_iter(n);
    Oiter psl = HrcNode_get_psl_properties_iter(n);
    Oiter invar = HrcNode_get_invar_properties_iter(n);
    Oiter compute = HrcNode_get_compute_properties_iter(n);
    d_info.empty = Oiter_is_end(ctl) && Oiter_is_end(ltl) && Oiter_is_end(psl) &&
                   Oiter_is_end(invar) && Oiter_is_end(compute);
    snippet(HDS_LIST_SPECS, HRC_STAGE_BEGIN);
    properties(Prop_Ctl, ctl);
    properties(Prop_Ltl, ltl);
    properties(Prop_Psl, psl);
    properties(Prop_Invar, invar);
    properties(Prop_Compute, compute);
    snippet(HDS_LIST_SPECS, HRC_STAGE_END);

    // The sections have reused n1 and n2, so the module's own name and line are set again for the
    // closing snippet.
    d_info.n1 = HrcNode_get_crude_name(n);
    d_info.n2.lineno = HrcNode_get_lineno(n);
    d_info.hrc_node = n;
    HrcDumper_dec_indent(d_dumper);
    snippet(HDS_MOD, HRC_STAGE_END);
  }

  // The errors come from the dumper's environment, not from the hierarchy, so they are written
  // even when there is no root.
  void syntax_errors()
  {
    TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(d_dumper));
    node_ptr errors = Parser_get_syntax_errors_list(env);
    d_info.empty = errors == nullptr;
    snippet(HDS_COMPILER_INFO, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_dumper);
    snippet(HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_BEGIN);
    HrcDumper_inc_indent(d_dumper);
    for (node_ptr l = errors; l != nullptr; l = cdr(l)) {
      // The parser fills the error fields of d_info directly, one error at a time, just before
      // that error is sent.
      Parser_get_syntax_error(car(l), &d_info.error_file, &d_info.error_lineno,
                              &d_info.error_token, &d_info.error_msg);
      single(HDS_ERROR);
    }
    HrcDumper_dec_indent(d_dumper);
    d_info.empty = errors == nullptr;
    snippet(HDS_LIST_SYNTAX_ERRORS, HRC_STAGE_END);
    HrcDumper_dec_indent(d_dumper);
    snippet(HDS_COMPILER_INFO, HRC_STAGE_END);
  }

  HrcDumper_ptr d_dumper;
  HrcDumperInfo d_info;
};

}  // namespace

// A new Walk for each dump means no field carries over from an earlier one.
void Hrc_DumpModel(HrcNode_ptr root, HrcDumper_ptr dumper)
{
  Walk(dumper).run(root);
}
