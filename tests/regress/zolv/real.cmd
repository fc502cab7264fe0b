go_zolv
zolv_check_invar_bmc -a falsification -k 12 -n 3
zolv_check_invar_bmc -a classic -n 2
zolv_check_invar_bmc -a classic -n 4
zolv_check_ltlspec_bmc -k 12 -l * -n 1
set zolv_dump_frac_as_float 1
zolv_check_invar_bmc -a een-sorensson -k 12 -n 4
show_traces -p 4 3
quit
