// The editor component asks this module for each of its own texts (the build puts it in place of
// the component's own). The language is the one the page shows when the component asks: texts
// made once when the component loads keep the language of that moment.
import { COMPONENT_TURKMEN } from "./texts";

const format = (message: string, args: unknown[]): string =>
  message.replace(/\{(\d+)\}/g, (whole, index: string) => {
    const value = args[Number(index)];
    return typeof value === "string" || typeof value === "number" || typeof value === "boolean" ? String(value) : whole;
  });

const inTurkmen = (): boolean => typeof document === "undefined" || document.documentElement.lang !== "en";

// Own keys only: a message may read like a property every object has ("constructor").
const translated = (message: string): string =>
  inTurkmen() && Object.hasOwn(COMPONENT_TURKMEN, message) ? COMPONENT_TURKMEN[message] : message;

export function localize(_key: unknown, message: string, ...args: unknown[]): string {
  return format(translated(message), args);
}

export function localize2(_key: unknown, original: string, ...args: unknown[]): { value: string; original: string } {
  return { value: format(translated(original), args), original: format(original, args) };
}

export const getNLSLanguage = (): string | undefined => undefined;
export const getNLSMessages = (): string[] | undefined => undefined;
