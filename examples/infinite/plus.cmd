set on_failure_script_quits 1
go_zolv
zolv_check_sere_bmc -k 3 -p "sequence {i = 0; i = 1[+]}"
quit
