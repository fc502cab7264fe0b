set on_failure_script_quits 1
read_model -i examples/counter.smv
kesto_check_implementation -i examples/contracts/pipeline.kzs -I examples/counter.smv
quit
