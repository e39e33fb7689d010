#!/usr/bin/env python3
"""Builds the labelled language-identification sets of the benchmark.

Interface strings: the translated messages of the Debian packages installed
on this machine (/usr/share/locale/*/LC_MESSAGES/*.mo), with the English
source strings (the message ids) for English. They are freely licensed
translations written by people, in a domain that neither CLD2 nor franc was
trained on.

Each message catalogue (text domain) goes wholly into one of three parts,
chosen by a hash of its name, the same in every language: "train" (the word
table of the detector is counted from it: host/documents/make_word_table.py), "dev" (used
while choosing the detector's rules and thresholds) and "test" (what
bench/lang/run.sh reports). No catalogue contributes to two parts, so the
test strings come from other programs than the words the detector knows.

Manual pages: the translated manual pages installed in /usr/share/man/<ll>/
(English from man1), rendered by groff: prose of another domain, used by
nothing but the benchmark.

Samples come in three sizes, counted in Unicode scalar values:
  20   one string of 15 to 25 characters (manual pages: the start of a
       sentence cut at a word boundary);
  50   one string of 40 to 60 characters (likewise);
  200  consecutive strings joined with spaces and cut at a word boundary to
       180 to 200 characters.

Besides the 27 languages the detector names, languages it must answer "auto"
for (close relatives and other scripts) are sampled with the expected answer
"auto".

Output: <out>/dev.tsv, <out>/test.tsv and <out>/manpages.tsv, one sample a
line:  expected-code TAB locale TAB size TAB text
The output depends only on the installed catalogues and pages and the fixed
seeds.

Usage: make_labelled_set.py OUT_DIR [LOCALE_ROOT [MAN_ROOT]]
"""

import hashlib
import os
import random
import re
import struct
import subprocess
import sys
import unicodedata

# Expected answer -> the locale folders whose catalogues are that language.
TABLE_LANGUAGES = {
    "en": ["(msgid)"],
    "ru": ["ru"], "zh-Hans": ["zh_CN", "zh_TW"], "es": ["es"],
    "pt": ["pt", "pt_BR"], "it": ["it"], "fr": ["fr"], "de": ["de"],
    "uk": ["uk"], "ar": ["ar"], "hi": ["hi"], "ja": ["ja"], "pl": ["pl"],
    "ko": ["ko"], "da": ["da"], "sv": ["sv"], "fi": ["fi"], "tr": ["tr"],
    "nl": ["nl"], "hu": ["hu"], "cs": ["cs"], "el": ["el"], "bg": ["bg"],
    "ro": ["ro"], "vi": ["vi"], "th": ["th"], "id": ["id"],
}
# Languages outside the table: the detector must answer "auto".
OTHER_LANGUAGES = ["nb", "nn", "be", "he", "bn", "ms", "fa", "sk", "ca", "gl",
                   "mk", "sr", "hr", "sl", "et", "lt", "mr", "az"]

PER_SIZE_TABLE = {"dev": {20: 60, 50: 60, 200: 30},
                  "test": {20: 100, 50: 100, 200: 50}}
PER_SIZE_OTHER = {"dev": {20: 20, 50: 20, 200: 10},
                  "test": {20: 30, 50: 30, 200: 15}}

# The script a translation must be written in, mostly, to count as one.
SCRIPT_OF = {
    "ru": "CYRILLIC", "uk": "CYRILLIC", "bg": "CYRILLIC", "be": "CYRILLIC",
    "mk": "CYRILLIC", "sr": "CYRILLIC", "el": "GREEK", "ar": "ARABIC",
    "fa": "ARABIC", "he": "HEBREW", "hi": "DEVANAGARI", "mr": "DEVANAGARI",
    "bn": "BENGALI", "th": "THAI", "ko": "HANGUL", "ja": "CJK",
    "zh_CN": "CJK", "zh_TW": "CJK",
}
CJK_PREFIXES = ("CJK", "HIRAGANA", "KATAKANA")


def read_mo(path):
    """Yields (msgid, msgstr) of a .mo file; plural forms give their first."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 28:
        return
    magic = struct.unpack("<I", data[:4])[0]
    endian = "<" if magic == 0x950412DE else ">" if magic == 0xDE120495 else None
    if endian is None:
        return
    _, count, ids_at, strs_at = struct.unpack(endian + "4I", data[4:20])
    charset = "utf-8"
    entries = []
    for i in range(count):
        id_len, id_off = struct.unpack(endian + "2I", data[ids_at + 8 * i:ids_at + 8 * i + 8])
        st_len, st_off = struct.unpack(endian + "2I", data[strs_at + 8 * i:strs_at + 8 * i + 8])
        entries.append((data[id_off:id_off + id_len], data[st_off:st_off + st_len]))
    for raw_id, raw_str in entries:
        if raw_id == b"":
            m = re.search(rb"charset=([A-Za-z0-9_-]+)", raw_str)
            if m:
                charset = m.group(1).decode("ascii")
    for raw_id, raw_str in entries:
        if raw_id == b"":
            continue
        raw_id = raw_id.split(b"\x04")[-1].split(b"\x00")[0]  # context, plural
        raw_str = raw_str.split(b"\x00")[0]
        try:
            yield raw_id.decode(charset), raw_str.decode(charset)
        except (LookupError, UnicodeDecodeError):
            return


PLACEHOLDER = re.compile(
    r"%(\d+\$)?[-+ #0']*(\d+|\*)?(\.\d+)?(hh|h|ll|l|L|z|j|t|I)?[diouxXeEfgGcspn%]"
    r"|%\([A-Za-z_]+\)[sd]|\{[^{}]*\}|\$\{?[A-Za-z_]+\}?|%[A-Za-z_]+%")
MNEMONIC_GROUP = re.compile(r"\s*[\(（]\s*[_&]?[A-Za-z0-9]\s*[\)）]")
TAG = re.compile(r"<[^<>]*>")
ENTITY = {"&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'",
          "&nbsp;": " "}
REJECT = re.compile(r"https?:|www\.|[/\\=|@#<>\[\]{}~^`]|--|\w\.\w|_\w*_|\b[A-Z_]{4,}\b")


def clean(text):
    """The running text of one interface string, or None when it is not prose."""
    text = MNEMONIC_GROUP.sub("", text)
    text = TAG.sub("", text)
    for k, v in ENTITY.items():
        text = text.replace(k, v)
    if PLACEHOLDER.search(text):
        return None                          # a sentence with holes in it
    text = re.sub(r"_(?=\w)", "", text)      # GTK mnemonics
    text = re.sub(r"&(?=\w)", "", text)      # Qt mnemonics
    text = re.sub(r"\s+", " ", text).strip(" :.…")
    if not text or REJECT.search(text):
        return None
    visible = [c for c in text if not c.isspace()]
    letters = [c for c in visible if unicodedata.category(c)[0] in "LM"]
    if len(letters) < 0.8 * len(visible):
        return None
    return text


def in_script(text, script):
    letters = [c for c in text if unicodedata.category(c)[0] == "L"]
    if not letters:
        return False
    if script == "CJK":
        hits = sum(unicodedata.name(c, "").startswith(CJK_PREFIXES) for c in letters)
    elif script == "LATIN":
        hits = sum(unicodedata.name(c, "").startswith("LATIN") for c in letters)
    else:
        hits = sum(unicodedata.name(c, "").startswith(script) for c in letters)
    return hits >= 0.8 * len(letters)


def half_of(domain):
    """The part of the data a catalogue belongs to, the same in every language."""
    return ("train", "dev", "test")[hashlib.sha1(domain.encode()).digest()[0] % 3]


def catalogue_strings(root, locale):
    """{half: {domain: [cleaned strings]}} of one locale folder."""
    out = {"train": {}, "dev": {}, "test": {}}
    english = locale == "(msgid)"
    folders = ["de"] if english else [locale]  # the source strings
    seen_domains = set()
    for folder in folders:
        d = os.path.join(root, folder, "LC_MESSAGES")
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if not name.endswith(".mo"):
                continue
            domain = name[:-3]
            if domain.startswith("iso_"):
                continue                         # names of places, languages, currencies
            if domain in seen_domains:
                continue
            seen_domains.add(domain)
            strings = []
            for msgid, msgstr in read_mo(os.path.join(d, name)):
                if not msgstr or msgstr == msgid:
                    continue
                text = clean(msgid if english else msgstr)
                if text is None:
                    continue
                script = "LATIN" if english else SCRIPT_OF.get(
                    locale, SCRIPT_OF.get(locale.split("_")[0], "LATIN"))
                if not in_script(text, script):
                    continue
                strings.append(text)
            if strings:
                out[half_of(domain)][domain] = strings
    return out


def cut_at_word(text, limit, minimum):
    if len(text) <= limit:
        return text if len(text) >= minimum else None
    cut = text[:limit]
    space = cut.rfind(" ")
    return cut[:space] if space >= minimum else cut


def samples_of(domains, per_size, rng):
    singles = {20: [], 50: []}
    longs = []
    for domain in sorted(domains):
        strings = list(dict.fromkeys(domains[domain]))
        for s in strings:
            n = len(s)
            if 15 <= n <= 25:
                singles[20].append(s)
            elif 40 <= n <= 60:
                singles[50].append(s)
        # Long samples: runs of consecutive strings of this catalogue.
        run = []
        for s in strings:
            if len(s) < 20:
                continue
            run.append(s if s[-1] in ".!?。！？" else s + ".")
            joined = " ".join(run)
            if len(joined) >= 200:
                cut = cut_at_word(joined, 200, 180)
                if cut:
                    longs.append(cut)
                run = []
    chosen = {}
    for size, pool in ((20, singles[20]), (50, singles[50]), (200, longs)):
        pool = sorted(set(pool))
        rng.shuffle(pool)
        chosen[size] = pool[:per_size[size]]
    return chosen


MAN_LOCALES = {"en": "man1", "cs": "cs", "da": "da", "de": "de", "es": "es",
               "fi": "fi", "fr": "fr", "hu": "hu", "id": "id", "it": "it",
               "ja": "ja", "ko": "ko", "nl": "nl", "pl": "pl", "pt": "pt",
               "pt_BR": "pt_BR", "ro": "ro", "ru": "ru", "sv": "sv", "tr": "tr",
               "uk": "uk", "zh_CN": "zh_CN", "zh_TW": "zh_TW", "hr": "hr",
               "sl": "sl", "sr": "sr"}
PER_SIZE_MAN = {20: 40, 50: 40, 200: 20}
SENTENCE_END = re.compile(r"(?<=[.!?。！？])\s+")


def render_man_page(page):
    """The prose sentences of one manual page, rendered by groff."""
    try:
        src = subprocess.run(["zcat", page], capture_output=True, check=True).stdout
        text = subprocess.run(["groff", "-k", "-man", "-Tutf8", "-P-cbou", "-rLL=2000n"],
                              input=src, capture_output=True, timeout=30).stdout
    except (subprocess.SubprocessError, OSError):
        return []
    text = text.decode("utf-8", "replace")
    sentences = []
    for para in re.split(r"\n\s*\n", text):
        para = re.sub(r"\s+", " ", para).strip()
        for sent in SENTENCE_END.split(para):
            cleaned = clean(sent)
            if cleaned and len(cleaned) >= 15:
                sentences.append(cleaned)
    return sentences


def man_sentences(man_root, folder, rng, limit_pages=150):
    """The prose sentences of up to limit_pages manual pages of one folder.
    A translated page loses the sentences its English original has too:
    parts left untranslated are not the page's language."""
    pages = []
    for dirpath, _, files in os.walk(os.path.join(man_root, folder)):
        pages += [os.path.join(dirpath, f) for f in files if f.endswith(".gz")]
    pages.sort()
    rng.shuffle(pages)
    runs = []
    for page in pages[:limit_pages]:
        sentences = render_man_page(page)
        if folder != "man1":
            rel = os.path.relpath(page, os.path.join(man_root, folder))
            original = os.path.join(man_root, rel)
            if os.path.exists(original):
                english = set(render_man_page(original))
                sentences = [t for t in sentences if t not in english]
        if sentences:
            runs.append(sentences)
    return runs


def man_samples(man_root, code_of_locale):
    rows = []
    for locale, folder in MAN_LOCALES.items():
        code = code_of_locale(locale)
        rng = random.Random(f"man/{locale}")
        runs = man_sentences(man_root, folder, rng)
        script = SCRIPT_OF.get(locale, SCRIPT_OF.get(locale.split("_")[0], "LATIN"))
        pool = {20: [], 50: [], 200: []}
        for sentences in runs:
            sentences = [t for t in sentences if in_script(t, script)]
            for t in sentences:
                for size, (lo, hi) in ((20, (15, 25)), (50, (40, 60))):
                    cut = cut_at_word(t, hi, lo)
                    if cut:
                        pool[size].append(cut)
            joined = ""
            for t in sentences:
                joined = (joined + " " + t).strip()
                if len(joined) >= 200:
                    cut = cut_at_word(joined, 200, 180)
                    if cut:
                        pool[200].append(cut)
                    joined = ""
        for size, texts in pool.items():
            texts = sorted(set(texts))
            rng.shuffle(texts)
            rows += [(code, locale, str(size), t) for t in texts[:PER_SIZE_MAN[size]]]
    return rows


def main():
    out_dir = sys.argv[1]
    root = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/locale"
    man_root = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/man"
    os.makedirs(out_dir, exist_ok=True)
    rows = {"dev": [], "test": []}
    shortfalls = []
    cache = {}
    plan = [(code, locales, PER_SIZE_TABLE) for code, locales in TABLE_LANGUAGES.items()]
    plan += [("auto", [loc], PER_SIZE_OTHER) for loc in OTHER_LANGUAGES]
    for code, locales, per_size_of in plan:
        for half in ("dev", "test"):
            # Each locale offers a full share; they are taken in turn, so a
            # locale short of samples is topped up from the other.
            offers = []
            for locale in locales:
                if locale not in cache:
                    cache[locale] = catalogue_strings(root, locale)
                rng = random.Random(f"{half}/{locale}")
                label = "en" if locale == "(msgid)" else locale
                offers.append((label, samples_of(cache[locale][half], per_size_of[half], rng)))
            for size, wanted in per_size_of[half].items():
                queues = [[(label, t) for t in chosen[size]] for label, chosen in offers]
                taken = []
                while len(taken) < wanted and any(queues):
                    for q in queues:
                        if q and len(taken) < wanted:
                            taken.append(q.pop(0))
                if len(taken) < wanted:
                    shortfalls.append(f"{half} {code} {size}: {len(taken)} of {wanted}")
                rows[half] += [(code, label, str(size), t) for label, t in taken]
    code_of = {loc: code for code, locs in TABLE_LANGUAGES.items() for loc in locs}
    code_of["en"] = "en"
    rows["manpages"] = man_samples(man_root, lambda loc: code_of.get(loc, "auto"))
    for half, lines in rows.items():
        with open(os.path.join(out_dir, f"{half}.tsv"), "w", encoding="utf-8") as f:
            for row in lines:
                f.write("\t".join(row) + "\n")
        print(f"{half}: {len(lines)} samples", file=sys.stderr)
    for s in shortfalls:
        print("short of samples:", s, file=sys.stderr)


if __name__ == "__main__":
    main()
