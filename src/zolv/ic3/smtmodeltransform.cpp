// Transformations of the term-level model in place (an initial reset
// state, a property that is one Boolean state variable, a functional form
// with an input copy per next-state value), each with the translator that
// carries a witness of the transformed model back to the one before.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "zolv/ic3/smtmodelmanager.h"

namespace zolv::ic3 {

namespace {

Expr var_of(Expr e) { return e & ~Expr(1); }

void drop_var(Witness& w, Expr var)
{
  for (Cube& c : w) c.erase(std::remove_if(c.begin(), c.end(), [&](Expr l) { return var_of(l) == var; }), c.end());
}

// Steps shared by the reset and the functional translation: the trace loses
// its reset state, an invariant the clauses that hold the negated reset
// literal, every list the reset literal.
void translate_reset(ModelManager* model, const Property& p, Witness& w, Expr reset_lit)
{
  const Expr x = var_of(reset_lit);
  // A trace loses its first state only: a later state left with no literal
  // is still a step of the run.
  if (p.prop_status == Property::VIOLATED) {
    if (!w.empty()) w.erase(w.begin());
    drop_var(w, x);
    return;
  }
  if (p.prop_status != Property::HOLDS) {
    drop_var(w, x);
    return;
  }
  bool emptied_clause = false;
  Witness out;
  for (const Cube& c : w) {
    bool dropped = false;
    Cube kept;
    for (Expr l : c) {
      if (var_of(l) != x)
        kept.push_back(l);
      else if (l != reset_lit)
        dropped = true;
    }
    if (dropped) continue;
    if (kept.empty() && !c.empty()) emptied_clause = true;
    out.push_back(std::move(kept));
  }
  if (emptied_clause) {
    // A clause of the reset literal alone is inductive only when the
    // system before the reset has no initial state: the invariant is
    // false, handed out as the one clause [false] rather than as an empty
    // list, which would end the witness for a reader or be dropped.
    out.assign(1, Cube{model->get_aig_manager()->aig_false()});
  }
  w.swap(out);
}

class InitialResetWitnessBuilder : public PropertyWitnessBuilder {
 public:
  InitialResetWitnessBuilder(SmtModelManager* m, const Term* lit) : model(m), reset_lit(lit) {}
  bool operator()(ModelManager* m, const Property& p, Witness& w) override
  {
    translate_reset(m, p, w, model->expr(reset_lit));
    return true;
  }

 protected:
  SmtModelManager* model;
  const Term* reset_lit;
};

class FunctionalWitnessBuilder : public InitialResetWitnessBuilder {
 public:
  FunctionalWitnessBuilder(SmtModelManager* m, const Term* valid, const Term* lit, const Term* var,
                           std::vector<const Term*> copies)
      : InitialResetWitnessBuilder(m, lit), valid_var(valid), reset_var(var), input_copies(std::move(copies))
  {
  }
  bool operator()(ModelManager* m, const Property& p, Witness& w) override
  {
    InitialResetWitnessBuilder::operator()(m, p, w);
    const Expr r = var_of(model->expr(reset_var));
    if (p.prop_status == Property::HOLDS) {
      // Every valid state has the reset variable false and the valid
      // variable true; literals that still mention them (predicates over
      // them, the transformed property) are read in such a state.
      TermManager* tm = model->get_term_manager();
      TermManager::TermMap subst;
      subst[reset_var] = tm->make_false();
      subst[valid_var] = tm->make_true();
      Witness out;
      bool emptied = false;
      for (const Cube& c : w) {
        Cube kept;
        bool holds = false;
        for (Expr l : c) {
          const Term* t = tm->substitute(model->term(var_of(l)), subst, false, false);
          const bool neg = (l & 1) != 0;
          if (t == tm->make_true() || t == tm->make_false()) {
            if ((t == tm->make_true()) != neg) holds = true;
            continue;
          }
          const Expr e = model->expr(t);
          kept.push_back(neg ? AigManager::aig_not(e) : e);
        }
        if (holds) continue;
        if (kept.empty()) emptied = true;
        out.push_back(std::move(kept));
      }
      if (emptied) out.assign(1, Cube{model->get_aig_manager()->aig_false()});
      w.swap(out);
      return true;
    }
    drop_var(w, r);
    // The input copies of the next-state values are no variables of the
    // system before.
    for (const Term* in : input_copies) drop_var(w, var_of(model->expr(in)));
    return true;
  }

 private:
  const Term* valid_var;
  const Term* reset_var;
  std::vector<const Term*> input_copies;
};

class SimplePropertyWitnessBuilder : public PropertyWitnessBuilder {
 public:
  SimplePropertyWitnessBuilder(SmtModelManager* m, const Term* v, const Term* def) : model(m), prop_var(v), def(def)
  {
  }
  bool operator()(ModelManager*, const Property& p, Witness& w) override
  {
    const Expr v = var_of(model->expr(prop_var));
    if (p.prop_status != Property::HOLDS) {
      drop_var(w, v);
      return true;
    }
    // Dropping the variable from a clause would strengthen the clause and
    // could leave an invariant that is not inductive; the variable equals
    // the property in every state of the system, so it is replaced by it.
    const Expr d = model->expr(def);
    for (Cube& c : w)
      for (Expr& l : c)
        if (var_of(l) == v) l = (l & 1) ? AigManager::aig_not(d) : d;
    return true;
  }

 private:
  SmtModelManager* model;
  const Term* prop_var;
  const Term* def;
};

}  // namespace

const Term* SmtModelManager::next_image(const Term* t) const
{
  return d_tm->substitute(t, theory_statevars, theory_nextstatevars);
}

const Term* SmtModelManager::fresh_bool_statevar(const std::string& text)
{
  const DataType* b = d_tm->get_bool_type();
  const Symbol* s = d_tm->make_unique_symbol(text, b);
  const Term* v = theory_newvar(b, s->name, true);
  if (d_boolean) {
    const Expr c = expr(v), n = expr(theory_next(v));
    d_statevars.push_back(c);
    d_next[c] = n;
    d_cur[n] = c;
    std::sort(d_statevars.begin(), d_statevars.end(), aig_lt);
  }
  return v;
}

void SmtModelManager::add_initial_reset()
{
  const Term* I = term(d_init);
  const Term* T = term(d_trans);
  const Term* r = fresh_bool_statevar(".reset");
  const Term* rn = theory_next(r);
  for (Property& p : d_properties) p.expr = expr(d_tm->make_or(r, term(p.expr)));
  const Term* In = next_image(I);
  d_init = expr(r);
  d_trans = expr(d_tm->make_and(d_tm->make_not(rn), d_tm->make_and(d_tm->make_or(d_tm->make_not(r), In),
                                                                    d_tm->make_or(r, T))));
  d_functional = false;
  d_reset = expr(r);
  add_witness_builder(new InitialResetWitnessBuilder(this, r));
}

void SmtModelManager::make_simple_property(std::size_t index)
{
  Property& prop = d_properties.at(index);
  const Term* P = term(prop.expr);
  const Term* R = d_reset ? term(d_reset) : nullptr;
  if (R) P = d_tm->substitute(P, std::vector<const Term*>{R}, std::vector<const Term*>{d_tm->make_false()});
  if (is_theory_statevar(P)) return;
  const Term* I = term(d_init);
  const Term* T = term(d_trans);
  const Term* p = fresh_bool_statevar(".prop" + std::to_string(index));
  const Term* pn = theory_next(p);
  const Term* Pn = next_image(P);
  if (R) {
    prop.expr = expr(d_tm->make_or(R, p));
  } else {
    prop.expr = expr(p);
    d_init = expr(d_tm->make_and(I, d_tm->make_iff(p, P)));
  }
  d_trans = expr(d_tm->make_and(T, d_tm->make_and(d_tm->make_iff(p, P), d_tm->make_iff(pn, Pn))));
  d_functional = false;
  add_witness_builder(new SimplePropertyWitnessBuilder(this, p, P));
}

void SmtModelManager::make_functional()
{
  if (d_functional) return;
  const Term* I = term(init_relation());
  const Term* T = term(trans_relation());
  const Term* F = d_tm->make_true();
  const std::vector<const Term*> vars = theory_statevars;
  std::vector<const Term*> copies;
  for (const Term* v : vars) {
    const Term* in = theory_newvar(v, false, ".input");
    copies.push_back(in);
    theory_inputs.push_back(in);
    d_input_set.insert(in);
    const Term* vn = theory_next(v);
    F = d_tm->make_and(F, v->get_symbol()->get_output_type() == d_tm->get_bool_type() ? d_tm->make_iff(vn, in)
                                                                                      : d_tm->make_equal(vn, in));
  }
  std::sort(theory_inputs.begin(), theory_inputs.end(), [](const Term* a, const Term* b) { return a->id < b->id; });
  const Term* In = next_image(I);
  const Term* r = fresh_bool_statevar(".reset");
  const Term* valid = fresh_bool_statevar(".valid");
  const Term* rn = theory_next(r);
  const Term* vn = theory_next(valid);
  d_init = expr(d_tm->make_and(r, d_tm->make_not(valid)));
  const Term* step = d_tm->make_and(d_tm->make_or(d_tm->make_not(r), In), d_tm->make_or(r, d_tm->make_and(valid, T)));
  d_trans = expr(d_tm->make_and(d_tm->make_and(d_tm->make_not(rn), d_tm->make_iff(vn, step)), F));
  d_features |= FUNCTIONAL;
  d_functional = true;
  for (Property& p : d_properties) p.expr = expr(d_tm->make_or(d_tm->make_not(valid), term(p.expr)));
  add_witness_builder(new FunctionalWitnessBuilder(this, valid, d_tm->make_not(valid), r, std::move(copies)));
}

}  // namespace zolv::ic3
