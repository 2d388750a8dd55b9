// Stores a setting once the page has drawn, and destroys the window at once, as the page does
// when a close request finds nothing unsaved. Returns the language stored.
await new Promise((resolve) => setTimeout(resolve, 1500)); // the page's first drawing writes its own
const settings = JSON.parse(localStorage.getItem("nuvra.settings") ?? "{}");
settings.language = settings.language === "en" ? "tk" : "en";
localStorage.setItem("nuvra.settings", JSON.stringify(settings));
window.nuvra.destroyWindow();
return settings.language;
