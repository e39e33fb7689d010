// The animation-frame clock used to show streamed text at most once per frame,
// injectable so tests can step frames by hand; and a wait for the page to have
// drawn a change.

export interface FrameClock {
  request(callback: () => void): number;
  cancel(handle: number): void;
}

export const animationFrames: FrameClock = {
  request: (callback) => window.requestAnimationFrame(() => callback()),
  cancel: (handle) => window.cancelAnimationFrame(handle),
};

/** A task of its own, after the one running now. */
export const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Longest wait for a drawn frame: a hidden window draws none. */
const PAINT_WAIT_MS = 100;

/** After the next frame, once the page has drawn it; or after PAINT_WAIT_MS when no frame comes. */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, PAINT_WAIT_MS);
    window.requestAnimationFrame(() => {
      clearTimeout(timer);
      // A frame callback runs before the frame is laid out and drawn; the task after it runs once it is.
      setTimeout(resolve, 0);
    });
  });
}
