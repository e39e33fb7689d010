#!/usr/bin/env python3
"""Builds bench/lang/data/independent.tsv, the language identification
benchmark's evaluation set of text that the detector's word table was not
counted from and that none of its rules were chosen on.

Two kinds of prose, both written and translated by people, from Debian 12
packages that are not among the word table's sources
(host/documents/word_table_packages.txt):

- GNOME's desktop help (gnome-user-docs): the paragraphs of the Mallard
  pages in /usr/share/help/LANG/gnome-help/, English from C/.
- Debconf questions: the Description fields (English) and their
  translations (Description-LL.UTF-8) of the templates of a few packages
  whose questions are translated into many languages.
- For Malay alone, which neither of those has: the translated messages of
  VLC (vlc-l10n), whose longer ones are help text in sentences.

A translated paragraph that is the same as its English original (left
untranslated) is dropped, and so is a sentence not mostly in the script of
its language or garbled by a wrong character set. Sentences are cleaned as make_labelled_set.py cleans interface
strings (no placeholders, paths or addresses).

Samples, counted in Unicode scalar values: 20 (a sentence's start cut at a
word, 15 to 25), 50 (40 to 60) and 200 (consecutive sentences of one page or
one package joined and cut at a word to 180 to 200). Per language and size:
40 for each language of the detector's code table, 15 for each language
outside it (expected "auto"); the two sources are drawn from in turn. Each
Vietnamese sample appears a second time decomposed (NFD, locale "vi-NFD"):
the same text as some editors and PDF files write it.

Output: one sample a line, expected-code TAB locale TAB size TAB text.

Usage: make_independent_set.py OUT_FILE [PACKAGE_DIR]

Without PACKAGE_DIR the pinned packages below are fetched with
`apt-get download` into a temporary folder. PACKAGE_DIR may instead hold
the .deb files already. The output depends only on the packages' contents
and the fixed seeds.
"""

import collections
import glob
import os
import random
import re
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_labelled_set as labelled  # noqa: E402

HELP_PACKAGE = ("gnome-user-docs", "43.0-2")
TEMPLATE_PACKAGES = [
    ("keyboard-configuration", "1.221"),
    ("console-setup", "1.221"),
    ("grub-pc", "2.06-13+deb12u2"),
    ("tzdata", "2026f-0+deb12u1"),
    ("exim4-config", "4.96-15+deb12u12"),
    ("postfix", "3.7.11-0+deb12u1"),
    ("popularity-contest", "1.76"),
    ("samba-common", "2:4.17.12+dfsg-0+deb12u4"),
]
MESSAGES_PACKAGE = ("vlc-l10n", "3.0.24-0+deb12u1")
MESSAGES_LOCALES = ["ms"]

# Expected answer -> locales (as the help folders and the debconf fields name them).
TABLE_LANGUAGES = {
    "en": ["C"], "ru": ["ru"], "zh-Hans": ["zh_CN", "zh_TW"], "es": ["es"],
    "pt": ["pt", "pt_BR"], "it": ["it"], "fr": ["fr"], "de": ["de"],
    "uk": ["uk"], "ar": ["ar"], "hi": ["hi"], "ja": ["ja"], "pl": ["pl"],
    "ko": ["ko"], "da": ["da"], "sv": ["sv"], "fi": ["fi"], "tr": ["tr"],
    "nl": ["nl"], "hu": ["hu"], "cs": ["cs"], "el": ["el"], "bg": ["bg"],
    "ro": ["ro"], "vi": ["vi"], "th": ["th"], "id": ["id"],
}
# Languages outside the table, each under its own label: the answer must be "auto".
OTHER_LANGUAGES = ["nb", "nn", "be", "ms", "sk", "he", "ca", "gl", "hr", "sl", "lt",
                   "fa", "bn", "mk", "sr", "et", "eu", "kk"]
SCRIPT_OF = dict(labelled.SCRIPT_OF, kk="CYRILLIC", zh_TW="CJK", C="LATIN")
PER_SIZE = {"table": 40, "other": 15}
SIZES = {20: (15, 25), 50: (40, 60), 200: (180, 200)}


def fetch(folder):
    """Downloads the pinned packages into `folder` (apt-get download)."""
    wanted = [f"{name}={version}" for name, version in [HELP_PACKAGE, MESSAGES_PACKAGE] + TEMPLATE_PACKAGES]
    subprocess.run(["apt-get", "download", *wanted], cwd=folder, check=True)


def unpack(deb, into):
    os.makedirs(into, exist_ok=True)
    subprocess.run(["dpkg-deb", "-x", deb, into], check=True)
    subprocess.run(["dpkg-deb", "-e", deb, os.path.join(into, "DEBIAN")], check=True)


def paragraphs_of_page(path):
    """The paragraphs of a Mallard page, in order, white space collapsed."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return []
    out = []
    for el in root.iter():
        if el.tag.rsplit("}", 1)[-1] in ("p", "title", "desc") and "info" not in el.tag:
            text = re.sub(r"\s+", " ", "".join(el.itertext())).strip()
            if text:
                out.append(text)
    return out


def help_documents(root):
    """{locale: [[paragraph...] per page]}, untranslated paragraphs removed."""
    base = os.path.join(root, "usr/share/help")
    english = {}
    for page in glob.glob(os.path.join(base, "C/gnome-help/*.page")):
        english[os.path.basename(page)] = paragraphs_of_page(page)
    english_text = {p for paras in english.values() for p in paras}
    docs = collections.defaultdict(list)
    for locale in sorted(os.listdir(base)):
        for page in sorted(glob.glob(os.path.join(base, locale, "gnome-help/*.page"))):
            paras = paragraphs_of_page(page)
            if locale != "C":
                paras = [p for p in paras if p not in english_text]
            if paras:
                docs[locale].append(paras)
    return docs


def template_documents(root):
    """{locale: [[paragraph...]]}: one document per package, its questions in order."""
    docs = collections.defaultdict(list)
    path = os.path.join(root, "DEBIAN/templates")
    if not os.path.exists(path):
        return docs
    with open(path, encoding="utf-8", errors="replace") as f:
        stanzas = f.read().split("\n\n")
    per_locale = collections.defaultdict(list)
    for stanza in stanzas:
        fields = {}
        current = None
        for line in stanza.split("\n"):
            if line.startswith(" ") and current:
                fields[current].append(line[1:])
            elif ":" in line:
                current, value = line.split(":", 1)
                fields[current] = [value.strip()]
        english = None
        for name, lines in fields.items():
            m = re.fullmatch(r"Description(?:-([A-Za-z_@]+)(?:\.UTF-8)?)?", name)
            if not m:
                continue
            paras, para = [], []
            for line in lines:
                if line.strip() == ".":
                    paras.append(" ".join(para))
                    para = []
                else:
                    para.append(line.strip())
            paras.append(" ".join(para))
            paras = [re.sub(r"\s+", " ", p).strip() for p in paras if p.strip()]
            locale = m.group(1) or "C"
            if locale == "C":
                english = set(paras)
            per_locale[locale].append(paras)
        if english is not None:
            for locale, lists in per_locale.items():
                if locale != "C" and lists:
                    lists[-1] = [p for p in lists[-1] if p not in english]
    for locale, lists in per_locale.items():
        merged = [p for paras in lists for p in paras]
        if merged:
            docs[locale].append(merged)
    return docs


def message_documents(root):
    """{locale: [[message...]]}: the translated messages of one package, one document."""
    docs = {}
    for locale in MESSAGES_LOCALES:
        messages = []
        for mo in sorted(glob.glob(os.path.join(root, "usr/share/locale", locale, "LC_MESSAGES/*.mo"))):
            messages += [text for msgid, text in labelled.read_mo(mo) if text and text != msgid]
        if messages:
            docs[locale] = [messages]
    return docs


# UTF-8 read as Latin-1 or Windows-1252 somewhere on its way ("MÃ¡s"), as a
# few translations of the debconf questions are: not text in any language.
MOJIBAKE = re.compile("[ÃÂÅ][\u0080-\u00bf\u2018-\u203a]|â€")


def sentences(paragraph):
    return [s for s in (labelled.clean(t) for t in labelled.SENTENCE_END.split(paragraph))
            if s and not MOJIBAKE.search(s)]


def pool_of(documents, script):
    """{size: [samples]} of one locale's documents of one source."""
    pool = {size: [] for size in SIZES}
    for doc in documents:
        doc_sentences = [s for para in doc for s in sentences(para) if labelled.in_script(s, script)]
        for s in doc_sentences:
            for size in (20, 50):
                lo, hi = SIZES[size]
                cut = labelled.cut_at_word(s, hi, lo)
                if cut:
                    pool[size].append(cut)
        joined = ""
        for s in doc_sentences:
            joined = (joined + " " + s).strip()
            if len(joined) >= 200:
                cut = labelled.cut_at_word(joined, 200, 180)
                if cut:
                    pool[200].append(cut)
                joined = ""
    return pool


def main():
    out_file = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        debs = sys.argv[2] if len(sys.argv) > 2 else tmp
        if len(sys.argv) <= 2:
            fetch(tmp)
        sources = []  # [(name, {locale: documents})]
        for name, _ in [HELP_PACKAGE, MESSAGES_PACKAGE] + TEMPLATE_PACKAGES:
            found = glob.glob(os.path.join(debs, f"{name}_*.deb"))
            if len(found) != 1:
                sys.exit(f"make_independent_set: expected one {name}_*.deb in {debs}, found {len(found)}")
            unpack(found[0], os.path.join(tmp, "root", name))
        sources.append(("help", help_documents(os.path.join(tmp, "root", HELP_PACKAGE[0]))))
        templates = collections.defaultdict(list)
        for name, _ in TEMPLATE_PACKAGES:
            for locale, docs in template_documents(os.path.join(tmp, "root", name)).items():
                templates[locale] += docs
        sources.append(("debconf", templates))
        sources.append(("messages", message_documents(os.path.join(tmp, "root", MESSAGES_PACKAGE[0]))))

    rows, shortfalls = [], []
    plan = [(code, locales, PER_SIZE["table"]) for code, locales in TABLE_LANGUAGES.items()]
    plan += [("auto", [loc], PER_SIZE["other"]) for loc in OTHER_LANGUAGES]
    for code, locales, wanted in plan:
        offers = []  # one queue per (source, locale), taken from in turn
        for source, docs in sources:
            for locale in locales:
                names = [locale, "no"] if locale == "nb" else [locale]
                documents = [d for n in names for d in docs.get(n, [])]
                script = SCRIPT_OF.get(locale, SCRIPT_OF.get(locale.split("_")[0], "LATIN"))
                pool = pool_of(documents, script)
                rng = random.Random(f"independent/{source}/{locale}")
                for size in SIZES:
                    texts = sorted(set(pool[size]))
                    rng.shuffle(texts)
                    pool[size] = texts
                offers.append(("en" if locale == "C" else locale, pool))
        for size in SIZES:
            queues = [[(label, t) for t in pool[size]] for label, pool in offers]
            taken, seen = [], set()
            while len(taken) < wanted and any(queues):
                for q in queues:
                    while q and q[0][1] in seen:
                        q.pop(0)
                    if q and len(taken) < wanted:
                        label, text = q.pop(0)
                        seen.add(text)
                        taken.append((label, text))
            if len(taken) < wanted:
                shortfalls.append(f"{code} {locales} {size}: {len(taken)} of {wanted}")
            rows += [(code, label, str(size), t) for label, t in taken]
            if code == "vi":
                rows += [(code, "vi-NFD", str(size), unicodedata.normalize("NFD", t)) for _, t in taken]
    with open(out_file, "w", encoding="utf-8") as f:
        for row in rows:
            f.write("\t".join(row) + "\n")
    print(f"{out_file}: {len(rows)} samples", file=sys.stderr)
    for s in shortfalls:
        print("short of samples:", s, file=sys.stderr)


if __name__ == "__main__":
    main()
