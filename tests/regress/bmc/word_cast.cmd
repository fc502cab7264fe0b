go
check_invar
reset
go_bmc
check_invar_bmc -a een-sorensson -k 4
quit
