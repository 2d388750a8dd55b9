// Runs inside the real page through the real bridge; returns what it saw.
const results = {};

results.check = await window.nuvra.invoke("check_program", { source: "ýaz 1\nýaz $" });

try {
  await window.nuvra.invoke("open_recent", { index: 99 });
  results.rejection = "resolved";
} catch (error) {
  results.rejection = error;
}
try {
  await window.nuvra.invoke("open_recent", { index: -1 });
} catch (error) {
  results.argumentRejection = error;
}

const runId = "window-test";
const question = new Promise((resolve) => {
  const stop = window.nuvra.listen("nuvra-input", (event) => {
    stop();
    resolve(event);
  });
});
const run = window.nuvra.invoke("run_program", {
  source: 'ýaz "Salam"\ngoý a = giriz("Adyň? ")\nýaz a\nöňe 50',
  runId,
});
results.event = await question;
await window.nuvra.invoke("submit_input", { runId, requestId: results.event.request_id, value: "Aman" });
results.run = await run;

// The security policy: an inline script put into the page and eval must both be refused.
const inline = document.createElement("script");
inline.textContent = "window.inlineScriptRan = true;";
document.head.appendChild(inline);
await new Promise((resolve) => setTimeout(resolve, 50));
results.inlineScriptRan = window.inlineScriptRan === true;
try {
  results.evalRan = (0, eval)("1 + 1") === 2;
} catch {
  results.evalRan = false;
}
results.pageRendered = document.querySelector(".top-bar") !== null;
results.startup = (await window.nuvra.invoke("startup_documents")).map((d) => d.name);

// Round trips of a short command, and a large result: full output and a 10,000-segment drawing.
let start = performance.now();
for (let i = 0; i < 200; i++) await window.nuvra.invoke("recent_files");
results.roundTripMs = (performance.now() - start) / 200;
start = performance.now();
const big = await window.nuvra.invoke("run_program", {
  source: 'gaýtala 10000\n  öňe 3\n  saga 7\ngutardy\ngaýtala 8000\n  ýaz "Salam, dünýä! 123456789"\ngutardy',
  runId: "big",
});
results.bigResultMs = performance.now() - start;
results.bigResultBytes = JSON.stringify(big).length;
results.pageLoadedMs = performance.now();

return results;
