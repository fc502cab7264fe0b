go
check_invar
reset
set zolv_native_word_support 0
go_zolv
zolv_check_invar_bmc -a een-sorensson -k 4
execute_traces -e smt 1
execute_traces -e smt 4
reset
set zolv_native_word_support 1
go_zolv
zolv_check_invar_bmc -a een-sorensson -k 4
execute_traces -e smt 1
execute_traces -e smt 4
quit
