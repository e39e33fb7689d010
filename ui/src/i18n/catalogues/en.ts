// The interface's texts in English, by view, with the same keys as zh-CN.ts.

import type { Catalogue } from "./catalogue";

export const en: Catalogue = {
  common: {
    cancel: "Cancel",
    close: "Close",
    confirm: "OK",
    copied: "Copied",
    copy: "Copy",
    delete: "Delete",
    gotIt: "Got it",
    open: "Open",
  },
  document: {
    config: {
      automatic: "Recommended",
    },
  },
  service: {
    addressStep: "Correct the address in the model settings, e.g. http://localhost:11434.",
    emptyAddress: "(empty address)",
    failed: "The translation failed: {{error}}. Check the service settings and try again.",
    invalidAddress: "The address {{address}} is not a valid web address.",
    keyStep: "Enter the right API key in the model settings.",
    noModelChosen: "No model is chosen yet.",
    noModelChosenStep: "Choose a model under “Options”, or make a hidden model visible in the model settings.",
    noModelList: "No model list at {{address}} (wrong address).",
    noModelListStep:
      "Check the address in the model settings: enter the service's base address, with or without /v1 at the end.",
    noModels: "The AI service at {{address}} has no model yet.",
    noModelsStep:
      "Download or load a model in the AI service first, then refresh the model list in the model settings.",
    notAModelList: "The answer from {{address}} is not a model list.",
    notAModelListStep: "Make sure an AI service with an OpenAI-compatible API runs at this address.",
    notAnswering: "The AI service at {{address}} does not answer (no connection).",
    notAnsweringStep:
      "Start the local AI service (Ollama, for example) first, or correct the address in the model settings.",
    notSent: "The request was not sent: no model is chosen yet. Choose one under “Options”.",
    openSettings: "Open the model settings",
    refusedKey: "The service refused the request: {{error}}. {{step}}",
    sentence: "{{what}} {{step}}",
    serviceError: "The AI service at {{address}} failed (HTTP {{status}}).",
    serviceErrorStep: "Try again later, or look at the AI service's log.",
    unauthorised: "The AI service at {{address}} refused the request (not authorised).",
    unreachable: "The model list could not be had from {{address}}.",
  },
  settings: {
    about: {
      autoCheckOff:
        "Automatic update checks are off (see Settings › Privacy & network); click the button above to check now",
      checkFailed: "The update check failed",
      checkForUpdates: "Check for updates",
      contact: "Contact (WeChat)",
      developer: "Developer",
      enginesAfter: " and other local model engines. All your documents and translations ",
      enginesBefore: "Works with ",
      enginesSeparator: ", ",
      introHeading: "About the program",
      introProduct:
        " is a local translation tool made for lawyers, researchers and every professional with the strictest needs for data privacy.",
      latest: "You have the latest version",
      local: "stay on your own device",
      localEnd: ", so no business secret can leak out.",
      makerHeading: "Made by",
      makerOrganisation: "The Vellumbird open-source project",
      makerRole: "Development and maintenance",
      newVersion: "New version v{{version}} available",
      updateNow: "Update now",
    },
    appearance: {
      darkThemes: "Dark themes",
      interfaceLanguage: "Interface language",
      languages: {
        en: "English",
        system: "Follow system",
        "zh-CN": "简体中文",
      },
      lightThemes: "Light themes",
      modes: {
        dark: "Always dark",
        light: "Always light",
        system: "Follow system",
      },
      selected: "Selected",
      themeMode: "Theme mode",
    },
    models: {
      apiKey: "API key (optional)",
      endpoint: "API endpoint",
      endpointForm:
        "Enter the service's base address, e.g. http://localhost:11434. With or without /v1 at the end: the program adds the API path itself.",
      found: "Models found ({{count}})",
      heading: "AI service",
      hidden: "Hidden",
      noModels: "No models yet: set the endpoint and key, then refresh",
      parallelRequests: "Parallel requests",
      parallelRequestsEffect:
        "How many requests a document translation sends to this service at once. When the service can handle several at a time (Ollama's parallel setting, vLLM, llama.cpp's slots), a higher number translates faster; the translation is still shown and saved in order. At 1, blocks go one by one and each carries the previous block's translation as context; above 1, it carries the previous block's source text.",
      reduceThinking: "Reduce thinking",
      refresh: "Refresh the model list",
      thinkingEffect: "“Reduce thinking” (on by default): {{effect}}",
      visible: "Visible",
      vision: "Vision model",
    },
    privacy: {
      checkForUpdates: "Check for updates",
      checkOnDemand:
        "The About page stays offline when it opens; it asks for a newer version only when you click its check button.",
      checkOnOpen: "Each time the About page opens, it asks the release server for a newer version.",
      historyHeading: "Translation history",
      historyOffConfirm: "Turn off and delete",
      historyOffMessage_one:
        "No translation will be kept from now on, and the {{count}} kept record will be deleted. This cannot be undone.",
      historyOffMessage_other:
        "No translation will be kept from now on, and the {{count}} kept records will be deleted. This cannot be undone.",
      historyOffTitle: "Turn off translation history",
      keepHistory: "Keep translation history",
      keepNothing: "No translation is kept.",
      keptNow_one:
        "The last 20 text translations are kept on this computer, readable by you alone ({{count}} kept now). View, copy or delete them under “History” in the text view.",
      keptNow_other:
        "The last 20 text translations are kept on this computer, readable by you alone ({{count}} kept now). View, copy or delete them under “History” in the text view.",
      networkHeading: "Network",
      onlyService:
        "Apart from that, the program connects only to the AI service you configured under “Models” (for the model list and translations).",
    },
    sections: {
      about: "About",
      appearance: "Appearance",
      glossary: "Glossaries",
      models: "Models",
      privacy: "Privacy & network",
      prompts: "Prompts",
      shortcut: "Desktop",
    },
    shortcut: {
      active: "{{accelerator}} is ready",
      activePortal:
        "{{accelerator}} is ready (assigned by the desktop's global shortcut service; the keys can also be adjusted in the system settings)",
      activeXwayland:
        "{{accelerator}} is ready, but works only while an X program has the focus (the Wayland desktop offers no global shortcut service)",
      apply: "Apply",
      ask: "Ask every time",
      asking: "Asking the host…",
      closeButton: "Close button",
      closeButtonHeading: "Close button",
      closeButtonLabel: "The title bar's close button",
      exit: "Quit",
      heading: "Global shortcut",
      intro: "Press it in any program to show or hide this window.",
      noTray:
        "Without a system tray, “Minimize to tray” minimizes the window to the taskbar; starting the program again also shows the window.",
      pending: "Waiting for the desktop to confirm {{accelerator}}…",
      placeholder: "e.g. Ctrl+Alt+T",
      restore: "Restore {{shortcut}}",
      rules: "Combine Ctrl, Alt, Shift, Super with A–Z, 0–9, F1–F24 or Space, with at least one of Ctrl, Alt or Super.",
      state: "Current state: {{state}}",
      taken: "{{accelerator}} is held by another program",
      tray: "Minimize to tray",
      unavailable: "This session cannot register a global shortcut ({{detail}})",
    },
    title: "Settings",
  },
  shell: {
    closeDialog: {
      message: "Minimize the program to the tray so that it keeps running, or quit it altogether?",
      quit: "Quit",
      remember: "Remember my choice (you can change it in Settings → Desktop)",
      title: "Close the application",
      toTray: "Minimize to tray",
    },
    shortcutNotice: {
      active:
        "The global shortcut {{accelerator}} is ready: press it in any program to show or hide this window. {{whereToChange}}",
      portal:
        "The desktop assigned the global shortcut {{accelerator}}: press it in any program to show or hide this window. The keys can be adjusted in the system's shortcut settings. {{whereToChange}}",
      taken:
        "Another program holds the global shortcut {{accelerator}}, so this program cannot use it. Choose another combination in Settings → Desktop.",
      unavailable:
        "This desktop session cannot register the global shortcut {{accelerator}} ({{detail}}). Show the window through the tray icon or by starting the program again.",
      unknownReason: "reason unknown",
      whereToChange: "You can change it in Settings → Desktop.",
      xwayland:
        "The global shortcut {{accelerator}} works only while this window (or another X program) has the focus: this Wayland desktop offers no global shortcut service. Once the window is hidden, show it through the tray icon or by starting the program again. {{whereToChange}}",
    },
    tabs: {
      chat: "Text",
      doc: "Documents",
      settings: "Settings",
    },
    titleBar: {
      documentRunning: "Document translation running: blocks done / all blocks",
      maximize: "Maximize",
      minimize: "Minimize",
      restore: "Restore",
      textRunning: "Text translation running",
    },
    trayMissing:
      "The desktop has no system tray, so “Minimize to tray” minimized the window to the taskbar instead of hiding it. Starting the program again or pressing the global shortcut also brings the window back.",
  },
  templates: {
    builtIn: {
      Gemma: "TranslateGemma official template",
      "HY-MT": "HY-MT official template",
    },
  },
  text: {
    config: {
      automatic: "Automatic",
      glossary: "Glossary",
      glossaryTerms_one: "{{name}} ({{count}} term)",
      glossaryTerms_other: "{{name}} ({{count}} terms)",
      model: "Model ({{service}})",
      noGlossary: "No glossary",
      noVisibleModels: "No visible model",
      template: "Prompt template",
      visionMark: "(vision)",
    },
    history: {
      busy: "A translation is running: stop it first",
      clear: "Clear",
      clearAll: "Clear all",
      clearMessage_one: "The {{count}} history record will be deleted. This cannot be undone.",
      clearMessage_other: "All {{count}} history records will be deleted. This cannot be undone.",
      clearTitle: "Clear the translation history",
      close: "Close the history",
      empty: "No history yet",
      kept: "The last 20 text translations are kept on this computer only, readable by you alone.",
      off: "Translation history is off: no new translation is kept. Turn it on in Settings › Privacy & network.",
      openHint: "Open in the input and output",
      replace: "Replace",
      replaceMessage:
        "The text in the input is not in the history yet; opening this record replaces it and the current translation.",
      replaceTitle: "Replace the current input",
      title: "Translation history",
    },
    input: {
      characters_one: "{{count}} character",
      characters_other: "{{count}} characters",
      clear: "Clear the input",
      pastedImage: "Pasted image",
      placeholder: "Type text, or paste an image (vision models only)...",
      removeImage: "Remove the image",
    },
    languages: {
      source: "Source language",
      swap: "Swap languages",
      target: "Target language",
    },
    noModel: "Load a model first",
    noVisionModel: "No vision model found: download Llava or another vision model first",
    output: {
      anyway: "Send it whole anyway",
      clear: "Clear",
      compare: "Side by side",
      inParts: "Translate in parts",
      readAloud: "Read aloud",
      tooLong: "This text is too long: the model may not manage it in one go.",
      tooLongDetail:
        "About {{tokens}} tokens (with the translation) are expected, more than the {{contextTokens}} the model can handle. The service may refuse the request or quietly cut part of it. Translating in parts is advised.",
      waiting: "Waiting for a translation...",
    },
    pause: {
      confirm: "Pause the document and translate",
      message:
        "A document translation is running, and the service translates one thing at a time. Pause the document and translate this text first? Press “Translate” under “Documents” afterwards to go on from where it paused.",
      title: "A document is being translated",
    },
    toolbar: {
      cannotTranslate: "Cannot translate: {{what}}",
      config: "Options",
      history: "History",
      shortcut: "Ctrl + Enter",
      stop: "Stop",
      translate: "Translate",
    },
  },
  thinking: {
    active: "Thinking… {{seconds}} s, {{characters}} characters so far",
    done: "The model thought {{characters}} characters",
    hide: "Hide the thinking",
    show: "Show the thinking",
  },
};
