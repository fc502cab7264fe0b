// Records of the Boolean-expression layer.
#ifndef QORVY_CORE_BE_BEINT_H
#define QORVY_CORE_BE_BEINT_H

#include "core/be/be.h"

struct Be_Manager_TAG {
  TamrixEnv_ptr environment;
  // Untyped here; the operators in be.cpp cast it to Rbc_Manager. Be_Manager_Delete does not free
  // it.
  void *specManager;
  void *data;
  Be_Spec2BeFun spec2be;
  Be_Be2SpecFun be2spec;
};

struct Be_Cnf_TAG {
  be_ptr originalProblem;
  Slist_ptr varsList;
  Slist_ptr clausesList;
  int maxVarIndex;
  int formulaLiteral;
};

#endif
