// The playground: the browser module (kvr.wasm, from page_data.js) compiles
// the editor's source on every change; the page shows its reports, draws its
// menus as VGA text mode does and tries them in the driver core.
'use strict';

const data = globalThis.kvrPageData;
const $ = (id) => document.getElementById(id);

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// ---- Code page 437 and UTF-8 -------------------------------------------

const cp437 = data.cp437;  // what each byte shows on the screen
const cp437Byte = new Map(cp437.map((character, byte) => [character, byte]));
const utf8 = new TextDecoder('utf-8', { fatal: true });
const utf8Lenient = new TextDecoder('utf-8');
const encoder = new TextEncoder();

// A source's bytes as text: UTF-8 when they are well formed, else code page
// 437 (the control bytes staying controls, as a DOS text reads them).
function decodeSource(bytes) {
  try {
    return { text: utf8.decode(bytes), charset: 'utf-8' };
  } catch {
    let text = '';
    for (const byte of bytes) text += byte < 0x20 || byte === 0x7f ? String.fromCharCode(byte) : cp437[byte];
    return { text, charset: 'cp437' };
  }
}

// Text back to code page 437 bytes; null when a character has none.
function encodeCp437(text) {
  const bytes = [];
  for (const character of text) {
    const code = character.codePointAt(0);
    if (code < 0x80) bytes.push(code);
    else if (cp437Byte.has(character)) bytes.push(cp437Byte.get(character));
    else return null;
  }
  return new Uint8Array(bytes);
}

// ---- The module --------------------------------------------------------

let kvr = null;  // the module's exports

function callModule(call, name, bytes, ...args) {
  const nameBytes = encoder.encode(name);
  const at = kvr.kvr_input(nameBytes.length + bytes.length);
  const memory = new Uint8Array(kvr.memory.buffer, at, nameBytes.length + bytes.length);
  memory.set(nameBytes);
  memory.set(bytes, nameBytes.length);
  return call(nameBytes.length, ...args);
}

const textOf = () => new Uint8Array(kvr.memory.buffer, kvr.kvr_text(), kvr.kvr_text_size()).slice();
const programOf = () =>
  new Uint8Array(kvr.memory.buffer, kvr.kvr_program(), kvr.kvr_program_size()).slice();
const screenOf = () => new Uint8Array(kvr.memory.buffer, kvr.kvr_screen(), 4000).slice();

const flags = { listing: 1, editor: 2, utf8: 4 };

// ---- State -------------------------------------------------------------

const state = {
  name: 'PLAIN.KVR',
  crlf: false,        // the file had CR LF line ends: saved with them again
  charset: 'utf-8',   // the file's: saved in it again where it can be
  program: null,      // the last program compiled
  menus: [],          // {label, cells}
  shown: 0,
  trying: false,
  events: [],
  typed: [],
  pointer: { x: 0, y: 0 },  // in mickeys from the upper-left corner
  rest: { x: 0, y: 0 },     // parts of a mickey not yet sent
};

// ---- Compiling ---------------------------------------------------------

const editor = $('editor');

function sourceBytes() { return encoder.encode(editor.value); }

// "NAME:LINE:COLUMN: error: message", with any lines that follow it.
function parseReports(text) {
  const reports = [];
  for (const line of text.split('\n')) {
    const found = /^.*?:(\d+):(\d+): (error|warning|note): (.*)$/.exec(line);
    if (found) reports.push({ line: +found[1], column: +found[2], kind: found[3], message: found[4] });
    else if (line.trim() && reports.length) reports[reports.length - 1].message += '\n' + line;
    else if (line.trim()) reports.push({ line: 0, column: 0, kind: 'error', message: line });
  }
  return reports;
}

function goToLine(line, column) {
  const lines = editor.value.split('\n');
  let at = 0;
  for (let i = 0; i < line - 1 && i < lines.length; ++i) at += lines[i].length + 1;
  const start = at + Math.max(0, Math.min(column - 1, (lines[line - 1] ?? '').length));
  editor.focus();
  editor.setSelectionRange(start, at + (lines[line - 1] ?? '').length);
  const lineHeight = editor.scrollHeight / Math.max(lines.length, 1);
  editor.scrollTop = Math.max(0, (line - 4) * lineHeight);
}

// The gutter's line numbers, the lines with reports marked by their kind.
function showGutter(reports) {
  const kindOf = new Map();
  for (const report of reports) if (report.line && kindOf.get(report.line) !== 'error') kindOf.set(report.line, report.kind);
  const count = editor.value.split('\n').length;
  const gutter = $('gutter');
  gutter.replaceChildren();
  for (let line = 1; line <= count; ++line) {
    const kind = kindOf.get(line);
    const number = document.createElement('span');
    if (kind) number.className = kind;
    number.textContent = `${kind ? (kind === 'error' ? '✗' : '!') : ''}${line}\n`;
    gutter.append(number);
  }
  gutter.scrollTop = editor.scrollTop;
}

function showReports(reports) {
  showGutter(reports);
  const list = $('reports');
  list.replaceChildren();
  for (const report of reports) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = report.kind;
    button.textContent = (report.line ? `line ${report.line}, column ${report.column}: ` : '') +
                         `${report.kind}: ${report.message}`;
    if (report.line) button.addEventListener('click', () => goToLine(report.line, report.column));
    item.append(button);
    list.append(item);
  }
}

function compile() {
  const started = performance.now();
  const status = callModule(kvr.kvr_compile, state.name, sourceBytes(), flags.editor | flags.utf8);
  state.compiled = performance.now();
  state.compileTime = state.compiled - started;
  if (globalThis.kvrTimings) globalThis.kvrTimings.lastCompile = state.compileTime;
  const reports = parseReports(utf8Lenient.decode(textOf()));
  state.program = status === 0 ? programOf() : null;
  showReports(reports);
  const errors = reports.filter((report) => report.kind === 'error').length;
  $('status').textContent = status === 0
    ? `Compiled: ${state.program.length} bytes${reports.length ? `, ${reports.length} warnings` : ''}.`
    : status === 10 ? 'The compiler ran out of memory.'
                    : `Not compiled: ${errors} error${errors === 1 ? '' : 's'}.`;
  $('save-program').disabled = state.program === null;
  if (status === 0) loadMenus();
  if ($('dos-details').open && state.dosFlags !== undefined) showDos(state.dosFlags);
}

function showDos(extra) {
  state.dosFlags = extra;
  callModule(kvr.kvr_compile, state.name, sourceBytes(), flags.utf8 | extra);
  $('dos-text').textContent = utf8Lenient.decode(textOf());
}

// ---- Menu screens ------------------------------------------------------

const glyphs = fromBase64(data.glyphs);  // 16 rows of 8 pixels for each byte
const looks = [  // foreground, background: outside, box normal, box reverse
  [[0x55, 0x55, 0x55], [0, 0, 0]],
  [[0xaa, 0xaa, 0xaa], [0, 0, 0]],
  [[0, 0, 0], [0xaa, 0xaa, 0xaa]],
];

// The 9 x 16 cells of VGA text mode: the ninth column repeats the eighth for
// the line-drawing bytes C0h-DFh and is blank for the rest.
const packed = (color) => (255 << 24 | color[2] << 16 | color[1] << 8 | color[0]) >>> 0;
const packedLooks = looks.map(([foreground, background]) => [packed(foreground), packed(background)]);
function drawScreen(canvas, cells) {
  const context = canvas.getContext('2d');
  const image = context.createImageData(720, 400);
  const pixels = new Uint32Array(image.data.buffer);  // little-endian RGBA
  for (let row = 0; row < 25; ++row) {
    for (let column = 0; column < 80; ++column) {
      const byte = cells[(row * 80 + column) * 2];
      const [foreground, background] = packedLooks[cells[(row * 80 + column) * 2 + 1]] ?? packedLooks[0];
      for (let y = 0; y < 16; ++y) {
        const bits = glyphs[byte * 16 + y];
        for (let x = 0; x < 9; ++x) {
          const lit = x < 8 ? (bits & (0x80 >> x)) !== 0 : byte >= 0xc0 && byte <= 0xdf && (bits & 1) !== 0;
          pixels[(row * 16 + y) * 720 + column * 9 + x] = lit ? foreground : background;
        }
      }
    }
  }
  context.putImageData(image, 0, 0);
}

function menuTitle(index) {
  const menu = state.menus[index];
  return `${menu.label || 'menu'} (${index + 1} of ${state.menus.length})`;
}

function loadMenus() {
  const count = kvr.kvr_menu_count();
  state.menus = [];
  for (let i = 0; i < count; ++i) {
    kvr.kvr_menu(i);
    state.menus.push({ label: utf8Lenient.decode(textOf()), cells: screenOf() });
  }
  if (state.shown >= count) state.shown = 0;
  const choice = $('menu-choice');
  choice.replaceChildren(...state.menus.map((_, i) => new Option(menuTitle(i), i)));
  stopTrial();
  showMenus();
}

function showMenus() {
  const all = $('show-all').checked;
  $('one-menu').hidden = all;
  $('all-menus').hidden = !all;
  if (state.trying) return;
  if (!all) {
    const menu = state.menus[state.shown];
    drawScreen($('screen'), menu ? menu.cells : new Uint8Array(4000));
    $('menu-choice').value = state.shown;
    $('screen-caption').textContent = menu ? menuTitle(state.shown) : 'No menus.';
    return;
  }
  const figures = state.menus.map((menu, i) => {
    const figure = document.createElement('figure');
    const canvas = document.createElement('canvas');
    canvas.width = 720;
    canvas.height = 400;
    canvas.setAttribute('aria-label', menuTitle(i));
    drawScreen(canvas, menu.cells);
    const caption = document.createElement('figcaption');
    caption.textContent = menuTitle(i);
    figure.append(canvas, caption);
    return figure;
  });
  $('all-menus').replaceChildren(...figures);
}

function stepMenu(by) {
  if (!state.menus.length) return;
  state.shown = (state.shown + by + state.menus.length) % state.menus.length;
  showMenus();
}

// ---- Trying ------------------------------------------------------------

const perColumn = () => kvr.kvr_mickeys_per_column();
const perRow = () => kvr.kvr_mickeys_per_row();
const buttonNames = ['none', 'right', 'middle', 'middleright', 'left', 'leftright', 'leftmiddle',
                     'leftmiddleright'];

function startTrial() {
  if (kvr.kvr_try_start() !== 0) {
    $('status').textContent = 'Nothing to try: the source has no program yet.';
    return;
  }
  state.trying = true;
  state.events = [];
  state.typed = [];
  // The pointer starts in the middle of the screen, as kvr --try's does.
  state.pointer = { x: 40 * perColumn(), y: 12 * perRow() };
  state.rest = { x: 0, y: 0 };
  $('show-all').checked = false;
  $('one-menu').hidden = false;
  $('all-menus').hidden = true;
  $('typed').textContent = '';
  $('events').textContent = '';
  showTrialScreen();
}

function stopTrial() {
  state.trying = false;
  if (document.pointerLockElement) document.exitPointerLock();
}

// The highlighted item's text, for those who cannot see the canvas: the
// cells of the box in the look that its top line does not have.
function highlightedText(cells) {
  let boxLook = 0;
  for (let at = 0; at < 2000 && !boxLook; ++at) boxLook = cells[at * 2 + 1];
  let text = '';
  for (let at = 0; at < 2000; ++at) {
    const look = cells[at * 2 + 1];
    if (look !== 0 && look !== boxLook) text += cp437[cells[at * 2]];
  }
  return text.trim();
}

function showTrialScreen() {
  kvr.kvr_try_screen();
  const open = utf8Lenient.decode(textOf()).split(' ');
  const cells = screenOf();
  drawScreen($('screen'), cells);
  $('screen-caption').textContent = open.length === 2
    ? `Trying: ${menuTitle(+open[0] - 1)} open, item ${open[1]} highlighted: ${highlightedText(cells)}`
    : 'Trying: no menu open';
}

// Plays one event line, records it and shows what it typed.
function play(line) {
  if (!state.trying) return;
  const status = callModule(kvr.kvr_try_events, '', encoder.encode(line));
  const typed = utf8Lenient.decode(textOf());
  if (status !== 0) return;
  state.events.push(line);
  $('events').textContent = state.events.join('\n') + '\n';
  if (typed) {
    state.typed.push(...typed.trimEnd().split('\n'));
    $('typed').textContent = state.typed.join(' ');
  }
  showTrialScreen();
}

// Motion in mickeys, kept on the 80 x 25 screen as kvr --try keeps it.
function move(dx, dy) {
  const width = 80 * perColumn();
  const height = 25 * perRow();
  const x = Math.min(Math.max(state.pointer.x + dx, 0), width - 1);
  const y = Math.min(Math.max(state.pointer.y + dy, 0), height - 1);
  dx = x - state.pointer.x;
  dy = y - state.pointer.y;
  if (dx === 0 && dy === 0) return;
  state.pointer = { x, y };
  play(`move ${dx} ${dy}`);
}

const screenCanvas = $('screen');
// A screen pixel's worth of motion: a 9 x 16 cell is one cell of kvr --try.
function onMotion(event) {
  if (!state.trying) return;
  const scale = screenCanvas.width / screenCanvas.getBoundingClientRect().width;
  state.rest.x += event.movementX * scale * perColumn() / 9;
  state.rest.y += event.movementY * scale * perRow() / 16;
  const dx = Math.trunc(state.rest.x);
  const dy = Math.trunc(state.rest.y);
  state.rest.x -= dx;
  state.rest.y -= dy;
  move(dx, dy);
}

// The browser's buttons (1 left, 2 right, 4 middle) as the driver's mask.
function onButtons(event) {
  if (!state.trying) return;
  event.preventDefault();
  const held = (event.buttons & 1 ? 4 : 0) | (event.buttons & 2 ? 1 : 0) | (event.buttons & 4 ? 2 : 0);
  play(`buttons ${buttonNames[held]}`);
}

screenCanvas.addEventListener('click', () => {
  if (state.trying && !document.pointerLockElement && screenCanvas.requestPointerLock) {
    try { screenCanvas.requestPointerLock(); } catch { /* the page works without it */ }
  }
});
screenCanvas.addEventListener('mousemove', onMotion);
screenCanvas.addEventListener('mousedown', onButtons);
screenCanvas.addEventListener('mouseup', onButtons);
// A key pressed on the keyboard while trying reaches the "application", as
// in kvr --try (it closes a menu under enablekbdint): a printable character.
screenCanvas.addEventListener('keydown', (event) => {
  if (!state.trying || event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return;
  event.preventDefault();
  play(`key '${event.key === "'" ? "''" : event.key}'`);
});
screenCanvas.addEventListener('contextmenu', (event) => state.trying && event.preventDefault());

function pressButtons(held) {
  if (!state.trying) startTrial();
  play(`buttons ${held}`);
  play('buttons none');
}

// ---- Files -------------------------------------------------------------

function download(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function baseName(name) { return name.replace(/\.[^.]*$/, ''); }

function setSource(name, bytes) {
  const { text, charset } = decodeSource(bytes);
  state.name = name;
  state.charset = charset;
  state.crlf = text.includes('\r\n');
  // The editor holds LF line ends; the compiler reads CR LF as LF, so the
  // places of the reports are the same.
  editor.value = text.replace(/\r\n/g, '\n');
  $('file-name').textContent = `(${name}, ${charset === 'utf-8' ? 'UTF-8' : 'code page 437'})`;
  compile();
}

function openProgram(name, bytes) {
  const status = callModule(kvr.kvr_decompile, name, bytes, flags.utf8);
  const text = utf8Lenient.decode(textOf());
  if (status !== 0) {
    $('status').textContent = text;
    if (kvr.kvr_menu_count() > 0) loadMenus();
    return;
  }
  setSource(`${baseName(name)}.KVR`, encoder.encode(text));
}

async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (/\.com$/i.test(file.name)) openProgram(file.name, bytes);
  else setSource(file.name, bytes);
}

function saveSource() {
  let text = editor.value;
  if (state.crlf) text = text.replace(/\n/g, '\r\n');
  const cp437Bytes = state.charset === 'cp437' ? encodeCp437(text) : null;
  download(state.name, cp437Bytes ?? encoder.encode(text), 'text/plain');
}

// ---- Start -------------------------------------------------------------

async function start() {
  const started = performance.now();
  const { instance } = await WebAssembly.instantiate(fromBase64(data.module), {});
  kvr = instance.exports;
  const ready = performance.now();
  const examples = $('example');
  for (const example of data.examples) examples.append(new Option(example.name, example.name));
  const first = data.examples.find((example) => example.name === 'LOTUS.KVR') ?? data.examples[0];
  examples.value = first.name;
  setSource(first.name, fromBase64(first.bytes));
  // For the browser test, in milliseconds since the page was opened (the
  // navigation's start): when this script started, when the module was
  // ready, when the first compile was done and how long it took, and when
  // the first screen was drawn.
  globalThis.kvrTimings = { scriptStart: started, moduleReady: ready, firstCompileDone: state.compiled,
                            firstCompile: state.compileTime, firstScreen: performance.now() };

  examples.addEventListener('change', () => {
    const example = data.examples.find((each) => each.name === examples.value);
    setSource(example.name, fromBase64(example.bytes));
  });
  editor.addEventListener('input', () => compile());
  editor.addEventListener('scroll', () => { $('gutter').scrollTop = editor.scrollTop; });
  $('open-file').addEventListener('change', (event) => {
    if (event.target.files[0]) openFile(event.target.files[0]);
    event.target.value = '';
  });
  $('save-source').addEventListener('click', saveSource);
  $('save-program').addEventListener('click', () => {
    if (state.program) download(`${baseName(state.name)}.COM`, state.program, 'application/octet-stream');
  });
  $('show-dos').addEventListener('click', () => showDos(0));
  $('show-listing').addEventListener('click', () => showDos(flags.listing));
  $('previous-menu').addEventListener('click', () => { stopTrial(); stepMenu(-1); });
  $('next-menu').addEventListener('click', () => { stopTrial(); stepMenu(1); });
  $('menu-choice').addEventListener('change', (event) => {
    stopTrial();
    state.shown = +event.target.value;
    showMenus();
  });
  $('show-all').addEventListener('change', () => { stopTrial(); showMenus(); });
  $('try-start').addEventListener('click', startTrial);
  $('try-up').addEventListener('click', () => { if (!state.trying) startTrial(); move(0, -perRow()); });
  $('try-down').addEventListener('click', () => { if (!state.trying) startTrial(); move(0, perRow()); });
  $('try-left').addEventListener('click', () => pressButtons('left'));
  $('try-right').addEventListener('click', () => pressButtons('right'));
  $('try-both').addEventListener('click', () => pressButtons('leftright'));
  $('save-events').addEventListener('click', () => {
    const script = `# kvr --try ${state.name} --events ${baseName(state.name)}.EVENTS\n` +
                   state.events.join('\n') + '\n';
    download(`${baseName(state.name)}.EVENTS`, encoder.encode(script), 'text/plain');
  });
}

start().catch((error) => { $('status').textContent = `The page cannot start: ${error}`; });
