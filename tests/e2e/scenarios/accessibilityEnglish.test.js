// axe-core over every view of the real window, the interface in English.
import { checkViewsIn } from "../lib/accessibilityWalk.js";

checkViewsIn("English");
