set on_failure_script_quits 1
set sa_ft_dcoi 1
go
compute_fault_tree "!flow & cmd"
quit
