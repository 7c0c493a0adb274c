" Reads reports.txt with vim's default 'errorformat' and writes entries.txt: for
" each quickfix entry, where vim puts the cursor when it jumps there (file, line,
" column and the four bytes that start there) and the entry's text; "-" for a
" line that names no place.
cgetfile reports.txt
let s:lines = []
let s:entries = getqflist()
for s:i in range(len(s:entries))
  let s:entry = s:entries[s:i]
  if !s:entry.valid
    call add(s:lines, '-|' . s:entry.text)
    continue
  endif
  execute 'cc' (s:i + 1)
  call add(s:lines, printf('%s:%d:%d|%s|%s', bufname('%'), line('.'), col('.'),
        \ strpart(getline('.'), col('.') - 1, 4), trim(s:entry.text)))
endfor
call writefile(s:lines, 'entries.txt')
qall!
