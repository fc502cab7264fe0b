set on_failure_script_quits 1
go_zolv
zolv_check_invar_bmc -a een-sorensson -k 5
quit
