// Runs before every test file: stores are created through the zustand double
// in __mocks__/zustand.ts, and after each test every store is put back to its
// initial state, rendered components are removed and local storage is emptied.

import { cleanup } from "@testing-library/react";
import { afterEach, vi } from "vitest";

vi.mock("zustand");

// jsdom lays nothing out, so nothing it shows ever changes size: an observer that never reports.
if (typeof globalThis.ResizeObserver === "undefined") {
  globalThis.ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}

afterEach(async () => {
  cleanup();
  // Imported here, not above, to reach the stores of the module instance in use
  // (a test may have reset the modules).
  const { storeResetFns } = (await import("zustand")) as unknown as typeof import("../../__mocks__/zustand");
  for (const reset of storeResetFns) reset();
  localStorage.clear();
});
