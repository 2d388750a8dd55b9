// A small page that shows the window and the bridge at work: run a program, answer its
// questions, see the output and the drawing. The full editor replaces it.
const $ = (id) => document.getElementById(id);
let runId = null;
let question = null;

window.nuvra.listen("nuvra-input", (event) => {
  if (event.run_id !== runId) return;
  question = event.request_id;
  $("output").textContent = event.stdout;
  $("prompt").textContent = event.prompt;
  $("question").hidden = false;
  $("answer").focus();
});

window.nuvra.listen("nuvra-close-requested", () => {
  window.nuvra.destroyWindow();
});

$("question").addEventListener("submit", async (e) => {
  e.preventDefault();
  $("question").hidden = true;
  try {
    await window.nuvra.invoke("submit_input", { runId, requestId: question, value: $("answer").value });
  } catch (error) {
    $("status").textContent = error;
  }
  $("answer").value = "";
});

$("run").addEventListener("click", async () => {
  runId = `run-${Date.now()}`;
  $("output").textContent = "";
  $("drawing").replaceChildren();
  try {
    const result = await window.nuvra.invoke("run_program", { source: $("source").value, runId });
    $("output").textContent = result.stdout +
      result.diagnostics.map((d) => `${d.line}:${d.column} ${d.code} ${d.message}\n${d.suggestion}`).join("\n");
    if (result.graphics_svg) {
      const svg = new DOMParser().parseFromString(result.graphics_svg, "image/svg+xml").documentElement;
      $("drawing").replaceChildren(document.importNode(svg, true));
    }
    $("status").textContent = result.success ? "Taýýar." : result.diagnostics[0].message;
  } catch (error) {
    $("status").textContent = error;
  }
  $("question").hidden = true;
});

$("stop").addEventListener("click", () => window.nuvra.invoke("stop_program", { runId }));

window.nuvra.invoke("check_program", { source: $("source").value }).then((found) => {
  $("status").textContent = found.length ? found[0].message : "Taýýar.";
});
