go
check_invar
reset
go_bmc
check_invar_bmc
reset
go_bmc
check_invar_bmc -a een-sorensson -k 4
reset
go_bmc
check_invar_ic3
quit
