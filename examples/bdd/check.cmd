go
check_invar
check_ctlspec -p "AG (p0.s = crit -> AX p0.s = idle)"
check_compute -p "MIN [p0.s = wait, p0.s = crit]"
show_property
quit
