" Opens menu sources with the kvr vim files first on 'runtimepath' (the caller
" puts them there) and writes what vim made of them into results.txt, one fact
" per line, to be compared with expected_vim_files.txt:
"   filetype NAME: TYPE          the file type vim gives a file of that name
"   commentstring: TEXT          the ftplugin's comment form
"   syntax TEXT -> GROUP         the group of every character of TEXT, at its
"                                first place in highlighting.kvr ("mixed" and
"                                the groups when they differ, "-" for none);
"                                the texts come from the expected file
"   report FILE:LINE:COL TYPE TEXT   an entry of the quickfix list
"   make TYPE TEXT: WHERE        a report of kvr run by :make, and whether a
"                                jump to it lands on the place it names
filetype plugin on
syntax on
let s:lines = []

for s:name in ['highlighting.kvr', 'REPORTS.KVR', 'notes.txt']
  execute 'edit' s:name
  call add(s:lines, 'filetype ' . s:name . ': ' . &filetype)
endfor

edit highlighting.kvr
call add(s:lines, 'commentstring: ' . &commentstring)

function s:groups_of(text)
  call cursor(1, 1)
  let [l:line, l:column] = searchpos('\V' . escape(a:text, '\'), 'cW')
  if l:line == 0
    return 'not found'
  endif
  let l:groups = []
  for l:offset in range(strlen(a:text))
    let l:name = synIDattr(synID(l:line, l:column + l:offset, 1), 'name')
    call add(l:groups, empty(l:name) ? '-' : l:name)
  endfor
  let l:distinct = uniq(copy(l:groups))
  return len(l:distinct) == 1 ? l:distinct[0] : 'mixed ' . join(l:groups, ',')
endfunction

for s:expected in readfile('expected_vim_files.txt')
  let s:probe = matchlist(s:expected, '^syntax \(.*\) -> ')
  if !empty(s:probe)
    call add(s:lines, 'syntax ' . s:probe[1] . ' -> ' . s:groups_of(s:probe[1]))
  endif
endfor

function s:list_reports()
  for l:entry in getqflist()
    if l:entry.valid
      let l:file = l:entry.bufnr == 0 ? '(no file)' : bufname(l:entry.bufnr)
      call add(s:lines, printf('report %s:%d:%d %s %s', l:file, l:entry.lnum,
            \ l:entry.col, l:entry.type, l:entry.text))
    endif
  endfor
endfunction

" Every form of report the compiler plugin reads, from canned lines.
edit REPORTS.KVR
call writefile(['KVR menu compiler 1.0.0',
      \ 'REPORTS.KVR:3:32: error: Invalid keyname nokey',
      \ 'REPORTS.KVR:1:3: note: the ''('' opened here is still open',
      \ 'REPORTS.KVR: note: the source holds no statement: it defines nothing',
      \ 'REPORTS.KVR:2:25: warning: Title already defined',
      \ 'REPORTS.KVR: error: Label x is not defined',
      \ 'REPORTS.KVR: warning: Label y is not referenced',
      \ 'kvr: error: cannot open MISSING.KVR: No such file or directory',
      \ 'End Compilation:  2 Errors.  2 Warnings.'], 'canned.txt')
cgetfile canned.txt
call s:list_reports()

" :make compiles the file being edited; each report, once jumped to, puts the
" cursor on the line and column it names.
silent make
let s:entries = getqflist()
for s:number in range(1, len(s:entries))
  let s:entry = s:entries[s:number - 1]
  if !s:entry.valid
    continue
  endif
  execute 'silent cc' s:number
  let s:place = [bufname('%'), line('.'), col('.')]
  call add(s:lines, printf('make %s %s: %s', s:entry.type, s:entry.text,
        \ s:place == [bufname(s:entry.bufnr), s:entry.lnum, s:entry.col] && s:entry.lnum > 0
        \ ? 'lands on its place' : 'lands at ' . join(s:place, ':')))
endfor

call writefile(s:lines, 'results.txt')
qall!
