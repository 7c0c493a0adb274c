// How soon an editor has the diagnostics of a 100 KB menu source after a
// change: the whole path of `kvr --lsp`, from the framed didChange message to
// the framed publishDiagnostics answer. Each iteration is a real change: the
// text goes back and forth between a version and one with one more mistake.
// Prints the milliseconds per change and their share of a 20 ms budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

#include "bench/pathological_sources.h"
#include "lsp/language_server.h"
#include "lsp/message_framing.h"

namespace kvr::bench {

namespace {

using nlohmann::json;

constexpr std::size_t source_bytes = 100 * 1024;
constexpr double budget_ms = 20.0;
constexpr std::string_view uri = "file:///BENCH.KVR";

std::string framed(const json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

json change_to(std::string_view text, int version) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didChange"},
          {"params",
           {{"textDocument", {{"uri", uri}, {"version", version}}},
            {"contentChanges", {{{"text", text}}}}}}};
}

// A clause misspelt halfway through the source.
std::string with_mistake(std::string text) {
  const std::size_t at = text.find("item (", text.size() / 2);
  return text.replace(at, 4, "itme");
}

// Ordinary definitions (menus, buttons, labels), sound; or with every
// button reference renamed, so that two reports stand for each button label.
std::string definitions(bool references_renamed) {
  std::string text = many_definitions(source_bytes);
  if (!references_renamed) return text;
  for (std::size_t at = text.find("button (b"); at != std::string::npos;
       at = text.find("button (b", at)) {
    text[at + 8] = 'x';
  }
  return text;
}

void change_to_diagnostics(benchmark::State& state, bool references_renamed) {
  const std::string sound = definitions(references_renamed);
  const std::string changes[] = {framed(change_to(with_mistake(sound), 2)),
                                 framed(change_to(sound, 3))};
  lsp::language_server server(lsp::charset::cp437);
  server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  server.handle(
      json{{"jsonrpc", "2.0"},
           {"method", "textDocument/didOpen"},
           {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", sound}}}}}}
          .dump());
  std::chrono::duration<double, std::milli> spent{0};
  std::size_t reports = 0;
  std::int64_t changed = 0;
  for (auto _ : state) {
    std::istringstream in(changes[changed++ % 2]);
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    const lsp::framed_message message = lsp::read_message(in);
    for (const json& reply : server.handle(message.body)) {
      reports += reply["params"]["diagnostics"].size();
      lsp::write_message(out, reply.dump(-1, ' ', false, json::error_handler_t::replace));
    }
    spent += std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(out.str().size());
  }
  const double ms = spent.count() / static_cast<double>(changed);
  state.counters["source_KB"] = static_cast<double>(sound.size()) / 1024;
  state.counters["reports"] = static_cast<double>(reports) / static_cast<double>(changed);
  state.counters["ms_per_change"] = ms;
  state.counters["of_20ms_budget"] = ms / budget_ms;
}

BENCHMARK_CAPTURE(change_to_diagnostics, sound_and_one_mistake, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(change_to_diagnostics, references_renamed, true)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace kvr::bench

BENCHMARK_MAIN();
