// The updates section's labels, in the two interface languages.
import type { Language } from "../i18n/texts";

const tk = {
  title: "Täzelenişler",
  check: "Täzelenişi barla",
  checking: "Barlanýar…",
  current: "Iň täze wersiýa gurnalan.",
  available: "Täze wersiýa",
  delta: "Bölekleýin täzeleniş",
  full: "Diňe IDE; WebKitGTK täzeden ýüklenmeýär",
  download: "Täzelenişi ýükle",
  downloading: "Ýüklenýär…",
  ready: "Täzeleniş taýýar. Gaýtadan açmazdan öň işiňi sakla.",
  install: "Gurna we gaýtadan aç",
  installing: "Gaýtadan açylýar…",
  error: "Täzeleniş başartmady. Internet baglanyşygyny barla we täzeden synanyş.",
  hint: "Diňe barlamak düwmesine basanyňda internete birikýär. Täzeleniş ilki barlanýar; işiňi ýitirmän gaýtadan açyp bilersiň.",
  bySystem: "Täzelenişler ulgamyň bukjalary bilen gelýär.",
};

export type UpdateTexts = typeof tk;

const en: UpdateTexts = {
  title: "Updates",
  check: "Check for updates",
  checking: "Checking…",
  current: "You have the latest version.",
  available: "New version",
  delta: "Partial update",
  full: "IDE only; WebKitGTK is not downloaded again",
  download: "Download update",
  downloading: "Downloading…",
  ready: "Update ready. Save your work before restarting.",
  install: "Install and restart",
  installing: "Restarting…",
  error: "Update failed. Check your connection and try again.",
  hint: "Connects only when you check. Updates are verified before installation; you can save your work before restarting.",
  bySystem: "Updates come with the system's packages.",
};

export const UPDATE_TEXTS: Record<Language, UpdateTexts> = { tk, en };
