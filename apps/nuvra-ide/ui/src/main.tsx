import { createRoot } from "react-dom/client";
import { App } from "./shell/App";
import { createPage } from "./shell/page";
import { readStoredSettings } from "./settings/settings";
import "./styles/app.css";

// The editor component reads the interface language when it loads.
document.documentElement.lang = readStoredSettings().language;
createRoot(document.getElementById("root")!).render(<App page={createPage()} />);
