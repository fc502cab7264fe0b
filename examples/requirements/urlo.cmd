set on_failure_script_quits 1
check_urlospec -i examples/requirements/protocol.urlo
quit
