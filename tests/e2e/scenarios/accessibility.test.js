// axe-core over every view of the real window, the interface in Chinese.
import { checkViewsIn } from "../lib/accessibilityWalk.js";

checkViewsIn("简体中文");
