// Test-only: a hierarchy tree filled from a parsed model the way
// instantiation fills it (one node per instance from module main, sections
// in text order, names and types as parsed), without declaring or
// flattening anything. The dumpers are tested on the trees it gives.
#ifndef QORVY_TESTS_UNIT_CORE_HRC_TREE_FROM_PARSE_H
#define QORVY_TESTS_UNIT_CORE_HRC_TREE_FROM_PARSE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/compile/HrcNode.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/utils/ustring.h"

namespace qorvy_test {

// Elements of a parse-tree list, which holds them last first, in text order.
inline std::vector<node_ptr> text_order(node_ptr list)
{
  std::vector<node_ptr> out;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) out.push_back(car(l));
  return std::vector<node_ptr>(out.rbegin(), out.rend());
}

// Works in two calls: read leaves the parse in the global parsed_tree, then fill turns it into
// nodes. instantiate walks the sections of one module and hands declarations to declare, which
// calls instantiate again for a module instance, so the C++ call depth follows the instance depth.
// The tree gets the parser's own nodes for names, types and expressions, not copies, with new
// cells around them from d_nodes.
class TreeFromParse {
 public:
  TreeFromParse(TamrixEnv_ptr env, NodeMgr_ptr nodes) : d_env(env), d_nodes(nodes) {}

  // Reads the model text (0 on success, as the parser answers).
  int read(const std::string &model, bool lax = false)
  {
    // The parser takes a path, so the text goes through a temporary file. mkstemp overwrites the X
    // characters in place, which needs a writable array and not a string literal.
    char path[] = "/tmp/qorvy_hrc_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 1;
    FILE *f = fdopen(fd, "w");
    std::fputs(model.c_str(), f);
    // Closing flushes the text to disk before the parser opens the path, and closes fd along with
    // the stream.
    std::fclose(f);
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(d_env, ENV_OPTS_HANDLER));
    OptsHandler_set_bool_option_value(opts, "parser_is_lax", lax);
    const int rc = Parser_ReadSMVFromFile(d_env, path);
    // Lax mode lasts for one parse: the option is false afterwards, whatever it was before. The
    // result is kept in rc so that this and the unlink also run when parsing failed.
    OptsHandler_set_bool_option_value(opts, "parser_is_lax", false);
    unlink(path);
    return rc;
  }

  // Fills root (an empty node) from the last parse, from module main.
  void fill(HrcNode_ptr root)
  {
    d_modules.clear();
    // A module node holds its header on the left, with the name atom on the header's left and the
    // parameters on its right, and its sections on the right. Of two modules with the same name
    // the later one wins in the map.
    for (node_ptr m : text_order(parsed_tree)) d_modules[name_text(car(car(m)))] = m;
    // A model without a module main makes at throw std::out_of_range here.
    node_ptr main = d_modules.at("main");
    HrcNode_set_name(root, car(car(main)));
    HrcNode_set_lineno(root, node_get_lineno(main));
    instantiate(root, main);
  }

 private:
  static std::string name_text(node_ptr atom)
  {
    // An atom keeps its interned string in its left field, hence the cast.
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom)));
  }

  void instantiate(HrcNode_ptr n, node_ptr module)
  {
    // Each formal is wrapped in a cell with a null right side, the shape a parameter has before
    // anything is bound to it.
    for (node_ptr p : text_order(cdr(car(module)))) HrcNode_add_formal_parameter(n, cons(p));
    for (node_ptr section : text_order(cdr(module))) {
      switch (node_get_type(section)) {
        case VAR:
        case FROZENVAR:
        case IVAR:
        case FUN:
          for (node_ptr decl : text_order(car(section))) declare(n, node_get_type(section), decl);
          break;
        case DEFINE:
          for (node_ptr def : text_order(car(section))) {
            // Array defines have a list of their own in the node and are known by the type of
            // their body. A null body is ruled out before its type is read.
            if (cdr(def) != nullptr && node_get_type(cdr(def)) == ARRAY_DEF)
              HrcNode_add_array_define(n, cons(car(def), cdr(def)));
            else
              HrcNode_add_define(n, cons(car(def), cdr(def)));
          }
          break;
        case ASSIGN: {
          std::vector<node_ptr> eqs;
          // Assignments are not a normal list: the chain runs through the left fields and each
          // right field holds one equation, the last one outermost. For e1 then e2 the loop
          // collects e2, e1, and the backward walk below adds e1 first.
          for (node_ptr a = car(section); a != nullptr; a = car(a)) eqs.push_back(cdr(a));
          for (auto it = eqs.rbegin(); it != eqs.rend(); ++it) {
            node_ptr lhs = car(*it), rhs = cdr(*it);
            // The next or init wrapper is taken off, because the list already tells the kind:
            // next(x) := e is stored as ASSIGN(x, e). A plain left side goes in whole.
            if (node_get_type(lhs) == NEXT)
              HrcNode_add_next_assign_expr(n, NodeMgr_new_node(d_nodes, ASSIGN, car(lhs), rhs));
            else if (node_get_type(lhs) == SMALLINIT)
              HrcNode_add_init_assign_expr(n, NodeMgr_new_node(d_nodes, ASSIGN, car(lhs), rhs));
            else
              HrcNode_add_invar_assign_expr(n, NodeMgr_new_node(d_nodes, ASSIGN, lhs, rhs));
          }
          break;
        }
        case INIT: HrcNode_add_init_expr(n, car(section)); break;
        case INVAR: HrcNode_add_invar_expr(n, car(section)); break;
        case TRANS: HrcNode_add_trans_expr(n, car(section)); break;
        case JUSTICE: HrcNode_add_justice_expr(n, car(section)); break;
        case COMPASSION:
          // The two conditions are put in a new cell, the first on the left and the second on the
          // right.
          HrcNode_add_compassion_expr(n, cons(car(car(section)), cdr(car(section))));
          break;
        // Properties go in as the whole section node, unlike INIT or TRANS above, which pass only
        // the expression inside.
        case SPEC: HrcNode_add_ctl_property_expr(n, section); break;
        case LTLSPEC: HrcNode_add_ltl_property_expr(n, section); break;
        case PSLSPEC: HrcNode_add_psl_property_expr(n, section); break;
        case INVARSPEC: HrcNode_add_invar_property_expr(n, section); break;
        case COMPUTE: HrcNode_add_compute_property_expr(n, section); break;
        case CONSTANTS: {
          // Building by cons turns the order round, so it is reversed once more: for A, B the loop
          // gives B, A and reverse gives A, B. The cells are freed right after the call, so the
          // node must not go on using this list.
          node_ptr list = nullptr;
          for (node_ptr c : text_order(car(section))) list = NodeMgr_cons(d_nodes, c, list);
          list = reverse(list);
          HrcNode_add_constants(n, list);
          free_list(d_nodes, list);
          break;
        }
        // Other section kinds are skipped without a message and leave no mark on the tree.
        default:
          break;
      }
    }
  }

  void declare(HrcNode_ptr n, int kind, node_ptr decl)
  {
    node_ptr name = car(decl), type = cdr(decl);
    // An instance is recognised by its type before the section kind is looked at, so it becomes a
    // child node and not a variable of n.
    if (node_get_type(type) == MODTYPE) {
      node_ptr module = d_modules.at(name_text(car(type)));
      HrcNode_ptr child = HrcNode_create(d_env);
      HrcNode_set_name(child, car(type));
      HrcNode_set_instance_name(child, name);
      HrcNode_set_lineno(child, node_get_lineno(module));
      // The child is linked before it is filled, so it already has its parent while its own
      // instances are added below it.
      HrcNode_link_nodes(n, child);
      for (node_ptr a : text_order(cdr(type))) HrcNode_add_actual_parameter(child, cons(a));
      // Each instance expands its module anew, so two instances of M give two separate subtrees.
      // The recursion ends only if no module contains itself, directly or through others.
      instantiate(child, module);
      return;
    }
    switch (kind) {
      case VAR: HrcNode_add_state_variable(n, cons(name, type)); break;
      case FROZENVAR: HrcNode_add_frozen_variable(n, cons(name, type)); break;
      case IVAR: HrcNode_add_input_variable(n, cons(name, type)); break;
      // Only FUN is left here, since instantiate calls this for four section kinds and three have
      // a case.
      default: HrcNode_add_frozen_function(n, cons(name, type)); break;
    }
  }

  node_ptr cons(node_ptr a, node_ptr b = nullptr) { return NodeMgr_cons(d_nodes, a, b); }

  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nodes;
  std::map<std::string, node_ptr> d_modules;
};

}  // namespace qorvy_test

#endif
