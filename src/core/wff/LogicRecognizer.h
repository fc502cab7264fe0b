// Logic recognisers: which logic (propositional, with next, LTL, CTL) an
// expression is written in, by walkers over node type ranges.
#ifndef QORVY_CORE_WFF_LOGICRECOGNIZER_H
#define QORVY_CORE_WFF_LOGICRECOGNIZER_H

#include <cstddef>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;

typedef struct LogicRecognizerBase_TAG *LogicRecognizerBase_ptr;
typedef struct LogicRecognizerCore_TAG *LogicRecognizerCore_ptr;
typedef struct MasterLogicRecognizer_TAG *MasterLogicRecognizer_ptr;

#define LOGIC_RECOGNIZER_BASE(x) ((LogicRecognizerBase_ptr)(x))
#define LOGIC_RECOGNIZER_CORE(x) ((LogicRecognizerCore_ptr)(x))
#define MASTER_LOGIC_RECOGNIZER(x) ((MasterLogicRecognizer_ptr)(x))

#define ENV_MASTER_LOGIC_RECOGNIZER "+?_master_logic_recognizer"

// Kinds are merged by maximum: a compound takes its strongest part.
typedef enum LogicKind_TAG {
  LOGIC_PROPOSITIONAL = 1,
  LOGIC_NEXT = 2,
  LOGIC_LTL = 3,
  LOGIC_CTL = 4,
  LOGIC_UNRECOGNISED = 5
} LogicKind;

MasterLogicRecognizer_ptr MasterLogicRecognizer_create(TamrixEnv_ptr env);
// The master with the core walker registered.
MasterLogicRecognizer_ptr
MasterLogicRecognizer_create_with_default_recognizers(TamrixEnv_ptr env);
// Destroys the registered walkers too.
void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self);
// The kind of expr in context (which may be null). An expression no walker
// handles is warned about on the error stream and is LOGIC_UNRECOGNISED;
// an operator of the core range that is not an expression operator
// (a declaration, a type) is an error that returns to the innermost
// error-recovery region.
LogicKind MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self,
                                          node_ptr expr, node_ptr context);

LogicKind LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self,
                                        node_ptr expr, node_ptr context);

// The walker of the model language's node types.
LogicRecognizerCore_ptr LogicRecognizerCore_create(TamrixEnv_ptr env);

#endif /* QORVY_CORE_WFF_LOGICRECOGNIZER_H */
