// Read-aloud through the host's speech facility (WebKitGTK's own synthesis
// has English voices only and is silent without an audio server).

import { callHost } from "./commands";

export const speech = {
  /** Speaks `text` in the language `lang` (a language tag such as "en-US" or "zh-Hans"). */
  speak: (text: string, lang: string): Promise<void> => callHost("speech_speak", { text, lang }).then(() => undefined),
  stop: (): Promise<void> => callHost("speech_stop").then(() => undefined),
  isSpeaking: (): Promise<boolean> => callHost("speech_is_speaking").then((answer) => answer === true),
};
