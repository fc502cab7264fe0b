# The packages the program links (the linker pulls in what they need).
set(QORVY_PROGRAM_LIBS)
