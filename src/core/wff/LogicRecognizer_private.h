// Logic recogniser records, for derived recognisers.
#ifndef QORVY_CORE_WFF_LOGICRECOGNIZER_PRIVATE_H
#define QORVY_CORE_WFF_LOGICRECOGNIZER_PRIVATE_H

#include "core/wff/LogicRecognizer.h"

#include "core/node/MasterNodeWalker_private.h"
#include "core/node/NodeWalker_private.h"
#include "core/utils/assoc.h"

typedef LogicKind (*LogicRecognizerBase_RecognizeMethod)(
    LogicRecognizerBase_ptr self, node_ptr expr, node_ptr context);

typedef struct LogicRecognizerBase_TAG {
  NodeWalker __parent__;
  LogicRecognizerBase_RecognizeMethod recognize;
} LogicRecognizerBase;

typedef struct LogicRecognizerCore_TAG {
  LogicRecognizerBase __parent__;
} LogicRecognizerCore;

typedef struct MasterLogicRecognizer_TAG {
  MasterNodeWalker __parent__;
  hash_ptr expr_to_logic;  // memo key -> kind; 0 reads as absent
} MasterLogicRecognizer;

void logic_recognizer_base_init(LogicRecognizerBase_ptr self,
                                TamrixEnv_ptr env, const char *name, int low,
                                size_t num);
void logic_recognizer_base_deinit(LogicRecognizerBase_ptr self);

// Dispatch to the first walker that handles expr, without the memo lookup;
// the warning and LOGIC_UNRECOGNISED when none does.
LogicKind master_logic_recognizer_recognize(MasterLogicRecognizer_ptr self,
                                            node_ptr expr, node_ptr context);
// Memo access under the key of (expr, context).
LogicKind master_logic_recognizer_lookup(MasterLogicRecognizer_ptr self,
                                         node_ptr expr, node_ptr context);
void master_logic_recognizer_insert(MasterLogicRecognizer_ptr self,
                                    node_ptr expr, node_ptr context,
                                    LogicKind kind);
LogicKind master_logic_recognizer_merge(LogicKind a, LogicKind b);

#endif /* QORVY_CORE_WFF_LOGICRECOGNIZER_PRIVATE_H */
