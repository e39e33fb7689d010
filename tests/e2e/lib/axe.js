// axe-core in the real window: injected into the page through WebDriver (the
// page's own policy allows no script but its own, which does not bind the
// driver) and run over the whole document as it is shown.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import assert from "node:assert/strict";

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
/** The impacts that fail a view; minor and moderate findings are only printed. */
const FAILING = new Set(["serious", "critical"]);

/** The violations axe-core finds in the page as it is now, each with its nodes. */
export async function axeViolations(app) {
  // Colours are measured as they rest: no pointer over a control, no dialog fading in, no theme changing.
  await app.actions().move({ x: 1, y: 1 }).perform();
  await app.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const settled = () => document.getAnimations().every((a) => a.effect.getTiming().iterations === Infinity || a.playState !== "running");
    const started = Date.now();
    const wait = () => (settled() || Date.now() - started > 3000 ? done() : setTimeout(wait, 50));
    wait();`);
  if (!(await app.executeScript("return typeof window.axe === 'object'"))) await app.executeScript(AXE_SOURCE);
  const result = await app.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.axe.run(document, { resultTypes: ["violations"] }).then(
      (r) => done({ violations: r.violations.map((v) => ({
        id: v.id, impact: v.impact, help: v.help,
        nodes: v.nodes.map((n) => ({ target: n.target.join(" "), html: n.html.slice(0, 240), why: n.failureSummary })),
      })) }),
      (failure) => done({ failure: String(failure && failure.stack || failure) }));`);
  assert.equal(result.failure, undefined, `axe-core could not run: ${result.failure}`);
  return result.violations;
}

const describe = (violations) =>
  violations
    .map((v) => `  [${v.impact}] ${v.id}: ${v.help}\n${v.nodes.map((n) => `    ${n.target}\n      ${n.html}\n      ${n.why}`).join("\n")}`)
    .join("\n");

/**
 * Checks views one after another and fails at the end with every serious or
 * critical violation of all of them, printed per view, so one run shows all
 * there is to fix; the minor and moderate ones are printed only.
 */
export function axeAudit() {
  const failures = [];
  return {
    async check(app, view) {
      const violations = await axeViolations(app);
      const failing = violations.filter((v) => FAILING.has(v.impact));
      const other = violations.filter((v) => !FAILING.has(v.impact));
      if (other.length > 0) console.log(`axe-core, ${view}, not failing:\n${describe(other)}`);
      if (failing.length > 0) failures.push(`${view}:\n${describe(failing)}`);
    },
    assertClean() {
      assert.equal(failures.length, 0, `axe-core found serious or critical violations in ${failures.length} views:\n${failures.join("\n")}`);
    },
  };
}
