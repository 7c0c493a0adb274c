" Menu sources of the kvr menu compiler: NAME.KVR, also written in lower case.
autocmd BufNewFile,BufRead *.[Kk][Vv][Rr] setfiletype kvr
