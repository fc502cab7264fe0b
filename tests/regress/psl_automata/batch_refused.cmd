set on_failure_script_quits
go_bmc
sugar_check_pslspec_bmc -k 2
quit
