// Spot check of the language identification benchmark: the application's own
// `vellumbird invoke detect_lang_command` must give the answers the benchmark
// measured for the library, on one sample of each language and size. Then
// the rate of `vellumbird invoke -` on its size-200 samples, one call per
// input line, whole program (start-up included): 100,000 calls (500 with
// BENCH_SMOKE=1).
//
//   node through_binary.mjs BINARY LABELLED_FILE ANSWERS_FILE
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const [bin, labelledFile, answersFile] = process.argv.slice(2);
const lines = (f) => readFileSync(f, 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t'));
const labelled = lines(labelledFile);
const answers = lines(answersFile);

const seen = new Set();
let asked = 0;
let same = 0;
const differing = [];
for (let i = 0; i < labelled.length; i++) {
  const [expected, , size, ...rest] = labelled[i];
  const key = `${expected}/${size}`;
  if (seen.has(key)) continue;
  seen.add(key);
  const text = rest.join('\t');
  let reply;
  try {
    reply = execFileSync(bin, ['invoke', 'detect_lang_command', JSON.stringify({ text })], { encoding: 'utf8' });
  } catch (e) {
    reply = String(e.stdout ?? '');
  }
  // The host's own log lines (the PDF engine's path, first) share standard
  // output and are not JSON: only the JSON lines are the command's.
  const json = (l) => {
    try {
      return JSON.parse(l);
    } catch {
      return null;
    }
  };
  const outcome = reply
    .split('\n')
    .map(json)
    .find((o) => o !== null && typeof o === 'object' && ('answer' in o || 'failure' in o));
  if (!outcome || 'failure' in outcome) {
    console.log(`\nThrough the binary: no answer from \`${bin} invoke detect_lang_command\`` +
                (outcome ? `: ${outcome.failure}` : '') + ' (is the command wired?)');
    process.exit(0);
  }
  asked++;
  if (outcome.answer === answers[i][3]) same++;
  else differing.push(`${key}: binary ${outcome.answer}, library ${answers[i][3]}`);
}
console.log(`\nThrough the binary (\`invoke detect_lang_command\`): ${same} of ${asked} answers equal to the library's`);
for (const d of differing) console.log(`  ${d}`);

// ---------- detections per second through `invoke -` ----------
const calls = process.env.BENCH_SMOKE === '1' ? 500 : 100000;
const long = labelled.filter((l) => l[2] === '200').map((l) => l.slice(3).join('\t'));
if (long.length > 0) {
  let input = '';
  for (let i = 0; i < calls; i++)
    input += JSON.stringify({ id: i, cmd: 'detect_lang_command', args: { text: long[i % long.length] } }) + '\n';
  const started = process.hrtime.bigint();
  const run = spawnSync(bin, ['invoke', '-'], { input, encoding: 'utf8', maxBuffer: 1 << 30 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const ids = new Set();
  for (const l of (run.stdout ?? '').split('\n')) {
    if (!l.startsWith('{')) continue;
    const o = JSON.parse(l);
    if ('answer' in o) ids.add(o.id);
  }
  const rate = calls / seconds;
  console.log(`\nThrough \`invoke -\`: ${calls} size-200 detections, one per input line, whole program`);
  console.log(`  ${ids.size} of ${calls} answered with their id in ${(seconds * 1000).toFixed(0)} ms: ` +
              `${rate.toFixed(0)} detections/s (target >= 50000: ${rate >= 50000 ? 'met' : 'NOT met'})`);
}
