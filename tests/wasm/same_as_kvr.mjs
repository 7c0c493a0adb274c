// The browser module and kvr compile the same sources to the same results: for
// every source given, in four modes (the DOS form, with a listing, the editor
// form, UTF-8 texts), the program bytes, the printed text and the status must
// agree; and each program decompiles to the same source in both. Usage: node same_as_kvr.mjs MODULE KVR SCRATCH SOURCE...
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [modulePath, kvr, scratch, ...sources] = process.argv.slice(2);
const { instance } = await WebAssembly.instantiate(fs.readFileSync(modulePath), {});
const module = instance.exports;

const flag = { listing: 1, editor: 2, utf8: 4, cp437Chosen: 8 };
const modes = [
  { name: 'dos', flags: 0, args: [] },
  { name: 'listing', flags: flag.listing, args: ['-l'] },
  { name: 'editor', flags: flag.editor, args: ['--diagnostics=gnu'] },
  { name: 'utf-8', flags: flag.editor | flag.utf8, args: ['--diagnostics=gnu', '--charset=utf-8'] },
  { name: 'cp437', flags: flag.editor | flag.cp437Chosen,
    args: ['--diagnostics=gnu', '--charset=cp437'] },
];

function callModule(call, name, bytes, flags) {
  const input = Buffer.concat([Buffer.from(name), bytes]);
  const at = module.kvr_input(input.length);
  new Uint8Array(module.memory.buffer, at, input.length).set(input);
  const status = call(Buffer.byteLength(name), flags);
  const view = (pointer, size) => Buffer.from(new Uint8Array(module.memory.buffer, pointer, size));
  return {
    status,
    text: view(module.kvr_text(), module.kvr_text_size()),
    program: view(module.kvr_program(), module.kvr_program_size()),
  };
}

// In the DOS form kvr prints its banner before what the compilation prints.
const banner = execFileSync(kvr, ['--version']).toString().split('\n')[0];

function compileWithKvr(file, args) {
  const output = path.join(scratch, 'OUT.COM');
  fs.rmSync(output, { force: true });
  const run = spawnSync(kvr, [...args, '-o', output, file], { stdio: ['ignore', 'pipe', 'pipe'] });
  const editor = args.includes('--diagnostics=gnu');
  return {
    status: run.status,
    text: editor ? run.stderr : run.stdout,
    program: fs.existsSync(output) ? fs.readFileSync(output) : Buffer.alloc(0),
  };
}

// The source kvr --decompile writes, or its refusal without kvr's "kvr: "
// and line end. It is run beside the program, so both name it alike.
function decompileWithKvr(program, utf8) {
  const args = ['--decompile', path.basename(program), '-o', '-'];
  if (utf8) args.push('--charset=utf-8');
  const run = spawnSync(path.resolve(kvr), args,
                        { cwd: path.dirname(program), stdio: ['ignore', 'pipe', 'pipe'] });
  if (run.status === 0) return { status: 0, text: run.stdout };
  return { status: run.status, text: Buffer.from(run.stderr.toString('latin1').replace(/^kvr: /, '').replace(/\n$/, ''), 'latin1') };
}

let passed = 0;
let failed = 0;
function compare(what, ours, theirs, fields) {
  const differences = fields.filter((field) =>
    field === 'status' ? ours.status !== theirs.status : !ours[field].equals(theirs[field]));
  if (differences.length === 0) {
    ++passed;
    return;
  }
  ++failed;
  console.log(`FAIL ${what}: ${differences.join(', ')} differ`);
  if (differences.includes('text')) {
    console.log(`  module: ${JSON.stringify(ours.text.toString('latin1').slice(0, 400))}`);
    console.log(`  kvr:    ${JSON.stringify(theirs.text.toString('latin1').slice(0, 400))}`);
  }
}
for (const file of sources) {
  const source = fs.readFileSync(file);
  for (const mode of modes) {
    const ours = callModule(module.kvr_compile, file, source, mode.flags);
    if (!(mode.flags & flag.editor)) ours.text = Buffer.concat([Buffer.from(`${banner}\n`), ours.text]);
    const theirs = compileWithKvr(file, mode.args);
    compare(`${file} (${mode.name})`, ours, theirs, ['status', 'text', 'program']);
    if (mode.flags !== 0 || ours.program.length === 0) continue;
    const program = path.join(scratch, `${path.basename(file).replace(/\.[^.]*$/, '')}.COM`);
    fs.writeFileSync(program, ours.program);
    for (const utf8 of [false, true]) {
      const decompiled = callModule(module.kvr_decompile, path.basename(program), ours.program,
                                    utf8 ? flag.utf8 : 0);
      compare(`${file} (decompiled${utf8 ? ', UTF-8' : ''})`, decompiled,
              decompileWithKvr(program, utf8), ['status', 'text']);
    }
  }
}
// The examples' menus: the module draws each as kvr --preview does (the
// characters of every row, under the same heading label), and a trial
// types what kvr --try types for the same script of events.
const cp437 = new Function(`${fs.readFileSync(path.join(path.dirname(modulePath), 'page_data.js'))}
                            return kvrPageData.cp437;`)();
const trialScript = ['buttons leftright', 'buttons none', 'move 0 30', 'tick', 'buttons left',
                     'buttons none', 'move 40 -20', 'press right', 'release right',
                     'buttons middle', 'buttons none', 'key A', 'buttons left', 'buttons none',
                     'move 0 16', 'buttons leftright', 'buttons none', 'buttons left',
                     'buttons none', 'tick 3'].join('\n') + '\n';
const trialFile = path.join(scratch, 'TRIAL.EVENTS');
fs.writeFileSync(trialFile, trialScript);
for (const file of sources.filter((each) => /\/examples\/[^/]*$/.test(each))) {
  callModule(module.kvr_compile, file, fs.readFileSync(file), 0);
  const preview = spawnSync(kvr, ['--preview', file], { env: { ...process.env, LC_ALL: 'C.UTF-8' } })
    .stdout.toString().split('\n');
  const screens = [];
  for (let i = 0; i < module.kvr_menu_count(); ++i) {
    module.kvr_menu(i);
    const label = Buffer.from(new Uint8Array(module.memory.buffer, module.kvr_text(), module.kvr_text_size())).toString();
    const cells = new Uint8Array(module.memory.buffer, module.kvr_screen(), 4000);
    const rows = [];
    for (let row = 0; row < 25; ++row) {
      let text = '';
      for (let column = 0; column < 80; ++column) text += cp437[cells[(row * 80 + column) * 2]];
      rows.push(text.trimEnd());
    }
    const number = `menu ${i + 1} of ${module.kvr_menu_count()}`;
    screens.push(label ? `${label} (${number})` : number, ...rows);
  }
  const theirs = preview.map((line) => line.replace(/: a \d+ x \d+ box.*$/, '').trimEnd()).filter((line) => line !== '');
  const ours = screens.filter((line) => line !== '');
  compare(`${file} (menu screens)`, { text: Buffer.from(ours.join('\n')) },
          { text: Buffer.from(theirs.join('\n')) }, ['text']);
  module.kvr_try_start();
  callModule(module.kvr_try_events, '', Buffer.from(trialScript), 0);
  const typed = { text: Buffer.from(new Uint8Array(module.memory.buffer, module.kvr_text(), module.kvr_text_size())) };
  const tried = spawnSync(kvr, ['--try', file, '--events', trialFile]);
  compare(`${file} (trial)`, typed, { text: tried.stdout }, ['text']);
}

// Programs that are no menu program, or that no source gives: the same refusal.
const damaged = [
  ['SHORT.COM', Buffer.alloc(100, 0x90)],
  ['LONG.COM', Buffer.alloc(70000, 0)],
];
const example = callModule(module.kvr_compile, 'PLAIN.KVR',
                           fs.readFileSync(sources.find((file) => /PLAIN\.KVR$/.test(file))), 0);
const brokenHeader = Buffer.from(example.program);
brokenHeader[0x570 + 0x0c] = 7;  // the reverse-video word is neither 0 nor 1
damaged.push(['HEADER.COM', brokenHeader], ['CUT.COM', example.program.subarray(0, 0x600)]);
for (const [name, bytes] of damaged) {
  const program = path.join(scratch, name);
  fs.writeFileSync(program, bytes);
  const ours = callModule(module.kvr_decompile, name, bytes, 0);
  compare(`${name} (decompiled)`, ours, decompileWithKvr(program, false), ['status', 'text']);
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
