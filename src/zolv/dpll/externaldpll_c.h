// An outside SAT engine given as plain callback functions (the solver's
// exported C interface supplies them), behind ExternalDpllInterface. Every
// list passed is 0-terminated; an answer other than 0 is an error, raised
// as zolv::Exception with the operation's name.
#pragma once

#include "zolv/dpll/externaldpll.h"

namespace zolv {

struct ExternalSatCallbacks {
  void* user = nullptr;
  int (*add_clause)(void* user, const int* literals, int second, int in_callback) = nullptr;
  // 1 satisfiable, 0 unsatisfiable (the conflict list set, 0-terminated),
  // -1 unknown.
  int (*solve)(void* user, const int* assumptions, const int** conflict) = nullptr;
  // 1 true, 0 false, anything else undefined.
  int (*model_value)(void* user, int var) = nullptr;
  int (*set_decision_var)(void* user, int var, int yes) = nullptr;
  int (*set_frozen)(void* user, int var, int yes) = nullptr;
  int (*new_var)(void* user, int first, int second) = nullptr;
  int (*enqueue_assignment)(void* user, int literal) = nullptr;
  int (*remove_clauses_containing)(void* user, int var) = nullptr;
  int (*reset)(void* user) = nullptr;
  int (*set_callback)(void* user, dpll::DpllCallbackEvents* sink) = nullptr;
};

class CExternalDpllInterface : public dpll::ExternalDpllInterface {
 public:
  explicit CExternalDpllInterface(const ExternalSatCallbacks& callbacks);

  void add_clause(std::vector<int>& literals, bool second, bool in_callback) override;
  int solve(std::vector<int>& assumptions, std::vector<int>& conflict) override;
  int model_value(int var) override;
  void set_decision_var(int var, bool yes) override;
  void set_frozen(int var, bool yes) override;
  int new_var(bool first, bool second) override;
  void enqueue_assignment(int literal) override;
  void remove_clauses_containing(int var) override;
  void reset_interface() override;
  void set_callback_sink(dpll::DpllCallbackEvents* sink) override;

 private:
  ExternalSatCallbacks cb;
};

}  // namespace zolv
