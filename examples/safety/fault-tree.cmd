go
show_fault_variables -v
compute_fault_tree -t -p -x pump_ "!flow"
quit
