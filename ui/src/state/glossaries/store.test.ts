import { describe, expect, it } from "vitest";
import { getActiveTerms } from "./activeTerms";
import type { Glossary } from "./initialState";
import { createGlossaryStore, useGlossaryStore } from "./store";

const tech: Glossary = {
  id: "1700000000000",
  name: "技术",
  terms: [
    { src: "GPU", tgt: "显卡" },
    { src: "kernel", tgt: "内核", note: "kept from an import" },
  ],
};
const empty: Glossary = { id: "1700000000001", name: "空", terms: [] };
const shadow: Glossary = { id: tech.id, name: "同号", terms: [{ src: "a", tgt: "b" }] };

describe("getActiveTerms", () => {
  it.each<[string, readonly Glossary[], string | null, unknown[]]>([
    ["the active glossary's terms, in order", [empty, tech], tech.id, tech.terms.slice()],
    ["those of the first glossary with the id", [tech, shadow], tech.id, tech.terms.slice()],
    ["nothing when none is active", [tech], null, []],
    ["nothing when no glossary has the id", [tech], "1600000000000", []],
    ["nothing when the active one has no terms", [tech, empty], empty.id, []],
    ["nothing when the active one's terms are missing", [{ id: "x", name: "坏" } as unknown as Glossary], "x", []],
  ])("gives %s", (_, glossaries, activeId, terms) => {
    expect(getActiveTerms(glossaries, activeId)).toEqual(terms);
  });
});

describe("glossary-storage operations", () => {
  it("stores glossaries with their terms in order, and the active choice", () => {
    const { addGlossary, setActiveGlossary } = useGlossaryStore.getState();
    addGlossary(tech);
    setActiveGlossary(tech.id);
    expect(localStorage.getItem("glossary-storage")).toBe(
      '{"state":{"glossaries":[{"id":"1700000000000","name":"技术","terms":[{"src":"GPU","tgt":"显卡"},{"src":"kernel","tgt":"内核","note":"kept from an import"}]}],"activeGlossaryId":"1700000000000"},"version":0}',
    );
  });

  it.each([
    ["the active glossary leaves none active", tech.id, [empty.id], null],
    ["another glossary leaves the active one", empty.id, [tech.id], tech.id],
    ["an unknown id changes nothing", "0", [tech.id, empty.id], tech.id],
  ])("removing %s", (_, removed, left, active) => {
    const { addGlossary, setActiveGlossary, removeGlossary } = useGlossaryStore.getState();
    addGlossary(tech);
    addGlossary(empty);
    setActiveGlossary(tech.id);

    removeGlossary(removed);

    const state = useGlossaryStore.getState();
    expect(state.glossaries.map((g) => g.id)).toEqual(left);
    expect(state.activeGlossaryId).toBe(active);
  });

  it("replaces every glossary with the record's id whole, and nothing for an unknown id", () => {
    const { addGlossary, updateGlossary } = useGlossaryStore.getState();
    addGlossary(tech);
    addGlossary(empty);
    addGlossary(tech);
    updateGlossary({ id: tech.id, name: "技术 2", terms: [{ src: "CPU", tgt: "处理器" }] });
    updateGlossary({ id: "0", name: "无", terms: [] });

    expect(useGlossaryStore.getState().glossaries).toEqual([
      { id: tech.id, name: "技术 2", terms: [{ src: "CPU", tgt: "处理器" }] },
      empty,
      { id: tech.id, name: "技术 2", terms: [{ src: "CPU", tgt: "处理器" }] },
    ]);
  });

  it("gives the active terms, which follow the active choice", () => {
    const { addGlossary, setActiveGlossary, getActiveTerms: activeTerms } = useGlossaryStore.getState();
    addGlossary(tech);
    addGlossary(empty);
    setActiveGlossary(tech.id);
    expect(activeTerms()).toEqual(tech.terms);

    setActiveGlossary(empty.id);
    expect(activeTerms()).toEqual([]);
  });
});

describe("glossary-storage after a restart", () => {
  it("has the glossaries, their term order and the active choice back", () => {
    const { addGlossary, setActiveGlossary } = useGlossaryStore.getState();
    addGlossary(tech);
    addGlossary(empty);
    setActiveGlossary(tech.id);

    const restarted = createGlossaryStore().getState();
    expect(restarted.glossaries).toEqual([tech, empty]);
    expect(restarted.activeGlossaryId).toBe(tech.id);
    expect(restarted.getActiveTerms()).toEqual(tech.terms);
  });
});
