go
recept_edit_uncontrollables -a req
recept_check_receptiveness
recept_check_receptiveness -a "G !(req & busy)"
quit
