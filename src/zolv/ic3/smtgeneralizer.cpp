// The interpolating cube generaliser: one environment per run holds the
// transition relation; each computation pushes the frame and the cube.
#include "zolv/ic3/smtgeneralizer.h"

#include <unordered_set>
#include <vector>

#include "zolv/terms/symboltag.h"

namespace zolv::ic3 {

SmtGeneralizer::SmtGeneralizer(SmtModelManager* model, OptionsManager* options, bool with_models)
    : d_model(model), d_options(options)
{
  options->zolvaneopts(OptionsManager::ZOLVANE_ITPGEN)->config.copy_to(&d_config);
  if (with_models) d_config.model_generation = true;
  // The role's settings ask for the lazy bit-vector solver, which interpolating
  // environments lack; a model without bit-vectors needs no such solver.
  if (!(model->get_features() & SmtModelManager::BV)) d_config.theory.bv.eager = true;
  d_trans = model->term(model->trans_relation());
  d_env = std::make_unique<Environment>(&d_config, model->get_term_manager());
  d_trans_group = d_env->new_interpolation_group();
  d_env->set_interpolation_group(d_trans_group);
  d_env->assert_formula(d_trans);
}

SmtGeneralizer::~SmtGeneralizer() = default;

void SmtGeneralizer::begin_compute()
{
  d_env->push_backtrack_point();
  d_cur_group = d_env->new_interpolation_group();
  d_env->set_interpolation_group(d_cur_group);
}

void SmtGeneralizer::add_init() { d_env->assert_formula(d_model->term(d_model->init_relation())); }

void SmtGeneralizer::add_frame_cube(const Cube& c) { d_env->assert_formula(cube2term(c, true, false)); }

void SmtGeneralizer::end_compute() { d_env->pop_backtrack_point(); }

bool SmtGeneralizer::compute(const Cube& c, Cube* out)
{
  if (!d_options->ic3smt.generalizer.cubegen_use_itp) return false;
  const int a = d_env->new_interpolation_group();
  d_env->set_interpolation_group(a);
  d_env->assert_formula(cube2term(c, false, true));
  if (d_env->check() != 0) return false;
  // The environment runs the labelled interpolation over its proof (with
  // the theory interpolants of its configuration) and simplifies the
  // result; A is the cube's group alone.
  const Term* itp = d_env->get_interpolant({a});
  if (!itp) return false;
  return term2cube(itp, true, out);
}

const Term* SmtGeneralizer::cube2term(const Cube& c, bool negate, bool primed)
{
  TermManager* tm = d_model->get_term_manager();
  const Term* r = tm->make_true();
  for (Expr l : c) {
    Expr x = l;
    if (primed) {
      const Expr n = d_model->next(l & ~Expr(1));
      x = (l & 1) ? AigManager::aig_not(n) : n;
    }
    r = tm->make_and(r, d_model->term(x));
  }
  return negate ? tm->make_not(r) : r;
}

bool SmtGeneralizer::term2cube(const Term* t, bool unprime, Cube* out)
{
  TermManager* tm = d_model->get_term_manager();
  out->clear();
  if (d_model->has_preprocessed_terms(t)) return false;
  std::vector<const Term*> stack{t};
  std::unordered_set<const Term*> taken;
  while (!stack.empty()) {
    const Term* s = stack.back();
    stack.pop_back();
    if (tm->get_tag(s->get_symbol()) == SymbolTag::AND) {
      for (std::size_t i = s->get_arity(); i-- > 0;) stack.push_back(s->get_child(i));
      continue;
    }
    unsigned negs = 0;
    while (tm->get_tag(s->get_symbol()) == SymbolTag::NOT) {
      s = s->get_child(0);
      ++negs;
    }
    if (!tm->is_atom(s)) return false;
    if (!taken.insert(s).second) continue;
    Expr e = d_model->expr(s);
    if (unprime) e = d_model->cur(e);
    if (!e) return false;
    out->push_back((negs & 1) ? AigManager::aig_not(e) : e);
  }
  return true;
}

}  // namespace zolv::ic3
