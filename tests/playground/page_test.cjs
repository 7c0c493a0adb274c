// Drives the playground page in headless Chromium.
// Usage: node page_test.cjs INDEX.html|URL KVR SCREENSHOT.png PROFILE_DIR
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const [indexPath, kvrGiven, screenshotPath, profile] = process.argv.slice(2);
const kvr = path.resolve(kvrGiven);
let failures = 0;
function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  if (!ok) ++failures;
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run',
           `--user-data-dir=${profile}`],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1500, height: 1050 });
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    await page.goto(/^https?:/.test(indexPath) ? indexPath : `file://${path.resolve(indexPath)}`);
    await page.waitForFunction(() => globalThis.kvrTimings !== undefined, { timeout: 10000 });
    const timings = await page.evaluate(() => globalThis.kvrTimings);
    const ms = (value) => `${value.toFixed(1)} ms`;
    console.log(`since the page was opened: script started ${ms(timings.scriptStart)}, module ready ` +
                `${ms(timings.moduleReady)}, first compile done ${ms(timings.firstCompileDone)} ` +
                `(the compile itself ${ms(timings.firstCompile)}), first screen ${ms(timings.firstScreen)}`);
    const status = () => page.$eval('#status', (element) => element.textContent);
    check('LOTUS compiles when the page opens', /^Compiled/.test(await status()), await status());

    // An error typed at the end of the source is reported at its line, and
    // its report leads there.
    const lines = await page.$eval('#editor', (editor) => {
      editor.focus();
      editor.setSelectionRange(editor.value.length, editor.value.length);
      return editor.value.split('\n').length;
    });
    await page.keyboard.type('\nnonsense(');
    const later = await page.evaluate(() => globalThis.kvrTimings.lastCompile);
    console.log(`a compile while typing: ${ms(later)}`);
    const reports = await page.$$eval('#reports button', (buttons) => buttons.map((b) => b.textContent));
    const errorLine = lines + 1;
    check(`the error is reported at line ${errorLine}`, reports.some((r) => r.startsWith(`line ${errorLine},`)),
          JSON.stringify(reports));
    const marked = await page.$$eval('#gutter .error', (marks) => marks.map((mark) => mark.textContent.trim()));
    check('the line numbers mark the line', marked.includes(`✗${errorLine}`), JSON.stringify(marked));
    check('the status says it did not compile', /^Not compiled/.test(await status()), await status());
    await page.click('#reports button');
    const selectedLine = await page.$eval('#editor', (e) => e.value.slice(0, e.selectionStart).split('\n').length);
    check('its report takes the editor to the line', selectedLine === errorLine, `line ${selectedLine}`);
    await page.select('#example', 'PLAIN.KVR');
    await page.select('#example', 'LOTUS.KVR');
    check('choosing an example compiles it again', /^Compiled/.test(await status()), await status());

    // Every menu, one after another, with its label and a screen of its own.
    const count = await page.$$eval('#menu-choice option', (options) => options.length);
    check('LOTUS has 9 menus', count === 9, `${count}`);
    const seen = new Set();
    const captions = [];
    for (let i = 0; i < count; ++i) {
      captions.push(await page.$eval('#screen-caption', (element) => element.textContent));
      seen.add(await page.$eval('#screen', (canvas) => canvas.toDataURL()));
      await page.click('#next-menu');
    }
    check('the captions give the labels', captions[0] === 'main (1 of 9)' && captions[7] === 'fkeys (8 of 9)',
          JSON.stringify(captions));
    check('each menu draws a screen of its own', seen.size === count, `${seen.size} different`);
    await page.click('#show-all');
    const all = await page.$$eval('#all-menus canvas', (canvases) => canvases.length);
    check('all menus side by side', all === count, `${all}`);
    await page.click('#show-all');

    // Try: both buttons pop the main menu up, motion down to "Recalculate"
    // (item 12), the left button types [f9].
    // The pointer stands on the screen before the trial starts, so that the
    // trial sees no motion until the test moves it.
    await page.$eval('#screen', (canvas) => canvas.scrollIntoView({ block: 'center' }));
    const box = await (await page.$('#screen')).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.$eval('#try-start', (button) => button.click());
    await page.mouse.down({ button: 'left' });
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'left' });
    await page.mouse.up({ button: 'right' });
    const caption = () => page.$eval('#screen-caption', (element) => element.textContent);
    check('both buttons pop up the main menu', /main \(1 of 9\) open, item 1 /.test(await caption()),
          await caption());
    let y = box.y + box.height / 2;
    for (let step = 0; step < 100 && !/item 12 /.test(await caption()); ++step) {
      y += 2;
      await page.mouse.move(box.x + box.width / 2, y);
    }
    check('the pointer moves the highlight down to Recalculate', /item 12 highlighted: Recalculate$/.test(await caption()),
          await caption());
    await page.screenshot({ path: screenshotPath });
    await page.mouse.down({ button: 'left' });
    await page.mouse.up({ button: 'left' });
    const typed = await page.$eval('#typed', (element) => element.textContent);
    check('the left button types [f9]', typed.trim() === '[f9]', JSON.stringify(typed));

    // The recorded events replay in kvr --try.
    const events = await page.$eval('#events', (element) => element.textContent);
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'playground-'));
    fs.writeFileSync(path.join(scratch, 'TRY.EVENTS'), events);
    const source = path.join(__dirname, '..', '..', 'examples', 'LOTUS.KVR');
    const replayed = execFileSync(kvr, ['--try', source, '--events', path.join(scratch, 'TRY.EVENTS')]).toString();
    fs.rmSync(scratch, { recursive: true });
    check('kvr --try replays the recorded events to [f9]', replayed.trim() === '[f9]', JSON.stringify(replayed));

    // A menu program opened shows the source kvr --decompile writes for it,
    // which compiles; the DOS-form report is there on request.
    const programFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'playground-'));
    const plain = path.join(programFolder, 'PLAIN.COM');
    execFileSync(kvr, ['-o', plain, path.join(__dirname, '..', '..', 'examples', 'PLAIN.KVR')]);
    const decompiled = execFileSync(kvr, ['--decompile', 'PLAIN.COM', '--charset=utf-8', '-o', '-'],
                                    { cwd: programFolder }).toString();
    await (await page.$('#open-file')).uploadFile(plain);
    await page.waitForFunction(() => document.getElementById('file-name').textContent.includes('PLAIN.KVR'));
    const shown = await page.$eval('#editor', (editor) => editor.value);
    fs.rmSync(programFolder, { recursive: true });
    check('an opened .COM shows its decompiled source', shown === decompiled,
          JSON.stringify(shown.slice(0, 200)));
    check('the decompiled source compiles', /^Compiled/.test(await status()), await status());
    await page.click('#dos-details summary');
    await page.click('#show-dos');
    const dos = await page.$eval('#dos-text', (element) => element.textContent);
    check('the DOS-form report on request', /Compil|bytes/i.test(dos) && dos.length > 20, JSON.stringify(dos));
    check('no script errors', problems.length === 0, problems.join('; '));
  } finally {
    await browser.close();
  }
  console.log(failures === 0 ? 'all passed' : `${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
})().catch((error) => {
  console.log(`FAIL ${error.stack || error}`);
  process.exit(1);
});
