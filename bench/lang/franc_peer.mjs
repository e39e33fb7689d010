// The franc peer of the language identification benchmark: franc restricted
// to the 27 languages of the detector's table, answering in the same codes
// ("und", its answer for "cannot tell", becomes "auto").
//
//   node franc_peer.mjs answers FILE...   expected TAB locale TAB size TAB franc
//   node franc_peer.mjs throughput FILE   detections per second, size-200 samples (best of 5 rounds)
import { readFileSync } from 'node:fs';
import { franc } from 'franc';

// ISO 639-3 (franc) -> the detector's codes.
const CODES = {
  eng: 'en', rus: 'ru', cmn: 'zh-Hans', spa: 'es', por: 'pt', ita: 'it', fra: 'fr', deu: 'de',
  ukr: 'uk', arb: 'ar', hin: 'hi', jpn: 'ja', pol: 'pl', kor: 'ko', dan: 'da', swe: 'sv',
  fin: 'fi', tur: 'tr', nld: 'nl', hun: 'hu', ces: 'cs', ell: 'el', bul: 'bg', ron: 'ro',
  vie: 'vi', tha: 'th', ind: 'id',
};
const OPTIONS = { only: Object.keys(CODES), minLength: 1 };

// The same detection sample as the detector's: trimmed (the labelled texts
// are already), at most 200 Unicode scalar values.
const detect = (text) => {
  const sample = Array.from(text.trim()).slice(0, 200).join('');
  return CODES[franc(sample, OPTIONS)] ?? 'auto';
};

const samples = (file) =>
  readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => {
    const [expected, locale, size, ...rest] = line.split('\t');
    return { expected, locale, size, text: rest.join('\t') };
  });

const [mode, ...files] = process.argv.slice(2);
if (mode === 'answers' && files.length) {
  const out = [];
  for (const file of files)
    for (const s of samples(file)) out.push([s.expected, s.locale, s.size, detect(s.text)].join('\t'));
  process.stdout.write(out.join('\n') + '\n');
} else if (mode === 'throughput' && files.length === 1) {
  const texts = samples(files[0]).filter((s) => s.size === '200').map((s) => s.text);
  // Best of 5 rounds, as the native side counts.
  let best = 0;
  let sink = 0;
  for (let round = 0; round < 5; round++) {
    let done = 0;
    let seconds = 0;
    const start = process.hrtime.bigint();
    do {
      for (const t of texts) sink += detect(t).length;
      done += texts.length;
      seconds = Number(process.hrtime.bigint() - start) / 1e9;
    } while (seconds < 0.5);
    best = Math.max(best, done / seconds);
  }
  if (sink < 0) console.error(sink);
  console.log(best);
} else {
  console.error('usage: node franc_peer.mjs answers FILE... | throughput FILE');
  process.exit(2);
}
