check_hreltlspec -i examples/requirements/handshake.hreltl
check_hreltlspec -i examples/requirements/conflict.hreltl
pennox_check_consistency -i examples/requirements/doors.pnx -k 5 -b 2
quit
