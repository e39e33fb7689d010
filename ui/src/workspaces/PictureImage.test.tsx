import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PictureImage } from "./PictureImage";

const first = "data:image/png;base64,AAAA";
const second = "data:image/png;base64,BBBB";

describe("PictureImage", () => {
  it("keeps its address while shown, follows a new one, and drops it once it leaves the page", () => {
    const { container, rerender, unmount } = render(<PictureImage src={first} alt="page" />);
    const image = container.querySelector("img")!;
    expect(image.getAttribute("src")).toBe(first);
    rerender(<PictureImage src={second} alt="page" />);
    expect(image.getAttribute("src")).toBe(second);
    unmount();
    expect(image.hasAttribute("src")).toBe(false);
  });
});
