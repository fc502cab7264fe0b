set zolv_native_word_support 0
go_zolv
zolv_check_invar_bmc -a falsification -k 4
execute_traces -e smt 1
execute_traces -e smt 2
execute_traces -e smt 3
reset
set zolv_native_word_support 1
go_zolv
zolv_check_invar_bmc -a falsification -k 4
execute_traces -e smt 2
quit
