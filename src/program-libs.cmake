# The packages the program links (the linker pulls in what they need).
set(QORVY_PROGRAM_LIBS qorvy_core_cinit qorvy_shell_cinit qorvy_addons)
