Tool path $NUMERO
NC program $NCFILE
