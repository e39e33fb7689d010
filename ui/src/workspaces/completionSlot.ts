// Who holds the host's one completion: the host streams one at a time and a
// new request aborts the one in flight without a word, so a workspace that
// wants to start while the other one streams asks the user first, and pauses
// the other through the holder's own `pause` (for a document run, the stop
// that a later press of "翻译" resumes).

import { create } from "zustand";

export type SlotOwner = "text" | "document";

export interface SlotHolder {
  readonly owner: SlotOwner;
  /** Ends the holder's completion the way its own stop button does; resolves once the host has stopped. */
  pause(): Promise<void>;
}

interface CompletionSlotState {
  holder: SlotHolder | null;
}

export const useCompletionSlot = create<CompletionSlotState>()(() => ({ holder: null }));

export function takeSlot(holder: SlotHolder): void {
  useCompletionSlot.setState({ holder });
}

/** Only the holder itself gives the slot back. */
export function releaseSlot(holder: SlotHolder): void {
  if (useCompletionSlot.getState().holder === holder) useCompletionSlot.setState({ holder: null });
}

/** The other workspace's hold on the slot, if it has one. */
export function heldByOther(owner: SlotOwner): SlotHolder | null {
  const { holder } = useCompletionSlot.getState();
  return holder !== null && holder.owner !== owner ? holder : null;
}
