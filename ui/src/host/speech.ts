// Read-aloud through the host's speech facility (WebKitGTK's own synthesis
// has English voices only and is silent without an audio server).

import { invoke } from "./index";

export const speech = {
  /** Speaks `text` in the language `lang` (a language tag such as "en-US" or "zh-Hans"). */
  speak: (text: string, lang: string): Promise<void> => invoke("speech_speak", { text, lang }).then(() => undefined),
  stop: (): Promise<void> => invoke("speech_stop").then(() => undefined),
  isSpeaking: (): Promise<boolean> => invoke("speech_is_speaking").then((answer) => answer === true),
};
