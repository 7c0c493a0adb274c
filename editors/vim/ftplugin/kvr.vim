" Menu sources: a remark runs from ";" to the end of the line, and :make
" compiles the source with kvr and lists its reports.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;\ %s
setlocal comments=:;
compiler kvr

let b:undo_ftplugin = 'setlocal commentstring< comments< makeprg< errorformat<'
