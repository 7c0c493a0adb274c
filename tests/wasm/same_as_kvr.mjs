// The browser module and kvr compile the same sources to the same results: for
// every source given, in four modes (the DOS form, with a listing, the editor
// form, UTF-8 texts), the program bytes, the printed text and the status must
// agree. Usage: node same_as_kvr.mjs MODULE KVR SCRATCH SOURCE...
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [modulePath, kvr, scratch, ...sources] = process.argv.slice(2);
const { instance } = await WebAssembly.instantiate(fs.readFileSync(modulePath), {});
const module = instance.exports;

const flag = { listing: 1, editor: 2, utf8: 4 };
const modes = [
  { name: 'dos', flags: 0, args: [] },
  { name: 'listing', flags: flag.listing, args: ['-l'] },
  { name: 'editor', flags: flag.editor, args: ['--diagnostics=gnu'] },
  { name: 'utf-8', flags: flag.editor | flag.utf8, args: ['--diagnostics=gnu', '--charset=utf-8'] },
];

function compileInModule(name, source, flags) {
  const input = Buffer.concat([Buffer.from(name), source]);
  const at = module.kvr_input(input.length);
  new Uint8Array(module.memory.buffer, at, input.length).set(input);
  const status = module.kvr_compile(Buffer.byteLength(name), flags);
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

let passed = 0;
let failed = 0;
for (const file of sources) {
  const source = fs.readFileSync(file);
  for (const mode of modes) {
    const ours = compileInModule(file, source, mode.flags);
    if (!(mode.flags & flag.editor)) ours.text = Buffer.concat([Buffer.from(`${banner}\n`), ours.text]);
    const theirs = compileWithKvr(file, mode.args);
    const differences = ['status', 'text', 'program'].filter((what) =>
      what === 'status' ? ours.status !== theirs.status : !ours[what].equals(theirs[what]));
    if (differences.length === 0) {
      ++passed;
    } else {
      ++failed;
      console.log(`FAIL ${file} (${mode.name}): ${differences.join(', ')} differ`);
      if (differences.includes('text')) {
        console.log(`  module: ${JSON.stringify(ours.text.toString('latin1').slice(0, 400))}`);
        console.log(`  kvr:    ${JSON.stringify(theirs.text.toString('latin1').slice(0, 400))}`);
      }
    }
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
