// The words only assistive technology hears (names, descriptions and
// announcements that have no visible text of their own), kept together.

export const ACCESSIBLE_TEXTS = {
  /** The text workspace's translate button, by what it does now. */
  translate: "翻译",
  stop: "停止",
  /** Its shortcut, as its description. */
  translateShortcut: "快捷键 Ctrl + Enter；翻译时按 Esc 停止",
  sourceText: "原文",
  targetText: "译文",
  textRunStarted: "正在翻译",
  textRunEnded: "翻译完成",
  documentRunStarted: "正在翻译文档",
  documentRunEnded: "文档翻译已结束",
  tabs: "视图",
  /** Scrolling areas, reachable by Tab so the keyboard can scroll them. */
  documentBlocks: "文档段落",
  comparisonRows: "对照内容",
  settingsSections: "设置分类",
} as const;
