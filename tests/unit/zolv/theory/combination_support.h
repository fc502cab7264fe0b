// Test solvers that answer from tables: which terms they own (is_alien),
// which pairs are equal in their model, which pairs are interesting, and
// the values of terms; a factory puts one in every slot.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorymanager.h"

namespace comb_test {

using zolv::Term;

// What every combination fixture starts with: a configuration, a term
// manager and the integer constants x, y and z.
struct IntTerms {
  zolv::Configuration cfg;
  zolv::TermManager tm;
  const zolv::DataType* I = tm.get_int_type();
  const Term* x = tm.make_constant(tm.make_symbol("x", I));
  const Term* y = tm.make_constant(tm.make_symbol("y", I));
  const Term* z = tm.make_constant(tm.make_symbol("z", I));
};

struct TableSolver : zolv::TheorySolver {
  TableSolver(zolv::TermManager* tm, std::string n, bool euf) : TheorySolver(tm), name(std::move(n)), euf_ext(euf) {}
  const char* get_name() const override { return name.c_str(); }
  bool is_euf_extension() const override { return euf_ext; }
  // Takes every atom (the manager refuses atoms nobody takes); wants none.
  std::pair<bool, bool> tell_atom(const Term*) override { return {true, false}; }
  void retract_atom(const Term*) override {}
  bool is_alien(const Term* t) override { return !own.count(t) && !owns_all_numbers_check(t); }
  bool equal_in_model(const Term* a, const Term* b) override
  {
    auto va = value_of.find(a), vb = value_of.find(b);
    if (va != value_of.end() && vb != value_of.end() && va->second == vb->second) return true;
    return a == b || equal.count({a, b}) || equal.count({b, a});
  }
  // Terms with a value are bucketed by it, those in `none` equal nothing,
  // the rest only the pairs in `equal` place.
  ModelKey model_key(const Term* t, std::uint64_t* key) override
  {
    if (none.count(t)) return ModelKey::NONE;
    auto it = value_of.find(t);
    if (it == value_of.end()) return ModelKey::ANY;
    *key = it->second;
    return ModelKey::VALUE;
  }
  bool is_interesting_interface_equality(const Term* a, const Term* b) override
  {
    return interesting.count({a, b}) || interesting.count({b, a});
  }
  bool may_be_interesting(const Term* t) override
  {
    for (const auto& p : interesting)
      if (p.first == t || p.second == t) return true;
    return false;
  }
  void build_abstract_model() override { ++abstract_models; }
  void build_model() override { ++models; }
  const Term* get_model_value(const Term* t) override
  {
    auto it = values.find(t);
    return it == values.end() ? nullptr : it->second;
  }
  // A split hands the proof back with a reference more, but for a proof
  // in `unsplittable`, which is refused.
  std::pair<zolv::proof::Proof*, zolv::proof::Proof*> split_mixed_proof(zolv::itp::TheoryClassifier*,
                                                                      zolv::proof::Proof* p,
                                                                      zolv::itp::EqItpMap*) override
  {
    if (unsplittable.count(p)) throw error(name) << ": no split";
    p->incr_ref();
    return {p, nullptr};
  }
  void notify_interface_term(const Term* t) override { notified.push_back(t); }
  void retract_interface_term(const Term* t) override { retracted.push_back(t); }
  bool check(bool approx) override
  {
    if (!approx && throw_on_complete) throw zolv::TerminationTest::terminated("stop");
    return true;
  }
  bool owns_all_numbers_check(const Term* t) const
  {
    return owns_numbers && get_term_manager()->is_number(t->get_symbol(), nullptr);
  }

  std::string name;
  bool euf_ext;
  bool owns_numbers = false;
  bool throw_on_complete = false;
  std::set<const Term*> own;
  std::set<std::pair<const Term*, const Term*>> equal, interesting;
  std::map<const Term*, const Term*> values;
  std::map<const Term*, std::uint64_t> value_of;
  std::set<const Term*> none;
  std::set<const zolv::proof::Proof*> unsplittable;
  std::vector<const Term*> notified, retracted;
  int abstract_models = 0, models = 0;
};

struct TableFactory : zolv::TheoryManager::SolverFactory {
  mutable TableSolver* slots[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  zolv::TheorySolver* make(int slot, zolv::Configuration::Theory*, zolv::TermManager* manager, zolv::DpllSolver*,
                           zolv::TheorySolver*) const override
  {
    static const char* names[5] = {"EUF", "LA", "BV", "FP", "ARR"};
    slots[slot] = new TableSolver(manager, names[slot], slot == 0 || slot == 4);
    return slots[slot];
  }
};

}  // namespace comb_test
