go_zolv
echo == een-sorensson
zolv_check_invar_bmc -a een-sorensson -k 6 -P pin
zolv_check_invar_bmc -a een-sorensson -k 6 -P pfun
show_traces -v 1
zolv_check_invar_bmc -a een-sorensson -k 6 -P pbig
zolv_check_invar_bmc -a een-sorensson -k 6 -P pnext
echo == falsification
zolv_check_invar_bmc -a falsification -k 6 -P pbig_f
zolv_check_invar_bmc -a falsification -k 6 -P pnext_f
quit
