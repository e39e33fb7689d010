// The text workspace's state. It lives only while the workspace is shown: the
// view makes a fresh store each time it is created.

import { SIMPLIFIED_CHINESE } from "./detection";

export interface TextWorkspaceData {
  input: string;
  /** The last answer as received (unformatted), shown as it streams. */
  output: string;
  /** A pasted image as a data address, or null. */
  image: string | null;
  translating: boolean;
  sourceCode: string;
  targetCode: string;
  /** The copy button shows its confirmation. */
  copied: boolean;
  readerOpen: boolean;
  configOpen: boolean;
}

export const initialTextWorkspace: TextWorkspaceData = {
  input: "",
  output: "",
  image: null,
  translating: false,
  sourceCode: "auto",
  // The catalogue's Simplified Chinese, so the drop-down, the prompts and the
  // detection swap rule agree from the start.
  targetCode: SIMPLIFIED_CHINESE,
  copied: false,
  readerOpen: false,
  configOpen: false,
};
