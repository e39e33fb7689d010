// Standard padded base64 (RFC 4648): how bytes cross the bridge to the host.

/** Decodes standard base64 (RFC 4648) into bytes. */
export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Encodes bytes as standard padded base64 (RFC 4648). */
export function encodeBase64(bytes: Uint8Array): string {
  // In slices: one call with every byte as an argument overflows the stack.
  const SLICE = 0x8000;
  let binary = "";
  for (let i = 0; i < bytes.length; i += SLICE)
    binary += String.fromCharCode(...bytes.subarray(i, Math.min(i + SLICE, bytes.length)));
  return btoa(binary);
}
