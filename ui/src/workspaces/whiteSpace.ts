// White space as both workspaces test and trim it: the Unicode White_Space
// set with the line terminators, the no-break space U+00A0, the ideographic
// space U+3000 and U+FEFF. JavaScript's \s covers all of these but U+0085.

const LEADING = /^[\s\u0085]+/u;
const TRAILING = /[\s\u0085]+$/u;
const BLANK = /^[\s\u0085]*$/u;

export function isBlank(text: string): boolean {
  return BLANK.test(text);
}

export function trimWhiteSpace(text: string): string {
  return text.replace(LEADING, "").replace(TRAILING, "");
}
