// The page furniture of a PDF as the user meets it: asked for with the text,
// kept out of the blocks and the prompts, shown on demand in a read-only list,
// gone with the next document, and back with a cleared one.

import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore } from "../../state";
import { settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { DocumentWorkspace } from "./DocumentWorkspace";
import { furnitureLabel } from "./PageFurniture";
import { createDocumentWorkspaceStore, type DocumentWorkspaceStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const MANUAL = {
  text: "Installing\n\nRun the installer and wait until it has finished.\n",
  furniture: [
    { page: 1, text: "The Manual" },
    { page: 1, text: "1" },
    { page: 2, text: "The Manual" },
    { page: 2, text: "2" },
  ],
};

let host: ScriptedHost;
let store: DocumentWorkspaceStore;
const furnitureButton = () => screen.queryByRole("button", { name: /^页眉页脚/ });
const rows = () =>
  [...document.querySelectorAll<HTMLElement>("[role=dialog] tbody tr")].map((row) =>
    [...row.querySelectorAll("td")].map((cell) => cell.textContent),
  );

async function load(path: string) {
  await act(async () => {
    await store.getState().loadDocument(path);
    await settle();
  });
}

beforeEach(() => {
  host = scriptHost({
    stream_ai_completion: () => null,
    stop_ai_completion: () => null,
    detect_lang_command: () => "en",
    write_job: () => null,
    read_document_text: ({ path, furniture } = {}) => {
      if (path === "/docs/notes.md") return furniture === true ? { text: "Plain notes.", furniture: [] } : "";
      // An older host knows no furniture and answers with the bare text.
      if (path === "/docs/old.pdf") return "Text from an older reader.";
      return furniture === true ? MANUAL : MANUAL.text;
    },
  });
  useModelStore.setState({ detectedModels: [{ id: "m1", object: "model" }], currentModelId: "m1" });
  Element.prototype.scrollTo = vi.fn();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  store = createDocumentWorkspaceStore({ frames: manualFrames().clock, messageBox: () => {} });
  render(<DocumentWorkspace store={store} />);
});

describe("the page furniture of a document", () => {
  it("is asked for with the text, kept out of the blocks and the prompts, and listed on demand", async () => {
    await load("/docs/manual.pdf");
    expect(host.argsOf("read_document_text")).toEqual([{ path: "/docs/manual.pdf", furniture: true }]);
    expect(store.getState().blocks.map((block) => block.content)).toEqual([
      "Installing\n\nRun the installer and wait until it has finished.",
    ]);
    expect(furnitureButton()?.textContent).toBe(`${furnitureLabel()} 4`);
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(furnitureButton()!);
    expect(screen.getByRole("dialog", { name: furnitureLabel() })).toBeTruthy();
    expect(rows()).toEqual([
      ["1", "The Manual"],
      ["1", "1"],
      ["2", "The Manual"],
      ["2", "2"],
    ]);
    // Read-only: nothing in it to type into or to translate.
    expect(screen.getByRole("dialog").querySelectorAll("input, textarea, [contenteditable]")).toHaveLength(0);

    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.getState().furniture).toHaveLength(4);

    await act(async () => {
      await store.getState().translate();
      await settle();
    });
    const prompts = host.argsOf("stream_ai_completion").map((args) => JSON.stringify(args));
    expect(prompts).toHaveLength(1);
    expect(prompts[0]).toContain("Run the installer");
    expect(prompts[0]).not.toContain("The Manual");
  });

  it("shows no button for a document without furniture, an older host's bare text, or a failed read", async () => {
    for (const path of ["/docs/notes.md", "/docs/old.pdf"]) {
      await load(path);
      expect(store.getState().blocks).toHaveLength(1);
      expect(furnitureButton()).toBeNull();
    }
    await load("/docs/manual.pdf");
    expect(furnitureButton()).not.toBeNull();
    // A host answer of the wrong shape is a failed read, not a document without furniture.
    host.answer({ read_document_text: () => ({ text: "x", furniture: [{ page: 0, text: "0" }] }) });
    await load("/docs/broken.pdf");
    expect(store.getState().blocks).toEqual([]);
    expect(furnitureButton()).toBeNull();
  });

  it("goes with the document it belongs to and comes back with it", async () => {
    await load("/docs/manual.pdf");
    fireEvent.click(furnitureButton()!);
    act(() => store.getState().clear());
    expect(furnitureButton()).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => store.getState().restoreDiscarded());
    expect(furnitureButton()?.textContent).toBe(`${furnitureLabel()} 4`);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
