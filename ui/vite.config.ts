import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The built page is served by the host from app://vellumbird/ under a strict
// Content-Security-Policy (no inline script or style), so asset URLs stay
// absolute ("/assets/...") and nothing may be inlined into index.html.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
  // The tests read DOCX files written by a word processor as data URLs ("?inline").
  assetsInclude: ["**/*.docx"],
  build: {
    target: "es2022",
    outDir: "dist",
    emptyOutDir: true,
    // The polyfill would be injected as an inline script.
    modulePreload: { polyfill: false },
    // Never turn small assets into data: URLs inside scripts or styles the
    // policy might not cover; keep every asset a file under /assets/.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    sourcemap: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["./src/testing/setup.ts"],
    restoreMocks: true,
  },
});
