-- kvr's language server for menu sources, as the README and kvr(1) give it
-- for a Neovim init.lua (0.7 and later).
local kvr_client
vim.api.nvim_create_autocmd({ "BufReadPost", "BufNewFile" }, {
  pattern = { "*.kvr", "*.KVR" },
  callback = function(event)
    kvr_client = kvr_client or vim.lsp.start_client({
      name = "kvr",
      cmd = { "kvr", "--lsp" },
      root_dir = vim.fn.getcwd(),
    })
    vim.lsp.buf_attach_client(event.buf, kvr_client)
  end,
})
