set on_failure_script_quits 1
check_ercspec -n 0
quit
