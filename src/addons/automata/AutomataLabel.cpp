// BDD labels: the expression built with the expression manager, the BDD with
// the operation of the same meaning, so the BDD of every derived label is
// exact without evaluating its expression again. The combinator splits
// labelled targets into disjoint regions, the step of the subset construction.
#include "addons/automata/AutomataLabel.h"

#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/automata_private.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

void label_set_expr(AutomataLabel_ptr l, node_ptr e) { l->expr = e; }
node_ptr label_get_expr(AutomataLabel_ptr l) { return l->expr; }
AutomataLabelType label_get_type(AutomataLabel_ptr l) { return l->label_type; }
// Placeholders for operations a concrete label type has to supply. They share one body per
// signature, and calling one stops the program as a programming error.
[[noreturn]] bool abstract_bool(AutomataLabel_ptr) { error_unreachable_code(); }
[[noreturn]] bool abstract_model(AutomataLabel_ptr, node_ptr) { error_unreachable_code(); }
[[noreturn]] bool abstract_pair(AutomataLabel_ptr, AutomataLabel_ptr) { error_unreachable_code(); }
[[noreturn]] AutomataLabel_ptr abstract_binary(AutomataLabel_ptr, AutomataLabel_ptr) { error_unreachable_code(); }
[[noreturn]] AutomataLabel_ptr abstract_unary(AutomataLabel_ptr) { error_unreachable_code(); }
[[noreturn]] Set_t abstract_support(AutomataLabel_ptr) { error_unreachable_code(); }
void label_print(AutomataLabel_ptr l, TamrixEnv_ptr env, FILE *file)
{
  // Prints the expression and not the BDD, which is why derived labels carry an expression along
  // with their BDD.
  print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), file, l->expr);
}

AutomataBddLabel_ptr BDD(AutomataLabel_ptr l) { return (AutomataBddLabel_ptr)l; }
DDMgr_ptr dd_of(AutomataBddLabel_ptr l) { return BddEnc_get_dd_manager(l->bdd_enc); }
ExprMgr_ptr exprs_of(AutomataBddLabel_ptr l)
{
  return EXPR_MGR(TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(l->bdd_enc)), ENV_EXPR_MANAGER));
}

// A label on l's encoding holding e and the (referenced) BDD f.
AutomataLabel_ptr bdd_label_of(AutomataBddLabel_ptr l, node_ptr e, bdd_ptr f)
{
  AutomataBddLabel_ptr r = AutomataBddLabel_create(l->bdd_enc);
  r->parent.expr = e;
  r->bdd = f;
  return AUTOMATA_LABEL(r);
}

// Replaces expression and BDD together, so the two keep the same meaning.
void bdd_set_expr(AutomataLabel_ptr self, node_ptr e)
{
  AutomataBddLabel_ptr l = BDD(self);
  self->expr = e;
  if (l->bdd != nullptr) bdd_free(dd_of(l), l->bdd);
  // Cleared before the conversion: if that does not return normally, the finalizer must not find
  // the BDD freed one line above.
  l->bdd = nullptr;
  l->bdd = BddEnc_expr_to_bdd(l->bdd_enc, e, nullptr);
}
// A label without an expression counts as unsatisfiable. The same null test makes is_true answer
// false for it, so such a label is neither.
bool bdd_is_sat(AutomataLabel_ptr self)
{
  AutomataBddLabel_ptr l = BDD(self);
  return l->bdd != nullptr && !bdd_is_false(dd_of(l), l->bdd);
}
// Tests whether the letter and the label have a common assignment. A letter that fixes some of the
// variables is enough: for the label a & b the letter a gives true, as b can still be chosen,
// while !a gives false. The label needs its expression set first.
bool bdd_is_model(AutomataLabel_ptr self, node_ptr letter)
{
  AutomataBddLabel_ptr l = BDD(self);
  DDMgr_ptr dd = dd_of(l);
  bdd_ptr m = BddEnc_expr_to_bdd(l->bdd_enc, letter, nullptr);
  bdd_ptr both = bdd_and(dd, l->bdd, m);
  const bool r = !bdd_is_false(dd, both);
  // Both BDDs are references made in this function, so they are given back before returning; the
  // label's own BDD is left alone.
  bdd_free(dd, both);
  bdd_free(dd, m);
  return r;
}
bool bdd_is_true_(AutomataLabel_ptr self)
{
  AutomataBddLabel_ptr l = BDD(self);
  return l->bdd != nullptr && bdd_is_true(dd_of(l), l->bdd);
}
// Reduced BDDs of one manager are canonical, so equal functions are the same pointer. Both labels
// must therefore come from the same encoding. Differently written expressions such as a & b and b
// & a compare equal.
bool bdd_is_equivalent(AutomataLabel_ptr self, AutomataLabel_ptr other) { return BDD(self)->bdd == BDD(other)->bdd; }
// True when self implies other: a & b is contained in a, but a is not contained in a & b.
bool bdd_is_contained(AutomataLabel_ptr self, AutomataLabel_ptr other)
{
  return bdd_entailed(dd_of(BDD(self)), BDD(self)->bdd, BDD(other)->bdd) != 0;
}
// Works on both halves in parallel: the manager combines the expressions and the BDD package the
// diagrams. Both operands need an expression set, since their BDDs are passed on without a null
// test. Union and complement follow the same scheme.
AutomataLabel_ptr bdd_intersection(AutomataLabel_ptr self, AutomataLabel_ptr other)
{
  AutomataBddLabel_ptr l = BDD(self);
  return bdd_label_of(l, ExprMgr_and(exprs_of(l), self->expr, other->expr),
                      bdd_and(dd_of(l), l->bdd, BDD(other)->bdd));
}
AutomataLabel_ptr bdd_union(AutomataLabel_ptr self, AutomataLabel_ptr other)
{
  AutomataBddLabel_ptr l = BDD(self);
  return bdd_label_of(l, ExprMgr_or(exprs_of(l), self->expr, other->expr),
                      bdd_or(dd_of(l), l->bdd, BDD(other)->bdd));
}
AutomataLabel_ptr bdd_complement(AutomataLabel_ptr self)
{
  AutomataBddLabel_ptr l = BDD(self);
  return bdd_label_of(l, ExprMgr_not(exprs_of(l), self->expr), bdd_not(dd_of(l), l->bdd));
}
AutomataLabel_ptr bdd_copy(AutomataLabel_ptr self)
{
  AutomataBddLabel_ptr l = BDD(self);
  // The duplicate is a further reference to the same BDD, so copy and original can be destroyed in
  // either order.
  return bdd_label_of(l, self->expr, l->bdd == nullptr ? nullptr : bdd_dup(l->bdd));
}

// The variables of the support cube, a dotted name giving its last part.
// The cube is a conjunction chain, so the walk is a loop.
Set_t bdd_get_support(AutomataLabel_ptr self)
{
  AutomataBddLabel_ptr l = BDD(self);
  Set_t result = Set_MakeEmpty();
  if (l->bdd == nullptr) return result;
  DDMgr_ptr dd = dd_of(l);
  // The cube is the conjunction of the variables the BDD depends on, so a variable the expression
  // mentions without effect is left out: a & (b | !b) yields just a. A constant label yields the
  // empty set.
  bdd_ptr cube = bdd_support(dd, l->bdd);
  node_ptr e = BddEnc_bdd_to_expr(l->bdd_enc, cube);
  bdd_free(dd, cube);
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    switch (node_get_type(n)) {
      case TRUE:
      case FALSE: break;
      case AND:
        // The right part is pushed first so that the left one is popped first and the conjunction
        // is walked from left to right.
        todo.push_back(cdr(n));
        todo.push_back(car(n));
        break;
      // Keeps the part after the dot, so m.x gives x. Variables of different instances with the
      // same last part fall together in the result.
      case DOT: todo.push_back(cdr(n)); break;
      default: result = Set_AddMember(result, n);
    }
  }
  return result;
}

void bdd_label_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  AutomataBddLabel_ptr l = (AutomataBddLabel_ptr)object;
  // The BDD is given back to the encoding's manager, so the encoding has to outlive its labels.
  if (l->bdd != nullptr) bdd_free(dd_of(l), l->bdd);
  object_deinit(object);
  delete l;
}

// ---- Combinator ------------------------------------------------------------

node_ptr pair(TamrixEnv_ptr env, void *left, void *right)
{
  return NodeMgr_new_node((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), CONS, (node_ptr)left,
                          (node_ptr)right);
}
void free_pair(TamrixEnv_ptr env, node_ptr p)
{
  NodeMgr_free_node((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), p);
}

// Built from the last pair backwards, as a loop over the pairs.
Set_t combine(AutomataLabelCombinator_ptr self, Set_t targets)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  std::vector<node_ptr> in;
  SET_FOREACH(targets, it) in.push_back(Set_GetMember(targets, it));
  std::vector<node_ptr> r;
  if (in.empty()) return Set_MakeEmpty();
  {
    AutomataLabel_ptr lk = AUTOMATA_LABEL(car(in.back()));
    AutomataLocSet_ptr with = AutomataLocSet_create(env);
    AutomataLocSet_add_element(with, AUTOMATA_LOC(cdr(in.back())));
    // The label is copied because regions are destroyed as they are split, and the input label
    // must survive that.
    r.push_back(pair(env, AutomataLabel_copy(lk), with));
    r.push_back(pair(env, AutomataLabel_complement(lk), AutomataLocSet_create(env)));
  }
  // The test decrements i, so the body sees size-2 down to 0. With three pairs it handles indexes
  // 1 and 0; with one pair it does not run.
  for (size_t i = in.size() - 1; i-- > 0;) {
    AutomataLabel_ptr li = AUTOMATA_LABEL(car(in[i]));
    AutomataLoc_ptr ti = AUTOMATA_LOC(cdr(in[i]));
    // Computed once per label and shared by all regions of the round; it is released after the
    // inner loop.
    AutomataLabel_ptr not_li = AutomataLabel_complement(li);
    std::vector<node_ptr> next;
    for (node_ptr p : r) {
      AutomataLabel_ptr s = AUTOMATA_LABEL(car(p));
      AutomataLocSet_ptr P = (AutomataLocSet_ptr)cdr(p);
      AutomataLabel_ptr c = AutomataLabel_intersection(s, li);
      if (AutomataLabel_is_sat(c)) {
        // The set is copied here because P is still needed for the half outside li, which keeps
        // its targets unchanged.
        AutomataLocSet_ptr Q = AutomataLocSet_copy(P);
        AutomataLocSet_add_element(Q, ti);
        next.push_back(pair(env, c, Q));
      } else {
        AutomataLabel_destroy(c);
      }
      AutomataLabel_ptr d = AutomataLabel_intersection(s, not_li);
      if (AutomataLabel_is_sat(d)) {
        // P itself moves into the new region. When this half is empty nothing refers to P any
        // more, so the other branch destroys it.
        next.push_back(pair(env, d, P));
      } else {
        AutomataLabel_destroy(d);
        AutomataLocSet_destroy(P);
      }
      // Both halves are labels of their own, so the old region and its cell can go now. The cell
      // has to go last, because s and P were read from it.
      AutomataLabel_destroy(s);
      free_pair(env, p);
    }
    AutomataLabel_destroy(not_li);
    r.swap(next);
  }
  Set_t result = Set_MakeEmpty();
  // The cells, their labels and their location sets now belong to the caller, who has to release
  // all three kinds.
  for (node_ptr p : r) result = Set_AddMember(result, p);
  return result;
}

void combinator_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  AutomataLabelCombinator_ptr c = (AutomataLabelCombinator_ptr)object;
  env_object_deinit(ENV_OBJECT(c));
  delete c;
}

}  // namespace

// Sets up a label that can store, return and print an expression; the logical operations remain
// stops until a concrete type overwrites them. A create function must therefore call this first
// and fill its slots afterwards.
void automata_label_init(AutomataLabel_ptr self)
{
  object_init(OBJECT(self));
  self->label_type = AUTOMATA_LABEL_BDD;
  self->expr = nullptr;
  self->set_expr = label_set_expr;
  self->get_expr = label_get_expr;
  self->get_label_type = label_get_type;
  self->is_sat = abstract_bool;
  self->is_model = abstract_model;
  self->is_true = abstract_bool;
  self->is_equivalent = abstract_pair;
  self->is_contained = abstract_pair;
  self->intersection = abstract_binary;
  self->union_ = abstract_binary;
  self->complement = abstract_unary;
  self->get_support = abstract_support;
  self->copy = abstract_unary;
  self->print_label = label_print;
}

// The encoding is borrowed. The BDD stays null until set_expr runs, and until then the binary
// operations, complement and is_model must not be used.
AutomataBddLabel_ptr AutomataBddLabel_create(BddEnc_ptr bdd_enc)
{
  AutomataBddLabel_ptr l = new AutomataBddLabel();
  automata_label_init(AUTOMATA_LABEL(l));
  AutomataLabel_ptr base = AUTOMATA_LABEL(l);
  OBJECT(l)->finalize = bdd_label_finalize;
  base->label_type = AUTOMATA_LABEL_BDD;
  base->set_expr = bdd_set_expr;
  base->is_sat = bdd_is_sat;
  base->is_model = bdd_is_model;
  base->is_true = bdd_is_true_;
  base->is_equivalent = bdd_is_equivalent;
  base->is_contained = bdd_is_contained;
  base->intersection = bdd_intersection;
  base->union_ = bdd_union;
  base->complement = bdd_complement;
  base->get_support = bdd_get_support;
  base->copy = bdd_copy;
  l->bdd_enc = bdd_enc;
  l->bdd = nullptr;
  return l;
}

bdd_ptr AutomataBddLabel_get_bdd(AutomataBddLabel_ptr self) { return self->bdd; }

void AutomataLabel_destroy(AutomataLabel_ptr self) { Object_destroy(OBJECT(self), nullptr); }
void AutomataLabel_set_expr(AutomataLabel_ptr self, node_ptr expr) { self->set_expr(self, expr); }
node_ptr AutomataLabel_get_expr(AutomataLabel_ptr self) { return self->get_expr(self); }
AutomataLabelType AutomataLabel_get_label_type(AutomataLabel_ptr self) { return self->get_label_type(self); }
bool AutomataLabel_is_sat(AutomataLabel_ptr self) { return self->is_sat(self); }
bool AutomataLabel_is_model(AutomataLabel_ptr self, node_ptr letter) { return self->is_model(self, letter); }
bool AutomataLabel_is_true(AutomataLabel_ptr self) { return self->is_true(self); }
bool AutomataLabel_is_equivalent(AutomataLabel_ptr self, AutomataLabel_ptr other)
{
  return self->is_equivalent(self, other);
}
bool AutomataLabel_is_contained(AutomataLabel_ptr self, AutomataLabel_ptr other)
{
  return self->is_contained(self, other);
}
AutomataLabel_ptr AutomataLabel_intersection(AutomataLabel_ptr self, AutomataLabel_ptr other)
{
  return self->intersection(self, other);
}
AutomataLabel_ptr AutomataLabel_union(AutomataLabel_ptr self, AutomataLabel_ptr other)
{
  return self->union_(self, other);
}
AutomataLabel_ptr AutomataLabel_complement(AutomataLabel_ptr self) { return self->complement(self); }
Set_t AutomataLabel_get_support(AutomataLabel_ptr self) { return self->get_support(self); }
AutomataLabel_ptr AutomataLabel_copy(AutomataLabel_ptr self) { return self->copy(self); }
void AutomataLabel_print_label(AutomataLabel_ptr self, TamrixEnv_ptr env, FILE *file)
{
  self->print_label(self, env, file);
}

// Needs the environment because combine reaches the node manager through it and creates its
// location sets there.
AutomataLabelCombinator_ptr AutomataBddLabelCombinator_create(TamrixEnv_ptr env)
{
  AutomataLabelCombinator_ptr c = new AutomataLabelCombinator();
  env_object_init(ENV_OBJECT(c), env);
  OBJECT(c)->finalize = combinator_finalize;
  c->label_type = (AutomataLabelType)-1;
  c->combine = combine;  // the base algorithm
  c->label_type = AUTOMATA_LABEL_BDD;
  return c;
}

void AutomataLabelCombinator_destroy(AutomataLabelCombinator_ptr self) { Object_destroy(OBJECT(self), nullptr); }
Set_t AutomataLabelCombinator_combine(AutomataLabelCombinator_ptr self, Set_t labelled_targets)
{
  return self->combine(self, labelled_targets);
}
