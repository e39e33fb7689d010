import { describe, expect, it } from "vitest";
import { compareVersions, installerAddress, manifestAddress, platformKey, readManifest } from "./versions";

describe("compareVersions", () => {
  it.each<[string, string, number]>([
    ["1.0.10", "1.0.2", 1],
    ["1.0.2", "1.0.10", -1],
    ["1.2.0", "1.2", 0],
    ["1.2", "1.2.0.0", 0],
    ["1.0.3", "1.0.2", 1],
    ["2", "1.99.99", 1],
    ["v2.0.0", "1.0.2", -1],
    ["1.x.5", "1.0.4", 1],
    ["1.0.02", "1.0.2", 0],
    ["", "0.0.0", 0],
    ["1.0.2-beta", "1.0.2", -1],
    ["99999999999999999999.0", "99999999999999999998.9", 1],
  ])("%j against %j is %d", (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});

describe("the platform key and the manifest", () => {
  it.each([
    [{ os: "linux", arch: "x86_64" }, "linux-x86_64"],
    [{ os: "macos", arch: "aarch64" }, "darwin-aarch64"],
    [{ os: "windows", arch: "x86" }, "windows-x86"],
  ])("names %j %s", (names, key) => {
    expect(platformKey(names)).toBe(key);
  });

  it("reads version, notes and the platform builds, ignoring what is not a build", () => {
    const manifest = readManifest(
      JSON.stringify({
        version: "1.1.0",
        notes: "a\nb",
        platforms: { "linux-x86_64": { filename: "v.deb" }, bad: "x" },
        extra: 1,
      }),
    );
    expect(manifest).toEqual({ version: "1.1.0", notes: "a\nb", platforms: { "linux-x86_64": { filename: "v.deb" } } });
    expect(readManifest('{"version":"2","platforms":{"__proto__":{"url":"u"}}}').platforms.__proto__).toEqual({
      url: "u",
    });
  });

  it.each(["not json", "[]", '{"notes":"x"}', '{"version":3}'])("refuses the manifest %j", (body) => {
    expect(() => readManifest(body)).toThrow();
  });

  it("takes the installer's url, else the base address and the file name", () => {
    const base = "https://r.example/Vellumbird/Desktop/";
    expect(installerAddress({ url: "https://cdn.example/v.msi", filename: "v.deb" }, base)).toBe(
      "https://cdn.example/v.msi",
    );
    expect(installerAddress({ url: "", filename: "v.deb" }, base)).toBe(`${base}v.deb`);
    expect(installerAddress({ filename: "v.deb" }, base)).toBe(`${base}v.deb`);
    expect(installerAddress({}, base)).toBeNull();
    expect(manifestAddress(base, 1700000000000)).toBe(`${base}version.json?t=1700000000000`);
  });
});
