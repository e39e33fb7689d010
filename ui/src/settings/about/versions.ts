// Version texts of the update check: comparing them, the platform key, and
// reading the release server's manifest. No I/O here.

/** A dot-separated part as a number in digit form ("007" -> "7"); anything that is not digits counts as 0. */
function numericPart(part: string | undefined): string {
  if (part === undefined || !/^[0-9]+$/.test(part)) return "0";
  return part.replace(/^0+(?=.)/, "");
}

/**
 * 1 when `a` is the newer version, -1 when `b` is, 0 when they are equal.
 * Parts compare as whole numbers, however long; a missing part counts as 0.
 */
export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const left = a.split(".");
  const right = b.split(".");
  for (let i = 0; i < Math.max(left.length, right.length); i += 1) {
    const x = numericPart(left[i]);
    const y = numericPart(right[i]);
    if (x === y) continue;
    if (x.length !== y.length) return x.length > y.length ? 1 : -1;
    return x > y ? 1 : -1;
  }
  return 0;
}

export interface SystemNames {
  os: string;
  arch: string;
}

/** "linux-x86_64", "windows-x86_64", "darwin-aarch64" (the host says "macos"). */
export function platformKey(names: SystemNames): string {
  return `${names.os === "macos" ? "darwin" : names.os}-${names.arch}`;
}

export const UNKNOWN_PLATFORM = "unknown";

export interface PlatformBuild {
  url?: string;
  filename?: string;
}

export interface UpdateManifest {
  version: string;
  notes: string;
  platforms: Record<string, PlatformBuild>;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The manifest's members in use; throws when the body is not JSON or names no version. */
export function readManifest(body: string): UpdateManifest {
  const value: unknown = JSON.parse(body);
  if (!isObject(value) || typeof value.version !== "string") throw new Error("the manifest names no version");
  // fromEntries defines own members, so a key such as "__proto__" stays a plain key.
  const platforms = Object.fromEntries(
    Object.entries(isObject(value.platforms) ? value.platforms : {}).filter(([, build]) => isObject(build)),
  ) as Record<string, PlatformBuild>;
  return { version: value.version, notes: typeof value.notes === "string" ? value.notes : "", platforms };
}

/** The installer's address: the build's `url`, else the base address and its `filename`; null when it names neither. */
export function installerAddress(build: PlatformBuild, releaseBase: string): string | null {
  if (typeof build.url === "string" && build.url !== "") return build.url;
  if (typeof build.filename === "string" && build.filename !== "") return releaseBase + build.filename;
  return null;
}

/** The manifest's address with the time appended, so no cache answers. */
export function manifestAddress(releaseBase: string, nowMs: number): string {
  return `${releaseBase}version.json?t=${nowMs}`;
}
