set on_failure_script_quits 1
go_zolv
zolv_check_ltlspec_bmc -k 3 -p "G (i > 0 -> Y i >= 0)"
quit
