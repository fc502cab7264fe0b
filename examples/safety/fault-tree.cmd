go
show_fault_variables -v
compute_fault_tree -p "!flow"
quit
