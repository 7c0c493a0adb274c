-- kvr's language server for menu sources, as the README and kvr(1) give it
-- for a Neovim init.lua (0.7 and later).
local kvr_client
vim.api.nvim_create_autocmd({ "BufReadPost", "BufNewFile" }, {
  pattern = { "*.kvr", "*.KVR" },
  callback = function(event)
    -- kvr on the PATH, or the one the two commands build in build/
    local kvr = vim.fn.exepath("kvr")
    if kvr == "" then kvr = vim.fn.fnamemodify("build/kvr", ":p") end
    if vim.fn.executable(kvr) ~= 1 then
      vim.notify("kvr is not found: install it, or open Neovim where build/kvr is",
                 vim.log.levels.WARN)
      return
    end
    kvr_client = kvr_client or vim.lsp.start_client({
      name = "kvr",
      cmd = { kvr, "--lsp" },
      root_dir = vim.fn.getcwd(),
    })
    if kvr_client then vim.lsp.buf_attach_client(event.buf, kvr_client) end
  end,
})
