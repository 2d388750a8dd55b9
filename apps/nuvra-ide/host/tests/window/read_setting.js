// The language the page finds stored at start; then the window goes without a question.
setTimeout(() => window.nuvra.destroyWindow(), 0);
return JSON.parse(localStorage.getItem("nuvra.settings") ?? "{}").language ?? null;
