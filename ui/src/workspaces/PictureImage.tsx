// A picture that lets go of its decoded pixels as soon as it leaves the page.
// The engine keeps an image's decoded pixels (a page picture 800 px wide holds
// over 3 MB of them) for as long as an element still points at the image, and
// an element taken out of the page is only freed at the JavaScript heap's next
// collection: in a run moving down a long scan, every card passed on the way
// kept its page's pixels until then, a hundred megabytes and more. Dropping
// the address when the element leaves frees them at once.

import type { ImgHTMLAttributes } from "react";

/** Attached once per element (a stable function), so a new `src` is not dropped. */
function releaseOnLeaving(image: HTMLImageElement | null) {
  if (image === null) return;
  return () => image.removeAttribute("src");
}

type PictureImageProps = ImgHTMLAttributes<HTMLImageElement> & { src: string; alt: string };

export function PictureImage(props: PictureImageProps) {
  return <img {...props} ref={releaseOnLeaving} />;
}
