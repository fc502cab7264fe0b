# The core packages call each other in cycles deeper than CMake's repeated
# listing resolves; let the linker rescan them as a group.
set(BENCH_DEPS_bench_streams
    -Wl,--start-group qorvy_core_utils qorvy_core_cinit qorvy_core_opt
    qorvy_core_node qorvy_core_node_printers qorvy_core_cmd -Wl,--end-group)
