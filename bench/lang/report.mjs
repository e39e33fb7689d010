// Prints the language identification figures of bench/lang/run.sh: accuracy
// at about 20, 50 and 200 characters for each detector, the share of
// "auto" for languages outside the table, accuracy by language of ours and of
// CLD2 alone, and throughput, beside the targets. Figures only: it never
// fails on a figure.
//
//   node report.mjs OUT_DIR
// reads OUT_DIR/{independent,test,manpages}.{default,full,franc}.tsv and OUT_DIR/throughput.tsv
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const out = process.argv[2];
const TARGET = { 20: 92, 50: 97, 200: 99.5 };
const TARGET_PER_SECOND = 100000;
const FLOOR_AT_50 = 85; // no listed language under this at ~50 characters
const SIZES = ['20', '50', '200'];
// Samples repeated in another form (Vietnamese decomposed): reported on
// their own line, left out of the totals so no language counts twice.
const VARIANT = /-NFD$/;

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
  const samples = native.map(([expected, locale, size]) => ({ expected, locale, size, variant: VARIANT.test(locale) }));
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
  const listed = samples.filter((s) => s.expected !== 'auto' && !s.variant).length;
  const others = samples.filter((s) => s.expected === 'auto').length;
  console.log(`\n${title}: ${listed} samples in the 27 languages, ${others} in others`);
  console.log(`  right answers (wrong answers, "auto") for the 27 languages; "auto" for the others`);
  console.log(`  ${pad('', 24)}${SIZES.map((s) => pad(`~${s} characters`, 26)).join('')}`);
  for (const [name, got] of Object.entries(answers)) {
    const cells = SIZES.map((size) => {
      let n = 0, right = 0, auto = 0, others = 0, othersAuto = 0;
      samples.forEach((s, i) => {
        if (s.size !== size || s.variant) return;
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
      if (s.size === size && s.expected !== 'auto' && !s.variant) {
        n++;
        if (ours[i] === s.expected) right++;
      }
    });
    return pad(`${(pct(right, n) / TARGET[size]).toFixed(3)}`, 26);
  });
  console.log(`  ${pad('ours / target', 24)}${ratio.join('')}`);
}

// Share of right answers of `got` for the samples `keep` selects, at one size.
function share(samples, got, size, keep, right) {
  let n = 0, r = 0;
  samples.forEach((s, i) => {
    if (s.size === size && keep(s)) {
      n++;
      if (right(s, got[i])) r++;
    }
  });
  return n ? pct(r, n) : NaN;
}

// Ours beside CLD2 alone, by language (and by language outside the table,
// where "auto" is right), at each size.
function perLanguage(title, set) {
  if (!existsSync(join(out, `${set}.default.tsv`))) return;
  const { samples, answers } = detectors(set);
  const cell = (got, keep, right) =>
    SIZES.map((size) => {
      const x = share(samples, got, size, keep, right);
      return Number.isNaN(x) ? '  -' : String(Math.round(x)).padStart(3);
    }).join(' ');
  console.log(`\n${title}, right answers at ~20 / ~50 / ~200 characters:`);
  console.log(`  ${pad('', 10)}${pad('ours', 16)}${pad('CLD2 raw', 16)}`);
  const isRight = (s, a) => a === s.expected;
  const groups = [...new Set(samples.map((s) => (s.expected === 'auto' || s.variant ? s.locale : s.expected)))];
  const listed = groups.filter((g) => samples.some((s) => s.expected === g && !s.variant)).sort();
  const rest = groups.filter((g) => !listed.includes(g)).sort();
  const under = [];
  for (const g of [...listed, ...rest]) {
    const keep = listed.includes(g) ? (s) => s.expected === g && !s.variant : (s) => s.locale === g;
    const label = listed.includes(g) ? g : samples.find((s) => s.locale === g).expected === 'auto' ? `${g} (auto)` : g;
    console.log(`  ${pad(label, 10)}${pad(cell(answers.ours, keep, isRight), 16)}${cell(answers['CLD2 raw'], keep, isRight)}`);
    if (listed.includes(g) && share(samples, answers.ours, '50', keep, isRight) < FLOOR_AT_50) under.push(g);
  }
  console.log(`  listed languages under ${FLOOR_AT_50}% at ~50 characters (ours): ${under.length ? under.join(', ') : 'none'}`);
}

table('Text written elsewhere (GNOME help, debconf questions: the evaluation set, data/SOURCES.md)', 'independent');
perLanguage('Ours by language on the evaluation set, beside CLD2 alone', 'independent');
table('Interface strings (test part: programs whose strings the detector was not built from)', 'test');
table('Manual pages (prose of another domain; sentences left in English removed)', 'manpages');

const tp = existsSync(join(out, 'throughput.tsv')) ? rows('throughput.tsv') : [];
if (tp.length) {
  const v = Object.fromEntries(tp.map(([k, x]) => [k, Number(x)]));
  console.log('\nThroughput on the ~200-character samples of the evaluation set (one thread), detections per second:');
  for (const [k, x] of Object.entries(v)) console.log(`  ${pad(k, 24)}${Math.round(x).toLocaleString('en').padStart(10)}`);
  console.log(`  ${pad('target', 24)}${TARGET_PER_SECOND.toLocaleString('en').padStart(10)}`);
  const ours = v['ours'];
  console.log(`  ours / target ${(ours / TARGET_PER_SECOND).toFixed(2)}, ours / CLD2 raw ${(ours / v['CLD2 raw']).toFixed(2)}, ours / franc ${(ours / v['franc (27 languages)']).toFixed(1)}`);
}
