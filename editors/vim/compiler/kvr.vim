" The kvr menu compiler in its editor form: one line per report,
"   FILE:LINE:COLUMN: error: MESSAGE   (or warning:; COLUMN counts bytes)
"   FILE: error: MESSAGE               for a report without a place
"   kvr: error: MESSAGE                when a file cannot be read or written
" Every other line (a banner or a summary) is left out of the list.
if exists('current_compiler')
  finish
endif
let current_compiler = 'kvr'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

CompilerSet makeprg=kvr\ --diagnostics=gnu\ %:S
CompilerSet errorformat=
      \kvr:\ %trror:\ %m,
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \%f:\ %trror:\ %m,
      \%f:\ %tarning:\ %m,
      \%f:\ %tote:\ %m,
      \%-G%.%#
