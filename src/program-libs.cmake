# The packages the program links (the linker pulls in what they need). The
# add-ons and the shell's start-up are the top: they bring the core below
# them, each archive once, in the order of the layers.
set(QORVY_PROGRAM_LIBS qorvy_addons qorvy_shell_cinit)
