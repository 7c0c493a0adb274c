-- Run by lsp_neovim_test.sh in a headless Neovim whose only configuration is
-- kvr_lsp_setup.lua: opens $SOURCE, which starts kvr --lsp with Neovim's own
-- client, waits for the reports and writes each as "LINE:COLUMN-END SEVERITY
-- MESSAGE" into $RESULTS, with the line and the byte columns (from 1, end
-- included) of the buffer.
local function finish(lines, status)
  vim.fn.writefile(lines, os.getenv("RESULTS"))
  vim.cmd(status == 0 and "qall!" or "cquit!")
end

vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("SOURCE")))
local buffer = vim.api.nvim_get_current_buf()
local started = vim.wait(20000, function()
  return #vim.lsp.buf_get_clients(buffer) == 1
end, 50)
if not started then
  finish({ "no language server for the buffer" }, 1)
end

local expected = tonumber(os.getenv("EXPECTED"))
local arrived = vim.wait(20000, function()
  return #vim.diagnostic.get(buffer) >= expected
end, 50)
if not arrived then
  finish({ "only " .. #vim.diagnostic.get(buffer) .. " reports arrived" }, 1)
end

local names = { [vim.diagnostic.severity.ERROR] = "error", [vim.diagnostic.severity.WARN] = "warning" }
local lines = {}
for _, d in ipairs(vim.diagnostic.get(buffer)) do
  table.insert(lines, string.format("%d:%d-%d %s %s", d.lnum + 1, d.col + 1, d.end_col,
    names[d.severity] or tostring(d.severity), d.message:match("[^\n]*")))
end
finish(lines, 0)
