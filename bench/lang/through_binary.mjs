// Spot check of the language identification benchmark: the application's own
// `vellumbird invoke detect_lang_command` must give the answers the benchmark
// measured for the library, on one sample of each language and size.
//
//   node through_binary.mjs BINARY LABELLED_FILE ANSWERS_FILE
import { execFileSync } from 'node:child_process';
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
