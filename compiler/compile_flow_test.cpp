/*
 * Runs `compile_to` against a scripted platform and checks the exit status, the order of the
 * host's calls and the texts written. A table row sets failure fields on a fresh `fake_host`,
 * `run` builds the job for one report form, and the loop at the end compares what the host
 * gathered. The host and its program share the `steps` list, so a commit takes its place in order
 * among the host's own calls.
 */
#include "compiler/compile_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/exit_status.h"
#include "compiler/host_streams.h"

namespace kvr {
namespace {

// It must compile without any report: the editor-form row that reaches the commit expects nothing
// but the commit's message on the error stream.
constexpr std::string_view menu_source = "m: menu (item ('a', menu (m)))\n";

// A platform whose every step can be made to fail, and that records the steps taken.
class fake_host final : public compile_host {
 public:
  file_failure source_failure;  // the source opens when `what` is empty
  bool is_source = false;
  file_failure create_failure;  // the program's file is made when `what` is empty
  // Empty means the commit succeeded, as `program_file::commit` has it.
  std::string commit_failure;
  std::string kept;
  // Filled by open, create, flush and commit. `output_is_source` adds nothing, so the row where it
  // stops the run shows only "open".
  std::vector<std::string> steps;
  string_sink listing;
  string_sink error_stream;

  source_bytes* open_source(file_failure& failure) override {
    // Recorded before the outcome is known, so a failed open still counts as a step taken.
    steps.push_back("open");
    if (source_failure.what.empty()) return &source_;
    failure = source_failure;
    return nullptr;
  }
  bool output_is_source() override { return is_source; }
  program_file* create_program(file_failure& failure) override {
    steps.push_back("create");
    if (create_failure.what.empty()) return &program_;
    failure = create_failure;
    return nullptr;
  }
  text_sink& errors() override { return error_stream; }
  bool flush_texts() override {
    steps.push_back("flush");
    return true;
  }

 private:
  // A member of the host, lent to the flow by pointer: it lives as long as the host and is not
  // deleted through `program_file`, whose destructor is protected.
  class fake_program final : public program_file {
   public:
    explicit fake_program(fake_host& host) : host_(host) {}
    // The bytes are dropped, because the cases judge steps and messages and not the program's
    // contents.
    void write(std::span<const std::uint8_t>) override {}
    std::string_view commit() override {
      host_.steps.push_back("commit");
      // The view looks into the host's string, which outlives the call to `compile_to`.
      return host_.commit_failure;
    }
    std::string_view kept_as() const override { return host_.kept; }

   private:
    fake_host& host_;
  };
  memory_source source_{menu_source};
  // The constructor only binds the reference, so it can take a host that is still being built.
  fake_program program_{*this};
};

// The form also picks the sink for the reports: in the editor form they join the system's reasons
// on the error stream, in the DOS form they share one text with the listing.
int run(fake_host& host, diagnostic_format form) {
  return compile_to(host,
                    {.program_name = "kvr",
                     .source_name = "M.KVR",
                     .output_name = "M.COM",
                     .options = {.diagnostics = form},
                     .listing = host.listing,
                     .reports = form == diagnostic_format::gnu ? host.error_stream : host.listing});
}

using steps = std::vector<std::string>;
constexpr auto dos = diagnostic_format::dos_listing;
constexpr auto gnu = diagnostic_format::gnu;

// Each file that cannot be used stops the run at once, with the same words
// on every platform: the program's file is made only once the source is
// known good and is not the program, and committed only once every report
// is out.
TEST(compile_flow, stops_at_the_first_file_that_cannot_be_used) {
  const struct {
    const char* what;
    // A lambda without captures converts to this pointer, so a row can change only the host it is
    // given.
    void (*make)(fake_host&);
    diagnostic_format form;
    int status;
    steps taken;
    std::string listing;  // all of it, or its start for a compiled source
    std::string errors;
  } cases[] = {
      {"a device as the source",
       [](fake_host& h) {
         // With no reason the message ends after `what`, without a colon.
         h.source_failure = {"is a device", {}};
       },
       dos,
       exit_not_generated,
       {"open"},
       "Input file M.KVR cannot be opened.\n",
       "kvr: M.KVR is a device\n"},
      {"a device as the source, editor form",
       [](fake_host& h) {
         h.source_failure = {"is a device", {}};
       },
       gnu,
       exit_not_generated,
       {"open"},
       "",
       "kvr: error: cannot open M.KVR: it is a device\n"},
      {"a missing source",
       [](fake_host& h) {
         h.source_failure = {"cannot be opened", "No such file"};
       },
       dos,
       exit_not_generated,
       {"open"},
       "Input file M.KVR cannot be opened.\n",
       "kvr: M.KVR cannot be opened: No such file\n"},
      {"a missing source, editor form",
       [](fake_host& h) {
         // The editor form has its own "cannot open" and takes only the reason from the host;
         // without a reason it would say "it is" followed by the `what` text, as in the device
         // row.
         h.source_failure = {"cannot be opened", "No such file"};
       },
       gnu,
       exit_not_generated,
       {"open"},
       "",
       "kvr: error: cannot open M.KVR: No such file\n"},
      {"the program is the source",
       [](fake_host& h) { h.is_source = true; },
       dos,
       exit_not_generated,
       {"open"},
       "Output file M.COM is the source file; nothing written.\n",
       ""},
      {"the program cannot be made",
       [](fake_host& h) {
         // The listing's line has fixed words, "cannot be opened"; the host's "cannot be created"
         // appears only on the error stream.
         h.create_failure = {"cannot be created", "Permission denied"};
       },
       dos,
       exit_not_generated,
       {"open", "create"},
       "Output file M.COM cannot be opened.\n",
       "kvr: M.COM cannot be created: Permission denied\n"},
      {"the program cannot be made, editor form",
       [](fake_host& h) {
         h.create_failure = {"cannot be created", "Permission denied"};
       },
       gnu,
       exit_not_generated,
       {"open", "create"},
       "",
       "kvr: error: M.COM cannot be created: Permission denied\n"},
      {"the commit fails and the program is kept",
       [](fake_host& h) {
         // In the DOS form a commit's reason goes into the listing itself, so the error stream
         // stays empty.
         h.commit_failure = "Disk full";
         // A name here adds the second line, which tells the user where the finished program lies.
         h.kept = "~KV00001";
       },
       dos,
       exit_not_generated,
       {"open", "create", "flush", "commit"},
       "\n****** Error: Output file M.COM cannot be written: Disk full  ******\n"
       "The menu program is kept as ~KV00001.\n",
       ""},
      {"the commit fails, editor form",
       [](fake_host& h) { h.commit_failure = "Disk full"; },
       gnu,
       exit_not_generated,
       {"open", "create", "flush", "commit"},
       "",
       "kvr: error: M.COM cannot be written: Disk full\n"},
      {"all is well",
       [](fake_host&) {},
       dos,
       exit_generated,
       {"open", "create", "flush", "commit"},
       "",
       ""},
  };
  for (const auto& c : cases) {
    fake_host host;
    c.make(host);
    EXPECT_EQ(run(host, c.form), c.status) << c.what;
    EXPECT_EQ(host.steps, c.taken) << c.what;
    // Only the start is compared, since the summary follows in the listing of a compiled source.
    // For an empty expectation this holds for any text.
    EXPECT_EQ(host.listing.text().substr(0, c.listing.size()), c.listing) << c.what;
    // Fewer than four steps mean that the run stopped before compiling, so nothing may follow the
    // expected message.
    if (c.taken.size() < 4) {
      EXPECT_EQ(host.listing.text(), c.listing) << c.what;
    }
    // The summary has to appear even when the commit failed.
    if (c.form == dos && c.taken.size() == 4) {
      EXPECT_NE(host.listing.text().find("End Compilation"), std::string::npos) << c.what;
    }
    EXPECT_EQ(host.error_stream.text(), c.errors) << c.what;
  }
}

}  // namespace
}  // namespace kvr
