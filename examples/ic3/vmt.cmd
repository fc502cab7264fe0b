go_zolv
write_vmt_model -i "c != 5" -o counter.vmt
quit
