// Every single line feed becomes two, so each line break of an answer starts a
// new paragraph; runs of two or more stay as they are. This applies inside
// fenced code too, which therefore shows an empty line between its lines.

export function doubleSingleLineFeeds(text: string): string {
  return text.replace(/(?<!\n)\n(?!\n)/g, "\n\n");
}
