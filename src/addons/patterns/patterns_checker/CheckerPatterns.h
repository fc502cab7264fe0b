// The type checker of the property patterns: a checker walker of the node
// types 10000 to 10007 that the model parser makes for DEFINE_PROPERTY.
#ifndef QORVY_ADDONS_PATTERNS_PATTERNS_CHECKER_CHECKERPATTERNS_H
#define QORVY_ADDONS_PATTERNS_PATTERNS_CHECKER_CHECKERPATTERNS_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct CheckerPatterns_TAG *CheckerPatterns_ptr;

// A new walker "PATTERNS CHECKER"; the type checker it is registered with
// owns and releases it.
CheckerPatterns_ptr CheckerPatterns_create(TamrixEnv_ptr env);

#endif
