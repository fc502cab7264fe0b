// The names of the symbol-table layers the model build makes and commits:
// below the build steps, since flattening and booleanisation name them too.
#ifndef QORVY_CORE_COMPILE_COMPILELAYERS_H
#define QORVY_CORE_COMPILE_COMPILELAYERS_H

#define MODEL_LAYER_NAME "model"
#define DETERM_LAYER_NAME "determ"
#define ARTIFACTS_LAYERS_CLASS "Artifacts Class"

#endif
