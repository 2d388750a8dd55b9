import { createRoot } from "react-dom/client";
import { App } from "./shell/App";
import { createPage } from "./shell/page";
import { loadMonaco } from "./editor/EditorArea";
import { readStoredSettings } from "./settings/settings";
import "./styles/app.css";

// The editor component reads the interface language when it loads.
document.documentElement.lang = readStoredSettings().language;
// The editor component is the largest part of the page: it loads while the shell renders and
// the start-up documents arrive.
void loadMonaco();
createRoot(document.getElementById("root")!).render(<App page={createPage()} />);
