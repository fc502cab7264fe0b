set on_failure_script_quits 1
go
check_pslspec -p "always ({req & !busy} |=> {ack})"
quit
