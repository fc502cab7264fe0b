set on_failure_script_quits 1
go_bmc
sugar_check_pslspec_bmc -k 3 -l X -n 0
quit
