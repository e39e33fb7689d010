// The document chunker (ui/src/workspaces/document/chunker.ts, compiled by
// run.sh) beside LangChain's RecursiveCharacterTextSplitter in the same Node
// run: a 5 MB mixed Chinese and English text, chunk size 1000, no overlap,
// the same separators. Prints throughput, the ratio, and how time grows from
// a tenth of the input to all of it. Never fails on a figure.
//
//   node chunker_bench.mjs /path/to/compiled/chunker.js /path/to/compiled/seededRandom.js
import { performance } from "node:perf_hooks";
import { pathToFileURL } from "node:url";
import { RecursiveCharacterTextSplitter } from "@langchain/textsplitters";

const { splitTextIntoChunks } = await import(pathToFileURL(process.argv[2]).href);
// Every run measures the same text.
const { seededRandom } = await import(pathToFileURL(process.argv[3]).href);
// BENCH_SMOKE=1: 50 KB texts instead of 5 MB, a check that it runs and prints.
const TARGET_BYTES = (process.env.BENCH_SMOKE === "1" ? 0.05 : 5) * 1024 * 1024;

const HAN = "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严";
const WORDS = "the of and to in is that for it as was with be by on not he this are or his from at which but have an they you were their one all we can her has there been if more when will would who so no translation document contract clause party agreement shall hereby section page model service local private".split(" ");

function sentence(random) {
  if (random() < 0.5) {
    const length = 8 + Math.floor(random() * 40);
    let text = "";
    for (let i = 0; i < length; i += 1) {
      text += HAN[Math.floor(random() * HAN.length)];
      if (random() < 0.06) text += "，";
    }
    return text + "。！？"[Math.floor(random() * 3)];
  }
  const length = 6 + Math.floor(random() * 20);
  const words = [];
  for (let i = 0; i < length; i += 1) words.push(WORDS[Math.floor(random() * WORDS.length)] + (random() < 0.08 ? "," : ""));
  return words.join(" ") + ".!?"[Math.floor(random() * 3)] + " ";
}

function mixedText(bytes, seed) {
  const random = seededRandom(seed);
  const parts = [];
  let size = 0;
  while (size < bytes) {
    let paragraph = "";
    const sentences = 1 + Math.floor(random() * 12);
    for (let i = 0; i < sentences; i += 1) paragraph += sentence(random) + (random() < 0.1 ? "\n" : "");
    // Now and then a long run without any separator, as extracted tables leave.
    if (random() < 0.01) paragraph += HAN.repeat(3);
    parts.push(paragraph);
    size += Buffer.byteLength(paragraph) + 2;
  }
  return parts.join("\n\n");
}

const peer = new RecursiveCharacterTextSplitter({
  chunkSize: 1000,
  chunkOverlap: 0,
  separators: ["\n\n", "\n", "。", "！", "？", ".", "!", "?", "，", ",", " ", ""],
});

// Each measured split gets a text of its own, split once: a second split of
// the same string measured several times faster, the engine keeping work of
// the first. Each starts after a collection (with --expose-gc); the figure
// is the median over the texts.
async function timeOf(split, texts) {
  for (let i = 0; i < 5; i += 1) await split(texts.warmUp);
  const times = [];
  let chunks = 0;
  for (const text of texts.measured) {
    globalThis.gc?.();
    const start = performance.now();
    chunks += (await split(text)).length;
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { ms: times[Math.floor(times.length / 2)], chunks: Math.round(chunks / texts.measured.length) };
}

// Both build their chunks lazily, as joined strings the engine keeps as
// ropes; reading a character of each makes it a flat string, as the page
// does when it trims the chunk, so the figures count that work for both.
const materialised = (chunks) => {
  let sum = 0;
  for (const chunk of chunks) sum += chunk.charCodeAt(chunk.length >> 1);
  return sum >= 0 ? chunks : [];
};
const ours = (text) => materialised(splitTextIntoChunks(text, 1000));
const theirs = async (text) => materialised(await peer.splitText(text));

const set = (bytes, seeds) => ({ warmUp: mixedText(bytes, 1), measured: seeds.map((seed) => mixedText(bytes, seed)) });
const fullSet = set(TARGET_BYTES, [20261215, 2, 3, 4, 5, 6, 7]);
const full = fullSet.measured[0];
const mb = Buffer.byteLength(full) / (1024 * 1024);
const f = (ms) => `${ms.toFixed(2)} ms`;

const oursFull = await timeOf(ours, fullSet);
const theirsFull = await timeOf(theirs, fullSet);
// Growth: texts of a tenth of the size against the 5 MB ones.
const tenthSet = set(TARGET_BYTES / 10, Array.from({ length: 15 }, (_, i) => 11 + i));
const oursTenth = await timeOf(ours, tenthSet);
const theirsTenth = await timeOf(theirs, tenthSet);

console.log(`Document chunker (bench/docs-ui): ${mb.toFixed(2)} MB mixed Chinese/English (${full.length} UTF-16 units), limit 1000`);
console.log(`  ours                     ${f(oursFull.ms).padStart(10)}  ${(mb / (oursFull.ms / 1000)).toFixed(1)} MB/s  ${oursFull.chunks} chunks`);
console.log(`  LangChain recursive      ${f(theirsFull.ms).padStart(10)}  ${(mb / (theirsFull.ms / 1000)).toFixed(1)} MB/s  ${theirsFull.chunks} chunks`);
console.log(`  throughput ratio ours/LangChain: ${(theirsFull.ms / oursFull.ms).toFixed(2)}x (target >= 3x)`);
console.log(`  growth from ${(mb / 10).toFixed(2)} MB to ${mb.toFixed(2)} MB (10x the input): ours ${f(oursTenth.ms)} -> ${f(oursFull.ms)}, ${(oursFull.ms / oursTenth.ms).toFixed(2)}x the time (target <= 11x); LangChain ${f(theirsTenth.ms)} -> ${f(theirsFull.ms)}, ${(theirsFull.ms / theirsTenth.ms).toFixed(2)}x`);
