// The tracer of the solver's exported interface: the environment reports
// each traced operation here, and a tracer writes it as one step of a trace
// (an SMT-LIB 2 script or a C program) to its stream.
#pragma once

#include <iosfwd>
#include <vector>

#include "zolv/utils/keys.h"

namespace zolv {

class Configuration;
class DataType;
class Symbol;
class Term;
class TermManager;

class ApiTracer {
 public:
  virtual ~ApiTracer() = default;
  virtual void trace_type_declaration(const DataType* type) = 0;
  virtual void trace_symbol_declaration(const Symbol* symbol) = 0;
  virtual void trace_push_backtrack_point() = 0;
  virtual void trace_pop_backtrack_point() = 0;
  virtual void trace_assert_formula(const Term* formula) = 0;
  virtual void trace_check() = 0;
  virtual void trace_check_allsat(const std::vector<const Term*>& important) = 0;
  virtual void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) = 0;
  virtual void trace_reset_assertions() = 0;
  virtual void trace_new_interpolation_group() = 0;
  virtual void trace_set_interpolation_group(int group) = 0;
  virtual void trace_get_interpolant(const std::vector<int>& a_groups) = 0;
  virtual void trace_get_unsat_core() = 0;
  virtual void trace_get_unsat_assumptions() = 0;
  virtual void trace_get_model() = 0;
  virtual void trace_get_model_value(const Term* term) = 0;
};

// Makes the tracer of a "debug.api_call_trace" mode (1 and 3 SMT-LIB 2 with
// global or scoped declarations, 2 a C program) writing to out, or null for
// a mode it does not know. The tracers live with the exported interface,
// which registers the factory before it makes an environment; without one
// environments trace nothing.
typedef ApiTracer* (*ApiTracerFactory)(int mode, const Configuration* config, TermManager* manager,
                                       std::ostream& out, bool dump_config);
void set_api_tracer_factory(ApiTracerFactory factory);
ApiTracerFactory get_api_tracer_factory();

}  // namespace zolv
