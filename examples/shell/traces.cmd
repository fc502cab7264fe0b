go
check_ctlspec
show_traces -p 4 -o trace.xml 1
reset
read_model -i examples/counter.smv
go
read_trace trace.xml
execute_traces 1
quit
