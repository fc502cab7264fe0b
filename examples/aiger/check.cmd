read_aiger_model -i examples/aiger/counter2.aag
encode_variables
build_boolean_model
write_aiger_model -p counter2
check_invar_ic3 -p "!alarm_raised"
check_invar_ic3 -p "!full"
quit
