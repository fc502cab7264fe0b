read_aiger_model -i examples/aiger/counter2.aag
encode_variables
build_boolean_model
check_invar_ic3
write_aiger_model -p counter2
quit
