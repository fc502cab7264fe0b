kesto_check_consistency -i examples/contracts/pipeline.kzs
kesto_print_proof_obligations -o po
check_hreltlspec -i po_1.hreltl
quit
