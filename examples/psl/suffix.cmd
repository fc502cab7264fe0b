go_bmc
sugar_check_pslspec_bmc -k 6 -p "always ({req & !busy; busy} |=> {[*0:1]; ack})"
sugar_check_pslspec_bmc -k 6 -p "always ({req & !busy} |=> {ack})"
quit
