// A text handed from the text workspace to the document workspace, to be
// translated block by block. The document view takes it when it is created.

export interface HandedText {
  /** Shown as the document's file name. */
  readonly name: string;
  readonly text: string;
}

let handed: HandedText | null = null;

export function handTextToDocument(text: HandedText): void {
  handed = text;
}

/** The handed text, once. */
export function takeHandedText(): HandedText | null {
  const text = handed;
  handed = null;
  return text;
}
