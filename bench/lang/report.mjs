// Prints the language identification figures of bench/lang/run.sh: accuracy
// at about 20, 50 and 200 characters for each detector, the share of
// "auto" for languages outside the table, per-language accuracy of ours, and
// throughput, beside the targets. Figures only: it never fails on a figure.
//
//   node report.mjs OUT_DIR
// reads OUT_DIR/{test,manpages}.{default,full,franc}.tsv and OUT_DIR/throughput.tsv
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const out = process.argv[2];
const TARGET = { 20: 92, 50: 97, 200: 99.5 };
const TARGET_PER_SECOND = 100000;
const SIZES = ['20', '50', '200'];

const rows = (file) => readFileSync(join(out, file), 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t'));

// One column of answers per detector, all over the same samples.
function detectors(set) {
  const native = rows(`${set}.default.tsv`);
  const full = rows(`${set}.full.tsv`);
  const franc = rows(`${set}.franc.tsv`);
  if (native.length !== full.length || native.length !== franc.length) throw new Error(`${set}: answer files differ in length`);
  native.forEach((r, i) => {
    if (r[1] !== franc[i][1] || r[2] !== franc[i][2]) throw new Error(`${set}: answer files are not in step at line ${i + 1}`);
  });
  const samples = native.map(([expected, locale, size]) => ({ expected, locale, size }));
  return {
    samples,
    answers: {
      ours: native.map((r) => r[3]),
      'ours, CLD2 full tables': full.map((r) => r[3]),
      'CLD2 raw': native.map((r) => r[4]),
      'CLD2 raw, full tables': full.map((r) => r[4]),
      'franc (27 languages)': franc.map((r) => r[3]),
    },
  };
}

const pct = (n, d) => (d ? (100 * n) / d : NaN);
const fmt = (x) => (Number.isNaN(x) ? '   -  ' : `${x.toFixed(1).padStart(5)}%`);
const pad = (s, n) => String(s).padEnd(n);

function table(title, set) {
  if (!existsSync(join(out, `${set}.default.tsv`))) return;
  const { samples, answers } = detectors(set);
  const listed = samples.filter((s) => s.expected !== 'auto').length;
  console.log(`\n${title}: ${listed} samples in the 27 languages, ${samples.length - listed} in others`);
  console.log(`  right answers (wrong answers, "auto") for the 27 languages; "auto" for the others`);
  console.log(`  ${pad('', 24)}${SIZES.map((s) => pad(`~${s} characters`, 26)).join('')}`);
  for (const [name, got] of Object.entries(answers)) {
    const cells = SIZES.map((size) => {
      let n = 0, right = 0, auto = 0, others = 0, othersAuto = 0;
      samples.forEach((s, i) => {
        if (s.size !== size) return;
        if (s.expected === 'auto') {
          others++;
          if (got[i] === 'auto') othersAuto++;
          return;
        }
        n++;
        if (got[i] === s.expected) right++;
        else if (got[i] === 'auto') auto++;
      });
      const wrong = n - right - auto;
      return pad(`${fmt(pct(right, n))} (${pct(wrong, n).toFixed(1)}/${pct(auto, n).toFixed(1)}) ${others ? fmt(pct(othersAuto, others)).trim() : ''}`, 26);
    });
    console.log(`  ${pad(name, 24)}${cells.join('')}`);
  }
  console.log(`  ${pad('target', 24)}${SIZES.map((s) => pad(`${TARGET[s]}%`, 26)).join('')}`);
  const ours = answers.ours;
  const ratio = SIZES.map((size) => {
    let n = 0, right = 0;
    samples.forEach((s, i) => {
      if (s.size === size && s.expected !== 'auto') {
        n++;
        if (ours[i] === s.expected) right++;
      }
    });
    return pad(`${(pct(right, n) / TARGET[size]).toFixed(3)}`, 26);
  });
  console.log(`  ${pad('ours / target', 24)}${ratio.join('')}`);
}

function perLanguage(set) {
  if (!existsSync(join(out, `${set}.default.tsv`))) return;
  const { samples, answers } = detectors(set);
  console.log(`\nOurs by language (${set}), right answers at ~20 / ~50 / ~200 characters:`);
  const codes = [...new Set(samples.map((s) => s.expected))].filter((c) => c !== 'auto').sort();
  const line = [];
  for (const code of codes) {
    const cells = SIZES.map((size) => {
      let n = 0, right = 0;
      samples.forEach((s, i) => {
        if (s.expected === code && s.size === size) {
          n++;
          if (answers.ours[i] === code) right++;
        }
      });
      return n ? Math.round(pct(right, n)) : '-';
    });
    line.push(`${code} ${cells.join('/')}`);
  }
  for (let i = 0; i < line.length; i += 6) console.log('  ' + line.slice(i, i + 6).map((c) => pad(c, 18)).join(''));
}

table('Interface strings (test part: programs whose strings the detector was not built from)', 'test');
table('Manual pages (prose of another domain; sentences left in English removed)', 'manpages');
perLanguage('test');

const tp = existsSync(join(out, 'throughput.tsv')) ? rows('throughput.tsv') : [];
if (tp.length) {
  const v = Object.fromEntries(tp.map(([k, x]) => [k, Number(x)]));
  console.log('\nThroughput on the ~200-character samples (one thread), detections per second:');
  for (const [k, x] of Object.entries(v)) console.log(`  ${pad(k, 24)}${Math.round(x).toLocaleString('en').padStart(10)}`);
  console.log(`  ${pad('target', 24)}${TARGET_PER_SECOND.toLocaleString('en').padStart(10)}`);
  const ours = v['ours'];
  console.log(`  ours / target ${(ours / TARGET_PER_SECOND).toFixed(2)}, ours / CLD2 raw ${(ours / v['CLD2 raw']).toFixed(2)}, ours / franc ${(ours / v['franc (27 languages)']).toFixed(1)}`);
}
